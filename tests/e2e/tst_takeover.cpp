#include "programrunner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

// Starts another notification server of the session and waits until it owns the name.
bool startOtherServer(QProcess &other, const QString &termFile, bool ignoreTerm)
{
    QStringList arguments {QStringLiteral("--term-file"), termFile};
    if (ignoreTerm) {
        arguments << QStringLiteral("--ignore-term");
    }
    other.start(QStringLiteral(VESK_TEST_HELPERS_DIR "/fake-notification-owner"), arguments);
    return other.waitForReadyRead(10000) && other.readAll().startsWith("ready");
}

bool fileContains(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}
} // namespace

class TakeoverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void otherServerThatLeavesIsReplaced()
    {
        QTemporaryDir dir;
        const QString termFile = dir.filePath(QStringLiteral("term"));
        QProcess other;
        QVERIFY(startOtherServer(other, termFile, false));

        ProgramRunner program;
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(busNameOwnerPid(notificationsName) == uint(program.process().processId()), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(other.state(), QProcess::NotRunning, 5000);
        QVERIFY(fileContains(termFile, "term"));
        QCOMPARE(program.process().state(), QProcess::Running);
    }

    void otherServerThatStaysEndsTheProgram()
    {
        QTemporaryDir dir;
        const QString termFile = dir.filePath(QStringLiteral("term"));
        QProcess other;
        QVERIFY(startOtherServer(other, termFile, true));
        const uint otherPid = busNameOwnerPid(notificationsName);

        ProgramRunner program;
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(program.run({}, 20000), -1);
        QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
        QVERIFY2(program.standardError().contains(QLatin1String("The notification service is busy with another program!")),
                 qPrintable(program.standardError()));
        // It gave the other server one second after asking it to leave.
        QVERIFY(fileContains(termFile, "term"));
        QVERIFY2(elapsed.elapsed() >= 1000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(busNameOwnerPid(notificationsName), otherPid);

        other.kill();
        other.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TakeoverTest)
#include "tst_takeover.moc"
