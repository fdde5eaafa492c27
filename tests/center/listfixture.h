#pragma once

// The center's list model over the real notification model, fed over the
// test session's bus the way applications feed it. The server runs in the
// test process, so calls go out through a second connection and their
// answers are awaited in the event loop.

#include <notificationproxymodel.h>
#include <notificationsortfilterproxymodel.h>

#include <notificationmanager/notifications.h>
#include <notificationmanager/server.h>

#include <QAbstractItemModelTester>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QTest>

#include <memory>

class ListFixture
{
public:
    using N = NotificationManager::Notifications;

    struct Message
    {
        QString application = QStringLiteral("Vesk Test");
        QString summary;
        QString body;
        QStringList actions; // key, label, key, label, ...
        bool critical = false;
    };

    // Once per test program: claims the notification server name and opens
    // the client connection.
    static bool startServer()
    {
        return NotificationManager::Server::self().init() &&
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("list-client")).isConnected();
    }

    ListFixture()
    {
        notifications = std::make_unique<N>();
        notifications->setShowExpired(true);
        notifications->setShowDismissed(false);
        notifications->setShowNotifications(true);
        notifications->setShowJobs(true);
        notifications->setUrgencies(N::LowUrgency | N::NormalUrgency | N::CriticalUrgency);
        proxy = std::make_unique<NotificationProxyModel>();
        proxy->setSourceModel(notifications.get());
        tester = std::make_unique<QAbstractItemModelTester>(proxy.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Leaves the server empty for the next test.
    ~ListFixture()
    {
        tester.reset();
        // Jobs end as their application ends them; a killed job would wait
        // for an answer that never comes.
        for (const QString &job : qAsConst(jobs)) {
            jobCall(job, QStringLiteral("terminate"), {QString()});
        }
        for (int row = 0; row < notifications->rowCount(); ++row) {
            const QModelIndex index = notifications->index(row, 0);
            if (index.data(N::TypeRole).toInt() == N::JobType) {
                notifications->killJob(index);
            }
        }
        if (!QTest::qWaitFor([this] { return notifications->activeJobsCount() == 0; }, 5000)) {
            qWarning("Jobs left running after the test");
        }
        for (int row = notifications->rowCount() - 1; row >= 0; --row) {
            notifications->close(notifications->index(row, 0));
        }
        if (!QTest::qWaitFor([this] { return notifications->rowCount() == 0; }, 5000)) {
            qWarning("Notifications left on the server after the test");
        }
    }

    // Sends a notification and waits until the list shows it; its id, or 0.
    uint notify(Message message)
    {
        ++serial;
        if (message.summary.isEmpty()) {
            message.summary = QStringLiteral("Message %1").arg(serial);
        }
        if (message.body.isEmpty()) {
            message.body = QStringLiteral("Body %1").arg(serial);
        }
        QVariantMap hints;
        if (message.critical) {
            hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
        }
        QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), service(), QStringLiteral("Notify"));
        call << message.application << 0u << QString() << message.summary << message.body << message.actions << hints << -1;
        QDBusPendingReply<uint> reply = QDBusConnection(QStringLiteral("list-client")).asyncCall(call);
        if (!QTest::qWaitFor([&] { return reply.isFinished(); }, 5000) || reply.isError()) {
            return 0;
        }
        const uint id = reply.value();
        return QTest::qWaitFor([&] { return rowOf(id).isValid(); }, 5000) ? id : 0;
    }

    uint notify(const QString &application, bool critical = false)
    {
        Message message;
        message.application = application;
        message.critical = critical;
        return notify(message);
    }

    // Starts a file-transfer job the way a file manager does (killable and
    // suspendable) and waits until the list shows it; its object path.
    QString requestJob(const QString &application)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kuiserver"), QStringLiteral("/JobViewServer"), QStringLiteral("org.kde.JobViewServer"), QStringLiteral("requestView"));
        call << application << QStringLiteral("edit-copy") << 3;
        const int rows = proxy->rowCount();
        QDBusPendingReply<QDBusObjectPath> reply = QDBusConnection(QStringLiteral("list-client")).asyncCall(call);
        if (!QTest::qWaitFor([&] { return reply.isFinished(); }, 5000) || reply.isError()) {
            return {};
        }
        if (!QTest::qWaitFor([&] { return proxy->rowCount() > rows; }, 5000)) {
            return {};
        }
        jobs << reply.value().path();
        return jobs.last();
    }

    // Calls a method of a job's view (setTotalAmount, setProcessedAmount, ...).
    void jobCall(const QString &job, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kuiserver"), job, QStringLiteral("org.kde.JobViewV2"), method);
        call.setArguments(arguments);
        QDBusConnection(QStringLiteral("list-client")).asyncCall(call);
    }

    // The list's row of a notification.
    QModelIndex rowOf(uint id) const
    {
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            if (index.data(N::IdRole).toUInt() == id) {
                return index;
            }
        }
        return {};
    }

    // Closes a notification through the model, as the window does.
    void close(uint id)
    {
        for (int row = 0; row < notifications->rowCount(); ++row) {
            const QModelIndex index = notifications->index(row, 0);
            if (index.data(N::IdRole).toUInt() == id) {
                notifications->close(index);
                return;
            }
        }
    }

    static QString service() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString path() { return QStringLiteral("/org/freedesktop/Notifications"); }

    std::unique_ptr<N> notifications;
    std::unique_ptr<NotificationProxyModel> proxy;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList jobs;
    // Counts over the whole program: the server refuses a repeat of the
    // same notification within a second.
    static inline int serial = 0;
};
