#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// Screens the "Notify" and "Inhibit" calls of applications before the
// notification-manager library handles them, and drops what the library
// cannot take safely, with one warning for each thing dropped:
// - image hints ("image-data", "image_data", "icon_data") of another shape
//   than (iiibiiay), or whose fields lie about their data: the library
//   reads them field by field without checking the type, and a failed check
//   of the D-Bus library aborts the process, while a short data block leaves
//   rows of the picture uninitialised;
// - sound hints of another type than text ("sound-name", "sound-file") or a
//   truth value ("suppress-sound"), and "Inhibit" hints that are not plain
//   values: a file descriptor kept with them holds an open file;
// - an icon or image path naming something other than a picture the library
//   can decode at a bounded cost (imageFileProblem()), which it would decode
//   whole: the path itself and the paths with an image suffix added, which
//   the library tries when the first fails to open. Each is pinned
//   (RegularFileGuard::pin) to the file it names, so it cannot be swapped or
//   rewritten before the library opens it.
//
// It runs as a spy of the bus connection, which sees each incoming call on
// the main thread before the call is delivered. It replaces the call's
// arguments in place (a copy of a QDBusMessage shares, and Qt 5 does not
// detach, its arguments), which keeps the sender, the serial and the reply
// path of the call as they are.
namespace NotifyCallScreen {
// Starts screening the calls of this process's bus connections (once).
void install();

struct Dropped
{
    QString what; // for example "the hint \"image-data\""
    QString problem; // what it is, for example "an image of 0 x 5 pixels"
};

// Drops what cannot be used from the arguments of one "Notify" call and tells
// what; the arguments are unchanged when nothing is dropped.
QList<Dropped> screenNotifyArguments(QVariantList &arguments);
// The same for the hints of one "Inhibit" call.
QList<Dropped> screenInhibitArguments(QVariantList &arguments);

// Why an image hint's value cannot be used; empty when it is a usable image
// of the shape (iiibiiay).
QString imageHintProblem(const QVariant &value);
} // namespace NotifyCallScreen
