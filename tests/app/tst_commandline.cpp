/*
 * Tests the command-line helpers through Qt Test data rows: appArgAction turns an action name into
 * a MainWindow::ArgAction, appArgActionName turns an action back into its name, and
 * parseCommandLine turns an argument list into a help flag and an ordered list of actions. Each
 * data function fills a table whose columns the slot of the same name reads back with QFETCH, and
 * the slot runs once per row. The rows fix the rules these helpers must keep: action names ignore
 * case, unknown arguments are skipped, and some malformed arguments ask for help instead.
 */
#include "commandline.h"

#include <QTest>

class CommandLineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows in upper or mixed case expect the same action as their lower-case spelling. Unknown
    // words and the empty string expect MainWindow::None.
    void actionNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<MainWindow::ArgAction>("action");
        QTest::newRow("show") << QStringLiteral("show") << MainWindow::Show;
        QTest::newRow("upper case") << QStringLiteral("SHOW") << MainWindow::Show;
        QTest::newRow("mixed case") << QStringLiteral("SWITCHvisible") << MainWindow::SwitchVisible;
        QTest::newRow("hide") << QStringLiteral("hide") << MainWindow::Hide;
        QTest::newRow("on dnd") << QStringLiteral("onDoNotDisturbMode") << MainWindow::OnDoNotDisturbMode;
        QTest::newRow("off dnd") << QStringLiteral("offdonotdisturbmode") << MainWindow::OffDoNotDisturbMode;
        QTest::newRow("switch dnd") << QStringLiteral("switchDoNotDisturbMode") << MainWindow::SwitchDoNotDisturbMode;
        QTest::newRow("interactive on") << QStringLiteral("interactiveOnDoNotDisturbMode") << MainWindow::InteractiveOnDoNotDisturbMode;
        QTest::newRow("interactive switch") << QStringLiteral("InteractiveSwitchDoNotDisturbMode") << MainWindow::InteractiveSwitchDoNotDisturbMode;
        QTest::newRow("unknown") << QStringLiteral("frobnicate") << MainWindow::None;
        QTest::newRow("empty") << QString() << MainWindow::None;
        // The word "none" maps to None just as an unknown word does, so None can never be asked
        // for by name.
        QTest::newRow("none is no name") << QStringLiteral("none") << MainWindow::None;
    }
    void actionNames()
    {
        QFETCH(QString, name);
        QFETCH(MainWindow::ArgAction, action);
        QCOMPARE(appArgAction(name), action);
        // None is left out of the round trip because appArgActionName(None) gives a null string,
        // as the next test checks.
        if (action != MainWindow::None) {
            // Names round-trip through the message text sent to a running instance.
            QCOMPARE(appArgAction(appArgActionName(action)), action);
        }
    }

    // Both 9 and -1 lie outside the enum, so like None they must give a null name. The last check
    // shows that a returned name starts in lower case, even though row 178 spelled it with a
    // capital.
    void actionNameOutsideRangeIsNull()
    {
        QVERIFY(appArgActionName(MainWindow::None).isNull());
        QVERIFY(appArgActionName(static_cast<MainWindow::ArgAction>(9)).isNull());
        QVERIFY(appArgActionName(static_cast<MainWindow::ArgAction>(-1)).isNull());
        QCOMPARE(appArgActionName(MainWindow::InteractiveSwitchDoNotDisturbMode), QStringLiteral("interactiveSwitchDoNotDisturbMode"));
    }

    // Help is expected for --help or -h anywhere in the list, and also for an argument with a
    // single dash or with no dash. In those rows the action list stays empty even when a valid
    // --show comes first. --HELP, unknown double-dash names and a bare "--" are skipped without
    // asking for help, and repeated actions keep their order.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::addColumn<QList<MainWindow::ArgAction>>("actions");
        using L = QList<MainWindow::ArgAction>;
        QTest::newRow("help") << QStringList {QStringLiteral("--help")} << true << L {};
        QTest::newRow("short help") << QStringList {QStringLiteral("-h")} << true << L {};
        QTest::newRow("help after action") << QStringList {QStringLiteral("--show"), QStringLiteral("--help")} << true << L {};
        QTest::newRow("help is case-sensitive") << QStringList {QStringLiteral("--HELP")} << false << L {};
        QTest::newRow("one dash") << QStringList {QStringLiteral("-show")} << true << L {};
        QTest::newRow("no dash after action") << QStringList {QStringLiteral("--show"), QStringLiteral("hide")} << true << L {};
        QTest::newRow("duplicates kept in order") << QStringList {QStringLiteral("--show"), QStringLiteral("--hide"), QStringLiteral("--SHOW")} << false
                                                  << L {MainWindow::Show, MainWindow::Hide, MainWindow::Show};
        QTest::newRow("unknown skipped") << QStringList {QStringLiteral("--frobnicate"), QStringLiteral("--hide")} << false << L {MainWindow::Hide};
        QTest::newRow("bare dashes skipped") << QStringList {QStringLiteral("--")} << false << L {};
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, help);
        QFETCH(QList<MainWindow::ArgAction>, actions);
        const CommandLine result = parseCommandLine(arguments);
        QCOMPARE(result.helpRequested, help);
        QCOMPARE(result.actions, actions);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widget is created.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
