#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QRect>
#include <QSharedPointer>
#include <QTime>
#include <QVector>

#include <veskutils.h>

class DoNotDisturbMode;
class Notification;
class NotificationPopupSchedulerPrivate;
class NotificationPopupWidget;
class NotificationWidgetStyleOption;
class QPropertyAnimation;
class QScreen;
class QSystemTrayIcon;
class QWidget;

namespace NotificationManager {
class Notifications;
}

// Turns new rows of a notification model of its own into pop-up windows on
// the primary screen. It decides which notifications get a pop-up
// (do-not-disturb, per-source policies and quiet hours, the locked screen),
// how many show at once, where they go and how they slide, when they expire
// (paused while the pointer or the focus is on one), which sound plays, and
// what a click, an action or the close button does.
//
// Work is coalesced: new rows wait 40 ms in a queue, and a burst of changes
// gets one placement pass 250 ms after its first request.
class NotificationPopupScheduler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSessionLock READ isSessionLock WRITE setSessionLock)

public:
    enum ShowOption {
        OverCount = 0,
        Show = 1,
        LockScreenHidden = 2,
    };
    Q_ENUM(ShowOption)

    explicit NotificationPopupScheduler(QObject *parent = nullptr);
    ~NotificationPopupScheduler() override;

    DoNotDisturbMode *doNotDisturbMode() const;
    void setDoNotDisturbMode(DoNotDisturbMode *mode);

    NotificationManager::Notifications *notificationsModel() const;

    NotificationWidgetStyleOption popupWidgetsOption() const;
    void setPopupWidgetsOption(const NotificationWidgetStyleOption &option);

    unsigned maxAppNotificationsCount() const;
    void setMaxAppNotificationsCount(unsigned count);

    QScreen *screen() const;
    // The screen's available geometry; the null rectangle without a screen.
    QRect screenAvailableGeometry() const;
    bool useAnimations() const;

    bool isInhibited() const;
    // While inhibited, no pop-up shows; rows that arrive meanwhile never get one.
    void setIsInhibited(bool inhibited);
    bool isSessionLock() const;

    // The program's tray icon, which "close to the tray" places pop-ups by.
    void setTrayIcon(QSystemTrayIcon *icon);
    // The cell of the screen the tray is in: the icon's own place when it is
    // shown, else the tray's.
    VeskUtils::TrayIconPosition trayIconPosition(const QRect &available) const;

    Qt::Alignment effectiveWidgetLocation() const;
    Qt::Alignment effectiveWidgetLocation(const QRect &available) const;
    // How many pop-ups with the most actions fit on the screen.
    int maxPopupCountByScreenHeight() const;

    // Widgets that must stay above every pop-up (menus of the tray icon).
    void addStackUnderWidget(QWidget *widget);
    void removeStackUnderWidget(QWidget *widget);

    void dismissAll();
    void closePopupWidget(QSharedPointer<NotificationPopupWidget> widget);
    QSharedPointer<NotificationPopupWidget> createNotificationWidget(const Notification &notification);

    static int trayIconPositionToWidgetPosition(VeskUtils::TrayIconPosition position);
    // Whether `now` lies in quiet hours from `start` to `end` (start included,
    // end not); over midnight when start is after end (start not included,
    // end included).
    static bool isTimeInInterval(const QTime &start, const QTime &end, const QTime &now);
    // Rebuilds the sources whose pop-ups are off as of `now`.
    void updatePopupSettingsWithTimeInterval(const QTime &now);
    // Whether a notification from this source would get a pop-up under the
    // current policies (do-not-disturb, disabled sources, quiet hours).
    bool admits(const Notification &notification) const;

    // The listed pop-ups, oldest first (the stacking order).
    QVector<NotificationPopupWidget *> popupWidgets() const;
    // How many placement passes ran; for measurements.
    int placementPassCount() const;

Q_SIGNALS:
    void linkActivated(const QString &link);
    void sessionLockActivated();

public Q_SLOTS:
    virtual void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles = QVector<int>());
    virtual void rowsInserted(const QModelIndex &parent, int start, int end);
    virtual void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end);
    void modelDestroyed();
    void onDoNotDisturbModeEnableChanged(bool isDoNotDisturbModeEnable);
    void popupWidgetEnteredSlot();
    void popupWidgetLeavedSlot();
    void updateQueueAndPositionWidgets();
    void repairWidgets();
    void onPrimaryScreenChanged(QScreen *screen);
    void onPrimaryScreenAvailableGeometryChanged(const QRect &geometry);
    void setStopingExpiredTimer(bool isStopingExpiredTimer);
    void setSessionLock(bool isSessionLock);
    void removeStackUnderObject(QObject *widget);
    void updateTimerForPopupSettingsWithTimeInterval();
    void updatePopupSettings();
    void updatePopupSettingsWithTimeInterval();

private:
    void connectModel(NotificationManager::Notifications *model);
    void disconnectModel(NotificationManager::Notifications *model);
    void addNotification(const QPersistentModelIndex &index);
    void replaceNotification(const QPersistentModelIndex &index);
    void removeNotification(const QPersistentModelIndex &index);
    void updateNotification(QSharedPointer<NotificationPopupWidget> widget, const Notification &notification);
    void updateQueueWidgets();
    void sendUpdateQueueAndPositionWidgets();
    void needPopupWidgetsMoving();
    void popupWidgetsMoving();
    QSharedPointer<QPropertyAnimation> startMovePopupWidget(QSharedPointer<NotificationPopupWidget> widget, int animationType, const QRect &target);
    void removePopupWidgetByIndex(const QModelIndex &index);
    void resetPopupWidget();
    void clear();
    void setExpandPopupWidget(NotificationPopupWidget *widget);
    void sendRepairWidgets();
    void initShowOnLockScreen();
    bool getIsSessionLockFromInteface();
    void playSound(const Notification &notification);
    bool qualifiesForExpansion(const NotificationPopupWidget *widget) const;
    void popupWidgetEntered(NotificationPopupWidget *widget);

    void onNotificationClicked(const Notification &notification);
    void onNotificationActionInvoked(const Notification &notification, const QString &actionId);
    void onNotificationClosed(const Notification &notification);
    void onNotificationExpired(const Notification &notification);
    void onJobControlActionInvoked(const Notification &notification, int action);

    friend class NotificationPopupSchedulerPrivate;
    NotificationPopupSchedulerPrivate *const d;
};
