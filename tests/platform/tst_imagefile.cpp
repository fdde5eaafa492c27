/*
 * Tests readImageFile, which takes a path and display bounds. Paths that are not regular files
 * must return a null image within two seconds. Stored pictures must come back scaled to fit the
 * bounds with their aspect kept. A graymap header that claims a huge size, and an icon file, must
 * each be refused with a warning. The cases share one temporary folder, and initTestCase makes a
 * FIFO in it before any data function builds its rows.
 */
#include "imagefile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Reading images named by notifications: a file that is not regular never
// blocks, and a picture is decoded no larger than it is shown.
class ImageFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void notRegularFilesGiveNothingAtOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("FIFO") << m_dir.filePath(QStringLiteral("fifo.png"));
        QTest::newRow("FIFO behind a suffix") << m_dir.filePath(QStringLiteral("fifo"));
        QTest::newRow("character device") << QStringLiteral("/dev/zero");
        QTest::newRow("folder") << m_dir.path();
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.png"));
    }
    void notRegularFilesGiveNothingAtOnce()
    {
        QFETCH(QString, path);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(readImageFile(path, QSize(64, 64)).isNull());
        // A blocking open or read on the FIFO or on /dev/zero would hang or run on, so the
        // two-second bound is what shows the file was never read.
        QVERIFY(elapsed.elapsed() < 2000);
    }

    void picturesAreDecodedWithinTheirBounds_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("bounds");
        QTest::addColumn<QSize>("read");
        QTest::newRow("small stays") << QSize(20, 10) << QSize(64, 64) << QSize(20, 10);
        // Fitting 400 x 100 into 64 x 64 scales by 64/400, which gives 64 x 16 with the aspect
        // ratio kept.
        QTest::newRow("wide shrinks") << QSize(400, 100) << QSize(64, 64) << QSize(64, 16);
        QTest::newRow("tall shrinks") << QSize(100, 400) << QSize(64, 64) << QSize(16, 64);
        // Scaling 1000 x 5 by 64/1000 gives a height of 0.32, and the expected size keeps it at 1
        // pixel instead of letting it fall to zero.
        QTest::newRow("sliver keeps a pixel") << QSize(1000, 5) << QSize(64, 64) << QSize(64, 1);
    }
    void picturesAreDecodedWithinTheirBounds()
    {
        QFETCH(QSize, stored);
        QFETCH(QSize, bounds);
        QFETCH(QSize, read);
        QImage image(stored, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = m_dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(image.save(path));
        QCOMPARE(readImageFile(path, bounds).size(), read);
    }

    // A small file that claims a huge picture is not decoded.
    void hugeClaimsAreRefused()
    {
        // A graymap header claiming 20000 x 20000 pixels, and no pixels.
        const QByteArray header("P5\n20000 20000\n255\n");
        const QString path = m_dir.filePath(QStringLiteral("claims.pgm"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(header);
        file.close();
        // The expected warning names the claimed size, which is read from the header alone, since
        // the file holds no pixels.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("20000 x 20000 pixels")));
        QVERIFY(readImageFile(path, QSize(64, 64)).isNull());
    }

    // An icon file states the size of an entry, not of the picture inside it.
    void iconFilesAreRefused()
    {
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        const QString path = m_dir.filePath(QStringLiteral("icon.ico"));
        QVERIFY(icon.save(path, "ICO"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("format ico")));
        QVERIFY(readImageFile(path, QSize(64, 64)).isNull());
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // This runs before the data functions, so the FIFO row names a FIFO that already exists,
        // with owner-only access.
        QCOMPARE(mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo.png"))).constData(), 0600), 0);
    }

private:
    // All cases share this folder, and each row of the picture test overwrites picture.png.
    QTemporaryDir m_dir;
};

QTEST_MAIN(ImageFileTest)
#include "tst_imagefile.moc"
