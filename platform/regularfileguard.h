#pragma once

class QDBusContext;
class QString;

// Keeps the program from blocking on files that are not regular.
//
// The notification-manager library opens paths that the sending application
// chooses while it handles a call: the icon and image paths of a
// notification, and configuration files named after its hints. Opening a
// FIFO blocks until a writer appears, and reading a terminal or another
// device can block for ever; on the main thread that freezes every later
// call. A check of the path before the call is handed on cannot close this:
// the library also tries the path with image file suffixes added, and the
// sender can swap a file for a FIFO between a check and the open. The
// program's own loading of icons and images named by notifications runs
// under the same guard.
//
// So the program replaces the C library's open() and open64() (the
// executable's definitions come first in symbol lookup); Qt's files, and
// with them every path a notification can name, are opened through these.
// Opens inside other libraries' own code (fopen, openat, the C library's
// internal opens) are not covered. Unguarded the two only pass through, at
// the cost of one thread-local test. Guarded, an open is made without
// blocking and succeeds only if it yields a regular file, and, for a pinned
// path, the same file the path named when it was pinned; anything else
// fails with ENXIO and a warning naming the path.
namespace RegularFileGuard {
// Guards the opens of the calling thread while that context handles a D-Bus
// call; null stops.
void guardCallsOf(const QDBusContext *context);

// Guards the opens of the calling thread while it lives.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

// Pins the path, for guarded opens of the next few seconds on this thread,
// to the file it names now, or to no file when it names none: a checked path
// cannot be swapped for another file before it is opened.
void pin(const QString &path);

// Whether an open on this thread would be guarded now.
bool isGuarding();
} // namespace RegularFileGuard
