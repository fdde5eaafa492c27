/*
 * Sends the "Notify" and "CloseNotification" calls of org.freedesktop.Notifications over the
 * session bus, each as a blocking call limited to 10 seconds, and records every ActionInvoked and
 * NotificationClosed signal as a text line in m_events. The slots and the tests build these lines
 * with the same actionInvoked and closed helpers, so expected and recorded lines match exactly.
 * events(id) filters the lines, and waitForEvent runs the event loop so that the slots can add
 * lines while it waits.
 */
#include "notificationclient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTest>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

NotificationClient::NotificationClient(QObject *parent)
    : QObject(parent)
{
    // isListening reports true only when both signal subscriptions succeed; if either fails it
    // stays false.
    auto bus = QDBusConnection::sessionBus();
    // The server's own bus name is unknown until it runs: listen to the path.
    m_listening = bus.connect(QString(), path, service, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString))) &&
        bus.connect(QString(), path, service, QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
}

bool NotificationClient::isListening() const
{
    return m_listening;
}

uint NotificationClient::notify(const Message &message)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The arguments follow the Notify signature: application name, replaces id 0 (always a new
    // notification), icon, summary, body, actions, hints and timeout.
    call << message.application << uint(0) << message.icon << message.summary << message.body << message.actions << message.hints << message.timeout;
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    // An error reply or a time-out gives an invalid reply, and so 0.
    return reply.isValid() ? reply.value() : 0;
}

uint NotificationClient::notify(const QString &application, const QString &summary, const QString &body)
{
    Message message;
    message.application = application;
    message.summary = summary;
    message.body = body;
    return notify(message);
}

bool NotificationClient::close(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
    call << id;
    // Only a normal reply counts as success; an error reply or a time-out after 10 seconds gives
    // false.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

QStringList NotificationClient::events() const
{
    return m_events;
}

QStringList NotificationClient::events(uint id) const
{
    // The spaces on both sides keep ids apart: for id 1 the search is " 1 ", which matches
    // "NotificationClosed 1 2" but not "NotificationClosed 12 2".
    const QString number = QLatin1Char(' ') + QString::number(id) + QLatin1Char(' ');
    QStringList result;
    for (const QString &event : m_events) {
        if (event.contains(number)) {
            result << event;
        }
    }
    return result;
}

bool NotificationClient::waitForEvent(const QString &event, int timeoutMs)
{
    // qWaitFor processes events, so the slots can record while it waits; the whole line must
    // match, and it returns false on a time-out.
    return QTest::qWaitFor([&] { return m_events.contains(event); }, timeoutMs);
}

void NotificationClient::clear()
{
    // This keeps events of earlier steps from satisfying a later events() or waitForEvent.
    m_events.clear();
}

QString NotificationClient::actionInvoked(uint id, const QString &key)
{
    return QStringLiteral("ActionInvoked %1 %2").arg(id).arg(key);
}

QString NotificationClient::closed(uint id, uint reason)
{
    return QStringLiteral("NotificationClosed %1 %2").arg(id).arg(reason);
}

void NotificationClient::onActionInvoked(uint id, const QString &key)
{
    m_events << actionInvoked(id, key);
}

void NotificationClient::onNotificationClosed(uint id, uint reason)
{
    m_events << closed(id, reason);
}
