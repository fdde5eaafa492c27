/*
 * Runs the program with arguments that must only print the usage text, and checks the exit status
 * of 1, the exact standard output, and that nothing took the notification bus name.
 */
#include "programrunner.h"

#include <QTest>

namespace {
// Compared whole after Latin-1 conversion, so any change to an option's text or to the column
// padding must be made here too.
const char expectedHelp[] = "Usage: vesk-notifications [actions]\n"
                            "Graphical application for displaying desktop notifications.\n"
                            "\n"
                            "Actions:\n"
                            "-h, --help                          Displays help on command line options\n"
                            "--show                              Show notification center\n"
                            "--hide                              Hide notification center\n"
                            "--switchVisible                     Switch visible for notification center\n"
                            "--onDoNotDisturbMode                Turn on do not disturb mode\n"
                            "--offDoNotDisturbMode               Turn off do not disturb mode\n"
                            "--switchDoNotDisturbMode            Switch do not disturb mode\n"
                            "--interactiveOnDoNotDisturbMode     Interactive turn on do not disturb mode\n"
                            "--interactiveSwitchDoNotDisturbMode Switch do not disturb mode with interactive turn on\n";
}

class HelpTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsHelpAndExitsWithOne_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList {QStringLiteral("--help")};
        QTest::newRow("-h") << QStringList {QStringLiteral("-h")};
        // Help given after an action still wins over the action.
        QTest::newRow("help after an action") << QStringList {QStringLiteral("--show"), QStringLiteral("--help")};
        // Options with one dash, and words without dashes, print the same help rather than a
        // separate error.
        QTest::newRow("one dash") << QStringList {QStringLiteral("-show")};
        QTest::newRow("argument without dashes") << QStringList {QStringLiteral("--show"), QStringLiteral("show")};
    }
    void printsHelpAndExitsWithOne()
    {
        QFETCH(QStringList, arguments);
        ProgramRunner program;
        // The exit status is 1 for every row, even when the help was asked for on purpose.
        QCOMPARE(program.run(arguments), 1);
        QCOMPARE(program.standardOutput(), QString::fromLatin1(expectedHelp));
        // Nothing was started: the notification name stays free.
        QCOMPARE(busNameOwnerPid(QStringLiteral("org.freedesktop.Notifications")), 0u);
    }
};

QTEST_GUILESS_MAIN(HelpTest)
#include "tst_help.moc"
