/*
 * Drives single-instance behaviour end to end: one first instance per test stays hidden in the
 * tray, and later starts, or the instance-client helper talking straight to its socket, must hand
 * actions to it or be refused. Each SingleInstanceTest case gets a fresh first instance from init.
 * cleanup waits until its notifications bus name is released, so the next case can claim it. A
 * second class fakes a running instance by holding the instance lock itself and toggling the
 * notifications name on the test's own bus connection. main runs both classes in turn under one
 * QApplication.
 */
#include "programrunner.h"
#include "x11tools.h"

#include <singleapplication.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

#include <unistd.h>

namespace {
const QString windowTitle = QStringLiteral("Vesk Notification Center");
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const char runningSentence[] = "The application is already running, look at the application in the system tray.";

// Looked up once: the runtime directory's permissions change during one test,
// and a later lookup would put them back.
QString socketPath()
{
    static const QString path = SingleApplication::instanceDirectory() + QStringLiteral("/instance.socket");
    return path;
}

// Runs the instance client helper against the running center.
QString instanceClient(const QStringList &arguments, const QStringList &wrapper = {})
{
    QProcess client;
    const QString helper = QStringLiteral(VESK_TEST_HELPERS_DIR "/instance-client");
    // When a wrapper is given, it comes first, so its first word is the program started and the
    // helper becomes its argument. With no wrapper the helper itself is started.
    QStringList commandLine = wrapper;
    commandLine << helper << socketPath() << arguments;
    client.start(commandLine.takeFirst(), commandLine);
    // The client gets 20 seconds. A hang is killed and reported as "timeout", which never equals
    // an expected answer.
    if (!client.waitForFinished(20000)) {
        client.kill();
        client.waitForFinished();
        return QStringLiteral("timeout");
    }
    // Answers such as "ack" or "no-ack" arrive on standard output; trimming drops the line end.
    return QString::fromLocal8Bit(client.readAllStandardOutput()).trimmed();
}
} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_first.reset(new ProgramRunner);
        m_first->start();
        // The name shows the first instance is serving. Its window must exist but stay hidden,
        // since the program starts in the tray.
        QVERIFY(waitForBusName(notificationsName, 20000));
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
    }
    void cleanup()
    {
        m_first.reset();
        // Destroying the runner ends the first instance. Waiting for its name to go keeps the next
        // init from meeting a leftover owner.
        QVERIFY(waitForBusNameGone(notificationsName, 10000));
    }

    void visibilityActionsReachRunningInstance()
    {
        ProgramRunner second;
        // A repeated action is accepted, and the second start exits with 0 after handing it over.
        QCOMPARE(second.run({QStringLiteral("--show"), QStringLiteral("--show")}), 0);
        QVERIFY(X11Tools::waitForViewable(windowTitle, true, 5000));

        // Action names are matched regardless of letter case: both spellings toggle the window.
        QCOMPARE(ProgramRunner().run({QStringLiteral("--SWITCHVISIBLE")}), 0);
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
        QCOMPARE(ProgramRunner().run({QStringLiteral("--switchVisible")}), 0);
        QVERIFY(X11Tools::waitForViewable(windowTitle, true, 5000));
        QCOMPARE(ProgramRunner().run({QStringLiteral("--hide")}), 0);
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
        // The first instance is the one that kept running.
        QCOMPARE(busNameOwnerPid(notificationsName), uint(m_first->process().processId()));
    }

    void secondStartWithoutActionsReportsRunningInstance_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList {};
        QTest::newRow("unknown action only") << QStringList {QStringLiteral("--frobnicate")};
    }
    void secondStartWithoutActionsReportsRunningInstance()
    {
        QFETCH(QStringList, arguments);
        ProgramRunner second;
        // Without a usable action, the second start still exits with 0 but tells the user where
        // the running instance is.
        QCOMPARE(second.run(arguments), 0);
        QVERIFY2(second.standardError().contains(QLatin1String(runningSentence)), qPrintable(second.standardError()));
        // The pause gives a wrongly forwarded show time to take effect before checking that the
        // window is still hidden.
        QTest::qWait(300);
        QVERIFY(!X11Tools::isViewable(X11Tools::findWindow(windowTitle)));
    }

    void messagesThatAreNoActionsDoNothing()
    {
        // Every message is acknowledged, even garbage, an empty one or an action still carrying
        // its leading dashes. None of these three acts, so the window stays hidden.
        QCOMPARE(instanceClient({QStringLiteral("--message"), QStringLiteral("garbage")}), QStringLiteral("ack"));
        QCOMPARE(instanceClient({QStringLiteral("--message"), QString()}), QStringLiteral("ack"));
        QCOMPARE(instanceClient({QStringLiteral("--message"), QStringLiteral("--show")}), QStringLiteral("ack"));
        QTest::qWait(300);
        QVERIFY(!X11Tools::isViewable(X11Tools::findWindow(windowTitle)));
        // An action name in any letter case is carried out.
        QCOMPARE(instanceClient({QStringLiteral("--message"), QStringLiteral("SHOW")}), QStringLiteral("ack"));
        QVERIFY(X11Tools::waitForViewable(windowTitle, true, 5000));
    }

    void misbehavingPeersNeitherBlockNorCrash()
    {
        // A peer that connects and says nothing is dropped after a while ...
        QProcess silent;
        silent.start(QStringLiteral(VESK_TEST_HELPERS_DIR "/instance-client"), {socketPath(), QStringLiteral("--silent"), QStringLiteral("7000")});
        QVERIFY(silent.waitForStarted());
        // The pause lets the silent peer connect before the next client starts.
        QTest::qWait(200);
        // ... and meanwhile the center serves others at once.
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(ProgramRunner().run({QStringLiteral("--show")}), 0);
        QVERIFY(X11Tools::waitForViewable(windowTitle, true, 5000));
        // Finishing well under 4 seconds shows the silent connection did not hold up the center.
        QVERIFY2(elapsed.elapsed() < 4000, qPrintable(QString::number(elapsed.elapsed())));

        // Megabytes of garbage are refused without an answer.
        QCOMPARE(instanceClient({QStringLiteral("--bytes"), QStringLiteral("4000000")}), QStringLiteral("no-ack"));

        // The silent peer must be cut off by the center and report "dropped" within 15 seconds.
        QVERIFY(silent.waitForFinished(15000));
        QCOMPARE(QString::fromLocal8Bit(silent.readAllStandardOutput()).trimmed(), QStringLiteral("dropped"));

        // The center survived both peers and still carries out actions.
        QCOMPARE(m_first->process().state(), QProcess::Running);
        QCOMPARE(ProgramRunner().run({QStringLiteral("--hide")}), 0);
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
    }

    void connectionFromAnotherUserIsRefused()
    {
        // Acting as another user through setpriv below needs root.
        if (geteuid() != 0) {
            QSKIP("needs root to act as another user");
        }
        // Open the way to the socket for everybody, so that only the
        // center's own check of the peer stands between them.
        QList<QPair<QString, QFileDevice::Permissions>> opened;
        // Walks from the socket up through its parent directories, stopping at the root or the
        // temporary directory. For each one it records the mode and adds read, write and search
        // rights for others.
        for (QString path = socketPath(); path != QLatin1String("/") && path != QDir::tempPath(); path = QFileInfo(path).path()) {
            opened.append({path, QFile::permissions(path)});
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOther | QFileDevice::ReadOther | QFileDevice::WriteOther);
        }

        // setpriv runs the client with a different real and effective uid and gid and no
        // supplementary groups.
        const QString answer =
            instanceClient({QStringLiteral("--message"), QStringLiteral("show")},
                           {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});

        // Modes are put back before any comparison, because a failing QCOMPARE returns at once and
        // would leave the directories open.
        for (const auto &entry : qAsConst(opened)) {
            QFile::setPermissions(entry.first, entry.second);
        }

        QCOMPARE(answer, QStringLiteral("no-ack"));
        QTest::qWait(300);
        QVERIFY(!X11Tools::isViewable(X11Tools::findWindow(windowTitle)));
        // Stopping the first instance first lets its whole standard error be searched for the
        // refusal message.
        m_first->stop();
        QVERIFY2(m_first->standardError().contains(QLatin1String("Refused a single-instance connection from another user!")),
                 qPrintable(m_first->standardError()));
    }

private:
    QScopedPointer<ProgramRunner> m_first;
};

// A running instance whose notification server is missing: the second start
// waits for the name for 30 seconds. Only the quick path runs by default; set
// VESK_SLOW_TESTS=1 to also wait out the 30 seconds.
class RunningInstanceWithoutServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exitCodeFollowsNotificationName()
    {
        // Holding this lock makes later starts see a running instance, though none runs here.
        QLockFile instanceLock(SingleApplication::instanceDirectory() + QStringLiteral("/instance.lock"));
        // The lock can only be taken once its directory exists.
        QDir().mkpath(SingleApplication::instanceDirectory());
        QVERIFY(instanceLock.tryLock(0));

        // With the notifications name owned by the test itself, the quick start finds it and exits
        // with 0 well inside 10 seconds.
        QVERIFY(QDBusConnection::sessionBus().registerService(notificationsName));
        ProgramRunner quick;
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(quick.run({}), 0);
        QVERIFY(elapsed.elapsed() < 10000);
        QVERIFY(quick.standardError().contains(QLatin1String(runningSentence)));
        QVERIFY(QDBusConnection::sessionBus().unregisterService(notificationsName));

        if (qEnvironmentVariableIsEmpty("VESK_SLOW_TESTS")) {
            QSKIP("the 30 second wait runs with VESK_SLOW_TESTS=1");
        }
        ProgramRunner slow;
        elapsed.restart();
        // Without the name, the start waits at least 30 seconds and then exits with 2. The 60
        // second limit leaves room for that wait.
        QCOMPARE(slow.run({}, 60000), 2);
        QVERIFY(elapsed.elapsed() >= 30000);
        QVERIFY(slow.standardError().contains(QLatin1String(runningSentence)));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        SingleInstanceTest test;
        // Failure counts are combined bitwise, so any failure leaves status nonzero: e.g. 1 | 2
        // gives 3. The braces destroy each test object before the next one runs.
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        RunningInstanceWithoutServerTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}
#include "tst_singleinstance.moc"
