#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads an image file named by a notification or found in the user's
// folders, for display at most boundingSize (keeping the aspect ratio).
//
// The file is opened under the regular-file guard, so a FIFO or a device
// gives a null image instead of a hang; an image larger than the bounds is
// decoded at the bounds where the format allows it, and one that claims
// more than imageFilePixelLimit() pixels is not decoded at all.
QImage readImageFile(const QString &path, const QSize &boundingSize);

qint64 imageFilePixelLimit();
