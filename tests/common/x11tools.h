#pragma once

#include <QString>
#include <QStringList>

// Thin wrappers over the X11 command-line tools of the test session.
namespace X11Tools {
// Runs a tool and returns its standard output (empty on failure).
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000);
// The id of the first window with exactly this title, or 0.
unsigned long findWindow(const QString &title);
// Whether the window is mapped and viewable.
bool isViewable(unsigned long window);
// Waits until the window with this title is viewable (true) or not (false).
bool waitForViewable(const QString &title, bool viewable, int timeoutMs);
// The window that has the input focus according to the window manager.
unsigned long activeWindow();
// Moves the pointer there and waits until it arrived.
bool movePointer(int x, int y);
// Moves the pointer there and clicks the left button.
bool clickAt(int x, int y);
} // namespace X11Tools
