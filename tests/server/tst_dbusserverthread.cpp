/*
 * Tests the wait for the notification bus name, and the library's server thread, against
 * OtherServer. OtherServer is a helper process that takes that name and, when asked to leave,
 * either gives it up or keeps it. Tests may start the helper; cleanup kills it and waits until the
 * name is gone, so each test begins with the name free. The last slot runs the real server in this
 * process, checks its start-up and model-connection signalling, then shuts it down and checks the
 * name is freed for another owner.
 */
#include "dbusserverthread.h"
#include "notification.h"
#include "otherserver.h"
#include "programrunner.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Both the helper and the in-process server compete for this bus name.
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

} // namespace

// Carries our notification record through a signal, as the card and the
// window signals do.
class RecordSender : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // The signal passes the record by value type, so a queued connection must copy it through the
    // meta-type system. The record check relies on this.
    void sent(const Notification &record);
};

class DBusServerThreadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // Killing the helper and waiting for its name to vanish keeps one test's owner from
        // answering the next test's wait.
        m_other.kill();
        QVERIFY(waitForBusNameGone(notificationsName, 5000));
    }

    void freeNameNeedsNoWait()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // The true argument asks any owner to leave. With no owner, the wait returns true far
        // below its 1000 ms limit.
        QVERIFY(DBusServerThread::waitFreeNotificationService(1000, true));
        QVERIFY2(elapsed.elapsed() < 500, qPrintable(QString::number(elapsed.elapsed())));
    }

    void ownerThatLeavesIsWaitedForOnlyUntilItLeaves()
    {
        QVERIFY(m_other.start(m_dir.filePath(QStringLiteral("leaves")), false));
        QElapsedTimer elapsed;
        elapsed.start();
        // A long time-out shows that the wait ends with the release, not with the time-out.
        QVERIFY(DBusServerThread::waitFreeNotificationService(10000, true));
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(m_other.wasAskedToLeave());
        QVERIFY(!DBusServerThread::isDBusServiceRunning());
    }

    void ownerThatStaysIsGivenTheWholeTimeout()
    {
        QVERIFY(m_other.start(m_dir.filePath(QStringLiteral("stays")), true));
        QElapsedTimer elapsed;
        elapsed.start();
        // The helper ignores the request, so the wait fails after roughly the full second. 990 ms
        // allows timer slack, and 3000 ms bounds any overshoot.
        QVERIFY(!DBusServerThread::waitFreeNotificationService(1000, true));
        QVERIFY2(elapsed.elapsed() >= 990 && elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(m_other.wasAskedToLeave());
    }

    void ownerIsNotSignalledWithoutKill()
    {
        QVERIFY(m_other.start(m_dir.filePath(QStringLiteral("nokill")), false));
        // With false, the owner is never asked to leave, so it keeps running and the wait fails
        // after 200 ms.
        QVERIFY(!DBusServerThread::waitFreeNotificationService(200, false));
        QVERIFY(!m_other.wasAskedToLeave());
        QCOMPARE(m_other.process().state(), QProcess::Running);
    }

    void waitForServiceTimesOutOrReturnsAtOnce()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // With no owner, the wait uses its whole 200 ms and fails.
        QVERIFY(!DBusServerThread::waitForDBusServiceIsRunning(200));
        QVERIFY(elapsed.elapsed() >= 200);

        QVERIFY(m_other.start(m_dir.filePath(QStringLiteral("present")), false));
        elapsed.restart();
        // Once the helper owns the name, the wait returns within a second instead of the 5000 ms
        // limit.
        QVERIFY(DBusServerThread::waitForDBusServiceIsRunning(5000));
        QVERIFY(elapsed.elapsed() < 1000);
    }

    // The library's server can be brought up once per process.
    void serverComesUpAndReleasesItsName()
    {
        auto *thread = new DBusServerThread;
        // The record check runs after the server object exists and before its thread starts.
        recordSurvivesVariantsAndQueuedSignals();
        thread->start();
        QElapsedTimer elapsed;
        elapsed.start();
        thread->waitForInitialization();
        QVERIFY(thread->isDBusServerInitialized());
        QVERIFY(DBusServerThread::isDBusServiceRunning());
        // The owner's process id must be this process, so the name is held by the in-process
        // server and not by a leftover helper.
        QCOMPARE(busNameOwnerPid(notificationsName), uint(QCoreApplication::applicationPid()));
        // Initialised already: returns at once.
        elapsed.restart();
        thread->waitForInitialization();
        QVERIFY(elapsed.elapsed() < 50);

        // The model's arrival is announced once, however often it is reported.
        QSignalSpy connected(thread, &DBusServerThread::notificationsModelConnected);
        thread->emitNotificationsModelConnected();
        thread->emitNotificationsModelConnected();
        // The flag is not set by the emit itself, so QTRY_VERIFY lets the event loop run until it
        // is set. The 50 ms wait that follows gives a second announcement time to arrive before
        // the count.
        QVERIFY(!thread->isNotificationsModelConnect());
        QTRY_VERIFY(thread->isNotificationsModelConnect());
        QTest::qWait(50);
        QCOMPARE(connected.count(), 1);
        elapsed.restart();
        // The model is already connected, so this returns at once instead of sleeping up to 1000
        // ms.
        thread->sleepUntilNotificationsModelConnect(1000);
        QVERIFY(elapsed.elapsed() < 50);

        // Shutdown order: deinitialise the server, stop the thread's event loop, wait for the
        // thread to end, then delete it. After that the bus name must disappear.
        thread->waitForDeinitialization();
        thread->quit();
        QVERIFY(thread->wait(5000));
        delete thread;
        QVERIFY(waitForBusNameGone(notificationsName, 5000));
        // Another server may take the name at once.
        QVERIFY(m_other.start(m_dir.filePath(QStringLiteral("after")), false));
    }

private:
    // The server registers the library's notification type; our record, of
    // the same size and short name, must keep a type of its own.
    void recordSurvivesVariantsAndQueuedSignals()
    {
        Notification record;
        record.setSummary(QStringLiteral("Kept whole"));
        // A round trip through QVariant must keep the summary.
        QCOMPARE(QVariant::fromValue(record).value<Notification>().summary(), record.summary());

        RecordSender sender;
        QSignalSpy spy(&sender, &RecordSender::sent);
        QString received;
        connect(&sender, &RecordSender::sent, this, [&received](const Notification &r) { received = r.summary(); }, Qt::QueuedConnection);
        Q_EMIT sender.sent(record);
        // QSignalSpy stores the argument as a QVariant.
        QCOMPARE(spy.at(0).at(0).value<Notification>().summary(), record.summary());
        // The queued slot runs only once the event loop turns, hence QTRY_COMPARE.
        QTRY_COMPARE(received, record.summary());
    }

    // The helper's file paths come from this temporary directory, with one name per test.
    QTemporaryDir m_dir;
    OtherServer m_other;
};

// Only a core application is created: these tests need the bus and an event loop, but no GUI.
QTEST_GUILESS_MAIN(DBusServerThreadTest)
#include "tst_dbusserverthread.moc"
