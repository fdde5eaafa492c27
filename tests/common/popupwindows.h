#pragma once

#include <QImage>
#include <QRect>
#include <QVector>

// Finds the notification pop-ups on the test display as a user sees them:
// mapped top-level windows that bypass the window manager (override-redirect)
// and carry the window type _NET_WM_WINDOW_TYPE_NOTIFICATION, with their
// geometry on the root window. Works through an X connection of its own.
class PopupWindows
{
public:
    struct Window
    {
        unsigned long id = 0;
        QRect geometry;
        bool operator==(const Window &other) const { return id == other.id && geometry == other.geometry; }
        bool operator!=(const Window &other) const { return !(*this == other); }
    };

    PopupWindows();
    ~PopupWindows();
    PopupWindows(const PopupWindows &) = delete;
    PopupWindows &operator=(const PopupWindows &) = delete;

    bool isOpen() const;

    // The pop-ups shown now, in stacking order (lowest first).
    QVector<Window> list();
    // The area the pop-ups are laid out in: the screen less what the window
    // manager keeps for panels (its work area), as Qt reports it.
    QRect availableGeometry();

    // Waits until exactly `count` pop-ups are shown and none of them has
    // moved, resized, appeared or gone for `quietMs`; at most `timeoutMs`.
    // Gives the pop-ups then; on a time-out `ok` is false and the last list
    // is given.
    QVector<Window> waitForStable(int count, bool *ok, int timeoutMs = 4000, int quietMs = 400);

    // The pixels of `area` of a window (window coordinates), as the X server
    // has them; a null image when they cannot be read.
    QImage grab(unsigned long window, const QRect &area);

    // The geometry of the pop-up `id` in `windows`; a null rectangle when absent.
    static QRect geometryOf(const QVector<Window> &windows, unsigned long id);
    // A readable list for failure messages: "0x1a00003 298x80+1291+909, ...".
    static QString describe(const QVector<Window> &windows);

private:
    struct Private;
    Private *d;
};
