// The list of notification sources: what SourcesModel reads from notifyrc
// and desktop files, and how the filter and grouping proxies show it.

#include "filterproxymodel.h"
#include "groupingsourcesproxymodel.h"
#include "sourcesmodel.h"

#include "sourcesfixture.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

// Test object for SourcesModel and the two proxies stacked on it. It holds the shared fixture by
// reference, and init() rebuilds the whole model chain before every test function.
class SourcesModelTest : public QObject
{
    Q_OBJECT

public:
    // Keeps only a reference, so the fixture must outlive the test object; main() builds the
    // fixture first for that reason.
    explicit SourcesModelTest(const SourcesFixture &fixture)
        : m_fixture(fixture)
    {
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void sources_data();
    void sources();
    void eventsAreSortedWithTheirActions();
    void setActions();
    void persistentIndex_data();
    void persistentIndex();
    void grouping_data();
    void grouping();
    void groupNodesCarryOnlyTheirName();
    void reloadRebuildsTheTree();
    void filterDestroyedFirst();

private:
    const SourcesFixture &m_fixture;
    // The chain runs from m_sources through m_filter to m_grouping. Each proxy takes the previous
    // model as its source.
    std::unique_ptr<SourcesModel> m_sources;
    std::unique_ptr<FilterProxyModel> m_filter;
    std::unique_ptr<GroupingSourcesProxyModel> m_grouping;
};

// Writes the standard notifyrc and desktop files once. Every test then loads the same sources, so
// their row numbers and tree strings stay stable.
void SourcesModelTest::initTestCase()
{
    QVERIFY(m_fixture.writeStandardSources());
}

void SourcesModelTest::init()
{
    // The proxies go first, the last one in the chain before the filter. The old SourcesModel is
    // then replaced only when nothing points at it any more.
    m_grouping.reset();
    m_filter.reset();
    m_sources = std::make_unique<SourcesModel>();
    // Loads before any proxy is attached, so the proxies start from a filled list rather than
    // reacting to the load.
    m_sources->load();
    m_filter = std::make_unique<FilterProxyModel>();
    m_filter->setSourceModel(m_sources.get());
    m_grouping = std::make_unique<GroupingSourcesProxyModel>();
    m_grouping->setSourceModel(m_filter.get());
    // Each tester is parented to the model it watches and dies with it. Fatal mode aborts the test
    // on the first broken model rule.
    new QAbstractItemModelTester(m_sources.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, m_sources.get());
    new QAbstractItemModelTester(m_filter.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, m_filter.get());
    new QAbstractItemModelTester(m_grouping.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, m_grouping.get());
}

void SourcesModelTest::sources_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("notifyRcName");
    QTest::addColumn<QString>("desktopEntry");

    // The user's file renames alpha; the shadowed and the second org.alpha file are not listed.
    QTest::newRow("notifyrc application") << 0 << "Alpha Player" << 0 << "alpha"
                                          << "org.alpha";
    QTest::newRow("named in the stored settings") << 1 << "Delta" << 0 << ""
                                                  << "org.delta";
    QTest::newRow("declares notifications") << 2 << "Gamma" << 0 << ""
                                            << "org.gamma";
    QTest::newRow("other applications last") << 3 << "Other Applications" << 0 << ""
                                             << "@other";
    // The "Vendor: Name" display form is what the grouping proxy later splits into an Acme group
    // holding Backup and Restore.
    QTest::newRow("vendor service") << 4 << "Acme: Backup" << 1 << "acme-backup"
                                    << "";
    QTest::newRow("second vendor service") << 5 << "Acme: Restore" << 1 << "acme-restore"
                                           << "";
    // A source without a name is shown by its comment.
    QTest::newRow("comment without name") << 6 << "Comment Only" << 1 << "commented"
                                          << "";
    QTest::newRow("grouped by keys") << 7 << "Zeta Service" << 1 << "zeta"
                                     << "";
}

void SourcesModelTest::sources()
{
    QFETCH(int, row);
    QFETCH(QString, display);
    QFETCH(int, type);
    QFETCH(QString, notifyRcName);
    QFETCH(QString, desktopEntry);

    // Eight top-level rows: four applications and four services.
    QCOMPARE(m_sources->rowCount(), 8);
    const QModelIndex index = m_sources->index(row, 0);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), display);
    QCOMPARE(index.data(SourcesModel::SourceTypeRole).toInt(), type);
    QCOMPARE(index.data(SourcesModel::NotifyRcNameRole).toString(), notifyRcName);
    QCOMPARE(index.data(SourcesModel::DesktopEntryRole).toString(), desktopEntry);
    // Top-level rows carry no event id and internal id 0, unlike the event rows checked below.
    QVERIFY(!index.data(SourcesModel::EventIdRole).isValid());
    QCOMPARE(index.internalId(), quintptr(0));
}

void SourcesModelTest::eventsAreSortedWithTheirActions()
{
    const QModelIndex alpha = m_sources->index(0, 0);
    // "Event/nested/not" and "Other" are no events.
    QCOMPARE(m_sources->rowCount(alpha), 2);
    const QModelIndex first = m_sources->index(0, 0, alpha);
    const QModelIndex second = m_sources->index(1, 0, alpha);
    QCOMPARE(first.data().toString(), QStringLiteral("Able"));
    QCOMPARE(first.data(SourcesModel::EventIdRole).toString(), QStringLiteral("first"));
    QCOMPARE(first.data(SourcesModel::ActionsRole).toStringList(), QStringList({QStringLiteral("Popup"), QStringLiteral("Sound")}));
    QCOMPARE(second.data(SourcesModel::EventIdRole).toString(), QStringLiteral("second"));
    // Event rows carry internal id 1 under the first source, map back to it as parent, have no
    // desktop entry and have no children of their own.
    QCOMPARE(first.internalId(), quintptr(1));
    QCOMPARE(first.parent(), alpha);
    QVERIFY(!first.data(SourcesModel::DesktopEntryRole).isValid());
    QCOMPARE(m_sources->rowCount(first), 0);
    // Services and plain applications have no events.
    QCOMPARE(m_sources->rowCount(m_sources->index(1, 0)), 0);
}

void SourcesModelTest::setActions()
{
    const QModelIndex alpha = m_sources->index(0, 0);
    const QModelIndex event = m_sources->index(0, 0, alpha);
    // The spy starts before any setData call, so the four rejected calls below must emit nothing.
    QSignalSpy changed(m_sources.get(), &QAbstractItemModel::dataChanged);
    const QStringList actions = {QStringLiteral("Sound")};

    // Only the actions of events, only a different string list.
    QVERIFY(!m_sources->setData(alpha, actions, SourcesModel::ActionsRole));
    QVERIFY(!m_sources->setData(event, actions, Qt::DisplayRole));
    QVERIFY(!m_sources->setData(event, QStringLiteral("Sound"), SourcesModel::ActionsRole));
    QVERIFY(!m_sources->setData(event, QStringList({QStringLiteral("Popup"), QStringLiteral("Sound")}), SourcesModel::ActionsRole));
    QCOMPARE(changed.count(), 0);

    // A new list is accepted with one dataChanged for the event alone. Its third argument names
    // only ActionsRole.
    QVERIFY(m_sources->setData(event, actions, SourcesModel::ActionsRole));
    QCOMPARE(event.data(SourcesModel::ActionsRole).toStringList(), actions);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), event);
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({SourcesModel::ActionsRole}));
}

void SourcesModelTest::persistentIndex_data()
{
    // An empty expected text means no index is found. An invalid persistent index returns an empty
    // string for display, which the second QCOMPARE relies on.
    QTest::addColumn<bool>("byDesktopEntry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("desktop entry") << true << "org.gamma"
                                   << "Gamma";
    QTest::newRow("other applications") << true << "@other"
                                        << "Other Applications";
    QTest::newRow("notifyrc name") << false << "zeta"
                                   << "Zeta Service";
    QTest::newRow("notifyrc name of an application") << false << "alpha"
                                                     << "Alpha Player";
    // A hidden application is not listed, so a lookup by its desktop entry finds nothing.
    QTest::newRow("hidden application") << true << "org.hidden"
                                        << "";
    QTest::newRow("empty desktop entry") << true << ""
                                         << "";
    QTest::newRow("empty notifyrc name") << false << ""
                                         << "";
    QTest::newRow("unknown") << false << "nothing"
                             << "";
}

void SourcesModelTest::persistentIndex()
{
    QFETCH(bool, byDesktopEntry);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const QPersistentModelIndex index = byDesktopEntry ? m_sources->persistentIndexForDesktopEntry(name) : m_sources->persistentIndexForNotifyRcName(name);
    // Validity and text are checked together, so a found index with the wrong row would also fail.
    QCOMPARE(index.isValid(), !expected.isEmpty());
    QCOMPARE(index.data().toString(), expected);
}

void SourcesModelTest::grouping_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("tree");

    // Sub-groups that the search empties stay, without children.
    QTest::newRow("everything") << "" << SourcesFixture::standardTree();
    // Matching ignores case: "GAMMA" finds Gamma.
    QTest::newRow("capitals match lower case") << "GAMMA"
                                               << "Applications(Gamma),System Services(Acme,Tools)";
    QTest::newRow("only other applications") << "other"
                                             << "Applications(Other Applications),System Services(Acme,Tools)";
    QTest::newRow("vendor part") << "acme"
                                 << "Applications(),System Services(Acme(Backup,Restore),Tools)";
    QTest::newRow("one of a vendor") << "resTORE"
                                     << "Applications(),System Services(Acme(Restore),Tools)";
    // "tools" appears only as a group key, not in any display text. So Tools stays as an empty
    // sub-group and Zeta Service is hidden.
    QTest::newRow("by display text, not group keys") << "tools"
                                                     << "Applications(),System Services(Acme,Tools)";
    QTest::newRow("comment of a nameless source") << "comment"
                                                  << "Applications(),System Services(Acme,Comment Only,Tools)";
    // "ta" matches the display texts "Delta" and "Zeta Service"; the latter is shown as Zeta under
    // Tools.
    QTest::newRow("across groups") << "ta"
                                   << "Applications(Delta),System Services(Acme,Tools(Zeta))";
    QTest::newRow("nothing") << "no such source"
                             << "Applications(),System Services(Acme,Tools)";
}

void SourcesModelTest::grouping()
{
    QFETCH(QString, query);
    QFETCH(QString, tree);

    // Each row starts from the full tree, confirming init() rebuilt an unfiltered chain.
    QCOMPARE(treeString(*m_grouping), SourcesFixture::standardTree());
    QSignalSpy queryChanged(m_filter.get(), &FilterProxyModel::queryChanged);
    m_filter->setQuery(query);
    // The filter starts with an empty query, so setting an empty query again emits no
    // queryChanged.
    QCOMPARE(queryChanged.count(), query.isEmpty() ? 0 : 1);
    QCOMPARE(treeString(*m_grouping), tree);

    // Sources that come back take their old places.
    m_filter->setQuery(QString());
    QCOMPARE(treeString(*m_grouping), SourcesFixture::standardTree());
}

void SourcesModelTest::groupNodesCarryOnlyTheirName()
{
    // Row 1 is System Services; its first child is the Acme vendor group and Acme's first child is
    // Backup.
    const QModelIndex services = m_grouping->index(1, 0);
    const QModelIndex acme = m_grouping->index(0, 0, services);
    const QModelIndex backup = m_grouping->index(0, 0, acme);
    QCOMPARE(acme.data().toString(), QStringLiteral("Acme"));
    // Group nodes have no source row, so mapToSource gives an invalid index and source roles
    // return nothing.
    QVERIFY(!m_grouping->mapToSource(services).isValid());
    QVERIFY(!m_grouping->mapToSource(acme).isValid());
    QVERIFY(!acme.data(SourcesModel::NotifyRcNameRole).isValid());
    QVERIFY(!acme.data(SourcesModel::SourceTypeRole).isValid());

    // A source node answers every other role from its row.
    QCOMPARE(backup.data().toString(), QStringLiteral("Backup"));
    QCOMPARE(backup.data(SourcesModel::NotifyRcNameRole).toString(), QStringLiteral("acme-backup"));
    // Mapped through both proxies, the "Backup" node reaches the row whose display is "Acme:
    // Backup", and maps back to the same node.
    const QModelIndex source = m_filter->mapToSource(m_grouping->mapToSource(backup));
    QCOMPARE(source.data().toString(), QStringLiteral("Acme: Backup"));
    QCOMPARE(m_grouping->mapFromSource(m_filter->mapFromSource(source)), backup);
    QCOMPARE(m_grouping->columnCount(), 1);
}

void SourcesModelTest::reloadRebuildsTheTree()
{
    QSignalSpy reset(m_grouping.get(), &QAbstractItemModel::modelReset);
    m_filter->setQuery(QStringLiteral("acme"));
    // Reloading while filtered resets the grouping proxy exactly once. The rebuilt tree keeps the
    // filter but, unlike a query set on a built tree, has no empty Tools sub-group.
    m_sources->load();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(treeString(*m_grouping), QStringLiteral("Applications(),System Services(Acme(Backup,Restore))"));

    // Without a source model the tree is empty.
    m_grouping->setSourceModel(nullptr);
    QCOMPARE(m_grouping->rowCount(), 0);
}

void SourcesModelTest::filterDestroyedFirst()
{
    // The module owns the filter and may delete it before the list goes.
    QSignalSpy reset(m_grouping.get(), &QAbstractItemModel::modelReset);
    // Deleting the filter resets the grouping proxy once and leaves it empty. Later reloads of the
    // list no longer reach it.
    m_filter.reset();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_grouping->rowCount(), 0);
    QVERIFY(!m_grouping->index(0, 0).isValid());
    m_sources->load();
    QCOMPARE(m_grouping->rowCount(), 0);
}

int main(int argc, char **argv)
{
    // The fixture is created before the application and the test object, and outlives both.
    SourcesFixture fixture;
    QGuiApplication app(argc, argv);
    SourcesModelTest test(fixture);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sourcesmodel.moc"
