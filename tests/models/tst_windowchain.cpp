// The window builds the model chain over its notification model and captures
// sound hints for it.
#include <mainwindow.h>
#include <notification.h>
#include <notificationproxymodel.h>

#include <notificationmanager/notifications.h>

#include <KDescendantsProxyModel>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>

using N = NotificationManager::Notifications;

class WindowChainTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks that the window's proxy wraps the window's own model, reads straight from its
    // notifications source and reports a limit of 1000. It then sends one Notify call and reads
    // the result back through the chain.
    void chainOverTheWindowModel()
    {
        MainWindow window;
        NotificationProxyModel *proxy = window.notificationsProxyModel();
        QVERIFY(proxy);
        QCOMPARE(proxy->notificationsModel(), window.notificationsModel());
        QCOMPARE(proxy->sourceModel(), proxy->notificationsSourceModel());
        QCOMPARE(proxy->notificationsLimit(), 1000);

        // This is a separate named connection, and it is dropped by that name once the test ends.
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
        QVERIFY(client.isConnected());
        const QString service = QStringLiteral("org.freedesktop.Notifications");
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"), service, QStringLiteral("Notify"));
        // Per the notification specification, a replaces id of 0 asks for a new notification and
        // -1 leaves the timeout to the server. The sound-name hint carries the value checked
        // below.
        call << QStringLiteral("Window test") << 0u << QString() << QStringLiteral("Hello") << QStringLiteral("Body") << QStringList()
             << QVariantMap {{QStringLiteral("sound-name"), QStringLiteral("bell")}} << -1;
        // The call is sent without waiting for its reply, and QTRY_COMPARE_WITH_TIMEOUT spins the
        // event loop for up to 5000 ms until the row appears.
        const QDBusPendingCall reply = client.asyncCall(call);
        QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), 1, 5000);
        const QModelIndex row = proxy->index(0, 0);
        // The record is built from the row mapped down to the proxy's source, with the window's
        // model and the original proxy row passed alongside.
        const Notification record = Notification::createFromIndex(proxy->mapToSourceProxy(row), *window.notificationsModel(), row);
        QCOMPARE(record.summary(), QStringLiteral("Hello"));
        QCOMPARE(record.soundName(), QStringLiteral("bell"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
};

QTEST_MAIN(WindowChainTest)
#include "tst_windowchain.moc"
