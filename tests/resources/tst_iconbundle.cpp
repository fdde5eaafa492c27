/*
 * Checks the icons compiled into the program's resources. The ":/icons" tree must hold exactly the
 * black and white glyph sets, each with the application icon and every action icon, plus the red
 * set's application icon, all in each of the nine sizes. Each picture must be square at its stated
 * size, with transparent corners and ink only in its set's colors. The tray and do-not-disturb
 * alert icon maps must keep their entries apart. bundlePath builds every resource path the checks
 * compare or load, and inkColors with isRed judge a picture's colors.
 */
#include <resources.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {
// Both the tree listing and the picture checks loop over these sizes, so adding one here requires
// a picture of that size for every icon of every set.
const QList<int> sizes = {16, 22, 32, 48, 64, 96, 128, 192, 256};
// The order matters: picturesAreSizedAndColored expects dark ink for index 0 and light ink for
// index 1.
const QStringList glyphSets = {QStringLiteral("vesk-morvel-flat-black"), QStringLiteral("vesk-morvel-flat-white")};
// Only the application icon is expected in this set; it has no action icons in the tree or in the
// picture rows.
const QString redSet = QStringLiteral("vesk-morvel-flat-red");
const QString appIcon = QStringLiteral("apps/vesk-notifications.png");
// Nine action icons, each expected in both glyph sets at every size.
const QStringList actionIcons = {
    QStringLiteral("actions/vesk-notifications-window-close.png"),
    QStringLiteral("actions/vesk-notifications-arrow-back.png"),
    QStringLiteral("actions/vesk-notifications-list-clear.png"),
    QStringLiteral("actions/vesk-notifications-settings.png"),
    QStringLiteral("actions/media-playback-pause.png"),
    QStringLiteral("actions/media-playback-start.png"),
    QStringLiteral("actions/process-stop.png"),
    QStringLiteral("actions/arrow-up.png"),
    QStringLiteral("actions/arrow-down.png"),
};

// Because %2 occurs twice, the size fills both width and height. For example, redSet, 22 and
// appIcon give ":/icons/vesk-morvel-flat-red/22x22/apps/vesk-notifications.png".
QString bundlePath(const QString &set, int size, const QString &subPath)
{
    return QStringLiteral(":/icons/%1/%2x%2/%3").arg(set).arg(size).arg(subPath);
}

// The colors a picture is drawn in, as its fully or nearly opaque pixels show them.
QList<QColor> inkColors(const QImage &image)
{
    QList<QColor> colors;
    // Converting to ARGB32 gives every stored format an alpha value that pixelColor can read the
    // same way.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor color = argb.pixelColor(x, y);
            // The 200 threshold leaves out faint edge pixels, so only solid ink is judged by the
            // lightness and red checks.
            if (color.alpha() >= 200) {
                colors.append(color);
            }
        }
    }
    return colors;
}

bool isRed(const QColor &color)
{
    // A strong red such as (200, 30, 30) passes. White (255, 255, 255) fails on green and blue, so
    // the outline and the fill are told apart.
    return color.red() > 150 && color.green() < 100 && color.blue() < 100;
}
} // namespace

// The icons compiled into the program: the full tree in every size, each
// picture of its stated size in its set's colors.
class IconBundleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing in this test has used Resources yet, and the test registers no
    // bundle: the icons are there because the library's static initialisation
    // registered them before main() ran.
    void initTestCase() { QVERIFY(QFile::exists(bundlePath(glyphSets.first(), 16, appIcon))); }

    // Per size the expected list holds 2 sets × (1 application icon + 9 actions) plus the red
    // application icon, which is 21 paths. Over the nine sizes that gives 189.
    void treeHoldsTheSetsAndNothingElse()
    {
        QStringList expected;
        for (int size : sizes) {
            for (const QString &set : glyphSets) {
                expected.append(bundlePath(set, size, appIcon));
                for (const QString &action : actionIcons) {
                    expected.append(bundlePath(set, size, action));
                }
            }
            expected.append(bundlePath(redSet, size, appIcon));
        }
        QStringList found;
        // QDirIterator yields paths starting with ":/icons/", so they compare directly with those
        // built by bundlePath.
        QDirIterator files(QStringLiteral(":/icons"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            found.append(files.next());
        }
        // Sorting both lists removes any dependence on iteration order. Then every extra or
        // missing file shows as a mismatch.
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
    }

    // There is one row per set and icon. The sizes are looped inside the test, so a single row
    // covers all nine pictures of an icon.
    void picturesAreSizedAndColored_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("subPath");
        for (const QString &set : glyphSets) {
            for (const QString &subPath : QStringList(appIcon) + actionIcons) {
                QTest::addRow("%s %s", qPrintable(set), qPrintable(subPath)) << set << subPath;
            }
        }
        QTest::addRow("%s %s", qPrintable(redSet), qPrintable(appIcon)) << redSet << appIcon;
    }

    void picturesAreSizedAndColored()
    {
        QFETCH(QString, set);
        QFETCH(QString, subPath);
        for (int size : sizes) {
            const QString path = bundlePath(set, size, subPath);
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), QSize(size, size));
            // A glyph on a transparent ground, never touching the corners.
            QVERIFY(image.hasAlphaChannel());
            // Two opposite corners are checked: at size 16 these are (0,0) and (15,15).
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);

            const QList<QColor> ink = inkColors(image);
            QVERIFY2(!ink.isEmpty(), qPrintable(path));
            // Any set other than the two glyph sets is the red set, which is handled in the last
            // branch.
            if (set == glyphSets.at(0)) {
                QVERIFY2(std::all_of(ink.cbegin(), ink.cend(), [](const QColor &c) { return c.lightness() < 64; }), qPrintable(path));
            } else if (set == glyphSets.at(1)) {
                QVERIFY2(std::all_of(ink.cbegin(), ink.cend(), [](const QColor &c) { return c.lightness() > 224; }), qPrintable(path));
            } else {
                // White outline and red inside, for red backgrounds.
                QVERIFY2(std::any_of(ink.cbegin(), ink.cend(), [](const QColor &c) { return c.lightness() > 224; }), qPrintable(path));
                // The red set needs both kinds of ink somewhere in the picture, unlike the glyph
                // sets, where every ink pixel must pass.
                QVERIFY2(std::any_of(ink.cbegin(), ink.cend(), &isRed), qPrintable(path));
            }
        }
    }

    void alertMapsInsertReplaceAndClear()
    {
        // There must be ten alert types, in ascending order, from TrayAlertIcon1 to
        // TrayAlertIcon9Plus.
        const QList<Resources::TrayAlertIconType> types = Resources::trayAlertIconTypes();
        QCOMPARE(types.size(), 10);
        QCOMPARE(types.first(), Resources::TrayAlertIcon1);
        QCOMPARE(types.last(), Resources::TrayAlertIcon9Plus);
        QVERIFY(std::is_sorted(types.cbegin(), types.cend()));

        // The pixmaps are tiny and single-colored, so the pixel at (0,0), read back at 4 pixels,
        // shows which icon a map holds.
        QPixmap red(4, 4);
        red.fill(Qt::red);
        QPixmap blue(4, 4);
        blue.fill(Qt::blue);
        Resources::setTrayIconAlert(Resources::TrayAlertIcon3, QIcon(red));
        // The second set for the same type replaces the first, so blue must come back. The red set
        // into the do-not-disturb map under the same type shows the two maps are separate.
        Resources::setTrayIconAlert(Resources::TrayAlertIcon3, QIcon(blue));
        Resources::setDoNotDisturbIconAlert(Resources::TrayAlertIcon3, QIcon(red));
        QCOMPARE(Resources::trayIconAlert(Resources::TrayAlertIcon3).pixmap(4).toImage().pixelColor(0, 0), QColor(Qt::blue));
        // A type that was never set gives a null icon.
        QVERIFY(Resources::trayIconAlert(Resources::TrayAlertIcon4).isNull());

        // Each map is emptied on its own.
        Resources::clearTrayIconAlerts();
        QVERIFY(Resources::trayIconAlert(Resources::TrayAlertIcon3).isNull());
        QCOMPARE(Resources::doNotDisturbIconAlert(Resources::TrayAlertIcon3).pixmap(4).toImage().pixelColor(0, 0), QColor(Qt::red));
        Resources::clearDoNotDisturbIconAlerts();
        QVERIFY(Resources::doNotDisturbIconAlert(Resources::TrayAlertIcon3).isNull());
    }
};

QTEST_MAIN(IconBundleTest)
#include "tst_iconbundle.moc"
