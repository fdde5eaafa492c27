#include "notificationcountreporter.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <utility>

#include <unistd.h>

namespace {
const char serviceName[] = "ru.morvelsys.SystemNotifications";
const char servicePath[] = "/ru/morvelsys/SystemNotifications";

// The service is not on the bus (or cannot be started): the report cannot reach it.
bool isUnreachable(const QDBusError &error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::NoNetwork:
        return true;
    default:
        // An installed service that the bus could not start.
        return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            error.name().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
    }
}
} // namespace

NotificationCountReporter::NotificationCountReporter(QObject *parent)
    : QObject(parent)
{
    auto *watcher = new QDBusServiceWatcher(QString::fromLatin1(serviceName), QDBusConnection::systemBus(), QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &NotificationCountReporter::onServiceRegistered);
}

QStringList NotificationCountReporter::reportArguments(int storedCount, int unreadCount)
{
    return {QString::number(getuid()), qEnvironmentVariable("XDG_SESSION_ID"), QString::number(storedCount), QString::number(unreadCount)};
}

void NotificationCountReporter::report(int storedCount, int unreadCount)
{
    const QStringList arguments = reportArguments(storedCount, unreadCount);
    if (m_inFlight) {
        m_waiting = arguments;
        return;
    }
    send(arguments);
}

void NotificationCountReporter::send(const QStringList &arguments)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        const QString message = bus.lastError().message();
        qWarning("Failed to connect to D-Bus interface: %s", qPrintable(message));
        qWarning("D-Bus method call failed: %s", qPrintable(message));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(servicePath), QString::fromLatin1(serviceName), QStringLiteral("AddVeskNotificationInfo"));
    call << arguments;
    m_inFlight = true;
    m_sent = arguments;
    m_waiting.clear();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &NotificationCountReporter::onReplied);
}

void NotificationCountReporter::onReplied(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    m_inFlight = false;
    const QDBusPendingReply<> reply = *watcher;
    if (reply.isError()) {
        const QDBusError error = reply.error();
        if (isUnreachable(error)) {
            qWarning("Failed to connect to D-Bus interface: %s", qPrintable(error.message()));
        }
        qWarning("D-Bus method call failed: %s", qPrintable(error.message()));
    }
    // Counts that changed while the call was out go once, as they are now.
    const bool resend = std::exchange(m_resend, false);
    if (!m_waiting.isEmpty() && m_waiting != m_sent) {
        send(m_waiting);
    } else if (resend && reply.isError()) {
        // The service came while this call was out. A call that succeeded
        // reached the new owner (the bus names the owner before it hands it
        // calls); one that failed went to the old one and is sent again.
        send(m_sent);
    }
    m_waiting.clear();
}

void NotificationCountReporter::onServiceRegistered()
{
    if (m_sent.isEmpty()) {
        return;
    }
    if (m_inFlight) {
        m_resend = true;
        return;
    }
    send(m_sent);
}
