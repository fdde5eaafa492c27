/*
 * Starts another notifications server first, then the program, and checks both outcomes of the
 * program asking it to give up the notifications name. A server that stops is replaced, and the
 * program keeps running. A server that stays makes the program abort with a busy message, and the
 * name stays with that server.
 */
#include "otherserver.h"
#include "programrunner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
} // namespace

class TakeoverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void otherServerThatLeavesIsReplaced()
    {
        QTemporaryDir dir;
        OtherServer other;
        QVERIFY(other.start(dir.filePath(QStringLiteral("term")), false));

        ProgramRunner program;
        program.start();
        // Ownership must move to the program's process within 15 seconds, and the other server
        // must stop within 5 more.
        QTRY_VERIFY_WITH_TIMEOUT(busNameOwnerPid(notificationsName) == uint(program.process().processId()), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(other.process().state(), QProcess::NotRunning, 5000);
        QVERIFY(other.wasAskedToLeave());
        QCOMPARE(program.process().state(), QProcess::Running);
    }

    void otherServerThatStaysEndsTheProgram()
    {
        QTemporaryDir dir;
        OtherServer other;
        QVERIFY(other.start(dir.filePath(QStringLiteral("term")), true));
        const uint otherPid = busNameOwnerPid(notificationsName);

        ProgramRunner program;
        QElapsedTimer elapsed;
        elapsed.start();
        // The 20 second limit bounds the run; -1 with a crash exit shows the program aborted.
        QCOMPARE(program.run({}, 20000), -1);
        QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
        QVERIFY2(program.standardError().contains(QLatin1String("The notification service is busy with another program!")),
                 qPrintable(program.standardError()));
        // It gave the other server one second after asking it to leave.
        QVERIFY(other.wasAskedToLeave());
        QVERIFY2(elapsed.elapsed() >= 1000, qPrintable(QString::number(elapsed.elapsed())));
        // The name still belongs to the pid that owned it before the program ran.
        QCOMPARE(busNameOwnerPid(notificationsName), otherPid);
    }
};

QTEST_GUILESS_MAIN(TakeoverTest)
#include "tst_takeover.moc"
