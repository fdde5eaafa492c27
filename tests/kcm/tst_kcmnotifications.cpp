#include "applicationconfigurationwidget.h"
#include "fakecenter.h"
#include "groupingsourcesview.h"
#include "kcmnotifications.h"
#include "screenpositionselectorwidget.h"
#include "sourcesfixture.h"
#include "sourcesmodel.h"
#include "vesknotificationssettings.h"

#include <KConfigGroup>
#include <KMessageWidget>
#include <KSharedConfig>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QWindow>

#include <functional>

using Settings = VeskNotifications::Settings;
using Position = NotificationManager::Settings::PopupPosition;

Q_DECLARE_METATYPE(Position)

// The settings module driven as a user does, on the test display, with a
// configuration folder of its own for every test, the notification sources of
// the fixture folders, and a stand-in center on the session bus where a test
// needs one.
class KCMNotificationsTest : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> config;
    QScopedPointer<KCMNotifications> kcm;
    const QByteArray home = qgetenv("HOME");

    template<typename T> T *widget(const char *name)
    {
        T *found = kcm->findChild<T *>(QLatin1String(name));
        if (!found) {
            qWarning("no widget %s", name);
        }
        return found;
    }

    // Stores settings as another process would before the module opens.
    static void store(const std::function<void(Settings &)> &change)
    {
        Settings settings;
        change(settings);
        settings.save();
    }

    void open(const QStringList &args = {})
    {
        QVariantList list;
        for (const QString &arg : args) {
            list << arg;
        }
        kcm.reset(new KCMNotifications(nullptr, list));
        kcm->show();
        QVERIFY(QTest::qWaitForWindowExposed(kcm.data()));
    }

    // The count warning after the center's answer (or the lack of one).
    bool countWarningAfterAnswer(QSignalSpy &answered)
    {
        if (!answered.wait(3000)) {
            qWarning("the center's answer never arrived");
        }
        return widget<KMessageWidget>("kmessagewidgetPopupCountWarning")->isVisible();
    }

    // The event dialog the module opened, if one is showing.
    static QDialog *shownEventDialog()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == QLatin1String("Configure events")) {
                return qobject_cast<QDialog *>(top);
            }
        }
        return nullptr;
    }

    // The position selector's button of `position`.
    QRadioButton *positionButton(Position position)
    {
        static const char *const names[] = {"radioButtonDependingOnSystemTray",
                                            "radioButtonTopLeft",
                                            "radioButtonTopCenter",
                                            "radioButtonTopRight",
                                            "radioButtonBottomLeft",
                                            "radioButtonBottomCenter",
                                            "radioButtonBottomRight"};
        auto *selector = widget<ScreenPositionSelectorWidget>("widgetScreenPositionSelector");
        return selector ? selector->findChild<QRadioButton *>(QLatin1String(names[position])) : nullptr;
    }

    // A click on the button's indicator, where the user aims.
    static void clickIndicator(QRadioButton *button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
        QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
    }

private Q_SLOTS:
    void init()
    {
        config.reset(new QTemporaryDir);
        QVERIFY(config->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    }
    void cleanup()
    {
        kcm.reset();
        config.reset();
        qputenv("HOME", home);
    }

    // The slider shows the stored time-out to the nearest second, and "Never
    // hide" exactly when that is no time at all.
    void hideTimeShowsStoredTimeout_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");

        QTest::newRow("4500 ms rounds up") << 4500 << 5 << QStringLiteral("5 seconds");
        QTest::newRow("4499 ms rounds down") << 4499 << 4 << QStringLiteral("4 seconds");
        QTest::newRow("one second") << 1000 << 1 << QStringLiteral("1 second");
        QTest::newRow("never") << 0 << 0 << QStringLiteral("Never");
        QTest::newRow("below half a second") << 400 << 0 << QStringLiteral("Never");
    }
    void hideTimeShowsStoredTimeout()
    {
        QFETCH(int, stored);
        QFETCH(int, seconds);
        QFETCH(QString, label);
        store([stored](Settings &s) { s.setPopupTimeout(stored); });
        open();
        QCOMPARE(widget<QSlider>("sliderPopupHideTime")->value(), seconds);
        QCOMPARE(widget<QCheckBox>("checkBoxPopupNeverHide")->isChecked(), seconds == 0);
        QCOMPARE(widget<QLabel>("labelPopupHideTime")->text(), label);
        // Showing a value writes nothing back.
        QCOMPARE(kcm->settings()->popupTimeout(), stored);
        QVERIFY(!kcm->settings()->dirty());
    }

    // Moving the slider to 0 means "Never hide"; unchecking it brings back
    // the last time-out there was, or the default when there was none.
    void neverHideRestoresLastTimeout_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("moveTo");
        QTest::addColumn<int>("restored");

        QTest::newRow("after moving to 12 s") << 5000 << 12 << 12;
        QTest::newRow("stored 30 s, slider untouched") << 30000 << -1 << 30;
        QTest::newRow("stored never: the default") << 0 << -1 << 5;
    }
    void neverHideRestoresLastTimeout()
    {
        QFETCH(int, stored);
        QFETCH(int, moveTo);
        QFETCH(int, restored);
        store([stored](Settings &s) { s.setPopupTimeout(stored); });
        open();
        auto *slider = widget<QSlider>("sliderPopupHideTime");
        auto *neverHide = widget<QCheckBox>("checkBoxPopupNeverHide");
        if (moveTo >= 0) {
            slider->setValue(moveTo);
            QCOMPARE(kcm->settings()->popupTimeout(), moveTo * 1000);
        }

        if (!neverHide->isChecked()) {
            neverHide->click();
        }
        QCOMPARE(slider->value(), 0);
        QCOMPARE(kcm->settings()->popupTimeout(), 0);
        QCOMPARE(widget<QLabel>("labelPopupHideTime")->text(), QStringLiteral("Never"));

        neverHide->click();
        QVERIFY(!neverHide->isChecked());
        QCOMPARE(slider->value(), restored);
        QCOMPARE(kcm->settings()->popupTimeout(), restored * 1000);

        slider->setValue(0);
        QVERIFY(neverHide->isChecked());
        QCOMPARE(kcm->settings()->popupTimeout(), 0);
    }

    // The direction of new pop-ups means nothing with one pop-up at a time
    // or next to the tray; the group says why it is off.
    void directionGroupState_data()
    {
        QTest::addColumn<Position>("position");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("byHeight");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("toolTip");

        const QString one = QStringLiteral("Count of simultaneously displayed is one");
        const QString taskbar = QStringLiteral("Depending on taskbar position");
        QTest::newRow("corner, five") << Position::TopLeft << 5 << false << true << QString();
        QTest::newRow("corner, one") << Position::BottomRight << 1 << false << false << one;
        QTest::newRow("corner, one but by height") << Position::BottomRight << 1 << true << true << QString();
        QTest::newRow("tray, five") << Position::CloseToWidget << 5 << false << false << taskbar;
        QTest::newRow("tray, one") << Position::CloseToWidget << 1 << false << false << one;
        QTest::newRow("tray, by height") << Position::CloseToWidget << 1 << true << false << taskbar;
    }
    void directionGroupState()
    {
        QFETCH(Position, position);
        QFETCH(int, count);
        QFETCH(bool, byHeight);
        QFETCH(bool, enabled);
        QFETCH(QString, toolTip);
        store([=](Settings &s) {
            s.setPopupPosition(position);
            s.setPopupCount(count);
            s.setPopupCountByPrimaryScreenHeight(byHeight);
        });
        open();
        auto *group = widget<QWidget>("widgetPopupDirection");
        QCOMPARE(group->isEnabled(), enabled);
        QCOMPARE(group->toolTip(), toolTip);
        QCOMPARE(widget<QSlider>("sliderPopupCount")->isEnabled(), !byHeight);
        QCOMPARE(widget<QLabel>("labelPopupCount")->text(), byHeight ? QStringLiteral("By primary screen height") : QString::number(count));

        // Changing the count brings the group back as soon as there is more
        // than one pop-up at a fixed corner.
        if (!byHeight) {
            widget<QSlider>("sliderPopupCount")->setValue(count == 1 ? 2 : 1);
            QCOMPARE(group->isEnabled(), count == 1 && position != Position::CloseToWidget);
        }
    }

    // The radio buttons show the stored direction (none for an unknown one)
    // and write the one the user picks.
    void directionButtons()
    {
        store([](Settings &s) {
            s.setPopupPosition(Position::TopLeft);
            s.setPopupDirection(7);
        });
        open();
        auto *downToUp = widget<QRadioButton>("radioButtonDirectionFromDownToUp");
        auto *upToDown = widget<QRadioButton>("radioButtonDirectionFromUpToDown");
        QVERIFY(!downToUp->isChecked() && !upToDown->isChecked());

        upToDown->click();
        QCOMPARE(kcm->settings()->popupDirection(), int(Settings::FromUpToDown));
        downToUp->click();
        QCOMPARE(kcm->settings()->popupDirection(), int(Settings::FromDownToUp));
        QVERIFY(!upToDown->isChecked());

        kcm->load();
        QCOMPARE(kcm->settings()->popupDirection(), 7);
        QVERIFY(!downToUp->isChecked() && !upToDown->isChecked());
    }

    // The count warning follows the center's answer: shown only when the
    // chosen count is more than fits, and never for a maximum below 2.
    void countWarningFromCenter_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown");

        QTest::newRow("6 fit, 7 chosen") << 6 << 7 << true;
        QTest::newRow("6 fit, 6 chosen") << 6 << 6 << false;
        QTest::newRow("2 fit, 3 chosen") << 2 << 3 << true;
        QTest::newRow("1 fits: never") << 1 << 20 << false;
        QTest::newRow("nonsense answer") << -4 << 20 << false;
    }
    void countWarningFromCenter()
    {
        QFETCH(int, maximum);
        QFETCH(int, count);
        QFETCH(bool, shown);
        FakeCenter center(maximum);
        QVERIFY(center.isRunning());
        open();
        QSignalSpy answered(kcm.data(), &KCMNotifications::popupCountWarningUpdated);
        widget<QSlider>("sliderPopupCount")->setValue(count);
        QCOMPARE(countWarningAfterAnswer(answered), shown);
        QCOMPARE(answered.last().at(0).toInt(), maximum);

        // Counting by the screen height hides it without asking.
        const int calls = center.calls();
        widget<QCheckBox>("checkBoxPopupCountByPrimaryScreenHeight")->click();
        QVERIFY(!widget<KMessageWidget>("kmessagewidgetPopupCountWarning")->isVisible());
        QTest::qWait(200);
        QCOMPARE(center.calls(), calls);
    }

    // Without a center, or with one that takes the question and never
    // answers, the page opens at once, stays usable and shows no warning.
    void countWarningWithoutAnswer_data()
    {
        QTest::addColumn<bool>("hung");
        QTest::newRow("no center") << false;
        QTest::newRow("hung center") << true;
    }
    void countWarningWithoutAnswer()
    {
        QFETCH(bool, hung);
        QScopedPointer<FakeCenter> center(hung ? new FakeCenter(3, true) : nullptr);
        QVERIFY(!center || center->isRunning());
        store([](Settings &s) { s.setPopupCount(20); });

        QElapsedTimer opening;
        opening.start();
        open();
        QSignalSpy answered(kcm.data(), &KCMNotifications::popupCountWarningUpdated);
        // Nothing is said before the center has answered.
        QVERIFY(!widget<KMessageWidget>("kmessagewidgetPopupCountWarning")->isVisible());
        // Moving the slider does not wait for the center either.
        widget<QSlider>("sliderPopupCount")->setValue(19);
        QVERIFY2(opening.elapsed() < 800, qPrintable(QString::number(opening.elapsed())));
        QCOMPARE(kcm->settings()->popupCount(), 19);

        QVERIFY(answered.wait(hung ? 3000 : 1000));
        QCOMPARE(answered.last().at(0).toInt(), -1);
        QVERIFY(!widget<KMessageWidget>("kmessagewidgetPopupCountWarning")->isVisible());
        if (hung) {
            QVERIFY(center->calls() >= 1);
        }
    }

    // Module arguments: a command line after the module's name; unknown
    // options do not hide the known ones.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("desktopEntry");
        QTest::addColumn<QString>("notifyRc");
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<bool>("knotifyConfig");

        QTest::newRow("none") << QStringList() << QString() << QString() << QString() << false;
        QTest::newRow("notifyrc") << QStringList {QStringLiteral("--notifyrc"), QStringLiteral("powerdevil")} << QString() << QStringLiteral("powerdevil")
                                  << QString() << false;
        QTest::newRow("all, with =") << QStringList {QStringLiteral("--desktop-entry=org.kde.dolphin"),
                                                     QStringLiteral("--notifyrc=dolphin"),
                                                     QStringLiteral("--event-id=jobFinished"),
                                                     QStringLiteral("--use-knotify-config=1")}
                                     << QStringLiteral("org.kde.dolphin") << QStringLiteral("dolphin") << QStringLiteral("jobFinished") << true;
        QTest::newRow("switch without a value") << QStringList {QStringLiteral("--use-knotify-config"), QStringLiteral("--event-id"), QStringLiteral("e")}
                                                << QString() << QString() << QStringLiteral("e") << true;
        QTest::newRow("unknown options ignored") << QStringList {QStringLiteral("--bogus"),
                                                                 QStringLiteral("--desktop-entry"),
                                                                 QStringLiteral("firefox"),
                                                                 QStringLiteral("-x"),
                                                                 QStringLiteral("stray")}
                                                 << QStringLiteral("firefox") << QString() << QString() << false;
    }
    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, desktopEntry);
        QFETCH(QString, notifyRc);
        QFETCH(QString, eventId);
        QFETCH(bool, knotifyConfig);
        open(args);
        QCOMPARE(kcm->initialDesktopEntry(), desktopEntry);
        QCOMPARE(kcm->initialNotifyRcName(), notifyRc);
        QCOMPARE(kcm->initialEventId(), eventId);
        QCOMPARE(kcm->useKNotifyConfig(), knotifyConfig);

        // A source named at the start opens the application tab.
        auto *tabs = widget<QTabWidget>("tabWidget");
        const char *expected = desktopEntry.isEmpty() && notifyRc.isEmpty() ? "tabPopupSettings" : "tabApplicationSettings";
        QTRY_COMPARE(tabs->currentWidget()->objectName(), QLatin1String(expected));
    }

    // Arguments naming a source open the application tab on that source:
    // its page is shown and it is the list's current row; with an event id
    // and a notifyrc name the event dialog opens on that event.
    void argumentsSelectASource_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("desktopEntry");
        QTest::addColumn<QString>("notifyRc");
        QTest::addColumn<QString>("event");

        QTest::newRow("desktop entry") << QStringList {QStringLiteral("--desktop-entry"), QStringLiteral("org.gamma")} << QStringLiteral("org.gamma")
                                       << QString() << QString();
        QTest::newRow("notifyrc") << QStringList {QStringLiteral("--notifyrc=zeta")} << QString() << QStringLiteral("zeta") << QString();
        QTest::newRow("notifyrc and event") << QStringList {QStringLiteral("--notifyrc"),
                                                            QStringLiteral("alpha"),
                                                            QStringLiteral("--event-id"),
                                                            QStringLiteral("first")}
                                            << QStringLiteral("org.alpha") << QStringLiteral("alpha") << QStringLiteral("Able");
        QTest::newRow("desktop entry before notifyrc") << QStringList {QStringLiteral("--desktop-entry=org.gamma"), QStringLiteral("--notifyrc=zeta")}
                                                       << QStringLiteral("org.gamma") << QString() << QString();
        QTest::newRow("event without notifyrc") << QStringList {QStringLiteral("--desktop-entry=org.gamma"), QStringLiteral("--event-id=first")}
                                                << QStringLiteral("org.gamma") << QString() << QString();
    }
    void argumentsSelectASource()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, desktopEntry);
        QFETCH(QString, notifyRc);
        QFETCH(QString, event);
        open(args);

        auto *tabs = widget<QTabWidget>("tabWidget");
        QTRY_COMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabApplicationSettings"));
        auto *page = kcm->findChild<ApplicationConfigurationWidget *>();
        QVERIFY(page);
        QTRY_VERIFY(page->rootIndex().isValid());
        QCOMPARE(page->rootIndex().data(SourcesModel::DesktopEntryRole).toString(), desktopEntry);
        QCOMPARE(page->rootIndex().data(SourcesModel::NotifyRcNameRole).toString(), notifyRc);
        QCOMPARE(page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
                 QStringLiteral("pageApplicationConfiguration"));
        QVERIFY(page->isVisible());

        auto *view = kcm->findChild<GroupingSourcesView *>();
        QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));
        QCOMPARE(view->currentIndex().data(SourcesModel::DesktopEntryRole).toString(), desktopEntry);
        QCOMPARE(view->currentIndex().data(SourcesModel::NotifyRcNameRole).toString(), notifyRc);

        QDialog *dialog = shownEventDialog();
        QCOMPARE(dialog != nullptr, !event.isEmpty());
        if (dialog) {
            QPointer<QDialog> closing(dialog);
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->windowHandle()->transientParent(), kcm->window()->windowHandle());
            // The requested event is the current one in the dialog's list.
            QStringList current;
            for (auto *events : dialog->findChildren<QTreeWidget *>()) {
                if (QTreeWidgetItem *item = events->currentItem()) {
                    for (int column = 0; column < events->columnCount(); ++column) {
                        current << item->text(column);
                    }
                }
            }
            QVERIFY2(current.contains(event), qPrintable(current.join(QLatin1Char('|'))));
            dialog->reject();
            QTRY_VERIFY(!closing);
        }
    }

    // The position buttons write the position at once, and every change of
    // the stored value (reload, defaults, a save by another process) checks
    // the button of the new value.
    void positionSelectorWritesAndMirrors_data()
    {
        QTest::addColumn<Position>("position");
        QTest::newRow("next to the tray") << Position::CloseToWidget;
        QTest::newRow("top left") << Position::TopLeft;
        QTest::newRow("top center") << Position::TopCenter;
        QTest::newRow("top right") << Position::TopRight;
        QTest::newRow("bottom left") << Position::BottomLeft;
        QTest::newRow("bottom center") << Position::BottomCenter;
        QTest::newRow("bottom right") << Position::BottomRight;
    }
    void positionSelectorWritesAndMirrors()
    {
        QFETCH(Position, position);
        const Position stored = position == Position::BottomRight ? Position::TopLeft : Position::BottomRight;
        store([=](Settings &s) {
            s.setPopupPosition(stored);
            s.setPopupCount(5);
        });
        open();
        QCOMPARE(widget<QWidget>("widgetScreenPositionSelector")->focusPolicy(), Qt::StrongFocus);
        QRadioButton *storedButton = positionButton(stored);
        QRadioButton *button = positionButton(position);
        QVERIFY(storedButton && button);
        QVERIFY(storedButton->isVisible() && button->isVisible());
        QVERIFY(storedButton->isChecked());
        QVERIFY(!button->isChecked());

        QSignalSpy changed(kcm.data(), qOverload<bool>(&KCModule::changed));
        clickIndicator(button);
        QVERIFY(button->isChecked());
        QCOMPARE(kcm->settings()->popupPosition(), position);
        QVERIFY(!changed.isEmpty() && changed.last().at(0).toBool());
        // Next to the tray the direction depends on the taskbar.
        QCOMPARE(widget<QWidget>("widgetPopupDirection")->isEnabled(), position != Position::CloseToWidget);

        // The stored value moves the buttons back...
        kcm->load();
        QCOMPARE(kcm->settings()->popupPosition(), stored);
        QVERIFY(storedButton->isChecked());
        QVERIFY(!button->isChecked());
        // ... and clicking the same button again still writes it.
        clickIndicator(button);
        QCOMPARE(kcm->settings()->popupPosition(), position);

        // A position saved elsewhere reaches the module and its buttons.
        kcm->load();
        Position other = Position::TopCenter;
        while (other == stored || other == position) {
            other = Position(other + 1);
        }
        store([=](Settings &s) { s.setPopupPosition(other); });
        QTRY_VERIFY(positionButton(other)->isChecked());
        QCOMPARE(kcm->settings()->popupPosition(), other);

        kcm->defaults();
        QVERIFY(positionButton(kcm->settings()->popupPosition())->isChecked());

        clickIndicator(button);
        kcm->save();
        QCOMPARE(Settings().popupPosition(), position);
    }

    // Each check box writes its setting at once, and shows the stored value
    // again after a reload and after the defaults.
    void checkBoxesWriteAndMirror()
    {
        const struct
        {
            const char *name;
            std::function<bool(const Settings &)> get;
        } boxes[] = {
            {"checkBoxUseAnimations", &Settings::useAnimations},
            {"checkBoxUseTimeIntervalForDoNotDisturbMode", &Settings::useTimeIntervalOnDoNotDisturbMode},
            {"checkBoxIgnoreAlertSystemTrayIcon", &Settings::ignoreAlertSystemTrayIcon},
            {"checkBoxHideNoNotificationsSystemTrayIcon", &Settings::hideNoNotificationsSystemTrayIcon},
            {"checkBoxCriticalPopupsInDoNotDisturbMode", &Settings::criticalPopupsInDoNotDisturbMode},
            {"checkBoxShowPopupsInLockScreen", &Settings::showPopupsInLockScreen},
            {"checkBoxShowPopupsOnScreenUnlock", &Settings::showPopupsOnScreenUnlock},
            {"checkBoxDoNotDistrubOnScreenShare", &Settings::doNotDistrubOnScreenShare},
            {"checkBoxDoNotDistrubOnFullscreenMode", &Settings::doNotDistrubOnFullScreenMode},
            {"checkBoxExpandPopups", &Settings::expandPopups},
            {"checkBoxPopupCountByPrimaryScreenHeight", &Settings::isPopupCountByPrimaryScreenHeight},
        };
        open();
        Settings *settings = kcm->settings();
        QVector<bool> defaults;
        for (const auto &box : boxes) {
            auto *check = widget<QCheckBox>(box.name);
            QVERIFY(check);
            defaults << box.get(*settings);
            QVERIFY2(check->isChecked() == defaults.last(), box.name);
            check->click();
            QVERIFY2(box.get(*settings) == !defaults.last(), box.name);
        }
        // "Expand only on elide" is the odd one: usable only while expanding.
        auto *onlyOnElide = widget<QCheckBox>("checkBoxExpandPopupsOnlyOnElide");
        QCOMPARE(onlyOnElide->isEnabled(), settings->expandPopups());
        if (onlyOnElide->isEnabled()) {
            const bool before = settings->expandPopupsOnlyOnElide();
            onlyOnElide->click();
            QCOMPARE(settings->expandPopupsOnlyOnElide(), !before);
        }

        kcm->save();
        kcm->defaults();
        for (int i = 0; i < int(std::size(boxes)); ++i) {
            QVERIFY2(widget<QCheckBox>(boxes[i].name)->isChecked() == defaults.at(i), boxes[i].name);
        }
        kcm->load();
        for (int i = 0; i < int(std::size(boxes)); ++i) {
            QVERIFY2(widget<QCheckBox>(boxes[i].name)->isChecked() == !defaults.at(i), boxes[i].name);
        }
    }

    // The daily do-not-disturb schedule: the times are editable only while
    // the schedule is on, and are stored as edited.
    void doNotDisturbSchedule()
    {
        open();
        auto *use = widget<QCheckBox>("checkBoxUseTimeIntervalForDoNotDisturbMode");
        auto *start = widget<QTimeEdit>("timeEditStartDoNotDisturbMode");
        auto *end = widget<QTimeEdit>("timeEditEndDoNotDisturbMode");
        if (use->isChecked()) {
            use->click();
        }
        QVERIFY(!start->isEnabled() && !end->isEnabled());
        use->click();
        QVERIFY(start->isEnabled() && end->isEnabled());

        start->setTime(QTime(22, 30));
        end->setTime(QTime(7, 15));
        QCOMPARE(kcm->settings()->turnOnDoNotDisturbModeStartTime(), QTime(22, 30));
        QCOMPARE(kcm->settings()->turnOnDoNotDisturbModeEndTime(), QTime(7, 15));
        kcm->save();

        Settings stored;
        QVERIFY(stored.useTimeIntervalOnDoNotDisturbMode());
        QCOMPARE(stored.turnOnDoNotDisturbModeStartTime(), QTime(22, 30));
        QCOMPARE(stored.turnOnDoNotDisturbModeEndTime(), QTime(7, 15));
    }

    // The limit of stored notifications, in steps of a thousand.
    void notificationsLimit()
    {
        store([](Settings &s) { s.setNotificationsLimit(3000); });
        open();
        auto *limit = widget<QSpinBox>("spinBoxNoticationsLimit");
        QCOMPARE(limit->value(), 3000);
        limit->stepUp();
        QCOMPARE(kcm->settings()->notificationsLimit(), 4000);
    }

    // A settings file with values of the wrong type or out of range opens
    // with safe values, and the page stays usable.
    void brokenSettingsFile()
    {
        QDir(config->path()).mkpath(QStringLiteral("."));
        QFile file(config->filePath(QStringLiteral("vesknotificationsrc")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nPopupCount=abc\nNotificationsLimit=-7\nUseAnimations=maybe\nPopupDirection=99\n"
                   "TurnOnDoNotDisturbModeStartTime=25:99\n\x01\xff garbage line\n");
        file.close();
        QFile base(config->filePath(QStringLiteral("plasmanotifyrc")));
        QVERIFY(base.open(QIODevice::WriteOnly));
        base.write("[Notifications]\nPopupTimeout=soon\nPopupPosition=1000\n");
        base.close();

        open();
        QCOMPARE(widget<QSlider>("sliderPopupCount")->value(), 5);
        QCOMPARE(widget<QSpinBox>("spinBoxNoticationsLimit")->value(), 1000);
        QVERIFY(!widget<QRadioButton>("radioButtonDirectionFromDownToUp")->isChecked());
        QVERIFY(!widget<QRadioButton>("radioButtonDirectionFromUpToDown")->isChecked());
        QVERIFY(widget<QSlider>("sliderPopupHideTime")->value() >= 0);

        widget<QSlider>("sliderPopupCount")->setValue(3);
        QCOMPARE(kcm->settings()->popupCount(), 3);
        kcm->save();
        QCOMPARE(Settings().popupCount(), 3);
    }

    // The event dialog: titled, OK/Apply/Cancel with Apply off until a
    // change, its size restored from and written to the group of the widget
    // in use.
    void eventDialog_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("group");
        QTest::newRow("desktop widget") << QStringList() << QStringLiteral("VeskNotifyConfig");
        QTest::newRow("toolkit widget") << QStringList {QStringLiteral("--use-knotify-config")} << QStringLiteral("KNotifyConfig");
    }
    void eventDialog()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, group);
        KConfigGroup sizes(KSharedConfig::openConfig(), group);
        sizes.writeEntry("DialogSize", QSize(640, 480));
        sizes.sync();
        open(args);

        kcm->configureEvents(QStringLiteral("no_such_notifyrc"), QStringLiteral("someEvent"), kcm.data());
        QDialog *dialog = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == QLatin1String("Configure events")) {
                dialog = qobject_cast<QDialog *>(top);
            }
        }
        QVERIFY(dialog);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->size(), QSize(640, 480));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Ok) && buttons->button(QDialogButtonBox::Cancel));
        QVERIFY(!buttons->button(QDialogButtonBox::Apply)->isEnabled());

        QPointer<QDialog> closing(dialog);
        dialog->resize(700, 500);
        buttons->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(!closing);
        QCOMPARE(KConfigGroup(KSharedConfig::openConfig(), group).readEntry("DialogSize", QSize()), QSize(700, 500));
    }

    // The ban message shows while pop-ups are wanted on the lock screen and
    // the screen locker's list in the desktop theme leaves the center out.
    void lockScreenBanMessage_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("showInLockScreen");
        QTest::addColumn<bool>("shown");
        QTest::newRow("wanted, not listed") << false << true << true;
        QTest::newRow("wanted, listed") << true << true << false;
        QTest::newRow("not wanted, not listed") << false << false << false;
    }
    void lockScreenBanMessage()
    {
        QFETCH(bool, listed);
        QFETCH(bool, showInLockScreen);
        QFETCH(bool, shown);
        qputenv("HOME", QFile::encodeName(config->path()));
        QVERIFY(QDir(config->path()).mkpath(QStringLiteral(".vesk/theme")));
        QFile theme(config->filePath(QStringLiteral(".vesk/theme/current.themerc")));
        QVERIFY(theme.open(QIODevice::WriteOnly));
        theme.write(listed ? "[Variables]\nLockerOnTopList=a:vesk-notifications:b\n" : "[Variables]\nLockerOnTopList=a:b\n");
        theme.close();

        open();
        auto *box = widget<QCheckBox>("checkBoxShowPopupsInLockScreen");
        if (box->isChecked() != showInLockScreen) {
            box->click();
        }
        QCOMPARE(widget<KMessageWidget>("kmessagewidgetBanPopupsOnLockScreen")->isVisible(), shown);
    }

    // The shell's Apply button follows every unsaved change, of either half
    // of the settings, and goes off once they are saved (or, for the
    // desktop's own settings, undone).
    void changedStateFollowsUnsavedChanges()
    {
        open();
        QSignalSpy changed(kcm.data(), qOverload<bool>(&KCModule::changed));
        auto *animations = widget<QCheckBox>("checkBoxUseAnimations");
        auto *critical = widget<QCheckBox>("checkBoxCriticalPopupsInDoNotDisturbMode");

        animations->click();
        QVERIFY(!changed.isEmpty() && changed.last().at(0).toBool());
        animations->click();
        QVERIFY(!changed.last().at(0).toBool());

        // Undoing the change of one half keeps the other half's to apply.
        critical->click();
        QVERIFY(changed.last().at(0).toBool());
        animations->click();
        animations->click();
        QVERIFY(changed.last().at(0).toBool());

        widget<QSlider>("sliderPopupCount")->setValue(9);
        QVERIFY(changed.last().at(0).toBool());
        kcm->save();
        QVERIFY(!changed.last().at(0).toBool());
        QCOMPARE(Settings().popupCount(), 9);
    }
};

int main(int argc, char **argv)
{
    // The sources the module lists come from the fixture's folders, which
    // must be in place before the application reads its XDG folders.
    // The system's folders follow them, for the desktop theme's monitor.
    SourcesFixture fixture;
    if (!fixture.writeStandardSources()) {
        qCritical("the source fixtures could not be written");
        return 1;
    }
    qputenv("XDG_DATA_DIRS", qgetenv("XDG_DATA_DIRS") + ":/usr/local/share:/usr/share");
    QApplication app(argc, argv);
    KCMNotificationsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kcmnotifications.moc"
