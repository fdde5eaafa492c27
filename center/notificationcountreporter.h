#pragma once

#include <QObject>
#include <QStringList>

class QDBusPendingCallWatcher;

// Reports the center's counts to the system-wide list of sessions
// ("AddVeskNotificationInfo" of ru.morvelsys.SystemNotifications on the
// system bus): user id, session id, stored count, unread count.
//
// Reports never wait for the service: at most one call is in flight, and
// counts that change meanwhile are sent once, as they are when its answer
// arrives. A service that is absent or answers with an error only costs two
// or one warnings per report. The service keeps its list in memory only, so
// when it (re)appears on the bus (started late, restarted after an upgrade or
// a failure) it is sent the latest counts again.
class NotificationCountReporter : public QObject
{
    Q_OBJECT
public:
    explicit NotificationCountReporter(QObject *parent = nullptr);

    void report(int storedCount, int unreadCount);

    // The four strings of a report.
    static QStringList reportArguments(int storedCount, int unreadCount);

private:
    void send(const QStringList &arguments);
    void onReplied(QDBusPendingCallWatcher *watcher);
    void onServiceRegistered();

    bool m_inFlight = false;
    // What was sent last, and what is waiting for the call in flight.
    QStringList m_sent;
    QStringList m_waiting;
    // The service came while a call was out: the counts go again after it.
    bool m_resend = false;
};
