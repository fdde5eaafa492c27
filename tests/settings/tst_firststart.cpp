// The real program on its first start: it writes its configuration file
// with the defaults, and starts also where it cannot write one.

#include <programrunner.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class FirstStartTest : public QObject
{
    Q_OBJECT

private:
    // Upper bound in milliseconds for the started program to take the bus name.
    static const int startTimeoutMs = 30000;
    // The program counts as started once it owns this notification bus name, and every wait in
    // this file is on it.
    const QString busName = QStringLiteral("org.freedesktop.Notifications");

private Q_SLOTS:
    // Before each test the name must be free within 10 s, so a process left over from an earlier
    // test cannot satisfy the next wait.
    void init() { QVERIFY(waitForBusNameGone(busName, 10000)); }

    void newConfigurationDirectoryReceivesTheDefaults()
    {
        QTemporaryDir config;
        ProgramRunner program;
        // An empty temporary folder as XDG_CONFIG_HOME gives the program a first start with no
        // configuration file.
        program.environment().insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        program.start();
        QVERIFY(waitForBusName(busName, startTimeoutMs));
        // Comparing the owner's process id with the started process proves that this program took
        // the name, not some other owner.
        QCOMPARE(busNameOwnerPid(busName), uint(program.process().processId()));

        const QString fileName = config.path() + QStringLiteral("/kestrom/vesk-notifications.conf");
        QVERIFY(QFile::exists(fileName));
        const QSettings file(fileName, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("TimeIntervalSettings/Animation")).toString(), QStringLiteral("280"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupPosition")).toString(), QStringLiteral("TopRight"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupDirection")).toString(), QStringLiteral("FromUpToDown"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupCount")).toString(), QStringLiteral("0"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupCountByPrimaryScreenHeight")).toString(), QStringLiteral("true"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupTimeout")).toString(), QStringLiteral("0"));
        // The do-not-disturb choice is written only when the user makes one.
        QVERIFY(!file.contains(QStringLiteral("DoNotDisturbModeEnableSettings/CurrentTimeVariant")));
        // Stopping releases the bus name, which the next init waits for.
        program.stop();
    }

    void startsWithAnUnusableConfiguration()
    {
        // The program's folder is a file, and its theme file is garbage.
        QTemporaryDir home;
        QDir().mkpath(home.path() + QStringLiteral("/.config"));
        QDir().mkpath(home.path() + QStringLiteral("/.vesk/theme"));
        // An empty regular file at the path of the program's configuration folder makes creating
        // that folder, and so the configuration file, impossible.
        QFile blocker(home.path() + QStringLiteral("/.config/kestrom"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QFile theme(home.path() + QStringLiteral("/.vesk/theme/current.themerc"));
        QVERIFY(theme.open(QIODevice::WriteOnly));
        theme.write("\x01\xff[[[=\n==]\n");
        theme.close();

        ProgramRunner program;
        // HOME is redirected as well, so the program reads the broken theme file from the
        // temporary home.
        program.environment().insert(QStringLiteral("HOME"), home.path());
        program.environment().insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        program.start();
        QVERIFY(waitForBusName(busName, startTimeoutMs));
        QCOMPARE(busNameOwnerPid(busName), uint(program.process().processId()));
        // The process must still be running after it has taken the name, not merely have started
        // once.
        QCOMPARE(program.process().state(), QProcess::Running);
        program.stop();
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(FirstStartTest)

#include "tst_firststart.moc"
