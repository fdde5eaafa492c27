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
class NotificationCountReporter;
class QAction;
class NotificationPopupScheduler;
class DoNotDisturbModeEnableDialog;
class NotificationHintsStore;
class NotificationProxyModel;
class Notification;
class NotificationDelegate;
class VeskThemeWatcher;
class Ui_MainWindow;
class QModelIndex;
class QAbstractItemModel;
class QTimer;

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

    // Whether the list shows the children of one group (the back button is shown).
    bool isGroupOpened() const;
    // How many pop-ups fit on the primary screen (asked over D-Bus).
    Q_INVOKABLE int GetMaxPopupCountOnPrimaryScreen() const;
    // Walks `index` down the chain of proxy models until it belongs to
    // `model`; invalid when the chain does not lead there.
    static QModelIndex mapToModel(const QModelIndex &index, const QAbstractItemModel *model);
    // Top-left point of a width x height rectangle placed in `corner` of `rect`.
    static QPoint pointByCornerAndSize(Qt::Corner corner, int width, int height, const QRect &rect);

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
    // Opens a link a notification's text carries (cards and pop-ups).
    void onLinkActivated(const QString &link);
    void onNotificationClicked(const Notification &notification);
    void onNotificationActionInvoked(const Notification &notification, const QString &actionId);
    void onNotificationClosed(const Notification &notification);
    void onJobControlActionInvoked(const Notification &notification, int action);
    void onJobNotificationSuspended(const Notification &notification);
    void onJobNotificationResumed(const Notification &notification);
    void onJobNotificationKill(const Notification &notification);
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
    // Keeps the group title centred against the back button.
    void updateVerticalSpacerNotificationsTitle();
    // Closes the window when it has nothing left to show.
    void tryNoNotificationsHide();
    void updateNotificationSettings();
    void updateNotificationBlockersSettings();
    // Opens one application's group in the list.
    void showGroupNotifications(const QModelIndex &index);
    // Returns the list from an open group to every notification.
    void showAllNotifications();
    // Closes every notification of the list, or of the open group.
    void clearNotifications();
    // Reports the counts to the system-wide list of sessions.
    void onNotificationsCountChanged();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private:
    // Puts the center on the session bus as "ru.morvelsys.vesk.Notifications"
    // and sends the first count report.
    void initDBus();
    void sendVeskNotificationCount();
    // Folds the model's count signals into one update per event-loop pass.
    void sendPostUpdateNotificationCount();
    void updateNotificationCount();
    void setTrayIconPicture(const QIcon &icon);
    // The header's title and the clear button's caption and count.
    void updateNotificationsInfo();
    // Full height of the primary screen at its top-right corner, the buttons
    // on the tray's side.
    void moveResize();
    // The window's style sheet and icons from the current desktop theme.
    void setupStyle();
    void updateFont();
    void updateWidgetForButtonsSize();
    // Theme files change in bursts; the style is reloaded once per burst.
    void onCurrentThemeChanged();
    void saveCurrentNotificationIndex(const QModelIndex &index);
    void restoreCurrentNotiticationIndex();
    // Closes a notification or, for a group, every closable child of it.
    void closeGroupNotify(const QModelIndex &index);
    // Fills the icon store for the current color theme and hands its icons to
    // the application, the tray and the buttons.
    void setupIcons();
    // Switches do-not-disturb on as the accepted dialog says and remembers the choice.
    void applyDoNotDisturbModeEnableDialog(const DoNotDisturbModeEnableDialog *dialog);
    // Holds do-not-disturb on while a blocker's condition lasts.
    void holdDoNotDisturbForBlocker();

    Ui_MainWindow *ui = nullptr;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    DBusServerThread *m_serverThread = nullptr;
    NotificationManager::Notifications *m_notificationsModel = nullptr;
    NotificationHintsStore *m_hintsStore = nullptr;
    NotificationProxyModel *m_notificationsProxyModel = nullptr;
    NotificationDelegate *m_delegate = nullptr;
    VeskThemeWatcher *m_themeWatcher = nullptr;
    QTimer *m_themeReloadTimer = nullptr;
    // The list's current row before a group was opened; -1 for none.
    int m_savedCurrentRow = -1;
    DoNotDisturbMode *m_doNotDisturbMode = nullptr;
    NotificationBlocker *m_notificationBlocker = nullptr;
    NotificationPopupScheduler *m_popupScheduler = nullptr;
    NotificationCounters *m_counters = nullptr;
    NotificationCountReporter *m_countReporter = nullptr;
    QAction *m_doNotDisturbAction = nullptr;
    bool m_unreadSignalPosted = false;
    bool m_storedSignalPosted = false;
    bool m_countUpdatePosted = false;
    // Whether a blocker switched do-not-disturb on and holds it.
    bool m_blockerHoldsDoNotDisturb = false;
    bool m_fullScreenBlocks = false;
    bool m_screenShareBlocks = false;
    // Deletes itself on close.
    QPointer<DoNotDisturbModeEnableDialog> m_doNotDisturbModeEnableDialog;
    int m_allUnreadNotificationsCount = 0;
    // Whether the window or one of its dialogs had the focus since it was last shown.
    bool m_focusedSinceShown = false;
};

// Whether an X focus event was caused by a pointer or keyboard grab; such
// events are kept from the window. `event` is an xcb event.
bool isGrabFocusEvent(const void *xcbEvent);
