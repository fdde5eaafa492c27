/*
 * Starts the program with its own temporary configuration and a fake on-screen display, then
 * drives do-not-disturb actions through second, short-lived starts of the program. Each action is
 * checked in two places: the PermanentInhibited entry of the DoNotDisturb group in the
 * configuration file, and the list of messages the fake display received. cleanup drops the runner
 * and waits until the notification bus name is gone, so that the next init can claim it again. The
 * interactive test also looks up X11 windows by the dialog's title to tell whether the asking
 * dialog opened.
 */
#include "fakeosd.h"
#include "programrunner.h"
#include "x11tools.h"

#include <KConfig>
#include <KConfigGroup>

#include <QTemporaryDir>
#include <QTest>

namespace {
// init waits for this name as the sign that the program serves; cleanup waits for it to disappear.
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString dialogTitle = QStringLiteral("Enable disturb mode");
// Announced when the mode turns on, because notifications then go off; onMessage is announced when
// it turns off.
const QString offMessage = QStringLiteral("notifications-disabled-bell|Notifications Off");
const QString onMessage = QStringLiteral("notifications-bell|Notifications On");
} // namespace

// Do-not-disturb actions handed to the running program from the command line.
class DoNotDisturbTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;
    QScopedPointer<ProgramRunner> m_program;
    FakeOsd m_osd;

    // Reads the file anew on every call, so it sees what the program last wrote; an absent entry
    // reads as false, which is why a fresh configuration starts off.
    bool storedPermanent() const
    {
        // SimpleConfig reads only this one file, without merging system-wide files.
        KConfig config(m_config.filePath(QStringLiteral("vesknotificationsrc")), KConfig::SimpleConfig);
        return config.group("DoNotDisturb").readEntry("PermanentInhibited", false);
    }

    // Runs a second start with one action; it hands the action over and ends.
    static bool action(const QString &name) { return ProgramRunner().run({QStringLiteral("--") + name}) == 0; }

private Q_SLOTS:
    void init()
    {
        // A failing check ends init early and the test function is counted as failed.
        QVERIFY(m_config.isValid());
        QVERIFY(m_osd.start());
        m_program.reset(new ProgramRunner);
        // A configuration of its own, so that no other test sees the mode.
        m_program->environment().insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        // The environment must be set before start for the program to take it.
        m_program->start();
        QVERIFY(waitForBusName(notificationsName, 20000));
    }
    void cleanup()
    {
        m_program.reset();
        QVERIFY(waitForBusNameGone(notificationsName, 10000));
        m_osd.stop();
    }

    void actionsSwitchTheStoredMode()
    {
        QVERIFY(!storedPermanent());
        QVERIFY(action(QStringLiteral("onDoNotDisturbMode")));
        // Polled, because the action's process exits before the running program has written the
        // file.
        QTRY_VERIFY_WITH_TIMEOUT(storedPermanent(), 5000);
        QVERIFY(m_osd.waitForCalls(1, 5000));
        QCOMPARE(m_osd.calls(), QStringList {offMessage});

        // Already on: nothing changes, nothing is announced.
        QVERIFY(action(QStringLiteral("ONDONOTDISTURBMODE")));
        // A fixed wait, since a call that never comes cannot be polled for.
        QTest::qWait(500);
        QCOMPARE(m_osd.calls(), QStringList {offMessage});

        QVERIFY(action(QStringLiteral("offDoNotDisturbMode")));
        QTRY_VERIFY_WITH_TIMEOUT(!storedPermanent(), 5000);
        QVERIFY(m_osd.waitForCalls(2, 5000));
        // Parenthesised so that the comma inside the braces does not split the macro's arguments.
        QCOMPARE(m_osd.calls(), (QStringList {offMessage, onMessage}));

        // Two switches in a row must come back to off.
        QVERIFY(action(QStringLiteral("switchDoNotDisturbMode")));
        QTRY_VERIFY_WITH_TIMEOUT(storedPermanent(), 5000);
        QVERIFY(action(QStringLiteral("switchDoNotDisturbMode")));
        QTRY_VERIFY_WITH_TIMEOUT(!storedPermanent(), 5000);
    }

    void interactiveActionsOpenTheDialogOnlyWhenOff()
    {
        QVERIFY(action(QStringLiteral("onDoNotDisturbMode")));
        QTRY_VERIFY_WITH_TIMEOUT(storedPermanent(), 5000);
        QVERIFY(action(QStringLiteral("interactiveOnDoNotDisturbMode")));
        QTest::qWait(500);
        QVERIFY(!X11Tools::isViewable(X11Tools::findWindow(dialogTitle)));

        // While on, the interactive switch turns the mode off without asking.
        QVERIFY(action(QStringLiteral("interactiveSwitchDoNotDisturbMode")));
        QTRY_VERIFY_WITH_TIMEOUT(!storedPermanent(), 5000);
        QVERIFY(!X11Tools::isViewable(X11Tools::findWindow(dialogTitle)));

        QVERIFY(action(QStringLiteral("interactiveOnDoNotDisturbMode")));
        // With the mode off, the same action must now open the dialog.
        QVERIFY(X11Tools::waitForViewable(dialogTitle, true, 5000));
        // Asking again keeps the one dialog.
        QVERIFY(action(QStringLiteral("interactiveSwitchDoNotDisturbMode")));
        QTest::qWait(300);
        // Each visible window with the title is one output line, so one line means one dialog.
        QCOMPARE(X11Tools::run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), dialogTitle})
                     .trimmed()
                     .split(QLatin1Char('\n'))
                     .size(),
                 1);
        // An open dialog has not changed the stored mode.
        QVERIFY(!storedPermanent());
    }
};

QTEST_GUILESS_MAIN(DoNotDisturbTest)
#include "tst_donotdisturb.moc"
