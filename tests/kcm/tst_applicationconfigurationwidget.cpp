// The per-application page: it shows and edits the shared settings of the
// selected source, keyed by desktop entry (applications) or notifyrc name
// (services).

#include "applicationconfigurationwidget.h"

#include "fakemodule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using VeskNotifications::Settings;
// Registers the enum with the meta-type system, which QTest::addColumn and QFETCH need for the
// flag column of behaviorCheckBoxes.
Q_DECLARE_METATYPE(Settings::NotificationBehavior)

namespace {
// A source as the sources model gives it: display text, desktop entry, notifyrc name.
QStandardItem *sourceItem(const QString &name, const QString &desktopEntry, const QString &notifyRcName)
{
    // The widget reads the source's keys from these roles: a non-empty desktop entry keys it as an
    // application, otherwise the notifyrc name keys it as a service.
    auto *item = new QStandardItem(name);
    item->setData(desktopEntry, SourcesModel::DesktopEntryRole);
    item->setData(notifyRcName, SourcesModel::NotifyRcNameRole);
    return item;
}
} // namespace

class ApplicationConfigurationWidgetTest : public QObject
{
    Q_OBJECT

public:
    // The folder that main put in XDG_CONFIG_HOME; initTestCase writes the hand-edited settings
    // file there.
    explicit ApplicationConfigurationWidgetTest(const QString &configHome)
        : m_configHome(configHome)
    {
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pageFollowsTheRootIndex();
    void behaviorCheckBoxes_data();
    void behaviorCheckBoxes();
    void policies_data();
    void policies();
    void popupFreeTime();
    void eventsButtonAndLabel_data();
    void eventsButtonAndLabel();
    void wrongTypesInTheSettingsFile();
    void withoutModuleOrSettings();

private:
    // Aborts the whole run on a missing object name, so a renamed control in the form fails loudly
    // instead of causing a null dereference.
    template<typename T> T *child(const char *name) const
    {
        T *found = m_widget->findChild<T *>(QLatin1String(name));
        if (!found) {
            qFatal("no child %s", name);
        }
        return found;
    }
    // Compares pages by object name, so it depends on the names set in the widget's form.
    QString currentPage() const { return child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    // Row of m_sources: 0 application, 1 service, 2 "@other", 3 desktop entry
    // only, 4 broken stored values.
    void select(int row) { m_widget->setRootIndex(m_sources.index(row, 0)); }

    QString m_configHome;
    QStandardItemModel m_sources;
    std::unique_ptr<FakeModule> m_module;
    std::unique_ptr<ApplicationConfigurationWidget> m_widget;
};

// Row order matters: select() and the data tables refer to these rows by number, and row 4 is the
// only row whose settings the file below breaks.
void ApplicationConfigurationWidgetTest::initTestCase()
{
    m_sources.appendRow(sourceItem(QStringLiteral("Editor"), QStringLiteral("org.editor"), QStringLiteral("editor")));
    // No desktop entry, so its settings go under the service key "backup".
    m_sources.appendRow(sourceItem(QStringLiteral("Backup"), QString(), QStringLiteral("backup")));
    // A sentinel desktop entry with no notifyrc name; eventsButtonAndLabel expects neither the
    // events button nor the no-events label for it.
    m_sources.appendRow(sourceItem(QStringLiteral("Other Applications"), QStringLiteral("@other"), QString()));
    m_sources.appendRow(sourceItem(QStringLiteral("Viewer"), QStringLiteral("org.viewer"), QString()));
    m_sources.appendRow(sourceItem(QStringLiteral("Broken"), QStringLiteral("org.broken"), QString()));

    // Stored values of the wrong type, as a hand-edited file may hold them.
    QFile file(m_configHome + QStringLiteral("/vesknotificationsrc"));
    // Writing here works only because main set XDG_CONFIG_HOME before QApplication existed; the
    // settings object created later in each test reads this file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Applications][org.broken]\n"
               "Behavior=banana\n"
               "CriticalPopupsInDoNotDisturbModePolicy=7\n"
               "PopupsLockScreenPolicy=-3\n"
               "PopupsTurnOnDisableStartTime=25:99\n"
               "PopupsTurnOnDisableEndTime=1,2,3\n"
               "[Applications][org.broken][Nested]\n"
               "Behavior=\\x00\\xff\n");
}

// Each test function gets a fresh module and widget, so signal counts and event requests start at
// zero.
void ApplicationConfigurationWidgetTest::init()
{
    m_module = std::make_unique<FakeModule>();
    m_widget = std::make_unique<ApplicationConfigurationWidget>();
    m_widget->setKCM(m_module.get());
    // The widget is shown and exposed so that the isVisible() checks in eventsButtonAndLabel mean
    // something.
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
}

// The widget is destroyed first because setKCM handed it a raw pointer to the module.
void ApplicationConfigurationWidgetTest::cleanup()
{
    m_widget.reset();
    m_module.reset();
}

void ApplicationConfigurationWidgetTest::pageFollowsTheRootIndex()
{
    // The spy proves that setting the same index again does not re-emit: after the second
    // select(0) the count is still 1.
    QSignalSpy rootChanged(m_widget.get(), &ApplicationConfigurationWidget::rootIndexChanged);
    QCOMPARE(currentPage(), QStringLiteral("pageNullApp"));

    select(0);
    QCOMPARE(rootChanged.count(), 1);
    QCOMPARE(currentPage(), QStringLiteral("pageApplicationConfiguration"));
    QCOMPARE(child<QLabel>("labelAppDisplayName")->text(), QStringLiteral("<h2>Editor</h2>"));
    select(0);
    QCOMPARE(rootChanged.count(), 1);

    // A group node of the list maps to no source.
    m_widget->setRootIndex(QModelIndex());
    QCOMPARE(rootChanged.count(), 2);
    QCOMPARE(currentPage(), QStringLiteral("pageNullApp"));

    select(1);
    // Resetting after a valid selection counts as one more change (2 to 3) and leaves an invalid
    // root index.
    m_widget->resetRootIndex();
    QCOMPARE(rootChanged.count(), 3);
    QVERIFY(!m_widget->rootIndex().isValid());
    QCOMPARE(currentPage(), QStringLiteral("pageNullApp"));
}

// Eight rows: four controls for each of the two source kinds. Each row names a check box, the flag
// that unchecking it clears, and the control that must turn disabled with it. An empty last column
// means no dependent control is checked.
void ApplicationConfigurationWidgetTest::behaviorCheckBoxes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<Settings::NotificationBehavior>("flag");
    QTest::addColumn<QString>("enables");

    for (int row : {0, 1}) {
        const QByteArray kind = row == 0 ? "application " : "service ";
        QTest::newRow(QByteArray(kind + "notifications").constData())
            << row << "checkBoxShowNotifications" << Settings::ShowInHistory << "widgetShowNotifications";
        QTest::newRow(QByteArray(kind + "popups").constData()) << row << "checkBoxShowPopup" << Settings::ShowPopups << "widgetShowPopup";
        QTest::newRow(QByteArray(kind + "time interval").constData())
            << row << "checkBoxUseTimeIntervalForShowPopups" << Settings::DisablePopupsInTimeInterval << "timeEditStartShowPopups";
        QTest::newRow(QByteArray(kind + "sound").constData()) << row << "checkBoxPopupDisablePlaySound" << Settings::DisablePopupPlaySound << "";
    }
}

void ApplicationConfigurationWidgetTest::behaviorCheckBoxes()
{
    QFETCH(int, row);
    QFETCH(QString, checkBox);
    QFETCH(Settings::NotificationBehavior, flag);
    QFETCH(QString, enables);

    Settings *settings = m_module->settings();
    // Reads back whichever key the selected row maps to: the desktop entry for row 0, the notifyrc
    // name for row 1.
    const auto stored = [settings, row] {
        return row == 0 ? settings->applicationBehavior(QStringLiteral("org.editor")) : settings->serviceBehavior(QStringLiteral("backup"));
    };
    // Everything on, so that every control can be reached.
    const Settings::NotificationBehaviors all =
        Settings::ShowInHistory | Settings::ShowPopups | Settings::DisablePopupsInTimeInterval | Settings::DisablePopupPlaySound;
    settings->setApplicationBehavior(QStringLiteral("org.editor"), all);
    settings->setServiceBehavior(QStringLiteral("backup"), all);
    select(row);

    QCheckBox *box = child<QCheckBox>(checkBox.toLatin1().constData());
    QVERIFY(box->isChecked());
    // Clicks near the left edge, at half the box's height.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QVERIFY(!box->isChecked());
    // Unchecking clears only this row's flag; for example, the popups row must leave
    // ShowInHistory, DisablePopupsInTimeInterval and DisablePopupPlaySound set.
    QCOMPARE(stored(), all & ~Settings::NotificationBehaviors(flag));
    if (!enables.isEmpty()) {
        QVERIFY(!child<QWidget>(enables.toLatin1().constData())->isEnabled());
    }
    // The other kind of source is keyed apart.
    if (row == 0) {
        QCOMPARE(settings->serviceBehavior(QStringLiteral("backup")), all);
    } else {
        QCOMPARE(settings->applicationBehavior(QStringLiteral("org.editor")), all);
    }

    // A change made elsewhere (defaults, another process) shows at once.
    if (row == 0) {
        // Restoring all flags directly through Settings must re-check the box and re-enable its
        // dependent control without another selection.
        settings->setApplicationBehavior(QStringLiteral("org.editor"), all);
    } else {
        settings->setServiceBehavior(QStringLiteral("backup"), all);
    }
    QVERIFY(box->isChecked());
    if (!enables.isEmpty()) {
        QVERIFY(child<QWidget>(enables.toLatin1().constData())->isEnabled());
    }
}

// Twelve rows: three combo indices, times the two source kinds, times the lock-screen and
// critical-in-do-not-disturb combos.
void ApplicationConfigurationWidgetTest::policies_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("lockScreen");
    QTest::addColumn<int>("index");

    for (int index : {0, 1, 2}) {
        const QByteArray value = QByteArray::number(index);
        QTest::newRow(QByteArray("application lock screen " + value).constData()) << 0 << true << index;
        QTest::newRow(QByteArray("application critical " + value).constData()) << 0 << false << index;
        QTest::newRow(QByteArray("service lock screen " + value).constData()) << 1 << true << index;
        QTest::newRow(QByteArray("service critical " + value).constData()) << 1 << false << index;
    }
}

void ApplicationConfigurationWidgetTest::policies()
{
    QFETCH(int, row);
    QFETCH(bool, lockScreen);
    QFETCH(int, index);

    Settings *settings = m_module->settings();
    const auto stored = [settings, row, lockScreen] {
        if (row == 0) {
            return lockScreen ? settings->applicationPopupsLockScreenPolicy(QStringLiteral("org.editor"))
                              : settings->applicationCriticalPopupsInDoNotDisturbModePolicy(QStringLiteral("org.editor"));
        }
        return lockScreen ? settings->servicePopupsLockScreenPolicy(QStringLiteral("backup"))
                          : settings->serviceCriticalPopupsInDoNotDisturbModePolicy(QStringLiteral("backup"));
    };
    select(row);
    QComboBox *combo = child<QComboBox>(lockScreen ? "comboBoxShowPopupsInLockScreenPolicy" : "comboBoxCriticalPopupsInDoNotDisturbModePolicy");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("Never"));
    // Before any edit the combo shows AsEveryone. The check at the next step relies on the combo
    // index and the stored enum value being the same number.
    QCOMPARE(combo->currentIndex(), int(Settings::AsEveryone));

    // Through a different index first, so that every index is a change.
    combo->setCurrentIndex((index + 1) % 3);
    combo->setCurrentIndex(index);
    QCOMPARE(int(stored()), index);

    // Selecting another source shows that source's value.
    select(3);
    QCOMPARE(combo->currentIndex(), int(Settings::AsEveryone));
    select(row);
    QCOMPARE(combo->currentIndex(), index);
}

void ApplicationConfigurationWidgetTest::popupFreeTime()
{
    Settings *settings = m_module->settings();
    // Without DisablePopupsInTimeInterval the time edits start disabled.
    settings->setApplicationBehavior(QStringLiteral("org.editor"), Settings::ShowInHistory | Settings::ShowPopups);
    select(0);
    auto *start = child<QTimeEdit>("timeEditStartShowPopups");
    auto *end = child<QTimeEdit>("timeEditEndShowPopups");
    QVERIFY(!start->isEnabled());
    QVERIFY(!end->isEnabled());

    // Turning the interval on enables both edits before any times are set.
    QTest::mouseClick(child<QCheckBox>("checkBoxUseTimeIntervalForShowPopups"), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(start->isEnabled());
    QVERIFY(end->isEnabled());

    start->setTime(QTime(13, 30));
    end->setTime(QTime(14, 45));
    QCOMPARE(settings->applicationPopupsTurnOnDisableStartTime(QStringLiteral("org.editor")), QTime(13, 30));
    QCOMPARE(settings->applicationPopupsTurnOnDisableEndTime(QStringLiteral("org.editor")), QTime(14, 45));
    // The time went under the application key "org.editor", not under the service key "editor"
    // from the same row.
    QVERIFY(!settings->servicePopupsTurnOnDisableStartTime(QStringLiteral("editor")).isValid());

    // Showing another source's times is no edit.
    settings->setApplicationPopupsTurnOnDisableStartTime(QStringLiteral("org.viewer"), QTime(8, 0));
    select(3);
    QCOMPARE(start->time(), QTime(8, 0));
    // Loading row 3 put a time into the end edit but wrote nothing back, so the viewer's end time
    // is still unset.
    QVERIFY(!settings->applicationPopupsTurnOnDisableEndTime(QStringLiteral("org.viewer")).isValid());
    QCOMPARE(settings->applicationPopupsTurnOnDisableStartTime(QStringLiteral("org.editor")), QTime(13, 30));

    // Switched on, the window is the one the page shows: the unset end is
    // stored as the midnight its edit shows, so the window applies.
    QTest::mouseClick(child<QCheckBox>("checkBoxUseTimeIntervalForShowPopups"), Qt::LeftButton, {}, QPoint(5, 5));
    // The click stores both shown times: the 08:00 that was already set and the end edit's
    // displayed 00:00.
    QCOMPARE(settings->applicationPopupsTurnOnDisableStartTime(QStringLiteral("org.viewer")), QTime(8, 0));
    QCOMPARE(settings->applicationPopupsTurnOnDisableEndTime(QStringLiteral("org.viewer")), QTime(0, 0));
}

// The button needs a notifyrc name; the no-events label appears only for an application with a
// desktop entry and no notifyrc name. "@other" shows neither.
void ApplicationConfigurationWidgetTest::eventsButtonAndLabel_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("button");
    QTest::addColumn<bool>("label");

    QTest::newRow("application with notifyrc") << 0 << true << false;
    QTest::newRow("service") << 1 << true << false;
    QTest::newRow("other applications") << 2 << false << false;
    QTest::newRow("application without notifyrc") << 3 << false << true;
}

void ApplicationConfigurationWidgetTest::eventsButtonAndLabel()
{
    QFETCH(int, row);
    QFETCH(bool, button);
    QFETCH(bool, label);

    select(row);
    auto *configure = child<QPushButton>("pushButtonConfigureEvents");
    QCOMPARE(configure->isVisible(), button);
    QCOMPARE(child<QLabel>("labelNoEvents")->isVisible(), label);

    // Each request carries the row's notifyrc name and the widget as parent; the button sends an
    // empty event id, and configureEvents("done") adds a second request with that id.
    if (button) {
        QTest::mouseClick(configure, Qt::LeftButton);
        QCOMPARE(m_module->requests.size(), 1);
        QCOMPARE(m_module->requests.at(0).notifyRcName, m_sources.index(row, 0).data(SourcesModel::NotifyRcNameRole).toString());
        QCOMPARE(m_module->requests.at(0).eventId, QString());
        QCOMPARE(m_module->requests.at(0).parent, m_widget.get());
        m_widget->configureEvents(QStringLiteral("done"));
        QCOMPARE(m_module->requests.at(1).eventId, QStringLiteral("done"));
    } else {
        // Without a notifyrc name, an explicit call also records nothing.
        m_widget->configureEvents();
        QVERIFY(m_module->requests.isEmpty());
    }
}

// Row 4 reads the malformed values from initTestCase; the test checks only that each combo index
// stays between -1 and 2 and that both times are valid, not which values appear.
void ApplicationConfigurationWidgetTest::wrongTypesInTheSettingsFile()
{
    select(4);
    QCOMPARE(currentPage(), QStringLiteral("pageApplicationConfiguration"));
    for (const char *name : {"comboBoxShowPopupsInLockScreenPolicy", "comboBoxCriticalPopupsInDoNotDisturbModePolicy"}) {
        const int index = child<QComboBox>(name)->currentIndex();
        QVERIFY2(index >= -1 && index <= 2, name);
    }
    QVERIFY(child<QTimeEdit>("timeEditStartShowPopups")->time().isValid());
    QVERIFY(child<QTimeEdit>("timeEditEndShowPopups")->time().isValid());

    // Still usable: an edit replaces the broken value.
    child<QComboBox>("comboBoxShowPopupsInLockScreenPolicy")->setCurrentIndex(Settings::Never);
    // Setting the combo to Never replaces the broken stored policy with Never.
    QCOMPARE(m_module->settings()->applicationPopupsLockScreenPolicy(QStringLiteral("org.broken")), Settings::Never);
    QCheckBox *notifications = child<QCheckBox>("checkBoxShowNotifications");
    const bool wasChecked = notifications->isChecked();
    QTest::mouseClick(notifications, Qt::LeftButton, {}, QPoint(5, 5));
    // Whatever the broken Behavior value turned into, one click must flip ShowInHistory relative
    // to the shown state.
    QCOMPARE(m_module->settings()->applicationBehavior(QStringLiteral("org.broken")).testFlag(Settings::ShowInHistory), !wasChecked);
}

void ApplicationConfigurationWidgetTest::withoutModuleOrSettings()
{
    // Without a module: defaults, and edits go nowhere.
    ApplicationConfigurationWidget alone;
    alone.setRootIndex(m_sources.index(0, 0));
    auto *lockScreen = alone.findChild<QComboBox *>(QStringLiteral("comboBoxShowPopupsInLockScreenPolicy"));
    auto *notifications = alone.findChild<QCheckBox *>(QStringLiteral("checkBoxShowNotifications"));
    QCOMPARE(lockScreen->currentIndex(), int(Settings::AsEveryone));
    QVERIFY(!notifications->isChecked());
    notifications->click();
    lockScreen->setCurrentIndex(Settings::Never);
    alone.configureEvents();

    // The module drops its settings object before the page goes.
    select(0);
    // Deleting the settings nulls the module's QPointer, so settings() returns null from now on
    // while the widget keeps showing the page.
    m_module->dropSettings();
    child<QCheckBox>("checkBoxShowPopup")->click();
    child<QComboBox>("comboBoxCriticalPopupsInDoNotDisturbModePolicy")->setCurrentIndex(Settings::Always);
    // Even a full refresh with no settings object must keep the configuration page.
    m_widget->updateApplicationProperties();
    QCOMPARE(currentPage(), QStringLiteral("pageApplicationConfiguration"));
}

int main(int argc, char **argv)
{
    // Declared before the application and the test, so the folder outlives both; XDG_CONFIG_HOME
    // is set before QApplication so the settings file is looked up there.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QApplication app(argc, argv);
    ApplicationConfigurationWidgetTest test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationconfigurationwidget.moc"
