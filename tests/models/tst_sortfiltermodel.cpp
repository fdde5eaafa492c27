/*
 * Tests NotificationSortFilterProxyModel on top of its category model by adding timed rows to a
 * fixture source and checking the proxy's order, day sections, group expansion, child limit and
 * change signals. init stacks the source, the sort and filter proxy, and a KDescendantsProxyModel
 * that flattens the proxy's tree. It attaches a fatal QAbstractItemModelTester to the category
 * model, the proxy and the flat model, so any broken model rule aborts the test. cleanup removes
 * the testers first, then deletes the models from the top of the stack down.
 */
#include "modelfixture.h"

#include <notificationcategoryproxymodel.h>
#include <notificationsortfilterproxymodel.h>

#include <KDescendantsProxyModel>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using N = NotificationManager::Notifications;

namespace {
// All timed rows are offset in minutes from this time, and sections uses its date as today.
const QDateTime base(QDate(2026, 3, 10), QTime(12, 0));
}

class SortFilterModelTest : public QObject
{
    Q_OBJECT

private:
    FixtureModel *source = nullptr;
    NotificationSortFilterProxyModel *model = nullptr;
    // Flattens the proxy's tree, so its row count includes only visible children; a collapsed
    // group counts as one row.
    KDescendantsProxyModel *flat = nullptr;
    // Each tester watches one model for the whole test and is deleted before that model.
    QList<QAbstractItemModelTester *> testers;

    // "A:5" is a notification of A created 5 minutes after the base time.
    QStandardItem *addTimed(const QString &timed)
    {
        // A missing or non-numeric minute part gives 0, so a bare A means the base time. Negative
        // minutes go back in time, for example -1440 for one day earlier.
        const QStringList parts = timed.split(QLatin1Char(':'));
        return source->add(parts.at(0), 0, base.addSecs(60 * parts.value(1).toInt()));
    }
    // Returns the first top-level row flagged as a group, or an invalid index when there is none.
    QModelIndex groupRow() const
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(N::IsGroupRole).toBool()) {
                return model->index(row, 0);
            }
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        source = new FixtureModel(this);
        model = new NotificationSortFilterProxyModel(this);
        model->setSourceModel(source);
        flat = new KDescendantsProxyModel(this);
        flat->setSourceModel(model);
        // The category model, the proxy and the flat model each get a tester, in stacking order.
        for (QAbstractItemModel *m :
             {static_cast<QAbstractItemModel *>(model->categoryModel()), static_cast<QAbstractItemModel *>(model), static_cast<QAbstractItemModel *>(flat)}) {
            testers << new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::Fatal, this);
        }
    }
    void cleanup()
    {
        // The testers go before the models they watch.
        qDeleteAll(testers);
        testers.clear();
        // Models are deleted top-down, so each one is gone before its source.
        delete flat;
        delete model;
        delete source;
    }

    // Newest rows come first. With criticalFirst on, critical rows lead whatever their time, so
    // yesterday's critical row at -1440 still tops today's A. With it off, critical rows sort by
    // time alone. Ties keep source order, so A, B and C at minute 5 stay in that order below D at
    // minute 7.
    void order_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("criticalFirst");
        QTest::addColumn<QString>("order");
        QTest::newRow("newest first") << "A:1 B:3 C:2" << true << "B C A";
        QTest::newRow("critical first") << "A:1 B!:0 C:2" << true << "B! C A";
        QTest::newRow("critical by time when off") << "A:1 B!:0 C:2" << false << "C A B!";
        QTest::newRow("yesterday's critical above today") << "A:0 B!:-1440" << true << "B! A";
        QTest::newRow("equal times keep source order") << "A:5 B:5 C:5 D:7" << true << "D A B C";
        QTest::newRow("critical ones newest first") << "A!:1 B!:4 C:9" << true << "B! A! C";
    }
    void order()
    {
        QFETCH(QString, rows);
        QFETCH(bool, criticalFirst);
        QFETCH(QString, order);
        model->setShowCriticalNotificationsOnFirst(criticalFirst);
        for (const QString &row : rows.split(QLatin1Char(' '))) {
            addTimed(row);
        }
        QCOMPARE(layoutOf(*model), order);
    }

    void updatedTimeResorts()
    {
        QStandardItem *a = addTimed(QStringLiteral("A:1"));
        addTimed(QStringLiteral("B:3"));
        QCOMPARE(layoutOf(*model), QStringLiteral("B A"));
        // Setting UpdatedRole to minute 5 moves A above B at minute 3, so the update time is used
        // for sorting once set, and notificationTime reports it.
        a->setData(base.addSecs(60 * 5), N::UpdatedRole);
        QCOMPARE(layoutOf(*model), QStringLiteral("A B"));
        QCOMPARE(model->notificationTime(model->index(0, 0)), base.addSecs(60 * 5));
    }

    void childrenNewestFirst()
    {
        // Limit -1 lifts the child limit, so all six children are visible.
        model->setLimit(-1);
        for (int minute : {3, 1, 6, 2, 5, 4}) {
            addTimed(QStringLiteral("A:%1").arg(minute));
        }
        addTimed(QStringLiteral("B:0"));
        QCOMPARE(layoutOf(*model), QStringLiteral("A[6] B"));
        const QModelIndex group = model->index(0, 0);
        QCOMPARE(group.data(N::CreatedRole).toDateTime(), base.addSecs(60 * 4)); // the last one to arrive
        // Starting one day after base, each child's creation time must be strictly below the one
        // before it, which proves the children are newest first.
        QDateTime previous = base.addDays(1);
        for (int child = 0; child < 6; ++child) {
            const QDateTime created = model->index(child, 0, group).data(N::CreatedRole).toDateTime();
            QVERIFY(created < previous);
            previous = created;
        }
        // 8 flat rows: the group, its six children and B.
        QCOMPARE(flat->rowCount(), 8);
    }

    // rank is the section number the proxy gives a row. With criticalFirst on, critical rows take
    // rank 0 and days shift up by one, so today is 1. With it off, rank equals days ago, so ten
    // days gives 10. Future rows get -1 unless they are critical with criticalFirst on.
    void sections_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("critical");
        QTest::addColumn<bool>("criticalFirst");
        QTest::addColumn<int>("rank");
        QTest::addColumn<QString>("name");
        QTest::newRow("critical") << 1 << true << true << 0 << "Critical notifications";
        QTest::newRow("today") << 0 << false << true << 1 << "Today";
        QTest::newRow("yesterday") << 1 << false << true << 2 << "Yesterday";
        QTest::newRow("two days") << 2 << false << true << 3 << "2 Days Ago";
        QTest::newRow("future") << -1 << false << true << -1 << "Notifications from the future!";
        QTest::newRow("critical from the future") << -1 << true << true << 0 << "Critical notifications";
        QTest::newRow("plain today") << 0 << true << false << 0 << "Today";
        QTest::newRow("plain yesterday") << 1 << false << false << 1 << "Yesterday";
        QTest::newRow("plain two days") << 2 << false << false << 2 << "2 Days Ago";
        QTest::newRow("plain ten days") << 10 << false << false << 10 << "10 Days Ago";
        QTest::newRow("plain future") << -3 << false << false << -1 << "Notifications from the future!";
    }
    void sections()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, critical);
        QFETCH(bool, criticalFirst);
        QFETCH(int, rank);
        QFETCH(QString, name);
        model->setShowCriticalNotificationsOnFirst(criticalFirst);
        const QDate today = base.date();
        // Each row is placed at 00:30 on the day daysAgo days before base's date.
        source->add(critical ? QStringLiteral("A!") : QStringLiteral("A"), 0, QDateTime(today.addDays(-daysAgo), QTime(0, 30)));
        const QModelIndex index = model->index(0, 0);
        // sortNotify is 1 only for a critical row with criticalFirst on, and -1 otherwise.
        QCOMPARE(model->sortNotify(index), critical && criticalFirst ? 1 : -1);
        QCOMPARE(model->sortSectionRank(index, today), rank);
        QCOMPARE(model->sortSectionRankName(rank), name);

        QSignalSpy modeChanged(model, &NotificationSortFilterProxyModel::sortModeChanged);
        // Switching to SortByTypeAndUrgency emits sortModeChanged once, after which the same rank
        // has no section name.
        model->setSortMode(N::SortByTypeAndUrgency);
        QCOMPARE(modeChanged.count(), 1);
        QCOMPARE(model->sortSectionRankName(rank), QString());
    }

    void collapsedAndExpandedGroups()
    {
        for (int minute = 1; minute <= 6; ++minute) {
            addTimed(QStringLiteral("A:%1").arg(minute));
        }
        addTimed(QStringLiteral("B:0"));
        QModelIndex group = groupRow();
        QVERIFY(group.isValid());
        // Collapsed with limit 0: no children, in the tree or the flat list.
        QCOMPARE(model->rowCount(group), 0);
        // 2 flat rows: the collapsed group and B.
        QCOMPARE(flat->rowCount(), 2);
        QCOMPARE(group.data(N::IsGroupExpandedRole).toBool(), false);

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // setData with IsGroupExpandedRole on the group expands it, returns true and emits
        // dataChanged.
        QVERIFY(model->setData(group, true, N::IsGroupExpandedRole));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(model->rowCount(group), 6);
        QCOMPARE(flat->rowCount(), 8);
        QCOMPARE(group.data(N::IsGroupExpandedRole).toBool(), true);
        QCOMPARE(group.data(N::ExpandedGroupChildrenCountRole).toInt(), 6);
        const QModelIndex child = model->index(2, 0, group);
        // Children also report their group's expanded state and child count.
        QCOMPARE(child.data(N::IsGroupExpandedRole).toBool(), true);
        QCOMPARE(child.data(N::ExpandedGroupChildrenCountRole).toInt(), 6);
        // Expanding twice changes nothing.
        QVERIFY(!model->setData(group, true, N::IsGroupExpandedRole));

        // A plain row cannot be expanded.
        const QModelIndex plain = model->index(group.row() == 0 ? 1 : 0, 0);
        // B's position depends on sorting, so the plain row is whichever top-level row is not the
        // group. The warning text must match exactly.
        QTest::ignoreMessage(QtWarningMsg, "Cannot use item isn't a group or inside");
        QVERIFY(!model->setData(plain, true, N::IsGroupExpandedRole));
        QCOMPARE(plain.data(N::IsGroupExpandedRole).toBool(), false);
        QCOMPARE(model->rowCount(group), 6);

        // Collapsing through a child.
        QVERIFY(model->setData(model->index(0, 0, group), false, N::IsGroupExpandedRole));
        // Setting false through a child collapses its group.
        QCOMPARE(model->rowCount(group), 0);
        QCOMPARE(flat->rowCount(), 2);
    }

    // The limit caps how many children a group shows: 2 shows 2, -1 shows all 7 and marks the
    // group as expanded, and 0 hides them all.
    void limitAndUnread()
    {
        for (int minute = 1; minute <= 7; ++minute) {
            addTimed(QStringLiteral("A:%1").arg(minute));
        }
        QModelIndex group = groupRow();
        QSignalSpy limitChanged(model, &NotificationSortFilterProxyModel::limitChanged);
        model->setLimit(2);
        QCOMPARE(limitChanged.count(), 1);
        QCOMPARE(model->rowCount(group), 2);
        model->setLimit(-1);
        QCOMPARE(model->rowCount(group), 7);
        QCOMPARE(group.data(N::IsGroupExpandedRole).toBool(), true);
        model->setLimit(0);
        QCOMPARE(model->rowCount(group), 0);

        // Unread children stay visible when asked.
        model->setLastRead(base.addSecs(60 * 5));
        // With last read at minute 5, the children at minutes 6 and 7 are unread, so expandUnread
        // shows those two despite limit 0. Marking the newest one read leaves one child showing.
        model->setExpandUnread(true);
        QCOMPARE(model->rowCount(group), 2);
        source->item(0)->setData(true, N::ReadRole); // the newest
        QCOMPARE(model->rowCount(group), 1);
    }

    // Removing five of six rows dissolves the group into one plain A. Four more rows stay plain at
    // five, and the sixth forms a new group, which is collapsed even though the old one was
    // expanded.
    void dissolvedGroupComesBackCollapsed()
    {
        for (int minute = 1; minute <= 6; ++minute) {
            addTimed(QStringLiteral("A:%1").arg(minute));
        }
        QVERIFY(model->setData(groupRow(), true, N::IsGroupExpandedRole));
        source->removeRows(0, 5);
        QCOMPARE(layoutOf(*model), QStringLiteral("A"));
        QCOMPARE(model->index(0, 0).data(N::IsGroupExpandedRole).toBool(), false);
        for (int minute = 10; minute < 14; ++minute) {
            addTimed(QStringLiteral("A:%1").arg(minute));
        }
        QCOMPARE(layoutOf(*model), QStringLiteral("A A A A A"));
        addTimed(QStringLiteral("A:20"));
        QCOMPARE(layoutOf(*model), QStringLiteral("A"));
        const QModelIndex group = groupRow();
        QVERIFY(group.isValid());
        // The category model holds all six rows under the group, even though the collapsed proxy
        // shows no children.
        QCOMPARE(model->categoryModel()->rowCount(model->mapToSource(group)), 6);
        QCOMPARE(group.data(N::IsGroupExpandedRole).toBool(), false);
        QCOMPARE(model->rowCount(group), 0);
    }

    // For a group, emitGroupDataChanged sends two dataChanged signals with the same two roles: one
    // for the group row and one spanning its children 0 to 5.
    void groupDataChangeNamesRowAndChildren()
    {
        for (int minute = 1; minute <= 6; ++minute) {
            addTimed(QStringLiteral("A:%1").arg(minute));
        }
        addTimed(QStringLiteral("B:9"));
        const QModelIndex group = groupRow();
        QVERIFY(model->setData(group, true, N::IsGroupExpandedRole));
        const QModelIndex plain = model->index(0, 0);
        QVERIFY(!plain.data(N::IsGroupRole).toBool());
        const QVector<int> roles {N::ExpandedGroupChildrenCountRole, N::IsGroupExpandedRole};

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        model->emitGroupDataChanged(group);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), group);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), group);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), roles);
        QCOMPARE(changed.at(1).at(0).toModelIndex(), model->index(0, 0, group));
        QCOMPARE(changed.at(1).at(1).toModelIndex(), model->index(5, 0, group));
        QCOMPARE(changed.at(1).at(2).value<QVector<int>>(), roles);

        // A plain row has no children to tell.
        changed.clear();
        // For a plain row, only the single-row signal is sent.
        model->emitGroupDataChanged(plain);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), plain);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), plain);
    }

    void resetOfTheSource()
    {
        for (int minute = 1; minute <= 6; ++minute) {
            addTimed(QStringLiteral("A:%1").arg(minute));
        }
        addTimed(QStringLiteral("B:9"));
        QVERIFY(model->setData(groupRow(), true, N::IsGroupExpandedRole));
        QCOMPARE(flat->rowCount(), 8);
        source->startReset();
        source->removeRows(0, 2); // B and the newest A
        source->finishReset();
        // The rows come back plain and nothing stays expanded.
        QCOMPARE(layoutOf(*model), QStringLiteral("A A A A A"));
        // Five A rows are below the group size, so the flat model shows five plain rows with no
        // group and no children.
        QCOMPARE(flat->rowCount(), 5);
        QVERIFY(!model->index(0, 0).data(N::IsGroupExpandedRole).toBool());
    }

    // Invalid indexes and indexes from another model are refused: setData and setGroupExpanded
    // return false, data returns an invalid variant, and emitGroupDataChanged emits nothing.
    void badInput()
    {
        addTimed(QStringLiteral("A:1"));
        FixtureModel other;
        other.add(QStringLiteral("A"));
        QVERIFY(!model->setData(QModelIndex(), true, N::IsGroupExpandedRole));
        QVERIFY(!model->setData(other.index(0, 0), true, N::IsGroupExpandedRole));
        QVERIFY(!model->setGroupExpanded(other.index(0, 0), true));
        QVERIFY(!model->data(other.index(0, 0), N::IsGroupExpandedRole).isValid());
        // The section rank of an invalid index is 0.
        QCOMPARE(model->sortSectionRank(QModelIndex(), base.date()), 0);
        QVERIFY(!model->isExpandedGroup(QModelIndex()));
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        model->emitGroupDataChanged(QModelIndex());
        model->emitGroupDataChanged(other.index(0, 0));
        QCOMPARE(changed.count(), 0);
        // With no source, the proxy has no rows, and the unread and limit helpers return false.
        model->setSourceModel(nullptr);
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!model->isUnreadNotification(0, QModelIndex()));
        QVERIFY(!model->inLimit(0, QModelIndex()));
    }
};

// Runs the test class with a core application only, without a GUI.
QTEST_GUILESS_MAIN(SortFilterModelTest)
#include "tst_sortfiltermodel.moc"
