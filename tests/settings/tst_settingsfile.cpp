/*
 * Tests the program's single Settings object and its private helper against real files, in a fresh
 * temporary tree for each test. It covers text and value conversion for stored enums, loading and
 * saving of the do-not-disturb and animation keys, lock-screen popup values with fallbacks to the
 * shared notify() values, migration of the old ini file, and in-place editing of LockerOnTopList
 * in the theme file. init() points XDG_CONFIG_HOME, HOME and the QSettings user ini path into the
 * tree, then checks that the file names Settings computes follow them. The object outlives each
 * test, so tests call loadSettings or loadVeskLockScreenSettings to read the new files.
 */
#include <settings.h>
#include <settings_p.h>
#include <testfiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// Lets the two enum types serve as QTest data columns.
Q_DECLARE_METATYPE(NotificationManager::Settings::PopupPosition)
Q_DECLARE_METATYPE(VeskNotifications::Settings::PopupDirection)

namespace {
// The test binary's file name without its extension. The locker-list rows expect this name as the
// entry that saving adds.
QString programName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
} // namespace

// Each test gets its own configuration and home directories; the program's
// single Settings object reads and writes the files found there.
class SettingsFileTest : public QObject
{
    Q_OBJECT

private:
    // Replaced in every init, so each test gets an empty tree and the previous tree is deleted.
    QScopedPointer<QTemporaryDir> m_dir;

    // Where Settings must find its file under the redirected XDG_CONFIG_HOME.
    QString configFile() const { return m_dir->path() + QStringLiteral("/config/kestrom/vesk-notifications.conf"); }
    QString themeFile() const { return m_dir->path() + QStringLiteral("/home/.vesk/theme/current.themerc"); }
    // Where the old file lands once the QSettings user ini path points at the tree's old folder.
    QString oldConfigFile() const { return m_dir->path() + QStringLiteral("/old/vesk-notifications/zevavodizadad-ivarod.ini"); }

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QDir().mkpath(m_dir->path() + QStringLiteral("/config"));
        QDir().mkpath(m_dir->path() + QStringLiteral("/home"));
        // The variables are set before the file names are compared, because the next two
        // comparisons show the names are built from them.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path() + QStringLiteral("/config")));
        qputenv("HOME", QFile::encodeName(m_dir->path() + QStringLiteral("/home")));
        // Redirects the QSettings user-scope ini location, so createOldNotificationSettings
        // resolves into the tree.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path() + QStringLiteral("/old"));
        QCOMPARE(Settings::notificationSettingsFileName(), configFile());
        QCOMPARE(SettingsPrivate::veskThemeConfigFileName(), themeFile());
        // Creates the object on the first test; later calls return the same one.
        Settings::instance();
    }

    // Matching ignores case. Any other text, the empty one included, maps to 0 (Permanent).
    void timeVariantTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("Permanent") << "Permanent" << 0;
        QTest::newRow("interval in lower case") << "interval" << 1;
        QTest::newRow("capitals") << "UNTILAPPLICATIONRESTART" << 2;
        QTest::newRow("unknown") << "Forever" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void timeVariantTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(Settings::timeVariantValue(text), value);
    }

    // Unknown names map to 2 (Minute30). A digit string is not read as an index, so "4" gives 2,
    // not 4.
    void timeIntervalTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("Minute5") << "Minute5" << 0;
        QTest::newRow("minute15") << "minute15" << 1;
        QTest::newRow("HOUR") << "HOUR" << 3;
        QTest::newRow("hour2") << "hour2" << 4;
        QTest::newRow("Hour24") << "Hour24" << 7;
        QTest::newRow("Hour3 is no interval") << "Hour3" << 2;
        QTest::newRow("number") << "4" << 2;
    }
    void timeIntervalTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(Settings::timeIntervalValue(text), value);
    }

    // The same text goes to both parsers, and case is ignored. A position name is no direction, so
    // the direction falls back to FromDownToUp; a direction name is no position, so the position
    // falls back to CloseToWidget.
    void popupTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<NotificationManager::Settings::PopupPosition>("position");
        QTest::addColumn<VeskNotifications::Settings::PopupDirection>("direction");
        QTest::newRow("first forms") << "TopRight" << NotificationManager::Settings::TopRight << VeskNotifications::Settings::FromDownToUp;
        QTest::newRow("lower case") << "bottomcenter" << NotificationManager::Settings::BottomCenter << VeskNotifications::Settings::FromDownToUp;
        QTest::newRow("mixed case") << "cLOSEtOwIDGET" << NotificationManager::Settings::CloseToWidget << VeskNotifications::Settings::FromDownToUp;
        QTest::newRow("direction") << "fromUPtoDOWN" << NotificationManager::Settings::CloseToWidget << VeskNotifications::Settings::FromUpToDown;
        QTest::newRow("unknown") << "Middle" << NotificationManager::Settings::CloseToWidget << VeskNotifications::Settings::FromDownToUp;
    }
    void popupTexts()
    {
        QFETCH(QString, text);
        QFETCH(NotificationManager::Settings::PopupPosition, position);
        QFETCH(VeskNotifications::Settings::PopupDirection, direction);
        QCOMPARE(Settings::popupPositionValue(text), position);
        QCOMPARE(Settings::popupDirectionValue(text), direction);
    }

    // Values are written as names in enum order with the spelling shown here, e.g. interval index
    // 3 gives "Hour".
    void textsOfValues()
    {
        const QStringList variants {"Permanent", "Interval", "UntilApplicationRestart"};
        const QStringList intervals {"Minute5", "Minute15", "Minute30", "Hour", "Hour2", "Hour4", "Hour8", "Hour24"};
        const QStringList positions {"CloseToWidget", "TopLeft", "TopCenter", "TopRight", "BottomLeft", "BottomCenter", "BottomRight"};
        for (int i = 0; i < variants.size(); ++i) {
            QCOMPARE(Settings::timeVariantText(i), variants.at(i));
        }
        for (int i = 0; i < intervals.size(); ++i) {
            QCOMPARE(Settings::timeIntervalText(i), intervals.at(i));
        }
        for (int i = 0; i < positions.size(); ++i) {
            QCOMPARE(Settings::popupPositionText(static_cast<NotificationManager::Settings::PopupPosition>(i)), positions.at(i));
        }
        QCOMPARE(Settings::popupDirectionText(VeskNotifications::Settings::FromDownToUp), QStringLiteral("FromDownToUp"));
        QCOMPARE(Settings::popupDirectionText(VeskNotifications::Settings::FromUpToDown), QStringLiteral("FromUpToDown"));

        // Out-of-range values are written as the defaults.
        QCOMPARE(Settings::timeVariantText(3), QStringLiteral("Permanent"));
        QCOMPARE(Settings::timeVariantText(-1), QStringLiteral("Permanent"));
        QCOMPARE(Settings::timeIntervalText(8), QStringLiteral("Minute30"));
        QCOMPARE(Settings::popupPositionText(static_cast<NotificationManager::Settings::PopupPosition>(7)), QStringLiteral("CloseToWidget"));
        QCOMPARE(Settings::popupDirectionText(static_cast<VeskNotifications::Settings::PopupDirection>(2)), QStringLiteral("FromDownToUp"));
    }

    // Whenever the file is missing, empty or unreadable, or a value is unknown, negative or not a
    // number, loading falls back to variant 0, interval 2 and animation 280.
    void loadSettings_data()
    {
        QTest::addColumn<QByteArray>("contents"); // null: no file
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("animation");
        QTest::newRow("no file") << QByteArray() << 0 << 2 << 280;
        QTest::newRow("stored texts") << QByteArrayLiteral(
                                             "[DoNotDisturbModeEnableSettings]\nCurrentTimeVariant=UntilApplicationRestart\nCurrentTimeInterval=Hour8\n"
                                             "[TimeIntervalSettings]\nAnimation=150\n")
                                      << 2 << 6 << 150;
        QTest::newRow("interval in lower case") << QByteArrayLiteral("[DoNotDisturbModeEnableSettings]\nCurrentTimeVariant=interval\n") << 1 << 2 << 280;
        QTest::newRow("unknown interval") << QByteArrayLiteral("[DoNotDisturbModeEnableSettings]\nCurrentTimeInterval=Hour3\n") << 0 << 2 << 280;
        QTest::newRow("animation no number") << QByteArrayLiteral("[TimeIntervalSettings]\nAnimation=fast\n") << 0 << 2 << 280;
        QTest::newRow("animation negative") << QByteArrayLiteral("[TimeIntervalSettings]\nAnimation=-40\n") << 0 << 2 << 280;
        QTest::newRow("empty file") << QByteArrayLiteral("") << 0 << 2 << 280;
        QTest::newRow("garbage") << QByteArrayLiteral("\x01\xfe[[\n=\n\x7f]]==\n") << 0 << 2 << 280;
    }
    void loadSettings()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, variant);
        QFETCH(int, interval);
        QFETCH(int, animation);
        // A null array means no file is written at all; the empty-file row's literal is not null,
        // so it writes a zero-length file.
        if (!contents.isNull()) {
            QVERIFY(writeFile(configFile(), contents));
        }
        Settings *settings = Settings::instance();
        // Read again, since the object may still hold an earlier test's values.
        settings->loadSettings();
        QCOMPARE(settings->currentDoNotDisturbModeEnableTimeVariant(), variant);
        QCOMPARE(settings->currentDoNotDisturbModeEnableTimeInterval(), interval);
        QCOMPARE(settings->animationInterval(), animation);
        // Loading writes the Animation key back, even where there was no file or only garbage.
        QVERIFY(QSettings(configFile(), QSettings::IniFormat).contains(QStringLiteral("TimeIntervalSettings/Animation")));
    }

    void savingWritesTheFirstForm()
    {
        // Values read in any case are saved in the spelling of textsOfValues: "interval" becomes
        // "Interval" and "HOUR" becomes "Hour".
        QVERIFY(writeFile(configFile(), "[DoNotDisturbModeEnableSettings]\nCurrentTimeVariant=interval\nCurrentTimeInterval=HOUR\n"));
        Settings *settings = Settings::instance();
        settings->loadSettings();
        settings->saveSettings();
        const QSettings file(configFile(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("DoNotDisturbModeEnableSettings/CurrentTimeVariant")).toString(), QStringLiteral("Interval"));
        QCOMPARE(file.value(QStringLiteral("DoNotDisturbModeEnableSettings/CurrentTimeInterval")).toString(), QStringLiteral("Hour"));
    }

    void settersSaveOnlyChanges()
    {
        Settings *settings = Settings::instance();
        settings->loadSettings();
        // Each setter writes at once; interval 5 appears in the file as "Hour4".
        settings->setCurrentDoNotDisturbModeEnableTimeVariant(1);
        settings->setCurrentDoNotDisturbModeEnableTimeInterval(5);
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value(QStringLiteral("DoNotDisturbModeEnableSettings/CurrentTimeInterval")).toString(),
                 QStringLiteral("Hour4"));
        // The same values again write nothing: a removed file stays removed.
        QVERIFY(QFile::remove(configFile()));
        settings->setCurrentDoNotDisturbModeEnableTimeVariant(1);
        settings->setCurrentDoNotDisturbModeEnableTimeInterval(5);
        QVERIFY(!QFile::exists(configFile()));
        // A real change writes the group again with every held value, so Hour4 reappears in the
        // recreated file beside the new variant.
        settings->setCurrentDoNotDisturbModeEnableTimeVariant(2);
        const QSettings file(configFile(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("DoNotDisturbModeEnableSettings/CurrentTimeVariant")).toString(), QStringLiteral("UntilApplicationRestart"));
        QCOMPARE(file.value(QStringLiteral("DoNotDisturbModeEnableSettings/CurrentTimeInterval")).toString(), QStringLiteral("Hour4"));
    }

    // Each row gives the lines of the VeskLockScreenSettings group, the shared notify() timeout
    // and count set before loading, and the values expected afterwards.
    void lockScreenSettings_data()
    {
        QTest::addColumn<QByteArray>("keys"); // lines of the group; null: no file
        QTest::addColumn<int>("sharedTimeout");
        QTest::addColumn<int>("sharedCount");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("countFromShared");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("byHeight");
        QTest::addColumn<int>("timeout");

        QTest::newRow("no file") << QByteArray() << 0 << 5 << 3 << 1 << true << 5 << true << 5000;
        // A stored timeout above 0 is used but raised to at least 1000 (300 gives 1000). If it is
        // 0, negative or not a number, the shared timeout is used, also raised to 1000 when
        // positive (700 gives 1000); a shared timeout of 0 gives 5000.
        QTest::newRow("timeout 300") << QByteArrayLiteral("PopupTimeout=300") << 0 << 5 << 3 << 1 << true << 5 << true << 1000;
        QTest::newRow("timeout 6000") << QByteArrayLiteral("PopupTimeout=6000") << 700 << 5 << 3 << 1 << true << 5 << true << 6000;
        QTest::newRow("timeout 0, shared 0") << QByteArrayLiteral("PopupTimeout=0") << 0 << 5 << 3 << 1 << true << 5 << true << 5000;
        QTest::newRow("timeout 0, shared 700") << QByteArrayLiteral("PopupTimeout=0") << 700 << 5 << 3 << 1 << true << 5 << true << 1000;
        QTest::newRow("timeout 0, shared 8000") << QByteArrayLiteral("PopupTimeout=0") << 8000 << 5 << 3 << 1 << true << 5 << true << 8000;
        QTest::newRow("timeout negative") << QByteArrayLiteral("PopupTimeout=-5") << 3000 << 5 << 3 << 1 << true << 5 << true << 3000;
        QTest::newRow("timeout no number") << QByteArrayLiteral("PopupTimeout=long") << 0 << 5 << 3 << 1 << true << 5 << true << 5000;
        // A negative count becomes 1 and is not taken from the shared value. A count of 0 or text
        // that is not a number takes the shared count, and a shared 0 gives 1.
        QTest::newRow("count -2") << QByteArrayLiteral("PopupCount=-2") << 0 << 5 << 3 << 1 << false << 1 << true << 5000;
        QTest::newRow("count 3") << QByteArrayLiteral("PopupCount=3") << 0 << 5 << 3 << 1 << false << 3 << true << 5000;
        QTest::newRow("count 0, shared 7") << QByteArrayLiteral("PopupCount=0") << 0 << 7 << 3 << 1 << true << 7 << true << 5000;
        QTest::newRow("count 0, shared 0") << QByteArrayLiteral("PopupCount=0") << 0 << 0 << 3 << 1 << true << 1 << true << 5000;
        QTest::newRow("count no number") << QByteArrayLiteral("PopupCount=many") << 0 << 4 << 3 << 1 << true << 4 << true << 5000;
        QTest::newRow("texts in any case") << QByteArrayLiteral("PopupPosition=bottomLEFT\nPopupDirection=FROMDOWNTOUP\nPopupCountByPrimaryScreenHeight=false")
                                           << 0 << 5 << 4 << 0 << true << 5 << false << 5000;
        // Unknown texts give position 0 and direction 0, unlike a missing file, which gives 3 and
        // 1.
        QTest::newRow("unknown texts") << QByteArrayLiteral("PopupPosition=Middle\nPopupDirection=Sideways") << 0 << 5 << 0 << 0 << true << 5 << true << 5000;
    }
    void lockScreenSettings()
    {
        QFETCH(QByteArray, keys);
        QFETCH(int, sharedTimeout);
        QFETCH(int, sharedCount);
        QFETCH(int, position);
        QFETCH(int, direction);
        QFETCH(bool, countFromShared);
        QFETCH(int, count);
        QFETCH(bool, byHeight);
        QFETCH(int, timeout);

        if (!keys.isNull()) {
            QVERIFY(writeFile(configFile(), "[VeskLockScreenSettings]\n" + keys + '\n'));
        }
        Settings *settings = Settings::instance();
        // The shared values are set before loading because the fallbacks read them during the
        // load.
        settings->notify()->setPopupTimeout(sharedTimeout);
        settings->notify()->setPopupCount(sharedCount);
        settings->loadVeskLockScreenSettings();
        QCOMPARE(settings->veskLockScreenPopupPosition(), position);
        QCOMPARE(settings->veskLockScreenPopupDirection(), direction);
        QCOMPARE(settings->veskLockScreenPopupCountFromNotificationManager(), countFromShared);
        QCOMPARE(settings->veskLockScreenPopupCount(), count);
        QCOMPARE(settings->isVeskLockScreenPopupCountByPrimaryScreenHeight(), byHeight);
        QCOMPARE(settings->veskLockScreenPopupTimeout(), timeout);
        // Loads notify() again so the shared timeout and count set above are not left in place for
        // later rows.
        settings->notify()->load();
    }

    // Loading writes every missing lock-screen key with its default and keeps a stored one, here
    // PopupCount=3.
    void lockScreenDefaultsAreWritten()
    {
        QVERIFY(writeFile(configFile(), "[VeskLockScreenSettings]\nPopupCount=3\n"));
        Settings::instance()->loadVeskLockScreenSettings();
        const QSettings file(configFile(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupPosition")).toString(), QStringLiteral("TopRight"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupDirection")).toString(), QStringLiteral("FromUpToDown"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupCount")).toString(), QStringLiteral("3"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupCountByPrimaryScreenHeight")).toString(), QStringLiteral("true"));
        QCOMPARE(file.value(QStringLiteral("VeskLockScreenSettings/PopupTimeout")).toString(), QStringLiteral("0"));
    }

    // The old file moves only when no new file exists and the rename works. Otherwise it stays as
    // it was, and the loaded variant comes from the new file (2) or from the default (0).
    void migration_data()
    {
        QTest::addColumn<bool>("oldExists");
        QTest::addColumn<bool>("newExists");
        QTest::addColumn<bool>("renameFails");
        QTest::addColumn<int>("variant"); // loaded after the migration
        QTest::newRow("old file only") << true << false << false << 1;
        QTest::newRow("both files") << true << true << false << 2;
        QTest::newRow("rename fails") << true << false << true << 0;
        QTest::newRow("new file only") << false << true << false << 2;
        QTest::newRow("no file") << false << false << false << 0;
    }
    void migration()
    {
        QFETCH(bool, oldExists);
        QFETCH(bool, newExists);
        QFETCH(bool, renameFails);
        QFETCH(int, variant);

        const QByteArray oldContents("[DoNotDisturbModeEnableSettings]\nCurrentTimeVariant=Interval\n");
        const QByteArray newContents("[DoNotDisturbModeEnableSettings]\nCurrentTimeVariant=UntilApplicationRestart\n");
        if (oldExists) {
            QVERIFY(writeFile(oldConfigFile(), oldContents));
            // Shows that the old-settings object resolves to the file just written under the
            // redirected path; the pointer deletes it before migration starts.
            const std::unique_ptr<QSettings> old(SettingsPrivate::createOldNotificationSettings());
            QCOMPARE(old->fileName(), oldConfigFile());
        }
        if (newExists) {
            QVERIFY(writeFile(configFile(), newContents));
        }
        if (renameFails) {
            // A file where the program's folder should be: nothing can be put in it.
            QVERIFY(writeFile(m_dir->path() + QStringLiteral("/config/kestrom"), "not a folder"));
            QTest::ignoreMessage(
                QtCriticalMsg,
                qPrintable(QStringLiteral("Failed to rename old config file \"%1\" to new file name \"%2\"!").arg(oldConfigFile(), configFile())));
        } else if (oldExists && newExists) {
            // With both files present, migration refuses to overwrite the new one and reports it.
            QTest::ignoreMessage(QtCriticalMsg,
                                 qPrintable(QStringLiteral("Failed to migrate old config file because new config file exists \"%1\"!").arg(configFile())));
        }

        SettingsPrivate::migrateOldNotificationSettings();

        // The one case in which the old file must have been moved.
        const bool moved = oldExists && !newExists && !renameFails;
        QCOMPARE(QFile::exists(oldConfigFile()), oldExists && !moved);
        if (moved) {
            QCOMPARE(readFile(configFile()), oldContents);
        } else if (newExists) {
            QCOMPARE(readFile(configFile()), newContents);
        }
        if (oldExists && !moved) {
            QCOMPARE(readFile(oldConfigFile()), oldContents);
        }
        // Loading afterwards shows which file is in effect: Interval (1) from the moved old file,
        // UntilApplicationRestart (2) from the new one.
        Settings::instance()->loadSettings();
        QCOMPARE(Settings::instance()->currentDoNotDisturbModeEnableTimeVariant(), variant);
    }

    // Each row is the theme file before and after adding this program, where n is the program's
    // name. The entry is n plus a colon, added after the old value with a separating colon only
    // when that value lacks one (a gives a:n:, a: gives a:n:). Quotes are kept with the entry
    // inside them. A missing key is added to its group, and a missing group is added with its key
    // at the end of the file.
    void lockerListForms_data()
    {
        const QByteArray n = programName().toLatin1();
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("listedBefore");

        QTest::newRow("absent") << QByteArrayLiteral("[Variables]\nIconTheme=breeze\n") << "[Variables]\nIconTheme=breeze\nLockerOnTopList=" + n + ":\n"
                                << false;
        QTest::newRow("empty") << QByteArrayLiteral("[Variables]\nLockerOnTopList=\n") << "[Variables]\nLockerOnTopList=" + n + ":\n" << false;
        QTest::newRow("a") << QByteArrayLiteral("[Variables]\nLockerOnTopList=a\n") << "[Variables]\nLockerOnTopList=a:" + n + ":\n" << false;
        QTest::newRow("a:") << QByteArrayLiteral("[Variables]\nLockerOnTopList=a:\n") << "[Variables]\nLockerOnTopList=a:" + n + ":\n" << false;
        QTest::newRow("empty quotes") << QByteArrayLiteral("[Variables]\nLockerOnTopList=\"\"\n") << "[Variables]\nLockerOnTopList=\"" + n + ":\"\n" << false;
        QTest::newRow("quoted a") << QByteArrayLiteral("[Variables]\nLockerOnTopList=\"a\"\n") << "[Variables]\nLockerOnTopList=\"a:" + n + ":\"\n" << false;
        QTest::newRow("quoted a:") << QByteArrayLiteral("[Variables]\nLockerOnTopList=\"a:\"\n") << "[Variables]\nLockerOnTopList=\"a:" + n + ":\"\n" << false;
        // Only a whole list item counts as listed; xn: does not contain n.
        QTest::newRow("similar name") << "[Variables]\nLockerOnTopList=x" + n + ":\n"
                                      << "[Variables]\nLockerOnTopList=x" + n + ":" + n + ":\n"
                                      << false;
        QTest::newRow("already listed") << "[Variables]\nLockerOnTopList=a:" + n + ":b\n"
                                        << "[Variables]\nLockerOnTopList=a:" + n + ":b\n"
                                        << true;
        QTest::newRow("already listed in quotes") << "[Variables]\nLockerOnTopList=\"" + n + ":\"\n"
                                                  << "[Variables]\nLockerOnTopList=\"" + n + ":\"\n"
                                                  << true;
        // A file with no final newline gets one before the new group.
        QTest::newRow("no such group") << QByteArrayLiteral("[General]\nName=Blue") << "[General]\nName=Blue\n[Variables]\nLockerOnTopList=" + n + ":\n"
                                       << false;
        QTest::newRow("empty file") << QByteArrayLiteral("") << "[Variables]\nLockerOnTopList=" + n + ":\n" << false;
        QTest::newRow("names in any case") << QByteArrayLiteral("[variables]\nlockerontoplist=a\n") << "[variables]\nlockerontoplist=a:" + n + ":\n" << false;
        // CRLF line ends, spaces around '=', comments and trailing spaces stay byte for byte, and
        // the changed line keeps its CRLF.
        QTest::newRow("other bytes kept") << QByteArrayLiteral("; theme of the desk\r\n[General]\r\nName = Blue  \r\n\r\n[Variables]\r\nLockerOnTopList = "
                                                               "a\r\n# note\r\nIconTheme=breeze\r\n[Other]\r\nk=v")
                                          << "; theme of the desk\r\n[General]\r\nName = Blue  \r\n\r\n[Variables]\r\nLockerOnTopList = a:" + n +
                ":\r\n# note\r\nIconTheme=breeze\r\n[Other]\r\nk=v"
                                          << false;
        // The reader takes the last line of a repeated key, in sections of the
        // same name merged: that line is the one to change.
        QTest::newRow("duplicate key") << "[Variables]\nLockerOnTopList=" + n + ":\nLockerOnTopList=a\n"
                                       << "[Variables]\nLockerOnTopList=" + n + ":\nLockerOnTopList=a:" + n + ":\n"
                                       << false;
        QTest::newRow("duplicate group") << QByteArrayLiteral("[Variables]\nLockerOnTopList=a\n[Other]\nk=v\n[Variables]\nLockerOnTopList=b\nIconTheme=x\n")
                                         << "[Variables]\nLockerOnTopList=a\n[Other]\nk=v\n[Variables]\nLockerOnTopList=b:" + n + ":\nIconTheme=x\n"
                                         << false;
        // A leading UTF-8 byte order mark is kept and does not hide the first group.
        QTest::newRow("BOM") << QByteArrayLiteral("\xEF\xBB\xBF[Variables]\nLockerOnTopList=a\n") << "\xEF\xBB\xBF[Variables]\nLockerOnTopList=a:" + n + ":\n"
                             << false;
        QTest::newRow("BOM, key absent") << QByteArrayLiteral("\xEF\xBB\xBF[Variables]\nIconTheme=x\n")
                                         << "\xEF\xBB\xBF[Variables]\nIconTheme=x\nLockerOnTopList=" + n + ":\n"
                                         << false;
        // The key goes after the group's last entry, before the blank line ahead of the next
        // group.
        QTest::newRow("key added to its group") << QByteArrayLiteral("[Variables]\nIconTheme=breeze\n\n[Other]\nk=v\n")
                                                << "[Variables]\nIconTheme=breeze\nLockerOnTopList=" + n + ":\n\n[Other]\nk=v\n"
                                                << false;
    }
    void lockerListForms()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, listedBefore);
        QVERIFY(writeFile(themeFile(), before));
        // Loading reports whether the program is already in the list.
        QCOMPARE(Settings::loadShowOnSessionLockIsOn(), listedBefore);
        if (!listedBefore) {
            // The message appears only when the file is changed, so it is expected only for rows
            // not yet listed.
            QTest::ignoreMessage(QtInfoMsg, "Changed value show popups on lock screen in vesk config. Need reboot!");
        }
        QVERIFY(Settings::saveShowOnSessionLockIsOn());
        QCOMPARE(readFile(themeFile()), after);
        QVERIFY(Settings::loadShowOnSessionLockIsOn());
        // Afterwards the folder holds only the theme file, with no temporary or backup file left
        // beside it.
        QCOMPARE(QDir(QFileInfo(themeFile()).absolutePath()).entryList(QDir::Files), QStringList {QStringLiteral("current.themerc")});
        // Once listed, saving again changes nothing.
        QVERIFY(Settings::saveShowOnSessionLockIsOn());
        QCOMPARE(readFile(themeFile()), after);
    }

    // With no theme file, loading reports not listed, and saving fails with an error instead of
    // creating the file.
    void lockerListWithoutThemeFile()
    {
        QVERIFY(!Settings::loadShowOnSessionLockIsOn());
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Can't read config file \"%1\"!").arg(themeFile())));
        QVERIFY(!Settings::saveShowOnSessionLockIsOn());
        QVERIFY(!QFile::exists(themeFile()));
    }

    void failedWriteKeepsTheTheme()
    {
        // Many other values, so the new document is far larger than the limit below.
        QByteArray before("[Variables]\nLockerOnTopList=a\n");
        for (int i = 0; i < 200; ++i) {
            // 200 lines of about 35 bytes each push the file to several kilobytes.
            before += "Key" + QByteArray::number(i) + "=value of the user's theme\n";
        }
        QVERIFY(writeFile(themeFile(), before));

        // Files of this process may not grow beyond 100 bytes: the write fails halfway.
        rlimit oldLimit;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
        // Going past the file size limit sends SIGXFSZ, which ends the process by default;
        // ignoring it turns the oversized write into a failed write call.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = oldLimit;
        limit.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Can't write config file \"%1\"!").arg(themeFile())));
        const bool saved = Settings::saveShowOnSessionLockIsOn();
        // The limit and the handler are restored straight after the call, before any check that
        // could return early and leave them in place.
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved);
        // The theme file is unchanged byte for byte, no partial file is left beside it, and
        // loading still reports the program as not listed.
        QCOMPARE(readFile(themeFile()), before);
        QCOMPARE(QDir(QFileInfo(themeFile()).absolutePath()).entryList(QDir::Files), QStringList {QStringLiteral("current.themerc")});
        QVERIFY(!Settings::loadShowOnSessionLockIsOn());
    }
};

// Only files and settings are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SettingsFileTest)

#include "tst_settingsfile.moc"
