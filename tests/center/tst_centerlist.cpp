/*
 * Drives the notification center's window end to end in one process: the window brings up the
 * process-wide notification server, tests send notifications to it over the session bus, wait in
 * the event loop until the model and proxy show them, then inspect the clear button, group title,
 * stacked page, tray icon, pop-ups and geometry. initTestCase creates the single window and looks
 * up its children by object name; init empties the store before every test, so each one starts on
 * the empty page. The private helpers build the same Notification records the list's click and
 * close handlers would hand over, so the window's slots can be driven directly without
 * synthesising clicks on cards.
 */
#include "counterpushbutton.h"
#include "mainwindow.h"
#include "notificationlistview.h"
#include "programrunner.h"

#include <notification.h>
#include <notificationpopupwidget.h>
#include <notificationproxymodel.h>
#include <notificationwidgetrender.h>
#include <notificationwidgetstyleoption.h>
#include <resources.h>
#include <settings.h>
#include <vesknotificationssettings.h>
#include <veskutils.h>

#include <notificationmanager/notifications.h>

#include <KSqueezedTextLabel>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>

using NotificationManager::Notifications;

namespace {
// The service name doubles as the interface name in every bus call below.
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

// Sends a notification to this process's own server without blocking it.
void notify(const QString &application, const QString &summary, const QVariantMap &hints = {})
{
    // The call is asynchronous because the server answers in this same process; a blocking call
    // would wait on the event loop that has to answer it.
    QDBusMessage call =
        QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
    // Freedesktop Notify arguments in order: application, replaces id 0 for a new notification, no
    // icon, summary, empty body, no actions, hints, and expire timeout -1 for the server's
    // default.
    call << application << uint(0) << QString() << summary << QString() << QStringList() << hints << int(-1);
    // The reply is dropped; callers wait on the model or counters instead.
    QDBusConnection::sessionBus().asyncCall(call);
}

// Proxy row whose application name (for a group) or summary is `text`, or -1.
int proxyRow(const QAbstractItemModel *proxy, const QString &text)
{
    // Only top-level proxy rows are searched, so while a group is open these are the group's
    // children.
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 0);
        const bool group = index.data(Notifications::IsGroupRole).toBool();
        // Groups match by application name, entries by summary: after sendGroup("Grouped", 6) the
        // text "Grouped" finds the group row, never one of "Grouped 0" to "Grouped 5".
        if (index.data(group ? Notifications::ApplicationNameRole : Notifications::SummaryRole).toString() == text) {
            return row;
        }
    }
    // -1 lets callers test ">= 0" inside QTRY waits until a row appears or goes.
    return -1;
}
} // namespace

// Notes the requests a job's view sends to its application.
class JobRequests : public QObject
{
    Q_OBJECT
public:
    // Requests are kept in order of arrival, so the job test can check both the count and the last
    // one.
    QStringList names;
public Q_SLOTS:
    // Parameterless slots, connected by name through SLOT(), to match the view's bus signals.
    void suspendRequested() { names.append(QStringLiteral("suspendRequested")); }
    void resumeRequested() { names.append(QStringLiteral("resumeRequested")); }
    void cancelRequested() { names.append(QStringLiteral("cancelRequested")); }
};

// The center's list as the window drives it: the header and clear button,
// application groups, clearing, and the window's size and place. One window
// per process (the notification server it brings up is process-wide); every
// test starts from an empty store.
class CenterListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Only one window for the whole program, since the server it starts is process-wide; the
        // bus name is awaited for up to a second because the window claims it.
        m_window = new MainWindow(nullptr, Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        QVERIFY(waitForBusName(notificationsName, 1000));
        m_proxy = m_window->notificationsProxyModel();
        // findChild returns null for an unknown object name, so these names must match the
        // window's widgets.
        m_clear = m_window->findChild<CounterPushButton *>(QStringLiteral("pushButtonClear"));
        m_back = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonBack"));
        m_title = m_window->findChild<KSqueezedTextLabel *>(QStringLiteral("labelNotificationsTitle"));
        m_stack = m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetNotifications"));
    }
    void cleanupTestCase() { delete m_window; }
    void init()
    {
        // Hiding first also leaves any group the previous test left open, as groupOpensAndCloses
        // checks.
        m_window->hide();
        // Expired rows are cleared, then every remaining row is closed from the last down, so a
        // removal does not shift rows still to be visited.
        m_window->notificationsModel()->clear(Notifications::ClearExpired);
        Notifications *model = m_window->notificationsModel();
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            model->close(model->index(row, 0));
        }
        // Closes finish asynchronously; the zero count and page 1, the empty page, are awaited
        // rather than checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_stack->currentIndex(), 1, 2000);
    }

    void clearButtonCountsTheList()
    {
        // With an empty store the clear button is hidden; two notifications from two applications
        // give a count of 2, the title stays hidden outside a group and page 0 shows the list.
        QVERIFY(m_clear->isHidden());
        notify(QStringLiteral("Mail"), QStringLiteral("One"));
        notify(QStringLiteral("Chat"), QStringLiteral("Two"));
        QTRY_COMPARE_WITH_TIMEOUT(m_clear->count(), 2, 5000);
        QVERIFY(!m_clear->isHidden());
        QVERIFY(m_clear->isCounterVisible());
        QCOMPARE(m_clear->text(), QStringLiteral("Clear all"));
        QVERIFY(m_title->isHidden());
        QCOMPARE(m_stack->currentIndex(), 0);
    }

    // Only what arrives while the window is closed is unread, however the
    // list groups and sorts it.
    void unreadCountsOnlyNewRows()
    {
        // Urgency byte 2 is the critical level in the freedesktop hints; 1 critical, 6 grouped and
        // 3 singles give the 10 stored rows awaited below.
        notify(QStringLiteral("Power"), QStringLiteral("Critical"), {{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}});
        sendGroup(QStringLiteral("Chat"), 6);
        for (int i = 0; i < 3; ++i) {
            notify(QStringLiteral("Single%1").arg(i), QStringLiteral("Single %1").arg(i));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 10, 5000);
        // Showing and hiding the window marks everything present as read, so the unread count
        // drops to 0.
        m_window->show();
        m_window->hide();
        QCOMPARE(m_window->getAllUnreadNotificationsCount(), 0);
        notify(QStringLiteral("Chat"), QStringLiteral("Chat new"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 11, 5000);
        // The one notification arriving afterwards is the only unread one; the 300 ms pause and
        // second check catch the count changing later.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->getAllUnreadNotificationsCount(), 1, 2000);
        QTest::qWait(300);
        QCOMPARE(m_window->getAllUnreadNotificationsCount(), 1);
        // One string list per application with unread rows; item 0 is the application name and
        // item 4 its unread count as text, here "Chat" with 1.
        const QVariantList unread = m_window->getCategoryUnreadNotificationsList();
        QCOMPARE(unread.size(), 1);
        QCOMPARE(unread.first().toStringList().value(0), QStringLiteral("Chat"));
        QCOMPARE(unread.first().toStringList().value(4), QStringLiteral("1"));
    }

    // Configured so, the tray icon hides while there is nothing at all to
    // show, and shows no badge.
    void trayIconSettings()
    {
        // Settings take effect only when settingsChanged is emitted, so it is emitted by hand
        // after each change.
        VeskNotifications::Settings *settings = Settings::instance()->notify();
        QSystemTrayIcon *tray = m_window->trayIcon();
        QVERIFY(tray->isVisible());
        settings->setHideNoNotificationsSystemTrayIcon(true);
        settings->setIgnoreAlertSystemTrayIcon(true);
        Q_EMIT settings->settingsChanged();
        // With the hide option set and an empty store the icon hides at once, without waiting.
        QVERIFY(!tray->isVisible());

        notify(QStringLiteral("Mail"), QStringLiteral("Shows the icon"));
        QTRY_VERIFY_WITH_TIMEOUT(tray->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->getAllUnreadNotificationsCount(), 1, 5000);
        // With alerts ignored the plain icon stays despite one unread; equal cacheKey values mean
        // the same icon.
        QCOMPARE(tray->icon().cacheKey(), Resources::trayIcon().cacheKey());

        settings->setIgnoreAlertSystemTrayIcon(false);
        Q_EMIT settings->settingsChanged();
        // Turning alerts back on switches to the first alert icon immediately.
        QCOMPARE(tray->icon().cacheKey(), Resources::trayIconAlert(Resources::TrayAlertIcon1).cacheKey());

        Notifications *model = m_window->notificationsModel();
        // Closing the only row empties the store, which hides the icon again; clearing the hide
        // option then shows it with nothing stored.
        model->close(model->index(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!tray->isVisible(), 5000);
        settings->setHideNoNotificationsSystemTrayIcon(false);
        Q_EMIT settings->settingsChanged();
        QVERIFY(tray->isVisible());
    }

    // Rows are measured once; a notification replaced by a longer one is
    // measured again and its card grows.
    void replacedNotificationIsMeasuredAgain()
    {
        notify(QStringLiteral("Mail"), QStringLiteral("Short"));
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Short")) >= 0, 5000);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        auto *list = m_window->findChild<NotificationListView *>(QStringLiteral("listViewNotifications"));
        const QModelIndex shortRow = m_proxy->index(proxyRow(m_proxy, QStringLiteral("Short")), 0);
        const uint id = shortRow.data(Notifications::IdRole).toUInt();
        // The row's height is awaited because the view lays out rows after the window is exposed.
        QTRY_VERIFY_WITH_TIMEOUT(list->visualRect(shortRow).height() > 0, 2000);
        const int before = list->visualRect(shortRow).height();

        // The same Notify call, but passing the existing id as replaces id, so the server replaces
        // the row instead of adding one.
        QDBusMessage call =
            QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
        // Six copies of the sentence, long enough to wrap over several lines.
        const QString longBody = QStringLiteral("A much longer text that takes several lines on the card. ").repeated(6);
        // The summary stays "Short" so proxyRow still finds the replaced row.
        call << QStringLiteral("Mail") << id << QString() << QStringLiteral("Short") << longBody << QStringList() << QVariantMap() << int(-1);
        QDBusConnection::sessionBus().asyncCall(call);
        // The row is looked up again each poll because the replacement may change its position.
        QTRY_VERIFY_WITH_TIMEOUT(list->visualRect(m_proxy->index(proxyRow(m_proxy, QStringLiteral("Short")), 0)).height() > before, 5000);
    }

    // An application's notifications form one group row; opening it lists its
    // children under its name, and the back button, Backspace or closing the
    // window return to the full list.
    void groupOpensAndCloses()
    {
        // Six notifications from one application collapse into one group row; with "Single" the
        // full list has 2 top-level rows and 7 notifications.
        sendGroup(QStringLiteral("Grouped"), 6);
        notify(QStringLiteral("Single"), QStringLiteral("Alone"));
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Alone")) >= 0, 5000);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));

        openGroup(QStringLiteral("Grouped"));
        // Inside the open group the proxy lists the six children, the title shows the application
        // name and the clear button counts only the group.
        QCOMPARE(m_proxy->rowCount(), 6);
        QVERIFY(!m_title->isHidden());
        QCOMPARE(m_title->text(), QStringLiteral("Grouped"));
        QCOMPARE(m_clear->text(), QStringLiteral("Clear group notifications"));
        QCOMPARE(m_clear->count(), 6);

        // Backspace is sent to the window itself; the group closes synchronously, so no wait is
        // needed.
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QVERIFY(!m_window->isGroupOpened());
        QCOMPARE(m_proxy->rowCount(), 2);
        QCOMPARE(m_clear->text(), QStringLiteral("Clear all"));
        QCOMPARE(m_clear->count(), 7);

        openGroup(QStringLiteral("Grouped"));
        m_back->click();
        QVERIFY(!m_window->isGroupOpened());

        // Hiding the window is the third way out of the group, leaving the proxy on the full list.
        openGroup(QStringLiteral("Grouped"));
        m_window->hide();
        QVERIFY(!m_window->isGroupOpened());
        QCOMPARE(m_proxy->rowCount(), 2);
    }

    void clearGroupClearsOnlyTheGroup()
    {
        sendGroup(QStringLiteral("Grouped"), 6);
        notify(QStringLiteral("Single"), QStringLiteral("Stays"));
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Stays")) >= 0, 5000);
        m_window->show();
        openGroup(QStringLiteral("Grouped"));
        // Clicking clear inside the open group closes only its six entries and leaves the group;
        // the single row stays.
        m_clear->click();
        QVERIFY(!m_window->isGroupOpened());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_proxy->rowCount(), 1, 5000);
        QVERIFY(proxyRow(m_proxy, QStringLiteral("Stays")) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_clear->count(), 1, 5000);
    }

    // Clearing everything empties the store; the window shows "No
    // notifications" and closes itself a moment later.
    void clearAllEmptiesAndHides()
    {
        sendGroup(QStringLiteral("Grouped"), 6);
        notify(QStringLiteral("Single"), QStringLiteral("Goes too"));
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Goes too")) >= 0, 5000);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Clicking clear on the full list closes everything; the window then shows the empty page
        // and hides itself within two seconds.
        m_clear->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_stack->currentIndex(), 1, 2000);
        QVERIFY(m_window->getCategoryStoredNotificationsList().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 2000);
    }

    // Closing one of the last two entries of an open group closes that one
    // and returns to the full list.
    void closingOneOfTheLastTwoLeavesTheGroup()
    {
        // Six entries give four rounds of the loop below and a fifth close after it.
        sendGroup(QStringLiteral("Grouped"), 6);
        m_window->show();
        openGroup(QStringLiteral("Grouped"));
        // Close the group's entries from the list, as its close buttons do,
        // until two are left.
        while (m_proxy->rowCount() > 2) {
            const int before = m_proxy->rowCount();
            m_window->onNotificationClosed(closeRecord(m_proxy->index(0, 0)));
            QTRY_VERIFY_WITH_TIMEOUT(m_proxy->rowCount() < before || !m_window->isGroupOpened(), 5000);
            QVERIFY(m_window->isGroupOpened());
        }
        // With two entries left, row 1 is the one that will survive; after row 0 closes, the group
        // ends at once and the survivor appears as a top-level row by its summary.
        const QString lastOne = m_proxy->index(1, 0).data(Notifications::SummaryRole).toString();
        m_window->onNotificationClosed(closeRecord(m_proxy->index(0, 0)));
        QVERIFY(!m_window->isGroupOpened());
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, lastOne) >= 0, 5000);
    }

    // Its pop-up's close button and the list's close the same notification
    // in one event-loop turn: it goes from the list and the screen, the
    // other one stays.
    void closingFromPopupAndListInOneTurn()
    {
        // The spy watches this test's own signal, which the bus connection re-emits for each
        // NotificationClosed from the server; argument 0 is the id.
        QSignalSpy closedSignals(this, SIGNAL(notificationClosed(uint, uint)));
        QVERIFY(QDBusConnection::sessionBus().connect(notificationsName,
                                                      QStringLiteral("/org/freedesktop/Notifications"),
                                                      notificationsName,
                                                      QStringLiteral("NotificationClosed"),
                                                      this,
                                                      SIGNAL(notificationClosed(uint, uint))));
        notify(QStringLiteral("Other"), QStringLiteral("Keep me"));
        notify(QStringLiteral("Twice"), QStringLiteral("Close me twice"));
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Close me twice")) >= 0, 5000);
        NotificationPopupWidget *popup = nullptr;
        // Pop-ups appear asynchronously; the loop keeps assigning popup until one is found.
        QTRY_VERIFY_WITH_TIMEOUT((popup = popupOf(QStringLiteral("Close me twice"))) != nullptr, 5000);
        const uint id = popup->notification().id();

        // The pop-up's close and the list's close run without returning to the event loop, so both
        // land in one turn.
        Q_EMIT popup->closed(popup->notification());
        m_window->onNotificationClosed(closeRecord(m_proxy->index(proxyRow(m_proxy, QStringLiteral("Close me twice")), 0)));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 1, 5000);
        // Half a second lets late NotificationClosed signals arrive before they are counted.
        QTest::qWait(500);
        int closedTimes = 0;
        for (const QList<QVariant> &signal : qAsConst(closedSignals)) {
            closedTimes += signal.at(0).toUInt() == id ? 1 : 0;
        }
        // The sender hears of it (each of the two closes may report it:
        // the server reports every close it is asked for).
        QVERIFY(closedTimes >= 1);
        QVERIFY(proxyRow(m_proxy, QStringLiteral("Keep me")) >= 0);
        QVERIFY(proxyRow(m_proxy, QStringLiteral("Close me twice")) < 0);
        QTRY_VERIFY_WITH_TIMEOUT(!popupOf(QStringLiteral("Close me twice")), 5000);
        // The relay is disconnected so it does not outlive this test.
        QDBusConnection::sessionBus().disconnect(notificationsName,
                                                 QStringLiteral("/org/freedesktop/Notifications"),
                                                 notificationsName,
                                                 QStringLiteral("NotificationClosed"),
                                                 this,
                                                 SIGNAL(notificationClosed(uint, uint)));
    }

    // Closing the same notification twice in one event-loop turn (from its
    // pop-up and from the list) closes it once.
    void closingTwiceInOneTurn()
    {
        notify(QStringLiteral("Twice"), QStringLiteral("Close me"));
        notify(QStringLiteral("Other"), QStringLiteral("Keep me"));
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Keep me")) >= 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Close me")) >= 0, 5000);
        // One record, taken once and handed to the close slot twice; the second close must leave
        // the other notification in place.
        const Notification record = closeRecord(m_proxy->index(proxyRow(m_proxy, QStringLiteral("Close me")), 0));
        m_window->onNotificationClosed(record);
        m_window->onNotificationClosed(record);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 1, 5000);
        QVERIFY(proxyRow(m_proxy, QStringLiteral("Keep me")) >= 0);
    }

    // The window takes the full available height at the top-right corner of
    // the primary screen, as wide as the settings say.
    void geometryFollowsTheScreen()
    {
        // A stored notification keeps the window from hiding itself while it is measured.
        notify(QStringLiteral("Mail"), QStringLiteral("Keeps the window open"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 1, 5000);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // For example, an available width of 1920 with a preference of 25 percent gives 480; the
        // window's minimum size hint wins when it is larger.
        const int expectedWidth = qRound(avail.width() * Settings::instance()->preferredWidthPercentage() / 100.0);
        QCOMPARE(m_window->width(), qMax(expectedWidth, m_window->minimumSizeHint().width()));
        QCOMPARE(m_window->height(), avail.height());
        // The frame's top-right is awaited because placing the window can follow showing it.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->frameGeometry().topRight(), avail.topRight(), 2000);
    }

    // The pause, resume and cancel buttons of a job's card reach the job's
    // view on the bus, where its application listens.
    void jobControlsReachTheJob()
    {
        // A separate named connection plays the job's application, so the view's requests reach it
        // as bus signals from the server's side.
        QDBusConnection app = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("job-application"));
        QVERIFY(app.isConnected());
        QDBusMessage request = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kuiserver"), QStringLiteral("/JobViewServer"), QStringLiteral("org.kde.JobViewServer"), QStringLiteral("requestView"));
        request << QStringLiteral("Copier") << QStringLiteral("edit-copy") << 3;
        QDBusPendingReply<QDBusObjectPath> reply = app.asyncCall(request);
        QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 5000);
        QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
        const QString job = reply.value().path();
        JobRequests requests;
        const QString jobView = QStringLiteral("org.kde.JobViewV2");
        // An empty service accepts these signals from any sender on the view's path.
        QVERIFY(app.connect(QString(), job, jobView, QStringLiteral("suspendRequested"), &requests, SLOT(suspendRequested())));
        QVERIFY(app.connect(QString(), job, jobView, QStringLiteral("resumeRequested"), &requests, SLOT(resumeRequested())));
        QVERIFY(app.connect(QString(), job, jobView, QStringLiteral("cancelRequested"), &requests, SLOT(cancelRequested())));
        // Calls go out from the application's connection, as the application would make them;
        // replies are ignored.
        const auto jobCall = [&app, &job](const QString &method, const QVariantList &arguments) {
            QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kuiserver"), job, QStringLiteral("org.kde.JobViewV2"), method);
            call.setArguments(arguments);
            app.asyncCall(call);
        };
        jobCall(QStringLiteral("setInfoMessage"), {QStringLiteral("Copying")});
        jobCall(QStringLiteral("setPercent"), {uint(30)});

        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        auto *list = m_window->findChild<NotificationListView *>(QStringLiteral("listViewNotifications"));
        // The first job row in the proxy, or an invalid index while the card is not listed yet.
        const auto jobRow = [this] {
            for (int row = 0; row < m_proxy->rowCount(); ++row) {
                if (m_proxy->index(row, 0).data(Notifications::TypeRole).toInt() == Notifications::JobType) {
                    return m_proxy->index(row, 0);
                }
            }
            return QModelIndex();
        };
        // Where the job's button that does `action` is; a null point while the card shows none.
        const auto jobControl = [&](int action) {
            const QModelIndex index = jobRow();
            if (!index.isValid()) {
                return QPoint();
            }
            // The list fills the option as it does for painting, so the button rectangles match
            // the drawn card.
            NotificationWidgetStyleOption option(1);
            list->notificationOptionForIndex(option, index);
            // Job buttons are numbered 1 to 3; the one whose action matches gives the click point.
            for (int number = 1; number <= 3; ++number) {
                if (NotificationWidgetRender::getJobControlActionByNumber(option, number) == action) {
                    return NotificationWidgetRender::visualJobActionRect(option, number).center();
                }
            }
            return QPoint();
        };
        const auto clickJobControl = [&](int action) {
            // The card updates asynchronously, so the button is awaited, and its position is taken
            // again for the click in case the layout changed.
            if (!QTest::qWaitFor([&] { return !jobControl(action).isNull(); }, 5000)) {
                return false;
            }
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, jobControl(action));
            return true;
        };

        QVERIFY(clickJobControl(SuspendJobAction));
        QTRY_VERIFY_WITH_TIMEOUT(!requests.names.isEmpty(), 5000);
        // The pause after the first request checks that the click sent exactly one.
        QTest::qWait(300);
        QCOMPARE(requests.names.join(QLatin1Char(',')), QStringLiteral("suspendRequested"));
        // The application pauses; the card then offers to resume.
        jobCall(QStringLiteral("setSuspended"), {true});
        QVERIFY(clickJobControl(ResumeJobAction));
        QTRY_COMPARE_WITH_TIMEOUT(requests.names.size(), 2, 5000);
        QCOMPARE(requests.names.last(), QStringLiteral("resumeRequested"));
        jobCall(QStringLiteral("setSuspended"), {false});
        QVERIFY(clickJobControl(KillJobAction));
        QTRY_COMPARE_WITH_TIMEOUT(requests.names.size(), 3, 5000);
        QCOMPARE(requests.names.last(), QStringLiteral("cancelRequested"));

        // Ending the job from the application's side brings active jobs to zero before its
        // connection is dropped.
        jobCall(QStringLiteral("terminate"), {QString()});
        QTRY_COMPARE_WITH_TIMEOUT(m_window->notificationsModel()->activeJobsCount(), 0, 5000);
        QDBusConnection::disconnectFromBus(QStringLiteral("job-application"));
    }

    // Rows of an open group that go away from elsewhere (their sender
    // closes them) leave the window on the full list, with nothing stale.
    void openGroupRemovedFromElsewhere()
    {
        sendGroup(QStringLiteral("Grouped"), 6);
        notify(QStringLiteral("Single"), QStringLiteral("Stays"));
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, QStringLiteral("Stays")) >= 0, 5000);
        m_window->show();
        openGroup(QStringLiteral("Grouped"));
        Notifications *model = m_window->notificationsModel();
        // Closes go through the bus, as the sender would send them, not through the model; group
        // rows are walked for their children's ids and ungrouped "Grouped" rows are closed
        // directly, leaving "Stays".
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const auto close = [](uint id) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("CloseNotification"));
                call << id;
                QDBusConnection::sessionBus().asyncCall(call);
            };
            if (index.data(Notifications::IsGroupRole).toBool()) {
                for (int child = 0; child < model->rowCount(index); ++child) {
                    close(model->index(child, 0, index).data(Notifications::IdRole).toUInt());
                }
            } else if (index.data(Notifications::ApplicationNameRole).toString() == QStringLiteral("Grouped")) {
                close(index.data(Notifications::IdRole).toUInt());
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_window->allNotificationsCount(), 1, 5000);
        // The window leaves the open group on its own once its rows are gone.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isGroupOpened(), 2000);
        QCOMPARE(m_proxy->rowCount(), 1);
        QVERIFY(m_title->isHidden());
        QCOMPARE(m_clear->text(), QStringLiteral("Clear all"));
        QTRY_COMPARE_WITH_TIMEOUT(m_clear->count(), 1, 2000);
    }

    // "Clear all" in the middle of a flood closes what was there; what
    // arrives afterwards is listed and counted, and the program keeps answering.
    void clearAllDuringAFlood()
    {
        m_window->show();
        // Below the store's limit of 1000, so that only the clearing can
        // take rows away.
        const int flood = 900;
        // 900 notifications spread over 20 application names, each with a unique summary so none
        // is a repeat.
        for (int i = 0; i < flood; ++i) {
            notify(QStringLiteral("Flood %1").arg(i % 20), QStringLiteral("Flood %1").arg(i));
        }
        // The clear click lands once more than 200 have arrived, in the middle of the flood.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->allNotificationsCount() > 200, 10000);
        Notifications *model = m_window->notificationsModel();
        // Ids present before the clear; none of them may remain afterwards.
        QSet<uint> before;
        for (int row = 0; row < model->rowCount(); ++row) {
            before.insert(model->index(row, 0).data(Notifications::IdRole).toUInt());
        }
        m_clear->click();
        // The store settles once the flood has been taken in.
        QElapsedTimer settling;
        settling.start();
        // Polls every 500 ms until the count stays the same across one poll or 30 seconds pass;
        // last starts at -1 so the first pass always runs.
        for (int last = -1; last != m_window->allNotificationsCount() && settling.elapsed() < 30000;) {
            last = m_window->allNotificationsCount();
            QTest::qWait(500);
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            QVERIFY(!before.contains(model->index(row, 0).data(Notifications::IdRole).toUInt()));
        }
        // After settling, the clear counter must agree with the store and every proxy row must
        // still carry an id.
        QTRY_COMPARE_WITH_TIMEOUT(m_clear->count(), m_window->allNotificationsCount(), 5000);
        for (int row = 0; row < m_proxy->rowCount(); ++row) {
            QVERIFY(m_proxy->index(row, 0).data(Notifications::IdRole).isValid());
        }
        // A bus call answered after the flood shows the server still responds.
        QDBusMessage information = QDBusMessage::createMethodCall(
            notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("GetServerInformation"));
        QDBusPendingCall answer = QDBusConnection::sessionBus().asyncCall(information);
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), 5000);
        QVERIFY(!answer.isError());
    }

    // A theme file rewritten many times a second: the window follows it to
    // its last state and stays responsive.
    void themeRewrittenInABurst()
    {
        const QString themeFile = VeskUtils::themeFileName();
        QVERIFY(QDir().mkpath(QFileInfo(themeFile).absolutePath()));
        const QByteArray bright = "[Variables]\nTaskbarColor=#f5f5f5\n";
        const QByteArray dark = "[Variables]\nTaskbarColor=#2d2d2d\n";
        // 100 rewrites 10 ms apart alternate the bright and dark contents; i = 99 is odd, so the
        // last write is dark.
        for (int i = 0; i < 100; ++i) {
            QFile file(themeFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(i % 2 ? dark : bright);
            file.close();
            QTest::qWait(10);
        }
        // First the style sheet must use the current theme background, then that background must
        // differ from the bright file's colour; the later check 300 ms on catches a delayed reload
        // of an earlier write.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->styleSheet().contains(Settings::instance()->colorTheme().backgroundColor()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Settings::instance()->colorTheme().backgroundColor() != QStringLiteral("#f5f5f5"), 5000);
        const QString darkBackground = Settings::instance()->colorTheme().backgroundColor();
        QTest::qWait(300);
        QVERIFY2(m_window->styleSheet().contains(QStringLiteral("background-color: %1").arg(darkBackground)), qPrintable(darkBackground));
        // The theme file is removed again after the test.
        QFile::remove(themeFile);
    }

    void pointByCornerAndSize_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPoint>("expected");
        // Size 30x40 in the rectangle at (10, 20) sized 100x200: right corners move x by 100 - 30
        // to 80, bottom corners move y by 200 - 40 to 180.
        QTest::newRow("top left") << int(Qt::TopLeftCorner) << QPoint(10, 20);
        QTest::newRow("top right") << int(Qt::TopRightCorner) << QPoint(10 + 100 - 30, 20);
        QTest::newRow("bottom left") << int(Qt::BottomLeftCorner) << QPoint(10, 20 + 200 - 40);
        QTest::newRow("bottom right") << int(Qt::BottomRightCorner) << QPoint(10 + 100 - 30, 20 + 200 - 40);
        // 17 is no Qt::Corner value and falls back to the rectangle's top-left.
        QTest::newRow("no corner") << 17 << QPoint(10, 20);
    }
    void pointByCornerAndSize()
    {
        QFETCH(int, corner);
        QFETCH(QPoint, expected);
        QCOMPARE(MainWindow::pointByCornerAndSize(static_cast<Qt::Corner>(corner), 30, 40, QRect(10, 20, 100, 200)), expected);
    }

Q_SIGNALS:
    void notificationClosed(uint id, uint reason);

private:
    // The pop-up shown for the notification with this summary, or null.
    static NotificationPopupWidget *popupOf(const QString &summary)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *popup = qobject_cast<NotificationPopupWidget *>(widget);
            // Only visible pop-ups count, so a hidden one is treated as gone.
            if (popup && popup->isVisible() && popup->notification().summary() == summary) {
                return popup;
            }
        }
        return nullptr;
    }

    void sendGroup(const QString &application, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Summaries run "App 0" to "App n-1", unique within the application.
            notify(application, QStringLiteral("%1 %2").arg(application).arg(i));
        }
        // proxyRow by application name matches only a group row, so this waits until the rows have
        // been grouped.
        QTRY_VERIFY_WITH_TIMEOUT(proxyRow(m_proxy, application) >= 0, 5000);
    }

    void openGroup(const QString &application)
    {
        const int row = proxyRow(m_proxy, application);
        QVERIFY(row >= 0);
        const QModelIndex item = m_proxy->index(row, 0);
        // As a click on the group's card hands it over.
        m_window->onNotificationClicked(Notification::createFromIndex(m_proxy->mapToSource(item), *m_window->notificationsModel(), QModelIndex()));
        QVERIFY(m_window->isGroupOpened());
    }

    // The record a close button of the list hands over for `item`.
    Notification closeRecord(const QModelIndex &item) const
    {
        // Both proxy mappings of the row go into the record, as the list's close buttons build it,
        // unlike openGroup's empty third index.
        return Notification::createFromIndex(m_proxy->mapToSourceProxy(item), *m_window->notificationsModel(), m_proxy->mapToSource(item));
    }

    // Non-owning pointers into the window; only the window itself is deleted in cleanupTestCase.
    MainWindow *m_window = nullptr;
    NotificationProxyModel *m_proxy = nullptr;
    CounterPushButton *m_clear = nullptr;
    QPushButton *m_back = nullptr;
    KSqueezedTextLabel *m_title = nullptr;
    QStackedWidget *m_stack = nullptr;
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(CenterListTest)
#include "tst_centerlist.moc"
