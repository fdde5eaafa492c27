#include "donotdisturbmode.h"
#include "osdserviceinterface.h"

#include <vesknotificationssettings.h>

#include <KLocalizedString>

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace {
// The deadline counts as passed this long after it, so that the check sees it passed.
const qint64 untilDelay = 100;
// A far deadline is checked again after a day instead of in one timer.
const qint64 longestUntilWait = 24 * 60 * 60 * 1000;
// Deadlines further ahead than this are no choice the program offers.
const qint64 furthestUntilDays = 366;
// A paused schedule resumes this long after the end of its window.
const int resumeDelay = 10;

QString dateTimeText(const QDateTime &dateTime)
{
    return dateTime.isValid() ? dateTime.toString(Qt::ISODateWithMs) : QStringLiteral("invalid");
}
} // namespace

class DoNotDisturbModePrivate
{
public:
    DoNotDisturbModePrivate(DoNotDisturbMode *q, VeskNotifications::Settings *settings, DoNotDisturbMode::Context context);

    // Follows the schedule switch and window of the settings.
    void updateSchedule();
    bool isScheduleInUse() const;

    DoNotDisturbMode *const q;
    QPointer<VeskNotifications::Settings> settings;
    const DoNotDisturbMode::Context context;
    QTimer *untilTimer = nullptr;
    ScheduleTimer *scheduleTimer;
    // Ends a pause of the schedule with the end of the window it was paused in.
    QTimer *resumeTimer;
    bool enabled = false;
    bool useTimeInterval = false;
    OrgKdeOsdServiceInterface *osd;
};

DoNotDisturbModePrivate::DoNotDisturbModePrivate(DoNotDisturbMode *q, VeskNotifications::Settings *settings, DoNotDisturbMode::Context context)
    : q(q)
    , settings(settings)
    , context({context.clock ? context.clock : ScheduleTimer::Clock(&QDateTime::currentDateTime),
               context.sessionId ? context.sessionId : std::function<QString()>(&DoNotDisturbMode::processSessionId)})
    , scheduleTimer(new ScheduleTimer(q, this->context.clock))
    , resumeTimer(new QTimer(q))
    , osd(new OrgKdeOsdServiceInterface(QStringLiteral("org.kde.osdService"), QStringLiteral("/org/kde/osdService"), QDBusConnection::sessionBus(), q))
{
}

void DoNotDisturbModePrivate::updateSchedule()
{
    if (!settings) {
        return;
    }
    if (useTimeInterval != settings->useTimeIntervalOnDoNotDisturbMode()) {
        useTimeInterval = settings->useTimeIntervalOnDoNotDisturbMode();
        scheduleTimer->setActive(useTimeInterval);
    }
    const QTime start = settings->turnOnDoNotDisturbModeStartTime();
    const QTime end = settings->turnOnDoNotDisturbModeEndTime();
    if (useTimeInterval && (!start.isValid() || !end.isValid())) {
        qWarning("The do-not-disturb schedule has no valid start or end time, it is not used!");
    }
    scheduleTimer->setTimeInterval(start, end);
}

bool DoNotDisturbModePrivate::isScheduleInUse() const
{
    return settings && settings->useTimeIntervalOnDoNotDisturbMode();
}

DoNotDisturbMode::DoNotDisturbMode(VeskNotifications::Settings *settings, QObject *parent, Context context)
    : QObject(parent)
    , d(new DoNotDisturbModePrivate(this, settings, std::move(context)))
{
    if (settings) {
        connect(settings, &VeskNotifications::Settings::settingsChanged, this, &DoNotDisturbMode::checkEnableStatus);
        connect(settings, &VeskNotifications::Settings::notificationsInhibitedByApplicationChanged, this, &DoNotDisturbMode::checkEnableStatus);
        d->useTimeInterval = settings->useTimeIntervalOnDoNotDisturbMode();
        d->scheduleTimer->setActive(d->useTimeInterval);
        d->scheduleTimer->setTimeInterval(settings->turnOnDoNotDisturbModeStartTime(), settings->turnOnDoNotDisturbModeEndTime());
        // Runs after the re-evaluation above; a change of the window re-evaluates through the schedule's signal.
        connect(settings, &VeskNotifications::Settings::settingsChanged, this, [this] { d->updateSchedule(); });
    }
    connect(d->scheduleTimer, &ScheduleTimer::onTimeIntervalChanged, this, &DoNotDisturbMode::checkEnableStatus);
    d->resumeTimer->setSingleShot(true);
    // A coarse timer of this length may fire a second early, still inside the window.
    d->resumeTimer->setTimerType(Qt::PreciseTimer);
    connect(d->resumeTimer, &QTimer::timeout, this, [this] { d->scheduleTimer->setActive(d->isScheduleInUse()); });
    checkEnableStatus();
}

DoNotDisturbMode::~DoNotDisturbMode() = default;

bool DoNotDisturbMode::isEnabled() const
{
    return d->enabled;
}

bool DoNotDisturbMode::statIsEnabled(VeskNotifications::Settings *settings, ScheduleTimer *scheduleTimer)
{
    return statIsEnabled(settings, scheduleTimer, QDateTime::currentDateTime(), processSessionId());
}

bool DoNotDisturbMode::statIsEnabled(VeskNotifications::Settings *settings, ScheduleTimer *scheduleTimer, const QDateTime &now, const QString &sessionId)
{
    if (scheduleTimer && scheduleTimer->isOnTimeInterval()) {
        return true;
    }
    if (!settings) {
        return false;
    }
    if (settings->notificationsPermanentInhibited()) {
        return true;
    }
    const QDateTime until = settings->notificationsInhibitedUntil();
    if (until.isValid() && now < until) {
        return true;
    }
    const QString inhibitedBySessionId = settings->notificationsInhibitedBySessionId();
    if (!inhibitedBySessionId.isEmpty() && inhibitedBySessionId == sessionId) {
        return true;
    }
    return settings->notificationsInhibitedByApplication();
}

QString DoNotDisturbMode::processSessionId()
{
    if (qGuiApp) {
        const QString sessionId = qGuiApp->sessionId();
        if (!sessionId.isEmpty()) {
            return sessionId;
        }
    }
    // Without a session manager every start of the program is a new session.
    static const QString processId = QStringLiteral("process-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return processId;
}

QDateTime DoNotDisturbMode::currentDateTime() const
{
    return d->context.clock();
}

QString DoNotDisturbMode::currentSessionId() const
{
    return d->context.sessionId();
}

ScheduleTimer *DoNotDisturbMode::scheduleTimer() const
{
    return d->scheduleTimer;
}

int DoNotDisturbMode::untilCheckInterval() const
{
    return d->untilTimer && d->untilTimer->isActive() ? d->untilTimer->interval() : -1;
}

void DoNotDisturbMode::sendOSDDoNotDisturbMode(bool enabled)
{
    const QString icon = enabled ? QStringLiteral("notifications-disabled-bell") : QStringLiteral("notifications-bell");
    const QString text = enabled ? i18nc("OSD popup, keep short", "Notifications Off") : i18nc("OSD popup, keep short", "Notifications On");
    // Fire and forget: the reply only tells whether the display was there.
    auto *watcher = new QDBusPendingCallWatcher(d->osd->showText(icon, text), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *call) {
        if (call->isError()) {
            qWarning("Failed to show the on-screen message: %s!", qPrintable(call->error().message()));
        }
        call->deleteLater();
    });
}

void DoNotDisturbMode::permanentEnable(bool isShowOSD)
{
    if (!d->settings) {
        return;
    }
    d->resumeTimer->stop();
    if (d->isScheduleInUse() && !d->scheduleTimer->isActive()) {
        // Re-arms a paused schedule; inside its window that is all it takes.
        d->scheduleTimer->setActive(true);
        if (d->scheduleTimer->isOnTimeInterval()) {
            return;
        }
    }
    if (d->settings->notificationsPermanentInhibited()) {
        return;
    }
    d->settings->setNotificationsPermanentInhibited(true);
    d->settings->save();
    if (isShowOSD) {
        sendOSDDoNotDisturbMode(true);
    }
    checkEnableStatus();
}

void DoNotDisturbMode::permanentEnable()
{
    permanentEnable(true);
}

void DoNotDisturbMode::enableByUntil(const QDateTime &until)
{
    if (!d->settings) {
        return;
    }
    const QDateTime now = currentDateTime();
    if (!until.isValid() || until <= now) {
        qWarning("Ignoring a do-not-disturb deadline that is not in the future: \"%s\"!", qPrintable(dateTimeText(until)));
        return;
    }
    if (now.daysTo(until) > furthestUntilDays) {
        qWarning("Ignoring a do-not-disturb deadline too far in the future: \"%s\"!", qPrintable(dateTimeText(until)));
        return;
    }
    if (d->settings->notificationsInhibitedUntil() == until) {
        return;
    }
    d->settings->setNotificationsInhibitedUntil(until);
    d->settings->save();
    sendOSDDoNotDisturbMode(true);
    // The base settings announce this value only when another process saves it.
    checkEnableStatus();
}

void DoNotDisturbMode::enableByCurrentSession()
{
    if (!d->settings) {
        return;
    }
    const QString sessionId = currentSessionId();
    if (d->settings->notificationsInhibitedBySessionId() == sessionId) {
        return;
    }
    d->settings->setNotificationsInhibitedBySessionId(sessionId);
    d->settings->save();
    sendOSDDoNotDisturbMode(true);
    checkEnableStatus();
}

void DoNotDisturbMode::disable(bool isShowOSD)
{
    if (!d->settings) {
        return;
    }
    // Stale values (a deadline passed, the id of an earlier run) are cleared
    // too, but only a source that held the mode on counts as a change.
    bool changed = false;
    bool stored = false;
    if (d->settings->notificationsPermanentInhibited()) {
        d->settings->setNotificationsPermanentInhibited(false);
        changed = stored = true;
    }
    const QDateTime until = d->settings->notificationsInhibitedUntil();
    if (until.isValid()) {
        changed = changed || until > currentDateTime();
        d->settings->resetNotificationsInhibitedUntil();
        stored = true;
    }
    const QString sessionId = d->settings->notificationsInhibitedBySessionId();
    if (!sessionId.isEmpty()) {
        changed = changed || sessionId == currentSessionId();
        d->settings->resetNotificationsInhibitedBySessionId();
        stored = true;
    }
    if (stored) {
        d->settings->save();
    }
    if (changed && isShowOSD) {
        sendOSDDoNotDisturbMode(false);
    }
    if (d->isScheduleInUse() && d->scheduleTimer->isOnTimeInterval()) {
        // Pauses the schedule until the next permanent enable or the end of
        // this window, so that the next day's window switches on again.
        d->scheduleTimer->setActive(false);
        d->resumeTimer->setInterval(ScheduleTimer::msecsTo(currentDateTime().time(), d->scheduleTimer->endTime()) + resumeDelay);
        d->resumeTimer->start();
    }
    checkEnableStatus();
}

void DoNotDisturbMode::disable()
{
    disable(true);
}

void DoNotDisturbMode::checkEnableStatus()
{
    const QDateTime now = currentDateTime();
    const bool enabled = statIsEnabled(d->settings, d->scheduleTimer, now, currentSessionId());
    if (enabled != d->enabled) {
        d->enabled = enabled;
        Q_EMIT enabledChanged(enabled);
        if (d->settings) {
            d->settings->setNotificationSoundsInhibited(enabled);
        }
    }

    const QDateTime until = d->settings ? d->settings->notificationsInhibitedUntil() : QDateTime();
    if (enabled && until.isValid() && now < until) {
        if (!d->untilTimer) {
            d->untilTimer = new QTimer(this);
            d->untilTimer->setSingleShot(true);
            // A coarse timer may fire early by a twentieth of a long wait.
            d->untilTimer->setTimerType(Qt::PreciseTimer);
            connect(d->untilTimer, &QTimer::timeout, this, &DoNotDisturbMode::checkEnableStatus);
        }
        // A far deadline is reached through several waits of at most a day.
        d->untilTimer->setInterval(int(std::min(now.msecsTo(until) + untilDelay, longestUntilWait)));
        d->untilTimer->start();
    } else if (d->untilTimer) {
        delete d->untilTimer;
        d->untilTimer = nullptr;
    }
}
