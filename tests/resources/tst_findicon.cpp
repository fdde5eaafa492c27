#include <resources.h>
#include <testfiles.h>

#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
QByteArray svgSquare(const QColor &color)
{
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\"><rect width=\"32\" height=\"32\" fill=\"") +
        color.name().toLatin1() + QByteArrayLiteral("\"/></svg>\n");
}

// The color at the middle of the icon's picture; invalid for a null icon.
QColor iconColor(const QIcon &icon)
{
    if (icon.isNull()) {
        return {};
    }
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

// Looking an application's icon up by name in the user's own icon folders:
// files directly in them first, then their icon themes; names that are not
// plain file names, and files that are not regular, give nothing.
//
// The home directory is read on the first lookup, so one temporary home for
// the whole test holds every case, each under names of its own.
class FindIconTest : public QObject
{
    Q_OBJECT

    QString localIcons() const { return m_home.path() + QStringLiteral("/.local/share/icons/"); }
    QString dotIcons() const { return m_home.path() + QStringLiteral("/.icons/"); }

    bool writePicture(const QString &path, const QColor &color, const QSize &size = QSize(32, 32))
    {
        if (path.endsWith(QLatin1String(".svg"))) {
            return writeFile(path, svgSquare(color));
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        return image.save(path);
    }

    // A theme folder with the given index.theme under `iconsDir`.
    bool writeTheme(const QString &iconsDir, const QString &theme, const QByteArray &index)
    {
        return writeFile(iconsDir + theme + QStringLiteral("/index.theme"), index);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));

        QVERIFY(writeTheme(localIcons(),
                           QStringLiteral("Local"),
                           "[Icon Theme]\nName=Local\nDirectories=16x16/apps,48x48/apps,../../outside\n\n"
                           "[16x16/apps]\nSize=16\n\n[48x48/apps]\nSize=48\n"));
        QVERIFY(writeTheme(dotIcons(), QStringLiteral("Dot"), "[Icon Theme]\nName=Dot\nDirectories=apps\n\n[apps]\nSize=32\n"));
        // A theme whose description is not a file: searching it must not block.
        QVERIFY(QDir().mkpath(localIcons() + QStringLiteral("Blocking")));
        QCOMPARE(mkfifo(QFile::encodeName(localIcons() + QStringLiteral("Blocking/index.theme")).constData(), 0600), 0);
        QVERIFY(writePicture(localIcons() + QStringLiteral("Blocking/apps/blocking.png"), Qt::red));
    }

    void passesAndOrder_data()
    {
        QTest::addColumn<QStringList>("files"); // relative to the home; "red:" etc. set the color
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("expected"); // invalid: a null icon

        const QColor red(Qt::red), green(QStringLiteral("green")), blue(Qt::blue), none;
        QTest::newRow("SVG directly in .icons, first pass") << QStringList {QStringLiteral("green:.icons/svgonly.svg")} << QStringLiteral("svgonly") << green;
        QTest::newRow("only in a theme under .local/share/icons, second pass")
            << QStringList {QStringLiteral("blue:.local/share/icons/Local/48x48/apps/themedonly.png")} << QStringLiteral("themedonly") << blue;
        QTest::newRow("only in a theme under .icons") << QStringList {QStringLiteral("blue:.icons/Dot/apps/dotthemed.xpm")} << QStringLiteral("dotthemed")
                                                      << blue;
        QTest::newRow("files before themes") << QStringList {QStringLiteral("blue:.local/share/icons/Local/48x48/apps/both.png"),
                                                             QStringLiteral("red:.icons/both.png")}
                                             << QStringLiteral("both") << red;
        QTest::newRow(".local/share/icons before .icons")
            << QStringList {QStringLiteral("red:.icons/order.png"), QStringLiteral("green:.local/share/icons/order.svg")} << QStringLiteral("order") << green;
        QTest::newRow("png before xpm before svg") << QStringList {QStringLiteral("blue:.icons/ext.svg"),
                                                                   QStringLiteral("green:.icons/ext.xpm"),
                                                                   QStringLiteral("red:.icons/ext.png")}
                                                   << QStringLiteral("ext") << red;
        QTest::newRow("xpm before svg") << QStringList {QStringLiteral("blue:.icons/ext2.svg"), QStringLiteral("green:.icons/ext2.xpm")}
                                        << QStringLiteral("ext2") << green;
        QTest::newRow("a broken png gives way to the next candidate")
            << QStringList {QStringLiteral("text:.icons/broken.png"), QStringLiteral("blue:.icons/broken.svg")} << QStringLiteral("broken") << blue;
        QTest::newRow("theme directories in the listed order") << QStringList {QStringLiteral("red:.local/share/icons/Local/48x48/apps/listed.png"),
                                                                               QStringLiteral("green:.local/share/icons/Local/16x16/apps/listed.png")}
                                                               << QStringLiteral("listed") << green;
        QTest::newRow("a folder without index.theme is no theme")
            << QStringList {QStringLiteral("red:.local/share/icons/NoIndex/apps/noindex.png")} << QStringLiteral("noindex") << none;
        QTest::newRow("a theme directory outside the theme is not searched")
            << QStringList {QStringLiteral("red:.local/share/outside/outside.png")} << QStringLiteral("outside") << none;
        QTest::newRow("nested folders of .icons are not searched as files")
            << QStringList {QStringLiteral("red:.icons/sub/nested.png")} << QStringLiteral("nested") << none;
        QTest::newRow("nothing found") << QStringList() << QStringLiteral("missing") << none;
        QTest::newRow("no name") << QStringList() << QString() << none;
    }

    void passesAndOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        QFETCH(QColor, expected);
        for (const QString &file : qAsConst(files)) {
            const int colon = file.indexOf(QLatin1Char(':'));
            const QString color = file.left(colon);
            const QString path = m_home.path() + QLatin1Char('/') + file.mid(colon + 1);
            if (color == QLatin1String("text")) {
                QVERIFY(writeFile(path, "not a picture\n"));
            } else {
                QVERIFY(writePicture(path, QColor(color)));
            }
        }
        QCOMPARE(iconColor(Resources::findIcon(name)), expected);
    }

    // A theme icon comes at the size of the theme directory that holds it,
    // and a large file is decoded no larger than an icon is shown.
    void picturesAreReadWithinBounds()
    {
        QVERIFY(writePicture(localIcons() + QStringLiteral("Local/16x16/apps/sized.png"), Qt::red, QSize(64, 64)));
        QCOMPARE(Resources::findIcon(QStringLiteral("sized")).availableSizes(), QList<QSize> {QSize(16, 16)});

        QVERIFY(writePicture(dotIcons() + QStringLiteral("large.png"), Qt::red, QSize(2048, 1024)));
        QCOMPARE(Resources::findIcon(QStringLiteral("large")).availableSizes(), QList<QSize> {QSize(256, 128)});

        // A small file claiming a huge picture is not decoded at all.
        QVERIFY(writeFile(dotIcons() + QStringLiteral("huge.png"), QByteArray("P5\n20000 20000\n255\n")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("20000 x 20000 pixels")));
        QVERIFY(Resources::findIcon(QStringLiteral("huge")).isNull());
    }

    void namesThatAreNotPlainGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../.icons/svgonly");
        QTest::newRow("two dots") << QStringLiteral("..");
        QTest::newRow("absolute path") << m_home.path() + QStringLiteral("/.icons/svgonly");
        QTest::newRow("path into a theme") << QStringLiteral("Local/48x48/apps/themedonly");
        QTest::newRow("NUL") << QStringLiteral("svgonly") + QChar(0) + QStringLiteral("x");
        QTest::newRow("absurdly long") << QString(5000, QLatin1Char('a'));
    }

    void namesThatAreNotPlainGiveNothing()
    {
        QFETCH(QString, name);
        // Something these names could reach if they were taken as paths.
        QVERIFY(writePicture(dotIcons() + QStringLiteral("svgonly.svg"), QColor(QStringLiteral("green"))));
        QVERIFY(writePicture(localIcons() + QStringLiteral("Local/48x48/apps/themedonly.png"), Qt::blue));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a plain icon name")));
        QVERIFY(Resources::findIcon(name).isNull());
    }

    // A FIFO named like a candidate, directly in a folder or in a theme, is
    // passed over at once; so is the theme whose description is a FIFO.
    void fifosDoNotBlock()
    {
        QCOMPARE(mkfifo(QFile::encodeName(dotIcons() + QStringLiteral("fifo.png")).constData(), 0600), 0);
        QVERIFY(writePicture(dotIcons() + QStringLiteral("fifo.svg"), QColor(QStringLiteral("green"))));
        QVERIFY(QDir().mkpath(localIcons() + QStringLiteral("Local/48x48/apps")));
        QCOMPARE(mkfifo(QFile::encodeName(localIcons() + QStringLiteral("Local/48x48/apps/themedfifo.png")).constData(), 0600), 0);

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(iconColor(Resources::findIcon(QStringLiteral("fifo"))), QColor(QColor(QStringLiteral("green"))));
        QVERIFY(Resources::findIcon(QStringLiteral("themedfifo")).isNull());
        QVERIFY(Resources::findIcon(QStringLiteral("blocking")).isNull());
        QVERIFY(elapsed.elapsed() < 5000);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(FindIconTest)
#include "tst_findicon.moc"
