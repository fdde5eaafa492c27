/*
 * Watches the X display for notification windows over a connection of its own, read through a
 * socket notifier in the Qt event loop. Every readable signal drains the pending events; map,
 * property, unmap, destroy and reparent events decide whether a top-level window enters or leaves
 * the set of counted notification windows, and each change emits `mapped` or `unmapped` stamped
 * with the shared clock. Override-redirect windows mapped without the type are kept in a second
 * set and checked again when their window type changes. The public class only reads the counters
 * and sets held by its private object.
 */
#include "notificationwindows.h"

#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace {
// Windows vanish between their event and the property read that follows it;
// that is expected and not worth a word. Anything else is reported.
int onXError(Display *display, XErrorEvent *event)
{
    // Both codes are dropped silently; every other error is printed. The return value is ignored
    // by Xlib, so no error ends the program.
    if (event->error_code == BadWindow || event->error_code == BadDrawable) {
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s\n", text);
    return 0;
}
} // namespace

class NotificationWindowsPrivate
{
public:
    NotificationWindowsPrivate(NotificationWindows *owner, const QElapsedTimer &clock);
    ~NotificationWindowsPrivate();

    void drain();
    void handle(const XEvent &event, qint64 atNs);
    bool hasNotificationType(Window window);
    // The mapped top-level window, or one of its children when it is a
    // window manager's frame, carries the notification type.
    bool isNotification(Window window, bool overrideRedirect);
    void addMapped(Window window, qint64 atNs);
    void forget(Window window, qint64 atNs);

    // The public object whose signals are emitted.
    NotificationWindows *const q;
    // Held by reference: the clock handed to the constructor must outlive this object.
    const QElapsedTimer &clock;
    Display *display = nullptr;
    // Interned once in the constructor; they stay None when the display could not be opened.
    Atom netWmWindowType = None;
    Atom notificationType = None;
    QSocketNotifier *notifier = nullptr;

    // The counted notification windows; its size is what onScreen reports, and a window is in it
    // at most once.
    std::unordered_set<Window> notifications;
    // Mapped override-redirect windows without the notification type, whose
    // property changes are followed in case the type arrives late.
    std::unordered_set<Window> untyped;
    // Counts every entry into the set, so a window mapped, unmapped and mapped again counts twice.
    int mappedCount = 0;
    int mostOnScreen = 0;
    int typedAfterMap = 0;
};

NotificationWindowsPrivate::NotificationWindowsPrivate(NotificationWindows *owner, const QElapsedTimer &clock)
    : q(owner)
    , clock(clock)
{
    // With a null name Xlib uses DISPLAY. On failure nothing else is set up, no notifier exists,
    // drain never runs and isWatching reports false.
    display = XOpenDisplay(nullptr);
    if (!display) {
        return;
    }
    // The handler is process-wide, so it also covers any other Xlib connection in the process.
    XSetErrorHandler(onXError);
    netWmWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    notificationType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False);
    // Selecting SubstructureNotify on the root delivers map, unmap, destroy and reparent events of
    // its children, the top-level windows and frames. The flush sends the selection now, as
    // nothing else is sent before the first event is read.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XFlush(display);
    notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [this] { drain(); });
}

// The notifier goes first, so it stops watching the socket before XCloseDisplay closes it.
NotificationWindowsPrivate::~NotificationWindowsPrivate()
{
    if (display) {
        delete notifier;
        XCloseDisplay(display);
    }
}

void NotificationWindowsPrivate::drain()
{
    // XPending also takes in what arrived during the property reads below.
    while (XPending(display) > 0) {
        // Each event is stamped when it is read here, not with the server's time, so a slow drain
        // shows up in the stamps.
        XEvent event;
        XNextEvent(display, &event);
        handle(event, clock.nsecsElapsed());
    }
}

void NotificationWindowsPrivate::handle(const XEvent &event, qint64 atNs)
{
    switch (event.type) {
    // Three outcomes: typed now and counted; override-redirect without the type and followed; any
    // other untyped window ignored for good.
    case MapNotify: {
        const Window window = event.xmap.window;
        if (isNotification(window, event.xmap.override_redirect)) {
            addMapped(window, atNs);
        } else if (event.xmap.override_redirect) {
            untyped.insert(window);
            // Only override-redirect windows are followed, as managed windows are checked through
            // their frame's children when the frame maps.
            XSelectInput(display, window, PropertyChangeMask);
            // The type may have been set between the map and the selection.
            if (hasNotificationType(window)) {
                untyped.erase(window);
                ++typedAfterMap;
                addMapped(window, atNs);
            }
        }
        break;
    }
    case PropertyNotify:
        // Only type changes of followed windows cost a property read; every other PropertyNotify
        // is dropped.
        if (event.xproperty.atom == netWmWindowType && untyped.count(event.xproperty.window) && hasNotificationType(event.xproperty.window)) {
            untyped.erase(event.xproperty.window);
            ++typedAfterMap;
            addMapped(event.xproperty.window, atNs);
        }
        break;
    case UnmapNotify:
        forget(event.xunmap.window, atNs);
        break;
    case DestroyNotify:
        forget(event.xdestroywindow.window, atNs);
        break;
    case ReparentNotify:
        // A window reparented away from the root now sits in a frame, and the frame's own map is
        // checked instead; reparenting onto the root is ignored.
        if (event.xreparent.parent != DefaultRootWindow(display)) {
            forget(event.xreparent.window, atNs);
        }
        break;
    default:
        break;
    }
}

// Reads up to 32 atoms of the window type without deleting it. A failed read, a missing property
// (type None) or another type or format gives false. With format 32 Xlib hands items over as
// longs, hence the `unsigned long` array.
bool NotificationWindowsPrivate::hasNotificationType(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, netWmWindowType, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) != Success) {
        return false;
    }
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        const auto *atoms = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == notificationType;
        }
    }
    if (data) {
        XFree(data);
    }
    return found;
}

// Override-redirect windows get no frame, so their children are not searched. For managed windows
// only the direct children are checked; a failed tree query, such as for a window already gone,
// gives false.
bool NotificationWindowsPrivate::isNotification(Window window, bool overrideRedirect)
{
    if (hasNotificationType(window)) {
        return true;
    }
    if (overrideRedirect) {
        return false;
    }
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return false;
    }
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        found = hasNotificationType(children[i]);
    }
    if (children) {
        XFree(children);
    }
    return found;
}

void NotificationWindowsPrivate::addMapped(Window window, qint64 atNs)
{
    // A second map of a window already counted changes nothing and emits nothing.
    if (!notifications.insert(window).second) {
        return;
    }
    ++mappedCount;
    // Taken after the insertion: with 2 on screen and a third added, the maximum becomes max(old,
    // 3).
    mostOnScreen = std::max(mostOnScreen, int(notifications.size()));
    Q_EMIT q->mapped(window, atNs);
}

void NotificationWindowsPrivate::forget(Window window, qint64 atNs)
{
    // Erased from both sets, and `unmapped` is emitted only for a window that was counted.
    untyped.erase(window);
    if (notifications.erase(window)) {
        Q_EMIT q->unmapped(window, atNs);
    }
}

NotificationWindows::NotificationWindows(const QElapsedTimer &clock, QObject *parent)
    : QObject(parent)
    , d(new NotificationWindowsPrivate(this, clock))
{
}

NotificationWindows::~NotificationWindows() = default;

bool NotificationWindows::isWatching() const
{
    return d->display != nullptr;
}

int NotificationWindows::mappedCount() const
{
    return d->mappedCount;
}

int NotificationWindows::onScreen() const
{
    return int(d->notifications.size());
}

int NotificationWindows::mostOnScreen() const
{
    return d->mostOnScreen;
}

void NotificationWindows::resetMostOnScreen()
{
    // Reset to the current count rather than zero, so windows still shown count toward the next
    // maximum.
    d->mostOnScreen = onScreen();
}

int NotificationWindows::typedAfterMapCount() const
{
    return d->typedAfterMap;
}

bool NotificationWindows::isMapped(quint64 window) const
{
    // The quint64 argument is looked up directly in the set of Window ids.
    return d->notifications.count(window) > 0;
}
