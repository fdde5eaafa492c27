/*
 * Checks CounterPushButton's defaults, that its setters signal only real changes, and where and
 * whether it paints its counter badge. The painting tests use ButtonFixture, which sets a bright
 * theme, one 12 px font and a fixed 300×40 size so pixel positions can be predicted. badgeLeft
 * then grabs the button and scans the middle pixel row right of the centred caption for the badge
 * fill color. That color is derived from the theme's text color through StyleHelper::colorLigher.
 */
#include "themefixture.h"

#include <counterpushbutton.h>
#include <settings.h>
#include <stylehelper.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QtMath>

namespace {
// The "Clear all" button in a fixed font and size, painted with a theme of
// black text on a bright background.
class ButtonFixture
{
public:
    ButtonFixture()
    {
        // The theme file is written before updateColorTheme is asked to reload, so the color theme
        // read in badgeLeft follows this file.
        writeFile(theme.themeFile(), "[Variables]\nTaskbarColor=#f5f5f5\n");
        Settings::instance()->updateColorTheme();
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        button.setFont(font);
        // The counter shares the caption's font, so the badge geometry depends on the one 12 px
        // font only.
        button.setCounterFont(font);
        button.setText(QStringLiteral("Clear all"));
        // With a fixed 300 px width the caption is centred on x = 150, which is the 150 in
        // badge()'s expected value.
        button.setFixedSize(300, 40);
    }

    // The first column right of the caption that holds the badge's fill
    // color in the button's middle row, or -1.
    int badgeLeft()
    {
        const QImage image = button.grab().toImage();
        // Half the width plus half the caption's advance, plus one, is the first column past the
        // caption. For a caption 54 px wide this gives 150 + 27 + 1 = 178.
        const int captionEnd = image.width() / 2 + QFontMetrics(button.font()).horizontalAdvance(button.text()) / 2 + 1;
        const QColor fill = StyleHelper::colorLigher(QColor(Settings::instance()->colorTheme().textColor()), 0.06, 1, 0.1, 0.9);
        for (int x = captionEnd; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, image.height() / 2);
            // Each channel may differ by up to 7, so anti-aliasing and rounding in the fill still
            // match.
            if (qAbs(pixel.red() - fill.red()) < 8 && qAbs(pixel.green() - fill.green()) < 8 && qAbs(pixel.blue() - fill.blue()) < 8) {
                return x;
            }
        }
        // No matching column means no badge; the hidden row of badge() expects exactly this.
        return -1;
    }

    ThemeFixture theme;
    CounterPushButton button;
};
} // namespace

class CounterPushButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fixed style keeps the grabbed pixels independent of the machine's default style.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void startsHiddenAtZeroInTheButtonFont()
    {
        CounterPushButton button;
        QCOMPARE(button.count(), 0);
        QVERIFY(!button.isCounterVisible());
        // With no counter font set, the counter uses the button's own font.
        QCOMPARE(button.counterFont(), button.font());
    }

    // Setters emit their signal once per change, and not for the same value.
    void settersSignalChangesOnly()
    {
        CounterPushButton button;
        QSignalSpy counts(&button, &CounterPushButton::countChanged);
        QSignalSpy visibility(&button, &CounterPushButton::isCounterVisibleChanged);

        button.setCount(5);
        // A second call with the same value must not add a signal; the spies count two changes per
        // property.
        button.setCount(5);
        button.setCount(0);
        button.setCounterVisible(true);
        button.setCounterVisible(true);
        button.setCounterVisible(false);

        QCOMPARE(counts.count(), 2);
        QCOMPARE(counts.at(0).at(0).toInt(), 5);
        QCOMPARE(counts.at(1).at(0).toInt(), 0);
        QCOMPARE(visibility.count(), 2);
        QCOMPARE(visibility.at(0).at(0).toBool(), true);
        QCOMPARE(visibility.at(1).at(0).toBool(), false);

        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(20);
        button.setCounterFont(font);
        QCOMPARE(button.counterFont(), font);
    }

    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible") << 7 << true;
        // A zero count is still painted when visible, so this row expects a badge position like
        // the first.
        QTest::newRow("zero, visible") << 0 << true;
        QTest::newRow("hidden") << 7 << false;
    }

    // A visible counter is a badge that starts one letter's width right of
    // the centred caption; a hidden one is not painted.
    void badge()
    {
        QFETCH(int, count);
        QFETCH(bool, visible);

        ButtonFixture fixture;
        fixture.button.setCount(count);
        fixture.button.setCounterVisible(visible);
        if (!visible) {
            QCOMPARE(fixture.badgeLeft(), -1);
            return;
        }
        const QFontMetrics metrics(fixture.button.font());
        // The badge should start at the caption's right edge plus one 'X' advance. With an 'X' of
        // 8 px and a caption of 54 px: ceil(8 + 150 + 27) = 185.
        const int expected = qCeil(metrics.horizontalAdvance(QLatin1Char('X')) + 150 + metrics.horizontalAdvance(fixture.button.text()) * 0.5);
        // One pixel of slack covers the rounding from qCeil and the +1 in captionEnd.
        QVERIFY(qAbs(fixture.badgeLeft() - expected) <= 1);
    }

    // A longer number makes a wider badge.
    void badgeGrowsWithTheNumber()
    {
        ButtonFixture fixture;
        fixture.button.setCounterVisible(true);
        fixture.button.setCount(7);
        const QImage one = fixture.button.grab().toImage();
        fixture.button.setCount(12345);
        const QImage five = fixture.button.grab().toImage();
        const int row = one.height() / 2;
        // The background is sampled 4 px in from the right edge. The rightmost column in the right
        // half that differs from it is taken as the badge's right end, or -1 if none differs.
        const auto lastBadgeColumn = [row](const QImage &image) {
            const QColor background = image.pixelColor(image.width() - 4, row);
            int last = -1;
            for (int x = image.width() / 2; x < image.width() - 4; ++x) {
                if (image.pixelColor(x, row) != background) {
                    last = x;
                }
            }
            return last;
        };
        // Going from one digit to five must move the badge's right end by more than 20 px.
        QVERIFY(lastBadgeColumn(five) > lastBadgeColumn(one) + 20);
    }
};

QTEST_MAIN(CounterPushButtonTest)

#include "tst_counterpushbutton.moc"
