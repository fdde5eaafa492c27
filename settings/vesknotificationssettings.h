#pragma once

#include <notificationmanager/settings.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

namespace VeskNotifications {
class SettingsPrivate;

// The notification settings that the center and the settings module share.
// The base class keeps the notification-manager settings; this class adds the
// desktop's own ones. Values are read at construction; setters change them in
// memory (dirtyMorvel() tells whether they differ from the stored ones) and
// save() stores them. A save in any process reaches every running object:
// it takes over the stored values it has not changed itself and emits
// settingsChanged().
class Settings : public NotificationManager::Settings
{
    Q_OBJECT
    Q_PROPERTY(bool dirtyMorvel READ dirtyMorvel NOTIFY dirtyMorvelChanged)

public:
    // The order in which pop-ups are stacked.
    enum PopupDirection {
        FromDownToUp = 0,
        FromUpToDown = 1,
    };
    Q_ENUM(PopupDirection)

    // Per-source behaviour. The first four flags are those of the base class.
    enum NotificationBehavior {
        ShowPopups = 1 << 1,
        ShowPopupsInDoNotDisturbMode = 1 << 2,
        ShowInHistory = 1 << 3,
        ShowBadges = 1 << 4,
        // No pop-ups between the source's start and end time.
        DisablePopupsInTimeInterval = 1 << 5,
        // Pop-ups of the source play no sound.
        DisablePopupPlaySound = 1 << 6,
    };
    Q_ENUM(NotificationBehavior)
    Q_DECLARE_FLAGS(NotificationBehaviors, NotificationBehavior)
    Q_FLAG(NotificationBehaviors)

    // Per-source policy for pop-ups in do-not-disturb mode and on the locked screen.
    enum NotificationPolicy {
        Always = 0,
        AsEveryone = 1,
        Never = 2,
    };
    Q_ENUM(NotificationPolicy)

    using BehaviorMap = QMap<QString, NotificationBehaviors>;
    using PolicyMap = QMap<QString, NotificationPolicy>;

    explicit Settings(QObject *parent = nullptr);
    ~Settings() override;

    // Re-reads the stored values, dropping unsaved changes.
    void load();
    // Stores the current values.
    void save();
    // Sets every value to its default (not saved).
    void defaults();

    // Whether values of this class differ from the stored ones (the base
    // class reports its own through dirty()).
    bool dirtyMorvel() const;

    bool expandPopups() const;
    void setExpandPopups(bool value);
    bool expandPopupsOnlyOnElide() const;
    void setExpandPopupsOnlyOnElide(bool value);
    bool useAnimations() const;
    void setUseAnimations(bool value);
    bool showPopupsInLockScreen() const;
    void setShowPopupsInLockScreen(bool value);
    bool showPopupsOnScreenUnlock() const;
    void setShowPopupsOnScreenUnlock(bool value);
    bool isPopupCountByPrimaryScreenHeight() const;
    void setPopupCountByPrimaryScreenHeight(bool value);
    bool hideNoNotificationsSystemTrayIcon() const;
    void setHideNoNotificationsSystemTrayIcon(bool value);
    bool ignoreAlertSystemTrayIcon() const;
    void setIgnoreAlertSystemTrayIcon(bool value);
    int popupCount() const;
    void setPopupCount(int value);
    int notificationsLimit() const;
    void setNotificationsLimit(int value);
    int popupDirection() const;
    void setPopupDirection(int value);
    bool notificationsPermanentInhibited() const;
    void setNotificationsPermanentInhibited(bool value);
    QString notificationsInhibitedBySessionId() const;
    void setNotificationsInhibitedBySessionId(const QString &value);
    bool useTimeIntervalOnDoNotDisturbMode() const;
    void setUseTimeIntervalOnDoNotDisturbMode(bool value);
    QTime turnOnDoNotDisturbModeStartTime() const;
    void setTurnOnDoNotDisturbModeStartTime(const QTime &value);
    QTime turnOnDoNotDisturbModeEndTime() const;
    void setTurnOnDoNotDisturbModeEndTime(const QTime &value);
    bool doNotDistrubOnFullScreenMode() const;
    void setDoNotDistrubOnFullScreenMode(bool value);
    bool doNotDistrubOnScreenShare() const;
    void setDoNotDistrubOnScreenShare(bool value);
    void resetNotificationsInhibitedBySessionId();

    // Per application (by desktop entry name).
    NotificationBehaviors applicationBehavior(const QString &desktopEntry) const;
    void setApplicationBehavior(const QString &desktopEntry, NotificationBehaviors behaviors);
    NotificationPolicy applicationCriticalPopupsInDoNotDisturbModePolicy(const QString &desktopEntry) const;
    void setApplicationCriticalPopupsInDoNotDisturbModePolicy(const QString &desktopEntry, NotificationPolicy policy);
    NotificationPolicy applicationPopupsLockScreenPolicy(const QString &desktopEntry) const;
    void setApplicationPopupsLockScreenPolicy(const QString &desktopEntry, NotificationPolicy policy);
    QTime applicationPopupsTurnOnDisableStartTime(const QString &desktopEntry) const;
    void setApplicationPopupsTurnOnDisableStartTime(const QString &desktopEntry, const QTime &time);
    QTime applicationPopupsTurnOnDisableEndTime(const QString &desktopEntry) const;
    void setApplicationPopupsTurnOnDisableEndTime(const QString &desktopEntry, const QTime &time);

    // Per service (by notifyrc name).
    NotificationBehaviors serviceBehavior(const QString &notifyRcName) const;
    void setServiceBehavior(const QString &notifyRcName, NotificationBehaviors behaviors);
    NotificationPolicy serviceCriticalPopupsInDoNotDisturbModePolicy(const QString &notifyRcName) const;
    void setServiceCriticalPopupsInDoNotDisturbModePolicy(const QString &notifyRcName, NotificationPolicy policy);
    NotificationPolicy servicePopupsLockScreenPolicy(const QString &notifyRcName) const;
    void setServicePopupsLockScreenPolicy(const QString &notifyRcName, NotificationPolicy policy);
    QTime servicePopupsTurnOnDisableStartTime(const QString &notifyRcName) const;
    void setServicePopupsTurnOnDisableStartTime(const QString &notifyRcName, const QTime &time);
    QTime servicePopupsTurnOnDisableEndTime(const QString &notifyRcName) const;
    void setServicePopupsTurnOnDisableEndTime(const QString &notifyRcName, const QTime &time);

    // The sources that have a stored or set value.
    BehaviorMap applicationsBehaviors() const;
    BehaviorMap servicesBehaviors() const;
    PolicyMap criticalPopupsInDoNotDisturbModePolicyApplications() const;
    PolicyMap criticalPopupsInDoNotDisturbModePolicyServices() const;
    PolicyMap popupsLockScreenPolicyApplications() const;
    PolicyMap popupsLockScreenPolicyServices() const;
    QStringList popupDisablePlaySoundApplications() const;
    QStringList popupDisablePlaySoundServices() const;

Q_SIGNALS:
    void dirtyMorvelChanged();

private:
    friend class SettingsPrivate;
    SettingsPrivate *const d;
};

} // namespace VeskNotifications

Q_DECLARE_OPERATORS_FOR_FLAGS(VeskNotifications::Settings::NotificationBehaviors)
