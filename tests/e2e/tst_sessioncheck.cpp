/*
 * Checks end to end that the program refuses to run unless the session owner given through
 * VESK_TEST_SESSION_OWNER is the effective user. Each refusal row starts it with --help and
 * expects an abnormal end, an empty standard output and the fatal sentence on standard error. The
 * owner row expects the normal help output instead. Negative answers stand for failed lookups and
 * must also print their own error line.
 */
#include "programrunner.h"

#include <QTest>

#include <unistd.h>

namespace {
const char fatalSentence[] = "This graphical application does not support running as other session user.";
}

// The login manager's answer about the session owner is stood in by the
// preloaded shim; the program must refuse every answer but "the effective
// user owns this session", before it looks at any argument.
class SessionCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusesForeignOrUnknownOwner_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("critical");
        // Adding 1000 to the effective uid gives a uid that cannot be ours, e.g. 1000 becomes
        // 2000. A valid but foreign owner prints no "Error:" line, only the fatal sentence.
        QTest::newRow("another user") << QString::number(geteuid() + 1000) << QString();
        QTest::newRow("ESRCH") << QStringLiteral("-3") << QStringLiteral("Error: ESRCH code(3)!");
        QTest::newRow("EBADF") << QStringLiteral("-9") << QStringLiteral("Error: EBADF code(9)!");
        QTest::newRow("EINVAL") << QStringLiteral("-22") << QStringLiteral("Error: EINVAL code(22)!");
        QTest::newRow("ENODATA") << QStringLiteral("-61") << QStringLiteral("Error: ENODATA code(61)!");
        QTest::newRow("ENOMEM") << QStringLiteral("-12") << QStringLiteral("Error: ENOMEM code(12)!");
        // A negative code with no known name is reported with its raw value, here -5.
        QTest::newRow("other error") << QStringLiteral("-5") << QStringLiteral("Error: unknow code(-5)!");
    }
    void refusesForeignOrUnknownOwner()
    {
        QFETCH(QString, answer);
        QFETCH(QString, critical);
        ProgramRunner program;
        program.environment().insert(QStringLiteral("VESK_TEST_SESSION_OWNER"), answer);
        // --help would print the help and exit 1 if the arguments were looked at first.
        QCOMPARE(program.run({QStringLiteral("--help")}), -1);
        // Together with run returning -1, a crash exit shows the program aborted rather than
        // exiting with a code.
        QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);
        QVERIFY(program.standardOutput().isEmpty());
        const QString errors = program.standardError();
        QVERIFY2(errors.contains(QLatin1String(fatalSentence)), qPrintable(errors));
        if (critical.isEmpty()) {
            QVERIFY2(!errors.contains(QLatin1String("Error:")), qPrintable(errors));
        } else {
            QVERIFY2(errors.contains(critical), qPrintable(errors));
            // The specific error has to be written before the fatal sentence, not after it.
            QVERIFY(errors.indexOf(critical) < errors.indexOf(QLatin1String(fatalSentence)));
        }
    }

    void runsForSessionOwner()
    {
        ProgramRunner program;
        program.environment().insert(QStringLiteral("VESK_TEST_SESSION_OWNER"), QString::number(geteuid()));
        // Once the owner matches, --help is handled, prints the usage and exits with 1.
        QCOMPARE(program.run({QStringLiteral("--help")}), 1);
        QVERIFY(program.standardOutput().startsWith(QLatin1String("Usage: vesk-notifications [actions]")));
        QVERIFY(!program.standardError().contains(QLatin1String(fatalSentence)));
    }
};

QTEST_GUILESS_MAIN(SessionCheckTest)
#include "tst_sessioncheck.moc"
