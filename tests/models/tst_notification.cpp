/*
 * Tests the Notification value type and the hints store it reads sound hints from. Most tests put
 * rows in a fixture item model and turn an index into a Notification with createFromIndex against
 * a shared Notifications object, then check the resulting fields. init creates a fresh
 * Notifications and FixtureModel before each test function and each data row, and cleanup deletes
 * them, so rows never carry over between cases. Other tests cover how NotificationHintsStore pairs
 * notify calls with notification ids, how group fields come from the category proxy, and
 * Notification's copy and move semantics.
 */
#include "modelfixture.h"

#include <notification.h>
#include <notificationcategoryproxymodel.h>
#include <notificationhintsstore.h>

#include <QTest>

using N = NotificationManager::Notifications;

namespace {
// Builds a hints map holding only a sound-name entry, so a test can tell which of several calls
// ended up paired with a notification.
QVariantMap soundHint(const QString &name)
{
    return {{QStringLiteral("sound-name"), name}};
}
} // namespace

class NotificationTest : public QObject
{
    Q_OBJECT

private:
    // Passed by reference to every createFromIndex call and recreated for each case.
    N *notifications = nullptr;
    // Row source for each case; every row appended to it starts at row 0 because init leaves it
    // empty.
    FixtureModel *source = nullptr;

private Q_SLOTS:
    // QtTest runs this before every test function and every data row, so each row starts from an
    // empty model.
    void init()
    {
        notifications = new N(this);
        source = new FixtureModel(this);
    }
    void cleanup()
    {
        // Both objects also have this test as parent, so deleting them here stops them from piling
        // up until the test object itself is destroyed.
        delete source;
        delete notifications;
    }

    // A default-constructed Notification reads as zero, empty or invalid everywhere, except
    // desktopEntry, which already reports the @other fallback, and the job state, which counts as
    // stopped.
    void defaults()
    {
        const Notification notification;
        QCOMPARE(notification.id(), 0u);
        QVERIFY(!notification.created().isValid());
        QVERIFY(notification.summary().isEmpty());
        QVERIFY(notification.image().isNull());
        QCOMPARE(notification.desktopEntry(), QStringLiteral("@other"));
        QCOMPARE(notification.speed(), 0ull);
        QVERIFY(!notification.index().isValid());
        QVERIFY(!notification.proxyIndex().isValid());
        QVERIFY(notification.isJobStateStopped());
        QVERIFY(!notification.isKillable());
    }

    // Each row sets one role on an otherwise empty item and names the accessor that should pick it
    // up. Urgency appears twice to check that both an enum value and a plain int are accepted.
    // TypeRole set to JobType is expected to appear as isJob true rather than as the raw type.
    void everyRoleReachesItsField_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");
        // The created and updated rows use this time and this time plus 5 seconds, so the two rows
        // carry different values.
        const QDateTime time(QDate(2026, 2, 3), QTime(4, 5, 6));
        QTest::newRow("id") << int(N::IdRole) << QVariant(77u) << "id";
        QTest::newRow("summary") << int(Qt::DisplayRole) << QVariant(QStringLiteral("Title")) << "summary";
        QTest::newRow("created") << int(N::CreatedRole) << QVariant(time) << "created";
        QTest::newRow("updated") << int(N::UpdatedRole) << QVariant(time.addSecs(5)) << "updated";
        QTest::newRow("body") << int(N::BodyRole) << QVariant(QStringLiteral("<b>Body</b>")) << "body";
        QTest::newRow("icon") << int(N::IconNameRole) << QVariant(QStringLiteral("mail-unread")) << "icon";
        QTest::newRow("desktop entry") << int(N::DesktopEntryRole) << QVariant(QStringLiteral("org.kde.kmail")) << "desktopEntry";
        QTest::newRow("notifyrc") << int(N::NotifyRcNameRole) << QVariant(QStringLiteral("kmail2")) << "notifyRcName";
        QTest::newRow("application") << int(N::ApplicationNameRole) << QVariant(QStringLiteral("KMail")) << "applicationName";
        QTest::newRow("application icon") << int(N::ApplicationIconNameRole) << QVariant(QStringLiteral("kmail")) << "applicationIconName";
        QTest::newRow("origin") << int(N::OriginNameRole) << QVariant(QStringLiteral("phone")) << "originName";
        QTest::newRow("action names") << int(N::ActionNamesRole) << QVariant(QStringList {QStringLiteral("a"), QStringLiteral("b")}) << "actionNames";
        QTest::newRow("action labels") << int(N::ActionLabelsRole) << QVariant(QStringList {QStringLiteral("A"), QStringLiteral("B")}) << "actionLabels";
        QTest::newRow("default action") << int(N::HasDefaultActionRole) << QVariant(true) << "hasDefaultAction";
        QTest::newRow("default label") << int(N::DefaultActionLabelRole) << QVariant(QStringLiteral("Open")) << "defaultActionLabel";
        QTest::newRow("urgency") << int(N::UrgencyRole) << QVariant::fromValue(N::CriticalUrgency) << "urgency";
        QTest::newRow("urgency as int") << int(N::UrgencyRole) << QVariant(int(N::LowUrgency)) << "urgency";
        QTest::newRow("timeout") << int(N::TimeoutRole) << QVariant(5000) << "timeout";
        QTest::newRow("configurable") << int(N::ConfigurableRole) << QVariant(true) << "configurable";
        QTest::newRow("configure label") << int(N::ConfigureActionLabelRole) << QVariant(QStringLiteral("Configure")) << "configureActionLabel";
        QTest::newRow("expired") << int(N::ExpiredRole) << QVariant(true) << "expired";
        QTest::newRow("dismissed") << int(N::DismissedRole) << QVariant(true) << "dismissed";
        QTest::newRow("read") << int(N::ReadRole) << QVariant(true) << "read";
        QTest::newRow("is group") << int(N::IsGroupRole) << QVariant(true) << "isGroup";
        QTest::newRow("in group") << int(N::IsInGroupRole) << QVariant(true) << "isInGroup";
        QTest::newRow("children") << int(N::GroupChildrenCountRole) << QVariant(7) << "groupNotificationsCount";
        // These three roles belong to the category proxy, yet Notification is expected to read
        // them from the same index as the rest.
        QTest::newRow("group jobs") << int(NotificationCategoryProxyModel::GroupJobsCountRole) << QVariant(3) << "groupJobsCount";
        QTest::newRow("completed") << int(NotificationCategoryProxyModel::GroupCompletedJobsCountRole) << QVariant(2) << "groupCompletedJobsCount";
        QTest::newRow("percentages") << int(NotificationCategoryProxyModel::GroupJobsPecentagesRole) << QVariant(55) << "groupJobsPecentages";
        QTest::newRow("job type") << int(N::TypeRole) << QVariant(int(N::JobType)) << "isJob";
    }
    void everyRoleReachesItsField()
    {
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        // The model is empty, so this item is always row 0, which is the index used below.
        auto *item = new QStandardItem;
        item->setData(value, role);
        source->appendRow(item);
        // An invalid proxy index means there is no group context, so proxyIndex stays invalid, as
        // the end of the test checks.
        const Notification n = Notification::createFromIndex(source->index(0, 0), *notifications, QModelIndex());
        // Maps each field name from the data table to the value its accessor returned. Urgency is
        // cast to int so both urgency rows compare against an int.
        const QHash<QString, QVariant> fields {
            {QStringLiteral("id"), n.id()},
            {QStringLiteral("summary"), n.summary()},
            {QStringLiteral("created"), n.created()},
            {QStringLiteral("updated"), n.updated()},
            {QStringLiteral("body"), n.body()},
            {QStringLiteral("icon"), n.icon()},
            {QStringLiteral("desktopEntry"), n.desktopEntry()},
            {QStringLiteral("notifyRcName"), n.notifyRcName()},
            {QStringLiteral("applicationName"), n.applicationName()},
            {QStringLiteral("applicationIconName"), n.applicationIconName()},
            {QStringLiteral("originName"), n.originName()},
            {QStringLiteral("actionNames"), n.actionNames()},
            {QStringLiteral("actionLabels"), n.actionLabels()},
            {QStringLiteral("hasDefaultAction"), n.hasDefaultAction()},
            {QStringLiteral("defaultActionLabel"), n.defaultActionLabel()},
            {QStringLiteral("urgency"), int(n.urgency())},
            {QStringLiteral("timeout"), n.timeout()},
            {QStringLiteral("configurable"), n.configurable()},
            {QStringLiteral("configureActionLabel"), n.configureActionLabel()},
            {QStringLiteral("expired"), n.expired()},
            {QStringLiteral("dismissed"), n.dismissed()},
            {QStringLiteral("read"), n.read()},
            {QStringLiteral("isGroup"), n.isGroup()},
            {QStringLiteral("isInGroup"), n.isInGroup()},
            {QStringLiteral("groupNotificationsCount"), n.groupNotificationsCount()},
            {QStringLiteral("groupJobsCount"), n.groupJobsCount()},
            {QStringLiteral("groupCompletedJobsCount"), n.groupCompletedJobsCount()},
            {QStringLiteral("groupJobsPecentages"), n.groupJobsPecentages()},
            {QStringLiteral("isJob"), n.isJob()},
        };
        QVERIFY(fields.contains(field));
        // isJob is a bool derived from TypeRole, and urgency is compared as an int, so those two
        // rows translate the input before comparing. Every other row expects its value back
        // unchanged.
        const QVariant expected = field == QLatin1String("isJob") ? QVariant(true) : field == QLatin1String("urgency") ? QVariant(value.toInt()) : value;
        QCOMPARE(fields.value(field), expected);
        // Every other field keeps its empty value.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            // desktopEntry is skipped because it falls back to @other when unset, as defaults
            // shows. Urgency is skipped here and only checked through its own rows.
            if (it.key() == field || it.key() == QLatin1String("desktopEntry") || it.key() == QLatin1String("urgency")) {
                continue;
            }
            const QVariant other = it.value();
            bool empty = false;
            // What counts as empty depends on the variant type: false for bools, invalid for
            // times, no entries for lists, no characters for strings, and zero through toLongLong
            // for numbers and enums.
            switch (other.userType()) {
            case QMetaType::Bool:
                empty = !other.toBool();
                break;
            case QMetaType::QDateTime:
                empty = !other.toDateTime().isValid();
                break;
            case QMetaType::QStringList:
                empty = other.toStringList().isEmpty();
                break;
            case QMetaType::QString:
                empty = other.toString().isEmpty();
                break;
            default:
                empty = other.toLongLong() == 0;
            }
            // The field name is the failure message, so a role that leaks into the wrong accessor
            // names that accessor.
            QVERIFY2(empty, qPrintable(it.key()));
        }
        // No row in the table sets urls, so it must stay empty in every case.
        QVERIFY(n.urls().isEmpty());
        // The source index is kept even when no proxy index is given.
        QVERIFY(n.index().isValid());
        QVERIFY(!n.proxyIndex().isValid());
    }

    // A QImage in DecorationRole becomes the image. Any other type in that role, here a string,
    // leaves a null image instead of failing.
    void imageFromDecoration()
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        auto *item = new QStandardItem;
        item->setData(image, Qt::DecorationRole);
        source->appendRow(item);
        auto *odd = new QStandardItem;
        odd->setData(QStringLiteral("not an image"), Qt::DecorationRole);
        source->appendRow(odd);
        QCOMPARE(Notification::createFromIndex(source->index(0, 0), *notifications, {}).image(), image);
        QVERIFY(Notification::createFromIndex(source->index(1, 0), *notifications, {}).image().isNull());
    }

    // capabilities is expected to act as a bit set with killable as 1 and suspendable as 2, so a
    // job with both gives 3.
    void jobFields_data()
    {
        QTest::addColumn<bool>("killable");
        QTest::addColumn<bool>("suspendable");
        QTest::addColumn<int>("capabilities");
        QTest::newRow("neither") << false << false << 0;
        QTest::newRow("killable") << true << false << 1;
        QTest::newRow("suspendable") << false << true << 2;
        QTest::newRow("both") << true << true << 3;
    }
    void jobFields()
    {
        QFETCH(bool, killable);
        QFETCH(bool, suspendable);
        QFETCH(int, capabilities);
        // The test expects a row added as *A to be a job, as the isJob check below confirms.
        QStandardItem *job = source->add(QStringLiteral("*A"));
        job->setData(killable, N::KillableRole);
        job->setData(suspendable, N::SuspendableRole);
        job->setData(42, N::PercentageRole);
        job->setData(7, N::JobErrorRole);
        // A suspended job does not count as stopped, so isJobStateStopped is false. No details
        // role is set, so hasDetails stays false.
        job->setData(N::JobStateSuspended, N::JobStateRole);
        const Notification n = Notification::createFromIndex(source->index(0, 0), *notifications, {});
        QVERIFY(n.isJob());
        QCOMPARE(int(n.capabilities()), capabilities);
        QCOMPARE(n.isKillable(), killable);
        QCOMPARE(n.isSuspendable(), suspendable);
        QCOMPARE(n.percentage(), 42);
        QCOMPARE(n.errorId(), 7);
        QCOMPARE(n.jobState(), N::JobStateSuspended);
        QVERIFY(!n.isJobStateStopped());
        QVERIFY(!n.hasDetails());
    }

    // The same job roles set on a non-job row are ignored. Percentage, error, capabilities and
    // every byte and file counter read zero, and the state reads stopped even though
    // JobStateRunning was set.
    void nonJobLeavesJobFieldsEmpty()
    {
        QStandardItem *item = source->add(QStringLiteral("A"));
        item->setData(true, N::KillableRole);
        item->setData(true, N::SuspendableRole);
        item->setData(42, N::PercentageRole);
        item->setData(7, N::JobErrorRole);
        item->setData(N::JobStateRunning, N::JobStateRole);
        const Notification n = Notification::createFromIndex(source->index(0, 0), *notifications, {});
        QVERIFY(!n.isJob());
        QCOMPARE(n.percentage(), 0);
        QCOMPARE(n.errorId(), 0);
        QCOMPARE(n.jobState(), N::JobStateStopped);
        QCOMPARE(int(n.capabilities()), 0);
        QVERIFY(!n.hasDetails());
        // Adding the seven unsigned counters lets one comparison check them all.
        QCOMPARE(n.speed() + n.processedBytes() + n.processedFiles() + n.processedDirectories() + n.totalBytes() + n.totalFiles() + n.totalDirectories(), 0ull);
    }

    // Group fields come only from the proxy index passed to createFromIndex, while the id and
    // persistent index still come from the source row.
    void proxyValuesWin()
    {
        // Six notifications of A make a group in the category model.
        NotificationCategoryProxyModel category;
        category.setSourceModel(source);
        for (int i = 0; i < 6; ++i) {
            source->add(QStringLiteral("A"));
        }
        // All six rows share one application, so the group is row 0 of the category model and the
        // rows are its children. Child 3 could be any one of them.
        const QModelIndex group = category.index(0, 0);
        const QModelIndex child = category.index(3, 0, group);
        const QModelIndex sourceRow = category.mapToSource(child);

        // Without a proxy index, the notification knows nothing about its group.
        const Notification plain = Notification::createFromIndex(sourceRow, *notifications, QModelIndex());
        QVERIFY(!plain.proxyIndex().isValid());
        QVERIFY(!plain.isInGroup());
        QCOMPARE(plain.groupNotificationsCount(), 0);

        // With the proxy index, it reports being in a group of six, and its id still matches the
        // source row.
        const Notification grouped = Notification::createFromIndex(sourceRow, *notifications, child);
        QCOMPARE(grouped.proxyIndex(), QPersistentModelIndex(child));
        QVERIFY(grouped.isInGroup());
        QCOMPARE(grouped.groupNotificationsCount(), 6);
        QCOMPARE(grouped.id(), sourceRow.data(N::IdRole).toUInt());

        Notification fromGroup;
        // setGroupData reads group fields straight from a group index. Passing an invalid index
        // clears isGroup again.
        fromGroup.setGroupData(group);
        QVERIFY(fromGroup.isGroup());
        QCOMPARE(fromGroup.groupNotificationsCount(), 6);
        fromGroup.setGroupData(QModelIndex());
        QVERIFY(!fromGroup.isGroup());

        // The persistent index follows its row.
        source->insertRow(0, new QStandardItem);
        // Inserting a row at the top shifts the source row down by one. The index stored in
        // grouped follows it, while sourceRow, a plain QModelIndex, still reports the old row,
        // hence the +1.
        QCOMPARE(grouped.index().row(), sourceRow.row() + 1);
        // An invalid source index gives an empty notification with id 0 instead of failing.
        const Notification invalid = Notification::createFromIndex(QModelIndex(), *notifications, QModelIndex());
        QVERIFY(!invalid.index().isValid());
        QCOMPARE(invalid.id(), 0u);
    }

    // A row with no DesktopEntryRole reports otherDesktopEntry, and setDesktopEntry replaces that
    // fallback.
    void desktopEntryFallsBackToOther()
    {
        source->add(QStringLiteral("A"));
        Notification n = Notification::createFromIndex(source->index(0, 0), *notifications, {});
        QCOMPARE(n.desktopEntry(), Notification::otherDesktopEntry());
        QCOMPARE(Notification::otherDesktopEntry(), QStringLiteral("@other"));
        n.setDesktopEntry(QStringLiteral("org.x"));
        QCOMPARE(n.desktopEntry(), QStringLiteral("org.x"));
    }

    // The rows cover no hints, all three sound hints, and suppress-sound alone. Name and file are
    // expected to be empty whenever their hint is missing.
    void soundHints_data()
    {
        QTest::addColumn<QVariantMap>("hints");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("suppress");
        QTest::newRow("none") << QVariantMap() << QString() << QString() << false;
        QTest::newRow("all") << QVariantMap {{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                                             {QStringLiteral("sound-file"), QStringLiteral("/tmp/a.oga")},
                                             {QStringLiteral("suppress-sound"), false}}
                             << "message-new-instant"
                             << "/tmp/a.oga" << false;
        QTest::newRow("suppressed only") << QVariantMap {{QStringLiteral("suppress-sound"), true}} << QString() << QString() << true;
    }
    void soundHints()
    {
        QFETCH(QVariantMap, hints);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(bool, suppress);
        Notification n;
        // A stale name is set first, so the none row proves that readSoundHints clears old values
        // rather than keeping them.
        n.setSoundName(QStringLiteral("stale"));
        n.readSoundHints(hints);
        QCOMPARE(n.soundName(), name);
        QCOMPARE(n.soundFilePath(), file);
        QCOMPARE(n.isSuppressSound(), suppress);
    }

    // Walks one store through pairing, replacement, eviction and removal with a cap of two
    // entries.
    void hintsStoreKeepsSoundHintsById()
    {
        NotificationHintsStore store;
        // With a cap of two, storing a third entry forces the oldest one out.
        store.setMaximumEntries(2);
        const auto sound = [](const QString &name) { return QVariantMap {{QStringLiteral("sound-name"), name}}; };
        // A refused call ("a") made no notification; "b" made id 1.
        store.notifyCallReceived(QStringLiteral("a"), 0, sound(QStringLiteral("a")));
        store.notifyCallReceived(QStringLiteral("b"), 0, sound(QStringLiteral("b")));
        // Pairing goes by summary: id 1 takes the b call, and the a call is never claimed.
        store.notificationAdded(1, QStringLiteral("b"), false);
        QCOMPARE(store.hints(1), sound(QStringLiteral("b")));
        // A notification without a call of its own gets nothing.
        store.notificationAdded(2, QStringLiteral("b"), false);
        // The b call was used up by id 1, so id 2 finds no matching call.
        QVERIFY(store.hints(2).isEmpty());
        // A replacement takes the call that named its id.
        store.notifyCallReceived(QStringLiteral("c"), 0, sound(QStringLiteral("c")));
        // Both calls carry summary c, but only the second names id 1. Because notificationAdded is
        // told the row is a replacement, id 1 takes that call and its hints become c2.
        store.notifyCallReceived(QStringLiteral("c"), 1, sound(QStringLiteral("c2")));
        store.notificationAdded(1, QStringLiteral("c"), true);
        QCOMPARE(store.hints(1), sound(QStringLiteral("c2")));
        store.notifyCallReceived(QStringLiteral("d"), 0, sound(QStringLiteral("d")));
        store.notificationAdded(2, QStringLiteral("d"), false);
        store.notifyCallReceived(QStringLiteral("e"), 0, sound(QStringLiteral("e")));
        // Ids 1, 2 and 3 now each have an entry. With a cap of two, the oldest, id 1 with c2, is
        // dropped.
        store.notificationAdded(3, QStringLiteral("e"), false);
        // At most two entries, the oldest leave first.
        QCOMPARE(store.count(), 2);
        QVERIFY(store.hints(1).isEmpty());
        store.notificationRemoved(2, true); // expired ones stay
        QCOMPARE(store.hints(2), sound(QStringLiteral("d")));
        // Removing id 2 with the expired flag false drops its entry, leaving only id 3.
        store.notificationRemoved(2, false);
        QVERIFY(store.hints(2).isEmpty());
        // A call without sound hints keeps nothing.
        store.notifyCallReceived(QStringLiteral("f"), 0, {});
        store.notificationAdded(4, QStringLiteral("f"), false);
        // Only id 3 remains: id 2 was removed, and the f call carried no sound hint, so id 4
        // stored nothing.
        QCOMPARE(store.count(), 1);
    }

    // Each row sends a stale new call with summary S, then a second call with the row's summary
    // and replacesId, then adds notification id with the row's replaced flag. paired says whether
    // the second call's hints land on that id.
    void callsPairOnlyWithTheNotificationTheyMade_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<uint>("replacesId");
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("paired");
        QTest::newRow("new notification") << "S" << 0u << 7u << false << true;
        QTest::newRow("other summary") << "T" << 0u << 7u << false << false;
        QTest::newRow("replacement") << "S" << 7u << 7u << true << true;
        // A replacing call pairs only with a replaced notification of the same id, so replacesId 6
        // does not match id 7.
        QTest::newRow("replacement of another id") << "S" << 6u << 7u << true << false;
        // A call that names an id does not pair with a new notification either.
        QTest::newRow("replacing call, new notification") << "S" << 6u << 7u << false << false;
        QTest::newRow("new call, replaced notification") << "S" << 0u << 7u << true << false;
    }
    void callsPairOnlyWithTheNotificationTheyMade()
    {
        QFETCH(QString, summary);
        QFETCH(uint, replacesId);
        QFETCH(uint, id);
        QFETCH(bool, replaced);
        QFETCH(bool, paired);
        NotificationHintsStore local;
        local.notifyCallReceived(QStringLiteral("S"), 0, soundHint(QStringLiteral("stale")));
        local.notifyCallReceived(summary, replacesId, soundHint(QStringLiteral("latest")));
        local.notificationAdded(id, QStringLiteral("S"), replaced);
        // In every unpaired row, the id gets no hints at all. The stale first call with summary S
        // is never picked, even when the latest call does not match.
        QCOMPARE(local.hints(id).value(QStringLiteral("sound-name")).toString(), paired ? QStringLiteral("latest") : QString());
        // A call is used once.
        local.notificationAdded(id + 1, QStringLiteral("S"), false);
        QCOMPARE(local.count(), paired ? 1 : 0);
    }

    void jobRowsReadNoNotificationHints()
    {
        // Job ids and notification ids are counted apart: the first job and
        // the first notification both have id 1.
        NotificationHintsStore store;
        // start makes this store the instance, as the next check shows. The plain row below then
        // picks up its sound name from it.
        store.start();
        QCOMPARE(NotificationHintsStore::instance(), &store);
        store.notifyCallReceived(QStringLiteral("S"), 0, soundHint(QStringLiteral("bell")));
        store.notificationAdded(1, QStringLiteral("S"), false);
        source->add(QStringLiteral("*A"));
        source->add(QStringLiteral("A"));
        // add puts the newest row at the top, so row 1 is the job and row 0 the plain
        // notification, and both get id 1.
        source->item(1)->setData(1u, N::IdRole);
        source->item(0)->setData(1u, N::IdRole);
        const Notification job = Notification::createFromIndex(source->index(1, 0), *notifications, {});
        QVERIFY(job.isJob());
        // The job shares id 1 but must not take the hints stored for notification 1.
        QCOMPARE(job.soundName(), QString());
        const Notification plain = Notification::createFromIndex(source->index(0, 0), *notifications, {});
        QVERIFY(!plain.isJob());
        QCOMPARE(plain.soundName(), QStringLiteral("bell"));
    }

    // Copies must be independent: changing copy leaves original untouched, and assignment takes a
    // snapshot, so the later speed change on copy does not reach assigned.
    void copyAndMove()
    {
        Notification original;
        original.setSummary(QStringLiteral("one"));
        original.setSpeed(10);
        Notification copy(original);
        copy.setSummary(QStringLiteral("two"));
        QCOMPARE(original.summary(), QStringLiteral("one"));
        Notification assigned;
        assigned = copy;
        copy.setSpeed(20);
        QCOMPARE(assigned.summary(), QStringLiteral("two"));
        QCOMPARE(assigned.speed(), 10ull);

        // Moving carries over both the summary and the speed set on copy after the assignment.
        Notification moved(std::move(copy));
        QCOMPARE(moved.summary(), QStringLiteral("two"));
        QCOMPARE(moved.speed(), 20ull);
        Notification target;
        target.setSummary(QStringLiteral("old"));
        target = std::move(moved);
        QCOMPARE(target.summary(), QStringLiteral("two"));
        // Moved-from records can be assigned to again and destroyed.
        moved = original;
        QCOMPARE(moved.summary(), QStringLiteral("one"));
        // A Notification passed through QVariant::fromValue and read back with value<Notification>
        // keeps its fields.
        Notification leftover(std::move(original));
        const QVariant carried = QVariant::fromValue(leftover);
        QCOMPARE(carried.value<Notification>().summary(), QStringLiteral("one"));
    }
};

// Runs the test class with a core application only, without a GUI.
QTEST_GUILESS_MAIN(NotificationTest)
#include "tst_notification.moc"
