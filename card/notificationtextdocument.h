#pragma once

#include <QTextDocument>

// The text document of a card's summary and body.
//
// A body may show pictures from local files (<img src="file:...">), and the
// sender chooses the file: a FIFO or a device would block a plain document
// for ever, and a huge picture would be decoded whole. This document reads
// pictures through readImageFile() (regular files only, decoded at most at
// maximumPictureSize()) and loads no other resources.
class NotificationTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit NotificationTextDocument(QObject *parent = nullptr);

    static QSize maximumPictureSize();

    // What the card loaded into the document, so that painting and mouse
    // handling, which prepare it again and again, reload it only when it
    // changes; and, when it was shortened to fit, for which width and height.
    QString loadedKey() const;
    void setLoadedKey(const QString &key);
    QString shortenedFor() const;
    void setShortenedFor(const QString &bounds);
    // Forgets what was loaded: the next preparation loads anew.
    void forgetLoaded();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString m_loadedKey;
    QString m_shortenedFor;
};
