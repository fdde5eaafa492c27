#pragma once

#include <notificationmanager/settings.h>

#include <veskcolortheme.h>
#include <vesknotificationssettings.h>

#include <QString>

class QSettings;
class SettingsPrivate;

// The program's own configuration, a process-wide single instance: the INI
// file "<configuration directory>/kestrom/vesk-notifications.conf", the fixed
// geometry of pop-ups and of the center window, the remembered choice of the
// do-not-disturb dialog, the pop-up behaviour on the locked screen, the color
// theme and the shared notification settings (notify()).
class Settings
{
public:
    static Settings *instance();
    ~Settings();

    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    const VeskColorTheme &colorTheme() const;
    void updateColorTheme();

    // Geometry, in memory only.
    unsigned preferredWidthPercentage() const;
    unsigned minimumWidth() const;
    void setMinimumWidth(const unsigned &minimumWidth);
    unsigned maximumWidth() const;
    void setMaximumWidth(const unsigned &maximumWidth);
    double maximumWidthScale() const;
    void setMaximumWidthScale(const double &maximumWidthScale);
    double expandWidthScale() const;

    // The do-not-disturb dialog's last choice; setters save when the value changes.
    int currentDoNotDisturbModeEnableTimeVariant() const;
    void setCurrentDoNotDisturbModeEnableTimeVariant(int timeVariant);
    int currentDoNotDisturbModeEnableTimeInterval() const;
    void setCurrentDoNotDisturbModeEnableTimeInterval(int timeInterval);

    // Duration of pop-up move animations in milliseconds.
    int animationInterval() const;

    // Pop-up behaviour while the session is locked.
    int veskLockScreenPopupPosition() const;
    int veskLockScreenPopupDirection() const;
    bool veskLockScreenPopupCountFromNotificationManager() const;
    int veskLockScreenPopupCount() const;
    bool isVeskLockScreenPopupCountByPrimaryScreenHeight() const;
    int veskLockScreenPopupTimeout() const;

    VeskNotifications::Settings *notify() const;

    void loadSettings();
    void saveSettings();
    void loadVeskLockScreenSettings();

    // Whether the program is in the list of programs that the desktop's
    // screen locker shows above itself ("Variables"/"LockerOnTopList" of the
    // user's theme file).
    static bool loadShowOnSessionLockIsOn();
    // Adds the program to that list; true when it is listed afterwards. The
    // theme file is replaced atomically and keeps every other byte.
    static bool saveShowOnSessionLockIsOn();

    // The texts of the enumerations in the file; reading ignores letter case
    // and gives the default for unknown texts.
    static QString timeVariantText(int timeVariant);
    static int timeVariantValue(const QString &text);
    static QString timeIntervalText(int timeInterval);
    static int timeIntervalValue(const QString &text);
    static QString popupPositionText(NotificationManager::Settings::PopupPosition position);
    static NotificationManager::Settings::PopupPosition popupPositionValue(const QString &text);
    static QString popupDirectionText(VeskNotifications::Settings::PopupDirection direction);
    static VeskNotifications::Settings::PopupDirection popupDirectionValue(const QString &text);

    // A settings object on the program's file; the caller deletes it.
    static QSettings *createNotificationSettings();
    // The program's file name.
    static QString notificationSettingsFileName();

private:
    Settings();

    SettingsPrivate *const d;
};
