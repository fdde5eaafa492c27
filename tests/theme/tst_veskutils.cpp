/*
 * Tests the theme helpers of VeskUtils and StyleHelper under a QApplication, so the style's
 * palette is there to compare with. Each test writes the theme, palette, decoration picture or
 * locker master file it needs into a ThemeFixture, calls one helper and compares the result with
 * the row's expectation. themeWith builds the file text, and styleWindowColor gives the value
 * expected where the qt keyword applies. Tests that set SUDO_USER or PATH restore the variable
 * before comparing.
 */
#include "themefixture.h"

#include <stylehelper.h>
#include <veskutils.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStandardItemModel>
#include <QStyle>
#include <QTest>
#include <QTreeView>

namespace {
QByteArray themeWith(const QByteArray &variables)
{
    // Puts the given key lines under [Variables] after a [General] section, so
    // themeWith("TaskbarColor=qt") ends in TaskbarColor=qt and a newline.
    return QByteArrayLiteral("[General]\nName=Test\n\n[Variables]\n") + variables + '\n';
}

QString styleWindowColor()
{
    // The color that rows marked style expect: the window color of the current style's standard
    // palette.
    return QApplication::style()->standardPalette().color(QPalette::Window).name();
}
} // namespace

class VeskUtilsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backgroundColorFromTheme_data()
    {
        QTest::addColumn<QByteArray>("theme"); // empty: no theme file
        QTest::addColumn<QByteArray>("palette"); // empty: no palette file
        QTest::addColumn<QString>("decorPixel"); // empty: no decoration picture
        QTest::addColumn<QString>("expected"); // "style": the style's window color

        // A null array, so rows using it write no file.
        const QByteArray none;
        // #4d7593 is the color expected whenever nothing in the files decides.
        QTest::newRow("no theme file") << none << none << QString() << QStringLiteral("#4d7593");
        // A file that cannot be parsed counts as no file.
        QTest::newRow("garbage theme file") << QByteArrayLiteral("\x01\x02\xff[[[\n==\n") << none << QString() << QStringLiteral("#4d7593");
        QTest::newRow("no taskbar color") << themeWith("IconTheme=breeze") << none << QString() << QStringLiteral("#4d7593");
        QTest::newRow("taskbar color qt") << themeWith("TaskbarColor=qt") << none << QString() << QStringLiteral("style");
        QTest::newRow("valid taskbar color") << themeWith("TaskbarColor=#123456") << none << QString() << QStringLiteral("#123456");
        QTest::newRow("named taskbar color") << themeWith("TaskbarColor=red") << none << QString() << QStringLiteral("#ff0000");
        // Section and key names match without regard to case.
        QTest::newRow("keys without regard to case") << QByteArrayLiteral("[variables]\ntaskbarcolor=#123456\n") << none << QString()
                                                     << QStringLiteral("#123456");
        // An invalid taskbar color falls to the palette's PrimaryColor, expected at two thirds of
        // each channel: 0x33, 0x66 and 0x99 become 0x22, 0x44 and 0x66.
        QTest::newRow("invalid color, palette primary")
            << themeWith("TaskbarColor=nonsense") << themeWith("PrimaryColor=#336699") << QString() << QStringLiteral("#224466");
        QTest::newRow("invalid color, palette qt in capitals")
            << themeWith("TaskbarColor=nonsense") << themeWith("PrimaryColor=QT") << QString() << QStringLiteral("style");
        // An invalid PrimaryColor gives the style color, whereas a missing palette file or an
        // empty value gives #4d7593.
        QTest::newRow("invalid color, invalid palette primary")
            << themeWith("TaskbarColor=nonsense") << themeWith("PrimaryColor=nonsense") << QString() << QStringLiteral("style");
        QTest::newRow("invalid color, no palette file") << themeWith("TaskbarColor=nonsense") << none << QString() << QStringLiteral("#4d7593");
        QTest::newRow("invalid color, empty palette primary")
            << themeWith("TaskbarColor=nonsense") << themeWith("PrimaryColor=") << QString() << QStringLiteral("#4d7593");
        // A picture for the DecorTheme wins over a valid TaskbarColor, and its top-left pixel is
        // the expected color.
        QTest::newRow("decoration picture") << themeWith("DecorTheme=Blue\nTaskbarColor=#123456") << none << QStringLiteral("#102030")
                                            << QStringLiteral("#102030");
        // When DecorTheme names a theme that has no picture, even the valid TaskbarColor is not
        // used.
        QTest::newRow("decoration without picture") << themeWith("DecorTheme=Missing\nTaskbarColor=#123456") << none << QString() << QStringLiteral("#4d7593");
    }

    void backgroundColorFromTheme()
    {
        QFETCH(QByteArray, theme);
        QFETCH(QByteArray, palette);
        QFETCH(QString, decorPixel);
        QFETCH(QString, expected);

        ThemeFixture fixture;
        if (!theme.isEmpty()) {
            QVERIFY(writeFile(fixture.themeFile(), theme));
        }
        if (!palette.isEmpty()) {
            QVERIFY(writeFile(fixture.paletteFile(), palette));
        }
        // Writes a 4x4 white XPM whose top-left pixel has the row's color, at the place the
        // fixture gives for the Blue decoration.
        if (!decorPixel.isEmpty()) {
            const QString picture = fixture.decorationPicture(QStringLiteral("Blue"));
            // QImage::save does not create folders, so the picture's folder is made first.
            QVERIFY(QDir().mkpath(QFileInfo(picture).absolutePath()));
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::white);
            image.setPixelColor(0, 0, QColor(decorPixel));
            QVERIFY(image.save(picture, "XPM"));
        }
        // Resolved here because the style is known only at run time.
        if (expected == QLatin1String("style")) {
            expected = styleWindowColor();
        }
        QCOMPARE(VeskUtils::backgroundColorFromTheme().name(), expected);
    }

    void genColorTheme_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hover");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("nonInteractive");
        QTest::addColumn<QString>("placeHolder");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("pressed");

        // Each row gives a TaskbarColor and the colors expected from it. In every row the border
        // equals the text color, and the selection color also serves as the element hover color.
        QTest::newRow("bright") << "#f5f5f5"
                                << "#000000"
                                << "#000000"
                                << "#dcdcdc"
                                << "#000000"
                                << "#000000"
                                << "#000000"
                                << "#ababab";
        // With white text the non-interactive and placeholder colors are grays, while with black
        // text they stay black.
        QTest::newRow("dark") << "#2d2d2d"
                              << "#ffffff"
                              << "#ffffff"
                              << "#464646"
                              << "#d4d4d4"
                              << "#aaaaaa"
                              << "#ffffff"
                              << "#1f1f1f";
        // White text on another background hovers in the inverse color; the
        // selection is the base highlight made lighter.
        QTest::newRow("default blue") << "#4d7593"
                                      << "#ffffff"
                                      << "#000000"
                                      << "#69a0c7"
                                      << "#d4d4d4"
                                      << "#aaaaaa"
                                      << "#ffffff"
                                      << "#315066";
        // Black text on another light background keeps the text color on hover.
        QTest::newRow("light gray-blue") << "#c0d0e0"
                                         << "#000000"
                                         << "#000000"
                                         << "#f1f8ff"
                                         << "#000000"
                                         << "#000000"
                                         << "#000000"
                                         << "#84909c";
    }

    void genColorTheme()
    {
        QFETCH(QString, background);
        QFETCH(QString, text);
        QFETCH(QString, hover);
        QFETCH(QString, selection);
        QFETCH(QString, nonInteractive);
        QFETCH(QString, placeHolder);
        QFETCH(QString, border);
        QFETCH(QString, pressed);

        ThemeFixture fixture;
        // genColorTheme reads the background from the theme file written here.
        QVERIFY(writeFile(fixture.themeFile(), themeWith("TaskbarColor=" + background.toLatin1())));
        const VeskColorTheme theme = VeskUtils::genColorTheme();
        QCOMPARE(theme.backgroundColor(), background);
        // Building the theme is expected to set StyleHelper's base color to that background as
        // well.
        QCOMPARE(StyleHelper::baseColor().name(), background);
        QCOMPARE(theme.textColor(), text);
        QCOMPARE(theme.textDetailsColor(), text);
        // A black-text theme is one whose text color is black.
        QCOMPARE(theme.blackTextTheme(), text == QLatin1String("#000000"));
        QCOMPARE(theme.textHoverColor(), hover);
        QCOMPARE(theme.elementSelectionColor(), selection);
        QCOMPARE(theme.elementHoverColor(), selection);
        QCOMPARE(theme.textNonInteractiveColor(), nonInteractive);
        QCOMPARE(theme.textPlaceHolderColor(), placeHolder);
        QCOMPARE(theme.separatorColor(), border);
        QCOMPARE(theme.buttonBorderColor(), border);
        QCOMPARE(theme.buttonPressedColor(), pressed);
        // None of these backgrounds inverts the tray icon.
        QVERIFY(!theme.invertColorForTrayIcon());
        // The notification colors are expected to stay the same whatever the background.
        QCOMPARE(theme.criticalNotificationsColor(), QStringLiteral("#ee4d4d"));
        QCOMPARE(theme.nonCriticalNotificationsColor(), QStringLiteral("#e9e9e9"));
    }

    void lockerList_data()
    {
        QTest::addColumn<QByteArray>("theme"); // null: no theme file
        QTest::addColumn<QByteArray>("master"); // null: no master file; "folder": a folder in its place
        QTest::addColumn<bool>("banned");
        const QByteArray none;
        // Colon-separated program names; this list includes vesk-notifications and notListed does
        // not.
        const QByteArray listed = themeWith("LockerOnTopList=a:vesk-notifications:");
        const QByteArray notListed = themeWith("LockerOnTopList=a:");
        QTest::newRow("no theme file") << none << none << true;
        QTest::newRow("no list") << themeWith("IconTheme=breeze") << none << true;
        QTest::newRow("empty list") << themeWith("LockerOnTopList=") << none << true;
        // An entry must match whole, so vesk-notifications-x does not count.
        QTest::newRow("other programs") << themeWith("LockerOnTopList=a:b:vesk-notifications-x:") << none << true;
        QTest::newRow("listed") << listed << none << false;
        // Blanks around an entry are ignored.
        QTest::newRow("listed with blanks") << themeWith("LockerOnTopList=a: vesk-notifications :b") << none << false;
        // The quotes enclose the whole value, colon included, and are expected to be dropped.
        QTest::newRow("listed in quotes") << themeWith("LockerOnTopList=\"vesk-notifications:\"") << none << false;
        // A readable master file decides, whatever the user's theme says.
        QTest::newRow("master lists it") << notListed << listed << false;
        QTest::newRow("master does not list it") << listed << notListed << true;
        QTest::newRow("master without list") << listed << themeWith("IconTheme=breeze") << true;
        // A folder at the master file's path cannot be read as a file, so the user's theme decides
        // again.
        QTest::newRow("master unreadable, theme lists it") << listed << QByteArrayLiteral("folder") << false;
        QTest::newRow("master unreadable, theme does not") << notListed << QByteArrayLiteral("folder") << true;
    }

    void lockerList()
    {
        QFETCH(QByteArray, theme);
        QFETCH(QByteArray, master);
        QFETCH(bool, banned);
        ThemeFixture fixture;
        if (!theme.isNull()) {
            QVERIFY(writeFile(fixture.themeFile(), theme));
        }
        // The folder marker becomes a directory at the master path instead of file contents.
        if (master == "folder") {
            QVERIFY(QDir().mkpath(fixture.lockerMasterFile()));
        } else if (!master.isNull()) {
            QVERIFY(writeFile(fixture.lockerMasterFile(), master));
        }
        // banned is true unless the deciding file lists vesk-notifications.
        QCOMPARE(VeskUtils::isVeskNotificationsBanOnLockScreen(), banned);
    }

    void iconTheme_data()
    {
        QTest::addColumn<QByteArray>("theme"); // null: no theme file
        QTest::addColumn<QString>("expected");
        QTest::newRow("named") << themeWith("IconTheme=foo") << QStringLiteral("foo");
        // An empty value counts as no value.
        QTest::newRow("empty value") << themeWith("IconTheme=") << QStringLiteral("before");
        QTest::newRow("no key") << themeWith("TaskbarColor=#123456") << QStringLiteral("before");
        QTest::newRow("no theme file") << QByteArray() << QStringLiteral("before");
    }

    void iconTheme()
    {
        QFETCH(QByteArray, theme);
        QFETCH(QString, expected);
        ThemeFixture fixture;
        if (!theme.isNull()) {
            QVERIFY(writeFile(fixture.themeFile(), theme));
        }
        // A known starting name shows whether the call changed it; rows without a usable IconTheme
        // expect it unchanged.
        QIcon::setThemeName(QStringLiteral("before"));
        VeskUtils::setCurrentVeskIconTheme();
        QCOMPARE(QIcon::themeName(), expected);
    }

    void themePaths()
    {
        ThemeFixture fixture;
        // Without a DecorTheme the list holds the palette file, then the theme file. Naming a
        // decoration adds its picture last.
        QCOMPARE(VeskUtils::themePaths(), (QStringList {fixture.paletteFile(), fixture.themeFile()}));
        QVERIFY(writeFile(fixture.themeFile(), themeWith("DecorTheme=Blue")));
        QCOMPARE(VeskUtils::themePaths(), (QStringList {fixture.paletteFile(), fixture.themeFile(), fixture.decorationPicture(QStringLiteral("Blue"))}));
    }

    void sudoUserHome_data()
    {
        QTest::addColumn<QByteArray>("user"); // null: unset
        QTest::addColumn<QString>("home");
        QTest::newRow("unset") << QByteArray() << QString();
        // A user name with no account gives no home.
        QTest::newRow("unknown user") << QByteArrayLiteral("no-such-user-here") << QString();
        // Root's home counts only where this process may read it.
        const QFileInfo rootHome(QStringLiteral("/root"));
        // The expected home depends on whether this process can read /root, so the row fits the
        // machine it runs on.
        QTest::newRow("root") << QByteArrayLiteral("root") << (rootHome.isReadable() ? rootHome.canonicalFilePath() : QString());
    }

    void sudoUserHome()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, home);
        ThemeFixture fixture;
        if (!user.isNull()) {
            qputenv("SUDO_USER", user);
        }
        const QString result = VeskUtils::sudoUserHomeDir();
        const QString theme = VeskUtils::themeFileName();
        // Unset before comparing, since a failing QCOMPARE returns at once and would leave
        // SUDO_USER set for later tests.
        qunsetenv("SUDO_USER");
        QCOMPARE(result, home);
        // The theme files of a sudo caller are those in the caller's home.
        QCOMPARE(theme, (home.isEmpty() ? fixture.themeDir() : home + QStringLiteral("/.vesk/theme")) + QStringLiteral("/current.themerc"));
    }

    void integrityLevel_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no program
        QTest::addColumn<uint>("level");
        QTest::newRow("no program") << QByteArray() << 0u;
        // The script exits 3 unless its only argument is -i, so level 3 needs ilevel to pass -i.
        // The blanks around the number are dropped.
        QTest::newRow("level with blanks") << QByteArrayLiteral("[ \"$*\" = \"-i\" ] || exit 3\necho '  3 '\n") << 3u;
        // A nonzero exit gives 0 even after 5 was printed, as does death by a signal.
        QTest::newRow("failure") << QByteArrayLiteral("echo 5\nexit 1\n") << 0u;
        QTest::newRow("killed") << QByteArrayLiteral("echo 5\nkill -KILL $$\n") << 0u;
        // Output that is not a non-negative number gives 0.
        QTest::newRow("no number") << QByteArrayLiteral("echo high\n") << 0u;
        QTest::newRow("negative") << QByteArrayLiteral("echo -2\n") << 0u;
    }

    void integrityLevel()
    {
        QFETCH(QByteArray, script);
        QFETCH(uint, level);
        QTemporaryDir bin;
        if (!script.isEmpty()) {
            // Named qmx-id and placed in a temporary folder that PATH searches first.
            const QString program = bin.path() + QStringLiteral("/qmx-id");
            QVERIFY(writeFile(program, "#!/bin/sh\n" + script));
            // Owner read, write and execute, so it can run through its #!/bin/sh line.
            QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
        const uint result = VeskUtils::ilevel();
        // Restored before comparing, so a failure cannot leave PATH changed.
        qputenv("PATH", oldPath);
        QCOMPARE(result, level);
    }

    void iteratePostOrder()
    {
        QStandardItemModel model;
        // The tree is a with children a1 and a2, a2 with child a2x, then b.
        auto *a = new QStandardItem(QStringLiteral("a"));
        auto *a2 = new QStandardItem(QStringLiteral("a2"));
        a->appendRow(new QStandardItem(QStringLiteral("a1")));
        a->appendRow(a2);
        a2->appendRow(new QStandardItem(QStringLiteral("a2x")));
        model.appendRow(a);
        model.appendRow(new QStandardItem(QStringLiteral("b")));

        QStringList visits;
        VeskUtils::iterate(QModelIndex(), &model, [&visits](const QModelIndex &index, int depth) {
            visits << index.data().toString() + QLatin1Char('@') + QString::number(depth);
        });
        // Children come before their parent, and top-level items are at depth 1.
        QCOMPARE(visits, (QStringList {"a1@2", "a2x@3", "a2@2", "a@1", "b@1"}));

        // The view walk starts at the view's root, which itself is not visited.
        QTreeView view;
        view.setModel(&model);
        // With a as the view's root, a itself is left out and its children are at depth 1.
        view.setRootIndex(model.indexFromItem(a));
        visits.clear();
        VeskUtils::iterate(&view,
                           [&visits](const QModelIndex &index, int depth) { visits << index.data().toString() + QLatin1Char('@') + QString::number(depth); });
        QCOMPARE(visits, (QStringList {"a1@1", "a2x@2", "a2@1"}));
    }

    void fixSize_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // fixSize bounds the value to 250 through 600: 100 rises to 250, 300 stays, and 900 falls
        // to 600.
        QTest::newRow("below") << 100 << 250;
        QTest::newRow("inside") << 300 << 300;
        QTest::newRow("above") << 900 << 600;
    }

    void fixSize()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QCOMPARE(VeskUtils::fixSize(value, 250, 600), expected);
    }

    void lighterAndDarker()
    {
        // Lightness is 0.5 and alpha 0.25; two steps of 0.1 give 0.7, while hue and alpha stay.
        const QColor half = QColor::fromHslF(0.5, 0.5, 0.5, 0.25);
        QVERIFY(qAbs(StyleHelper::colorLigher(half, 0.1, 2).lightnessF() - 0.7) < 0.001);
        QVERIFY(qAbs(StyleHelper::colorLigher(half, 0.1, 2).alphaF() - 0.25) < 0.001);
        QVERIFY(qAbs(StyleHelper::colorLigher(half, 0.1, 2).hslHueF() - half.hslHueF()) < 0.001);
        // The lightness is first clamped to [min, max], the result to [0, 1].
        QVERIFY(qAbs(StyleHelper::colorLigher(half, 0.1, 2, 0.0, 0.3).lightnessF() - 0.5) < 0.001);
        // 0.5 plus 5 times 0.2 is 1.5, clamped to 1.
        QVERIFY(qAbs(StyleHelper::colorLigher(half, 0.2, 5).lightnessF() - 1.0) < 0.001);
        QVERIFY(qAbs(StyleHelper::colorDarker(half, 0.1, 2).lightnessF() - 0.3) < 0.001);
        // 0.5 minus 5 times 0.2 is clamped to 0.
        QVERIFY(qAbs(StyleHelper::colorDarker(half, 0.2, 5).lightnessF() - 0.0) < 0.001);
    }

    void fontScaled()
    {
        QFont pixelFont;
        pixelFont.setPixelSize(10);
        // Pixel sizes scale in pixels: 10 times 1.5 is 15.
        QCOMPARE(StyleHelper::fontScaled(pixelFont, 1.5).pixelSize(), 15);
        QFont pointFont;
        pointFont.setPointSize(10);
        // 10 points times 1.25 is 12.5, rounded to 13.
        QCOMPARE(StyleHelper::fontScaled(pointFont, 1.25).pointSize(), 13);
    }
};

// With the widgets module in use, QTEST_MAIN builds a QApplication, which the style-based rows
// need.
QTEST_MAIN(VeskUtilsTest)

#include "tst_veskutils.moc"
