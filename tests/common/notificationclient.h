#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A client of the session's notification server, as applications are: sends
// Notify and CloseNotification over the session bus and notes the server's
// ActionInvoked and NotificationClosed signals in the order they arrive.
class NotificationClient : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        QString application = QStringLiteral("Vesk Test");
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = -1;
    };

    explicit NotificationClient(QObject *parent = nullptr);

    // Whether it listens to the server's signals.
    bool isListening() const;

    // Sends a notification; its id, or 0 when the call failed.
    uint notify(const Message &message);
    uint notify(const QString &application, const QString &summary, const QString &body = QString());
    bool close(uint id);

    // The signals so far: "ActionInvoked <id> <key>" and "NotificationClosed <id> <reason>".
    QStringList events() const;
    // Those of one notification.
    QStringList events(uint id) const;
    // Waits until `event` arrived.
    bool waitForEvent(const QString &event, int timeoutMs);
    void clear();

    static QString actionInvoked(uint id, const QString &key);
    static QString closed(uint id, uint reason);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &key);
    void onNotificationClosed(uint id, uint reason);

private:
    QStringList m_events;
    bool m_listening = false;
};
