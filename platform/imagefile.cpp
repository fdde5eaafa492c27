#include "imagefile.h"

#include "regularfileguard.h"

#include <QImageReader>

qint64 imageFilePixelLimit()
{
    // 8192 x 8192: far beyond any icon or notification picture, and small
    // enough that decoding it cannot exhaust memory.
    return qint64(8192) * 8192;
}

QImage readImageFile(const QString &path, const QSize &boundingSize)
{
    if (path.isEmpty() || boundingSize.isEmpty()) {
        return {};
    }
    const RegularFileGuard::Scope guard;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > imageFilePixelLimit()) {
            qWarning("Refused to decode \"%s\": an image of %d x %d pixels is too large!", qPrintable(path), size.width(), size.height());
            return {};
        }
        if (size.width() > boundingSize.width() || size.height() > boundingSize.height()) {
            reader.setScaledSize(size.scaled(boundingSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > boundingSize.width() || image.height() > boundingSize.height())) {
        image = image.scaled(boundingSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}
