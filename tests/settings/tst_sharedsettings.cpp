/*
 * Tests the notification Settings class against a config file in a fresh temporary directory for
 * each test. init points XDG_CONFIG_HOME there and makes the shared config reread, so each
 * Settings object starts from an empty file. The tests cover defaults, the dirty flag and change
 * signals of setters, save and load round trips, fallback when stored values are malformed, and
 * whether saves from a separate helper process reach a Settings object already alive here. The
 * helper is driven through saveInOtherProcess with key=value arguments. Tests poll with timeouts
 * because the running object learns of outside changes asynchronously.
 */
#include <testfiles.h>
#include <vesknotificationssettings.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using VeskNotifications::Settings;

namespace {
// Application id used as the key for per-application behavior and policy settings across the
// tests.
const QString app = QStringLiteral("org.test.app");
} // namespace

class SharedSettingsTest : public QObject
{
    Q_OBJECT

private:
    // Recreated in init before every test, so each test's config lives in its own directory; the
    // old directory is removed when the pointer is reset.
    QScopedPointer<QTemporaryDir> m_config;

    // The same file that init's KSharedConfig name resolves to under XDG_CONFIG_HOME, so raw text
    // written here is what Settings reads.
    QString configFile() const { return m_config->path() + QStringLiteral("/vesknotificationsrc"); }

    // Saves settings from another process.
    static bool saveInOtherProcess(const QStringList &settings)
    {
        QProcess helper;
        // Forwarded channels put the helper's output and errors straight into the test log.
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        // The argument list becomes the helper's command line unchanged; the program path comes
        // from the SHARED_SETTINGS_HELPER build macro.
        helper.start(QStringLiteral(SHARED_SETTINGS_HELPER), settings);
        // After 20 s the helper is killed and given 5 s more to exit, so no stray process outlives
        // the test, and the call reports failure.
        if (!helper.waitForFinished(20000)) {
            helper.kill();
            helper.waitForFinished(5000);
            return false;
        }
        // A crash counts as failure even with code 0, and helperSavesPopupSettings relies on a
        // nonzero code for rejected values.
        return helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts with an empty configuration directory.
        m_config.reset(new QTemporaryDir);
        QVERIFY(m_config->isValid());
        // Must be set before any Settings is created, so every config lookup resolves into the
        // temporary directory.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        // Forces the shared config instance to reread, so values cached during the previous test
        // do not carry over.
        KSharedConfig::openConfig(QStringLiteral("vesknotificationsrc"))->reparseConfiguration();
    }

    void defaults()
    {
        Settings settings;
        QCOMPARE(settings.popupTimeout(), 5000);
        QCOMPARE(settings.popupCount(), 5);
        QVERIFY(!settings.isPopupCountByPrimaryScreenHeight());
        QCOMPARE(settings.notificationsLimit(), 1000);
        QVERIFY(settings.useAnimations());
        // Position is compared against NotificationManager's enum, while direction uses the
        // Settings enum as an int.
        QCOMPARE(settings.popupPosition(), NotificationManager::Settings::CloseToWidget);
        QCOMPARE(settings.popupDirection(), int(Settings::FromDownToUp));
        QVERIFY(!settings.notificationsPermanentInhibited());
        QVERIFY(settings.notificationsInhibitedBySessionId().isEmpty());
        QVERIFY(settings.applicationBehavior(app).testFlag(Settings::ShowPopups));
        QVERIFY(settings.applicationBehavior(app).testFlag(Settings::ShowInHistory));
        QCOMPARE(settings.applicationPopupsLockScreenPolicy(app), Settings::AsEveryone);
        // An application never configured still reports ShowPopups and ShowInHistory, yet
        // applicationsBehaviors stays empty: the map lists only stored entries.
        QVERIFY(settings.applicationsBehaviors().isEmpty());
        QVERIFY(!settings.dirtyMorvel());
    }

    void settersMarkDirtyAndSaveClears()
    {
        Settings settings;
        QSignalSpy changed(&settings, &Settings::settingsChanged);
        QSignalSpy dirty(&settings, &Settings::dirtyMorvelChanged);

        // 5 is already the value, so no signal is emitted and nothing becomes dirty.
        settings.setPopupCount(5);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!settings.dirtyMorvel());

        // A real change emits settingsChanged once and sets dirtyMorvel, which emits
        // dirtyMorvelChanged once.
        settings.setPopupCount(8);
        QCOMPARE(settings.popupCount(), 8);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dirty.count(), 1);
        QVERIFY(settings.dirtyMorvel());

        // Back to the stored value: nothing left to save.
        settings.setPopupCount(5);
        // dirtyMorvel follows a comparison with the stored value, not a count of setter calls:
        // going back to 5 clears it and emits a second dirtyMorvelChanged.
        QVERIFY(!settings.dirtyMorvel());
        QCOMPARE(dirty.count(), 2);

        settings.setNotificationsInhibitedBySessionId(QStringLiteral("session-1"));
        QVERIFY(settings.dirtyMorvel());
        settings.save();
        QVERIFY(!settings.dirtyMorvel());
        // 4 = the two earlier changes, plus one when the session id made it dirty, plus one when
        // save cleared it.
        QCOMPARE(dirty.count(), 4);

        settings.resetNotificationsInhibitedBySessionId();
        QVERIFY(settings.dirtyMorvel());
        // load drops the unsaved reset and rereads "session-1" from the file.
        settings.load();
        QCOMPARE(settings.notificationsInhibitedBySessionId(), QStringLiteral("session-1"));
        QVERIFY(!settings.dirtyMorvel());

        // defaults() changes only in-memory values, so differing from the stored "session-1"
        // leaves the object dirty.
        settings.defaults();
        QVERIFY(settings.notificationsInhibitedBySessionId().isEmpty());
        QVERIFY(settings.dirtyMorvel());
    }

    void savedValuesRoundTrip()
    {
        {
            // Scoped so this object is gone after save; the second object can only see what
            // reached the file.
            Settings settings;
            settings.setExpandPopups(true);
            settings.setExpandPopupsOnlyOnElide(false);
            settings.setShowPopupsInLockScreen(true);
            settings.setPopupCountByPrimaryScreenHeight(true);
            settings.setNotificationsLimit(20);
            settings.setPopupDirection(Settings::FromUpToDown);
            settings.setUseTimeIntervalOnDoNotDisturbMode(true);
            settings.setTurnOnDoNotDisturbModeStartTime(QTime(23, 15));
            // Includes seconds to check that stored times keep second precision.
            settings.setTurnOnDoNotDisturbModeEndTime(QTime(6, 45, 30));
            settings.setPopupTimeout(9000);
            settings.setApplicationBehavior(app, Settings::ShowInHistory | Settings::DisablePopupsInTimeInterval | Settings::DisablePopupPlaySound);
            settings.setApplicationCriticalPopupsInDoNotDisturbModePolicy(app, Settings::Always);
            settings.setApplicationPopupsLockScreenPolicy(app, Settings::Never);
            settings.setApplicationPopupsTurnOnDisableStartTime(app, QTime(12, 0));
            settings.setApplicationPopupsTurnOnDisableEndTime(app, QTime(13, 30));
            settings.setServiceBehavior(QStringLiteral("kdeconnect"), Settings::ShowPopups | Settings::DisablePopupPlaySound);
            settings.setServicePopupsLockScreenPolicy(QStringLiteral("kdeconnect"), Settings::Always);
            settings.save();
        }
        Settings settings;
        QVERIFY(settings.expandPopups());
        QVERIFY(!settings.expandPopupsOnlyOnElide());
        QVERIFY(settings.showPopupsInLockScreen());
        QVERIFY(settings.isPopupCountByPrimaryScreenHeight());
        QCOMPARE(settings.notificationsLimit(), 20);
        QCOMPARE(settings.popupDirection(), int(Settings::FromUpToDown));
        QVERIFY(settings.useTimeIntervalOnDoNotDisturbMode());
        QCOMPARE(settings.turnOnDoNotDisturbModeStartTime(), QTime(23, 15));
        QCOMPARE(settings.turnOnDoNotDisturbModeEndTime(), QTime(6, 45, 30));
        QCOMPARE(settings.popupTimeout(), 9000);

        const auto flags = Settings::ShowInHistory | Settings::DisablePopupsInTimeInterval | Settings::DisablePopupPlaySound;
        QCOMPARE(settings.applicationBehavior(app), flags);
        QCOMPARE(settings.applicationsBehaviors(), (Settings::BehaviorMap {{app, flags}}));
        QCOMPARE(settings.servicesBehaviors(),
                 (Settings::BehaviorMap {{QStringLiteral("kdeconnect"), Settings::ShowPopups | Settings::DisablePopupPlaySound}}));
        // DisablePopupPlaySound on both the app and kdeconnect puts each into the play-sound
        // lists.
        QCOMPARE(settings.popupDisablePlaySoundApplications(), QStringList {app});
        QCOMPARE(settings.popupDisablePlaySoundServices(), QStringList {QStringLiteral("kdeconnect")});
        QCOMPARE(settings.criticalPopupsInDoNotDisturbModePolicyApplications(), (Settings::PolicyMap {{app, Settings::Always}}));
        QCOMPARE(settings.popupsLockScreenPolicyApplications(), (Settings::PolicyMap {{app, Settings::Never}}));
        QCOMPARE(settings.popupsLockScreenPolicyServices(), (Settings::PolicyMap {{QStringLiteral("kdeconnect"), Settings::Always}}));
        // Empty because no critical-popup policy was set for any service.
        QVERIFY(settings.criticalPopupsInDoNotDisturbModePolicyServices().isEmpty());
        QCOMPARE(settings.applicationPopupsTurnOnDisableStartTime(app), QTime(12, 0));
        QCOMPARE(settings.applicationPopupsTurnOnDisableEndTime(app), QTime(13, 30));
        // The notification manager's own lists follow the flags it knows.
        QVERIFY(settings.popupBlacklistedApplications().contains(app));
        // The app's flags lack ShowPopups, which puts it on the popup blacklist; ShowInHistory
        // keeps it off the history blacklist.
        QVERIFY(!settings.historyBlacklistedApplications().contains(app));
    }

    void badStoredValuesGiveDefaults()
    {
        // Every group holds unparsable values, and a final line of non-text bytes and unbalanced
        // brackets checks that reading tolerates junk.
        QVERIFY(writeFile(configFile(),
                          "[General]\nPopupCount=many\nUseAnimations=perhaps\nNotificationsLimit=\n"
                          "[DoNotDisturb]\nTimeIntervalStart=25:99\n"
                          "[Applications][org.test.app]\nBehavior=loud\nPopupsLockScreenPolicy=2\nCriticalPopupsInDoNotDisturbModePolicy=7\n"
                          "[Services][kdeconnect]\nPopupsLockScreenPolicy=-1\n"
                          "\x01\xff garbage [[\n"));
        // The file was written behind the shared config's back after init, so it must be reread
        // before Settings opens it.
        KSharedConfig::openConfig(QStringLiteral("vesknotificationsrc"))->reparseConfiguration();
        Settings settings;
        QCOMPARE(settings.popupCount(), 5);
        QVERIFY(settings.useAnimations());
        QCOMPARE(settings.notificationsLimit(), 1000);
        // 25:99 is not a valid time, so the default start of 22:00 is reported.
        QCOMPARE(settings.turnOnDoNotDisturbModeStartTime(), QTime(22, 0));
        // "loud" is not a flags number, so no behavior entry is listed.
        QVERIFY(settings.applicationsBehaviors().isEmpty());
        // 2 is a valid stored policy and reads as Never, the same mapping the helper test relies
        // on.
        QCOMPARE(settings.applicationPopupsLockScreenPolicy(app), Settings::Never);
        // Numbers that name no policy read as the default policy.
        QCOMPARE(settings.applicationCriticalPopupsInDoNotDisturbModePolicy(app), Settings::AsEveryone);
        QCOMPARE(settings.servicePopupsLockScreenPolicy(QStringLiteral("kdeconnect")), Settings::AsEveryone);
        // Out-of-range 7 and -1 still produce map entries, but with the value AsEveryone.
        QCOMPARE(settings.criticalPopupsInDoNotDisturbModePolicyApplications(), (Settings::PolicyMap {{app, Settings::AsEveryone}}));
        QCOMPARE(settings.popupsLockScreenPolicyServices(), (Settings::PolicyMap {{QStringLiteral("kdeconnect"), Settings::AsEveryone}}));
    }

    void changesReachOtherProcesses()
    {
        // Created before the helper runs, so it must pick up the change while already alive.
        Settings running;
        QSignalSpy changed(&running, &Settings::settingsChanged);

        // Sent as a decimal integer; the helper also accepts flag names joined by |, as
        // helperSavesPopupSettings shows.
        const int flags = Settings::ShowPopups | Settings::DisablePopupsInTimeInterval | Settings::DisablePopupPlaySound;
        QVERIFY(saveInOtherProcess({QStringLiteral("popupCount=9"),
                                    QStringLiteral("expandPopups=true"),
                                    QStringLiteral("startTime=08:30"),
                                    QStringLiteral("appBehavior=%1").arg(flags),
                                    QStringLiteral("appLockScreenPolicy=2"),
                                    QStringLiteral("popupTimeout=7000")}));

        // The QTRY macros spin the event loop for up to 10 s, letting the asynchronous change
        // notice arrive.
        QTRY_VERIFY_WITH_TIMEOUT(running.popupCount() == 9, 10000);
        QVERIFY(changed.count() > 0);
        QVERIFY(running.expandPopups());
        QCOMPARE(running.turnOnDoNotDisturbModeStartTime(), QTime(8, 30));
        QCOMPARE(running.applicationBehavior(app), Settings::NotificationBehaviors(flags));
        QCOMPARE(running.applicationPopupsLockScreenPolicy(app), Settings::Never);
        // Polled on its own rather than assumed to have arrived together with popupCount.
        QTRY_COMPARE_WITH_TIMEOUT(running.popupTimeout(), 7000, 10000);
        // Changes read from the file count as stored state, so they do not make the running object
        // dirty.
        QVERIFY(!running.dirtyMorvel());

        // A new object reads straight from the file, which confirms the helper really saved rather
        // than only notifying.
        Settings fresh;
        QCOMPARE(fresh.popupCount(), 9);
        QVERIFY(fresh.expandPopups());
        QCOMPARE(fresh.applicationBehavior(app), Settings::NotificationBehaviors(flags));
        QCOMPARE(fresh.popupTimeout(), 7000);
    }

    // The pop-up tests configure the running program through the helper:
    // every name they use must arrive as meant, and a typo must fail loudly
    // instead of saving a zero.
    void helperSavesPopupSettings()
    {
        const QString mail = QStringLiteral("org.vesk.test.mail");
        // The helper accepts enum names, flag names and an "appBehavior:<id>" form that targets an
        // application other than the default one.
        QVERIFY(saveInOtherProcess({QStringLiteral("popupPosition=TopLeft"),
                                    QStringLiteral("popupDirection=FromUpToDown"),
                                    QStringLiteral("useAnimations=false"),
                                    QStringLiteral("showPopupsInLockScreen=true"),
                                    QStringLiteral("criticalPopupsInDoNotDisturbMode=false"),
                                    QStringLiteral("appBehavior:%1=ShowPopups|ShowInHistory|DisablePopupPlaySound").arg(mail),
                                    QStringLiteral("appLockScreenPolicy:%1=Never").arg(mail)}));
        Settings fresh;
        QCOMPARE(fresh.popupPosition(), NotificationManager::Settings::TopLeft);
        QCOMPARE(fresh.popupDirection(), int(Settings::FromUpToDown));
        QVERIFY(!fresh.useAnimations());
        QVERIFY(fresh.showPopupsInLockScreen());
        QVERIFY(!fresh.criticalPopupsInDoNotDisturbMode());
        QCOMPARE(fresh.applicationBehavior(mail), Settings::ShowPopups | Settings::ShowInHistory | Settings::DisablePopupPlaySound);
        QCOMPARE(fresh.applicationPopupsLockScreenPolicy(mail), Settings::Never);
        // Only the mail application was configured; org.test.app keeps the default because init
        // emptied the config.
        QCOMPARE(fresh.applicationPopupsLockScreenPolicy(app), Settings::AsEveryone);

        // An unknown enum name and a non-boolean word must make the helper exit with failure
        // instead of saving something.
        QVERIFY(!saveInOtherProcess({QStringLiteral("popupPosition=TopLeftish")}));
        QVERIFY(!saveInOtherProcess({QStringLiteral("useAnimations=no")}));
    }

    void unsavedChangesSurviveOtherProcessesSaves()
    {
        Settings running;
        // Made before the spy exists; the later outside save must not overwrite this unsaved
        // value.
        running.setNotificationsLimit(50);
        QSignalSpy changed(&running, &Settings::settingsChanged);

        QVERIFY(saveInOtherProcess({QStringLiteral("popupCount=3")}));
        QTRY_VERIFY_WITH_TIMEOUT(running.popupCount() == 3, 10000);
        QVERIFY(changed.count() > 0);
        // The local unsaved value survives the reload, and the object stays dirty.
        QCOMPARE(running.notificationsLimit(), 50);
        QVERIFY(running.dirtyMorvel());

        // save writes both, so the helper's popupCount persists alongside the local limit.
        running.save();
        Settings fresh;
        QCOMPARE(fresh.popupCount(), 3);
        QCOMPARE(fresh.notificationsLimit(), 50);
    }
};

// Runs with a QCoreApplication and no GUI; its event loop still serves the QTRY polling and signal
// delivery.
QTEST_GUILESS_MAIN(SharedSettingsTest)

#include "tst_sharedsettings.moc"
