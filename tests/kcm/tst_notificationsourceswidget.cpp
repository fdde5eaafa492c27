// The sources tab: first load and initial source, the list's selection
// driving the page, and the search field.

#include "applicationconfigurationwidget.h"
#include "groupingsourcesview.h"
#include "notificationsourceswidget.h"
#include "searchedit.h"

#include "fakemodule.h"
#include "sourcesfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

// Widget tests for the sources tab. The test object keeps a reference to the fixture, so main()
// creates the fixture first and keeps it alive for the whole run.
class NotificationSourcesWidgetTest : public QObject
{
    Q_OBJECT

public:
    explicit NotificationSourcesWidgetTest(const SourcesFixture &fixture)
        : m_fixture(fixture)
    {
    }

private Q_SLOTS:
    // Writes the standard sources once, before any test function runs. In Qt Test, a failure in
    // initTestCase skips every later test function.
    void initTestCase();
    // Runs after every test function. The widget is destroyed before the module because start()
    // handed the widget the module's raw pointer through setKCM().
    void cleanup();
    void initialSource_data();
    void initialSource();
    void everyGroupIsExpanded();
    void selectingAGroupAsksForAnApplication();
    void searchKeepsThePage();
    void searchWaitsForThePause();
    void withoutModule();

private:
    // Builds the tab as the module does and lets the first load run.
    void start(const QString &desktopEntry = QString(), const QString &notifyRcName = QString(), const QString &eventId = QString());
    // Returns the display text of the configuration page's root index, which names the source the
    // page is showing. The test crashes if that page widget does not exist.
    QString pageSource() const { return m_widget->findChild<ApplicationConfigurationWidget *>()->rootIndex().data().toString(); }
    // Returns the objectName of the stacked widget's current page. The names seen below are
    // "pageApplicationConfiguration" and "pageNullApp".
    QString currentPage() const { return m_widget->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(); }
    GroupingSourcesView *view() const { return m_widget->findChild<GroupingSourcesView *>(); }

    // A reference only. The fixture is owned by main().
    const SourcesFixture &m_fixture;
    // Recreated by every start() call and released in cleanup().
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<NotificationSourcesWidget> m_widget;
};

void NotificationSourcesWidgetTest::initTestCase()
{
    QVERIFY(m_fixture.writeStandardSources());
}

void NotificationSourcesWidgetTest::cleanup()
{
    m_widget.reset();
    m_module.reset();
}

void NotificationSourcesWidgetTest::start(const QString &desktopEntry, const QString &notifyRcName, const QString &eventId)
{
    // Sets the requested desktop entry, notifyrc name and event id on a fresh module before
    // setKCM(), so the tab's first load can see them.
    m_module = std::make_unique<FakeModule>();
    m_module->desktopEntry = desktopEntry;
    m_module->notifyRcName = notifyRcName;
    m_module->eventId = eventId;
    m_widget = std::make_unique<NotificationSourcesWidget>();
    m_widget->setKCM(m_module.get());
    m_widget->resize(700, 500);
    m_widget->show();
    // Waits until the window is exposed, so the first load and later mouse clicks act on a window
    // that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    // Polls, by default for up to five seconds, until the first load has filled the model. A
    // failed check returns from start() only; the calling test goes on.
    QTRY_VERIFY(m_module->sourcesModel()->rowCount() > 0);
}

// The first three columns are the requests passed to start(). "shown" is the source the page
// should show. "eventsOf" is the notifyrc name of the one expected event request; empty means no
// request is expected.
void NotificationSourcesWidgetTest::initialSource_data()
{
    QTest::addColumn<QString>("desktopEntry");
    QTest::addColumn<QString>("notifyRcName");
    QTest::addColumn<QString>("eventId");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("eventsOf");

    QTest::newRow("none: the first application") << ""
                                                 << ""
                                                 << ""
                                                 << "Alpha Player"
                                                 << "";
    QTest::newRow("by desktop entry") << "org.gamma"
                                      << ""
                                      << ""
                                      << "Gamma"
                                      << "";
    QTest::newRow("by notifyrc name") << ""
                                      << "zeta"
                                      << ""
                                      << "Zeta Service"
                                      << "";
    QTest::newRow("with an event") << ""
                                   << "alpha"
                                   << "first"
                                   << "Alpha Player"
                                   << "alpha";
    // Both a desktop entry and a notifyrc name are given. The desktop entry wins, so Delta is
    // shown, not Zeta.
    QTest::newRow("desktop entry first") << "org.delta"
                                         << "zeta"
                                         << ""
                                         << "Delta"
                                         << "";
    // The desktop entry picks Gamma. The event named for alpha is then not requested, because
    // alpha is not the source on the page.
    QTest::newRow("event of a source without events") << "org.gamma"
                                                      << "alpha"
                                                      << "first"
                                                      << "Gamma"
                                                      << "";
    // Nothing requested matches a source, so the tab falls back to the first application, as in
    // the first row.
    QTest::newRow("unknown: the first application") << "org.unknown"
                                                    << "unknown"
                                                    << "x"
                                                    << "Alpha Player"
                                                    << "";
}

void NotificationSourcesWidgetTest::initialSource()
{
    QFETCH(QString, desktopEntry);
    QFETCH(QString, notifyRcName);
    QFETCH(QString, eventId);
    QFETCH(QString, shown);
    QFETCH(QString, eventsOf);

    start(desktopEntry, notifyRcName, eventId);
    QCOMPARE(pageSource(), shown);
    // The requested source is also the list's current row.
    QCOMPARE(view()->currentIndex().data(SourcesModel::DesktopEntryRole),
             m_widget->findChild<ApplicationConfigurationWidget *>()->rootIndex().data(SourcesModel::DesktopEntryRole));
    // The requested row must be selected, not only current.
    QVERIFY(view()->selectionModel()->isSelected(view()->currentIndex()));

    // The module records each event request it receives. There must be none, or exactly one that
    // carries the expected notifyrc name and event id.
    if (eventsOf.isEmpty()) {
        QVERIFY(m_module->requests.isEmpty());
    } else {
        QCOMPARE(m_module->requests.size(), 1);
        QCOMPARE(m_module->requests.at(0).notifyRcName, eventsOf);
        QCOMPARE(m_module->requests.at(0).eventId, eventId);
    }
}

void NotificationSourcesWidgetTest::everyGroupIsExpanded()
{
    start();
    // Checks the whole grouped tree against the fixture's text form before it checks how the rows
    // are expanded.
    QCOMPARE(treeString(*view()->model()), SourcesFixture::standardTree());
    // Top-level row 1 is the group these tests call services. Its first child is itself a group,
    // which is why three levels are checked.
    const QModelIndex services = view()->model()->index(1, 0);
    QVERIFY(view()->isExpanded(view()->model()->index(0, 0)));
    QVERIFY(view()->isExpanded(services));
    QVERIFY(view()->isExpanded(view()->model()->index(0, 0, services)));
    // With items not expandable, the user cannot collapse the groups the view opened.
    QVERIFY(!view()->itemsExpandable());
    QVERIFY(view()->isHeaderHidden());
    // A screenshot is saved only when the environment variable names a folder.
    if (qEnvironmentVariableIsSet("VESK_SHOT_DIR")) {
        m_widget->grab().save(qEnvironmentVariable("VESK_SHOT_DIR") + QStringLiteral("/kcm-sources.png"));
    }
}

void NotificationSourcesWidgetTest::selectingAGroupAsksForAnApplication()
{
    start();
    // The first application is selected on load, so the configuration page shows at first.
    QCOMPARE(currentPage(), QStringLiteral("pageApplicationConfiguration"));
    const QModelIndex services = view()->model()->index(1, 0);
    // Clicks the centre of the group's row. Selecting a group rather than a source switches to the
    // empty page.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(services).center());
    QCOMPARE(currentPage(), QStringLiteral("pageNullApp"));

    // The source sits two levels below services: in the first row of services' first child group.
    const QModelIndex backup = view()->model()->index(0, 0, view()->model()->index(0, 0, services));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(backup).center());
    QCOMPARE(pageSource(), QStringLiteral("Acme: Backup"));
    // The page's title label wraps the display name in an h2 heading.
    QCOMPARE(m_widget->findChild<QLabel *>(QStringLiteral("labelAppDisplayName"))->text(), QStringLiteral("<h2>Acme: Backup</h2>"));
}

void NotificationSourcesWidgetTest::searchKeepsThePage()
{
    start(QStringLiteral("org.gamma"));
    // The SearchEdit wraps a QLineEdit, and the keystrokes go to that inner field.
    auto *lineEdit = m_widget->findChild<SearchEdit *>()->findChild<QLineEdit *>();
    QTest::keyClicks(lineEdit, QStringLiteral("ACME"));
    // Polled, because SearchEdit reports text only after a pause (see searchWaitsForThePause), so
    // the filter's query changes later.
    QTRY_COMPARE(m_module->filteredModel()->query(), QStringLiteral("ACME"));

    // Gamma is filtered out: nothing is selected, its page stays.
    QVERIFY(!view()->selectionModel()->hasSelection());
    QCOMPARE(pageSource(), QStringLiteral("Gamma"));

    lineEdit->clear();
    // Clearing the field also goes through the pause, so this is polled as well.
    QTRY_COMPARE(m_module->filteredModel()->query(), QString());
    QCOMPARE(pageSource(), QStringLiteral("Gamma"));
    // Once Gamma is visible again, the view makes it current and selected to match the page.
    QCOMPARE(view()->currentIndex().data().toString(), QStringLiteral("Gamma"));
    QVERIFY(view()->selectionModel()->isSelected(view()->currentIndex()));

    // A reload forgets the page's source.
    m_module->sourcesModel()->load();
    QCOMPARE(currentPage(), QStringLiteral("pageNullApp"));
    QVERIFY(!view()->selectionModel()->hasSelection());
}

void NotificationSourcesWidgetTest::searchWaitsForThePause()
{
    // A standalone SearchEdit, with no module or tab around it.
    SearchEdit search;
    auto *lineEdit = search.findChild<QLineEdit *>();
    QCOMPARE(lineEdit->placeholderText(), QStringLiteral("Search..."));
    QVERIFY(lineEdit->isClearButtonEnabled());
    QSignalSpy changed(&search, &SearchEdit::textChanged);
    QTest::keyClicks(lineEdit, QStringLiteral("gam"));
    // No signal right after typing: the field waits for a pause.
    QCOMPARE(changed.count(), 0);
    // One signal comes within a second, carrying all three letters: the three keystrokes give a
    // single report.
    QVERIFY(changed.wait(1000));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("gam"));
    QCOMPARE(search.text(), QStringLiteral("gam"));
    // No second report follows within 400 ms.
    QVERIFY(!changed.wait(400));

    // Setting the text in code also goes through the pause, so the new text arrives only after the
    // wait.
    search.setText(QStringLiteral("delta"));
    QVERIFY(changed.wait(1000));
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("delta"));
}

void NotificationSourcesWidgetTest::withoutModule()
{
    NotificationSourcesWidget widget;
    // With no module, the tab must still show, load and answer calls. The test passes if nothing
    // crashes.
    widget.setKCM(nullptr);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(50); // the queued first load finds no module
    // The view has either no model or an empty one.
    QVERIFY(!widget.findChild<GroupingSourcesView *>()->model() || widget.findChild<GroupingSourcesView *>()->model()->rowCount() == 0);
    // Both calls must return without a module.
    widget.updateCurrentIndex();
    widget.resetCurrentIndex();
}

int main(int argc, char **argv)
{
    // Created before the QApplication. It must outlive the test object, which holds a reference to
    // it.
    SourcesFixture fixture;
    QApplication app(argc, argv);
    NotificationSourcesWidgetTest test(fixture);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notificationsourceswidget.moc"
