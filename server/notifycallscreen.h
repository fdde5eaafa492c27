#pragma once

#include <QString>
#include <QVariantList>

// Screens every "Notify" call before the notification-manager library
// handles it.
//
// The library reads an image hint ("image-data", "image_data",
// "icon_data") field by field without checking its type: a hint of another
// shape makes the D-Bus library's argument check fail, which aborts the
// process, and fields that lie about the data give a picture of whatever
// memory follows. The screen drops each such hint, with one warning naming
// it, so that the notification arrives without the broken image.
//
// It runs as a spy of the session bus connection, which sees each incoming
// call on the main thread before the call is delivered. It replaces the
// call's arguments in place, which keeps the sender, the serial and the
// reply path of the call as they are.
namespace NotifyCallScreen {
// Starts screening the calls of this process's bus connections (once).
void install();

struct DroppedHint
{
    QString key;
    QString problem; // what the value is, for example "an image of 0 x 5 pixels"
};

// Drops the unusable image hints from the arguments of one "Notify" call and
// tells which; the arguments are unchanged when none is dropped.
QList<DroppedHint> screenArguments(QVariantList &arguments);

// Why an image hint's value cannot be used; empty when it is a usable image
// of the shape (iiibiiay).
QString imageHintProblem(const QVariant &value);
} // namespace NotifyCallScreen
