/*
 * Tests NotificationCategoryProxyModel, which turns a flat list of notification rows into a tree:
 * rows with the same application name, desktop entry and origin are folded under one group row
 * once enough of them arrive (six by default here). Every test starts in init() with a fresh
 * FixtureModel, which is filled using the fixture's compact row notation. The proxy sits on that
 * model, watched by a fatal QAbstractItemModelTester. Results are compared as layoutOf strings.
 * checkMapping confirms that each source row shows up as a plain row or a group child and maps
 * back, and sawChange looks for one particular dataChanged emission.
 */
#include "modelfixture.h"

#include <notificationcategoryproxymodel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using N = NotificationManager::Notifications;

// Test object; the source, the proxy and the tester are rebuilt per test function.
class CategoryModelTest : public QObject
{
    Q_OBJECT

private:
    FixtureModel *source = nullptr;
    NotificationCategoryProxyModel *model = nullptr;
    QAbstractItemModelTester *tester = nullptr;

    // Each notation is inserted at source row 0, so the last one in the string ends up on top of
    // the source.
    void addAll(const QString &rows)
    {
        for (const QString &notation : rows.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            source->add(notation);
        }
    }
    // Every row of the grouped model maps to a source row and back.
    void checkMapping()
    {
        int mapped = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            const int children = model->rowCount(top);
            // A top-level row without children is a plain row and maps straight to a source row.
            // Group rows have no source row and are counted only through their children.
            if (children == 0) {
                QCOMPARE(model->mapFromSource(model->mapToSource(top)), top);
                ++mapped;
            }
            for (int child = 0; child < children; ++child) {
                const QModelIndex index = model->index(child, 0, top);
                QCOMPARE(model->mapFromSource(model->mapToSource(index)), index);
                QCOMPARE(index.data(N::IsInGroupRole).toBool(), true);
                ++mapped;
            }
        }
        // The total must equal the source's row count, so no source row is lost or shown in two
        // places.
        QCOMPARE(mapped, source->rowCount());
    }

    // Whether the spy saw a change of the rows first..last under `parent` naming exactly `roles`.
    static bool sawChange(const QSignalSpy &spy, const QModelIndex &parent, int first, int last, const QVector<int> &roles)
    {
        for (const QList<QVariant> &arguments : spy) {
            const QModelIndex topLeft = arguments.at(0).toModelIndex();
            const QModelIndex bottomRight = arguments.at(1).toModelIndex();
            if (topLeft.parent() == parent && bottomRight.parent() == parent && topLeft.row() == first && bottomRight.row() == last &&
                arguments.at(2).value<QVector<int>>() == roles) {
                return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        // Parented to the test object but deleted by hand in cleanup(), so no state leaks between
        // test functions.
        source = new FixtureModel(this);
        model = new NotificationCategoryProxyModel(this);
        model->setSourceModel(source);
        tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, this);
    }
    void cleanup()
    {
        // The tester goes first, then the proxy, then the source. The proxy is thus gone before
        // its source is destroyed.
        delete tester;
        delete model;
        delete source;
    }

    void grouping_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("layout");
        // Five rows with the same key stay plain; the sixth folds all six into one group, and
        // later ones join it.
        QTest::newRow("five stay plain") << "A A A A A"
                                         << "A A A A A";
        QTest::newRow("sixth groups all") << "A A A A A A"
                                          << "A[6]";
        QTest::newRow("seventh joins the group") << "A A A A A A A"
                                                 << "A[7]";
        QTest::newRow("others keep their place") << "B A A C A A A A D"
                                                 << "B A[6] C D";
        // The desktop entry is part of the key: three x rows plus three y rows never reach six,
        // while six of each form two groups.
        QTest::newRow("same name, other desktop entries") << "A/x A/x A/x A/y A/y A/y"
                                                          << "A/x A/x A/x A/y A/y A/y";
        QTest::newRow("each desktop entry groups apart") << "A/x A/x A/x A/x A/x A/x A/y A/y A/y A/y A/y A/y"
                                                         << "A/x[6] A/y[6]";
        QTest::newRow("origin names apart") << "A@p A@p A@p A@q A@q A@q"
                                            << "A@p A@p A@p A@q A@q A@q";
        // A critical row neither counts towards the limit (five plus one critical stays plain) nor
        // joins a group (six group and the critical one stays outside).
        QTest::newRow("critical never counted") << "A A A A A A!"
                                                << "A A A A A A!";
        QTest::newRow("critical never grouped") << "A A A A A A A!"
                                                << "A[6] A!";
        // Rows with an empty application name never group, even seven of them.
        QTest::newRow("empty names never group") << "/x /x /x /x /x /x /x"
                                                 << "/x /x /x /x /x /x /x";
        // Jobs and notifications of one application share a key, and the resulting group row
        // reports the job type.
        QTest::newRow("jobs count as notifications") << "A *A A *A A *A"
                                                     << "*A[6]";
    }
    void grouping()
    {
        QFETCH(QString, rows);
        QFETCH(QString, layout);
        addAll(rows);
        QCOMPARE(layoutOf(*model), layout);
        checkMapping();
    }

    void groupRowData()
    {
        // Six rows, each created a minute after the previous one. Only child 2 has a notifyrc name
        // and only child 4 is configurable, yet the group row reports both.
        const QDateTime base(QDate(2026, 3, 1), QTime(8, 0));
        for (int i = 0; i < 6; ++i) {
            QStandardItem *item = source->add(QStringLiteral("A"), 0, base.addSecs(60 * i));
            item->setData(i == 2 ? QStringLiteral("arc") : QString(), N::NotifyRcNameRole);
            item->setData(i == 4, N::ConfigurableRole);
        }
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex group = model->index(0, 0);
        QCOMPARE(group.data(N::IsGroupRole).toBool(), true);
        QCOMPARE(group.data(N::GroupChildrenCountRole).toInt(), 6);
        QCOMPARE(group.data(N::IsInGroupRole).toBool(), false);
        QCOMPARE(group.data(N::NotifyRcNameRole).toString(), QStringLiteral("arc"));
        QCOMPARE(group.data(N::ConfigurableRole).toBool(), true);
        // The created time of the last child.
        const QModelIndex last = model->index(5, 0, group);
        // The group's created and updated times both equal the created time of its child at row 5.
        QCOMPARE(group.data(N::CreatedRole).toDateTime(), last.data(N::CreatedRole).toDateTime());
        QCOMPARE(group.data(N::UpdatedRole).toDateTime(), last.data(N::CreatedRole).toDateTime());
        QCOMPARE(last.data(N::GroupChildrenCountRole).toInt(), 6);
        QCOMPARE(last.data(N::IsGroupRole).toBool(), false);
    }

    void removalShrinksAndDissolves()
    {
        addAll(QStringLiteral("B A A A A A A"));
        QCOMPARE(layoutOf(*model), QStringLiteral("B A[6]"));
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // Source row 0 is the last A added. The group survives below the limit: five children
        // remain.
        source->removeRow(0); // the newest A
        QCOMPARE(layoutOf(*model), QStringLiteral("B A[5]"));
        // The group row and its remaining children, whose group size changed.
        const QModelIndex group = model->index(1, 0);
        // The group row is announced with no roles named, and all five remaining children are
        // announced with GroupChildrenCountRole.
        QVERIFY(sawChange(changed, QModelIndex(), 1, 1, {}));
        QVERIFY(sawChange(changed, group, 0, 4, {N::GroupChildrenCountRole}));
        checkMapping();
        source->removeRows(0, 3);
        QCOMPARE(layoutOf(*model), QStringLiteral("B A[2]"));
        // Two A rows before this removal, one after: a group of one dissolves into a plain row.
        source->removeRow(0);
        // The group dissolves back into a plain row.
        QCOMPARE(layoutOf(*model), QStringLiteral("B A"));
        QCOMPARE(model->index(1, 0).data(N::IsGroupRole).toBool(), false);
        checkMapping();
        source->removeRow(0);
        QCOMPARE(layoutOf(*model), QStringLiteral("B"));
        // The count went down with the rows: five more do not group.
        addAll(QStringLiteral("A A A A A"));
        QCOMPARE(layoutOf(*model), QStringLiteral("B A A A A A"));
        source->add(QStringLiteral("A"));
        QCOMPARE(layoutOf(*model), QStringLiteral("B A[6]"));
        checkMapping();
    }

    void joiningChildAnnouncesTheGroupSize()
    {
        addAll(QStringLiteral("B A A A A A A"));
        QCOMPARE(layoutOf(*model), QStringLiteral("B A[6]"));
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        source->add(QStringLiteral("A"));
        QCOMPARE(layoutOf(*model), QStringLiteral("B A[7]"));
        const QModelIndex group = model->index(1, 0);
        // The seventh child is announced the same way as a removal: the group row with no roles,
        // and children 0 to 6 with their new group size.
        QVERIFY(sawChange(changed, QModelIndex(), 1, 1, {}));
        QVERIFY(sawChange(changed, group, 0, 6, {N::GroupChildrenCountRole}));
        QCOMPARE(model->index(0, 0, group).data(N::GroupChildrenCountRole).toInt(), 7);
    }

    void insertionInTheMiddle()
    {
        addAll(QStringLiteral("A A A A B B"));
        // Rows inserted in the middle and at the bottom of the source join the group just like
        // rows added on top.
        source->add(QStringLiteral("A"), 2);
        source->add(QStringLiteral("C"), 5);
        source->add(QStringLiteral("A"), source->rowCount());
        QCOMPARE(layoutOf(*model), QStringLiteral("A[6] B B C"));
        checkMapping();
    }

    void jobStatistics()
    {
        addAll(QStringLiteral("A A A"));
        QStandardItem *first = source->add(QStringLiteral("*A"));
        first->setData(10, N::PercentageRole);
        QStandardItem *second = source->add(QStringLiteral("*A"));
        QStandardItem *third = source->add(QStringLiteral("*A"));
        // Three plain rows and three jobs group as six; the group counts three jobs, none
        // completed.
        QCOMPARE(layoutOf(*model), QStringLiteral("A[6]"));
        const QModelIndex group = model->index(0, 0);
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupJobsCountRole).toInt(), 3);
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupCompletedJobsCountRole).toInt(), 0);

        // The first job finishes, the others progress.
        first->setData(true, N::ClosableRole);
        first->setData(N::JobStateStopped, N::JobStateRole);
        second->setData(40, N::PercentageRole);
        // The spy starts only before the third job's change, so groupAnnounced shows that a single
        // child's percentage change also emits dataChanged for the group row.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        third->setData(80, N::PercentageRole);
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupCompletedJobsCountRole).toInt(), 1);
        // 60 matches the mean of the two jobs still running, 40 and 80.
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupJobsPecentagesRole).toInt(), 60);
        bool groupAnnounced = false;
        for (const QList<QVariant> &arguments : changed) {
            groupAnnounced = groupAnnounced || arguments.at(0).toModelIndex() == group;
        }
        QVERIFY(groupAnnounced);

        // Removing the finished job takes it out of both counts.
        source->removeRow(source->indexFromItem(first).row());
        // Removing the finished job leaves two jobs and no completed ones, while the group of five
        // remains.
        QCOMPARE(layoutOf(*model), QStringLiteral("A[5]"));
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupJobsCountRole).toInt(), 2);
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupCompletedJobsCountRole).toInt(), 0);
        // A plain row has no statistics of its own.
        QCOMPARE(model->rowCount(), 1);
    }

    void completedJobsFollowTheirJobs_data()
    {
        QTest::addColumn<bool>("allRoles");
        QTest::newRow("state role named") << false;
        QTest::newRow("no roles named") << true;
    }
    void completedJobsFollowTheirJobs()
    {
        QFETCH(bool, allRoles);
        addAll(QStringLiteral("A A A A"));
        QStandardItem *first = source->add(QStringLiteral("*A"));
        QStandardItem *second = source->add(QStringLiteral("*A"));
        const QModelIndex group = model->index(0, 0);
        auto completed = [&] { return group.data(NotificationCategoryProxyModel::GroupCompletedJobsCountRole).toInt(); };
        // Emits dataChanged with no roles named, as a source may do for any kind of change.
        auto announceAll = [this](QStandardItem *item) {
            const QModelIndex index = source->indexFromItem(item);
            Q_EMIT source->dataChanged(index, index);
        };
        QCOMPARE(completed(), 0);

        // The first job stops; a change naming no roles covers the state too.
        if (allRoles) {
            // With signals blocked the state change itself goes unseen, so only the following
            // roles-less announcement can tell the proxy that the job stopped.
            source->blockSignals(true);
            first->setData(N::JobStateStopped, N::JobStateRole);
            source->blockSignals(false);
            announceAll(first);
        } else {
            first->setData(N::JobStateStopped, N::JobStateRole);
        }
        QCOMPARE(completed(), 1);
        // Another change of a stopped job counts nothing more.
        announceAll(first);
        QCOMPARE(completed(), 1);

        // The running job leaves: the finished one stays counted.
        source->removeRow(source->indexFromItem(second).row());
        QCOMPARE(group.data(NotificationCategoryProxyModel::GroupJobsCountRole).toInt(), 1);
        QCOMPARE(completed(), 1);

        // A job that stopped unannounced was never counted, so its removal takes nothing.
        QStandardItem *third = source->add(QStringLiteral("*A"));
        // The third job stops while signals are blocked and is removed without any announcement.
        // Its removal must not lower the count, which only drops for jobs that were counted.
        source->blockSignals(true);
        third->setData(N::JobStateStopped, N::JobStateRole);
        source->blockSignals(false);
        source->removeRow(source->indexFromItem(third).row());
        QCOMPARE(completed(), 1);

        source->removeRow(source->indexFromItem(first).row());
        QCOMPARE(completed(), 0);
    }

    void dataChangeReachesRowAndGroup()
    {
        addAll(QStringLiteral("A A A A A A B"));
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // The source row 0 is B, so item 1 is a grouped A.
        QStandardItem *child = source->item(1);
        child->setData(QStringLiteral("changed"), Qt::DisplayRole);
        // A change to a grouped child reaches the view twice: once for the child under its group
        // and once for the group row at the top level.
        QVERIFY(changed.count() >= 2);
        const QModelIndex mapped = model->mapFromSource(source->index(1, 0));
        QVERIFY(mapped.parent().isValid());
        QCOMPARE(mapped.data().toString(), QStringLiteral("changed"));
        QStringList targets;
        for (const QList<QVariant> &arguments : changed) {
            targets << (arguments.at(0).toModelIndex().parent().isValid() ? QStringLiteral("child") : QStringLiteral("group"));
        }
        QVERIFY(targets.contains(QStringLiteral("child")));
        QVERIFY(targets.contains(QStringLiteral("group")));
    }

    void resetKeepsRowsAndForgetsCounts()
    {
        addAll(QStringLiteral("A A A A A A B"));
        source->startReset();
        // The rows removed inside the reset (B and the newest A) are never reported one by one;
        // the proxy sees only the reset.
        source->removeRow(0); // removals inside a reset: B and one A
        source->removeRow(0);
        source->finishReset();
        QCOMPARE(layoutOf(*model), QStringLiteral("A A A A A"));
        checkMapping();
        // Counting starts anew after the reset.
        source->add(QStringLiteral("A"));
        // The counts restart from zero, not from the five rows kept: the sixth A stays plain, and
        // only five more bring the count to six, at which point all eleven group.
        QCOMPARE(layoutOf(*model), QStringLiteral("A A A A A A"));
        addAll(QStringLiteral("A A A A A"));
        QCOMPARE(layoutOf(*model), QStringLiteral("A[11]"));
        checkMapping();
    }

    void sourceSortKeepsGroups()
    {
        addAll(QStringLiteral("A A B A A C A A"));
        QCOMPARE(layoutOf(*model), QStringLiteral("A[6] B C"));
        source->setSortRole(Qt::DisplayRole);
        // Sorting by the display text, which ends with the serial, reorders the source rows. The
        // proxy's layout and the membership of the group stay unchanged.
        source->sort(0, Qt::DescendingOrder);
        QCOMPARE(layoutOf(*model), QStringLiteral("A[6] B C"));
        checkMapping();
        const QModelIndex group = model->index(0, 0);
        for (int child = 0; child < 6; ++child) {
            QCOMPARE(model->index(child, 0, group).data(N::ApplicationNameRole).toString(), QStringLiteral("A"));
        }
    }

    void limitsAndCriticalGrouping()
    {
        addAll(QStringLiteral("A A A A A! A!"));
        QCOMPARE(layoutOf(*model), QStringLiteral("A A A A A! A!"));
        // The limit is unsigned, hence 3u. The two critical rows were never counted, but the four
        // normal ones already pass 3, so the tree is rebuilt and they group.
        model->setGroupingLimit(3);
        QCOMPARE(model->getGroupingLimit(), 3u);
        // Counts stay, so the four counted rows group at once (rebuilt in source order).
        QCOMPARE(layoutOf(*model), QStringLiteral("A! A! A[4]"));
        // Once critical rows are grouped, the new A! joins the group along with the two older
        // critical rows: 4 + 2 + 1 = 7 children.
        model->setGroupingCriticalUrgency(true);
        QVERIFY(model->isGroupingCriticalUrgency());
        addAll(QStringLiteral("A!"));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->rowCount(model->index(0, 0)), 7);
        checkMapping();
    }

    void badInput()
    {
        // Rows without roles, with wrongly typed roles and with empty names.
        auto *bare = new QStandardItem;
        source->appendRow(bare);
        auto *odd = new QStandardItem;
        odd->setData(QStringLiteral("not a number"), N::UrgencyRole);
        odd->setData(QStringLiteral("not a date"), N::CreatedRole);
        odd->setData(42, N::ApplicationNameRole);
        odd->setData(QVariantList {1, 2}, N::TypeRole);
        source->appendRow(odd);
        // Eight rows have no name and stay plain. Eight have the number 42 as their name and form
        // one group at row 1, including the one with unreadable urgency, time and type. That gives
        // 8 plain rows plus 1 group = 1 + 1 + 7.
        for (int i = 0; i < 7; ++i) {
            source->appendRow(new QStandardItem);
            odd = new QStandardItem;
            odd->setData(42, N::ApplicationNameRole);
            source->appendRow(odd);
        }
        QCOMPARE(model->rowCount(), 1 + 1 + 7);
        QCOMPARE(model->rowCount(model->index(1, 0)), 8);
        checkMapping();

        // Invalid and foreign indexes.
        FixtureModel other;
        other.add(QStringLiteral("A"));
        const QModelIndex foreign = other.index(0, 0);
        // Out-of-range rows, a second column and an index from another model all give invalid or
        // empty answers.
        QVERIFY(!model->index(-1, 0).isValid());
        QVERIFY(!model->index(0, 1).isValid());
        QVERIFY(!model->index(100, 0).isValid());
        QVERIFY(!model->index(0, 0, foreign).isValid());
        QVERIFY(!model->parent(foreign).isValid());
        QCOMPARE(model->rowCount(foreign), 0);
        QVERIFY(!model->hasChildren(foreign));
        QVERIFY(!model->data(foreign, Qt::DisplayRole).isValid());
        QVERIFY(!model->data(QModelIndex(), Qt::DisplayRole).isValid());
        QVERIFY(!model->mapToSource(foreign).isValid());
        QVERIFY(!model->mapFromSource(foreign).isValid());
        QVERIFY(!model->mapFromSource(QModelIndex()).isValid());
        // Group lookups by row return nothing for negative or too-large rows.
        QVERIFY(!model->getGroupItem(-1).isValid());
        QVERIFY(!model->getGroupItem(1000).isValid());
        QVERIFY(!model->isGroup(-5));
        QVERIFY(!model->isSameNotify(QModelIndex(), foreign));
        QCOMPARE(model->getAppsSourceName(QModelIndex()), QString());

        // A removal of everything and a reset after it.
        source->removeRows(0, source->rowCount());
        QCOMPARE(model->rowCount(), 0);
        source->clear();
        QCOMPARE(model->rowCount(), 0);

        // Losing the source model.
        addAll(QStringLiteral("A A"));
        // Without a source model the proxy reports no rows and no valid indexes.
        model->setSourceModel(nullptr);
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!model->index(0, 0).isValid());
    }

    void sourceDestroyed()
    {
        addAll(QStringLiteral("A A A A A A B"));
        // Deleting the source empties the proxy. The pointer is cleared so that cleanup() deletes
        // nothing twice.
        delete source;
        source = nullptr;
        QCOMPARE(model->rowCount(), 0);
    }
};

// Runs the tests with a core application only; QStandardItemModel and the proxy need no GUI.
QTEST_GUILESS_MAIN(CategoryModelTest)
#include "tst_categorymodel.moc"
