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

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
