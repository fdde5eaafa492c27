/*
 * Loads pictures for display under a pixel budget: imageFileProblem() opens the file under the
 * regular-file guard and judges it from its header alone, and readImageFile() decodes only files
 * it clears, at most at the bounding size.
 */
#include "imagefile.h"

#include "regularfileguard.h"

#include <QFileInfo>
#include <QImageReader>

qint64 imageFilePixelLimit()
{
    // 4096 x 4096: far beyond any icon or notification picture, and decoded
    // in a fraction of a second.
    return qint64(4096) * 4096;
}

QString imageFileProblem(const QString &path)
{
    // Formats whose reader reports the decoded size before decoding; any format outside this list
    // is refused.
    static const QList<QByteArray> statedSizeFormats {"png", "jpeg", "jpg", "gif", "bmp", "xpm", "xbm", "pbm", "pgm", "ppm", "webp"};
    const qint64 svgSizeLimit = 512 * 1024;
    // The guard scope nests, so when readImageFile() already holds one, this only deepens the
    // thread's count.
    const RegularFileGuard::Scope guard;
    QImageReader reader(path);
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        return {};
    }
    if (format == "svg") {
        const qint64 size = QFileInfo(path).size();
        return size > svgSizeLimit ? QStringLiteral("an SVG drawing of %1 bytes").arg(size) : QString();
    }
    if (!statedSizeFormats.contains(format)) {
        return QStringLiteral("a picture in the format %1, whose size cannot be checked before decoding").arg(QString::fromLatin1(format));
    }
    const QSize size = reader.size();
    // An invalid size is refused too; 5000 x 4000 is 20,000,000 pixels, above 16,777,216, so it is
    // refused.
    if (!size.isValid() || qint64(size.width()) * size.height() > imageFilePixelLimit()) {
        return QStringLiteral("a picture of %1 x %2 pixels").arg(size.width()).arg(size.height());
    }
    return {};
}

QImage readImageFile(const QString &path, const QSize &boundingSize)
{
    if (path.isEmpty() || boundingSize.isEmpty()) {
        return {};
    }
    // Held across both the check and the decode, so every open of the path in between stays
    // guarded.
    const RegularFileGuard::Scope guard;
    const QString problem = imageFileProblem(path);
    if (!problem.isEmpty()) {
        qWarning("Refused to decode \"%s\": it is %s!", qPrintable(path), qPrintable(problem));
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > boundingSize.width() || size.height() > boundingSize.height()) {
            // Example: 1000 x 500 into 200 x 200 gives 200 x 100; expandedTo keeps an extreme
            // shape such as 10000 x 1 from scaling to zero height.
            reader.setScaledSize(size.scaled(boundingSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    // Scales again when the reader ignored the scaled size.
    if (!image.isNull() && (image.width() > boundingSize.width() || image.height() > boundingSize.height())) {
        image = image.scaled(boundingSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}
