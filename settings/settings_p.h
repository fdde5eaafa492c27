#pragma once

#include <notificationmanager/settings.h>

#include <veskcolortheme.h>
#include <vesknotificationssettings.h>

#include <QByteArray>
#include <QString>

class QSettings;

// State of Settings, and the file names and migration of its files.
class SettingsPrivate
{
public:
    // The user's theme file whose screen-locker list the program extends.
    static QString veskThemeConfigFileName();
    static QString veskThemeConfigVariablesGroupName();
    static QString veskThemeConfigLockerOnTopList();

    // A settings object on the older file of the program; the caller deletes it.
    static QSettings *createOldNotificationSettings();
    // Moves the older file to the program's file name when only the older exists.
    static void migrateOldNotificationSettings();

    // The base name of the running program.
    static QString programBaseName();
    // The new locker list `value` extended by `name` (quoting kept; every
    // name followed by ":").
    static QString lockerListWithProgram(const QString &value, const QString &name);
    // Whether the locker list `value` (quoted or not) names `name`.
    static bool lockerListContains(const QString &value, const QString &name);
    // The INI document `document` with `key` of `section` set to `value`; every
    // other byte is kept. Section and key names are matched without regard to
    // case, as the theme files are read.
    static QByteArray iniDocumentWithValue(const QByteArray &document, const QByteArray &section, const QByteArray &key, const QByteArray &value);

    VeskColorTheme colorTheme;
    unsigned preferredWidthPercentage = 20;
    unsigned minimumWidth = 250;
    unsigned maximumWidth = 600;
    double maximumWidthScale = 2.0;
    double expandWidthScale = 1.3;
    int currentTimeVariant = 0;
    int currentTimeInterval = 2;
    int animationInterval = 280;
    VeskNotifications::Settings *notify = nullptr;
    NotificationManager::Settings::PopupPosition lockScreenPopupPosition = NotificationManager::Settings::TopRight;
    VeskNotifications::Settings::PopupDirection lockScreenPopupDirection = VeskNotifications::Settings::FromUpToDown;
    bool lockScreenPopupCountFromNotificationManager = true;
    int lockScreenPopupCount = 0;
    bool lockScreenPopupCountByPrimaryScreenHeight = true;
    int lockScreenPopupTimeout = 0;
};
