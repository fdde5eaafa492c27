/*
 * Tracks whether a clock's time lies inside a daily window and emits onTimeIntervalChanged only
 * when that answer flips. All state lives in ScheduleTimerPrivate. Every setter funnels into two
 * steps: adjustmentDeltaTimer() rearms one single-shot timer for the nearer boundary or the delta
 * interval, whichever comes first, and updateContainsOnTimeInterval() recomputes the flag. Each
 * timeout repeats both steps, so the timer keeps rearming itself while active. Stopping halts the
 * timer and clears the flag, because calcIsOnTimeInterval() reports false while inactive.
 */
#include "scheduletimer.h"

#include <QTimer>

#include <algorithm>

namespace {
const int msecsPerDay = 24 * 60 * 60 * 1000;
const int defaultDeltaInterval = 5 * 60 * 1000;
const int minimumDeltaInterval = 1000;
// Checks run this long after a boundary, so that they see the new side of it.
const int boundaryDelay = 10;
} // namespace

class ScheduleTimerPrivate
{
public:
    ScheduleTimerPrivate(ScheduleTimer *q, ScheduleTimer::Clock clock);

    QTime now() const;
    // Sets the next check from the distances to both boundaries.
    void adjustmentDeltaTimer();
    // Recomputes the flag and reports a change.
    void updateContainsOnTimeInterval();

    ScheduleTimer *const q;
    const ScheduleTimer::Clock clock;
    bool onTimeInterval = false;
    QTime startTime;
    QTime endTime;
    bool active = false;
    int deltaInterval = defaultDeltaInterval;
    // The timer is parented to q, so it is destroyed together with the ScheduleTimer.
    QTimer *deltaTimer;
};

ScheduleTimerPrivate::ScheduleTimerPrivate(ScheduleTimer *q, ScheduleTimer::Clock clock)
    : q(q)
    , clock(clock ? std::move(clock) : ScheduleTimer::Clock(&QDateTime::currentDateTime))
    , deltaTimer(new QTimer(q))
{
    deltaTimer->setSingleShot(true);
    // Checks are due just after a boundary, not up to a twentieth of the wait before it.
    deltaTimer->setTimerType(Qt::PreciseTimer);
}

QTime ScheduleTimerPrivate::now() const
{
    return clock().time();
}

void ScheduleTimerPrivate::adjustmentDeltaTimer()
{
    if (!startTime.isValid() || !endTime.isValid()) {
        // Without a window there is nothing to wait for.
        deltaTimer->stop();
        return;
    }
    const QTime current = now();
    // The wait is the shortest of the two forward distances and the delta interval. At 21:59:00
    // with window 22:00–07:00 and a 5-minute delta, that is min(60,000, 32,460,000, 300,000) =
    // 60,000, so the timer is set to 60,010 ms.
    const int next = std::min({ScheduleTimer::msecsTo(current, startTime), ScheduleTimer::msecsTo(current, endTime), deltaInterval});
    deltaTimer->setInterval(next + boundaryDelay);
    // The interval is stored even while inactive, but the timer only runs when active.
    if (active) {
        deltaTimer->start();
    }
}

void ScheduleTimerPrivate::updateContainsOnTimeInterval()
{
    const bool value = q->calcIsOnTimeInterval();
    if (value == onTimeInterval) {
        return;
    }
    onTimeInterval = value;
    Q_EMIT q->onTimeIntervalChanged(value);
}

ScheduleTimer::ScheduleTimer(QObject *parent, Clock clock)
    : QObject(parent)
    , d(new ScheduleTimerPrivate(this, std::move(clock)))
{
    connect(d->deltaTimer, &QTimer::timeout, this, &ScheduleTimer::deltaTimerTimeout);
}

ScheduleTimer::~ScheduleTimer() = default;

bool ScheduleTimer::isActive() const
{
    return d->active;
}

QTime ScheduleTimer::startTime() const
{
    return d->startTime;
}

QTime ScheduleTimer::endTime() const
{
    return d->endTime;
}

int ScheduleTimer::deltaInterval() const
{
    return d->deltaInterval;
}

bool ScheduleTimer::isOnTimeInterval() const
{
    return d->onTimeInterval;
}

bool ScheduleTimer::calcIsOnTimeInterval() const
{
    if (!d->active || !d->startTime.isValid() || !d->endTime.isValid()) {
        return false;
    }
    // Take the window 22:00–07:00. At 23:00 the start is 23 h away and the end 8 h, so the time is
    // inside. At exactly 22:00 the start is 0 ms away, so the start is excluded. At 07:00 the end
    // is 0 ms away, so the end is included. Equal boundaries give equal distances and never count.
    const QTime current = d->now();
    // Inside the window the end comes before the next start.
    return msecsTo(current, d->startTime) > msecsTo(current, d->endTime);
}

int ScheduleTimer::nextCheckInterval() const
{
    // This reports the interval the timer was last armed with, not the time left on it.
    return d->deltaTimer->isActive() ? d->deltaTimer->interval() : -1;
}

void ScheduleTimer::setActive(bool isActive)
{
    if (d->active == isActive) {
        return;
    }
    d->active = isActive;
    if (isActive) {
        // The timer is rearmed before the flag is recomputed, and both steps see the new active
        // state.
        d->adjustmentDeltaTimer();
    } else {
        d->deltaTimer->stop();
    }
    d->updateContainsOnTimeInterval();
}

void ScheduleTimer::setTimeInterval(const QTime &startTime, const QTime &endTime)
{
    // Identical boundaries cause neither a reschedule nor a signal.
    if (d->startTime == startTime && d->endTime == endTime) {
        return;
    }
    d->startTime = startTime;
    d->endTime = endTime;
    d->adjustmentDeltaTimer();
    d->updateContainsOnTimeInterval();
}

void ScheduleTimer::setStartTime(const QTime &startTime)
{
    setTimeInterval(startTime, d->endTime);
}

void ScheduleTimer::setEndTime(const QTime &endTime)
{
    setTimeInterval(d->startTime, endTime);
}

void ScheduleTimer::setDeltaInterval(int deltaInterval)
{
    // For example, a request for 200 ms becomes 1,000 ms, with a warning.
    if (deltaInterval < minimumDeltaInterval) {
        qWarning("Schedule check interval %d ms is too short, using %d ms!", deltaInterval, minimumDeltaInterval);
        deltaInterval = minimumDeltaInterval;
    }
    if (d->deltaInterval == deltaInterval) {
        return;
    }
    d->deltaInterval = deltaInterval;
    // Only the schedule changes here. The flag does not depend on the delta interval, so no
    // recheck runs.
    d->adjustmentDeltaTimer();
}

int ScheduleTimer::msecsTo(const QTime &from, const QTime &to)
{
    const int msecs = from.msecsTo(to);
    // A negative result means `to` is earlier in the day. From 23:00 to 01:00 gives -79,200,000 +
    // 86,400,000 = 7,200,000 ms.
    return msecs < 0 ? msecs + msecsPerDay : msecs;
}

int ScheduleTimer::secsTo(const QTime &from, const QTime &to)
{
    const int secs = from.secsTo(to);
    // This is the same wrap in seconds, with 86,400 s per day.
    return secs < 0 ? secs + msecsPerDay / 1000 : secs;
}

void ScheduleTimer::start()
{
    setActive(true);
}

void ScheduleTimer::stop()
{
    setActive(false);
}

void ScheduleTimer::deltaTimerTimeout()
{
    // The timer is rearmed first, so the next check is scheduled whether or not the flag changes.
    d->adjustmentDeltaTimer();
    d->updateContainsOnTimeInterval();
}
