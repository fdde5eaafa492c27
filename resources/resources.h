#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QDir;
class ResourcesPrivate;

// The program's icons, one store for the whole process: the application
// icon, the tray icon in its plain, do-not-disturb and numbered-alert forms,
// and the small icons of cards and buttons. The center fills it at start and
// after every theme change (IconLoader); everything else only reads it.
//
// The built-in icon sets are compiled into the program under ":/icons/<set>/
// <size>/{apps,actions}/<name>.png" and registered before main() runs.
//
// Getters and setters act on instance(); icons are read and replaced on the
// GUI thread only.
class Resources
{
public:
    // The alert form of the tray icon for t + 1 unread notifications; the last
    // one also stands for ten and more (its badge reads "9+").
    enum TrayAlertIconType {
        TrayAlertIcon1 = 0,
        TrayAlertIcon2,
        TrayAlertIcon3,
        TrayAlertIcon4,
        TrayAlertIcon5,
        TrayAlertIcon6,
        TrayAlertIcon7,
        TrayAlertIcon8,
        TrayAlertIcon9,
        TrayAlertIcon9Plus,
    };

    // Created on first use (safely from any thread), destroyed at exit.
    static Resources *instance();
    ~Resources();

    Resources(const Resources &) = delete;
    Resources &operator=(const Resources &) = delete;

    // Every alert type, in ascending order.
    static QList<TrayAlertIconType> trayAlertIconTypes();

    // Folders under the home directory that findIcon() searches, in order.
    static QStringList searchDirs();
    // File name extensions that findIcon() tries, in order.
    static QStringList validExtensions();

    // An application's icon by name from the user's own icon folders: first
    // a file "<name><extension>" directly in one of searchDirs(), then the
    // icon in one of the icon themes kept there. Null when nothing is found,
    // and for names that are not plain file names (sending applications
    // choose them). Files that are not regular are never opened and pictures
    // are decoded no larger than an icon is shown.
    static QIcon findIcon(const QString &name);

    static QIcon appIcon();
    static void setAppIcon(const QIcon &icon);
    static QIcon trayIcon();
    static void setTrayIcon(const QIcon &icon);
    static QIcon doNotDisturbIcon();
    static void setDoNotDisturbIcon(const QIcon &icon);

    // Null for a type that has no icon.
    static QIcon trayIconAlert(TrayAlertIconType type);
    static void setTrayIconAlert(TrayAlertIconType type, const QIcon &icon);
    static void clearTrayIconAlerts();
    static QIcon doNotDisturbIconAlert(TrayAlertIconType type);
    static void setDoNotDisturbIconAlert(TrayAlertIconType type, const QIcon &icon);
    static void clearDoNotDisturbIconAlerts();

    static QIcon notificationDefaultApplicationIcon();
    static void setNotificationDefaultApplicationIcon(const QIcon &icon);
    static QIcon notificationCloseIcon();
    static void setNotificationCloseIcon(const QIcon &icon);
    static QIcon notificationCloseInvertIcon();
    static void setNotificationCloseInvertIcon(const QIcon &icon);
    static QIcon arrowBackIcon();
    static void setArrowBackIcon(const QIcon &icon);
    static QIcon listClearIcon();
    static void setListClearIcon(const QIcon &icon);
    static QIcon settingsIcon();
    static void setSettingsIcon(const QIcon &icon);
    static QIcon jobPauseIcon();
    static void setJobPauseIcon(const QIcon &icon);
    static QIcon jobResumeIcon();
    static void setJobResumeIcon(const QIcon &icon);
    static QIcon jobStopIcon();
    static void setJobStopIcon(const QIcon &icon);
    static QIcon arrowUpIcon();
    static void setArrowUpIcon(const QIcon &icon);
    static QIcon arrowDownIcon();
    static void setArrowDownIcon(const QIcon &icon);

private:
    Resources();

    static QIcon findIconInFiles(const QDir &dir, const QStringList &candidates);
    static QIcon findIconInThemes(const QDir &dir, const QStringList &candidates);

    std::unique_ptr<ResourcesPrivate> d;
};
