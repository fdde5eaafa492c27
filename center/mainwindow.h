#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariantList>
#include <QWindow>

class QMenu;
class QScreen;
class DBusServerThread;
class DoNotDisturbMode;
class NotificationBlocker;
class NotificationCounters;
class QAction;
class NotificationPopupScheduler;
class DoNotDisturbModeEnableDialog;
class NotificationHintsStore;
class NotificationProxyModel;
class Ui_MainWindow;

namespace NotificationManager {
class Notifications;
}

// The notification center's window: a frameless, always-on-top panel opened
// and closed from the tray icon. It is the composition root of the program:
// it brings up the notification server and owns the notification model.
class MainWindow : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(int AllUnreadNotificationsCount READ getAllUnreadNotificationsCount)
    Q_PROPERTY(int AllStoredNotificationsCount READ getAllStoredNotificationsCount)
    Q_PROPERTY(QVariantList CategoryUnreadNotificationsList READ getCategoryUnreadNotificationsList)
    Q_PROPERTY(QVariantList CategoryStoredNotificationsList READ getCategoryStoredNotificationsList)

public:
    // Actions of the command line and of single-instance messages.
    enum ArgAction {
        None,
        Show,
        Hide,
        SwitchVisible,
        OnDoNotDisturbMode,
        OffDoNotDisturbMode,
        SwitchDoNotDisturbMode,
        InteractiveOnDoNotDisturbMode,
        InteractiveSwitchDoNotDisturbMode,
    };
    Q_ENUM(ArgAction)

    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    void setVisible(bool visible) override;

    int allNotificationsCount() const;
    QScreen *screen() const;

    int getAllUnreadNotificationsCount() const;
    int getAllStoredNotificationsCount() const;
    QVariantList getCategoryUnreadNotificationsList() const;
    QVariantList getCategoryStoredNotificationsList() const;

    NotificationManager::Notifications *notificationsModel() const;
    NotificationProxyModel *notificationsProxyModel() const;
    QSystemTrayIcon *trayIcon() const;
    QMenu *trayMenu() const;
    DoNotDisturbMode *doNotDisturbMode() const;
    NotificationBlocker *notificationBlocker() const;
    NotificationPopupScheduler *popupScheduler() const;
    // The open do-not-disturb dialog, or null.
    DoNotDisturbModeEnableDialog *doNotDisturbModeEnableDialog() const;

Q_SIGNALS:
    void allUnreadNotificationsCountChanged(int count);
    void allStoredNotificationsCountChanged(int count);

public Q_SLOTS:
    void show();
    void hide();
    void activateWindow();
    void execArgAction(MainWindow::ArgAction argAction);
    // Switches do-not-disturb permanently on or off without an on-screen
    // message (for conditions the program detects itself).
    void setDoNotDisturbPermanent(bool activateEvent);
    // Switches do-not-disturb off, or asks how to switch it on.
    void toggleDisturbMode();

    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void onFocusWindowChanged(QWindow *window);
    void openSettings();
    // The tray icon's picture: plain or do-not-disturb, with the unread badge.
    void updateTrayIcon();
    // Hides the tray icon when configured so and there are no notifications.
    void updateTrayIconVisible();
    void updateDisturbModeActionText();
    void onUnreadNotificationsCountChanged();
    void onStoredNotificationsCountChanged();
    // Opens a link a notification's text carries.
    void openLink(const QString &link);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    // Folds the model's count signals into one update per event-loop pass.
    void sendPostUpdateNotificationCount();
    void updateNotificationCount();
    // Fills the icon store for the current color theme and hands its icons to
    // the application, the tray and the buttons.
    void setupIcons();
    // Switches do-not-disturb on as the accepted dialog says and remembers the choice.
    void applyDoNotDisturbModeEnableDialog(const DoNotDisturbModeEnableDialog *dialog);
    // Holds do-not-disturb on while a blocker's condition lasts.
    void holdDoNotDisturbForBlocker(bool active);
    // Switches the full-screen and screen-share blockers as the shared settings say.
    void applyBlockerSettings();

    Ui_MainWindow *ui = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    DBusServerThread *m_serverThread = nullptr;
    NotificationManager::Notifications *m_notificationsModel = nullptr;
    NotificationHintsStore *m_hintsStore = nullptr;
    NotificationProxyModel *m_notificationsProxyModel = nullptr;
    DoNotDisturbMode *m_doNotDisturbMode = nullptr;
    NotificationBlocker *m_notificationBlocker = nullptr;
    NotificationPopupScheduler *m_popupScheduler = nullptr;
    NotificationCounters *m_counters = nullptr;
    QAction *m_doNotDisturbAction = nullptr;
    bool m_unreadSignalPosted = false;
    bool m_storedSignalPosted = false;
    bool m_countUpdatePosted = false;
    // Whether a blocker switched do-not-disturb on and holds it.
    bool m_blockerHoldsDoNotDisturb = false;
    // Deletes itself on close.
    QPointer<DoNotDisturbModeEnableDialog> m_doNotDisturbModeEnableDialog;
    int m_allUnreadNotificationsCount = 0;
    // Whether the window or one of its dialogs had the focus since it was last shown.
    bool m_focusedSinceShown = false;
};

// Whether an X focus event was caused by a pointer or keyboard grab; such
// events are kept from the window. `event` is an xcb event.
bool isGrabFocusEvent(const void *xcbEvent);
