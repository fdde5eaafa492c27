/*
 * Drives the real program through PopupFixture. Each test starts the program with its own
 * settings, sends notifications through the client, waits with atRest for the pop-up windows to
 * stop changing, and compares their geometry with PopupLayout's expected values for the available
 * area. init and cleanup put setUp and tearDown around every test, and the fixture's found text
 * gives the failure messages. trayPosition reads the tray's place from xwininfo, so the
 * CloseToWidget rows can first check where the tray sits.
 */
#include "popupfixture.h"
#include "popuplayout.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

namespace {
// Where the session's system tray (trayer's panel) is on the screen.
QPoint trayPosition()
{
    // Prints the whole window tree of the root window as text.
    const QString tree = X11Tools::run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    // Matches the line of the window whose class pair is ("panel" "trayer"). After the size and
    // relative offset, it captures the absolute position that xwininfo -tree prints as +X+Y.
    const QRegularExpression panel(QStringLiteral("\\(\"panel\" \"trayer\"\\)\\s+\\d+x\\d+[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    const QRegularExpressionMatch match = panel.match(tree);
    // Without a match it returns (-1, -1), which fails the top-right check in placement.
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt()) : QPoint(-1, -1);
}

// Stable counts are checked this long: a pop-up that is about to appear or go
// does so within one placement pass and one slide.
const int settleMs = 1000;
} // namespace

// The pop-ups of the real program as a user sees them: where they are, how
// many there are, and what a click on them does.
class PopupsTest : public QObject, public PopupFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(setUpCase()); }
    void init() { QVERIFY2(setUp(), qPrintable(found)); }
    void cleanup() { QVERIFY(tearDown()); }

    void placement_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("oldestAtEdge");

        // Maps each position setting to the column and row of the available area it should use.
        const struct
        {
            const char *position;
            const char *column;
            const char *row;
        } positions[] = {
            {"TopLeft", "left", "top"},
            {"TopCenter", "center", "top"},
            {"TopRight", "right", "top"},
            {"BottomLeft", "left", "bottom"},
            {"BottomCenter", "center", "bottom"},
            {"BottomRight", "right", "bottom"},
            // The session's tray is in the top right corner.
            {"CloseToWidget", "right", "top"},
        };
        for (const auto &position : positions) {
            for (const char *direction : {"FromDownToUp", "FromUpToDown"}) {
                // Stacking away from the edge keeps the oldest there; stacking
                // towards it puts the newest there. Next to the tray the
                // pop-ups always stack away from it.
                const bool closeToTray = qstrcmp(position.position, "CloseToWidget") == 0;
                // The edge gets the oldest when the direction stacks away from it. BottomLeft with
                // FromDownToUp gives true == true, so the oldest sits at the bottom. TopLeft with
                // FromDownToUp gives false == true, so the newest sits at the top.
                const bool oldestAtEdge = closeToTray || (qstrcmp(position.row, "bottom") == 0) == (qstrcmp(direction, "FromDownToUp") == 0);
                // Seven positions times two directions give fourteen rows.
                QTest::addRow("%s %s", position.position, direction)
                    << QString::fromLatin1(position.position) << QString::fromLatin1(direction) << QString::fromLatin1(position.column)
                    << QString::fromLatin1(position.row) << oldestAtEdge;
            }
        }
    }

    void placement()
    {
        QFETCH(QString, position);
        QFETCH(QString, direction);
        QFETCH(QString, column);
        QFETCH(QString, row);
        QFETCH(bool, oldestAtEdge);
        if (position == QLatin1String("CloseToWidget")) {
            const QPoint tray = trayPosition();
            // The tray must lie in the top right cell of a three-by-three grid. For a 1920 x 1080
            // area, x must be at least 1280 and y below 360.
            QVERIFY2(tray.x() >= available.width() * 2 / 3 && tray.y() >= 0 && tray.y() < available.height() / 3,
                     qPrintable(QStringLiteral("the session's tray should be in the top right cell, is at %1,%2").arg(tray.x()).arg(tray.y())));
        }
        // A 60000 ms timeout keeps both pop-ups up for the whole test.
        QVERIFY(start({QStringLiteral("popupPosition=") + position, QStringLiteral("popupDirection=") + direction, QStringLiteral("popupTimeout=60000")}));

        // One after the other, so that the window of each is known.
        Windows windows;
        QVERIFY(client->notify(message(QStringLiteral("Placement"), QStringLiteral("Older"))));
        QVERIFY2(atRest(1, &windows), qPrintable(found));
        // The older id is taken before the newer pop-up exists, so the two are told apart by id
        // and not by list order.
        const unsigned long older = windows.first().id;
        QVERIFY(client->notify(message(QStringLiteral("Placement"), QStringLiteral("Newer"))));
        QVERIFY2(atRest(2, &windows), qPrintable(found));
        const QRect olderRect = PopupWindows::geometryOf(windows, older);
        QVERIFY2(!olderRect.isNull(), "the older pop-up's window went away");
        // The newer one is whichever of the two entries is not the older.
        const QRect newerRect = windows.at(0).id == older ? windows.at(1).geometry : windows.at(0).geometry;
        const QString layout = PopupWindows::describe(windows);

        // Both pop-ups must lie wholly inside the available area, have the layout width, and sit
        // in the expected column.
        for (const QRect &rect : {olderRect, newerRect}) {
            QVERIFY2(available.contains(rect), qPrintable(layout));
            QCOMPARE(rect.width(), PopupLayout::width(available));
            QVERIFY2(PopupLayout::isInColumn(available, column, rect), qPrintable(QStringLiteral("not in the %1 column: %2").arg(column, layout)));
        }
        const QRect edge = oldestAtEdge ? olderRect : newerRect;
        const QRect next = oldestAtEdge ? newerRect : olderRect;
        QVERIFY2(
            edge.y() == PopupLayout::edgeY(available, row, edge.height()),
            qPrintable(QStringLiteral("the %1 pop-up should be next to the %2 edge: %3").arg(QLatin1String(oldestAtEdge ? "older" : "newer"), row, layout)));
        if (row == QLatin1String("top")) {
            // QRect::bottom() is top + height - 1, hence the + 1. An edge pop-up at y 10 with
            // height 80 ends at 89, so the next one starts at 90 + spacing.
            QCOMPARE(next.top() - (edge.bottom() + 1), PopupLayout::spacing);
        } else {
            QCOMPARE(edge.top() - (next.bottom() + 1), PopupLayout::spacing);
        }
    }

    // A position saved while pop-ups are shown moves them at the next pass.
    void followsPositionChangesWhileShown()
    {
        QVERIFY(start({QStringLiteral("popupPosition=BottomRight"), QStringLiteral("popupDirection=FromDownToUp"), QStringLiteral("popupTimeout=60000")}));
        Windows windows;
        QVERIFY(client->notify(message(QStringLiteral("Moving"), QStringLiteral("Older"))));
        QVERIFY2(atRest(1, &windows), qPrintable(found));
        const unsigned long older = windows.first().id;
        QVERIFY(client->notify(message(QStringLiteral("Moving"), QStringLiteral("Newer"))));
        QVERIFY2(atRest(2, &windows), qPrintable(found));
        QCOMPARE(PopupWindows::geometryOf(windows, older).x(), PopupLayout::x(available, QStringLiteral("right")));

        // Changes the settings of the running program while both pop-ups are shown.
        QVERIFY(program->configure({QStringLiteral("popupPosition=TopLeft"), QStringLiteral("popupDirection=FromUpToDown")}));
        const int left = PopupLayout::x(available, QStringLiteral("left"));
        QElapsedTimer timer;
        timer.start();
        bool moved = false;
        // Retries for up to 8000 ms, because a stable pair may still be at the old place until the
        // next placement pass.
        while (!moved && timer.elapsed() < 8000) {
            bool ok = false;
            windows = popups.waitForStable(2, &ok, 2000);
            // Both windows must be at the left column's x.
            moved = ok && windows.at(0).geometry.x() == left && windows.at(1).geometry.x() == left;
        }
        QVERIFY2(moved, qPrintable(PopupWindows::describe(windows)));
        const QRect olderRect = PopupWindows::geometryOf(windows, older);
        // With the top row and FromUpToDown, the oldest stays at the edge, so the older one must
        // touch the top.
        QCOMPARE(olderRect.y(), PopupLayout::edgeY(available, QStringLiteral("top"), olderRect.height()));
    }

    void slidesInOrJumps_data()
    {
        QTest::addColumn<bool>("animations");
        QTest::newRow("animated") << true;
        QTest::newRow("without animations") << false;
    }

    // An animated pop-up slides in, cut to the available area all the way;
    // without animations it is shown at its place at once.
    void slidesInOrJumps()
    {
        QFETCH(bool, animations);
        QVERIFY(start({QStringLiteral("useAnimations=%1").arg(animations ? QStringLiteral("true") : QStringLiteral("false")),
                       QStringLiteral("popupPosition=BottomRight"),
                       QStringLiteral("popupTimeout=60000")}));
        QVERIFY(client->notify(message(QStringLiteral("Slide"), QStringLiteral("Sliding"))));

        // Every geometry the pop-up is seen at, from its first appearance
        // until well after a slide would have ended.
        QVector<QRect> seen;
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer sinceShown;
        // Polls every 5 ms until one second after the first sighting, or five seconds in all if
        // nothing appears.
        while (timer.elapsed() < 5000 && (seen.isEmpty() || sinceShown.elapsed() < 1000)) {
            const Windows now = popups.list();
            // Records a geometry only when it changes, so seen.size() counts distinct positions.
            if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now.first().geometry)) {
                if (seen.isEmpty()) {
                    sinceShown.start();
                }
                seen << now.first().geometry;
            }
            QTest::qWait(5);
        }
        Windows windows;
        QVERIFY2(atRest(1, &windows), qPrintable(found));
        const QRect slot = windows.first().geometry;
        QStringList steps;
        for (const QRect &rect : qAsConst(seen)) {
            steps << QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
            // Every recorded step must lie inside the available area, including those on the way
            // in.
            QVERIFY2(available.contains(rect), qPrintable(QStringLiteral("outside the available area: ") + steps.last()));
        }
        QCOMPARE(seen.last(), slot);
        if (animations) {
            // A slide needs more than two distinct geometries and must start away from the slot;
            // without animations exactly one geometry may be seen.
            QVERIFY2(seen.size() > 2 && seen.first() != slot, qPrintable(QStringLiteral("no slide: ") + steps.join(QStringLiteral(", "))));
        } else {
            QVERIFY2(seen.size() == 1, qPrintable(QStringLiteral("moved on the way: ") + steps.join(QStringLiteral(", "))));
        }
    }

    // Five pop-ups at most for one application: the sixth takes over the
    // window of the fifth. Another application still gets a window.
    void fivePopupsPerApplication()
    {
        // popupCount 10 keeps the overall limit from capping the count before the per-application
        // limit of five does.
        QVERIFY(start({QStringLiteral("popupCount=10"), QStringLiteral("popupTimeout=60000")}));
        QVector<uint> mail;
        for (int i = 1; i <= 5; ++i) {
            mail << client->notify(message(QStringLiteral("Mail"), QStringLiteral("Message %1").arg(i)));
            // An id of 0 fails the test.
            QVERIFY(mail.last());
        }
        Windows five;
        QVERIFY2(atRest(5, &five), qPrintable(found));

        mail << client->notify(message(QStringLiteral("Mail"), QStringLiteral("Message 6")));
        QVERIFY(mail.last());
        Windows reused;
        // settleMs makes the count of five hold for a second, so a late sixth window would be
        // caught.
        QVERIFY2(atRest(5, &reused, settleMs), qPrintable(QStringLiteral("the sixth of one application takes no new window; ") + found));
        QVector<unsigned long> before;
        QVector<unsigned long> after;
        for (int i = 0; i < 5; ++i) {
            before << five.at(i).id;
            after << reused.at(i).id;
        }
        // Sorting compares the ids as sets, so a change of order is allowed but a new window is
        // not.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        QCOMPARE(after, before);

        // A different application name, so this one is not bound by Mail's five.
        QVERIFY(client->notify(message(QStringLiteral("Chat"), QStringLiteral("Another application"))));
        QVERIFY2(atRest(6), qPrintable(found));

        // The fifth has no pop-up any more, the sixth has one.
        QVERIFY(client->close(mail.at(4)));
        // The fifth's window now shows the sixth, so closing the fifth must leave six pop-ups for
        // a full settle period.
        QVERIFY2(atRest(6, nullptr, settleMs), qPrintable(QStringLiteral("closing the fifth should take away no pop-up; ") + found));
        QVERIFY(client->close(mail.at(5)));
        QVERIFY2(atRest(5), qPrintable(QStringLiteral("closing the sixth should take away its pop-up; ") + found));
    }

    // With room for three, the fourth waits until one of the three expires.
    void maximumCountQueuesTheRest()
    {
        QVERIFY(start({QStringLiteral("popupCount=3"), QStringLiteral("popupTimeout=60000")}));
        // Only the first notification gets a short timeout of 3000 ms; the others keep the 60000
        // ms default.
        const int firstTimeout = 3000;
        QVector<uint> ids;
        ids << client->notify(message(QStringLiteral("Queue"), QStringLiteral("First"), firstTimeout));
        for (const char *summary : {"Second", "Third", "Fourth"}) {
            ids << client->notify(message(QStringLiteral("Queue"), QString::fromLatin1(summary)));
        }
        QVERIFY(!ids.contains(0));
        QElapsedTimer sent;
        sent.start();
        QVERIFY2(atRest(3, nullptr, settleMs), qPrintable(QStringLiteral("three pop-ups at most; ") + found));
        // If counting took longer than the first one's life, the count of three would prove
        // nothing about queueing.
        QVERIFY2(sent.elapsed() < firstTimeout, "counting the pop-ups took longer than the first one lives");

        // The first expires about 3 s after it was shown; the fourth slides in.
        QTest::qWait(qMax(0, firstTimeout + 1000 - int(sent.elapsed())));
        // Still three: the first has gone and the queued fourth has taken its place.
        QVERIFY2(atRest(3, nullptr, settleMs), qPrintable(found));
        QVERIFY(client->close(ids.at(0)));
        // The first has already expired, so closing it must not change the count.
        QVERIFY2(atRest(3, nullptr, settleMs), qPrintable(QStringLiteral("the first pop-up should have expired; ") + found));
        QVERIFY(client->close(ids.at(3)));
        // Closing the fourth leaves only the second and third.
        QVERIFY2(atRest(2), qPrintable(QStringLiteral("the fourth notification should have a pop-up now; ") + found));
    }

    void click_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("onCloseButton");
        QTest::addColumn<bool>("invokesDefault");

        // Actions alternate between key and label; the key "default" is the one a click on the
        // card invokes.
        const QStringList withDefault {QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("other"), QStringLiteral("Other")};
        QTest::newRow("card with a default action") << withDefault << false << true;
        QTest::newRow("card without a default action") << QStringList {QStringLiteral("other"), QStringLiteral("Other")} << false << false;
        QTest::newRow("card without actions") << QStringList() << false << false;
        // Same actions as the first row, but the click lands on the close button, so no action may
        // be sent.
        QTest::newRow("close button of a card with a default action") << withDefault << true << false;
    }

    // A click on the card runs its default action and dismisses it; the close
    // button only dismisses.
    void click()
    {
        QFETCH(QStringList, actions);
        QFETCH(bool, onCloseButton);
        QFETCH(bool, invokesDefault);
        QVERIFY(start({QStringLiteral("popupTimeout=60000")}));

        NotificationClient::Message clicked = message(QStringLiteral("Clicks"), QStringLiteral("Click me"));
        clicked.actions = actions;
        const uint id = client->notify(clicked);
        QVERIFY(id);
        Windows windows;
        QVERIFY2(atRest(1, &windows), qPrintable(found));
        const QRect card = windows.first().geometry;

        // The close button sits in the card's top right corner.
        const QPoint target = onCloseButton ? QPoint(card.right() - 16, card.top() + 16) : card.center();
        QVERIFY(X11Tools::clickAt(target.x(), target.y()));
        // Reason 2 is "dismissed by the user" in the desktop notification protocol.
        QVERIFY2(client->waitForEvent(NotificationClient::closed(id, 2), 5000), qPrintable(client->events().join(QStringLiteral("; "))));
        // Gives a late ActionInvoked signal time to arrive before the events are compared.
        QTest::qWait(300);
        QStringList expected;
        if (invokesDefault) {
            expected << NotificationClient::actionInvoked(id, QStringLiteral("default"));
        }
        expected << NotificationClient::closed(id, 2);
        // The action, when expected, must come before the close, and no other events may appear.
        QCOMPARE(client->events(id), expected);
        // The clicked pop-up must be gone.
        QVERIFY2(atRest(0), qPrintable(found));
    }
};

// No GUI application object is created; pop-ups are seen through X, not through Qt windows of this
// process.
QTEST_GUILESS_MAIN(PopupsTest)
#include "tst_popups.moc"
