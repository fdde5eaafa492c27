#pragma once

#include "scheduletimer.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

class DoNotDisturbModePrivate;

namespace VeskNotifications {
class Settings;
}

// Do-not-disturb: one "enabled" state combined from the sources kept in the
// shared notification settings (permanent, until a date-time, until the
// program restarts, a daily schedule) and from applications that inhibit
// notifications through the server. Every change of a source re-evaluates
// the state; switching by the user is announced in the desktop's on-screen
// display. Notification sounds are inhibited together with the mode.
class DoNotDisturbMode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY enabledChanged)

public:
    // Where the mode takes the current time and the program's session id
    // from; empty members select the real ones. Tests pass their own.
    struct Context
    {
        ScheduleTimer::Clock clock;
        std::function<QString()> sessionId;
    };

    explicit DoNotDisturbMode(VeskNotifications::Settings *settings, QObject *parent = nullptr, Context context = {});
    ~DoNotDisturbMode() override;

    bool isEnabled() const;

    // The combination rule with the real time and session id.
    static bool statIsEnabled(VeskNotifications::Settings *settings, ScheduleTimer *scheduleTimer);
    static bool statIsEnabled(VeskNotifications::Settings *settings, ScheduleTimer *scheduleTimer, const QDateTime &now, const QString &sessionId);

    // The id that marks "until the program restarts": the session manager's
    // id, or an id of this process where the session has no session manager.
    static QString processSessionId();

    QDateTime currentDateTime() const;
    QString currentSessionId() const;
    ScheduleTimer *scheduleTimer() const;
    // Milliseconds until the deadline check, or -1 when none is due.
    int untilCheckInterval() const;

    // Shows "Notifications Off" (enabled) or "Notifications On" in the
    // desktop's on-screen display, without waiting for it.
    void sendOSDDoNotDisturbMode(bool enabled);

Q_SIGNALS:
    void enabledChanged(bool isEnabled);

public Q_SLOTS:
    void permanentEnable(bool isShowOSD);
    void permanentEnable();
    // Refuses deadlines that are not in the future or lie more than a year ahead.
    void enableByUntil(const QDateTime &until);
    void enableByCurrentSession();
    void disable(bool isShowOSD);
    void disable();
    void checkEnableStatus();

private:
    friend class DoNotDisturbModePrivate;
    const std::unique_ptr<DoNotDisturbModePrivate> d;
};
