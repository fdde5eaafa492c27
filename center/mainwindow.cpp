/*
 * Runs the notification center window and everything around it: a notification server on its own
 * thread feeds a NotificationManager model, a NotificationProxyModel chain presents it to the list
 * view and delegate, and a pop-up scheduler, tray icon with menu and do-not-disturb mode sit
 * beside it. Bursts of model count signals are folded by flags and short timers into one UI
 * refresh, one tray picture and D-Bus count reports. Whether a group is open is kept in one place
 * only: the visibility of the back button. The constructor's order matters (hints store, server
 * thread, model, proxy, style, tray, D-Bus last), and the destructor takes things down the other
 * way round, ending with the server thread.
 */
#include "mainwindow.h"

#include "iconloader.h"
#include "notificationcounters.h"
#include "notificationcountreporter.h"
#include "notificationdelegate.h"
#include "notificationlistview.h"
#include "trayiconchoice.h"
#include "ui_mainwindow.h"
#include "vesknotificationsadaptor.h"
#include <notificationblocker.h>
#include <notificationpopupscheduler.h>

#include <dbusserverthread.h>
#include <donotdisturbmode.h>
#include <donotdisturbmodeenabledialog.h>
#include <notificationcategoryproxymodel.h>
#include <notificationhintsstore.h>
#include <notificationproxymodel.h>
#include <notificationsortfilterproxymodel.h>
#include <notificationwidgetrender.h>
#include <resources.h>
#include <settings.h>
#include <stylehelper.h>
#include <veskcolortheme.h>
#include <veskcore.h>
#include <veskthemewatcher.h>
#include <veskutils.h>

#include <notificationmanager/notifications.h>

#include <KConcatenateRowsProxyModel>
#include <KLocalizedString>

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>

using NotificationManager::Notifications;

namespace {
// The desktop help of the program (F1 and the tray menu).
void openDesktopHelp()
{
    veskHelpShow(QString());
}

const char settingsShellProgram[] = "vesk-kcmshell5";
const char settingsModuleName[] = "vesk_kcm_notifications";
// Theme files are rewritten in bursts; the style is rebuilt once after one.
constexpr int themeReloadDelayMs = 100;
constexpr int noNotificationsHideDelayMs = 250;

// The style sheet of the window; %1 background, %2 text, %3 element hover,
// %4 a lighter and %5 a darker shade of the background.
const char styleSheetTemplate[] = R"(
#centralWidget { color: %2; background-color: %1; border-left: 1px solid %3; }
QLabel { color: %2; border: 0px hidden; }
QPushButton { border: 0px hidden; }
QPushButton:focus { border: 1px solid %2; }
#widgetForButtons { background-color: %5; color: %2; border: 1px solid %3; }
#pushButtonBack { border-radius: 2px; }
#pushButtonClear { color: %2; background-color: %4; border: 0px hidden; border-radius: 2px; }
#pushButtonClear:focus { border: 1px solid %2; }
#pushButtonSettings { color: %2; background-color: %5; qproperty-iconSize: 20px; border: 0px hidden; border-radius: 2px; }
#pushButtonSettings:focus { border: 1px solid %2; }
QListView { background-color: %1; color: %2; }
QListView::item, QListView::item:selected { border: 0px hidden; padding: 0px 0px 0px 0px; }
QListView::item:selected:active, QListView::item:selected:!active { background-color: %1; }
QListView::item:hover { border: 0px hidden; padding: 0px 0px 0px 0px; background-color: %1; color: %2; }
)";

bool isGroupIndex(const QModelIndex &index)
{
    return index.data(Notifications::IsGroupRole).toBool();
}
} // namespace

bool isGrabFocusEvent(const void *xcbEvent)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    // The high bit of response_type marks an event sent by another client; masking it off leaves
    // the event code, so sent and real focus events are treated alike.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) {
        return false;
    }
    // Focus-in and focus-out share one layout; the mode tells grab-caused changes apart.
    const auto *focusEvent = static_cast<const xcb_focus_in_event_t *>(xcbEvent);
    // Any mode but Normal (grab, ungrab, while grabbed) means the focus change comes from a
    // pointer or keyboard grab, such as a menu opening, rather than a real move of focus.
    return (focusEvent->mode & 0x3) != XCB_NOTIFY_MODE_NORMAL;
}

// Builds the whole center once; the window starts hidden and is only shown through show(), which
// also sizes and places it.
MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , ui(new Ui_MainWindow)
{
    // The program's configuration (and its file on first start) comes first,
    // then the colors of the desktop theme that cards are painted in.
    Settings::instance()->updateColorTheme();
    ui->setupUi(this);
    ui->labelNotificationsTitle->setContextMenuPolicy(Qt::NoContextMenu);
    // No group is open before the list has rows: the header starts that way.
    ui->pushButtonBack->hide();
    setProperty("_kde_no_window_grab", true);

    // Both shortcuts are window shortcuts, so they fire only while this window is active, not
    // while a pop-up or the settings shell is.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &MainWindow::hide);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &openDesktopHelp);

    // The window is sized to the primary screen's available area when shown, so any change to that
    // screen's geometry, or a different screen becoming primary, closes it rather than leave it
    // misplaced.
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        connect(primary, &QScreen::geometryChanged, this, &MainWindow::hide);
    }
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &MainWindow::hide);

    // The hints store must see each notification before the model does,
    // from the first one the server accepts.
    m_hintsStore = new NotificationHintsStore(this);
    m_hintsStore->start();

    // The thread has no parent; the destructor stops and deletes it by hand after the model is
    // gone.
    m_serverThread = new DBusServerThread(nullptr);
    m_serverThread->start(QThread::InheritPriority);
    m_serverThread->setPriority(QThread::HighPriority);
    // Blocks until the server side is ready, so the model created next has a server to connect to.
    m_serverThread->waitForInitialization();

    m_notificationsModel = new Notifications(nullptr);
    m_serverThread->emitNotificationsModelConnected();

    // The proxy builds the rest of the chain beneath itself: notifications
    // model -> category model -> sort/filter model -> flattening model -> proxy.
    m_notificationsProxyModel = new NotificationProxyModel(this);
    m_notificationsProxyModel->setSourceModel(m_notificationsModel);

    // All four counts can change on one insertion; each is routed to the same coalescing slot,
    // which posts a single refresh.
    for (auto countSignal : {&Notifications::countChanged,
                             &Notifications::activeNotificationsCountChanged,
                             &Notifications::unreadNotificationsCountChanged,
                             &Notifications::expiredNotificationsCountChanged}) {
        connect(m_notificationsModel, countSignal, this, &MainWindow::sendPostUpdateNotificationCount);
    }

    // Unread notifications and the per-application summaries, counted while
    // the window is closed; the tray icon shows the unread ones.
    m_counters = new NotificationCounters(m_notificationsModel, this);
    connect(m_notificationsModel, &QAbstractItemModel::rowsInserted, m_counters, &NotificationCounters::onRowsInserted);
    connect(m_notificationsModel, &QAbstractItemModel::rowsAboutToBeRemoved, m_counters, &NotificationCounters::onRowsAboutToBeRemoved);
    connect(m_notificationsModel, &QAbstractItemModel::dataChanged, m_counters, &NotificationCounters::onDataChanged);
    // The proxy's rows are not the notification model's: its changes (a
    // group that grew) are counted where the rows arrive, in the model.
    connect(m_counters, &NotificationCounters::unreadChanged, this, &MainWindow::updateTrayIcon);
    // Puts the list or the empty page, the clear button and the tray in line with the model before
    // any notification has arrived.
    updateNotificationCount();

    connect(ui->pushButtonBack, &QPushButton::clicked, this, &MainWindow::showAllNotifications);
    connect(ui->pushButtonClear, &QPushButton::clicked, this, &MainWindow::clearNotifications);
    connect(ui->pushButtonSettings, &QPushButton::clicked, this, &MainWindow::openSettings);

    // Start-up filters: expired notifications stay in history, dismissed ones do not, and every
    // urgency is shown; the blacklists stay empty until updateNotificationSettings applies the
    // stored ones.
    m_notificationsModel->setShowExpired(true);
    m_notificationsModel->setShowDismissed(false);
    m_notificationsModel->setShowNotifications(true);
    m_notificationsModel->setShowJobs(true);
    m_notificationsModel->setBlacklistedDesktopEntries({});
    m_notificationsModel->setBlacklistedNotifyRcNames({});
    m_notificationsModel->setUrgencies(Notifications::LowUrgency | Notifications::NormalUrgency | Notifications::CriticalUrgency);

    VeskNotifications::Settings *notifySettings = Settings::instance()->notify();
    // Queued, so the stored limit and blacklists are applied once the event loop runs, after the
    // whole constructor (blocker included) has finished; afterwards each settings change applies
    // them again.
    QMetaObject::invokeMethod(this, &MainWindow::updateNotificationSettings, Qt::QueuedConnection);
    connect(notifySettings, &NotificationManager::Settings::settingsChanged, this, &MainWindow::updateNotificationSettings);

    NotificationListView *list = ui->listViewNotifications;
    connect(list, &NotificationListView::linkActivated, this, &MainWindow::onLinkActivated);
    connect(list, &NotificationListView::clicked, this, &MainWindow::onNotificationClicked);
    connect(list, &NotificationListView::actionInvoked, this, &MainWindow::onNotificationActionInvoked);
    connect(list, &NotificationListView::closed, this, &MainWindow::onNotificationClosed);
    connect(list, &NotificationListView::jobControlActionInvoked, this, &MainWindow::onJobControlActionInvoked);
    // The delegate is built against the proxy before the list gets its model, so it is in place
    // for the first rows.
    m_delegate = new NotificationDelegate(list, m_notificationsProxyModel);
    list->setModel(m_notificationsProxyModel);
    list->setItemDelegate(m_delegate);

    m_doNotDisturbMode = new DoNotDisturbMode(notifySettings, this);
    connect(m_doNotDisturbMode, &DoNotDisturbMode::enabledChanged, this, &MainWindow::updateDisturbModeActionText);
    // A full-screen window or a shared screen holds do-not-disturb on, without
    // an on-screen message.
    m_notificationBlocker = new NotificationBlocker(this);
    updateNotificationBlockersSettings();
    // Each blocker condition is recorded separately; holdDoNotDisturbForBlocker decides from both
    // flags together.
    connect(m_notificationBlocker, &NotificationBlocker::fullScreenChanged, this, [this](bool active) {
        m_fullScreenBlocks = active;
        holdDoNotDisturbForBlocker();
    });
    connect(m_notificationBlocker, &NotificationBlocker::screenSharingChanged, this, [this](bool active) {
        m_screenShareBlocks = active;
        holdDoNotDisturbForBlocker();
    });

    // The pop-ups keep a notification model of their own.
    m_popupScheduler = new NotificationPopupScheduler(this);
    m_popupScheduler->setDoNotDisturbMode(m_doNotDisturbMode);
    connect(m_popupScheduler, &NotificationPopupScheduler::linkActivated, this, &MainWindow::onLinkActivated);
    // Locking the session also closes the center, so its contents are not left on screen.
    connect(m_popupScheduler, &NotificationPopupScheduler::sessionLockActivated, this, &MainWindow::hide);

    m_trayMenu = new QMenu(this);
    // The text is left empty here; updateDisturbModeActionText fills it in once the tray exists
    // and on every mode change.
    m_doNotDisturbAction = m_trayMenu->addAction(QString(), this, &MainWindow::toggleDisturbMode);
    m_trayMenu->addAction(i18n("&Settings"), this, &MainWindow::openSettings);
    m_trayMenu->addAction(i18n("&About program"), this, &openDesktopHelp);
    // The tray menu stays above the pop-ups.
    m_popupScheduler->addStackUnderWidget(m_trayMenu);

    // Fonts and style come before the button sizes, because the settings button is sized from the
    // clear button's measured height.
    updateFont();
    setupStyle();
    updateWidgetForButtonsSize();

    m_themeReloadTimer = new QTimer(this);
    m_themeReloadTimer->setSingleShot(true);
    m_themeReloadTimer->setInterval(themeReloadDelayMs);
    // Restyling also refreshes the counts, so the tray and clear button are redrawn with the new
    // theme.
    connect(m_themeReloadTimer, &QTimer::timeout, this, [this] {
        setupStyle();
        updateNotificationCount();
    });
    m_themeWatcher = new VeskThemeWatcher(nullptr);
    connect(m_themeWatcher, &VeskThemeWatcher::currentThemeChanged, this, &MainWindow::onCurrentThemeChanged);

    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setToolTip(i18n("Notifications center"));
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::iconActivated);
    // setupIcons was already run from setupStyle, when no tray existed and the tray picture was
    // skipped; now that the tray is there, the icons are loaded again and its picture is set.
    setupIcons();
    updateDisturbModeActionText();
    updateTrayIcon();
    updateTrayIconVisible();
    m_popupScheduler->setTrayIcon(m_trayIcon);

    ui->pushButtonBack->hide();
    // The title names an open group; with the full list there is none.
    ui->labelNotificationsTitle->clear();
    ui->labelNotificationsTitle->hide();

    // Last, so no D-Bus caller can reach the window before its model, counters and tray are built.
    initDBus();
}

void MainWindow::initDBus()
{
    const QString path = QStringLiteral("/ru/morvelsys/vesk/Notifications");
    auto *adaptor = new VeskNotificationsAdaptor(this);
    // The interface name is read from the adaptor's "D-Bus Interface" class info, so the object
    // path registration and the service name below use the same string as the adaptor declares.
    const QString interface = QString::fromLatin1(adaptor->metaObject()->classInfo(adaptor->metaObject()->indexOfClassInfo("D-Bus Interface")).value());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path, interface, this, QDBusConnection::ExportAdaptors)) {
        // qFatal ends the process: without the object or the service name the center cannot serve
        // anyone, for instance when another instance already owns the name.
        qFatal("Failed to register DBus object: path=\"%s\", interface=\"%s\"!", path.toLatin1().constData(), interface.toLatin1().constData());
    }
    if (!bus.registerService(interface)) {
        qFatal("Failed to register service \"%s\"!", interface.toLatin1().constData());
    }
    m_countReporter = new NotificationCountReporter(this);
    // Both count signals lead to one report carrying both numbers, so a listener always gets a
    // consistent pair.
    connect(this, &MainWindow::allUnreadNotificationsCountChanged, this, &MainWindow::onNotificationsCountChanged);
    connect(this, &MainWindow::allStoredNotificationsCountChanged, this, &MainWindow::onNotificationsCountChanged);
    sendVeskNotificationCount();
}

void MainWindow::onNotificationsCountChanged()
{
    sendVeskNotificationCount();
}

void MainWindow::sendVeskNotificationCount()
{
    // Stored means active plus expired notifications; the unread figure is the one last taken from
    // the counters.
    m_countReporter->report(allNotificationsCount(), m_allUnreadNotificationsCount);
}

MainWindow::~MainWindow()
{
    // What a blocker holds ends with the program, not in the stored settings.
    m_fullScreenBlocks = false;
    m_screenShareBlocks = false;
    // With both flags false, a do-not-disturb state that a blocker switched on is switched off
    // again before the mode object goes away.
    holdDoNotDisturbForBlocker();
    // The dialog is a top-level window of its own.
    delete m_doNotDisturbModeEnableDialog;
    // Pop-ups stop before the server they show notifications of.
    delete m_popupScheduler;
    m_popupScheduler = nullptr;
    delete ui;
    ui = nullptr;
    delete m_themeWatcher;
    m_themeWatcher = nullptr;
    // The chain goes before the model it stands on.
    delete m_notificationsProxyModel;
    m_notificationsProxyModel = nullptr;
    delete m_notificationsModel;
    // The server thread is stopped in steps: its side is wound down while the event loop still
    // runs, then the loop is told to quit, then the thread is joined before it is deleted.
    if (m_serverThread) {
        m_serverThread->waitForDeinitialization();
        m_serverThread->quit();
        m_serverThread->wait();
        delete m_serverThread;
    }
}

int MainWindow::allNotificationsCount() const
{
    // Dismissed notifications are filtered out of the model, so only these two counts make up what
    // the center stores.
    return m_notificationsModel->activeNotificationsCount() + m_notificationsModel->expiredNotificationsCount();
}

QScreen *MainWindow::screen() const
{
    // Placement always uses the primary screen, wherever the window happens to be.
    return QGuiApplication::primaryScreen();
}

int MainWindow::getAllUnreadNotificationsCount() const
{
    return m_allUnreadNotificationsCount;
}

int MainWindow::getAllStoredNotificationsCount() const
{
    return allNotificationsCount();
}

QVariantList MainWindow::getCategoryUnreadNotificationsList() const
{
    return m_counters->categoryUnreadList();
}

QVariantList MainWindow::getCategoryStoredNotificationsList() const
{
    return m_counters->categoryStoredList();
}

NotificationManager::Notifications *MainWindow::notificationsModel() const
{
    return m_notificationsModel;
}

NotificationProxyModel *MainWindow::notificationsProxyModel() const
{
    return m_notificationsProxyModel;
}

QSystemTrayIcon *MainWindow::trayIcon() const
{
    return m_trayIcon;
}

DoNotDisturbMode *MainWindow::doNotDisturbMode() const
{
    return m_doNotDisturbMode;
}

NotificationPopupScheduler *MainWindow::popupScheduler() const
{
    return m_popupScheduler;
}

DoNotDisturbModeEnableDialog *MainWindow::doNotDisturbModeEnableDialog() const
{
    return m_doNotDisturbModeEnableDialog;
}

QMenu *MainWindow::trayMenu() const
{
    return m_trayMenu;
}

void MainWindow::show()
{
    // Opening the center marks everything read before it is placed and shown.
    m_counters->clearUnread();
    moveResize();
    QMainWindow::show();
}

void MainWindow::hide()
{
    // Closing the window returns to the full list and leaves nothing unread.
    showAllNotifications();
    QMainWindow::hide();
}

void MainWindow::updateTrayIcon()
{
    // setupIcons and the settings slot can call this before the tray icon exists; then there is
    // nothing to update.
    if (!m_trayIcon) {
        return;
    }
    const int total = m_counters->unreadCount();
    // Changes are folded together: the first change posts one signal 50 ms later and later changes
    // only update the value. Three arrivals within 10 ms thus emit a single signal with the final
    // count.
    if (total != m_allUnreadNotificationsCount) {
        m_allUnreadNotificationsCount = total;
        if (!m_unreadSignalPosted) {
            m_unreadSignalPosted = true;
            QTimer::singleShot(50, this, &MainWindow::onUnreadNotificationsCountChanged);
        }
    }
    // With the alert setting on, the tray shows the plain or do-not-disturb picture and never the
    // numbered one.
    const int alert = Settings::instance()->notify()->ignoreAlertSystemTrayIcon() ? 0 : total;
    setTrayIconPicture(TrayIconChoice::icon(m_doNotDisturbMode->isEnabled(), alert));
}

void MainWindow::setTrayIconPicture(const QIcon &icon)
{
    // Bursts of notifications ask for the same picture many times over;
    // the tray repaints only for a new one.
    if (m_trayIcon->icon().cacheKey() != icon.cacheKey()) {
        m_trayIcon->setIcon(icon);
    }
}

void MainWindow::updateTrayIconVisible()
{
    if (!m_trayIcon) {
        return;
    }
    // Only when the setting asks for it and nothing is stored does the tray icon disappear;
    // otherwise it stays visible.
    const bool hidden = Settings::instance()->notify()->hideNoNotificationsSystemTrayIcon() && allNotificationsCount() < 1;
    m_trayIcon->setVisible(!hidden);
}

void MainWindow::updateDisturbModeActionText()
{
    const bool enabled = m_doNotDisturbMode->isEnabled();
    m_doNotDisturbAction->setText(enabled ? i18n("&Disable do not disturb mode") : i18n("&Enable do not disturb mode..."));
    if (m_trayIcon) {
        // The alert number here is the unread count itself, whatever the alert setting.
        setTrayIconPicture(TrayIconChoice::icon(enabled, m_allUnreadNotificationsCount));
    }
}

void MainWindow::onUnreadNotificationsCountChanged()
{
    // The flag is cleared before emitting so that a change made by a receiver posts a fresh
    // signal.
    m_unreadSignalPosted = false;
    Q_EMIT allUnreadNotificationsCountChanged(m_allUnreadNotificationsCount);
}

void MainWindow::onStoredNotificationsCountChanged()
{
    m_storedSignalPosted = false;
    Q_EMIT allStoredNotificationsCountChanged(allNotificationsCount());
}

void MainWindow::sendPostUpdateNotificationCount()
{
    // Every count signal from one model change lands here; only the first one posts work, and the
    // rest are absorbed until updateNotificationCount runs.
    if (m_countUpdatePosted) {
        return;
    }
    m_countUpdatePosted = true;
    if (!m_storedSignalPosted) {
        m_storedSignalPosted = true;
        // The stored-count signal for D-Bus is delayed 50 ms so a burst yields one report; the UI
        // refresh below waits only until control returns to the event loop.
        QTimer::singleShot(50, this, &MainWindow::onStoredNotificationsCountChanged);
    }
    QTimer::singleShot(0, this, &MainWindow::updateNotificationCount);
}

void MainWindow::updateNotificationCount()
{
    // Cleared first, so a count change during this refresh posts another refresh instead of being
    // lost.
    m_countUpdatePosted = false;
    // An open group whose rows all went (closed by their sender, expired,
    // or dissolved) leaves the list on every notification.
    if (isGroupOpened() && !m_notificationsProxyModel->currentGroup().isValid()) {
        showAllNotifications();
    }
    if (allNotificationsCount() < 1) {
        // Page 1 of the stacked widget is shown when nothing is stored, page 0 while there is a
        // list.
        ui->stackedWidgetNotifications->setCurrentIndex(1);
        if (isVisible()) {
            // The window does not close at once: tryNoNotificationsHide checks again 250 ms later,
            // when a new notification or an opened group may have changed things.
            QTimer::singleShot(noNotificationsHideDelayMs, this, &MainWindow::tryNoNotificationsHide);
        }
    } else {
        ui->stackedWidgetNotifications->setCurrentIndex(0);
    }
    // count() covers all rows, jobs included; only when it is zero are the unread counts dropped
    // and the tray redrawn.
    if (m_notificationsModel->count() == 0) {
        m_counters->clearUnread();
        updateTrayIcon();
    }
    updateNotificationsInfo();
    updateTrayIconVisible();
}

void MainWindow::updateNotificationsInfo()
{
    int count = 0;
    if (isGroupOpened()) {
        // Active jobs cannot be cleared, so they are left out of the clear button's number: a
        // group of 5 rows with 1 active job shows 4.
        count = m_notificationsProxyModel->rowCount() - m_notificationsProxyModel->activeJobsCountCurrentGroup();
        const QPersistentModelIndex group = m_notificationsProxyModel->currentGroup();
        // The group's application name, with whitespace runs collapsed, titles the list; a group
        // already gone falls back to a generic title.
        ui->labelNotificationsTitle->setText(group.isValid() ? group.data(Notifications::ApplicationNameRole).toString().simplified() : i18n("Notifications"));
        ui->labelNotificationsTitle->show();
        ui->pushButtonClear->setText(i18n("Clear group notifications"));
    } else {
        count = allNotificationsCount() - m_notificationsModel->activeJobsCount();
        ui->labelNotificationsTitle->clear();
        ui->labelNotificationsTitle->hide();
        ui->pushButtonClear->setText(i18n("Clear all"));
    }
    ui->pushButtonClear->setCount(count);
    ui->pushButtonClear->setCounterVisible(count != 0);
    // With nothing clearable the button, number and all, is hidden.
    ui->pushButtonClear->setVisible(count != 0);
    updateVerticalSpacerNotificationsTitle();
}

void MainWindow::tryNoNotificationsHide()
{
    // Checked anew because the state may have changed since the hide was scheduled.
    if (!isGroupOpened() && allNotificationsCount() == 0) {
        hide();
    }
}

// Moves the title down so the middle of its letters lines up with the middle of the back button.
// Example: button 32 px high gives 16; leading 0, descent 4 and a cap height of 10 give 0 + 4 + 5
// = 9, so the spacer is 7 px. A negative result becomes 0.
void MainWindow::updateVerticalSpacerNotificationsTitle()
{
    const QString title = ui->labelNotificationsTitle->text();
    if (title.isEmpty()) {
        return;
    }
    const QFontMetrics metrics(ui->labelNotificationsTitle->font());
    // Capital letters stand taller than lowercase ones, so a title with any capital is centered on
    // the cap height, otherwise on the x-height.
    const bool hasUpper = std::any_of(title.cbegin(), title.cend(), [](QChar c) { return c.isUpper(); });
    const int letterHeight = hasUpper ? int(metrics.capHeight()) : metrics.xHeight();
    const int height = std::max(ui->pushButtonBack->height() / 2 - (metrics.leading() + metrics.descent() + letterHeight / 2), 0);
    ui->verticalSpacerNotificationsTitle->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Minimum);
    ui->verticalLayoutNotificationsTitle->invalidate();
}

bool MainWindow::isGroupOpened() const
{
    // ui is null once the destructor has deleted it; then no group counts as open.
    return ui && !ui->pushButtonBack->isHidden();
}

int MainWindow::GetMaxPopupCountOnPrimaryScreen() const
{
    return m_popupScheduler ? m_popupScheduler->maxPopupCountByScreenHeight() : 0;
}

// Walks an index down the proxy chain until it belongs to the given model.
// KConcatenateRowsProxyModel is no QAbstractProxyModel, so it needs its own branch. An invalid
// index, or a model in the chain that is neither kind, yields an invalid index, as does a target
// model that is not in the chain.
QModelIndex MainWindow::mapToModel(const QModelIndex &index, const QAbstractItemModel *model)
{
    QModelIndex resolved = index;
    while (resolved.isValid() && resolved.model() != model) {
        if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(resolved.model())) {
            resolved = proxy->mapToSource(resolved);
        } else if (const auto *concat = qobject_cast<const KConcatenateRowsProxyModel *>(resolved.model())) {
            resolved = concat->mapToSource(resolved);
        } else {
            return QModelIndex();
        }
    }
    return resolved;
}

QPoint MainWindow::pointByCornerAndSize(Qt::Corner corner, int width, int height, const QRect &rect)
{
    switch (corner) {
    case Qt::TopLeftCorner:
        return rect.topLeft();
    case Qt::TopRightCorner:
        // The point is the top-left corner of a width by height box flush with that corner.
        // Example: rect from 0 to 1919 wide and width 400 gives x = 1919 - 399 = 1520, so the
        // window covers 1520 to 1919.
        return QPoint(rect.right() - (width - 1), rect.top());
    case Qt::BottomLeftCorner:
        return QPoint(rect.left(), rect.bottom() - (height - 1));
    case Qt::BottomRightCorner:
        return QPoint(rect.right() - (width - 1), rect.bottom() - (height - 1));
    }
    return rect.topLeft();
}

void MainWindow::moveResize()
{
    QScreen *primary = screen();
    if (!primary) {
        return;
    }
    const QRect avail = primary->availableGeometry();
    const QSize hint = minimumSizeHint();
    // A percentage of the available width: 25 on a 1920 px screen gives 480 px.
    const int preferredWidth = qRound(avail.width() * Settings::instance()->preferredWidthPercentage() / 100.0);
    // The preferred width goes through two fixSize steps, first against the window's own minimum
    // and maximum width, then against its size hint and the available width.
    const int width = VeskUtils::fixSize(VeskUtils::fixSize(preferredWidth, minimumWidth(), maximumWidth()), hint.width(), avail.width());
    // The window always takes the full available height, fixed, at the top right of the available
    // area.
    const int height = VeskUtils::fixSize(avail.height(), hint.height(), avail.height());
    setFixedSize(width, height);
    move(pointByCornerAndSize(Qt::TopRightCorner, width, height, avail));
    if (!avail.isValid()) {
        return;
    }
    // The buttons sit on the side of the screen the tray is on. Our own
    // tray icon tells where the tray is when the panel has placed it.
    const QRect trayGeometry = m_trayIcon && m_trayIcon->isVisible() ? m_trayIcon->geometry() : QRect();
    // A tray geometry counts as a placement only if it is valid, wider than one pixel and on the
    // primary screen; otherwise the position is judged from the available area alone.
    const bool trayPlaced = trayGeometry.isValid() && trayGeometry.width() > 1 && primary->geometry().intersects(trayGeometry);
    const VeskUtils::TrayIconPosition position =
        trayPlaced ? VeskUtils::trayIconPosition(primary->geometry(), trayGeometry.center()) : VeskUtils::trayIconPosition(avail);
    const bool buttonsOnTop = position == VeskUtils::TopLeft || position == VeskUtils::Top || position == VeskUtils::TopRight;
    QBoxLayout *layout = ui->verticalLayoutCentral;
    // Buttons go first in the layout for a tray along the top and last otherwise; insertWidget
    // with -1 appends them at the end.
    const int wanted = buttonsOnTop ? 0 : layout->count() - 1;
    if (layout->indexOf(ui->widgetForButtons) != wanted) {
        layout->removeWidget(ui->widgetForButtons);
        layout->insertWidget(buttonsOnTop ? 0 : -1, ui->widgetForButtons);
    }
}

void MainWindow::showGroupNotifications(const QModelIndex &index)
{
    // Only one level of groups exists: a second open request while a group is shown is ignored.
    if (isGroupOpened()) {
        return;
    }
    saveCurrentNotificationIndex(ui->listViewNotifications->currentIndex());
    m_notificationsProxyModel->showGroupNotifications(index);
    // The proxy did not open a group for this index, so the saved row is dropped and the header
    // stays as it was.
    if (!m_notificationsProxyModel->currentGroup().isValid()) {
        m_savedCurrentRow = -1;
        return;
    }
    ui->pushButtonBack->show();
    updateNotificationsInfo();
    ui->listViewNotifications->scrollToTop();
}

void MainWindow::showAllNotifications()
{
    // The unread count is zeroed and announced at once, not through the delayed signal, even when
    // no group is open; hide and the tray click pass through here.
    if (m_allUnreadNotificationsCount != 0) {
        m_allUnreadNotificationsCount = 0;
        Q_EMIT allUnreadNotificationsCountChanged(0);
    }
    if (!isGroupOpened()) {
        return;
    }
    // The back button is hidden first, since it is what marks a group as open for the calls that
    // follow.
    ui->pushButtonBack->hide();
    m_notificationsProxyModel->showAllNotifications();
    restoreCurrentNotiticationIndex();
    updateNotificationsInfo();
}

void MainWindow::saveCurrentNotificationIndex(const QModelIndex &index)
{
    m_savedCurrentRow = index.isValid() ? index.row() : -1;
}

void MainWindow::restoreCurrentNotiticationIndex()
{
    if (m_savedCurrentRow >= 0) {
        // The saved row is clamped to the list's last row: row 7 with 5 rows left becomes row 4.
        // An empty list gives -1, an invalid index, and nothing is restored.
        const int row = std::min(m_savedCurrentRow, m_notificationsProxyModel->rowCount() - 1);
        const QModelIndex index = m_notificationsProxyModel->index(row, 0);
        if (index.isValid()) {
            NotificationListView *list = ui->listViewNotifications;
            list->scrollTo(index, QAbstractItemView::EnsureVisible);
            list->setCurrentIndex(index);
            // The current index stays for keyboard navigation, but no row is shown as selected.
            list->clearSelection();
        }
    }
    m_savedCurrentRow = -1;
}

void MainWindow::onNotificationClicked(const Notification &notification)
{
    const QModelIndex index = notification.index();
    if (!index.isValid()) {
        return;
    }
    if (notification.isGroup()) {
        showGroupNotifications(index);
        return;
    }
    // A notification without a default action does nothing when clicked; only its close button
    // removes it.
    if (!notification.hasDefaultAction()) {
        return;
    }
    m_notificationsModel->invokeDefaultAction(index);
    // After the action, the notification is removed the same way as through its close button,
    // counters included.
    onNotificationClosed(notification);
}

void MainWindow::onNotificationActionInvoked(const Notification &notification, const QString &actionId)
{
    const QModelIndex index = notification.index();
    if (!index.isValid()) {
        return;
    }
    m_notificationsModel->invokeAction(index, actionId);
    onNotificationClosed(notification);
}

void MainWindow::onNotificationClosed(const Notification &notification)
{
    const QModelIndex index = notification.index();
    if (!index.isValid()) {
        return;
    }
    // The category counts are updated while the row still exists and can be read.
    m_counters->removeCategoryStored(notification.proxyIndex());
    if (isGroupOpened() && m_notificationsProxyModel->rowCount() == 2) {
        // Closing one of the last two entries of a group dissolves it: back
        // to the full list.
        closeGroupNotify(index);
        showAllNotifications();
    } else if (!notification.isGroup()) {
        m_notificationsModel->close(index);
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        closeGroupNotify(notification.proxyIndex());
        QApplication::restoreOverrideCursor();
    }
}

void MainWindow::closeGroupNotify(const QModelIndex &index)
{
    // Groups are closed through their children; only leaves are closed in the model.
    if (isGroupIndex(index)) {
        // The group index is mapped to the category model, where a group's children are its rows.
        const QAbstractItemModel *categoryModel = m_notificationsProxyModel->sortFilterModel()->categoryModel();
        const QModelIndex group = mapToModel(index, categoryModel);
        if (!group.isValid()) {
            qWarning("Failed to find model index for this item");
            return;
        }
        // Closing a finished job removes its row at once, and a group of
        // two may dissolve meanwhile: the children are taken first.
        QList<QPersistentModelIndex> children;
        for (int row = categoryModel->rowCount(group) - 1; row >= 0; --row) {
            children.append(QPersistentModelIndex(categoryModel->index(row, 0, group)));
        }
        for (const QPersistentModelIndex &child : qAsConst(children)) {
            // A child can already be gone when its turn comes; its persistent index is then
            // invalid and it is skipped.
            if (child.isValid()) {
                closeGroupNotify(child);
            }
        }
        return;
    }
    const int type = index.data(Notifications::TypeRole).toInt();
    // Only closable notifications and jobs are closed; other rows, and entries that may not be
    // closed, stay.
    if (index.data(Notifications::ClosableRole).toBool() && (type == Notifications::NotificationType || type == Notifications::JobType)) {
        m_notificationsModel->close(index);
    }
}

void MainWindow::clearNotifications()
{
    // Closing many entries one by one can take a while, so a wait cursor is shown until the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (isGroupOpened()) {
        const QPersistentModelIndex group = m_notificationsProxyModel->currentGroup();
        if (group.isValid()) {
            m_counters->removeCategoryStored(group);
            closeGroupNotify(group);
        }
        showAllNotifications();
    } else {
        // Children before their parents: a group is visited once its rows are closed.
        QList<QPersistentModelIndex> items;
        VeskUtils::iterate(ui->listViewNotifications, [&items](const QModelIndex &index, int) { items.append(QPersistentModelIndex(index)); });
        for (const QPersistentModelIndex &item : qAsConst(items)) {
            if (item.isValid()) {
                closeGroupNotify(item);
            }
        }
        // The per-category counts are cleared once for the whole list instead of entry by entry.
        m_counters->clearCategoryStored();
        showAllNotifications();
    }
    QApplication::restoreOverrideCursor();
}

void MainWindow::onJobControlActionInvoked(const Notification &notification, int action)
{
    // Any other action value is ignored.
    switch (action) {
    case SuspendJobAction:
        onJobNotificationSuspended(notification);
        break;
    case ResumeJobAction:
        onJobNotificationResumed(notification);
        break;
    case KillJobAction:
        onJobNotificationKill(notification);
        break;
    default:
        break;
    }
}

void MainWindow::onJobNotificationSuspended(const Notification &notification)
{
    // Job controls act only on job notifications; for other kinds they do nothing.
    if (notification.isJob()) {
        m_notificationsModel->suspendJob(notification.index());
    }
}

void MainWindow::onJobNotificationResumed(const Notification &notification)
{
    if (notification.isJob()) {
        m_notificationsModel->resumeJob(notification.index());
    }
}

void MainWindow::onJobNotificationKill(const Notification &notification)
{
    if (notification.isJob()) {
        m_notificationsModel->killJob(notification.index());
    }
}

void MainWindow::updateNotificationSettings()
{
    const VeskNotifications::Settings *settings = Settings::instance()->notify();
    // Limit and history blacklists are read anew from the settings each time and replace the ones
    // set before.
    m_notificationsProxyModel->setNotificationsLimit(settings->notificationsLimit());
    m_notificationsModel->setBlacklistedDesktopEntries(settings->historyBlacklistedApplications());
    m_notificationsModel->setBlacklistedNotifyRcNames(settings->historyBlacklistedServices());
    updateTrayIcon();
    updateTrayIconVisible();
    updateNotificationBlockersSettings();
}

void MainWindow::setupStyle()
{
    // Reloads the desktop's colors before reading the theme, so a theme change takes effect here.
    Settings::instance()->updateColorTheme();
    const VeskColorTheme theme = Settings::instance()->colorTheme();
    const QColor background(theme.backgroundColor());
    const QColor lighter = StyleHelper::colorLigher(background, 0.06, 1, 0.1, 0.9);
    QColor darker = StyleHelper::colorDarker(background, 0.06, 1, 0.1, 0.9);
    // On the bright theme the darker shade is replaced by a fixed theme color.
    if (background == QColor(VeskColorTheme::statMorvelBrightThemeBackgroundColor())) {
        darker = QColor(VeskColorTheme::statNonCriticalNotificationsColor());
    }
    setStyleSheet(
        QString::fromLatin1(styleSheetTemplate).arg(theme.backgroundColor(), theme.textColor(), theme.elementHoverColor(), lighter.name(), darker.name()));
    ui->labelNotificationsTitle->setStyleSheet(QStringLiteral("color: %1").arg(theme.textColor()));
    setupIcons();
    // Cards are painted in the theme's colors and measured anew.
    if (m_delegate) {
        m_delegate->forgetMeasuredCards();
        ui->listViewNotifications->doItemsLayout();
    }
    ui->listViewNotifications->viewport()->update();
    updateVerticalSpacerNotificationsTitle();
}

void MainWindow::onCurrentThemeChanged()
{
    // The timer is not restarted while running, so a burst of changes at 0, 30 and 80 ms gives one
    // reload at 100 ms, counted from the first change.
    if (!m_themeReloadTimer->isActive()) {
        m_themeReloadTimer->start();
    }
}

void MainWindow::updateFont()
{
    const QFont windowFont = font();
    // The title and clear button use the window font slightly scaled, and the counter a bold,
    // smaller copy; all follow the window font when it changes.
    ui->labelNotificationsTitle->setFont(StyleHelper::fontScaled(windowFont, 0.975));
    ui->pushButtonClear->setFont(StyleHelper::fontScaled(windowFont, 0.975));
    QFont bold = windowFont;
    bold.setWeight(QFont::Bold);
    ui->pushButtonClear->setCounterFont(StyleHelper::fontScaled(bold, 0.825));
    if (m_delegate) {
        m_delegate->updateSortSectionNameLabelHeight();
    }
}

void MainWindow::updateWidgetForButtonsSize()
{
    ui->pushButtonClear->adjustSize();
    const int height = ui->pushButtonClear->height();
    // The settings button keeps the clear button's height and is 10 px wider than high: a 28 px
    // clear button gives 38 by 28.
    ui->pushButtonSettings->setFixedSize(height + 10, height);
}

void MainWindow::activateWindow()
{
    // An activation request only shows the window, which also marks everything read and places it;
    // the base activateWindow is not called.
    show();
}

void MainWindow::execArgAction(MainWindow::ArgAction argAction)
{
    switch (argAction) {
    case Show:
        show();
        break;
    case Hide:
        hide();
        break;
    case SwitchVisible:
        if (isVisible()) {
            hide();
        } else {
            show();
        }
        break;
    case OnDoNotDisturbMode:
        // The plain actions act only when the mode would change; the interactive ones go through
        // toggleDisturbMode and may open the dialog.
        if (!m_doNotDisturbMode->isEnabled()) {
            m_doNotDisturbMode->permanentEnable(true);
        }
        break;
    case OffDoNotDisturbMode:
        if (m_doNotDisturbMode->isEnabled()) {
            m_doNotDisturbMode->disable(true);
        }
        break;
    case SwitchDoNotDisturbMode:
        if (m_doNotDisturbMode->isEnabled()) {
            m_doNotDisturbMode->disable(true);
        } else {
            m_doNotDisturbMode->permanentEnable(true);
        }
        break;
    case InteractiveOnDoNotDisturbMode:
        // Only when the mode is off, since toggling while it is on would turn it off.
        if (!m_doNotDisturbMode->isEnabled()) {
            toggleDisturbMode();
        }
        break;
    case InteractiveSwitchDoNotDisturbMode:
        toggleDisturbMode();
        break;
    default:
        break;
    }
}

NotificationBlocker *MainWindow::notificationBlocker() const
{
    return m_notificationBlocker;
}

void MainWindow::updateNotificationBlockersSettings()
{
    if (!m_notificationBlocker) {
        return;
    }
    const VeskNotifications::Settings *settings = Settings::instance()->notify();
    // The blocker watches full screen and screen sharing only where the settings ask for it.
    m_notificationBlocker->setEnabledFullScreenBlocker(settings->doNotDistrubOnFullScreenMode());
    m_notificationBlocker->setEnabledScreenShareBlocker(settings->doNotDistrubOnScreenShare());
}

void MainWindow::holdDoNotDisturbForBlocker()
{
    // A blocker gives back only what it took: do-not-disturb that was on
    // before the full-screen window or the screen share stays on after it,
    // and it stays on while either condition lasts.
    const bool active = m_fullScreenBlocks || m_screenShareBlocks;
    if (active) {
        // Example: mode off, full screen starts, so the mode is switched on and held; screen
        // sharing then starts and nothing happens; full screen ends while sharing still runs,
        // nothing; sharing ends and the mode is switched off. Had the user turned it on first, it
        // is never held and is left on.
        if (!m_blockerHoldsDoNotDisturb && !m_doNotDisturbMode->isEnabled()) {
            setDoNotDisturbPermanent(true);
            m_blockerHoldsDoNotDisturb = true;
        }
    } else if (m_blockerHoldsDoNotDisturb) {
        m_blockerHoldsDoNotDisturb = false;
        setDoNotDisturbPermanent(false);
    }
}

// This path passes false to the mode, while the tray menu, the command-line actions and the dialog
// pass true.
void MainWindow::setDoNotDisturbPermanent(bool activateEvent)
{
    if (activateEvent) {
        m_doNotDisturbMode->permanentEnable(false);
    } else {
        m_doNotDisturbMode->disable(false);
    }
}

void MainWindow::toggleDisturbMode()
{
    if (m_doNotDisturbMode->isEnabled()) {
        m_doNotDisturbMode->disable(true);
        return;
    }
    // A second request brings the dialog it points at to the front rather than opening another.
    if (m_doNotDisturbModeEnableDialog) {
        m_doNotDisturbModeEnableDialog->raise();
        m_doNotDisturbModeEnableDialog->activateWindow();
        m_doNotDisturbModeEnableDialog->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A parentless dialog that deletes itself on close and is preset with the time choice used
    // last; the mode changes only if it is accepted.
    auto *dialog = new DoNotDisturbModeEnableDialog(nullptr);
    // Locking the session answers the question with "no".
    connect(m_popupScheduler, &NotificationPopupScheduler::sessionLockActivated, dialog, &QDialog::reject);
    dialog->setTimeVariant(Settings::instance()->currentDoNotDisturbModeEnableTimeVariant());
    dialog->setTimeInterval(Settings::instance()->currentDoNotDisturbModeEnableTimeInterval());
    dialog->setModal(false);
    dialog->setWindowFlag(Qt::SubWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { applyDoNotDisturbModeEnableDialog(dialog); });
    m_doNotDisturbModeEnableDialog = dialog;
    dialog->adjustWidthByWindowTitle();
    dialog->show();
}

void MainWindow::applyDoNotDisturbModeEnableDialog(const DoNotDisturbModeEnableDialog *dialog)
{
    switch (dialog->timeVariant()) {
    case DoNotDisturbModeEnableDialog::Permanent:
        m_doNotDisturbMode->permanentEnable(true);
        break;
    case DoNotDisturbModeEnableDialog::Interval:
        // The end time is now plus the chosen interval: 1800000 ms gives thirty minutes from now.
        m_doNotDisturbMode->enableByUntil(m_doNotDisturbMode->currentDateTime().addMSecs(dialog->msec()));
        break;
    case DoNotDisturbModeEnableDialog::UntilApplicationRestart:
        m_doNotDisturbMode->enableByCurrentSession();
        break;
    }
    // The choice is stored so the next dialog opens with it.
    Settings::instance()->setCurrentDoNotDisturbModeEnableTimeVariant(dialog->timeVariant());
    Settings::instance()->setCurrentDoNotDisturbModeEnableTimeInterval(dialog->timeInterval());
}

void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain activation toggles the window; the context menu is handled by the tray itself.
    if (reason != QSystemTrayIcon::Trigger) {
        return;
    }
    if (isHidden()) {
        showAllNotifications();
        show();
    } else {
        hide();
    }
}

void MainWindow::onFocusWindowChanged(QWindow *focusWindow)
{
    const QWindow *ownWindow = windowHandle();
    if (!ownWindow || !isVisible()) {
        return;
    }
    // Focus on the window itself or on a dialog it owns counts as being in the window and keeps it
    // open.
    if (focusWindow && (focusWindow == ownWindow || focusWindow->transientParent() == ownWindow)) {
        m_focusedSinceShown = true;
        return;
    }
    // Focus can only move away once the window (or one of its dialogs) had
    // it: a focus change that arrives before that is a late report of an
    // earlier hide, and must not close the window that was just opened.
    if (m_focusedSinceShown) {
        hide();
    }
}

void MainWindow::setupIcons()
{
    // The icon store is filled for the current theme before anything reads from it; everything
    // below takes its icons from there.
    IconLoader::load(Settings::instance()->colorTheme());
    QApplication::setWindowIcon(Resources::appIcon());
    setWindowIcon(Resources::appIcon());
    updateTrayIcon();
    ui->pushButtonBack->setIcon(Resources::arrowBackIcon());
    ui->pushButtonSettings->setIcon(Resources::settingsIcon());
}

void MainWindow::openSettings()
{
    // The shell on the user's PATH; failing that, the one installed beside
    // this program (an installation under a prefix that PATH does not name).
    QString shell = QStandardPaths::findExecutable(QString::fromLatin1(settingsShellProgram));
    if (shell.isEmpty()) {
        // Searching only the program's own directory.
        shell = QStandardPaths::findExecutable(QString::fromLatin1(settingsShellProgram), {QCoreApplication::applicationDirPath()});
    }
    if (shell.isEmpty()) {
        qWarning("The settings shell %s is not installed!", settingsShellProgram);
        return;
    }
    // Started detached, so the settings shell runs on its own and is not ended with this program.
    QProcess::startDetached(shell, {QString::fromLatin1(settingsModuleName)});
}

void MainWindow::setVisible(bool visible)
{
    // While the center is open it shows every notification: no pop-ups, and
    // rows that arrive meanwhile never get one.
    m_counters->setWindowVisible(visible);
    if (m_popupScheduler) {
        m_popupScheduler->setIsInhibited(visible);
        if (visible) {
            // Pop-ups still on screen are closed when the center opens, since the list already
            // shows them.
            m_popupScheduler->dismissAll();
        }
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::onLinkActivated(const QString &link)
{
    // Links come from any application's text: only what a browser, a mail
    // program or a file manager opens is handed on.
    const QUrl url(link, QUrl::StrictMode);
    // The list is built once and compared without regard to case, so "HTTPS" is accepted like
    // "https".
    static const QStringList schemes {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("ftp"), QStringLiteral("file")};
    if (!url.isValid() || !schemes.contains(url.scheme(), Qt::CaseInsensitive)) {
        // Only the first 200 characters go to the log, however long the link is.
        qWarning("Refused to open link: \"%s\"!", qPrintable(link.left(200)));
        return;
    }
    QDesktopServices::openUrl(url);
}

bool MainWindow::event(QEvent *event)
{
    // The base class handles the event first, so font() already returns the new font when the
    // dependent fonts and sizes are redone.
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::FontChange && ui) {
        updateFont();
        updateWidgetForButtonsSize();
    }
    return result;
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // Only the mouse's back button with no modifiers leaves an open group; the event still goes on
    // to the base class.
    if (event->button() == Qt::BackButton && event->modifiers() == Qt::NoModifier && isGroupOpened()) {
        showAllNotifications();
        event->accept();
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Backspace with no modifiers leaves an open group and stops there; every other key goes to
    // the base class.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier && isGroupOpened()) {
        showAllNotifications();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window never quits the program: the close is refused and the window hidden,
    // while the tray keeps running.
    event->ignore();
    hide();
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Each show starts without focus, so onFocusWindowChanged does not hide the window on a stale
    // report from before.
    m_focusedSinceShown = false;
    QMainWindow::showEvent(event);
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // Returning true marks grab-caused focus events as handled, so Qt never processes them and a
    // grab such as the tray menu opening does not count as focus leaving.
    if (eventType == "xcb_generic_event_t" && isGrabFocusEvent(message)) {
        return true;
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}
