#pragma once

#include <QDateTime>
#include <QObject>
#include <QTime>

#include <functional>
#include <memory>

class ScheduleTimerPrivate;

// Watches a daily time window ("from start to end", possibly over midnight)
// and reports when the current time enters or leaves it. The window excludes
// its start and includes its end; equal start and end make an empty window.
// The window is checked at least every deltaInterval() milliseconds and 10 ms
// after each of its boundaries. The current time comes from a clock, which
// tests replace; the checks still run on a real timer.
class ScheduleTimer : public QObject
{
    Q_OBJECT

public:
    // The current local date-time.
    using Clock = std::function<QDateTime()>;

    explicit ScheduleTimer(QObject *parent = nullptr, Clock clock = {});
    ~ScheduleTimer() override;

    bool isActive() const;
    QTime startTime() const;
    QTime endTime() const;
    int deltaInterval() const;
    // The flag as of the last check.
    bool isOnTimeInterval() const;
    // Whether the window holds the clock's time now (false while inactive or
    // with an invalid boundary).
    bool calcIsOnTimeInterval() const;
    // Milliseconds until the next check, or -1 when no check is due.
    int nextCheckInterval() const;

    void setActive(bool isActive);
    void setTimeInterval(const QTime &startTime, const QTime &endTime);
    void setStartTime(const QTime &startTime);
    void setEndTime(const QTime &endTime);
    // The longest time between two checks; values below one second are
    // raised to one second.
    void setDeltaInterval(int deltaInterval);

    // Milliseconds from `from` forward to `to`, wrapping at midnight.
    static int msecsTo(const QTime &from, const QTime &to);
    static int secsTo(const QTime &from, const QTime &to);

Q_SIGNALS:
    void onTimeIntervalChanged(bool isOnTimeInterval);

public Q_SLOTS:
    void start();
    void stop();
    void deltaTimerTimeout();

private:
    const std::unique_ptr<ScheduleTimerPrivate> d;
};
