/*
 * Polls the notification center's X window over the benchmark's own display connection. The
 * private part finds the window by its _NET_WM_NAME among the root's descendants and keeps it in
 * known. It checks that window again by name on every use, so a window that was destroyed and
 * recreated is found anew. Samples hash pixels of three thin strips. waitPainted() and wheelStep()
 * compare those hashes over time and stamp each change on the shared clock, which must outlive the
 * object.
 */
#include "centerwindow.h"

// Qt before Xlib, which defines Bool.
#include <QFile>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
// The window may be unmapped or gone between a lookup and a read; that is
// expected while polling.
int onXError(Display *display, XErrorEvent *event)
{
    // These three are dropped silently; any other error is printed, and in either case the program
    // goes on.
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch) {
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s\n", text);
    return 0;
}

// Sleep between polls: 0.5 ms, so at most about 2000 samples a second.
const useconds_t pollSleepUs = 500;
} // namespace

class CenterWindowPrivate
{
public:
    CenterWindowPrivate(const QElapsedTimer &clock, const QString &title)
        : clock(clock)
        , title(title.toUtf8())
    {
    }

    QByteArray nameOf(Window window);
    Window findIn(Window parent, int depth);
    // The window with the title, looked up anew when the one known is gone.
    Window window();
    bool isViewable(Window window);
    // A hash of the strips, and whether they hold more than one colour;
    // false when they could not be read.
    bool sample(quint64 *hash, bool *varied);

    // A reference: the clock handed in must outlive this object.
    const QElapsedTimer &clock;
    const QByteArray title;
    Display *display = nullptr;
    Atom netWmName = None;
    Atom utf8String = None;
    // The last window found; its name is checked before each reuse.
    Window known = None;
};

QByteArray CenterWindowPrivate::nameOf(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QByteArray name;
    // Reads at most 256 32-bit units (1024 bytes) of the property; any other type or format leaves
    // the name empty.
    if (XGetWindowProperty(display, window, netWmName, 0, 256, False, utf8String, &type, &format, &count, &after, &data) == Success && data) {
        if (type == utf8String && format == 8) {
            name = QByteArray(reinterpret_cast<const char *>(data), int(count));
        }
        XFree(data);
    }
    return name;
}

Window CenterWindowPrivate::findIn(Window parent, int depth)
{
    Window root = None;
    Window parentOfParent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count)) {
        return None;
    }
    Window found = None;
    // Depth first, stopping at the first match; a window whose name matches is not searched
    // inside.
    for (unsigned int i = 0; i < count && found == None; ++i) {
        if (nameOf(children[i]) == title) {
            found = children[i];
        } else if (depth > 0) {
            // Starting from the root with depth 2, this reaches three levels of windows below the
            // root.
            found = findIn(children[i], depth - 1);
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

Window CenterWindowPrivate::window()
{
    if (known != None && nameOf(known) == title) {
        return known;
    }
    // Top-level windows, and the clients inside a window manager's frames.
    known = findIn(DefaultRootWindow(display), 2);
    return known;
}

bool CenterWindowPrivate::isViewable(Window window)
{
    XWindowAttributes attributes;
    // IsViewable needs the window and all its ancestors mapped, so a window inside an unmapped
    // frame counts as not viewable.
    return window != None && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

bool CenterWindowPrivate::sample(quint64 *hash, bool *varied)
{
    const Window target = window();
    XWindowAttributes attributes;
    if (target == None || !XGetWindowAttributes(display, target, &attributes) || attributes.map_state != IsViewable) {
        return false;
    }
    // A 400×600 window gives top 60 and height 480, with strips at x 100, 200 and 300, each 2
    // pixels wide: 2880 pixels in all.
    const int top = attributes.height / 10;
    const int height = attributes.height * 8 / 10;
    const int width = 2;
    quint64 h = 1469598103934665603ULL;
    bool first = true;
    unsigned long firstPixel = 0;
    *varied = false;
    for (int quarter = 1; quarter <= 3; ++quarter) {
        const int x = attributes.width * quarter / 4;
        XImage *image = XGetImage(display, target, x, top, width, height, AllPlanes, ZPixmap);
        if (!image) {
            return false;
        }
        for (int y = 0; y < height; ++y) {
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, y);
                // Each pixel is XORed into the hash and the result is multiplied, so the order of
                // the pixels matters.
                h = (h ^ pixel) * 1099511628211ULL;
                if (first) {
                    firstPixel = pixel;
                    first = false;
                } else if (pixel != firstPixel) {
                    *varied = true;
                }
            }
        }
        XDestroyImage(image);
    }
    *hash = h;
    return true;
}

CenterWindow::CenterWindow(const QElapsedTimer &clock, const QString &title)
    : d(new CenterWindowPrivate(clock, title))
{
    d->display = XOpenDisplay(nullptr);
    if (!d->display) {
        return;
    }
    // The handler is process-wide and stays set for the rest of the run.
    XSetErrorHandler(onXError);
    d->netWmName = XInternAtom(d->display, "_NET_WM_NAME", False);
    d->utf8String = XInternAtom(d->display, "UTF8_STRING", False);
}

CenterWindow::~CenterWindow()
{
    if (d->display) {
        XCloseDisplay(d->display);
    }
}

bool CenterWindow::isWatching() const
{
    return d->display != nullptr;
}

qint64 CenterWindow::waitMapped(bool mapped, int timeoutMs)
{
    const qint64 deadline = d->clock.nsecsElapsed() + qint64(timeoutMs) * 1000000;
    while (d->clock.nsecsElapsed() < deadline) {
        // The clock is read right after the check and before the sleep, so the stamp is not
        // delayed by the sleep.
        const bool viewable = d->isViewable(d->window());
        const qint64 at = d->clock.nsecsElapsed();
        if (viewable == mapped) {
            return at;
        }
        usleep(pollSleepUs);
    }
    return -1;
}

CenterWindow::Paint CenterWindow::waitPainted(int quietMs, int timeoutMs)
{
    Paint paint;
    const qint64 start = d->clock.nsecsElapsed();
    const qint64 deadline = start + qint64(timeoutMs) * 1000000;
    quint64 last = 0;
    bool haveLast = false;
    qint64 lastChange = start;
    while (d->clock.nsecsElapsed() < deadline) {
        quint64 hash = 0;
        bool varied = false;
        const bool read = d->sample(&hash, &varied);
        const qint64 at = d->clock.nsecsElapsed();
        if (read) {
            // The first sample read is the baseline and is not counted as a change.
            if (!haveLast || hash != last) {
                if (haveLast) {
                    ++paint.changes;
                }
                last = hash;
                haveLast = true;
                lastChange = at;
                paint.showsContent = varied;
            } else if (at - lastChange >= qint64(quietMs) * 1000000) {
                // With quietMs 200 and the last change at 1.00 s, an unchanged sample at 1.20 s
                // returns 1.00 s, not 1.20 s.
                paint.settledAtNs = lastChange;
                return paint;
            }
        }
        usleep(pollSleepUs);
    }
    return paint;
}

bool CenterWindow::pointAtList()
{
    const Window target = d->window();
    XWindowAttributes attributes;
    if (target == None || !XGetWindowAttributes(d->display, target, &attributes)) {
        return false;
    }
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(d->display, target, DefaultRootWindow(d->display), attributes.width / 2, attributes.height / 2, &x, &y, &child);
    // Screen -1 means the current screen. XSync waits until the server has moved the pointer, so a
    // following wheel step lands on the list.
    XTestFakeMotionEvent(d->display, -1, x, y, CurrentTime);
    XSync(d->display, False);
    return true;
}

qint64 CenterWindow::wheelStep(bool down, int quietMs, int timeoutMs, qint64 *sentAtNs)
{
    quint64 before = 0;
    bool varied = false;
    if (!d->sample(&before, &varied)) {
        return -1;
    }
    // By X convention button 4 scrolls up and button 5 scrolls down; a press and a release make
    // one step.
    const unsigned int button = down ? 5 : 4;
    XTestFakeButtonEvent(d->display, button, True, CurrentTime);
    XTestFakeButtonEvent(d->display, button, False, CurrentTime);
    XFlush(d->display);
    *sentAtNs = d->clock.nsecsElapsed();
    const qint64 deadline = *sentAtNs + qint64(timeoutMs) * 1000000;
    qint64 changedAt = -1;
    while (d->clock.nsecsElapsed() < deadline) {
        quint64 hash = 0;
        const bool read = d->sample(&hash, &varied);
        const qint64 at = d->clock.nsecsElapsed();
        if (read && hash != before) {
            changedAt = at;
            break;
        }
        usleep(pollSleepUs);
    }
    // Lets the list settle before the next step; the result of this wait is not used.
    waitPainted(quietMs, timeoutMs);
    return changedAt;
}

bool CenterWindow::saveImage(const QString &path)
{
    const Window target = d->window();
    XWindowAttributes attributes;
    if (target == None || !XGetWindowAttributes(d->display, target, &attributes)) {
        return false;
    }
    XImage *image = XGetImage(d->display, target, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        return false;
    }
    QByteArray data = QByteArrayLiteral("P6\n") + QByteArray::number(attributes.width) + ' ' + QByteArray::number(attributes.height) + "\n255\n";
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Takes red from bits 16–23, green from 8–15 and blue from 0–7, and writes them as
            // binary PPM (P6) bytes in that order.
            data += char((pixel >> 16) & 0xff);
            data += char((pixel >> 8) & 0xff);
            data += char(pixel & 0xff);
        }
    }
    XDestroyImage(image);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
