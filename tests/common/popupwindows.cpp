/*
 * Opens its own X display connection and interns the window-type and work-area atoms once. list
 * walks the root window's children, keeps the viewable override-redirect windows of notification
 * type, and converts their origins to root coordinates. waitForStable polls list every 25 ms until
 * it stops changing, and grab reads a window's pixels and turns them into RGB using the image's
 * channel masks. Each query returns an empty result when the display could not be opened.
 */
#include "popupwindows.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// Ignores errors of windows that vanish while they are being read.
int ignoreErrors(Display *, XErrorEvent *)
{
    // Returning 0 lets Xlib go on, whereas its default error handler would end the test process.
    return 0;
}

// Reads up to 1024 items of a 32-bit property; the result is empty unless both the type and the
// format match. Xlib hands back format-32 data as longs, hence the unsigned long items.
QVector<unsigned long> property32(Display *display, unsigned long window, Atom name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QVector<unsigned long> values;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format, &count, &after, &data) == Success && actualType == type &&
        format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values = QVector<unsigned long>(items, items + count);
    }
    // Xlib may allocate data even when the type does not match, so it is freed on every path.
    if (data) {
        XFree(data);
    }
    return values;
}
} // namespace

struct PopupWindows::Private
{
    Display *display = nullptr;
    Atom windowType = 0;
    Atom notificationType = 0;
    Atom workArea = 0;
};

PopupWindows::PopupWindows()
    : d(new Private)
{
    d->display = XOpenDisplay(nullptr);
    if (d->display) {
        d->windowType = XInternAtom(d->display, "_NET_WM_WINDOW_TYPE", False);
        d->notificationType = XInternAtom(d->display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
        d->workArea = XInternAtom(d->display, "_NET_WORKAREA", False);
    }
}

PopupWindows::~PopupWindows()
{
    if (d->display) {
        XCloseDisplay(d->display);
    }
    delete d;
}

bool PopupWindows::isOpen() const
{
    return d->display != nullptr;
}

QVector<PopupWindows::Window> PopupWindows::list()
{
    QVector<Window> result;
    if (!d->display) {
        return result;
    }
    const auto previousHandler = XSetErrorHandler(ignoreErrors);
    ::Window root = DefaultRootWindow(d->display);
    ::Window rootReturn = 0;
    ::Window parent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists the children from bottom to top, which gives the stacking order.
    if (XQueryTree(d->display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // This skips windows that cannot be read, that are not viewable, or that the window
            // manager manages.
            if (!XGetWindowAttributes(d->display, children[i], &attributes) || attributes.map_state != IsViewable || !attributes.override_redirect) {
                continue;
            }
            if (!property32(d->display, children[i], d->windowType, XA_ATOM).contains(d->notificationType)) {
                continue;
            }
            int x = 0;
            int y = 0;
            ::Window child = 0;
            // (x, y) is the window's origin on the root window; a window that cannot be translated
            // is left out.
            if (!XTranslateCoordinates(d->display, children[i], root, 0, 0, &x, &y, &child)) {
                continue;
            }
            result.append({children[i], QRect(x, y, attributes.width, attributes.height)});
        }
        if (children) {
            XFree(children);
        }
    }
    // XSync collects the errors of windows that vanished while ignoreErrors is still installed,
    // and only then is the previous handler restored.
    XSync(d->display, False);
    XSetErrorHandler(previousHandler);
    return result;
}

QRect PopupWindows::availableGeometry()
{
    if (!d->display) {
        return QRect();
    }
    const int screen = DefaultScreen(d->display);
    const QRect screenGeometry(0, 0, DisplayWidth(d->display, screen), DisplayHeight(d->display, screen));
    // Qt takes the first desktop's work area and clips it to the screen.
    const QVector<unsigned long> area = property32(d->display, DefaultRootWindow(d->display), d->workArea, XA_CARDINAL);
    // With fewer than four values there is no work area, so the whole screen is used.
    if (area.size() < 4) {
        return screenGeometry;
    }
    // The first four values are the first desktop's x, y, width and height. For example, a
    // 1920x1080 screen with the area 0,0,1920,1040 gives 1920x1040.
    return screenGeometry.intersected(QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])));
}

QVector<PopupWindows::Window> PopupWindows::waitForStable(int count, bool *ok, int timeoutMs, int quietMs)
{
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer quiet;
    quiet.start();
    // Any difference between two polls restarts the quiet timer. For example, with count 2 and
    // quietMs 400, success needs the same two windows to stay unchanged for at least 400 ms.
    QVector<Window> last = list();
    while (timer.elapsed() < timeoutMs) {
        QTest::qWait(25);
        const QVector<Window> now = list();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (last.size() == count && quiet.elapsed() >= quietMs) {
            *ok = true;
            return last;
        }
    }
    *ok = false;
    return last;
}

QImage PopupWindows::grab(unsigned long window, const QRect &area)
{
    if (!d->display || area.isEmpty()) {
        return QImage();
    }
    const auto previousHandler = XSetErrorHandler(ignoreErrors);
    // A window that has gone makes XGetImage fail; the sync and the ignoring handler turn this
    // into a null image instead of an exit.
    XImage *image = XGetImage(d->display, window, area.x(), area.y(), unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
    XSync(d->display, False);
    XSetErrorHandler(previousHandler);
    if (!image) {
        return QImage();
    }
    // The test display is true colour; the masks say where each channel is.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // Shifts the channel down to its lowest set bit and scales it to 0..255. For example, with
        // mask 0xF800 the shift is 11 and the maximum 31, so channel bits 16 give 16*255/31 = 131.
        if (!mask) {
            return 0;
        }
        int shift = 0;
        while (!((mask >> shift) & 1)) {
            ++shift;
        }
        const unsigned long maximum = mask >> shift;
        return int(((pixel & mask) >> shift) * 255 / maximum);
    };
    QImage result(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            result.setPixel(x, y, qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return result;
}

QRect PopupWindows::geometryOf(const QVector<Window> &windows, unsigned long id)
{
    for (const Window &window : windows) {
        // The first window with the id wins.
        if (window.id == id) {
            return window.geometry;
        }
    }
    return QRect();
}

QString PopupWindows::describe(const QVector<Window> &windows)
{
    QStringList parts;
    for (const Window &window : windows) {
        // The id is written in hexadecimal without padding.
        parts << QStringLiteral("0x%1 %2x%3+%4+%5")
                     .arg(window.id, 0, 16)
                     .arg(window.geometry.width())
                     .arg(window.geometry.height())
                     .arg(window.geometry.x())
                     .arg(window.geometry.y());
    }
    return parts.isEmpty() ? QStringLiteral("(none)") : parts.join(QStringLiteral(", "));
}
