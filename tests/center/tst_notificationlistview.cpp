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

#include <QSignalSpy>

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

class NotificationListViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ListFixture> list;
    std::unique_ptr<NotificationListView> view;
    uint id = 0;
    std::unique_ptr<QSignalSpy> closedSpy, clickedSpy, actionSpy, linkSpy, jobSpy;

    QModelIndex row() const { return list->rowOf(id); }

    // Where an element of the card of the test's notification is, in viewport coordinates.
    QPoint pointOf(const QString &element) const
    {
        NotificationWidgetStyleOption option(1);
        view->notificationOptionForIndex(option, row());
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
            return Render::visualActionRect(option, element.mid(6).toInt()).center();
        }
        return {};
    }

    QStringList emitted() const
    {
        QStringList names;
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

    static Notification recordOf(const QSignalSpy &spy) { return spy.at(0).at(0).value<Notification>(); }

    // The record names the notification. A record for closing points at the
    // row of the notification model and at the row of the flattened model;
    // any other record at the row of the flattened model only.
    void verifyRecord(const Notification &record, bool forClosing) const
    {
        const QAbstractItemModel *flattened = list->proxy->notificationsSourceModel();
        QCOMPARE(record.id(), id);
        QCOMPARE(record.summary(), QStringLiteral("Mail"));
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
        qRegisterMetaType<Notification>();
        QVERIFY(ListFixture::startServer());
    }

    void init()
    {
        list = std::make_unique<ListFixture>();
        view = std::make_unique<NotificationListView>();
        view->setModel(list->proxy.get());
        view->setItemDelegate(new NotificationDelegate(view.get(), list->proxy.get()));
        view->resize(420, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));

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
        message.body = QStringLiteral("<a href=\"https://example.org/\">example link</a> and more text");
        message.actions = sevenActions;
        id = list->notify(message);
        QVERIFY(id);
        QCOMPARE(row().row(), 0);
        QTRY_VERIFY(view->visualRect(row()).height() > 0);
    }

    void cleanup()
    {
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
        QTest::newRow("close button") << "close"
                                      << "close"
                                      << "closed"
                                      << "";
        QTest::newRow("card body") << "body"
                                   << "body"
                                   << "clicked"
                                   << "";
        QTest::newRow("second action") << "action1"
                                       << "action1"
                                       << "actionInvoked"
                                       << "a1";
        QTest::newRow("fifth action") << "action4"
                                      << "action4"
                                      << "actionInvoked"
                                      << "a4";
        QTest::newRow("link") << "link"
                              << "link"
                              << "linkActivated"
                              << "https://example.org/";
        QTest::newRow("close, released on the body") << "close"
                                                     << "body"
                                                     << ""
                                                     << "";
        QTest::newRow("action, released on another") << "action0"
                                                     << "action1"
                                                     << ""
                                                     << "";
        QTest::newRow("body, released on the close button") << "body"
                                                            << "close"
                                                            << ""
                                                            << "";
    }

    void clicks()
    {
        QFETCH(QString, pressOn);
        QFETCH(QString, releaseOn);
        QFETCH(QString, expected);
        QFETCH(QString, argument);
        const QPoint press = pointOf(pressOn);
        const QPoint release = pointOf(releaseOn);
        QVERIFY(view->viewport()->rect().contains(press));
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(view->viewport(), release);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, release);

        QCOMPARE(emitted(), expected.isEmpty() ? QStringList() : QStringList {expected});
        if (expected == QLatin1String("closed")) {
            verifyRecord(recordOf(*closedSpy), true);
        } else if (expected == QLatin1String("clicked")) {
            verifyRecord(recordOf(*clickedSpy), false);
        } else if (expected == QLatin1String("actionInvoked")) {
            verifyRecord(recordOf(*actionSpy), false);
            QCOMPARE(actionSpy->at(0).at(1).toString(), argument);
        } else if (expected == QLatin1String("linkActivated")) {
            QCOMPARE(linkSpy->at(0).at(0).toString(), argument);
        }
    }

    void pointerOverLinkShowsHand()
    {
        QTest::mouseMove(view->viewport(), pointOf(QStringLiteral("link")));
        QTRY_COMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(view->viewport(), pointOf(QStringLiteral("close")));
        QTRY_VERIFY(view->viewport()->cursor().shape() != Qt::PointingHandCursor);
    }

    // Keys on the current card. "Alt+Down" and "Alt+Up" move the highlight
    // over the action buttons; the expected signal comes from the last key.
    void keys_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("highlighted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("argument");
        QTest::newRow("Return clicks") << QStringList {QStringLiteral("Return")} << -1 << "clicked"
                                       << "";
        QTest::newRow("keypad Enter clicks") << QStringList {QStringLiteral("Enter")} << -1 << "clicked"
                                             << "";
        QTest::newRow("Space clicks") << QStringList {QStringLiteral("Space")} << -1 << "clicked"
                                      << "";
        QTest::newRow("Delete closes") << QStringList {QStringLiteral("Delete")} << -1 << "closed"
                                       << "";
        QTest::newRow("Alt+Down, Return") << QStringList {QStringLiteral("Alt+Down"), QStringLiteral("Alt+Down"), QStringLiteral("Return")} << 1
                                          << "actionInvoked"
                                          << "a1";
        QStringList sevenDown;
        for (int i = 0; i < 7; ++i) {
            sevenDown << QStringLiteral("Alt+Down");
        }
        QTest::newRow("Alt+Down stops at the shown maximum") << sevenDown + QStringList {QStringLiteral("Return")} << 4 << "actionInvoked"
                                                             << "a4";
        QTest::newRow("Alt+Up starts at the last shown") << QStringList {QStringLiteral("Alt+Up")} << 4 << ""
                                                         << "";
        QTest::newRow("Alt+Up stops at the first") << QStringList {QStringLiteral("Alt+Down"), QStringLiteral("Alt+Up"), QStringLiteral("Alt+Up")} << 0 << ""
                                                   << "";
    }

    void keys()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, highlighted);
        QFETCH(QString, expected);
        QFETCH(QString, argument);
        QCOMPARE(Render::getActionsMaxCount(), 5);
        view->setFocus();
        view->setCurrentIndex(row());
        for (const QString &key : keys) {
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

QTEST_MAIN(NotificationListViewTest)
#include "tst_notificationlistview.moc"
