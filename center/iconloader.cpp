#include "iconloader.h"

#include <overlayicon.h>
#include <resources.h>
#include <veskcolortheme.h>
#include <veskutils.h>

#include <QIcon>
#include <QStringList>

namespace {
const QString blackSet = QStringLiteral("vesk-morvel-flat-black");
const QString whiteSet = QStringLiteral("vesk-morvel-flat-white");
const QString redSet = QStringLiteral("vesk-morvel-flat-red");
const QString appIconName = QStringLiteral("vesk-notifications");

QString setDirectory(const QString &set)
{
    return QStringLiteral(":/icons/") + set + QLatin1Char('/');
}

// The built-in icon: the picture of every size of `directory`.
QIcon builtInIcon(const QString &directory, const QString &subPath)
{
    static const QStringList sizes = {
        QStringLiteral("16x16"),
        QStringLiteral("22x22"),
        QStringLiteral("32x32"),
        QStringLiteral("48x48"),
        QStringLiteral("64x64"),
        QStringLiteral("96x96"),
        QStringLiteral("128x128"),
        QStringLiteral("192x192"),
        QStringLiteral("256x256"),
    };
    QIcon icon;
    for (const QString &size : sizes) {
        icon.addFile(directory + size + subPath, QSize(), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

enum class Absence {
    Quiet,
    Reported,
};

// The desktop icon theme's icon `name`, else the built-in one.
QIcon themedIcon(const QString &name, const QString &directory, const QString &subPath, Absence absence = Absence::Quiet)
{
    // Only the theme's icon of this very name: for a missing "a-b-c" the
    // icon loader falls back to "a-b" and "a", and a theme that has just the
    // application icon "vesk-notifications" would lend it to the close, back
    // and settings buttons.
    const QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull() && icon.name() == name) {
        return icon;
    }
    if (absence == Absence::Reported) {
        qCritical("vesk-notifications: Could not find an icon named \"%s\" in the theme, the corresponding icon from the resources will be loaded!",
                  qPrintable(name));
    }
    return builtInIcon(directory, subPath);
}

QString actionPath(const QString &name)
{
    return QStringLiteral("/actions/") + name + QStringLiteral(".png");
}
} // namespace

void IconLoader::load(const VeskColorTheme &theme)
{
    load(theme, VeskUtils::isRedLevel());
}

void IconLoader::load(const VeskColorTheme &theme, bool redLevel)
{
    // Dark glyphs on a theme with black text, light ones otherwise; the
    // inverted set is the other one.
    const QString normal = setDirectory(theme.blackTextTheme() ? blackSet : whiteSet);
    const QString inverted = setDirectory(theme.blackTextTheme() ? whiteSet : blackSet);

    VeskUtils::setCurrentVeskIconTheme();

    const QString appPath = QStringLiteral("/apps/") + appIconName + QStringLiteral(".png");
    const QIcon appIcon = themedIcon(appIconName, normal, appPath);
    Resources::setAppIcon(appIcon);
    Resources::setNotificationDefaultApplicationIcon(appIcon);

    const QString closeName = QStringLiteral("vesk-notifications-window-close");
    Resources::setNotificationCloseIcon(themedIcon(closeName, normal, actionPath(closeName)));
    Resources::setNotificationCloseInvertIcon(themedIcon(QStringLiteral("vesk-notifications-window-close-invert"), inverted, actionPath(closeName)));
    const QString backName = QStringLiteral("vesk-notifications-arrow-back");
    Resources::setArrowBackIcon(themedIcon(backName, normal, actionPath(backName)));
    const QString clearName = QStringLiteral("vesk-notifications-list-clear");
    Resources::setListClearIcon(themedIcon(clearName, normal, actionPath(clearName)));
    const QString settingsName = QStringLiteral("vesk-notifications-settings");
    Resources::setSettingsIcon(themedIcon(settingsName, normal, actionPath(settingsName)));

    // The job and arrow icons are common names that a desktop icon theme is
    // expected to have; their absence is reported.
    const QString pauseName = QStringLiteral("media-playback-pause");
    Resources::setJobPauseIcon(themedIcon(pauseName, normal, actionPath(pauseName), Absence::Reported));
    const QString startName = QStringLiteral("media-playback-start");
    Resources::setJobResumeIcon(themedIcon(startName, normal, actionPath(startName), Absence::Reported));
    const QString stopName = QStringLiteral("process-stop");
    Resources::setJobStopIcon(themedIcon(stopName, normal, actionPath(stopName), Absence::Reported));
    const QString upName = QStringLiteral("arrow-up");
    Resources::setArrowUpIcon(themedIcon(upName, normal, actionPath(upName), Absence::Reported));
    const QString downName = QStringLiteral("arrow-down");
    Resources::setArrowDownIcon(themedIcon(downName, normal, actionPath(downName), Absence::Reported));

    // The tray sits on the panel, whose colors can differ from the window's:
    // the red theme has its own tray icon, and a theme can ask for the
    // inverted one.
    QString trayDirectory = normal;
    if (redLevel) {
        trayDirectory = setDirectory(redSet);
    } else if (theme.invertColorForTrayIcon()) {
        trayDirectory = inverted;
    }
    const QIcon trayIcon = themedIcon(appIconName, trayDirectory, appPath);
    Resources::setTrayIcon(trayIcon);
    // Do-not-disturb crosses the tray icon out. The alert forms add a badge
    // with the number of unread notifications: in the top-right corner of
    // the plain icon, in the top-left one of the crossed-out icon, where the
    // stroke leaves room.
    const QIcon doNotDisturbIcon(new OverlayIcon(trayIcon, 0, false));
    Resources::setDoNotDisturbIcon(doNotDisturbIcon);

    Resources::clearTrayIconAlerts();
    Resources::clearDoNotDisturbIconAlerts();
    const QList<Resources::TrayAlertIconType> types = Resources::trayAlertIconTypes();
    for (Resources::TrayAlertIconType type : types) {
        const int unread = type + 1;
        Resources::setTrayIconAlert(type, QIcon(new OverlayIcon(trayIcon, unread, true)));
        Resources::setDoNotDisturbIconAlert(type, QIcon(new OverlayIcon(doNotDisturbIcon, unread, false)));
    }
}
