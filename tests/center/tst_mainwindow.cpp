/*
 * Runs the notification center's MainWindow inside the test process. Creating it brings up the
 * session bus notification server, and deleting it in cleanupTestCase must release that name
 * again. The tests cover the widget tree and starting state, the server's D-Bus answers, and
 * notifications sent by external tools or by async calls turning into model rows and unread
 * counts. They also cover the visibility rules, the settings button, the do-not-disturb blockers
 * and dialog, and the tray icon's unread badges. init only hides the window; the model, the
 * do-not-disturb mode and the settings carry over between tests. Counts are therefore taken
 * relative to a "before" value, or reset by showing and hiding the window, and do-not-disturb is
 * switched back off after use.
 */
#include "counterpushbutton.h"
#include "donotdisturbmode.h"
#include "donotdisturbmodeenabledialog.h"
#include "mainwindow.h"
#include "notificationblocker.h"
#include "notificationlistview.h"
#include "programrunner.h"

#include <resources.h>
#include <settings.h>

#include <notificationmanager/notifications.h>

#include <KSqueezedTextLabel>

#include <QApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

using NotificationManager::Notifications;

namespace {
// Used as the bus name and the interface name, always with the object path
// /org/freedesktop/Notifications.
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

QDBusInterface notificationsInterface()
{
    return QDBusInterface(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName);
}

// Runs a client program while this process keeps serving its bus calls.
bool runTool(const QString &program, const QStringList &arguments)
{
    // The process is polled with qWaitFor instead of waitForFinished, so the event loop keeps
    // running. A tool whose call this process's own server must answer would otherwise wait until
    // the 10 s timeout.
    QProcess process;
    process.start(program, arguments);
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 10000)) {
        // A hung tool is killed and reaped before reporting failure.
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Success only on a normal exit with code 0; a crash or a non-zero code is failure.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Index of the first model row with this summary, or -1.
int rowWithSummary(const QAbstractItemModel *model, const QString &summary)
{
    // Only column 0 is read. If several rows share a summary, the first one found wins.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(Notifications::SummaryRole).toString() == summary) {
            return row;
        }
    }
    return -1;
}
} // namespace

// The window of the center, in this process: one per process, since the
// notification server it brings up is process-wide.
class MainWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The settings shell is a script that notes how it was started.
        QVERIFY(m_dir.isValid());
        QFile shell(m_dir.filePath(QStringLiteral("vesk-kcmshell5")));
        QVERIFY(shell.open(QIODevice::WriteOnly));
        // Each start appends one line with the script's arguments to shell-started, which
        // settingsOpenTheSettingsShell reads back.
        shell.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(m_dir.filePath(QStringLiteral("shell-started"))).toLocal8Bit());
        shell.close();
        // Owner execute permission is what lets the script be run by name at all.
        shell.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The temporary directory goes first on PATH, so the window finds this script before any
        // installed vesk-kcmshell5.
        qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));

        m_window = new MainWindow(nullptr, Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        // The test makes this connection itself; the focus tests below also call the slot directly
        // with chosen windows.
        connect(qApp, &QGuiApplication::focusWindowChanged, m_window, &MainWindow::onFocusWindowChanged);
        // The server's name must be owned before any test calls it or sends notifications, so this
        // waits up to 1 s.
        QVERIFY(waitForBusName(notificationsName, 1000));
    }
    void cleanupTestCase()
    {
        delete m_window;
        // Taking the window down releases the notification service.
        QVERIFY(waitForBusNameGone(notificationsName, 5000));
    }
    // Each test starts from a hidden window, since the one window is shared by all tests.
    void init() { m_window->hide(); }

    void widgetTree_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("className");
        QTest::newRow("central") << QStringLiteral("centralWidget") << QStringLiteral("QWidget");
        QTest::newRow("header") << QStringLiteral("widgetHeader") << QStringLiteral("QWidget");
        QTest::newRow("back") << QStringLiteral("pushButtonBack") << QStringLiteral("QPushButton");
        QTest::newRow("title") << QStringLiteral("labelNotificationsTitle") << QStringLiteral("KSqueezedTextLabel");
        QTest::newRow("stack") << QStringLiteral("stackedWidgetNotifications") << QStringLiteral("QStackedWidget");
        QTest::newRow("list") << QStringLiteral("listViewNotifications") << QStringLiteral("NotificationListView");
        QTest::newRow("no notifications") << QStringLiteral("labelNoNotifications") << QStringLiteral("QLabel");
        QTest::newRow("buttons") << QStringLiteral("widgetForButtons") << QStringLiteral("QWidget");
        QTest::newRow("clear") << QStringLiteral("pushButtonClear") << QStringLiteral("CounterPushButton");
        QTest::newRow("settings") << QStringLiteral("pushButtonSettings") << QStringLiteral("QPushButton");
    }
    void widgetTree()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, className);
        QWidget *widget = m_window->findChild<QWidget *>(objectName);
        QVERIFY2(widget, qPrintable(objectName));
        // The exact class name is compared, so a subclass of the expected class fails the row.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    }

    void frameAtStart()
    {
        QCOMPARE(m_window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Vesk Notification Center"));
        QVERIFY(m_window->property("_kde_no_window_grab").toBool());
        QVERIFY(m_window->findChild<QPushButton *>(QStringLiteral("pushButtonBack"))->isHidden());
        QVERIFY(m_window->findChild<QLabel *>(QStringLiteral("labelNotificationsTitle"))->isHidden());
        // Nothing arrived yet: the window would say so.
        QCOMPARE(m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetNotifications"))->currentIndex(), 1);
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("labelNoNotifications"))->text(), QStringLiteral("No notifications"));
        QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("pushButtonClear"))->text(), QStringLiteral("Clear all"));
        QCOMPARE(m_window->trayIcon()->toolTip(), QStringLiteral("Notifications center"));
        QCOMPARE(m_window->trayIcon()->contextMenu(), m_window->trayMenu());
        // The icons come from the store, filled for the current theme.
        QVERIFY(!Resources::trayIcon().isNull());
        // Equal cache keys mean the window uses the very icons held in the store, not separately
        // loaded copies.
        QCOMPARE(m_window->trayIcon()->icon().cacheKey(), Resources::trayIcon().cacheKey());
        QCOMPARE(m_window->windowIcon().cacheKey(), Resources::appIcon().cacheKey());
        QCOMPARE(QApplication::windowIcon().cacheKey(), Resources::appIcon().cacheKey());
        QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("pushButtonBack"))->icon().cacheKey(), Resources::arrowBackIcon().cacheKey());
        QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("pushButtonSettings"))->icon().cacheKey(), Resources::settingsIcon().cacheKey());
        QStringList entries;
        for (QAction *action : m_window->trayMenu()->actions()) {
            entries << action->text();
        }
        // Texts include their '&' mnemonics and must come in this order.
        QCOMPARE(entries, (QStringList {QStringLiteral("&Enable do not disturb mode..."), QStringLiteral("&Settings"), QStringLiteral("&About program")}));

        Notifications *model = m_window->notificationsModel();
        QVERIFY(model->showExpired());
        QVERIFY(!model->showDismissed());
        QVERIFY(model->showNotifications());
        QVERIFY(model->showJobs());
        // Notifications of all three urgencies are shown.
        QCOMPARE(model->urgencies(), Notifications::LowUrgency | Notifications::NormalUrgency | Notifications::CriticalUrgency);
    }

    void serverAnswersItsQuestions()
    {
        QDBusInterface server = notificationsInterface();
        const QDBusReply<QStringList> capabilities = server.call(QStringLiteral("GetCapabilities"));
        QVERIFY2(capabilities.isValid(), qPrintable(capabilities.error().message()));
        QVERIFY(capabilities.value().contains(QStringLiteral("body")));
        QVERIFY(capabilities.value().contains(QStringLiteral("actions")));
        const QDBusMessage information = server.call(QStringLiteral("GetServerInformation"));
        QCOMPARE(information.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(information.arguments().size(), 4);
        // The fourth value of GetServerInformation is the specification version the server claims.
        QCOMPARE(information.arguments().at(3).toString(), QStringLiteral("1.2"));
    }

    void notificationsBecomeModelRows_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("application");
        // notify-send's -a sets the application name; its last two arguments are summary and body.
        QTest::newRow("notify-send") << QStringLiteral("notify-send")
                                     << QStringList {QStringLiteral("-a"),
                                                     QStringLiteral("Mail Reader"),
                                                     QStringLiteral("New mail"),
                                                     QStringLiteral("From Ann")}
                                     << QStringLiteral("New mail") << QStringLiteral("Mail Reader");
        // Notify's arguments in order: application, replaces id 0, empty icon, summary, body, no
        // actions, no hints, 5000 ms timeout.
        QTest::newRow("gdbus") << QStringLiteral("gdbus")
                               << QStringList {QStringLiteral("call"),
                                               QStringLiteral("--session"),
                                               QStringLiteral("--dest"),
                                               notificationsName,
                                               QStringLiteral("--object-path"),
                                               QStringLiteral("/org/freedesktop/Notifications"),
                                               QStringLiteral("--method"),
                                               QStringLiteral("org.freedesktop.Notifications.Notify"),
                                               QStringLiteral("Backup"),
                                               QStringLiteral("0"),
                                               QString(),
                                               QStringLiteral("Backup finished"),
                                               QStringLiteral("All files saved"),
                                               QStringLiteral("[]"),
                                               QStringLiteral("{}"),
                                               QStringLiteral("5000")}
                               << QStringLiteral("Backup finished") << QStringLiteral("Backup");
    }
    void notificationsBecomeModelRows()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, summary);
        QFETCH(QString, application);
        // Earlier tests leave rows behind, so the count is checked relative to its value here.
        const int before = m_window->allNotificationsCount();
        QVERIFY(runTool(tool, arguments));
        Notifications *model = m_window->notificationsModel();
        // The row arrives asynchronously after the tool exits; up to 5 s is allowed.
        QTRY_VERIFY_WITH_TIMEOUT(rowWithSummary(model, summary) >= 0, 5000);
        const QModelIndex index = model->index(rowWithSummary(model, summary), 0);
        QCOMPARE(index.data(Notifications::ApplicationNameRole).toString(), application);
        QTRY_COMPARE(m_window->allNotificationsCount(), before + 1);
        // The stored count must agree with the window's total.
        QCOMPARE(m_window->getAllStoredNotificationsCount(), m_window->allNotificationsCount());
    }

    void visibilityActions_data()
    {
        QTest::addColumn<bool>("visibleBefore");
        QTest::addColumn<MainWindow::ArgAction>("action");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("show hidden") << false << MainWindow::Show << true;
        QTest::newRow("show shown") << true << MainWindow::Show << true;
        QTest::newRow("hide shown") << true << MainWindow::Hide << false;
        QTest::newRow("switch hidden") << false << MainWindow::SwitchVisible << true;
        QTest::newRow("switch shown") << true << MainWindow::SwitchVisible << false;
        QTest::newRow("none") << true << MainWindow::None << true;
        // A value outside the enum changes nothing, so the hidden window stays hidden.
        QTest::newRow("out of range") << false << static_cast<MainWindow::ArgAction>(42) << false;
    }
    void visibilityActions()
    {
        QFETCH(bool, visibleBefore);
        QFETCH(MainWindow::ArgAction, action);
        QFETCH(bool, visibleAfter);
        m_window->setVisible(visibleBefore);
        m_window->execArgAction(action);
        QCOMPARE(m_window->isVisible(), visibleAfter);
    }

    void trayClickToggles()
    {
        // Trigger toggles visibility; Context and DoubleClick leave it as it is.
        m_window->iconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(m_window->isVisible());
        m_window->iconActivated(QSystemTrayIcon::Context);
        m_window->iconActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(m_window->isVisible());
        m_window->iconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!m_window->isVisible());
    }

    void closeOnlyHides()
    {
        m_window->show();
        // close() returning false means the close was refused, yet the window still ends up
        // hidden.
        QVERIFY(!m_window->close());
        QVERIFY(!m_window->isVisible());
    }

    void escapeHides()
    {
        m_window->show();
        // The window manager may hold back focus from a window that maps again; ask for it.
        m_window->QWidget::activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window, 10000));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(!m_window->isVisible());
    }

    void focusToOwnDialogKeepsWindowOpen()
    {
        m_window->show();
        QDialog dialog(m_window);
        // winId forces a native window, so windowHandle() and its transient parent exist for the
        // check and the slot call.
        dialog.winId();
        QVERIFY(dialog.windowHandle()->transientParent() == m_window->windowHandle());
        // Focus moving to the window's own dialog, and back, must not hide it.
        m_window->onFocusWindowChanged(dialog.windowHandle());
        QVERIFY(m_window->isVisible());
        m_window->onFocusWindowChanged(m_window->windowHandle());
        QVERIFY(m_window->isVisible());
    }

    void focusElsewhereHides_data()
    {
        QTest::addColumn<bool>("hadFocus");
        QTest::addColumn<bool>("foreignWindow");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("focus left the program") << true << false << false;
        QTest::newRow("another top-level window") << true << true << false;
        // A report that arrives before the just opened window had the focus
        // belongs to an earlier hide.
        QTest::newRow("late report, focus left") << false << false << true;
        QTest::newRow("late report, another window") << false << true << true;
    }
    void focusElsewhereHides()
    {
        QFETCH(bool, hadFocus);
        QFETCH(bool, foreignWindow);
        QFETCH(bool, visibleAfter);
        QWidget other;
        // winId gives the other widget a native window whose handle can be reported as focused.
        other.winId();
        m_window->show();
        if (hadFocus) {
            // Reporting the window itself as focused first marks the following report as a real
            // loss of focus.
            m_window->onFocusWindowChanged(m_window->windowHandle());
        }
        m_window->onFocusWindowChanged(foreignWindow ? other.windowHandle() : nullptr);
        QCOMPARE(m_window->isVisible(), visibleAfter);
    }

    void primaryScreenChangesHide()
    {
        m_window->show();
        QScreen *screen = QGuiApplication::primaryScreen();
        // geometryChanged is emitted with the unchanged geometry, so emitting the signal alone is
        // enough to hide the window.
        QMetaObject::invokeMethod(screen, "geometryChanged", Q_ARG(QRect, screen->geometry()));
        QVERIFY(!m_window->isVisible());
    }

    void grabFocusEventsAreSwallowed_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("swallowed");
        QTest::newRow("focus in, normal") << int(XCB_FOCUS_IN) << int(XCB_NOTIFY_MODE_NORMAL) << false;
        QTest::newRow("focus in, grab") << int(XCB_FOCUS_IN) << int(XCB_NOTIFY_MODE_GRAB) << true;
        QTest::newRow("focus out, ungrab") << int(XCB_FOCUS_OUT) << int(XCB_NOTIFY_MODE_UNGRAB) << true;
        QTest::newRow("focus out, while grabbed") << int(XCB_FOCUS_OUT) << int(XCB_NOTIFY_MODE_WHILE_GRABBED) << true;
        // With 0x80 added to the type, a grab focus-in must still be swallowed.
        QTest::newRow("sent focus in, grab") << int(XCB_FOCUS_IN | 0x80) << int(XCB_NOTIFY_MODE_GRAB) << true;
        // Only focus events count: a key press is kept even with the grab mode set.
        QTest::newRow("key press") << int(XCB_KEY_PRESS) << int(XCB_NOTIFY_MODE_GRAB) << false;
    }
    void grabFocusEventsAreSwallowed()
    {
        QFETCH(int, type);
        QFETCH(int, mode);
        QFETCH(bool, swallowed);
        // The event is zeroed; only the type and mode that isGrabFocusEvent is given vary.
        xcb_focus_in_event_t event {};
        event.response_type = uint8_t(type);
        event.mode = uint8_t(mode);
        QCOMPARE(isGrabFocusEvent(&event), swallowed);
    }

    void settingsOpenTheSettingsShell()
    {
        // The log from any earlier start is removed, so only this click's line is read.
        QFile::remove(m_dir.filePath(QStringLiteral("shell-started")));
        m_window->findChild<QPushButton *>(QStringLiteral("pushButtonSettings"))->click();
        QFile started(m_dir.filePath(QStringLiteral("shell-started")));
        // The shell runs asynchronously, so the log is polled for up to 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(started.exists() && started.size() > 0, 5000);
        QVERIFY(started.open(QIODevice::ReadOnly));
        // Exactly one start, with the single argument vesk_kcm_notifications.
        QCOMPARE(started.readAll(), QByteArray("vesk_kcm_notifications\n"));
    }

    // The blockers hold do-not-disturb on while their condition lasts, and
    // follow the shared settings.
    void blockersDriveDoNotDisturb()
    {
        DoNotDisturbMode *mode = m_window->doNotDisturbMode();
        NotificationBlocker *blocker = m_window->notificationBlocker();
        // The mode must be off at this point; tests that switch it on switch it off again.
        QVERIFY(!mode->isEnabled());
        Q_EMIT blocker->fullScreenChanged(true);
        QVERIFY(mode->isEnabled());
        Q_EMIT blocker->fullScreenChanged(false);
        QVERIFY(!mode->isEnabled());
        Q_EMIT blocker->screenSharingChanged(true);
        QVERIFY(mode->isEnabled());
        Q_EMIT blocker->screenSharingChanged(false);
        QVERIFY(!mode->isEnabled());
        // Switched on by the user before, it stays on after.
        mode->permanentEnable(false);
        Q_EMIT blocker->fullScreenChanged(true);
        Q_EMIT blocker->fullScreenChanged(false);
        QVERIFY(mode->isEnabled());
        // After a user switch-on, disabling turns it off again before the overlap case.
        mode->disable(false);
        QVERIFY(!mode->isEnabled());
        // Overlapping conditions: it stays on until the last one ends.
        Q_EMIT blocker->fullScreenChanged(true);
        Q_EMIT blocker->screenSharingChanged(true);
        Q_EMIT blocker->fullScreenChanged(false);
        QVERIFY(mode->isEnabled());
        Q_EMIT blocker->screenSharingChanged(false);
        QVERIFY(!mode->isEnabled());

        VeskNotifications::Settings *settings = Settings::instance()->notify();
        // The setting is flipped to check that the blocker follows settingsChanged. It is then
        // restored, with a second settingsChanged, so later tests see the original value.
        const bool fullScreen = settings->doNotDistrubOnFullScreenMode();
        QVERIFY(blocker->isFullScreenBlockerEnabled() == fullScreen);
        settings->setDoNotDistrubOnFullScreenMode(!fullScreen);
        Q_EMIT settings->settingsChanged();
        QCOMPARE(blocker->isFullScreenBlockerEnabled(), !fullScreen);
        settings->setDoNotDistrubOnFullScreenMode(fullScreen);
        Q_EMIT settings->settingsChanged();
    }

    // The interactive action opens the dialog; accepting it switches the
    // mode on as chosen and remembers the choice for the next time.
    void acceptedDialogSwitchesTheModeOn()
    {
        DoNotDisturbMode *mode = m_window->doNotDisturbMode();
        QVERIFY(!mode->isEnabled());
        // This action creates the dialog the window exposes, so it must be non-null afterwards.
        m_window->execArgAction(MainWindow::InteractiveOnDoNotDisturbMode);
        DoNotDisturbModeEnableDialog *dialog = m_window->doNotDisturbModeEnableDialog();
        QVERIFY(dialog);
        dialog->setTimeVariant(DoNotDisturbModeEnableDialog::Interval);
        dialog->setTimeInterval(DoNotDisturbModeEnableDialog::Minute30);
        // Taken before accept(), so the stored end time must lie between before + 30 min and now +
        // 30 min + 1 s.
        const QDateTime before = QDateTime::currentDateTime();
        dialog->accept();
        QVERIFY(mode->isEnabled());
        const QDateTime until = Settings::instance()->notify()->notificationsInhibitedUntil();
        QVERIFY(until >= before.addSecs(30 * 60) && until <= QDateTime::currentDateTime().addSecs(30 * 60 + 1));
        // The choice is stored as the dialog's enum values converted to int.
        QCOMPARE(Settings::instance()->currentDoNotDisturbModeEnableTimeVariant(), int(DoNotDisturbModeEnableDialog::Interval));
        QCOMPARE(Settings::instance()->currentDoNotDisturbModeEnableTimeInterval(), int(DoNotDisturbModeEnableDialog::Minute30));
        // Switched off again so later tests start with the mode off.
        mode->disable(false);
        QVERIFY(!mode->isEnabled());
    }

    // While the window is closed, new notifications are unread: the tray
    // icon shows how many (a badge up to nine, "9+" beyond), in the
    // do-not-disturb form while that is on, and the per-application summary
    // counts them. Opening the window reads them; what arrives while it is
    // open is not unread.
    void trayIconShowsUnread()
    {
        // Icons are compared as 22 px images, so identical pictures compare equal whatever icon
        // object holds them.
        const auto image = [](const QIcon &icon) { return icon.pixmap(QSize(22, 22)).toImage(); };
        const auto trayImage = [this, &image] { return image(m_window->trayIcon()->icon()); };
        // The first two badge forms must differ, or the badge checks below would prove nothing.
        QVERIFY(image(Resources::trayIconAlert(Resources::TrayAlertIcon1)) != image(Resources::trayIconAlert(Resources::TrayAlertIcon2)));
        // Showing and hiding reads whatever earlier tests left, so the unread count starts at
        // zero.
        m_window->show();
        m_window->hide();
        QCOMPARE(m_window->getAllUnreadNotificationsCount(), 0);
        QCOMPARE(trayImage(), image(Resources::trayIcon()));

        for (int i = 1; i <= 10; ++i) {
            notify(QStringLiteral("Tray"), QStringLiteral("Unread %1").arg(i));
            QTRY_COMPARE_WITH_TIMEOUT(m_window->getAllUnreadNotificationsCount(), i, 5000);
            // The cast expects badge values to count from zero in order: i = 3 gives value 2. From
            // i = 10 on the 9+ form is used.
            const auto badge = i <= 9 ? static_cast<Resources::TrayAlertIconType>(i - 1) : Resources::TrayAlertIcon9Plus;
            QCOMPARE(trayImage(), image(Resources::trayIconAlert(badge)));
        }
        // Each entry is a string list whose field 0 is the application name and field 4 its unread
        // count as text.
        const QVariantList unread = m_window->getCategoryUnreadNotificationsList();
        QCOMPARE(unread.size(), 1);
        QCOMPARE(unread.first().toStringList().value(0), QStringLiteral("Tray"));
        QCOMPARE(unread.first().toStringList().value(4), QStringLiteral("10"));

        m_window->doNotDisturbMode()->permanentEnable(false);
        // While do-not-disturb is on, the tray shows the do-not-disturb alert form with the same
        // 9+ badge; turning it off restores the plain alert.
        QTRY_COMPARE_WITH_TIMEOUT(trayImage(), image(Resources::doNotDisturbIconAlert(Resources::TrayAlertIcon9Plus)), 5000);
        m_window->doNotDisturbMode()->disable(false);
        QTRY_COMPARE_WITH_TIMEOUT(trayImage(), image(Resources::trayIconAlert(Resources::TrayAlertIcon9Plus)), 5000);

        m_window->show();
        // Opening the window clears the unread count and the badge at once.
        QCOMPARE(m_window->getAllUnreadNotificationsCount(), 0);
        QCOMPARE(trayImage(), image(Resources::trayIcon()));
        notify(QStringLiteral("Tray"), QStringLiteral("Read at once"));
        QTRY_VERIFY_WITH_TIMEOUT(rowWithSummary(m_window->notificationsModel(), QStringLiteral("Read at once")) >= 0, 5000);
        // A short pause lets any late unread increment arrive before asserting it stayed at zero.
        QTest::qWait(100);
        QCOMPARE(m_window->getAllUnreadNotificationsCount(), 0);
        QCOMPARE(trayImage(), image(Resources::trayIcon()));
        m_window->hide();
    }

    // The unread summary keeps one entry per application with its count,
    // whatever order the applications' notifications arrive in.
    void unreadSummaryPerApplication()
    {
        m_window->show();
        m_window->hide();
        const QStringList applications {QStringLiteral("Summary A"),
                                        QStringLiteral("Summary B"),
                                        QStringLiteral("Summary A"),
                                        QStringLiteral("Summary C"),
                                        QStringLiteral("Summary B"),
                                        QStringLiteral("Summary A")};
        for (int i = 0; i < applications.size(); ++i) {
            notify(applications.at(i), QStringLiteral("Summary %1").arg(i));
        }
        // Six notifications from three applications, interleaved.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->getAllUnreadNotificationsCount(), int(applications.size()), 5000);
        QMap<QString, QString> counts;
        const QVariantList unread = m_window->getCategoryUnreadNotificationsList();
        for (const QVariant &entry : unread) {
            const QStringList fields = entry.toStringList();
            // A second entry for the same application fails the test, naming that application.
            QVERIFY2(!counts.contains(fields.value(0)), qPrintable(fields.value(0)));
            counts.insert(fields.value(0), fields.value(4));
        }
        const QMap<QString, QString> expected {{QStringLiteral("Summary A"), QStringLiteral("3")},
                                               {QStringLiteral("Summary B"), QStringLiteral("2")},
                                               {QStringLiteral("Summary C"), QStringLiteral("1")}};
        QCOMPARE(counts, expected);
        // Showing and hiding reads them all, so later tests start without unread notifications.
        m_window->show();
        m_window->hide();
    }

private:
    // Sends a notification to this process's own server without blocking it.
    static void notify(const QString &application, const QString &summary)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
        // Notify's arguments: application, replaces id 0, no icon, summary, empty body, no
        // actions, no hints, timeout -1.
        call << application << uint(0) << QString() << summary << QString() << QStringList() << QVariantMap() << int(-1);
        // asyncCall returns at once; a blocking call would wait for a reply that only this
        // process's own event loop can produce.
        QDBusConnection::sessionBus().asyncCall(call);
    }

    // Holds the fake settings shell and its log shell-started.
    QTemporaryDir m_dir;
    MainWindow *m_window = nullptr;
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
