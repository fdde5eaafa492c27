#include "mainwindow.h"

#include "iconloader.h"
#include "notificationcounters.h"
#include "trayiconchoice.h"
#include "ui_mainwindow.h"
#include <notificationblocker.h>
#include <notificationpopupscheduler.h>

#include <dbusserverthread.h>
#include <donotdisturbmode.h>
#include <donotdisturbmodeenabledialog.h>
#include <notificationhintsstore.h>
#include <notificationproxymodel.h>
#include <resources.h>
#include <settings.h>
#include <veskcore.h>

#include <notificationmanager/notifications.h>

#include <KLocalizedString>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <xcb/xcb.h>

using NotificationManager::Notifications;

namespace {
// The desktop help of the program (F1 and the tray menu).
void openDesktopHelp()
{
    veskHelpShow(QString());
}

const char settingsShellProgram[] = "vesk-kcmshell5";
const char settingsModuleName[] = "vesk_kcm_notifications";
} // namespace

bool isGrabFocusEvent(const void *xcbEvent)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) {
        return false;
    }
    // Focus-in and focus-out share one layout; the mode tells grab-caused changes apart.
    const auto *focusEvent = static_cast<const xcb_focus_in_event_t *>(xcbEvent);
    return (focusEvent->mode & 0x3) != XCB_NOTIFY_MODE_NORMAL;
}

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , ui(new Ui_MainWindow)
{
    // The program's configuration (and its file on first start) comes first,
    // then the colors of the desktop theme that cards are painted in.
    Settings::instance()->updateColorTheme();
    ui->setupUi(this);
    ui->labelNotificationsTitle->setContextMenuPolicy(Qt::NoContextMenu);
    setProperty("_kde_no_window_grab", true);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &MainWindow::hide);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &openDesktopHelp);

    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        connect(primary, &QScreen::geometryChanged, this, &MainWindow::hide);
    }
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &MainWindow::hide);

    // The hints store must see each notification before the model does,
    // from the first one the server accepts.
    m_hintsStore = new NotificationHintsStore(this);
    m_hintsStore->start();

    m_serverThread = new DBusServerThread(nullptr);
    m_serverThread->start(QThread::InheritPriority);
    m_serverThread->setPriority(QThread::HighPriority);
    m_serverThread->waitForInitialization();

    m_notificationsModel = new Notifications(nullptr);
    m_serverThread->emitNotificationsModelConnected();

    // The proxy builds the rest of the chain beneath itself: notifications
    // model -> category model -> sort/filter model -> flattening model -> proxy.
    m_notificationsProxyModel = new NotificationProxyModel(this);
    m_notificationsProxyModel->setSourceModel(m_notificationsModel);

    m_notificationsModel->setShowExpired(true);
    m_notificationsModel->setShowDismissed(false);
    m_notificationsModel->setShowNotifications(true);
    m_notificationsModel->setShowJobs(true);
    m_notificationsModel->setBlacklistedDesktopEntries({});
    m_notificationsModel->setBlacklistedNotifyRcNames({});
    m_notificationsModel->setUrgencies(Notifications::LowUrgency | Notifications::NormalUrgency | Notifications::CriticalUrgency);

    // Unread notifications and the per-application summaries, counted while
    // the window is closed; the tray icon shows the unread ones.
    m_counters = new NotificationCounters(m_notificationsModel, this);
    connect(m_notificationsModel, &QAbstractItemModel::rowsInserted, m_counters, &NotificationCounters::onRowsInserted);
    connect(m_notificationsModel, &QAbstractItemModel::rowsAboutToBeRemoved, m_counters, &NotificationCounters::onRowsAboutToBeRemoved);
    connect(m_notificationsModel, &QAbstractItemModel::dataChanged, m_counters, &NotificationCounters::onDataChanged);
    connect(m_notificationsProxyModel, &QAbstractItemModel::dataChanged, m_counters, &NotificationCounters::onDataChanged);
    connect(m_counters, &NotificationCounters::unreadChanged, this, &MainWindow::updateTrayIcon);
    for (auto countSignal : {&Notifications::countChanged,
                             &Notifications::activeNotificationsCountChanged,
                             &Notifications::unreadNotificationsCountChanged,
                             &Notifications::expiredNotificationsCountChanged}) {
        connect(m_notificationsModel, countSignal, this, &MainWindow::sendPostUpdateNotificationCount);
    }

    m_doNotDisturbMode = new DoNotDisturbMode(Settings::instance()->notify(), this);
    connect(m_doNotDisturbMode, &DoNotDisturbMode::enabledChanged, this, &MainWindow::updateDisturbModeActionText);
    // A full-screen window or a shared screen holds do-not-disturb on, without
    // an on-screen message.
    m_notificationBlocker = new NotificationBlocker(this);
    connect(m_notificationBlocker, &NotificationBlocker::fullScreenChanged, this, &MainWindow::holdDoNotDisturbForBlocker);
    connect(m_notificationBlocker, &NotificationBlocker::screenSharingChanged, this, &MainWindow::holdDoNotDisturbForBlocker);
    connect(Settings::instance()->notify(), &NotificationManager::Settings::settingsChanged, this, &MainWindow::applyBlockerSettings);
    applyBlockerSettings();

    // The pop-ups keep a notification model of their own.
    m_popupScheduler = new NotificationPopupScheduler(this);
    m_popupScheduler->setDoNotDisturbMode(m_doNotDisturbMode);
    connect(m_popupScheduler, &NotificationPopupScheduler::linkActivated, this, &MainWindow::openLink);
    connect(m_popupScheduler, &NotificationPopupScheduler::sessionLockActivated, this, &MainWindow::hide);

    m_trayMenu = new QMenu(this);
    m_doNotDisturbAction = m_trayMenu->addAction(QString(), this, &MainWindow::toggleDisturbMode);
    m_trayMenu->addAction(i18n("&Settings"), this, &MainWindow::openSettings);
    m_trayMenu->addAction(i18n("&About program"), this, &openDesktopHelp);
    // The tray menu stays above the pop-ups.
    m_popupScheduler->addStackUnderWidget(m_trayMenu);

    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setToolTip(i18n("Notifications center"));
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::iconActivated);
    setupIcons();
    updateDisturbModeActionText();
    updateTrayIcon();
    updateTrayIconVisible();
    m_popupScheduler->setTrayIcon(m_trayIcon);
    connect(Settings::instance()->notify(), &NotificationManager::Settings::settingsChanged, this, [this] {
        updateTrayIcon();
        updateTrayIconVisible();
    });

    ui->pushButtonBack->hide();
    // The title names an open group; with the full list there is none.
    ui->labelNotificationsTitle->clear();
    ui->labelNotificationsTitle->hide();
    connect(ui->pushButtonSettings, &QPushButton::clicked, this, &MainWindow::openSettings);
}

MainWindow::~MainWindow()
{
    // What a blocker holds ends with the program, not in the stored settings.
    holdDoNotDisturbForBlocker(false);
    // The dialog is a top-level window of its own.
    delete m_doNotDisturbModeEnableDialog;
    // Pop-ups stop before the server they show notifications of.
    delete m_popupScheduler;
    m_popupScheduler = nullptr;
    delete ui;
    ui = nullptr;
    // The chain goes before the model it stands on.
    delete m_notificationsProxyModel;
    m_notificationsProxyModel = nullptr;
    delete m_notificationsModel;
    if (m_serverThread) {
        m_serverThread->waitForDeinitialization();
        m_serverThread->quit();
        m_serverThread->wait();
        delete m_serverThread;
    }
}

int MainWindow::allNotificationsCount() const
{
    return m_notificationsModel->activeNotificationsCount() + m_notificationsModel->expiredNotificationsCount();
}

QScreen *MainWindow::screen() const
{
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
    m_counters->clearUnread();
    QMainWindow::show();
}

void MainWindow::hide()
{
    // Closing the window leaves nothing unread.
    if (m_allUnreadNotificationsCount != 0) {
        m_allUnreadNotificationsCount = 0;
        Q_EMIT allUnreadNotificationsCountChanged(0);
    }
    QMainWindow::hide();
}

void MainWindow::updateTrayIcon()
{
    if (!m_trayIcon) {
        return;
    }
    const int total = m_counters->updateUnread();
    if (total != m_allUnreadNotificationsCount) {
        m_allUnreadNotificationsCount = total;
        if (!m_unreadSignalPosted) {
            m_unreadSignalPosted = true;
            QTimer::singleShot(50, this, &MainWindow::onUnreadNotificationsCountChanged);
        }
    }
    const int alert = Settings::instance()->notify()->ignoreAlertSystemTrayIcon() ? 0 : total;
    m_trayIcon->setIcon(TrayIconChoice::icon(m_doNotDisturbMode->isEnabled(), alert));
}

void MainWindow::updateTrayIconVisible()
{
    if (!m_trayIcon) {
        return;
    }
    const bool hidden = Settings::instance()->notify()->hideNoNotificationsSystemTrayIcon() && allNotificationsCount() < 1;
    m_trayIcon->setVisible(!hidden);
}

void MainWindow::updateDisturbModeActionText()
{
    const bool enabled = m_doNotDisturbMode->isEnabled();
    m_doNotDisturbAction->setText(enabled ? i18n("&Disable do not disturb mode") : i18n("&Enable do not disturb mode..."));
    if (m_trayIcon) {
        m_trayIcon->setIcon(TrayIconChoice::icon(enabled, m_allUnreadNotificationsCount));
    }
}

void MainWindow::onUnreadNotificationsCountChanged()
{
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
    if (m_countUpdatePosted) {
        return;
    }
    m_countUpdatePosted = true;
    if (!m_storedSignalPosted) {
        m_storedSignalPosted = true;
        QTimer::singleShot(50, this, &MainWindow::onStoredNotificationsCountChanged);
    }
    QTimer::singleShot(0, this, &MainWindow::updateNotificationCount);
}

void MainWindow::updateNotificationCount()
{
    m_countUpdatePosted = false;
    if (m_notificationsModel->count() == 0) {
        m_counters->clearUnread();
    }
    updateTrayIconVisible();
}

void MainWindow::activateWindow()
{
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

void MainWindow::applyBlockerSettings()
{
    const VeskNotifications::Settings *settings = Settings::instance()->notify();
    m_notificationBlocker->setEnabledFullScreenBlocker(settings->doNotDistrubOnFullScreenMode());
    m_notificationBlocker->setEnabledScreenShareBlocker(settings->doNotDistrubOnScreenShare());
}

void MainWindow::holdDoNotDisturbForBlocker(bool active)
{
    // A blocker gives back only what it took: do-not-disturb that was on
    // before the full-screen window or the screen share stays on after it.
    if (active) {
        if (!m_blockerHoldsDoNotDisturb && !m_doNotDisturbMode->isEnabled()) {
            setDoNotDisturbPermanent(true);
            m_blockerHoldsDoNotDisturb = true;
        }
    } else if (m_blockerHoldsDoNotDisturb) {
        m_blockerHoldsDoNotDisturb = false;
        setDoNotDisturbPermanent(false);
    }
}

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
    if (m_doNotDisturbModeEnableDialog) {
        m_doNotDisturbModeEnableDialog->raise();
        m_doNotDisturbModeEnableDialog->activateWindow();
        m_doNotDisturbModeEnableDialog->setFocus(Qt::OtherFocusReason);
        return;
    }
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
        m_doNotDisturbMode->enableByUntil(m_doNotDisturbMode->currentDateTime().addMSecs(dialog->msec()));
        break;
    case DoNotDisturbModeEnableDialog::UntilApplicationRestart:
        m_doNotDisturbMode->enableByCurrentSession();
        break;
    }
    Settings::instance()->setCurrentDoNotDisturbModeEnableTimeVariant(dialog->timeVariant());
    Settings::instance()->setCurrentDoNotDisturbModeEnableTimeInterval(dialog->timeInterval());
}

void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger) {
        return;
    }
    if (isHidden()) {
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
    IconLoader::load(Settings::instance()->colorTheme());
    QApplication::setWindowIcon(Resources::appIcon());
    setWindowIcon(Resources::appIcon());
    updateTrayIcon();
    ui->pushButtonBack->setIcon(Resources::arrowBackIcon());
    ui->pushButtonSettings->setIcon(Resources::settingsIcon());
}

void MainWindow::openSettings()
{
    QProcess::startDetached(QString::fromLatin1(settingsShellProgram), {QString::fromLatin1(settingsModuleName)});
}

void MainWindow::setVisible(bool visible)
{
    // While the center is open it shows every notification: no pop-ups, and
    // rows that arrive meanwhile never get one.
    m_counters->setWindowVisible(visible);
    if (m_popupScheduler) {
        m_popupScheduler->setIsInhibited(visible);
        if (visible) {
            m_popupScheduler->dismissAll();
        }
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::openLink(const QString &link)
{
    // Links come from any application's text: only what a browser, a mail
    // program or a file manager opens is handed on.
    const QUrl url(link, QUrl::StrictMode);
    static const QStringList schemes {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("ftp"), QStringLiteral("file")};
    if (!url.isValid() || !schemes.contains(url.scheme(), Qt::CaseInsensitive)) {
        qWarning("Refused to open link: \"%s\"!", qPrintable(link.left(200)));
        return;
    }
    QDesktopServices::openUrl(url);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

void MainWindow::showEvent(QShowEvent *event)
{
    m_focusedSinceShown = false;
    QMainWindow::showEvent(event);
}

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    if (eventType == "xcb_generic_event_t" && isGrabFocusEvent(message)) {
        return true;
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}
