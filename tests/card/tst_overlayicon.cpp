#include "themefixture.h"

#include <overlayicon.h>
#include <settings.h>

#include <QPixmap>
#include <QTest>

#include <cmath>

namespace {
// The icon drawn by QIcon's own pixmap path.
QImage render(int counter, int size, bool alignRight = false, const QIcon &base = QIcon())
{
    return QIcon(new OverlayIcon(base, counter, alignRight)).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool isBadgeColor(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) > 200 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += test(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The ink of the image, in pixels of full opacity.
double ink(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(image.pixel(x, y)) / 255.0;
        }
    }
    return sum;
}

// Makes the color theme one with black (or white) text.
void useTheme(ThemeFixture &fixture, bool blackText)
{
    const QByteArray color = blackText ? "#f5f5f5" : "#2d2d2d";
    QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=" + color + '\n'));
    Settings::instance()->updateColorTheme();
    QCOMPARE(Settings::instance()->colorTheme().blackTextTheme(), blackText);
}
} // namespace

class OverlayIconTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void badgeInItsCorner_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("alignRight");
        for (int size : {16, 22, 32, 64}) {
            QTest::addRow("%d px, left", size) << size << false;
            QTest::addRow("%d px, right", size) << size << true;
        }
    }

    // The badge is a circle of width / 2.1 in its top corner, one pixel off
    // the edges; nothing of it shows in the other top corner.
    void badgeInItsCorner()
    {
        QFETCH(int, size);
        QFETCH(bool, alignRight);

        const QImage image = render(3, size, alignRight);
        const int side = static_cast<int>(size / 2.1);
        const QRect left(1, 1, side, side);
        const QRect right(size - 1 - side, 1, side, side);
        const QRect badge = alignRight ? right : left;
        const QRect other = alignRight ? left : right;

        // At least a row's worth of badge, around the digit.
        QVERIFY(countPixels(image, badge, isBadgeColor) >= side);
        QCOMPARE(countPixels(image, other, isBadgeColor), 0);
        // The badge reaches its corner's edges, but not the far half of the icon.
        const int edge = alignRight ? badge.right() - 1 : badge.left();
        QVERIFY(countPixels(image, QRect(edge, badge.top(), 2, side), isBadgeColor) > 0);
        QCOMPARE(countPixels(image, QRect(0, side + 2, size, size - side - 2), [](QRgb pixel) { return qAlpha(pixel) > 0; }), 0);
    }

    void counterText_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("sameAs");
        QTest::addColumn<bool>("same");
        QTest::newRow("12 shows 9+") << 12 << 10 << true;
        QTest::newRow("1000 shows 9+") << 1000 << 10 << true;
        QTest::newRow("9 is itself") << 9 << 10 << false;
        QTest::newRow("digits differ") << 1 << 7 << false;
    }

    void counterText()
    {
        QFETCH(int, counter);
        QFETCH(int, sameAs);
        QFETCH(bool, same);
        for (int size : {22, 64}) {
            QCOMPARE(render(counter, size) == render(sameAs, size), same);
        }
    }

    // Icons up to 29 pixels wide write the counter in the smaller font.
    void smallIconsUseTheSmallFont()
    {
        const auto textHeight = [](int size) {
            const QImage image = render(8, size);
            int top = size;
            int bottom = -1;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    if (qAlpha(pixel) == 255 && qGreen(pixel) > 200 && qBlue(pixel) > 200) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            return bottom - top + 1;
        };
        QVERIFY(textHeight(29) > 0);
        QVERIFY(textHeight(29) < textHeight(30));
    }

    void strokeForNoCounter_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("blackText");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("width");

        const QColor white(Qt::white);
        const QColor dark(0x45, 0x45, 0x45);
        QTest::newRow("white theme, 64 px") << 0 << 64 << false << white << 2;
        QTest::newRow("white theme, 16 px") << 0 << 16 << false << white << 2;
        QTest::newRow("black theme, 64 px") << 0 << 64 << true << dark << 3;
        QTest::newRow("black theme, 30 px") << 0 << 30 << true << dark << 3;
        QTest::newRow("black theme, 29 px: thin") << 0 << 29 << true << dark << 2;
        QTest::newRow("negative counter") << -4 << 32 << true << dark << 3;
    }

    // A counter below one draws a stroke from the bottom-left to the
    // top-right corner in the theme's color, and no badge.
    void strokeForNoCounter()
    {
        QFETCH(int, counter);
        QFETCH(int, size);
        QFETCH(bool, blackText);
        QFETCH(QColor, color);
        QFETCH(int, width);

        ThemeFixture fixture;
        useTheme(fixture, blackText);
        const QImage image = render(counter, size);

        QCOMPARE(countPixels(image, image.rect(), isBadgeColor), 0);
        const QRgb onStroke = image.pixel(size / 4, size - 2 - size / 4);
        QCOMPARE(qAlpha(onStroke), 255);
        QCOMPARE(QColor(onStroke).rgb(), color.rgb());
        QCOMPARE(qAlpha(image.pixel(size / 4, size / 4)), 0);
        QCOMPARE(qAlpha(image.pixel(size - 1 - size / 4, size - 1 - size / 4)), 0);
        // The ink of a stroke is its width times its length.
        const double measured = ink(image) / (std::sqrt(2.0) * size);
        QVERIFY2(std::abs(measured - width) < 0.4, qPrintable(QString::number(measured)));
    }

    // QIcon's pixmap shows the base icon, and is transparent where neither
    // the base icon nor the badge is drawn.
    void pixmapOnTransparency()
    {
        QPixmap blue(32, 32);
        blue.fill(Qt::blue);
        QCOMPARE(render(3, 32, false, QIcon(blue)).pixel(30, 30), QColor(Qt::blue).rgb());
        QCOMPARE(qAlpha(render(3, 32).pixel(30, 30)), 0);
        QVERIFY(QIcon(new OverlayIcon(QIcon(), 3)).pixmap(QSize(0, 0)).isNull());
    }

    void cloneKeepsIconAndCounterButNotTheSide()
    {
        QPixmap blue(32, 32);
        blue.fill(Qt::blue);
        const OverlayIcon original(QIcon(blue), 5, true);
        const QIcon copy(original.clone());
        QCOMPARE(copy.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), render(5, 32, false, QIcon(blue)));
    }
};

QTEST_MAIN(OverlayIconTest)

#include "tst_overlayicon.moc"
