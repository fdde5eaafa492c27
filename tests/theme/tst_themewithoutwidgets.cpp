/*
 * Checks that, without a widget application, the theme cases that would take the style's window
 * color give the start color #4d7593 instead, with one data row for each way of reaching the
 * style.
 */
#include "themefixture.h"

#include <veskutils.h>

#include <QTest>

// The theme colors in a program without a widget application, which has no
// widget style to ask.
class ThemeWithoutWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void styleColorKeepsTheStartColor_data()
    {
        QTest::addColumn<QByteArray>("palette"); // empty: no palette file
        QTest::newRow("taskbar color qt") << QByteArray();
        QTest::newRow("palette qt") << QByteArrayLiteral("[Variables]\nPrimaryColor=qt\n");
        QTest::newRow("invalid palette primary") << QByteArrayLiteral("[Variables]\nPrimaryColor=nonsense\n");
    }

    void styleColorKeepsTheStartColor()
    {
        QFETCH(QByteArray, palette);
        ThemeFixture fixture;
        // With no palette file the theme itself says qt; otherwise the theme's color is invalid
        // and the palette's PrimaryColor decides.
        const QByteArray taskbarColor = palette.isEmpty() ? "qt" : "nonsense";
        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=" + taskbarColor + '\n'));
        if (!palette.isEmpty()) {
            QVERIFY(writeFile(fixture.paletteFile(), palette));
        }
        QCOMPARE(VeskUtils::backgroundColorFromTheme().name(), QStringLiteral("#4d7593"));
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, so no widget style exists to ask.
QTEST_GUILESS_MAIN(ThemeWithoutWidgetsTest)

#include "tst_themewithoutwidgets.moc"
