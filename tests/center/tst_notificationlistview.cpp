// The center's list turns mouse and keyboard input on painted cards into
// card-level signals carrying the right notification record. Runs on the
// test session's display with a real, shown view.
#include "listfixture.h"

#include <notification.h>
#include <notificationdelegate.h>
#include <notificationlistview.h>
#include <notificationwidgetrender.h>
#include <notificationwidgetstyleoption.h>

#include <KDescendantsProxyModel>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

using N = NotificationManager::Notifications;
using Render = NotificationWidgetRender;

namespace {
// Seven actions, more than a card shows.
const QStringList sevenActions {QStringLiteral("a0"),
                                QStringLiteral("First"),
                                QStringLiteral("a1"),
                                QStringLiteral("Second"),
                                QStringLiteral("a2"),
                                QStringLiteral("Third"),
                                QStringLiteral("a3"),
                                QStringLiteral("Fourth"),
                                QStringLiteral("a4"),
                                QStringLiteral("Fifth"),
                                QStringLiteral("a5"),
                                QStringLiteral("Sixth"),
                                QStringLiteral("a6"),
                                QStringLiteral("Seventh")};
} // namespace

// Each test starts from a shown list holding a Mail card at row 0 with seven actions and a link in
// its body, above an older Chat card. Spies record every card-level signal the view emits.
class NotificationListViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ListFixture> list;
    std::unique_ptr<NotificationListView> view;
    // Id of the Mail notification made in init. A zero id would mean it was not accepted.
    uint id = 0;
    // Recreated in init for each test, so their counts start at zero.
    std::unique_ptr<QSignalSpy> closedSpy, clickedSpy, actionSpy, linkSpy, jobSpy;

    // Looks the row up by id each time, so the card is followed when a critical notification
    // pushes it down.
    QModelIndex row() const { return list->rowOf(id); }

    // Where an element of the card of the test's notification (or, with
    // "next:", of the card below it) is, in viewport coordinates.
    QPoint pointOf(QString element) const
    {
        // An unknown element name returns a default QPoint, the viewport's top-left corner.
        QModelIndex index = row();
        if (element.startsWith(QLatin1String("next:"))) {
            element.remove(0, 5);
            index = index.sibling(index.row() + 1, 0);
        }
        // notificationOptionForIndex fills the option the view would paint with. Every Render rect
        // below is computed from it.
        NotificationWidgetStyleOption option(1);
        view->notificationOptionForIndex(option, index);
        if (element == QLatin1String("close")) {
            return Render::visualCloseButtonRect(option).center();
        }
        if (element == QLatin1String("body")) {
            return Render::visualTitleRect(option).center();
        }
        if (element == QLatin1String("link")) {
            // The start of the first line of the description, where the link is.
            return Render::visualDescriptionRect(option).topLeft() + QPoint(8, 6);
        }
        if (element.startsWith(QLatin1String("action"))) {
            // "action4" gives mid(6) == "4", the rect of the fifth action button.
            return Render::visualActionRect(option, element.mid(6).toInt()).center();
        }
        return {};
    }

    QStringList emitted() const
    {
        QStringList names;
        // Lists one name per emission, grouped by spy rather than in emission order. Comparing
        // with a one-element list therefore checks that exactly one signal fired in total.
        for (auto [spy, name] : {std::pair {closedSpy.get(), "closed"},
                                 {clickedSpy.get(), "clicked"},
                                 {actionSpy.get(), "actionInvoked"},
                                 {linkSpy.get(), "linkActivated"},
                                 {jobSpy.get(), "jobControlActionInvoked"}}) {
            for (int i = 0; i < spy->count(); ++i) {
                names << QString::fromLatin1(name);
            }
        }
        return names;
    }

    // First argument of the first emission. Callers check through emitted() that there was one.
    static Notification recordOf(const QSignalSpy &spy) { return spy.at(0).at(0).value<Notification>(); }

    // The record names the notification. A record for closing points at the
    // row of the notification model and at the row of the flattened model;
    // any other record at the row of the flattened model only.
    void verifyRecord(const Notification &record, bool forClosing) const
    {
        const QAbstractItemModel *flattened = list->proxy->notificationsSourceModel();
        QCOMPARE(record.id(), id);
        QCOMPARE(record.summary(), QStringLiteral("Mail"));
        // Seven, the number of id and label pairs in sevenActions, including those the card does
        // not show.
        QCOMPARE(record.actionNames().size(), 7);
        QVERIFY(record.index().isValid());
        QCOMPARE(record.index().model(), forClosing ? list->notifications.get() : flattened);
        QCOMPARE(record.proxyIndex().isValid(), forClosing);
        if (forClosing) {
            QCOMPARE(record.proxyIndex().model(), flattened);
            QCOMPARE(record.proxyIndex().data(N::IdRole).toUInt(), id);
        }
        QCOMPARE(record.index().data(N::IdRole).toUInt(), id);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Lets QSignalSpy store the Notification arguments that value<Notification>() later
        // extracts.
        qRegisterMetaType<Notification>();
        QVERIFY(ListFixture::startServer());
    }

    void init()
    {
        list = std::make_unique<ListFixture>();
        view = std::make_unique<NotificationListView>();
        view->setModel(list->proxy.get());
        view->setItemDelegate(new NotificationDelegate(view.get(), list->proxy.get()));
        // Shown and exposed, because hit tests, visualRect and tooltips work on a laid-out,
        // visible viewport.
        view->resize(420, 800);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));

        // Created before any notification is sent, so every emission caused during a test body is
        // recorded.
        closedSpy = std::make_unique<QSignalSpy>(view.get(), &NotificationListView::closed);
        clickedSpy = std::make_unique<QSignalSpy>(view.get(), &NotificationListView::clicked);
        actionSpy = std::make_unique<QSignalSpy>(view.get(), &NotificationListView::actionInvoked);
        linkSpy = std::make_unique<QSignalSpy>(view.get(), &NotificationListView::linkActivated);
        jobSpy = std::make_unique<QSignalSpy>(view.get(), &NotificationListView::jobControlActionInvoked);

        // An older notification below it, so that the card is not the only row.
        QVERIFY(list->notify(QStringLiteral("Chat")));
        ListFixture::Message message;
        message.application = QStringLiteral("Mailer");
        message.summary = QStringLiteral("Mail");
        // The link sits at the very start of the body. The "link" point in pointOf aims at the
        // first line of the description.
        message.body = QStringLiteral("<a href=\"https://example.org/\">example link</a> and more text");
        // More actions than the card shows; the keys test checks that the cap is 5.
        message.actions = sevenActions;
        id = list->notify(message);
        QVERIFY(id);
        QCOMPARE(row().row(), 0);
        // Polled, because the row gets its geometry only after the view lays it out.
        QTRY_VERIFY(view->visualRect(row()).height() > 0);
    }

    void cleanup()
    {
        // The spies are dropped before the view they watch.
        closedSpy.reset();
        clickedSpy.reset();
        actionSpy.reset();
        linkSpy.reset();
        jobSpy.reset();
        view.reset();
        list.reset();
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("pressOn");
        QTest::addColumn<QString>("releaseOn");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("argument");
        // The element names follow pointOf: "close", "body", "link", "actionN" and the "next:"
        // prefix.
        auto add = [](const char *name, const char *pressOn, const char *releaseOn, const char *expected, const char *argument = "") {
            QTest::newRow(name) << QString::fromLatin1(pressOn) << QString::fromLatin1(releaseOn) << QString::fromLatin1(expected)
                                << QString::fromLatin1(argument);
        };
        add("close button", "close", "close", "closed");
        add("card body", "body", "body", "clicked");
        // The signal carries the action's id from sevenActions, here "a1", not its label "Second".
        add("second action", "action1", "action1", "actionInvoked", "a1");
        add("fifth action", "action4", "action4", "actionInvoked", "a4");
        add("link", "link", "link", "linkActivated", "https://example.org/");
        // A press completes nothing when released on another element.
        add("close, released on the body", "close", "body", "");
        add("action, released on another", "action0", "action1", "");
        add("body, released on the close button", "body", "close", "");
        // The release lands on the same kind of element but on another card, which must not
        // complete the press either.
        add("close, released on the next card's close", "close", "next:close", "");
        add("body, released on the next card's body", "body", "next:body", "");
    }

    void clicks()
    {
        QFETCH(QString, pressOn);
        QFETCH(QString, releaseOn);
        QFETCH(QString, expected);
        QFETCH(QString, argument);
        // Only the press point is checked to be inside the viewport.
        const QPoint press = pointOf(pressOn);
        const QPoint release = pointOf(releaseOn);
        QVERIFY(view->viewport()->rect().contains(press));
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
        // The move between press and release gives the view the same path a real drag would.
        QTest::mouseMove(view->viewport(), release);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, release);

        // Either exactly the expected signal or nothing at all.
        QCOMPARE(emitted(), expected.isEmpty() ? QStringList() : QStringList {expected});
        if (expected == QLatin1String("closed")) {
            verifyRecord(recordOf(*closedSpy), true);
        } else if (expected == QLatin1String("clicked")) {
            verifyRecord(recordOf(*clickedSpy), false);
        } else if (expected == QLatin1String("actionInvoked")) {
            verifyRecord(recordOf(*actionSpy), false);
            QCOMPARE(actionSpy->at(0).at(1).toString(), argument);
        } else if (expected == QLatin1String("linkActivated")) {
            // A link signal carries only the URL, so no record is checked.
            QCOMPARE(linkSpy->at(0).at(0).toString(), argument);
        }
    }

    // Below a section header the card starts lower, and so do its elements.
    void cardBelowSectionHeader()
    {
        // The critical notification takes row 0, which makes Mail at row 1 the first row of
        // today's section, with a header band above its card.
        QVERIFY(list->notify(QStringLiteral("Alarm"), true));
        QCOMPARE(row().row(), 1);
        auto *delegate = qobject_cast<NotificationDelegate *>(view->itemDelegate());
        // Polled, because the rows are re-laid out after the insertion. The card rect must start
        // one name-label height below the row's top, and the row must be exactly that much taller.
        QTRY_COMPARE(view->notificationWidgetVisualRect(row()).top(), view->visualRect(row()).top() + delegate->sortSectionNameLabelHeight());
        QTRY_COMPARE(view->visualRect(row()).height(), view->notificationWidgetVisualRect(row()).height() + delegate->sortSectionNameLabelHeight());

        // pointOf fills its option through the view, so the close point already allows for the
        // header.
        const QPoint close = pointOf(QStringLiteral("close"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, close);
        QCOMPARE(emitted(), QStringList {QStringLiteral("closed")});
        verifyRecord(recordOf(*closedSpy), true);
        // The header itself is no part of the card.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row()).topLeft() + QPoint(20, 5));
        QCOMPARE(emitted(), QStringList {QStringLiteral("closed")});
    }

    // A press released away from every card is forgotten: it does not
    // complete a later release on the element it hit.
    void pressReleasedElsewhereIsForgotten()
    {
        // A point two pixels above the viewport's bottom. The QVERIFY ensures no row covers it.
        const QPoint empty(10, view->viewport()->height() - 2);
        QVERIFY(!view->indexAt(empty).isValid());
        const QPoint close = pointOf(QStringLiteral("close"));
        // Two presses, each released on a different target. Neither completes, so no signal may
        // come out.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, close);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, empty);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, close);
        QCOMPARE(emitted(), QStringList());
    }

    void jobControlsAndDetails()
    {
        // An empty string means no job was created.
        const QString job = list->requestJob(QStringLiteral("Copier"));
        QVERIFY(!job.isEmpty());
        // 100 of 1000 bytes gives the job progress.
        list->jobCall(job, QStringLiteral("setTotalAmount"), {qulonglong(1000), QStringLiteral("bytes")});
        list->jobCall(job, QStringLiteral("setProcessedAmount"), {qulonglong(100), QStringLiteral("bytes")});
        // First job row of the proxy, or an invalid index while there is none yet.
        auto jobRow = [this] {
            for (int row = 0; row < list->proxy->rowCount(); ++row) {
                const QModelIndex index = list->proxy->index(row, 0);
                if (index.data(N::TypeRole).toInt() == N::JobType) {
                    return index;
                }
            }
            return QModelIndex();
        };
        auto optionOf = [this](const QModelIndex &index) {
            NotificationWidgetStyleOption option(1);
            // Set from the view's expanded state before the rest is filled, so the rects match the
            // card in either state.
            option.jobDetailsVisible = view->isJobDetailsExpanded(index);
            view->notificationOptionForIndex(option, index);
            return option;
        };
        // Polled until the job row exists and its card shows the details button.
        QTRY_VERIFY(jobRow().isValid() && optionOf(jobRow()).isJobDetailsButtonVisible());
        const QModelIndex index = jobRow();

        // The second job control of a running job pauses it: its code and
        // the job's record.
        NotificationWidgetStyleOption option = optionOf(index);
        // For this job, control number 2 maps to SuspendJobAction; the click must emit that code
        // with the job's record.
        QCOMPARE(Render::getJobControlActionByNumber(option, 2), int(SuspendJobAction));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Render::visualJobActionRect(option, 2).center());
        QCOMPARE(emitted(), QStringList {QStringLiteral("jobControlActionInvoked")});
        QVERIFY(jobSpy->at(0).at(0).value<Notification>().isJob());
        QCOMPARE(jobSpy->at(0).at(1).toInt(), int(SuspendJobAction));

        // The details toggle makes the row taller, and back.
        const int collapsed = view->visualRect(index).height();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Render::visualJobDetailsShowButtonRect(option).center());
        QVERIFY(view->isJobDetailsExpanded(index));
        QTRY_VERIFY(view->visualRect(index).height() > collapsed);
        // Rebuilt from the expanded state, so the second click hits the button where the taller
        // card puts it.
        option = optionOf(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Render::visualJobDetailsShowButtonRect(option).center());
        QVERIFY(!view->isJobDetailsExpanded(index));
        QTRY_COMPARE(view->visualRect(index).height(), collapsed);
        // Toggling details emits no job control signal, so the count stays at the one suspend.
        QCOMPARE(jobSpy->count(), 1);
    }

    // The tooltip of an area of the card, or none.
    void tooltips_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("expected");
        const QString longSummary = QStringLiteral("A summary far too long to be shown whole on one line of a card in the list, so it is elided");
        auto add = [](const char *name, const QString &summary, const char *area, const QString &expected) {
            QTest::newRow(name) << summary << QString::fromLatin1(area) << expected;
        };
        const QString shortSummary = QStringLiteral("Short");
        // The application icon's tooltip names the application.
        add("application icon", shortSummary, "icon", QStringLiteral("Mailer"));
        add("elided title", longSummary, "title", longSummary);
        // A title shown in full gets no tooltip, so tooltipEvent must report nothing shown.
        add("whole title", shortSummary, "title", QString());
        // "<time>" is replaced during the test with the creation time in the system locale's long
        // format.
        add("time", shortSummary, "time", QStringLiteral("<time>"));
    }

    void tooltips()
    {
        QFETCH(QString, summary);
        QFETCH(QString, area);
        QFETCH(QString, expected);
        ListFixture::Message message;
        message.application = QStringLiteral("Mailer");
        message.summary = summary;
        const uint tipped = list->notify(message);
        QVERIFY(tipped);
        const QModelIndex index = list->rowOf(tipped);
        QTRY_VERIFY(view->visualRect(index).height() > 0);
        NotificationWidgetStyleOption option(1);
        view->notificationOptionForIndex(option, index);
        // Any area other than icon or title is taken as the time.
        const QRect rect = area == QLatin1String("icon") ? Render::visualAppIconRect(option)
            : area == QLatin1String("title")             ? Render::visualTitleRect(option)
                                                         : Render::visualTimeRect(option);
        if (expected == QLatin1String("<time>")) {
            expected = QLocale::system().toString(index.data(N::CreatedRole).toDateTime().toLocalTime(), QLocale::LongFormat);
        }

        // Hidden first, so text left over from an earlier test cannot match.
        QToolTip::hideText();
        // tooltipEvent takes a global position, hence mapToGlobal.
        const bool shown = view->tooltipEvent(view->viewport()->mapToGlobal(rect.center()));
        QCOMPARE(shown, !expected.isEmpty());
        if (shown) {
            // Checked with contains rather than equality; on failure the shown text is printed.
            QVERIFY2(QToolTip::text().contains(expected), qPrintable(QToolTip::text()));
        }
        QToolTip::hideText();
    }

    // Up on the first row and Down on the last move the focus out of the
    // list and clear its selection; elsewhere they move through the list.
    void arrowsLeaveTheListAtItsEnds_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<int>("currentAfter");
        // Up on row 0 moves focus to the field before the list, and the current row stays 0.
        QTest::newRow("Up on the first row") << 0 << true << "before" << 0;
        QTest::newRow("Down on the last row") << 1 << false << "after" << 1;
        QTest::newRow("Down on the first row") << 0 << false << "list" << 1;
        QTest::newRow("Up on the last row") << 1 << true << "list" << 0;
    }

    void arrowsLeaveTheListAtItsEnds()
    {
        QFETCH(int, startRow);
        QFETCH(bool, up);
        QFETCH(QString, focusAfter);
        QFETCH(int, currentAfter);
        // The window lives only for this test. The view is borrowed into its layout.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(view.get());
        layout->addWidget(after);
        // Tab order runs field, list, field; the arrow keys at the list's ends are expected to
        // follow it.
        QWidget::setTabOrder(before, view.get());
        QWidget::setTabOrder(view.get(), after);
        // The list belongs to the test, not to the window.
        const auto giveBack = qScopeGuard([this] { view->setParent(nullptr); });
        window.show();
        window.activateWindow();
        // Focus and key events need an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        view->setCurrentIndex(list->proxy->index(startRow, 0));
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        // Focus selects the current row.
        QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));

        QTest::keyClick(view.get(), up ? Qt::Key_Up : Qt::Key_Down);
        QWidget *expectedFocus = view.get();
        if (focusAfter == QLatin1String("before")) {
            expectedFocus = before;
        } else if (focusAfter == QLatin1String("after")) {
            expectedFocus = after;
        }
        QTRY_COMPARE(QApplication::focusWidget(), expectedFocus);
        // The current row stays where it was, even when focus leaves.
        QCOMPARE(view->currentIndex().row(), currentAfter);
        if (expectedFocus != view.get()) {
            // Polled, since the selection clears only once focus has moved away.
            QTRY_VERIFY(!view->selectionModel()->hasSelection());
        } else {
            QVERIFY(view->selectionModel()->isSelected(view->currentIndex()));
        }
    }

    void pointerOverLinkShowsHand()
    {
        // Hovering the link must switch the viewport cursor to a pointing hand, and hovering the
        // close button must switch it back.
        QTest::mouseMove(view->viewport(), pointOf(QStringLiteral("link")));
        QTRY_COMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(view->viewport(), pointOf(QStringLiteral("close")));
        QTRY_VERIFY(view->viewport()->cursor().shape() != Qt::PointingHandCursor);
    }

    // Keys on the current card, in QKeySequence notation ("Enter" is the
    // keypad's). Alt+Down and Alt+Up move the highlight over the action
    // buttons; Return then invokes the highlighted action.
    void keys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("argument");
        // "highlighted" is the expected actionIndex afterwards, or -1 when nothing is highlighted.
        auto add = [](const char *name, const QString &keys, int highlighted, const char *expected, const char *argument = "") {
            QTest::newRow(name) << keys << highlighted << QString::fromLatin1(expected) << QString::fromLatin1(argument);
        };
        add("Return clicks", QStringLiteral("Return"), -1, "clicked");
        add("keypad Enter clicks", QStringLiteral("Enter"), -1, "clicked");
        add("Space clicks", QStringLiteral("Space"), -1, "clicked");
        add("Delete closes", QStringLiteral("Delete"), -1, "closed");
        // The first Alt+Down highlights action 0, so two of them highlight action 1 and Return
        // invokes "a1".
        add("Alt+Down, Return", QStringLiteral("Alt+Down Alt+Down Return"), 1, "actionInvoked", "a1");
        const QString sevenDown = QStringLiteral("Alt+Down ").repeated(7);
        // Seven Alt+Down stop at index 4, the last of the five shown actions.
        add("Alt+Down stops at the shown maximum", sevenDown + QStringLiteral("Return"), 4, "actionInvoked", "a4");
        // Alt+Up with nothing highlighted goes to the last shown action. Without Return, no signal
        // is expected.
        add("Alt+Up starts at the last shown", QStringLiteral("Alt+Up"), 4, "");
        add("Alt+Up stops at the first", QStringLiteral("Alt+Down Alt+Up Alt+Up"), 0, "");
    }

    void keys()
    {
        QFETCH(QString, keys);
        QFETCH(int, highlighted);
        QFETCH(QString, expected);
        QFETCH(QString, argument);
        // The data rows above assume that at most five actions are shown.
        QCOMPARE(Render::getActionsMaxCount(), 5);
        view->setFocus();
        view->setCurrentIndex(row());
        for (const QString &key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Splits the parsed key into key and modifier parts. "Enter" also gets KeypadModifier,
            // so it means the keypad key and not Return.
            const QKeySequence sequence(key);
            QTest::keyClick(view.get(),
                            Qt::Key(sequence[0] & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(sequence[0] & Qt::KeyboardModifierMask) |
                                (key == QLatin1String("Enter") ? Qt::KeypadModifier : Qt::NoModifier));
            if (key.startsWith(QLatin1String("Alt+"))) {
                // The highlight moves inside the card; the list stays on it.
                QCOMPARE(view->currentIndex(), row());
            }
        }
        // Null when the card has no highlight, which the test reads as -1.
        const NotificationWidgetSelectContextData *context = view->selectContextData(row());
        QCOMPARE(context ? context->actionIndex : -1, highlighted);

        QCOMPARE(emitted(), expected.isEmpty() ? QStringList() : QStringList {expected});
        if (expected == QLatin1String("closed")) {
            verifyRecord(recordOf(*closedSpy), true);
        } else if (expected == QLatin1String("clicked")) {
            verifyRecord(recordOf(*clickedSpy), false);
        } else if (expected == QLatin1String("actionInvoked")) {
            verifyRecord(recordOf(*actionSpy), false);
            QCOMPARE(actionSpy->at(0).at(1).toString(), argument);
        }
    }

    // A highlight made with Alt+Down stays on its card only while that card is current. Moving to
    // row 1 drops it, and row 1 has none of its own.
    void highlightBelongsToTheCurrentCard()
    {
        view->setFocus();
        view->setCurrentIndex(row());
        QTest::keyClick(view.get(), Qt::Key_Down, Qt::AltModifier);
        QVERIFY(view->selectContextData(row()));
        view->setCurrentIndex(list->proxy->index(1, 0));
        QVERIFY(!view->selectContextData(row()));
        QVERIFY(!view->selectContextData(view->currentIndex()));
    }
};

// QTEST_MAIN supplies main() and creates the application object the shown widgets need.
QTEST_MAIN(NotificationListViewTest)
#include "tst_notificationlistview.moc"
