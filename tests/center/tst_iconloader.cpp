/*
 * Tests IconLoader::load, which fills the Resources icon store for a VeskColorTheme. Each icon
 * comes from the desktop's icon theme if that theme has it; otherwise it comes from a built-in set
 * chosen by the theme's text color, the tray-inversion flag and the red-level argument.
 * initTestCase builds a throwaway HOME and icon-theme root. It provides a "Bare" theme with no
 * icons and a "Full" theme with a few solid magenta ones. useIconTheme then selects one of them
 * through the desktop's theme file before each load. Loaded icons are compared against the
 * built-in images under :/icons or checked for magenta. The absence reports that load prints are
 * declared beforehand with expectAbsenceReports.
 */
#include "iconloader.h"

#include <resources.h>
#include <testfiles.h>
#include <veskcolortheme.h>

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Getter = QIcon (*)();

// Where each icon of the store comes from when the icon theme lacks it.
struct BuiltIn
{
    // The icon's name, printed when its check fails.
    const char *icon;
    // Resources accessor returning the icon as load stored it.
    Getter getter;
    // Selects which of the data row's three sets supplies the expected images: Normal → normalSet,
    // Inverted → invertedSet, Tray → traySet.
    enum { Normal, Inverted, Tray } directory;
    // Path below a set's size directory, e.g. ":/icons/<set>/16x16/" followed by this.
    const char *subPath;
};

// notificationCloseInvertIcon is the only Inverted entry and trayIcon the only Tray entry. Several
// icons share one picture file.
const BuiltIn builtInIcons[] = {
    {"appIcon", &Resources::appIcon, BuiltIn::Normal, "apps/vesk-notifications.png"},
    {"notificationDefaultApplicationIcon", &Resources::notificationDefaultApplicationIcon, BuiltIn::Normal, "apps/vesk-notifications.png"},
    {"notificationCloseIcon", &Resources::notificationCloseIcon, BuiltIn::Normal, "actions/vesk-notifications-window-close.png"},
    {"notificationCloseInvertIcon", &Resources::notificationCloseInvertIcon, BuiltIn::Inverted, "actions/vesk-notifications-window-close.png"},
    {"arrowBackIcon", &Resources::arrowBackIcon, BuiltIn::Normal, "actions/vesk-notifications-arrow-back.png"},
    {"listClearIcon", &Resources::listClearIcon, BuiltIn::Normal, "actions/vesk-notifications-list-clear.png"},
    {"settingsIcon", &Resources::settingsIcon, BuiltIn::Normal, "actions/vesk-notifications-settings.png"},
    {"jobPauseIcon", &Resources::jobPauseIcon, BuiltIn::Normal, "actions/media-playback-pause.png"},
    {"jobResumeIcon", &Resources::jobResumeIcon, BuiltIn::Normal, "actions/media-playback-start.png"},
    {"jobStopIcon", &Resources::jobStopIcon, BuiltIn::Normal, "actions/process-stop.png"},
    {"arrowUpIcon", &Resources::arrowUpIcon, BuiltIn::Normal, "actions/arrow-up.png"},
    {"arrowDownIcon", &Resources::arrowDownIcon, BuiltIn::Normal, "actions/arrow-down.png"},
    {"trayIcon", &Resources::trayIcon, BuiltIn::Tray, "apps/vesk-notifications.png"},
};

// The icons whose absence from the theme load reports as critical messages. With Bare all five are
// absent; Full has media-playback-pause, which is why one test passes mid(1).
const QStringList reportedNames = {
    QStringLiteral("media-playback-pause"),
    QStringLiteral("media-playback-start"),
    QStringLiteral("process-stop"),
    QStringLiteral("arrow-up"),
    QStringLiteral("arrow-down"),
};

void expectAbsenceReports(const QStringList &names)
{
    for (const QString &name : names) {
        const QString message =
            QStringLiteral("vesk-notifications: Could not find an icon named \"%1\" in the theme, the corresponding icon from the resources will be loaded!")
                .arg(name);
        // QTest::ignoreMessage both hides the message and requires it, so each listed report that
        // does not come fails the test.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
    }
}

// Whether the icon draws the pictures of the built-in set at the smallest
// and the largest size, and has all nine.
bool isBuiltIn(const QIcon &icon, const QString &set, const QString &subPath)
{
    // An icon built from a whole set carries nine sizes; any other count fails before pictures are
    // compared.
    if (icon.availableSizes().size() != 9) {
        return false;
    }
    for (int size : {16, 256}) {
        // A null expected image means the path is not in the resources. It counts as a mismatch
        // rather than letting two empty images compare equal.
        const QImage expected(QStringLiteral(":/icons/%1/%2x%2/%3").arg(set).arg(size).arg(subPath));
        const QImage drawn = icon.pixmap(QSize(size, size)).toImage();
        // Both sides are converted to ARGB32, so a difference in pixel format alone is not a
        // mismatch.
        if (expected.isNull() || drawn.convertToFormat(QImage::Format_ARGB32) != expected.convertToFormat(QImage::Format_ARGB32)) {
            return false;
        }
    }
    return true;
}

QImage picture(const QIcon &icon)
{
    // Tray checks compare whole 64 px images. One common format keeps pixel() values and raw bytes
    // comparable between forms.
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor middleColor(const QIcon &icon)
{
    // Theme icons written here are solid magenta, so the centre pixel alone tells a theme icon
    // from a built-in one.
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    return image.pixelColor(8, 8);
}
} // namespace

// Filling the icon store for a color theme: icons of the desktop's icon
// theme first, else the built-in set that suits the theme, the tray's from
// the set that suits the tray.
class IconLoaderTest : public QObject
{
    Q_OBJECT

    // Makes `theme` the icon theme named by the desktop's theme file.
    bool useIconTheme(const QString &theme)
    {
        // The file lies under the temporary HOME set in initTestCase; builtInIconsSuitTheTheme
        // confirms load picked this name up as QIcon::themeName().
        return writeFile(m_home.path() + QStringLiteral("/.vesk/theme/current.themerc"), "[Variables]\nIconTheme=" + theme.toUtf8() + '\n');
    }

    bool writeThemeIcon(const QString &theme, const QString &name)
    {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        const QString path = m_icons.path() + QLatin1Char('/') + theme + QStringLiteral("/apps/") + name + QStringLiteral(".png");
        // The apps directory is created first. The result is false if either the directory or the
        // image cannot be written.
        return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_icons.isValid());
        // HOME must point at the temporary directory before any load, or the real user's theme
        // file would be read.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // Only the test's themes: none of the machine's, and no fallback theme.
        QIcon::setThemeSearchPaths({m_icons.path()});
        // The fallback is the empty Bare theme, so an icon missing from the chosen theme is not
        // found in any other.
        QIcon::setFallbackThemeName(QStringLiteral("Bare"));
        // Both themes share one index with a single fixed 16 px apps directory. Only Full gets
        // icons, in the two calls below.
        const QByteArray index("[Icon Theme]\nName=Test\nDirectories=apps\n\n[apps]\nSize=16\nType=Fixed\n");
        QVERIFY(writeFile(m_icons.path() + QStringLiteral("/Bare/index.theme"), index));
        QVERIFY(writeFile(m_icons.path() + QStringLiteral("/Full/index.theme"), index));
        QVERIFY(writeThemeIcon(QStringLiteral("Full"), QStringLiteral("vesk-notifications")));
        QVERIFY(writeThemeIcon(QStringLiteral("Full"), QStringLiteral("media-playback-pause")));
    }

    void builtInIconsSuitTheTheme_data()
    {
        QTest::addColumn<bool>("blackText");
        QTest::addColumn<bool>("invertTray");
        QTest::addColumn<bool>("redLevel");
        QTest::addColumn<QString>("normalSet");
        QTest::addColumn<QString>("invertedSet");
        QTest::addColumn<QString>("traySet");

        const QString black = QStringLiteral("vesk-morvel-flat-black");
        const QString white = QStringLiteral("vesk-morvel-flat-white");
        const QString red = QStringLiteral("vesk-morvel-flat-red");
        // The normal set follows the text color and the inverted set is its opposite. The tray set
        // matches the normal set unless invertTray flips it, and redLevel replaces the tray set
        // with the red one even when the tray is inverted.
        QTest::newRow("black text") << true << false << false << black << white << black;
        QTest::newRow("white text") << false << false << false << white << black << white;
        QTest::newRow("black text, inverted tray") << true << true << false << black << white << white;
        QTest::newRow("white text, inverted tray") << false << true << false << white << black << black;
        QTest::newRow("red level") << false << false << true << white << black << red;
        QTest::newRow("red level before inverted tray") << true << true << true << black << white << red;
    }

    void builtInIconsSuitTheTheme()
    {
        QFETCH(bool, blackText);
        QFETCH(bool, invertTray);
        QFETCH(bool, redLevel);
        QFETCH(QString, normalSet);
        QFETCH(QString, invertedSet);
        QFETCH(QString, traySet);

        // Bare has none of the icons, so every icon must come from a built-in set.
        QVERIFY(useIconTheme(QStringLiteral("Bare")));
        VeskColorTheme theme;
        theme.setBlackTextTheme(blackText);
        theme.setInvertColorForTrayIcon(invertTray);
        expectAbsenceReports(reportedNames);
        IconLoader::load(theme, redLevel);

        QCOMPARE(QIcon::themeName(), QStringLiteral("Bare"));
        for (const BuiltIn &builtIn : builtInIcons) {
            // Directory picks the expected set; anything neither Normal nor Inverted is the tray.
            const QString set = builtIn.directory == BuiltIn::Normal ? normalSet : builtIn.directory == BuiltIn::Inverted ? invertedSet : traySet;
            QVERIFY2(isBuiltIn(builtIn.getter(), set, QString::fromLatin1(builtIn.subPath)), builtIn.icon);
        }
    }

    // Icons the icon theme has are taken from it, the tray icon too, whatever
    // the level; an icon whose name merely starts with one the theme has is
    // still the built-in one.
    void themeIconsComeFirst()
    {
        QVERIFY(useIconTheme(QStringLiteral("Full")));
        VeskColorTheme theme;
        theme.setBlackTextTheme(true);
        expectAbsenceReports(reportedNames.mid(1));
        // Red level is on, yet the tray icon must still come from Full, as the magenta check below
        // shows.
        IconLoader::load(theme, true);

        const QColor themed(Qt::magenta);
        QCOMPARE(middleColor(Resources::appIcon()), themed);
        QCOMPARE(middleColor(Resources::notificationDefaultApplicationIcon()), themed);
        QCOMPARE(middleColor(Resources::trayIcon()), themed);
        QCOMPARE(middleColor(Resources::jobPauseIcon()), themed);
        const QString black = QStringLiteral("vesk-morvel-flat-black");
        // With black text the built-in icons that remain come from the black set.
        QVERIFY(isBuiltIn(Resources::notificationCloseIcon(), black, QStringLiteral("actions/vesk-notifications-window-close.png")));
        QVERIFY(isBuiltIn(Resources::settingsIcon(), black, QStringLiteral("actions/vesk-notifications-settings.png")));
        QVERIFY(isBuiltIn(Resources::jobResumeIcon(), black, QStringLiteral("actions/media-playback-start.png")));
    }

    // The do-not-disturb form crosses the tray icon out; each alert form,
    // refilled on every load, carries its own number: on the right of the
    // plain icon, on the left of the crossed-out one.
    void trayFormsAreDrawnOverTheTrayIcon()
    {
        QVERIFY(useIconTheme(QStringLiteral("Bare")));
        // A stale magenta form is stored in both alert slots before load. The checks below then
        // show that load replaces them rather than keeping old entries.
        QPixmap stale(64, 64);
        stale.fill(Qt::magenta);
        Resources::setTrayIconAlert(Resources::TrayAlertIcon3, QIcon(stale));
        Resources::setDoNotDisturbIconAlert(Resources::TrayAlertIcon3, QIcon(stale));
        expectAbsenceReports(reportedNames);
        IconLoader::load(VeskColorTheme(), false);

        const QImage plain = picture(Resources::trayIcon());
        const QImage crossed = picture(Resources::doNotDisturbIcon());
        // The do-not-disturb form must differ from the plain tray icon.
        QVERIFY(crossed != plain);
        QSet<QByteArray> alerts;
        for (Resources::TrayAlertIconType type : Resources::trayAlertIconTypes()) {
            const QImage alert = picture(Resources::trayIconAlert(type));
            const QImage crossedAlert = picture(Resources::doNotDisturbIconAlert(type));
            QVERIFY(!alert.isNull() && !crossedAlert.isNull());
            QVERIFY(alert != plain && alert != crossed);
            QVERIFY(crossedAlert != crossed);
            // Badges in the top corners, away from the bell.
            QVERIFY(alert.pixel(48, 16) != plain.pixel(48, 16));
            QCOMPARE(alert.pixel(16, 16), plain.pixel(16, 16));
            QVERIFY(crossedAlert.pixel(16, 16) != crossed.pixel(16, 16));
            // The raw bytes of each picture go into a set, so identical pictures collapse and the
            // set's size counts distinct ones.
            alerts.insert(QByteArray(reinterpret_cast<const char *>(alert.constBits()), alert.sizeInBytes()));
            alerts.insert(QByteArray(reinterpret_cast<const char *>(crossedAlert.constBits()), crossedAlert.sizeInBytes()));
        }
        // Twenty different pictures: one number each, in two forms.
        QCOMPARE(alerts.size(), 2 * Resources::trayAlertIconTypes().size());
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_icons;
};

QTEST_MAIN(IconLoaderTest)
#include "tst_iconloader.moc"
