// The model chain over the real notification model, fed through the session
// bus of the test session the way applications feed it.
#include <notification.h>
#include <notificationcategoryproxymodel.h>
#include <notificationhintsstore.h>
#include <notificationproxymodel.h>
#include <notificationsortfilterproxymodel.h>

#include <notificationmanager/notifications.h>
#include <notificationmanager/server.h>

#include <KDescendantsProxyModel>

#include <QAbstractItemModelTester>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using N = NotificationManager::Notifications;

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

class ModelChainTest : public QObject
{
    Q_OBJECT

private:
    // Started in initTestCase before the server is initialised and parented to the test object, so
    // it lives for the whole run rather than for one test.
    NotificationHintsStore *store = nullptr;
    N *notifications = nullptr;
    NotificationProxyModel *proxy = nullptr;
    // The model testers made in init for the current chain; cleanup deletes them before the models
    // they watch, so none outlives its model.
    QList<QAbstractItemModelTester *> testers;
    // Filled by onNotificationClosed from the server's NotificationClosed signal. It is cleared in
    // init, so it only holds the ids closed during the current test.
    QList<uint> closedIds;
    // Numbers each notification from sendNotify so that summaries and bodies differ. Without it,
    // two equal calls in a row could be refused as exact repeats, as
    // refusedCallLeavesNoHintsBehind shows.
    int serial = 0;

    // Looks up the bus connection that initTestCase opened under the name "client". Every helper
    // that sends a call depends on it, so none of them may run before initTestCase.
    QDBusConnection client() const { return QDBusConnection(QStringLiteral("client")); }

    // Builds the freedesktop Notify call with its eight arguments in the order the specification
    // requires: an empty icon, no actions, and an expire timeout of -1 for the server's default.
    // It returns at once without waiting, so callers can send many calls before any answer
    // arrives.
    QDBusPendingCall sendCall(const QString &app, uint replacesId, const QString &summary, const QString &body, const QVariantMap &hints)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
        call << app << replacesId << QString() << summary << body << QStringList() << hints << -1;
        return client().asyncCall(call);
    }

    // Passing critical sets the urgency hint to the byte 2, the critical level. A given urgency
    // entry in hints is overwritten. With an empty summary, the serial counter picks both texts:
    // the third call gives "Message 3" and "Body 3".
    QDBusPendingCall sendNotify(const QString &app, const QVariantMap &hints = {}, bool critical = false, const QString &summary = QString())
    {
        QVariantMap allHints = hints;
        if (critical) {
            allHints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
        }
        ++serial;
        return sendCall(app, 0, summary.isEmpty() ? QStringLiteral("Message %1").arg(serial) : summary, QStringLiteral("Body %1").arg(serial), allHints);
    }

    // Waits for the answer of a Notify call: the id, or 0 for a refused call.
    uint idOf(const QDBusPendingCall &call)
    {
        QDBusPendingReply<uint> reply = call;
        // QTRY_VERIFY ends with a bare return when it fails, so it can only be used in a void
        // function. The void lambda takes that return; a timeout is still recorded as a failure,
        // and the method goes on to return.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 5000); }();
        return reply.isError() ? 0 : reply.value();
    }

    // The top-level row of the group, wherever the sort put it.
    QModelIndex groupRow() const
    {
        // Scans the top level of the outermost proxy and returns the first row flagged as a group.
        // It returns an invalid index when no group exists.
        for (int row = 0; row < proxy->rowCount(); ++row) {
            if (proxy->index(row, 0).data(N::IsGroupRole).toBool()) {
                return proxy->index(row, 0);
            }
        }
        return {};
    }

    QString soundNameOf(uint id) const
    {
        const QModelIndex index = rowOf(id);
        // When the id has no row, the marker "<no row>" is returned instead of an empty string.
        // That way a missing row can never pass a comparison against an expected empty sound name.
        return index.isValid() ? Notification::createFromIndex(index, *notifications, QModelIndex()).soundName() : QStringLiteral("<no row>");
    }

    // Builds the hints map carrying only the sound-name hint.
    static QVariantMap sound(const QString &name) { return {{QStringLiteral("sound-name"), name}}; }

    // Same as sendNotify, but it blocks for up to five seconds until the server replies. An error
    // reply is only logged; the returned value is then whatever the failed reply holds.
    uint notify(const QString &app, const QVariantMap &hints = {}, bool critical = false)
    {
        QDBusPendingReply<uint> reply = sendNotify(app, hints, critical);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 5000); }();
        if (reply.isError()) {
            qWarning() << reply.error();
        }
        return reply.value();
    }

    // Starts a job the way a file manager does; returns its object path.
    QString requestJob(const QString &app)
    {
        // Asks the job view server for a new job view, the path that file managers use. The
        // arguments are the application name, the icon name "edit-copy" and a capabilities value
        // of 3. jobsInAGroup reads that value back as killable and suspendable.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.kuiserver"), QStringLiteral("/JobViewServer"), QStringLiteral("org.kde.JobViewServer"), QStringLiteral("requestView"));
        call << app << QStringLiteral("edit-copy") << 3;
        QDBusPendingReply<QDBusObjectPath> reply = client().asyncCall(call);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(reply.isFinished(), 5000); }();
        if (reply.isError()) {
            qWarning() << reply.error();
        }
        return reply.value().path();
    }

    // Sends a JobViewV2 method to one job's object path without waiting for the reply. Calls from
    // the one client connection to the same destination reach it in the order they were sent, so a
    // sequence such as setProcessedAmount followed by terminate keeps its order.
    QDBusPendingCall jobCall(const QString &jobPath, const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kuiserver"), jobPath, QStringLiteral("org.kde.JobViewV2"), method);
        call.setArguments(arguments);
        return client().asyncCall(call);
    }

    // Asks the server over the bus to close the notification, without waiting. Callers notice the
    // removal by polling the model with QTRY.
    void closeNotification(uint id)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
        call << id;
        client().asyncCall(call);
    }

    // Linear search of the unproxied notification model by id. It returns an invalid index when
    // the id has no row, for example while the server's update has not arrived yet.
    QModelIndex rowOf(uint id) const
    {
        for (int row = 0; row < notifications->rowCount(); ++row) {
            const QModelIndex index = notifications->index(row, 0);
            if (index.data(N::IdRole).toUInt() == id) {
                return index;
            }
        }
        return {};
    }

    // Reaches the category model through the sort/filter model that the outer proxy owns. It is
    // valid only after a source model has been set.
    NotificationCategoryProxyModel *category() const { return proxy->sortFilterModel()->categoryModel(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The hints store has to be running before the server starts taking calls, so the sound
        // hints of the very first notification can be captured.
        store = new NotificationHintsStore(this);
        store->start();
        QVERIFY(NotificationManager::Server::self().init());
        // Opens a second session-bus connection under its own name, so test calls enter the server
        // through the bus like those of any application.
        QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client")).isConnected());
        QVERIFY(client().connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint))));
    }

    // Connected in initTestCase to the NotificationClosed signal. It keeps every id in arrival
    // order, duplicates included, so trimmingAtTheLimit can detect a notification closed twice.
    void onNotificationClosed(uint id, uint reason)
    {
        Q_UNUSED(reason)
        closedIds << id;
    }

    void init()
    {
        // A fresh notification model per test. The filters below show expired rows and every
        // urgency but hide dismissed ones, so each notification sent during a test appears as a
        // row.
        notifications = new N;
        notifications->setShowExpired(true);
        notifications->setShowDismissed(false);
        notifications->setShowNotifications(true);
        notifications->setShowJobs(true);
        notifications->setUrgencies(N::LowUrgency | N::NormalUrgency | N::CriticalUrgency);
        // The server must be empty here; leftovers from an earlier test fail this check instead of
        // skewing that test's counts.
        QCOMPARE(notifications->rowCount(), 0);
        proxy = new NotificationProxyModel(this);
        proxy->setSourceModel(notifications);
        QVERIFY(proxy->notificationsSourceModel());
        // All four models of the chain are watched, innermost to outermost. In Fatal mode any
        // breach of the item-model contract aborts the test at the point where it happens.
        const QList<QAbstractItemModel *> chain {category(), proxy->sortFilterModel(), proxy->notificationsSourceModel(), proxy};
        for (QAbstractItemModel *model : chain) {
            testers << new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, this);
        }
        closedIds.clear();
    }

    void cleanup()
    {
        // Testers go first so that the teardown below is not checked against models about to be
        // deleted.
        qDeleteAll(testers);
        testers.clear();
        // Leave the server empty for the next test.
        for (int row = 0; row < notifications->rowCount(); ++row) {
            const QModelIndex index = notifications->index(row, 0);
            if (index.data(N::TypeRole).toInt() == N::JobType) {
                notifications->killJob(index);
            } else {
                closeNotification(index.data(N::IdRole).toUInt());
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(notifications->activeJobsCount() == 0, 5000);
        // Anything still present is closed locally, from the last row up. Removing a row then
        // never shifts the rows still to be visited.
        for (int row = notifications->rowCount() - 1; row >= 0; --row) {
            notifications->close(notifications->index(row, 0));
        }
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 0, 5000);
        delete proxy;
        delete notifications;
    }

    void wrongSourceModel()
    {
        // Checks that a source which is not a Notifications model is rejected with a critical
        // message and leaves no source. Every public call must then cope with the empty chain and
        // return an invalid index or zero.
        NotificationProxyModel other;
        QStandardItemModel plain;
        QTest::ignoreMessage(QtCriticalMsg, "Failed to dynamic_cast sourceModel to NotificationManager::Notifications model");
        other.setSourceModel(&plain);
        QVERIFY(!other.sourceModel());
        QVERIFY(!other.notificationsSourceModel());
        QVERIFY(!other.mapToSourceProxy(QModelIndex()).isValid());
        other.showGroupNotifications(plain.index(0, 0));
        other.showAllNotifications();
        QCOMPARE(other.activeJobsCountCurrentGroup(), 0);
    }

    void switchingTheSourceLeavesTheOldModelAlone()
    {
        notify(QStringLiteral("Mail"));
        notify(QStringLiteral("Chat"));
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 2, 5000);
        // A second notification model over the same server state. It reaches the same two rows,
        // which lets the proxy switch between two equal sources.
        N first;
        first.setShowExpired(true);
        first.setShowDismissed(false);
        first.setShowNotifications(true);
        first.setShowJobs(true);
        first.setUrgencies(N::LowUrgency | N::NormalUrgency | N::CriticalUrgency);
        QTRY_COMPARE_WITH_TIMEOUT(first.rowCount(), 2, 5000);

        NotificationProxyModel switched;
        // The tester watches the proxy across both setSourceModel calls, so tearing down the old
        // chain and building the new one must both keep the model contract.
        QAbstractItemModelTester tester(&switched, QAbstractItemModelTester::FailureReportingMode::Fatal);
        switched.setSourceModel(&first);
        QCOMPARE(switched.rowCount(), 2);
        switched.setSourceModel(notifications);
        QCOMPARE(switched.notificationsModel(), notifications);
        // Nothing of the first chain is left over the first model.
        QVERIFY(first.findChildren<NotificationCategoryProxyModel *>().isEmpty());
        QVERIFY(first.findChildren<NotificationSortFilterProxyModel *>().isEmpty());

        // The first model loses its rows; the new chain is not affected.
        first.setShowNotifications(false);
        QCOMPARE(first.rowCount(), 0);
        QCOMPARE(switched.rowCount(), 2);
        QCOMPARE(switched.sortFilterModel()->categoryModel()->rowCount(), 2);
    }

    void soundHintsReachTheRecord()
    {
        // Three sound hints, plus one unrelated hint that must not disturb them. The record has to
        // carry all three sound values.
        const uint id = notify(QStringLiteral("Player"),
                               {{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                                {QStringLiteral("sound-file"), QStringLiteral("/usr/share/sounds/a.oga")},
                                {QStringLiteral("suppress-sound"), true},
                                {QStringLiteral("x-other"), 5}});
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(id).isValid(), 5000);
        QCOMPARE(proxy->rowCount(), 1);
        const QModelIndex top = proxy->index(0, 0);
        // With nothing grouped, the single top-level proxy row maps straight back to the server's
        // row for this id.
        const QModelIndex row = proxy->mapToSourceProxy(top);
        QCOMPARE(row, rowOf(id));
        // Built from the source row together with the proxy row it was reached through. The record
        // keeps both as persistent indexes, checked at the end.
        const Notification record = Notification::createFromIndex(row, *notifications, top);
        QCOMPARE(record.id(), id);
        QCOMPARE(record.applicationName(), QStringLiteral("Player"));
        QCOMPARE(record.soundName(), QStringLiteral("message-new-instant"));
        QCOMPARE(record.soundFilePath(), QStringLiteral("/usr/share/sounds/a.oga"));
        QVERIFY(record.isSuppressSound());
        QCOMPARE(record.proxyIndex(), QPersistentModelIndex(top));
        QCOMPARE(record.index(), QPersistentModelIndex(row));
    }

    void soundHintsOfABurstStayWithTheirNotifications_data()
    {
        QTest::addColumn<bool>("sameSummary");
        QTest::newRow("summaries apart") << false;
        QTest::newRow("one summary") << true;
    }
    void soundHintsOfABurstStayWithTheirNotifications()
    {
        QFETCH(bool, sameSummary);
        QList<QDBusPendingCall> calls;
        // Thirty calls go out before any reply is awaited. Every third one (i = 0, 3, 6, ...) has
        // no hints, the rest carry "sound-<i>". In the "one summary" row all thirty share a
        // summary, so the summary alone cannot tell the calls apart.
        for (int i = 0; i < 30; ++i) {
            const QVariantMap hints = i % 3 == 0 ? QVariantMap() : sound(QStringLiteral("sound-%1").arg(i));
            const QString summary = sameSummary ? QStringLiteral("burst") : QStringLiteral("burst %1").arg(i);
            calls << sendCall(QStringLiteral("Burst"), 0, summary, QStringLiteral("item %1").arg(i), hints);
        }
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 30, 10000);
        for (int row = 0; row < notifications->rowCount(); ++row) {
            const QModelIndex index = notifications->index(row, 0);
            // The server wraps bodies in markup.
            const int i = QRegularExpression(QStringLiteral("item (\\d+)")).match(index.data(N::BodyRole).toString()).captured(1).toInt();
            const Notification record = Notification::createFromIndex(index, *notifications, QModelIndex());
            QCOMPARE(record.soundName(), i % 3 == 0 ? QString() : QStringLiteral("sound-%1").arg(i));
        }
    }

    void refusedCallLeavesNoHintsBehind()
    {
        // An exact repeat within a second is refused by the server; the next
        // notification of the same summary, from another application, must
        // not take the refused call's hints.
        const uint first = idOf(sendCall(QStringLiteral("Repeater"), 0, QStringLiteral("Same"), QStringLiteral("Body"), sound(QStringLiteral("first"))));
        // Identical to the previous call, so the server refuses it and idOf returns 0. Its hints
        // must not land on any later row.
        const uint repeat = idOf(sendCall(QStringLiteral("Repeater"), 0, QStringLiteral("Same"), QStringLiteral("Body"), sound(QStringLiteral("repeat"))));
        const uint other = idOf(sendCall(QStringLiteral("Other"), 0, QStringLiteral("Same"), QStringLiteral("Other body"), sound(QStringLiteral("other"))));
        // Same summary as the refused repeat, but sent without hints. Its sound name has to stay
        // empty, not "repeat".
        const uint later = idOf(sendCall(QStringLiteral("Other"), 0, QStringLiteral("Same"), QStringLiteral("Later body"), {}));
        QVERIFY(first > 0 && other > 0 && later > 0);
        QCOMPARE(repeat, 0u);
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 3, 5000);
        QCOMPARE(soundNameOf(first), QStringLiteral("first"));
        QCOMPARE(soundNameOf(other), QStringLiteral("other"));
        QCOMPARE(soundNameOf(later), QString());
    }

    void replacementTakesTheNewHints()
    {
        const uint id = idOf(sendCall(QStringLiteral("Replacer"), 0, QStringLiteral("Progress"), QStringLiteral("one"), sound(QStringLiteral("old"))));
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(id).isValid(), 5000);
        QCOMPARE(soundNameOf(id), QStringLiteral("old"));
        // Replacing by id must return that same id and update the existing row rather than add
        // one.
        QCOMPARE(idOf(sendCall(QStringLiteral("Replacer"), id, QStringLiteral("Progress"), QStringLiteral("two"), sound(QStringLiteral("new")))), id);
        // The replacement arrives asynchronously, so the test waits until the body shows "two"
        // before reading the new hints.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(id).data(N::BodyRole).toString().contains(QStringLiteral("two")), 5000);
        QCOMPARE(soundNameOf(id), QStringLiteral("new"));
        // A replacement without hints must clear the sound, not keep "new" from the previous
        // version.
        QCOMPARE(idOf(sendCall(QStringLiteral("Replacer"), id, QStringLiteral("Progress"), QStringLiteral("three"), {})), id);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(id).data(N::BodyRole).toString().contains(QStringLiteral("three")), 5000);
        QCOMPARE(soundNameOf(id), QString());
        QCOMPARE(notifications->rowCount(), 1);
    }

    void groupingEndToEnd()
    {
        const uint chat = notify(QStringLiteral("Chat"));
        QList<uint> mail;
        for (int i = 0; i < 5; ++i) {
            mail << notify(QStringLiteral("Mail"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 6, 5000);
        // With five Mail rows and one Chat row nothing is grouped yet, so all six rows stay at the
        // top level.
        QCOMPARE(category()->rowCount(), 6);
        QCOMPARE(proxy->rowCount(), 6);

        // The sixth notification of Mail groups them; a critical one stays out.
        mail << notify(QStringLiteral("Mail"));
        const uint critical = notify(QStringLiteral("Mail"), {}, true);
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 8, 5000);
        // Eight rows collapse to three top-level rows: the critical Mail row, one group holding
        // the six plain Mail rows, and Chat.
        QCOMPARE(category()->rowCount(), 3);
        QCOMPARE(proxy->rowCount(), 3);
        // Critical first, then newest first: the group holds the newest plain row.
        QCOMPARE(proxy->index(0, 0).data(N::UrgencyRole).toInt(), int(N::CriticalUrgency));
        const QModelIndex groupRow = proxy->index(1, 0);
        QCOMPARE(groupRow.data(N::IsGroupRole).toBool(), true);
        QCOMPARE(groupRow.data(N::GroupChildrenCountRole).toInt(), 6);
        QCOMPARE(proxy->index(2, 0).data(N::ApplicationNameRole).toString(), QStringLiteral("Chat"));

        // A plain row or another model's index opens nothing.
        QTest::ignoreMessage(QtWarningMsg, "Cannot use item isn't a group or inside");
        proxy->showGroupNotifications(proxy->index(2, 0));
        QStandardItemModel foreign(1, 1);
        QTest::ignoreMessage(QtWarningMsg, "Cannot show a group of another model");
        proxy->showGroupNotifications(foreign.index(0, 0));
        // Neither rejected call opened a group, and an index from a foreign model maps to nothing.
        QVERIFY(!proxy->currentGroup().isValid());
        QCOMPARE(proxy->rowCount(), 3);
        QVERIFY(!proxy->mapToSourceProxy(foreign.index(0, 0)).isValid());

        // Opening the group shows its notifications only.
        proxy->showGroupNotifications(groupRow);
        QVERIFY(proxy->currentGroup().isValid());
        QCOMPARE(proxy->rowCount(), 6);
        QSet<uint> shown;
        // Each of the six rows inside the open group maps back to a row of the notification model.
        // Together their ids must be exactly the six plain Mail ids, which leaves out the critical
        // one.
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            QVERIFY(index.data(N::IsInGroupRole).toBool());
            const QModelIndex sourceRow = proxy->mapToSourceProxy(index);
            QCOMPARE(sourceRow.model(), notifications);
            shown << sourceRow.data(N::IdRole).toUInt();
            const Notification record = Notification::createFromIndex(sourceRow, *notifications, index);
            QVERIFY(record.isInGroup());
            QCOMPARE(record.groupNotificationsCount(), 6);
        }
        QCOMPARE(shown, QSet<uint>(mail.cbegin(), mail.cend()));
        // The group holds no jobs, so its running job count is 0.
        QCOMPARE(proxy->activeJobsCountCurrentGroup(), 0);
        proxy->showAllNotifications();
        QVERIFY(!proxy->currentGroup().isValid());
        QCOMPARE(proxy->rowCount(), 3);

        // The notification model re-sorting its rows changes nothing above it.
        notifications->setSortOrder(notifications->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(category()->rowCount(), 3);
        QCOMPARE(proxy->rowCount(), 3);
        QCOMPARE(proxy->index(1, 0).data(N::GroupChildrenCountRole).toInt(), 6);
        QCOMPARE(proxy->index(0, 0).data(N::IdRole).toUInt(), critical);
        QCOMPARE(proxy->index(2, 0).data(N::IdRole).toUInt(), chat);
        // The category model's parent of any Mail row is the group; all six of its children must
        // be Mail.
        const QModelIndex mailGroup = proxy->sortFilterModel()->categoryModel()->mapFromSource(rowOf(mail.at(0))).parent();
        QVERIFY(mailGroup.isValid());
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(category()->index(row, 0, mailGroup).data(N::ApplicationNameRole).toString(), QStringLiteral("Mail"));
        }

        // Closing all but one dissolves the group into a plain row.
        for (int i = 0; i < 5; ++i) {
            // Five of the six grouped Mail rows are closed; the sixth stays.
            closeNotification(mail.at(i));
        }
        // What remains is the critical Mail row, one plain Mail row and Chat. With a single plain
        // Mail left, the group is gone.
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 3, 5000);
        QCOMPARE(category()->rowCount(), 3);
        QCOMPARE(proxy->rowCount(), 3);
        for (int row = 0; row < proxy->rowCount(); ++row) {
            QVERIFY(!proxy->index(row, 0).data(N::IsGroupRole).toBool());
        }
    }

    void openGroupThatVanishesReturnsToTopLevel()
    {
        QList<uint> mail;
        for (int i = 0; i < 6; ++i) {
            mail << notify(QStringLiteral("Mail"));
        }
        notify(QStringLiteral("Chat"));
        // Six Mail rows form one group; with Chat that makes two top-level rows.
        QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), 2, 5000);
        proxy->showGroupNotifications(groupRow());
        QCOMPARE(proxy->rowCount(), 6);
        // Every notification of the open group is closed while the group is still shown.
        for (uint id : qAsConst(mail)) {
            closeNotification(id);
        }
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 1, 5000);
        // The chain follows removals through queued updates.
        QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), 1, 5000);
        QCOMPARE(proxy->index(0, 0).data(N::ApplicationNameRole).toString(), QStringLiteral("Chat"));
    }

    void sourceResetLeavesTheOpenGroup()
    {
        for (int i = 0; i < 6; ++i) {
            notify(QStringLiteral("Mail"));
        }
        const uint chat = notify(QStringLiteral("Chat"));
        QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), 2, 5000);
        // A group is opened before the reset, so the test can check that a reset closes it.
        proxy->showGroupNotifications(groupRow());
        QCOMPARE(proxy->rowCount(), 6);

        // Switching the notification model's grouping rebuilds it with a reset.
        QSignalSpy reset(notifications, &QAbstractItemModel::modelReset);
        // Switching to flat grouping and back to disabled makes the notification model emit at
        // least one reset. The seven rows stay.
        notifications->setGroupMode(N::GroupApplicationsFlat);
        notifications->setGroupMode(N::GroupDisabled);
        QVERIFY(!reset.isEmpty());
        QCOMPARE(notifications->rowCount(), 7);
        // The open group is closed; grouping counts start anew after a
        // reset, so the top level shows every notification.
        QVERIFY(!proxy->currentGroup().isValid());
        QCOMPARE(proxy->rowCount(), 7);
        // After the reset nothing is grouped, and Chat, the newest row, sorts first.
        QCOMPARE(proxy->index(0, 0).data(N::IdRole).toUInt(), chat);
        for (int row = 0; row < proxy->rowCount(); ++row) {
            QVERIFY(!proxy->index(row, 0).data(N::IsInGroupRole).toBool());
            QCOMPARE(proxy->mapToSourceProxy(proxy->index(row, 0)).model(), notifications);
        }
        // The sixth new notification of Mail groups all of them again.
        for (int i = 0; i < 6; ++i) {
            notify(QStringLiteral("Mail"));
        }
        // Six new Mail rows join the six older ones in one group of twelve. Being the newest, the
        // group sorts above Chat.
        QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), 2, 5000);
        const QModelIndex group = proxy->index(0, 0);
        QVERIFY(group.data(N::IsGroupRole).toBool());
        QCOMPARE(group.data(N::GroupChildrenCountRole).toInt(), 12);
        QCOMPARE(proxy->index(1, 0).data(N::IdRole).toUInt(), chat);
    }

    void jobsInAGroup()
    {
        // Four notifications and two jobs, all from Copier, make six rows, enough to form one
        // group.
        for (int i = 0; i < 4; ++i) {
            notify(QStringLiteral("Copier"));
        }
        const QStringList jobs {requestJob(QStringLiteral("Copier")), requestJob(QStringLiteral("Copier"))};
        jobCall(jobs.at(0), QStringLiteral("setPercent"), {30u});
        jobCall(jobs.at(1), QStringLiteral("setPercent"), {70u});
        jobCall(jobs.at(1), QStringLiteral("setTotalAmount"), {qulonglong(1000), QStringLiteral("bytes")});
        jobCall(jobs.at(1), QStringLiteral("setProcessedAmount"), {qulonglong(700), QStringLiteral("bytes")});
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 6, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(category()->rowCount(), 1, 5000);
        const QModelIndex group = category()->index(0, 0);
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupJobsCountRole).toInt(), 2);
        // The group's percentage is the mean of its running jobs: (30 + 70) / 2 = 50.
        QTRY_COMPARE_WITH_TIMEOUT(group.data(NotificationCategoryProxyModel::GroupJobsPecentagesRole).toInt(), 50, 5000);

        QCOMPARE(proxy->rowCount(), 1);
        const QModelIndex groupRow = proxy->index(0, 0);
        // The group row maps to a source row from which a group record is built. Its counts cover
        // all six rows and both jobs.
        const Notification groupRecord = Notification::createFromIndex(proxy->mapToSourceProxy(groupRow), *notifications, groupRow);
        QVERIFY(groupRecord.isGroup());
        QCOMPARE(groupRecord.groupNotificationsCount(), 6);
        QCOMPARE(groupRecord.groupJobsCount(), 2);
        QCOMPARE(groupRecord.groupCompletedJobsCount(), 0);
        QCOMPARE(groupRecord.groupJobsPecentages(), 50);
        proxy->showGroupNotifications(groupRow);
        QCOMPARE(proxy->rowCount(), 6);
        // Inside the open group both jobs are still running.
        QCOMPARE(proxy->activeJobsCountCurrentGroup(), 2);
        bool sawDetails = false;
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            const Notification record = Notification::createFromIndex(proxy->mapToSourceProxy(index), *notifications, index);
            if (!record.isJob()) {
                continue;
            }
            QCOMPARE(int(record.capabilities()), 3);
            QVERIFY(record.isKillable() && record.isSuspendable());
            QVERIFY(record.isInGroup());
            // Only the second job was given total and processed amounts. The loop must meet
            // exactly that job with details: 1000 bytes in total, 700 processed.
            if (record.hasDetails()) {
                sawDetails = true;
                QCOMPARE(record.totalBytes(), 1000ull);
                QCOMPARE(record.processedBytes(), 700ull);
            }
        }
        QVERIFY(sawDetails);

        // A finished job is no longer running.
        jobCall(jobs.at(0), QStringLiteral("terminate"), {QString()});
        // After the first job ends, one job is running and one is completed. The percentage moves
        // from 50 to 70 because the finished job's 30 no longer counts.
        QTRY_COMPARE_WITH_TIMEOUT(proxy->activeJobsCountCurrentGroup(), 1, 5000);
        QCOMPARE(category()->index(0, 0).data(NotificationCategoryProxyModel::GroupCompletedJobsCountRole).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(category()->index(0, 0).data(NotificationCategoryProxyModel::GroupJobsPecentagesRole).toInt(), 70, 5000);
        jobCall(jobs.at(1), QStringLiteral("terminate"), {QString()});
        QTRY_COMPARE_WITH_TIMEOUT(proxy->activeJobsCountCurrentGroup(), 0, 5000);
        proxy->showAllNotifications();
    }

    void trimmingAtTheLimit()
    {
        // Calls are sent without waiting; seven applications share the 999 notifications in turn
        // (i % 7), so each gets about 142.
        QCOMPARE(proxy->notificationsLimit(), 1000);
        QList<QDBusPendingCall> calls;
        for (int i = 0; i < 999; ++i) {
            calls << sendNotify(QStringLiteral("App %1").arg(i % 7));
        }
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 999, 60000);
        // 999 rows stay under the limit of 1000, so nothing has been closed yet.
        QVERIFY(closedIds.isEmpty());
        // Rows at the end of the store are the oldest ones.
        const uint oldest = notifications->index(998, 0).data(N::IdRole).toUInt();
        const uint newest = notifications->index(0, 0).data(N::IdRole).toUInt();
        // Server ids grow with each notification, so the oldest row has the smaller id.
        QVERIFY(oldest < newest);

        // The new notification goes on top, pushing rows 499..998 down to
        // 500..999: those are the rows over the limit that get closed.
        QSet<uint> expectedClosed;
        // After the new row goes on top there are 1000 rows. Rows 500 to 999 of that layout, which
        // are rows 499 to 998 now, are the 500 expected to close, leaving 500 rows.
        for (int row = 499; row < 999; ++row) {
            expectedClosed.insert(notifications->index(row, 0).data(N::IdRole).toUInt());
        }
        QCOMPARE(expectedClosed.size(), 500);

        const uint last = notify(QStringLiteral("Last"));
        // Reaching the limit of 1000 trims the store to 500 rows: the new one plus the 499 newest
        // of the old ones.
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 500, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(closedIds.size(), 500, 5000);
        // Each closed once, and exactly the rows over the limit went.
        const QSet<uint> closed(closedIds.cbegin(), closedIds.cend());
        // With 500 entries in closedIds and 500 distinct ids, no notification was reported closed
        // twice.
        QCOMPARE(closed.size(), 500);
        QCOMPARE(closed, expectedClosed);
        QVERIFY(closed.contains(oldest));
        QVERIFY(!closed.contains(last));
        QVERIFY(rowOf(last).isValid());
        // What is left groups per application: seven groups and the last row.
        QCOMPARE(category()->rowCount(), 8);
        QCOMPARE(proxy->rowCount(), 8);
        int grouped = 0;
        for (int row = 0; row < category()->rowCount(); ++row) {
            const QModelIndex top = category()->index(row, 0);
            if (top.data(N::ApplicationNameRole).toString() == QLatin1String("Last")) {
                QVERIFY(!top.data(N::IsGroupRole).toBool());
                continue;
            }
            QVERIFY(top.data(N::IsGroupRole).toBool());
            grouped += category()->rowCount(top);
        }
        // The children of the seven groups add up to every remaining row except "Last".
        QCOMPARE(grouped, 499);
    }

    void trimmingClosesFinishedJobs()
    {
        // Closing a finished job removes its row at once, while the chain may
        // still be handling the insertion that reached the limit.
        proxy->setNotificationsLimit(4);
        const QStringList jobs {requestJob(QStringLiteral("Copier")), requestJob(QStringLiteral("Copier"))};
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 2, 5000);
        for (const QString &job : jobs) {
            QVERIFY(!job.isEmpty());
            // A finished job with a destination stays in the store.
            jobCall(job, QStringLiteral("setDestUrl"), {QVariant::fromValue(QDBusVariant(QStringLiteral("file:///tmp/copied")))});
            // The job reports all ten files processed before it terminates, so it ends as a
            // finished job rather than a running one.
            jobCall(job, QStringLiteral("setTotalAmount"), {qulonglong(10), QStringLiteral("files")});
            jobCall(job, QStringLiteral("setProcessedAmount"), {qulonglong(10), QStringLiteral("files")});
            jobCall(job, QStringLiteral("terminate"), {QString()});
        }
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 2, 5000);
        // Both jobs must have ended and stay as rows before notifications are added. Otherwise the
        // trimmed rows would be running jobs instead of finished ones.
        QTRY_COMPARE_WITH_TIMEOUT(notifications->activeJobsCount(), 0, 5000);
        const uint first = notify(QStringLiteral("Mail"));
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 3, 5000);
        // This is the fourth row: two finished jobs plus two Mail notifications. It reaches the
        // limit.
        const uint second = notify(QStringLiteral("Mail"));
        // The store reached its limit: rows 4 down to 2, the two finished
        // jobs, go.
        QTRY_COMPARE_WITH_TIMEOUT(notifications->rowCount(), 2, 5000);
        QVERIFY(rowOf(first).isValid());
        QVERIFY(rowOf(second).isValid());
        // Only the two Mail rows are left: too few to group, so each shows at the top level.
        QCOMPARE(category()->rowCount(), 2);
        QCOMPARE(proxy->rowCount(), 2);
    }
};

// Builds main to run each private slot as a test function in order, calling init before each and
// cleanup after it, with initTestCase run once first.
QTEST_MAIN(ModelChainTest)
#include "tst_modelchain.moc"
