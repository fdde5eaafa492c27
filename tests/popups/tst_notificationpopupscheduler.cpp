// The pop-up scheduler over the real notification server, run in this
// process on the test session's private bus. A second bus connection acts as
// the applications do: it sends Notify calls, requests jobs and hears the
// server's ActionInvoked and NotificationClosed signals.
#include <donotdisturbmode.h>
#include <notification.h>
#include <notificationpopupscheduler.h>
#include <notificationpopupwidget.h>
#include <settings.h>
#include <vesknotificationssettings.h>

#include <notificationmanager/notifications.h>
#include <notificationmanager/server.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>

using N = NotificationManager::Notifications;
using Behavior = VeskNotifications::Settings;
using Popup = NotificationPopupWidget;

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

struct HideCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Hide ? 1 : 0;
        return false;
    }
};
} // namespace

class NotificationPopupSchedulerTest : public QObject
{
    Q_OBJECT

private:
    VeskNotifications::Settings *settings = nullptr;
    std::unique_ptr<NotificationPopupScheduler> scheduler;
    QStringList busEvents;
    int serial = 0;
    // An application installed for this run only: the settings have not seen it.
    QString newcomer;

    static QDBusConnection client() { return QDBusConnection(QStringLiteral("client")); }

    // Every call differs from the one before: the server refuses exact repeats.
    QDBusPendingCall sendNotify(const QString &app, int timeout = -1, const QStringList &actions = {}, const QVariantMap &hints = {})
    {
        ++serial;
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
        call << app << 0u << QString() << QStringLiteral("Message %1").arg(serial) << QStringLiteral("Body %1").arg(serial) << actions << hints << timeout;
        return client().asyncCall(call);
    }

    // The server runs in this process: waiting for its answer needs the
    // event loop.
    static uint idOf(const QDBusPendingCall &call)
    {
        QDBusPendingReply<uint> reply = call;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 5000); }();
        return reply.isError() ? 0 : reply.value();
    }

    uint notify(const QString &app, int timeout = -1, const QStringList &actions = {}) { return idOf(sendNotify(app, timeout, actions)); }

    QModelIndex rowOf(uint id) const
    {
        const N *model = scheduler->notificationsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(N::IdRole).toUInt() == id) {
                return model->index(row, 0);
            }
        }
        return {};
    }

    Popup *popupOf(uint id) const
    {
        const auto popups = scheduler->popupWidgets();
        for (Popup *popup : popups) {
            if (popup->notification().id() == id) {
                return popup;
            }
        }
        return nullptr;
    }

    QList<uint> listedIds() const
    {
        QList<uint> ids;
        const auto popups = scheduler->popupWidgets();
        for (const Popup *popup : popups) {
            ids << popup->notification().id();
        }
        return ids;
    }

    QDBusObjectPath requestJob(const QString &app)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kuiserver"), QStringLiteral("/JobViewServer"), QStringLiteral("org.kde.JobViewServer"), QStringLiteral("requestView"));
        call << app << QStringLiteral("edit-copy") << 3;
        QDBusPendingReply<QDBusObjectPath> reply = client().asyncCall(call);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 5000); }();
        return reply.isError() ? QDBusObjectPath() : reply.value();
    }

    void jobCall(const QDBusObjectPath &job, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kuiserver"), job.path(), QStringLiteral("org.kde.JobViewV2"), method);
        call.setArguments(arguments);
        client().asyncCall(call);
    }

    static Notification recordOf(const QString &desktopEntry, const QString &notifyRcName, bool critical)
    {
        Notification notification;
        notification.setApplicationName(QStringLiteral("Test"));
        notification.setDesktopEntry(desktopEntry);
        notification.setNotifyRcName(notifyRcName);
        notification.setUrgency(critical ? N::CriticalUrgency : N::NormalUrgency);
        return notification;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before anything looks up applications, so that the
        // server keeps its desktop entry.
        newcomer = QStringLiteral("org.vesk.newcomer%1").arg(QCoreApplication::applicationPid());
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QVERIFY(QDir().mkpath(applications));
        QFile desktopFile(applications + QLatin1Char('/') + newcomer + QStringLiteral(".desktop"));
        QVERIFY(desktopFile.open(QIODevice::WriteOnly));
        desktopFile.write("[Desktop Entry]\nType=Application\nName=Newcomer\nExec=true\n");
        desktopFile.close();

        settings = Settings::instance()->notify();
        QVERIFY(NotificationManager::Server::self().init());
        QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")).isConnected());
        QVERIFY(client().connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString))));
        QVERIFY(client().connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint))));
    }

    void cleanupTestCase()
    {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/') + newcomer + QStringLiteral(".desktop"));
    }

    void onActionInvoked(uint id, const QString &action) { busEvents << QStringLiteral("%1 action %2").arg(id).arg(action); }
    void onNotificationClosed(uint id, uint reason) { busEvents << QStringLiteral("%1 closed %2").arg(id).arg(reason); }

    void init()
    {
        settings->setUseAnimations(false);
        settings->setPopupCount(5);
        settings->setPopupCountByPrimaryScreenHeight(false);
        settings->setPopupTimeout(60000);
        scheduler = std::make_unique<NotificationPopupScheduler>();
        busEvents.clear();
    }

    void cleanup()
    {
        N *model = scheduler->notificationsModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(N::TypeRole).toInt() == N::JobType) {
                model->killJob(index);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(model->activeJobsCount(), 0, 5000);
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            model->close(model->index(row, 0));
        }
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 0, 5000);
        scheduler.reset();
    }

    void timeInInterval_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("inside");
        const QTime night(22, 0);
        const QTime morning(7, 0);
        QTest::newRow("night, at 23:30") << night << morning << QTime(23, 30) << true;
        QTest::newRow("night, at 03:00") << night << morning << QTime(3, 0) << true;
        QTest::newRow("night, at its end") << night << morning << morning << true;
        QTest::newRow("night, at its start") << night << morning << night << false;
        QTest::newRow("night, at noon") << night << morning << QTime(12, 0) << false;
        QTest::newRow("day, at its start") << QTime(9, 0) << QTime(17, 0) << QTime(9, 0) << true;
        QTest::newRow("day, at noon") << QTime(9, 0) << QTime(17, 0) << QTime(12, 0) << true;
        QTest::newRow("day, at its end") << QTime(9, 0) << QTime(17, 0) << QTime(17, 0) << false;
        QTest::newRow("empty interval") << QTime(9, 0) << QTime(9, 0) << QTime(9, 0) << false;
        QTest::newRow("invalid start") << QTime() << QTime(17, 0) << QTime(12, 0) << false;
    }

    void timeInInterval()
    {
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        QFETCH(QTime, now);
        QFETCH(bool, inside);
        QCOMPARE(NotificationPopupScheduler::isTimeInInterval(start, end, now), inside);
    }

    void sourcePolicies_data()
    {
        QTest::addColumn<QString>("desktopEntry");
        QTest::addColumn<QString>("notifyRcName");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("admitted");
        const QTime night(23, 30);
        const QTime noon(12, 0);
        QTest::newRow("no settings") << "org.test.plain"
                                     << "" << night << true;
        QTest::newRow("pop-ups off") << "org.test.silent"
                                     << "" << noon << false;
        QTest::newRow("quiet hours, inside") << "org.test.night"
                                             << "" << night << false;
        QTest::newRow("quiet hours, at their end") << "org.test.night"
                                                   << "" << QTime(7, 0) << false;
        QTest::newRow("quiet hours, at their start") << "org.test.night"
                                                     << "" << QTime(22, 0) << true;
        QTest::newRow("quiet hours, outside") << "org.test.night"
                                              << "" << noon << true;
        QTest::newRow("quiet hours not in use") << "org.test.unused"
                                                << "" << night << true;
        QTest::newRow("service quiet hours, inside") << "org.test.plain"
                                                     << "testservice" << QTime(9, 0) << false;
        QTest::newRow("service quiet hours, at their end") << "org.test.plain"
                                                           << "testservice" << QTime(17, 0) << true;
        QTest::newRow("service pop-ups off") << "org.test.plain"
                                             << "silentservice" << noon << false;
    }

    // Given per-source behaviour in the shared settings, a notification is
    // admitted unless its source's pop-ups are off, always or in its quiet
    // hours as of the time handed in.
    void sourcePolicies()
    {
        QFETCH(QString, desktopEntry);
        QFETCH(QString, notifyRcName);
        QFETCH(QTime, now);
        QFETCH(bool, admitted);
        const Behavior::NotificationBehaviors shown = Behavior::ShowPopups | Behavior::ShowInHistory;
        settings->setApplicationBehavior(QStringLiteral("org.test.silent"), Behavior::ShowInHistory);
        settings->setApplicationBehavior(QStringLiteral("org.test.night"), shown | Behavior::DisablePopupsInTimeInterval);
        settings->setApplicationPopupsTurnOnDisableStartTime(QStringLiteral("org.test.night"), QTime(22, 0));
        settings->setApplicationPopupsTurnOnDisableEndTime(QStringLiteral("org.test.night"), QTime(7, 0));
        settings->setApplicationBehavior(QStringLiteral("org.test.unused"), shown);
        settings->setApplicationPopupsTurnOnDisableStartTime(QStringLiteral("org.test.unused"), QTime(22, 0));
        settings->setApplicationPopupsTurnOnDisableEndTime(QStringLiteral("org.test.unused"), QTime(7, 0));
        settings->setServiceBehavior(QStringLiteral("testservice"), shown | Behavior::DisablePopupsInTimeInterval);
        settings->setServicePopupsTurnOnDisableStartTime(QStringLiteral("testservice"), QTime(9, 0));
        settings->setServicePopupsTurnOnDisableEndTime(QStringLiteral("testservice"), QTime(17, 0));
        settings->setServiceBehavior(QStringLiteral("silentservice"), Behavior::ShowInHistory);
        scheduler->updatePopupSettings();

        scheduler->updatePopupSettingsWithTimeInterval(now);
        QCOMPARE(scheduler->admits(recordOf(desktopEntry, notifyRcName, false)), admitted);
    }

    void doNotDisturb_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("critical");
        QTest::addColumn<bool>("everyone");
        QTest::addColumn<int>("applicationPolicy");
        QTest::addColumn<int>("servicePolicy"); // -1: no service
        QTest::addColumn<bool>("admitted");
        const int always = Behavior::Always;
        const int asEveryone = Behavior::AsEveryone;
        const int never = Behavior::Never;
        QTest::newRow("off") << false << false << false << asEveryone << -1 << true;
        QTest::newRow("normal") << true << false << true << always << -1 << false;
        QTest::newRow("critical, as everyone who may") << true << true << true << asEveryone << -1 << true;
        QTest::newRow("critical, as everyone who may not") << true << true << false << asEveryone << -1 << false;
        QTest::newRow("critical, always") << true << true << false << always << -1 << true;
        QTest::newRow("critical, never") << true << true << true << never << -1 << false;
        QTest::newRow("critical, service always") << true << true << false << never << always << true;
        QTest::newRow("critical, service never") << true << true << true << always << never << false;
        QTest::newRow("critical, service as everyone") << true << true << false << always << asEveryone << false;
    }

    // Given do-not-disturb, only critical notifications pass, and only where
    // their source's policy (or the shared setting, for "as everyone") lets
    // them; a service's policy decides over its application's.
    void doNotDisturb()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, critical);
        QFETCH(bool, everyone);
        QFETCH(int, applicationPolicy);
        QFETCH(int, servicePolicy);
        QFETCH(bool, admitted);
        const QString entry = QStringLiteral("org.test.critical");
        const QString rcName = QStringLiteral("criticalservice");
        settings->setCriticalPopupsInDoNotDisturbMode(everyone);
        settings->setApplicationCriticalPopupsInDoNotDisturbModePolicy(entry, Behavior::NotificationPolicy(applicationPolicy));
        if (servicePolicy >= 0) {
            settings->setServiceCriticalPopupsInDoNotDisturbModePolicy(rcName, Behavior::NotificationPolicy(servicePolicy));
        }
        scheduler->updatePopupSettings();
        DoNotDisturbMode mode(settings);
        scheduler->setDoNotDisturbMode(&mode);
        if (enabled) {
            mode.permanentEnable(false);
            QVERIFY(mode.isEnabled());
        }
        QCOMPARE(scheduler->admits(recordOf(entry, servicePolicy >= 0 ? rcName : QString(), critical)), admitted);
        mode.disable(false);
        QVERIFY(!mode.isEnabled());
        scheduler->setDoNotDisturbMode(nullptr);
    }

    // Given 20 notifications in quick succession, every one gets a pop-up,
    // listed in order of arrival, and one placement pass places them all.
    void burst()
    {
        QList<QDBusPendingCall> calls;
        for (int i = 0; i < 20; ++i) {
            calls << sendNotify(QStringLiteral("Burst %1").arg(i));
        }
        QList<uint> ids;
        for (const QDBusPendingCall &call : qAsConst(calls)) {
            ids << idOf(call);
            QVERIFY(ids.last() > 0);
        }
        // The server numbers notifications as it takes them in, which need
        // not be the order of the calls.
        std::sort(ids.begin(), ids.end());
        QTRY_COMPARE_WITH_TIMEOUT(listedIds(), ids, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(scheduler->popupWidgets().first()->index() >= 0, 5000);
        // Long past both delays of a pass.
        QTest::qWait(600);
        QCOMPARE(scheduler->placementPassCount(), 1);
        const auto popups = scheduler->popupWidgets();
        for (int i = 0; i < popups.size(); ++i) {
            QCOMPARE(popups.at(i)->index(), i < 5 ? i : -1);
            QCOMPARE(popups.at(i)->isVisible(), i < 5);
        }
    }

    // Given six notifications of one application, it has five pop-ups, and
    // the fifth shows the newest notification.
    void fivePerApplication()
    {
        QList<uint> ids;
        for (int i = 0; i < 6; ++i) {
            ids << notify(QStringLiteral("Mail"));
        }
        const uint other = notify(QStringLiteral("Chat"));
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(other), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(listedIds(), (QList<uint> {ids.at(0), ids.at(1), ids.at(2), ids.at(3), ids.at(5), other}), 5000);
        const Popup *fifth = scheduler->popupWidgets().at(4);
        QCOMPARE(fifth->notification().summary(), rowOf(ids.at(5)).data(Qt::DisplayRole).toString());
        // The fifth notification keeps its row; only its pop-up went on.
        QVERIFY(rowOf(ids.at(4)).isValid());
    }

    // Given a pop-up whose notification the sender replaced under another
    // application name, closing it frees its place with the application it
    // was counted for: five new notifications of that one get five pop-ups.
    void replacedUnderAnotherName()
    {
        const uint id = notify(QStringLiteral("Mail"));
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(id), 5000);
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
        call << QStringLiteral("Chat") << id << QString() << QStringLiteral("Replaced") << QStringLiteral("Other body") << QStringList() << QVariantMap() << -1;
        QCOMPARE(idOf(client().asyncCall(call)), id);
        QTRY_COMPARE_WITH_TIMEOUT(popupOf(id)->notification().applicationName(), QStringLiteral("Chat"), 5000);
        Q_EMIT popupOf(id)->closed(popupOf(id)->notification());
        QVERIFY(scheduler->popupWidgets().isEmpty());

        QList<uint> ids;
        for (int i = 0; i < 5; ++i) {
            ids << notify(QStringLiteral("Mail"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(ids.last()), 5000);
        QTest::qWait(200);
        QCOMPARE(listedIds(), ids);
    }

    // Given at most three pop-ups on the screen, a fourth waits unplaced until
    // the first expires.
    void maximumCount()
    {
        settings->setPopupCount(3);
        QList<uint> ids {notify(QStringLiteral("First"), 1500)};
        for (const QString &app : {QStringLiteral("Second"), QStringLiteral("Third"), QStringLiteral("Fourth")}) {
            ids << notify(app, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(listedIds(), ids, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(ids.at(0))->index() >= 0, 5000);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(popupOf(ids.at(i))->index(), i);
            QVERIFY(popupOf(ids.at(i))->isVisible());
        }
        Popup *fourth = popupOf(ids.at(3));
        QCOMPARE(fourth->index(), -1);
        QVERIFY(!fourth->isVisible());
        QVERIFY(!fourth->timerIsActive());

        QTRY_VERIFY_WITH_TIMEOUT(!popupOf(ids.at(0)), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(fourth->index(), 2, 5000);
        QVERIFY(fourth->isVisible());
        QCOMPARE(listedIds(), ids.mid(1));
        // An expired pop-up leaves its notification in the model.
        QVERIFY(rowOf(ids.at(0)).isValid());
    }

    // Given the scheduler inhibited (the center is open), a notification that
    // arrives gets no pop-up, not even when the inhibition ends and the
    // model later changes its row; later notifications get theirs.
    void inhibition()
    {
        scheduler->setIsInhibited(true);
        const uint quiet = notify(QStringLiteral("Quiet"));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(quiet).isValid(), 5000);
        QTest::qWait(400);
        QVERIFY(scheduler->popupWidgets().isEmpty());

        scheduler->setIsInhibited(false);
        QTest::qWait(400);
        QVERIFY(scheduler->popupWidgets().isEmpty());
        // The library expires a row on its own unless told not to.
        scheduler->notificationsModel()->expire(rowOf(quiet));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(quiet).data(N::ExpiredRole).toBool(), 5000);
        const uint later = notify(QStringLiteral("Later"));
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(later), 5000);
        QTest::qWait(400);
        QCOMPARE(listedIds(), QList<uint> {later});
    }

    void closing_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QString>("events"); // on the bus, %1 the id
        const QStringList withDefault {QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("reply"), QStringLiteral("Reply")};
        const QStringList withoutDefault {QStringLiteral("reply"), QStringLiteral("Reply")};
        QTest::newRow("click, default action") << "clicked" << withDefault << false << "%1 action default|%1 closed 2";
        QTest::newRow("click, default action, animated") << "clicked" << withDefault << true << "%1 action default|%1 closed 2";
        QTest::newRow("click, no default action") << "clicked" << withoutDefault << false << "%1 closed 2";
        QTest::newRow("close button") << "closed" << withDefault << false << "%1 closed 2";
        QTest::newRow("close button, animated") << "closed" << withDefault << true << "%1 closed 2";
        QTest::newRow("action") << "action" << withDefault << false << "%1 action reply|%1 closed 2";
        QTest::newRow("closed by the sender") << "sender" << withDefault << false << "%1 closed 3";
    }

    // Given a pop-up, a click, an action or its close button reaches the
    // sender as ActionInvoked and NotificationClosed, and the pop-up leaves
    // the list; so it does when the sender closes the notification.
    void closing()
    {
        QFETCH(QString, signal);
        QFETCH(QStringList, actions);
        QFETCH(bool, animated);
        QFETCH(QString, events);
        settings->setUseAnimations(animated);
        const uint id = notify(QStringLiteral("Mail"), 0, actions);
        const uint other = notify(QStringLiteral("Chat"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(other) && popupOf(other)->index() >= 0, 5000);
        Popup *popup = popupOf(id);
        QVERIFY(popup);
        const Notification shown = popup->notification();
        if (signal == QLatin1String("clicked")) {
            Q_EMIT popup->clicked(shown);
        } else if (signal == QLatin1String("closed")) {
            Q_EMIT popup->closed(shown);
        } else if (signal == QLatin1String("action")) {
            Q_EMIT popup->actionInvoked(shown, QStringLiteral("reply"));
        } else {
            QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
            call << id;
            client().asyncCall(call);
        }
        QTRY_COMPARE_WITH_TIMEOUT(listedIds(), QList<uint> {other}, 5000);
        const QStringList expected = events.arg(id).split(QLatin1Char('|'));
        QTRY_COMPARE_WITH_TIMEOUT(busEvents, expected, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!rowOf(id).isValid(), 5000);
        QTest::qWait(100);
        QCOMPARE(busEvents, expected);
        QCOMPARE(listedIds(), QList<uint> {other});
    }

    // Slides cut short: a pop-up hidden in the middle of its slide-in stays
    // hidden, and a pop-up closed in the middle of its slide-out has its
    // notification closed even when the center opens before the slide ends.
    void interruptedSlides()
    {
        settings->setUseAnimations(true);
        settings->setShowPopupsInLockScreen(false);
        const uint id = notify(QStringLiteral("Mail"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(id) && popupOf(id)->isVisible() && popupOf(id)->currentAnimationType() == Popup::AppearAnimation, 5000);
        scheduler->setSessionLock(true);
        QVERIFY(!popupOf(id)->isVisible());
        QTest::qWait(150);
        QVERIFY2(!popupOf(id)->isVisible(), "a frame of the stopped slide showed the pop-up again");

        scheduler->setSessionLock(false);
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(id) && popupOf(id)->isVisible() && popupOf(id)->currentAnimationType() == Popup::NoAnimation, 5000);
        Popup *popup = popupOf(id);
        Q_EMIT popup->closed(popup->notification());
        scheduler->setIsInhibited(true);
        scheduler->dismissAll();
        QTRY_COMPARE_WITH_TIMEOUT(busEvents, QStringList {QStringLiteral("%1 closed 2").arg(id)}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!rowOf(id).isValid(), 5000);
    }

    // Given a pop-up on the screen, the first notification of an application
    // the settings do not know yet is recorded in them, and the scheduler's
    // saving it leaves that pop-up where it is: not hidden, not slid in again.
    void newlySeenApplication()
    {
        const QString entry = newcomer;
        QVERIFY(!settings->knownApplications().contains(entry));
        // The scheduler's save would store the values this test set in
        // memory too, and their change notice rightly resets the pop-ups.
        settings->save();
        QTest::qWait(500);
        const uint first = notify(QStringLiteral("Chat"));
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(first) && popupOf(first)->index() >= 0, 5000);
        Popup *shown = popupOf(first);
        HideCounter hides;
        shown->installEventFilter(&hides);

        const uint second = idOf(sendNotify(QStringLiteral("Newcomer"), -1, {}, {{QStringLiteral("desktop-entry"), entry}}));
        QTRY_VERIFY_WITH_TIMEOUT(popupOf(second) && popupOf(second)->index() >= 0, 5000);
        QCOMPARE(rowOf(second).data(N::DesktopEntryRole).toString(), entry);
        QTRY_VERIFY_WITH_TIMEOUT(settings->knownApplications().contains(entry), 5000);
        // The save reaches this process over the bus, after the placement.
        QTest::qWait(1000);
        QCOMPARE(hides.count, 0);
        QCOMPARE(shown->index(), 0);
        QVERIFY(shown->isVisible());
    }

    // Given a job whose pop-up went while the center was open, its progress
    // brings no new pop-up; its end does. (A running job's row has a time-out
    // of 0: its pop-up does not expire on its own.)
    void heldJob()
    {
        // The library gives jobs no time-out of their own: their pop-ups
        // expire after the standard one.
        settings->setPopupTimeout(700);
        const QDBusObjectPath job = requestJob(QStringLiteral("Files"));
        QVERIFY(!job.path().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(scheduler->popupWidgets().size(), 1, 5000);
        const Notification shown = scheduler->popupWidgets().first()->notification();
        QVERIFY(shown.isJob());
        const uint id = shown.id();
        QTRY_VERIFY_WITH_TIMEOUT(scheduler->popupWidgets().isEmpty(), 5000);

        for (uint percent = 10; percent <= 50; percent += 10) {
            jobCall(job, QStringLiteral("setPercent"), {percent});
            QTest::qWait(100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(id).data(N::PercentageRole).toInt(), 50, 5000);
        QTest::qWait(400);
        QVERIFY(scheduler->popupWidgets().isEmpty());

        jobCall(job, QStringLiteral("terminate"), {QString()});
        QTRY_COMPARE_WITH_TIMEOUT(scheduler->popupWidgets().size(), 1, 5000);
        QCOMPARE(scheduler->popupWidgets().first()->notification().id(), id);
        QVERIFY(scheduler->popupWidgets().first()->notification().isJobStateStopped());
        // The finished job's pop-up leaves in its time too.
        QTRY_VERIFY_WITH_TIMEOUT(scheduler->popupWidgets().isEmpty(), 5000);
    }
};

QTEST_MAIN(NotificationPopupSchedulerTest)

#include "tst_notificationpopupscheduler.moc"
