#include "resources.h"

#include <imagefile.h>
#include <regularfileguard.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QPixmap>
#include <QSettings>

#include <mutex>

// The icon bundle registers itself during static initialisation, so that
// ":/icons/..." exists before main() runs and before anything asks for an
// icon. The registration sits here rather than in main(): this object file
// defines Resources, which the center cannot do without, so the linker always
// keeps it (and with it the bundle it names), whereas an object of a static
// library that nothing refers to, the bundle's own included, is left out of
// the program together with its initialisers. Registering twice is harmless:
// the resource system ignores a bundle it already holds.
static void registerIconBundle()
{
    Q_INIT_RESOURCE(vesk_icons);
}
Q_CONSTRUCTOR_FUNCTION(registerIconBundle)

namespace {
// Longest icon name looked up: far beyond any real one, and short enough
// that a name with an extension stays within a file name's limit.
const int maxIconNameLength = 200;
// Pictures are decoded no larger than this: the largest size any icon of the
// center is drawn at.
const QSize maxIconFileSize(256, 256);
// An icon theme's description is a few kilobytes; a larger file is not one.
const qint64 maxIndexThemeFileSize = 1024 * 1024;
// Size assumed for a theme directory that does not state its own.
const int defaultThemeDirectorySize = 48;

// A name that stays a single file name in the folder it is looked up in.
bool isPlainIconName(const QString &name)
{
    return name.size() <= maxIconNameLength && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

// A theme sub-directory that stays inside its theme folder.
bool isPlainThemeDirectory(const QString &directory)
{
    return !directory.isEmpty() && !QDir::isAbsolutePath(directory) && !directory.split(QLatin1Char('/')).contains(QLatin1String("..")) &&
        !directory.contains(QChar(0));
}

// The icon of a file, decoded within bounds; null when it is not a regular
// file or not a picture.
QIcon iconFromFile(const QString &path, const QSize &bounds)
{
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    const QImage image = readImageFile(path, bounds);
    if (image.isNull()) {
        return {};
    }
    return QIcon(QPixmap::fromImage(image));
}
} // namespace

class ResourcesPrivate
{
public:
    QIcon appIcon;
    QIcon trayIcon;
    QIcon doNotDisturbIcon;
    QMap<Resources::TrayAlertIconType, QIcon> trayIconAlerts;
    QMap<Resources::TrayAlertIconType, QIcon> doNotDisturbIconAlerts;
    QIcon notificationDefaultApplicationIcon;
    QIcon notificationCloseIcon;
    QIcon notificationCloseInvertIcon;
    QIcon arrowBackIcon;
    QIcon listClearIcon;
    QIcon settingsIcon;
    QIcon jobPauseIcon;
    QIcon jobResumeIcon;
    QIcon jobStopIcon;
    QIcon arrowUpIcon;
    QIcon arrowDownIcon;

    // The home directory, read on the first lookup.
    std::once_flag homeDirRead;
    QString homeDir;
};

Resources::Resources()
    : d(new ResourcesPrivate)
{
}

Resources::~Resources() = default;

Resources *Resources::instance()
{
    static Resources resources;
    return &resources;
}

QList<Resources::TrayAlertIconType> Resources::trayAlertIconTypes()
{
    QList<TrayAlertIconType> types;
    for (int type = TrayAlertIcon1; type <= TrayAlertIcon9Plus; ++type) {
        types.append(TrayAlertIconType(type));
    }
    return types;
}

QStringList Resources::searchDirs()
{
    return {QStringLiteral("/.local/share/icons/"), QStringLiteral("/.icons/")};
}

QStringList Resources::validExtensions()
{
    return {QStringLiteral(".png"), QStringLiteral(".xpm"), QStringLiteral(".svg")};
}

QIcon Resources::findIcon(const QString &name)
{
    if (name.isEmpty()) {
        return {};
    }
    if (!isPlainIconName(name)) {
        qWarning("Refused to look up the icon \"%s\": it is not a plain icon name!", qPrintable(name.left(64)));
        return {};
    }
    ResourcesPrivate *const d = instance()->d.get();
    std::call_once(d->homeDirRead, [d] { d->homeDir = QDir::homePath(); });

    QStringList candidates;
    for (const QString &extension : validExtensions()) {
        candidates.append(name + extension);
    }
    const QStringList dirs = searchDirs();
    for (const QString &searchDir : dirs) {
        const QIcon icon = findIconInFiles(QDir(d->homeDir + searchDir), candidates);
        if (!icon.isNull()) {
            return icon;
        }
    }
    for (const QString &searchDir : dirs) {
        const QIcon icon = findIconInThemes(QDir(d->homeDir + searchDir), candidates);
        if (!icon.isNull()) {
            return icon;
        }
    }
    return {};
}

QIcon Resources::findIconInFiles(const QDir &dir, const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QIcon icon = iconFromFile(dir.filePath(candidate), maxIconFileSize);
        if (!icon.isNull()) {
            return icon;
        }
    }
    return {};
}

// Each icon theme kept in `dir` (a folder with an "index.theme" file) is
// searched the way the icon theme layout describes: its directories in the
// order the theme lists them, the first that holds a candidate giving the
// icon at that directory's size. The files are found and read here rather
// than through QIcon::fromTheme(), whose icons decode a theme's pictures
// later, at whatever size the files claim. A theme's parents are not
// followed; those kept in the same folder are searched in their own turn.
QIcon Resources::findIconInThemes(const QDir &dir, const QStringList &candidates)
{
    const RegularFileGuard::Scope guard;
    const QStringList themes = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &theme : themes) {
        const QDir themeDir(dir.filePath(theme));
        if (themeDir.isEmpty()) {
            continue;
        }
        const QFileInfo index(themeDir.filePath(QStringLiteral("index.theme")));
        if (!index.isFile() || index.size() > maxIndexThemeFileSize) {
            continue;
        }
        const QSettings description(index.filePath(), QSettings::IniFormat);
        const QStringList directories = description.value(QStringLiteral("Icon Theme/Directories")).toStringList() +
            description.value(QStringLiteral("Icon Theme/ScaledDirectories")).toStringList();
        for (const QString &directory : directories) {
            if (!isPlainThemeDirectory(directory)) {
                continue;
            }
            bool sized = false;
            int size = description.value(directory + QStringLiteral("/Size")).toInt(&sized);
            if (!sized || size <= 0) {
                size = defaultThemeDirectorySize;
            }
            const QSize bounds = QSize(size, size).boundedTo(maxIconFileSize);
            for (const QString &candidate : candidates) {
                const QIcon icon = iconFromFile(themeDir.filePath(directory + QLatin1Char('/') + candidate), bounds);
                if (!icon.isNull()) {
                    return icon;
                }
            }
        }
    }
    return {};
}

QIcon Resources::appIcon()
{
    return instance()->d->appIcon;
}

void Resources::setAppIcon(const QIcon &icon)
{
    instance()->d->appIcon = icon;
}

QIcon Resources::trayIcon()
{
    return instance()->d->trayIcon;
}

void Resources::setTrayIcon(const QIcon &icon)
{
    instance()->d->trayIcon = icon;
}

QIcon Resources::doNotDisturbIcon()
{
    return instance()->d->doNotDisturbIcon;
}

void Resources::setDoNotDisturbIcon(const QIcon &icon)
{
    instance()->d->doNotDisturbIcon = icon;
}

QIcon Resources::notificationDefaultApplicationIcon()
{
    return instance()->d->notificationDefaultApplicationIcon;
}

void Resources::setNotificationDefaultApplicationIcon(const QIcon &icon)
{
    instance()->d->notificationDefaultApplicationIcon = icon;
}

QIcon Resources::notificationCloseIcon()
{
    return instance()->d->notificationCloseIcon;
}

void Resources::setNotificationCloseIcon(const QIcon &icon)
{
    instance()->d->notificationCloseIcon = icon;
}

QIcon Resources::notificationCloseInvertIcon()
{
    return instance()->d->notificationCloseInvertIcon;
}

void Resources::setNotificationCloseInvertIcon(const QIcon &icon)
{
    instance()->d->notificationCloseInvertIcon = icon;
}

QIcon Resources::arrowBackIcon()
{
    return instance()->d->arrowBackIcon;
}

void Resources::setArrowBackIcon(const QIcon &icon)
{
    instance()->d->arrowBackIcon = icon;
}

QIcon Resources::listClearIcon()
{
    return instance()->d->listClearIcon;
}

void Resources::setListClearIcon(const QIcon &icon)
{
    instance()->d->listClearIcon = icon;
}

QIcon Resources::settingsIcon()
{
    return instance()->d->settingsIcon;
}

void Resources::setSettingsIcon(const QIcon &icon)
{
    instance()->d->settingsIcon = icon;
}

QIcon Resources::jobPauseIcon()
{
    return instance()->d->jobPauseIcon;
}

void Resources::setJobPauseIcon(const QIcon &icon)
{
    instance()->d->jobPauseIcon = icon;
}

QIcon Resources::jobResumeIcon()
{
    return instance()->d->jobResumeIcon;
}

void Resources::setJobResumeIcon(const QIcon &icon)
{
    instance()->d->jobResumeIcon = icon;
}

QIcon Resources::jobStopIcon()
{
    return instance()->d->jobStopIcon;
}

void Resources::setJobStopIcon(const QIcon &icon)
{
    instance()->d->jobStopIcon = icon;
}

QIcon Resources::arrowUpIcon()
{
    return instance()->d->arrowUpIcon;
}

void Resources::setArrowUpIcon(const QIcon &icon)
{
    instance()->d->arrowUpIcon = icon;
}

QIcon Resources::arrowDownIcon()
{
    return instance()->d->arrowDownIcon;
}

void Resources::setArrowDownIcon(const QIcon &icon)
{
    instance()->d->arrowDownIcon = icon;
}

QIcon Resources::trayIconAlert(TrayAlertIconType type)
{
    return instance()->d->trayIconAlerts.value(type);
}

void Resources::setTrayIconAlert(TrayAlertIconType type, const QIcon &icon)
{
    instance()->d->trayIconAlerts.insert(type, icon);
}

void Resources::clearTrayIconAlerts()
{
    instance()->d->trayIconAlerts.clear();
}

QIcon Resources::doNotDisturbIconAlert(TrayAlertIconType type)
{
    return instance()->d->doNotDisturbIconAlerts.value(type);
}

void Resources::setDoNotDisturbIconAlert(TrayAlertIconType type, const QIcon &icon)
{
    instance()->d->doNotDisturbIconAlerts.insert(type, icon);
}

void Resources::clearDoNotDisturbIconAlerts()
{
    instance()->d->doNotDisturbIconAlerts.clear();
}
