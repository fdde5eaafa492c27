/*
 * Checks the placement arithmetic for notification pop-ups: which corner or edge the column uses,
 * which way it stacks, how wide and high a pop-up may be, which rectangle each pop-up gets, where
 * it starts and ends when sliding on or off the screen, and how many fit. Each test passes plain
 * numbers and rectangles to a free function of PopupPlacement and compares the result with
 * hand-worked values, so no window or settings object is needed. Columns of entries are built from
 * short strings by column().
 */
#include <popupplacement.h>

#include <QTest>

// Qt::Alignment is a QFlags type; declaring it as a metatype lets it serve as a QTest data column
// and be read back with QFETCH.
Q_DECLARE_METATYPE(Qt::Alignment)

using namespace PopupPlacement;

namespace {
const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
const Qt::Alignment topCenter = Qt::AlignHCenter | Qt::AlignTop;
const Qt::Alignment topRight = Qt::AlignRight | Qt::AlignTop;
const Qt::Alignment bottomLeft = Qt::AlignLeft | Qt::AlignBottom;
const Qt::Alignment bottomCenter = Qt::AlignHCenter | Qt::AlignBottom;
const Qt::Alignment bottomRight = Qt::AlignRight | Qt::AlignBottom;

// A column of pop-ups in stacking order: "100" is a pop-up 100 pixels high,
// "-100" one the locked screen hides, "E400/100" the expanded one (400 high,
// 100 when collapsed). Every pop-up is 300 pixels wide.
QVector<Entry> column(const QStringList &notation)
{
    QVector<Entry> entries;
    for (QString item : notation) {
        Entry entry;
        // A leading '-' marks a hidden entry and a leading 'E' the expanded one; both are read
        // before the markers are stripped.
        entry.shown = !item.startsWith(QLatin1Char('-'));
        entry.expanded = item.startsWith(QLatin1Char('E'));
        // After stripping, "E400/100" becomes "400/100": the first section gives the height 400,
        // the second the collapsed height 100.
        item.remove(QLatin1Char('-')).remove(QLatin1Char('E'));
        entry.size = QSize(300, item.section(QLatin1Char('/'), 0, 0).toInt());
        // Without a slash the second section is empty and toInt gives 0, so only entries written
        // with a slash carry a collapsed height.
        entry.collapsedHeight = item.section(QLatin1Char('/'), 1, 1).toInt();
        entries.append(entry);
    }
    return entries;
}
} // namespace

// Where pop-ups go, from the settings and the screen alone.
class PopupPlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void location_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("lockScreenPosition");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("trayTopRight");
        QTest::addColumn<Qt::Alignment>("expected");
        // Position 0 follows the tray: top right when the tray sits at the top right, bottom right
        // otherwise. Positions 1 to 6 name fixed places from top left to bottom right, and any
        // other value falls back to bottom right.
        QTest::newRow("close to a tray at the top right") << false << 6 << 0 << true << topRight;
        QTest::newRow("close to a tray elsewhere or none") << false << 1 << 0 << false << bottomRight;
        QTest::newRow("top left") << false << 0 << 1 << true << topLeft;
        QTest::newRow("top center") << false << 0 << 2 << false << topCenter;
        QTest::newRow("top right") << false << 0 << 3 << false << topRight;
        QTest::newRow("bottom left") << false << 0 << 4 << false << bottomLeft;
        QTest::newRow("bottom center") << false << 0 << 5 << false << bottomCenter;
        QTest::newRow("bottom right") << false << 0 << 6 << true << bottomRight;
        QTest::newRow("unknown value") << false << 0 << 42 << false << bottomRight;
        // When locked, only the lock-screen position counts and the shared position and tray are
        // ignored; there 0 means top right, and an unknown value again gives bottom right.
        QTest::newRow("locked 0 is top right, not the tray") << true << 0 << 0 << false << topRight;
        QTest::newRow("locked 3") << true << 3 << 1 << false << topRight;
        QTest::newRow("locked 1 wins over the shared position") << true << 1 << 6 << false << topLeft;
        QTest::newRow("locked 5") << true << 5 << 1 << true << bottomCenter;
        QTest::newRow("locked unknown") << true << -3 << 1 << true << bottomRight;
    }
    void location()
    {
        QFETCH(bool, locked);
        QFETCH(int, lockScreenPosition);
        QFETCH(int, position);
        QFETCH(bool, trayTopRight);
        QFETCH(Qt::Alignment, expected);
        QCOMPARE(PopupPlacement::location(locked, lockScreenPosition, position, trayTopRight), expected);
    }

    void direction_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("position");
        QTest::addColumn<Qt::Alignment>("location");
        QTest::addColumn<int>("expected");
        // The locked screen's direction is 1, the shared one 0.
        QTest::newRow("locked") << true << 6 << bottomRight << 1;
        // Only placement beside the tray takes the direction from the location: at the bottom edge
        // the column grows up (0), at the top edge down (1).
        QTest::newRow("a fixed corner takes the shared direction") << false << 3 << topRight << 0;
        QTest::newRow("by the tray at the bottom stacks upward") << false << 0 << bottomRight << 0;
        QTest::newRow("by the tray at the top stacks downward") << false << 0 << topRight << 1;
    }
    void direction()
    {
        QFETCH(bool, locked);
        QFETCH(int, position);
        QFETCH(Qt::Alignment, location);
        QFETCH(int, expected);
        // The second and fourth arguments are the locked and shared directions, 1 and 0, so the
        // result shows which one was chosen.
        QCOMPARE(PopupPlacement::direction(locked, 1, position, 0, location), expected);
    }

    void width_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("expected");
        // With margin 20, minimum 250, maximum 600 and factor 1.3, 1920 gives 362 and 1923 gives
        // 363, so a fractional width is rounded rather than cut off.
        QTest::newRow("a fifth less the margins") << 1920 << false << 362;
        QTest::newRow("rounded half up") << 1923 << false << 363;
        QTest::newRow("never below the minimum") << 1000 << false << 250;
        QTest::newRow("never above the maximum") << 4000 << false << 600;
        QTest::newRow("expanded is wider") << 1920 << true << 470;
        // 4000 expanded gives 780, the maximum 600 times 1.3, and 500 expanded gives 325, the
        // minimum 250 times 1.3.
        QTest::newRow("expanded may pass the maximum") << 4000 << true << 780;
        QTest::newRow("expanded stays on the screen") << 500 << true << 325;
        // Below the minimum the available width wins: 200 gives 200, not 250.
        QTest::newRow("never wider than a tiny screen") << 200 << false << 200;
    }
    void width()
    {
        QFETCH(int, available);
        QFETCH(bool, expanded);
        QFETCH(int, expected);
        QCOMPARE(popupWidth(available, 20, 250, 600, 1.3, expanded), expected);
    }

    void height()
    {
        // A wanted height of 2000 in a 1080 area yields 1058, 22 pixels less than the area; 20 is
        // raised to the one-line minimum 40.
        QCOMPARE(popupHeight(120, 40, 1080), 120);
        QCOMPARE(popupHeight(20, 40, 1080), 40);
        QCOMPARE(popupHeight(2000, 40, 1080), 1058);
        // Never higher than the area, even below one line.
        QCOMPARE(popupHeight(120, 40, 30), 8);
    }

    void slot_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<Qt::Alignment>("location");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("self");
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        const QStringList two {QStringLiteral("100"), QStringLiteral("150")};
        // The natural directions: the oldest next to the edge.
        QTest::newRow("bottom right, first") << screen << bottomRight << 0 << 5 << two << 0 << 0 << QRect(1609, 969, 300, 100);
        QTest::newRow("bottom right, second above") << screen << bottomRight << 0 << 5 << two << 1 << 1 << QRect(1609, 809, 300, 150);
        QTest::newRow("bottom left") << screen << bottomLeft << 0 << 5 << two << 0 << 0 << QRect(11, 969, 300, 100);
        QTest::newRow("bottom center") << screen << bottomCenter << 0 << 5 << two << 1 << 1 << QRect(809, 809, 300, 150);
        QTest::newRow("top left, first") << screen << topLeft << 1 << 5 << two << 0 << 0 << QRect(11, 11, 300, 100);
        // Stacking down from the top: the second starts at 11 + 100 + 10 = 121.
        QTest::newRow("top left, second below") << screen << topLeft << 1 << 5 << two << 1 << 1 << QRect(11, 121, 300, 150);
        QTest::newRow("top center") << screen << topCenter << 1 << 5 << two << 0 << 0 << QRect(809, 11, 300, 100);
        // Margins count from the available area, not the screen: y = 40 + 11 + 100 + 10 = 161, and
        // the right edge 100 + 1820 = 1920 gives x 1609 again.
        QTest::newRow("top right on a shifted area") << QRect(100, 40, 1820, 1040) << topRight << 1 << 5 << two << 1 << 1 << QRect(1609, 161, 300, 150);
        // The reversed directions: the block stays at the edge, the newest nearest to it.
        QTest::newRow("bottom, from up to down: oldest on top") << screen << bottomRight << 1 << 5 << two << 0 << 0 << QRect(1609, 809, 300, 100);
        QTest::newRow("bottom, from up to down: newest lowest") << screen << bottomRight << 1 << 5 << two << 1 << 1 << QRect(1609, 919, 300, 150);
        // Reversed at the top, the newest (150 high) takes y 11 and the oldest follows at 11 + 150
        // + 10 = 171.
        QTest::newRow("top, from down to up: oldest lowest") << screen << topRight << 0 << 5 << two << 0 << 0 << QRect(1609, 171, 300, 100);
        QTest::newRow("top, from down to up: newest on top") << screen << topRight << 0 << 5 << two << 1 << 1 << QRect(1609, 11, 300, 150);
        // With a limit of 1 only the first entry forms the block, so it ends at the bottom margin
        // at 969; a limit of 0 counts every entry.
        QTest::newRow("reversed block counts only the first N") << screen << bottomRight << 1 << 1 << two << 0 << 0 << QRect(1609, 969, 300, 100);
        QTest::newRow("reversed block without a limit") << screen << bottomRight << 1 << 0 << two << 1 << 1 << QRect(1609, 919, 300, 150);
        // As many as fit (maximum count 0) on a low screen.
        const QRect low(0, 0, 1920, 500);
        const QStringList five {QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100")};
        // Five 100-pixel pop-ups in a 500-pixel area step by 110 from 389: 389, 279, 169, 59. The
        // fifth would start at −51, so without a limit it gets an empty rectangle, while an
        // explicit limit of 5 places it anyway.
        QTest::newRow("fourth still fits") << low << bottomRight << 0 << 0 << five << 3 << 3 << QRect(1609, 59, 300, 100);
        QTest::newRow("fifth does not fit") << low << bottomRight << 0 << 0 << five << 4 << 4 << QRect();
        QTest::newRow("fifth fits with a limit") << low << bottomRight << 0 << 5 << five << 4 << 4 << QRect(1609, -51, 300, 100);
        // The expanded pop-up shrinks to the room left.
        const QStringList expanded {QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("E400/100")};
        // The expanded third entry gets the room between the top margin and 10 pixels before the
        // second slot: 11 to 269, height 258; stacking from the top, its band runs from 231 to
        // 489.
        QTest::newRow("expanded shrinks, bottom kept") << low << bottomRight << 0 << 0 << expanded << 2 << 2 << QRect(1609, 11, 300, 258);
        QTest::newRow("expanded shrinks, top kept") << low << topRight << 1 << 0 << expanded << 2 << 2 << QRect(1609, 231, 300, 258);
        const QStringList cramped {QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("E400/200")};
        // Three slots leave 11 to 159, only 148 pixels, less than the collapsed height 200, so the
        // expanded pop-up gets no slot.
        QTest::newRow("no room beyond its collapsed height") << low << bottomRight << 0 << 0 << cramped << 3 << 3 << QRect();
        // Pop-ups the locked screen hides take no slot.
        const QStringList hidden {QStringLiteral("-100"), QStringLiteral("100"), QStringLiteral("150")};
        // self is the entry's place in the list and index its slot: the hidden first entry is
        // skipped, so entry 1 takes slot 0 and entry 2 slot 1. An entry past the end of the list
        // gets an empty rectangle.
        QTest::newRow("after a hidden one, first slot") << screen << bottomRight << 0 << 5 << hidden << 1 << 0 << QRect(1609, 969, 300, 100);
        QTest::newRow("after a hidden one, second slot") << screen << bottomRight << 0 << 5 << hidden << 2 << 1 << QRect(1609, 809, 300, 150);
        QTest::newRow("not listed") << screen << bottomRight << 0 << 5 << two << 2 << 0 << QRect();
    }
    void slot()
    {
        QFETCH(QRect, available);
        QFETCH(Qt::Alignment, location);
        QFETCH(int, direction);
        QFETCH(int, maxCount);
        QFETCH(QStringList, entries);
        QFETCH(int, self);
        QFETCH(int, index);
        QFETCH(QRect, expected);
        // slotGeometry takes the slot index before the entry's own position.
        QCOMPARE(slotGeometry(available, location, direction, maxCount, index, self, column(entries)), expected);
    }

    void offScreen_data()
    {
        QTest::addColumn<Qt::Alignment>("location");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QRect>("initial");
        QTest::addColumn<QRect>("finite");
        const QRect rect(1609, 969, 300, 100);
        // Start rectangles lie just past the side the location points to (x 1932 on the right,
        // −311 on the left, above or below for centred ones); end rectangles leave vertically by
        // direction: 0 below at 1080 + 11 = 1091, 1 above at −100 − 11 = −111.
        QTest::newRow("right slides in from the right") << bottomRight << 0 << QRect(1932, 969, 300, 100) << QRect(1609, 1091, 300, 100);
        QTest::newRow("left slides in from the left") << topLeft << 1 << QRect(-311, 969, 300, 100) << QRect(1609, -111, 300, 100);
        QTest::newRow("top center from above") << topCenter << 1 << QRect(1609, -111, 300, 100) << QRect(1609, -111, 300, 100);
        QTest::newRow("bottom center from below") << bottomCenter << 0 << QRect(1609, 1091, 300, 100) << QRect(1609, 1091, 300, 100);
        // An unknown direction leaves the rectangle in place, which is why the check below demands
        // an off-screen end only for 0 and 1.
        QTest::newRow("unknown direction stays") << bottomRight << 7 << QRect(1932, 969, 300, 100) << rect;
    }
    void offScreen()
    {
        QFETCH(Qt::Alignment, location);
        QFETCH(int, direction);
        QFETCH(QRect, initial);
        QFETCH(QRect, finite);
        const QRect screen(0, 0, 1920, 1080);
        const QRect rect(1609, 969, 300, 100);
        QCOMPARE(initialGeometry(screen, location, rect), initial);
        QCOMPARE(finiteGeometry(screen, direction, rect), finite);
        QVERIFY(!screen.intersects(initial));
        if (direction == 0 || direction == 1) {
            QVERIFY(!screen.intersects(finite));
        }
    }

    void maxCount()
    {
        // A 1080-high area holds 9 pop-ups of 100; an area exactly 100 high holds none, and
        // neither does an empty rectangle.
        QCOMPARE(maxCountByHeight(QRect(0, 0, 1920, 1080), 100), 9);
        QCOMPARE(maxCountByHeight(QRect(0, 0, 1920, 100), 100), 0);
        QCOMPARE(maxCountByHeight(QRect(), 100), 0);
    }
};

QTEST_GUILESS_MAIN(PopupPlacementTest)
#include "tst_popupplacement.moc"
