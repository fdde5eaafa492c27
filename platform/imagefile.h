#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads an image file named by a notification or found in the user's
// folders, for display at most boundingSize (keeping the aspect ratio).
//
// The file is opened under the regular-file guard, so a FIFO or a device
// gives a null image instead of a hang; an image larger than the bounds is
// decoded at the bounds where the format allows it, and one that
// imageFileProblem() refuses is not decoded at all.
QImage readImageFile(const QString &path, const QSize &boundingSize);

qint64 imageFilePixelLimit();

// Why the picture in a file cannot be decoded at a bounded cost; empty when
// it can. A format whose header states the size that is decoded must not
// state more than imageFilePixelLimit() pixels; an SVG drawing must be
// plain (not compressed) and of at most 512 KiB, since its cost is its
// parsing; other formats (an icon file, for one, states the size of an
// entry, not of the picture inside it) are refused.
QString imageFileProblem(const QString &path);
