/*
 * Drives a real X server for pop-up tests: the constructor opens the default display, create()
 * makes plain or override-redirect windows with size hints and EWMH properties, and later calls
 * change state, activate, move or read properties back. Requests the window manager must handle go
 * out as client messages to the root window. Each window made by create() is remembered until
 * destroy() or the destructor, which destroys the rest before closing the display. Every call
 * except isOpen() uses the display without checking it, so callers check isOpen() first; waitFor()
 * polls a condition while Qt events keep running.
 */
#include "xwindows.h"

#include <QElapsedTimer>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

// The display connection plus the windows still owned here, destroyed in the destructor.
struct XWindows::Private
{
    Display *display = nullptr;
    std::vector<Window> windows;
};

XWindows::XWindows()
    : d(new Private)
{
    // XOpenDisplay with a null name uses the DISPLAY environment variable and returns null on
    // failure, which isOpen() reports.
    d->display = XOpenDisplay(nullptr);
}

XWindows::~XWindows()
{
    // Without a display there is nothing to destroy or close.
    if (d->display) {
        for (Window window : d->windows) {
            XDestroyWindow(d->display, window);
        }
        XCloseDisplay(d->display);
    }
    delete d;
}

bool XWindows::isOpen() const
{
    return d->display != nullptr;
}

unsigned long XWindows::root() const
{
    return DefaultRootWindow(d->display);
}

unsigned long XWindows::atom(const QByteArray &name)
{
    return XInternAtom(d->display, name.constData(), False);
}

unsigned long XWindows::create(const Options &options)
{
    XSetWindowAttributes attributes;
    attributes.background_pixel = WhitePixel(d->display, DefaultScreen(d->display));
    // Override-redirect windows bypass the window manager, so it neither places, decorates nor
    // lists them.
    attributes.override_redirect = options.overrideRedirect ? True : False;
    const Window window = XCreateWindow(d->display,
                                        root(),
                                        options.geometry.x(),
                                        options.geometry.y(),
                                        options.geometry.width(),
                                        options.geometry.height(),
                                        0,
                                        CopyFromParent,
                                        InputOutput,
                                        CopyFromParent,
                                        CWBackPixel | CWOverrideRedirect,
                                        &attributes);
    d->windows.push_back(window);
    XStoreName(d->display, window, "vesk-test-window");
    // Keep the requested position (otherwise the window manager places it).
    XSizeHints hints;
    hints.flags = USPosition | USSize;
    hints.x = options.geometry.x();
    hints.y = options.geometry.y();
    hints.width = options.geometry.width();
    hints.height = options.geometry.height();
    XSetWMNormalHints(d->display, window, &hints);
    // The states are written before mapping so the window manager reads them as the initial state;
    // after mapping, changeState() has to be used.
    if (!options.initialStates.isEmpty()) {
        std::vector<unsigned long> atoms;
        for (const QByteArray &state : options.initialStates) {
            atoms.push_back(atom(state));
        }
        XChangeProperty(d->display,
                        window,
                        atom("_NET_WM_STATE"),
                        XA_ATOM,
                        32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char *>(atoms.data()),
                        static_cast<int>(atoms.size()));
    }
    if (!options.role.isEmpty()) {
        // With format 8 the count is in bytes, so the role goes without a terminating zero.
        XChangeProperty(d->display,
                        window,
                        atom("WM_WINDOW_ROLE"),
                        XA_STRING,
                        8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char *>(options.role.constData()),
                        options.role.size());
    }
    if (options.dock) {
        const unsigned long dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        XChangeProperty(d->display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(&dock), 1);
    }
    // _NET_WM_STRUT takes exactly four cardinals (left, right, top, bottom); any other size writes
    // nothing.
    if (options.strut.size() == 4) {
        XChangeProperty(
            d->display, window, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(options.strut.constData()), 4);
    }
    if (options.map) {
        XMapWindow(d->display, window);
    }
    // Xlib buffers requests; flushing sends them before the window id is returned.
    XFlush(d->display);
    return window;
}

void XWindows::destroy(unsigned long window)
{
    XDestroyWindow(d->display, window);
    XFlush(d->display);
    // Dropping the id keeps the destructor from destroying it a second time; ids not made by
    // create() are destroyed but were never listed.
    d->windows.erase(std::remove(d->windows.begin(), d->windows.end(), window), d->windows.end());
}

namespace {
void sendToRoot(Display *display, Window window, Atom type, long a, long b, long c, long e)
{
    // Zero-initialised, so the fifth data word is 0.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = e;
    // Sent to the root with the substructure redirect and notify masks, the way EWMH expects
    // clients to ask the window manager.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}
} // namespace

// The first word 1 adds the state and 0 removes it, the second names the state, and the third 0
// means no second state.
void XWindows::changeState(unsigned long window, const QByteArray &state, bool add)
{
    // Source indication 2: a pager or tool acting for the user.
    sendToRoot(d->display, window, atom("_NET_WM_STATE"), add ? 1 : 0, static_cast<long>(atom(state)), 0, 2);
}

void XWindows::minimise(unsigned long window)
{
    XIconifyWindow(d->display, window, DefaultScreen(d->display));
    XFlush(d->display);
}

void XWindows::activate(unsigned long window)
{
    XMapRaised(d->display, window);
    // Maps and raises directly, then asks the window manager to activate with source 2 and the
    // CurrentTime timestamp.
    sendToRoot(d->display, window, atom("_NET_ACTIVE_WINDOW"), 2, CurrentTime, 0, 0);
}

void XWindows::moveResize(unsigned long window, const QRect &geometry)
{
    XMoveResizeWindow(d->display, window, geometry.x(), geometry.y(), geometry.width(), geometry.height());
    XFlush(d->display);
}

void XWindows::setProperty(unsigned long window, const QByteArray &name, const QByteArray &type, int format, const QByteArray &data, int items)
{
    XChangeProperty(d->display, window, atom(name), atom(type), format, PropModeReplace, reinterpret_cast<const unsigned char *>(data.constData()), items);
    XFlush(d->display);
}

QVector<unsigned long> XWindows::property32(unsigned long window, const QByteArray &name, const QByteArray &type, bool *ok)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QVector<unsigned long> values;
    // Reads up to 65536 32-bit units of any type; the type is checked afterwards, so a mismatch
    // yields an empty vector with ok false.
    const bool read =
        XGetWindowProperty(d->display, window, atom(name), 0, 65536, False, AnyPropertyType, &actualType, &format, &count, &after, &data) == Success;
    const bool matches = read && actualType == atom(type) && format == 32;
    if (matches) {
        // For format 32 Xlib returns items as C longs, hence unsigned long here whatever the size
        // of long.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values = QVector<unsigned long>(items, items + count);
    }
    // The buffer is freed whether or not it matched.
    if (data) {
        XFree(data);
    }
    if (ok) {
        *ok = matches;
    }
    return values;
}

bool XWindows::hasState(unsigned long window, const QByteArray &state)
{
    // False when the property is missing or not an atom list.
    return property32(window, "_NET_WM_STATE", "ATOM").contains(atom(state));
}

bool XWindows::isViewable(unsigned long window)
{
    XWindowAttributes attributes;
    // XGetWindowAttributes returns zero on failure; IsViewable needs the window and all its
    // ancestors mapped.
    return XGetWindowAttributes(d->display, window, &attributes) && attributes.map_state == IsViewable;
}

int XWindows::stackingIndex(unsigned long window)
{
    // EWMH lists clients bottom to top, so a larger index means higher; −1 when the window is not
    // listed, as with override-redirect windows.
    return property32(root(), "_NET_CLIENT_LIST_STACKING", "WINDOW").indexOf(window);
}

void XWindows::flush()
{
    XFlush(d->display);
}

void XWindows::sync()
{
    // Waits until the server has handled every request; False keeps pending events queued.
    XSync(d->display, False);
}

// The condition is tested before any wait, so one already true returns at once; otherwise it is
// retried every 20 ms while QTest::qWait processes events, and once more than timeoutMs has
// passed, false is returned without a last check.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}
