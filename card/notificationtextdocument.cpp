/*
 * Serves a card's text document: an image comes only from an absolute local path, read through
 * readImageFile() within maximumPictureSize(), and every other resource loads nothing. A new
 * loaded key, or forgetting, also clears the recorded bounds, so a shortening is never reused for
 * other content.
 */
#include "notificationtextdocument.h"

#include <imagefile.h>

#include <QImage>
#include <QUrl>

NotificationTextDocument::NotificationTextDocument(QObject *parent)
    : QTextDocument(parent)
{
}

QSize NotificationTextDocument::maximumPictureSize()
{
    return QSize(256, 256);
}

QVariant NotificationTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource) {
        return {};
    }
    // A file: URL gives its local path and a URL without a scheme is taken as a path; any other
    // scheme yields an empty path, which the absolute-path check below rejects.
    const QString path = name.isLocalFile() ? name.toLocalFile() : (name.scheme().isEmpty() ? name.path() : QString());
    if (!path.startsWith(QLatin1Char('/'))) {
        return {};
    }
    const QImage picture = readImageFile(path, maximumPictureSize());
    return picture.isNull() ? QVariant() : QVariant(picture);
}

QString NotificationTextDocument::loadedKey() const
{
    return m_loadedKey;
}

void NotificationTextDocument::setLoadedKey(const QString &key)
{
    m_loadedKey = key;
    m_shortenedFor.clear();
}

QString NotificationTextDocument::shortenedFor() const
{
    return m_shortenedFor;
}

void NotificationTextDocument::setShortenedFor(const QString &bounds)
{
    m_shortenedFor = bounds;
}

void NotificationTextDocument::forgetLoaded()
{
    m_loadedKey.clear();
    m_shortenedFor.clear();
}
