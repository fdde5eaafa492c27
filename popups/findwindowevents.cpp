#include "findwindowevents.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Xlib last: its macros (None, Bool, Status, ...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Bounds against hostile or runaway clients: events handled per activation
// (the rest follow on the next turn of the event loop), and the longest
// property read.
constexpr int maxEventsPerActivation = 4096;
// Full-screen state is re-evaluated at most this often while windows change.
constexpr int evaluationIntervalMs = 50;
// The socket's rest after a drain.
constexpr int restIntervalMs = 20;
constexpr long maxStateAtoms = 1024;
constexpr long maxStackingWindows = 65536;
constexpr long maxRoleBytes = 256;
constexpr int maxCoordinate = 32766;

const char indicatorRole[] = "WebRTCGlobalIndicator";

// The process-wide Xlib error handler sees the errors of every connection of
// the process; only our private connections get the watcher's policy, the
// others go to the handler that was installed before (the toolkit's).
std::unordered_set<Display *> &watchedDisplays()
{
    static std::unordered_set<Display *> displays;
    return displays;
}
XErrorHandler previousErrorHandler = nullptr;
// The last window that an ignored error named: a failed request about it
// is expected and not worth a warning.
XID vanishedWindow = 0;
bool errorHandlerInstalled = false;

int onXError(Display *display, XErrorEvent *event)
{
    if (!watchedDisplays().count(display)) {
        return previousErrorHandler ? previousErrorHandler(display, event) : 0;
    }
    // Windows come and go between an event and its handling: errors about a
    // window (or its drawable) that no longer exists, and about selecting
    // input that another client owns, are expected.
    switch (event->error_code) {
    case BadWindow:
    case BadDrawable:
        vanishedWindow = event->resourceid;
        return 0;
    case BadAccess:
        return 0;
    default:
        break;
    }
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    qWarning("X Error: %s", text);
    return 0;
}

void installErrorHandler()
{
    if (!errorHandlerInstalled) {
        previousErrorHandler = XSetErrorHandler(onXError);
        errorHandlerInstalled = true;
    }
}

template<typename T> bool contains(const std::vector<T> &list, T value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Removes the value; true when it was there.
template<typename T> bool removeFrom(std::vector<T> &list, T value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

} // namespace

class FindWindowEventsPrivate
{
public:
    explicit FindWindowEventsPrivate(FindWindowEvents *owner);
    ~FindWindowEventsPrivate();

    // What the watcher remembers of a window between events. Each value is
    // read once and dropped when the matching PropertyNotify arrives, so a
    // re-evaluation reads only what changed.
    struct WindowInfo
    {
        // Values stay after their property changed (known = false) so that a
        // malformed new value leaves the one known before.
        std::vector<Atom> state;
        QByteArray role;
        bool dock = false;
        bool stateKnown = false;
        bool roleKnown = false;
        bool dockKnown = false;
        bool warnedState = false;
        bool warnedRole = false;
        bool warnedType = false;
    };

    void traverseWindowTree(Window window);
    void selectEvents(Window window);
    void handleEvent(const XEvent &event);
    void evaluateFullscreen();
    void checkImplicitScreenShare(Window window);
    void forgetWindow(Window window);
    void removeFullscreenWindow(Window window);
    void updateFullscreenActive(bool wasEmpty);
    void scheduleProcessing();

    bool hasState(Window window, Atom state);
    const std::vector<Atom> *windowState(Window window);
    const QByteArray *windowRole(Window window);
    bool isDock(Window window);
    bool isViewable(Window window);
    const std::vector<Window> &stackingList();
    QRect getWindowCoordinates(Window window);
    bool isWindowCoveredOnSameMonitor(Window window);
    bool isFullscreenCandidate(Window window);
    QRect primaryScreenGeometry();

    FindWindowEvents *q;
    Display *display = nullptr;
    Window rootWindow = 0;
    Atom netWmState = 0;
    Atom netWmStateFullscreen = 0;
    Atom netWmStateAbove = 0;
    Atom wmWindowRole = 0;
    Atom netWmStateHidden = 0;
    Atom netClientListStacking = 0;
    Atom netWmWindowType = 0;
    Atom netWmWindowTypeDock = 0;
    QSocketNotifier *socketNotifier = nullptr;
    std::vector<Window> fullscreenWindows;
    std::vector<Window> indicatorWindows;
    bool fullscreenActive = false;
    bool screenSharingActive = false;
    bool screenShareEventsEnabled = true;
    bool fullScreenEventsEnabled = true;
    bool initializing = true;

    std::unordered_map<Window, WindowInfo> windows;
    // The window manager's stacking list (bottom to top), kept like the
    // window values above.
    std::vector<Window> stacking;
    bool stackingKnown = false;
    bool warnedStacking = false;
    // Collected while draining, handled once per activation.
    bool fullscreenDirty = false;
    std::vector<Window> eventWindows;
    std::vector<Window> indicatorCandidates;
    bool processingScheduled = false;
    // The full-screen evaluation makes round trips to the X server: it runs
    // at most once per interval, however many events arrive.
    QTimer *evaluationTimer = nullptr;
    // After each drain the socket rests for a moment: events then arrive in
    // batches instead of waking the program for each one.
    QTimer *restTimer = nullptr;
};

FindWindowEventsPrivate::FindWindowEventsPrivate(FindWindowEvents *owner)
    : q(owner)
{
    display = XOpenDisplay(nullptr);
    if (!display) {
        qCritical("Cannot open X display");
        initializing = false;
        return;
    }
    watchedDisplays().insert(display);
    installErrorHandler();

    rootWindow = DefaultRootWindow(display);
    netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    netWmStateFullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    netWmStateAbove = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    wmWindowRole = XInternAtom(display, "WM_WINDOW_ROLE", False);
    netWmStateHidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    netClientListStacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    netWmWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    netWmWindowTypeDock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);

    XSelectInput(display, rootWindow, SubstructureNotifyMask | PropertyChangeMask);
    traverseWindowTree(rootWindow);
    XFlush(display);

    evaluationTimer = new QTimer(q);
    evaluationTimer->setSingleShot(true);
    evaluationTimer->setInterval(evaluationIntervalMs);
    QObject::connect(evaluationTimer, &QTimer::timeout, q, [this] {
        if (fullscreenDirty) {
            evaluateFullscreen();
        }
        XFlush(display);
        if (XEventsQueued(display, QueuedAlready) > 0) {
            scheduleProcessing();
        }
    });

    restTimer = new QTimer(q);
    restTimer->setSingleShot(true);
    restTimer->setInterval(restIntervalMs);
    QObject::connect(restTimer, &QTimer::timeout, q, [this] {
        socketNotifier->setEnabled(true);
        if (XPending(display) > 0) {
            q->processEvents();
        }
    });

    socketNotifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, q);
    if (!QObject::connect(socketNotifier, &QSocketNotifier::activated, q, &FindWindowEvents::processEvents, Qt::UniqueConnection)) {
        qWarning("Failed connect to X11 events!");
    }
    initializing = false;
    // Windows that are already full screen, and indicator windows already
    // shown, are found by the first pass instead of waiting for their next
    // event.
    fullscreenDirty = true;
    const std::vector<Window> managed = stackingList();
    indicatorCandidates.insert(indicatorCandidates.end(), managed.begin(), managed.end());
    scheduleProcessing();
}

FindWindowEventsPrivate::~FindWindowEventsPrivate()
{
    if (display) {
        delete socketNotifier;
        watchedDisplays().erase(display);
        XCloseDisplay(display);
    }
}

void FindWindowEventsPrivate::selectEvents(Window window)
{
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
}

void FindWindowEventsPrivate::traverseWindowTree(Window window)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        selectEvents(children[i]);
        if (!initializing) {
            eventWindows.push_back(children[i]);
            indicatorCandidates.push_back(children[i]);
            fullscreenDirty = true;
        }
        traverseWindowTree(children[i]);
    }
    if (children) {
        XFree(children);
    }
}

void FindWindowEventsPrivate::scheduleProcessing()
{
    if (processingScheduled || !display) {
        return;
    }
    processingScheduled = true;
    QTimer::singleShot(0, q, [this] {
        processingScheduled = false;
        q->processEvents();
    });
}

namespace {
// One property of a window as the X server returned it; frees Xlib's copy.
struct PropertyReply
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    bool read = false;

    PropertyReply(Display *display, Window window, Atom property, long length)
    {
        read = XGetWindowProperty(display, window, property, 0, length, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success;
    }
    ~PropertyReply()
    {
        if (data) {
            XFree(data);
        }
    }
    PropertyReply(const PropertyReply &) = delete;
    PropertyReply &operator=(const PropertyReply &) = delete;

    bool isList(Atom itemType) const { return type == itemType && format == 32; }
    const unsigned long *begin() const { return reinterpret_cast<const unsigned long *>(data); }
    const unsigned long *end() const { return begin() + count; }
};
} // namespace

const std::vector<Atom> *FindWindowEventsPrivate::windowState(Window window)
{
    WindowInfo &info = windows[window];
    if (info.stateKnown) {
        return &info.state;
    }
    const PropertyReply reply(display, window, netWmState, maxStateAtoms);
    if (!reply.read) {
        // The window is gone (or going): nothing to remember of it.
        windows.erase(window);
        return nullptr;
    }
    if (reply.isList(XA_ATOM)) {
        info.state.assign(reply.begin(), reply.end());
    } else if (reply.type == 0) {
        info.state.clear();
    } else if (!info.warnedState) {
        info.warnedState = true;
        qWarning("Property _NET_WM_STATE of window %lu is not a list of atoms (format %d), ignored!", window, reply.format);
    }
    info.stateKnown = true;
    return &info.state;
}

bool FindWindowEventsPrivate::hasState(Window window, Atom state)
{
    const std::vector<Atom> *atoms = windowState(window);
    return atoms && contains(*atoms, state);
}

const QByteArray *FindWindowEventsPrivate::windowRole(Window window)
{
    WindowInfo &info = windows[window];
    if (info.roleKnown) {
        return &info.role;
    }
    const PropertyReply reply(display, window, wmWindowRole, maxRoleBytes / 4);
    if (!reply.read) {
        windows.erase(window);
        return nullptr;
    }
    if (reply.type != 0 && reply.format != 8) {
        if (!info.warnedRole) {
            info.warnedRole = true;
            qWarning("Property WM_WINDOW_ROLE of window %lu is not a text (format %d), ignored!", window, reply.format);
        }
    } else if (reply.data && reply.after == 0) {
        // The role ends at its item count or at a terminating zero.
        const auto *text = reinterpret_cast<const char *>(reply.data);
        info.role = QByteArray(text, static_cast<int>(qstrnlen(text, static_cast<uint>(reply.count))));
    } else {
        // Absent, or longer than any role we look for.
        info.role.clear();
    }
    info.roleKnown = true;
    return &info.role;
}

bool FindWindowEventsPrivate::isDock(Window window)
{
    WindowInfo &info = windows[window];
    if (info.dockKnown) {
        return info.dock;
    }
    const PropertyReply reply(display, window, netWmWindowType, maxStateAtoms);
    if (!reply.read) {
        windows.erase(window);
        return false;
    }
    if (reply.isList(XA_ATOM)) {
        info.dock = std::find(reply.begin(), reply.end(), netWmWindowTypeDock) != reply.end();
    } else if (reply.type == 0) {
        info.dock = false;
    } else if (!info.warnedType) {
        info.warnedType = true;
        qWarning("Property _NET_WM_WINDOW_TYPE of window %lu is not a list of atoms (format %d), ignored!", window, reply.format);
    }
    info.dockKnown = true;
    return info.dock;
}

bool FindWindowEventsPrivate::isViewable(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

const std::vector<Window> &FindWindowEventsPrivate::stackingList()
{
    if (stackingKnown) {
        return stacking;
    }
    const PropertyReply reply(display, rootWindow, netClientListStacking, maxStackingWindows);
    if (reply.read && reply.isList(XA_WINDOW)) {
        stacking.assign(reply.begin(), reply.end());
        warnedStacking = false;
    } else if (!warnedStacking) {
        // Warned once until a sound list arrives, not on every evaluation;
        // the list known before stays in use.
        warnedStacking = true;
        qWarning("Failed to get property _NET_CLIENT_LIST_STACKING.");
    }
    stackingKnown = true;
    return stacking;
}

QRect FindWindowEventsPrivate::getWindowCoordinates(Window window)
{
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    vanishedWindow = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) {
        if (vanishedWindow != window) {
            qWarning("Error getting coordinates for window: %lu", window);
        }
        return QRect();
    }
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    if (!XTranslateCoordinates(display, window, rootWindow, 0, 0, &rootX, &rootY, &child)) {
        if (vanishedWindow != window) {
            qWarning("Error translating coordinates for window: %lu", window);
        }
        return QRect();
    }
    if (width == 0 || height == 0 || width > maxCoordinate || height > maxCoordinate) {
        qWarning("Incorrect window coordinates: %lu", window);
        return QRect();
    }
    return QRect(rootX, rootY, static_cast<int>(width), static_cast<int>(height));
}

QRect FindWindowEventsPrivate::primaryScreenGeometry()
{
    // X coordinates are device pixels; a scaled screen keeps its native
    // top-left corner and reports a logical size.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect logical = screen->geometry();
        return QRect(logical.topLeft(), logical.size() * screen->devicePixelRatio());
    }
    const Screen *screen = DefaultScreenOfDisplay(display);
    return QRect(0, 0, WidthOfScreen(screen), HeightOfScreen(screen));
}

bool FindWindowEventsPrivate::isWindowCoveredOnSameMonitor(Window window)
{
    const std::vector<Window> &list = stackingList();
    const auto it = std::find(list.begin(), list.end(), window);
    if (it == list.end() || it + 1 == list.end()) {
        return false;
    }
    const QRect area = getWindowCoordinates(window);
    if (area.isNull()) {
        return false;
    }
    // Copy: reading the windows above may drop cached entries, never the list.
    const std::vector<Window> above(it + 1, list.end());
    for (Window other : above) {
        // Minimised windows, windows kept above (panels, indicators), docks
        // and windows not shown (other desktops) do not cover.
        if (hasState(other, netWmStateHidden) || hasState(other, netWmStateAbove) || isDock(other) || !isViewable(other)) {
            continue;
        }
        if (getWindowCoordinates(other).intersects(area)) {
            return true;
        }
    }
    return false;
}

bool FindWindowEventsPrivate::isFullscreenCandidate(Window window)
{
    if (!hasState(window, netWmStateFullscreen) || hasState(window, netWmStateHidden) || !isViewable(window)) {
        return false;
    }
    return getWindowCoordinates(window).intersects(primaryScreenGeometry());
}

void FindWindowEventsPrivate::updateFullscreenActive(bool wasEmpty)
{
    if (wasEmpty != fullscreenWindows.empty()) {
        q->setFullscreenActive(!fullscreenWindows.empty());
    }
}

void FindWindowEventsPrivate::evaluateFullscreen()
{
    fullscreenDirty = false;
    std::vector<Window> candidates = std::move(eventWindows);
    eventWindows.clear();
    if (!fullScreenEventsEnabled) {
        return;
    }
    const bool wasEmpty = fullscreenWindows.empty();
    // Candidates: the windows of this round's events, the managed windows
    // in stacking order, and the windows already listed.
    const std::vector<Window> managed = stackingList();
    candidates.insert(candidates.end(), managed.begin(), managed.end());
    candidates.insert(candidates.end(), fullscreenWindows.begin(), fullscreenWindows.end());
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (Window window : candidates) {
        if (isFullscreenCandidate(window)) {
            if (!contains(fullscreenWindows, window)) {
                fullscreenWindows.push_back(window);
            }
        } else {
            removeFrom(fullscreenWindows, window);
        }
    }
    const std::vector<Window> listed = fullscreenWindows;
    for (Window window : listed) {
        if (isWindowCoveredOnSameMonitor(window)) {
            removeFrom(fullscreenWindows, window);
        }
    }
    updateFullscreenActive(wasEmpty);
}

void FindWindowEventsPrivate::checkImplicitScreenShare(Window window)
{
    if (!screenShareEventsEnabled) {
        return;
    }
    const QByteArray *role = windowRole(window);
    if (!role) {
        return;
    }
    const bool isIndicator = *role == indicatorRole;
    const bool listed = contains(indicatorWindows, window);
    if (!isIndicator && !listed) {
        return;
    }
    const bool above = hasState(window, netWmStateAbove);
    if (isIndicator && above && !listed) {
        indicatorWindows.push_back(window);
        if (!screenSharingActive) {
            q->setScreenSharingActive(true);
        }
    } else if (!above && removeFrom(indicatorWindows, window) && indicatorWindows.empty()) {
        q->setScreenSharingActive(false);
    }
}

void FindWindowEventsPrivate::removeFullscreenWindow(Window window)
{
    const bool wasEmpty = fullscreenWindows.empty();
    if (removeFrom(fullscreenWindows, window)) {
        updateFullscreenActive(wasEmpty);
    }
}

void FindWindowEventsPrivate::forgetWindow(Window window)
{
    windows.erase(window);
    eventWindows.erase(std::remove(eventWindows.begin(), eventWindows.end(), window), eventWindows.end());
    removeFullscreenWindow(window);
    if (removeFrom(indicatorWindows, window) && indicatorWindows.empty()) {
        q->setScreenSharingActive(false);
    }
}

void FindWindowEventsPrivate::handleEvent(const XEvent &event)
{
    switch (event.type) {
    case CreateNotify: {
        // A new top-level window. Its subwindows are not followed: the
        // windows that matter (clients, indicators) are all created as
        // top-level windows and keep our selection when the window manager
        // reparents them, while following every decoration subwindow of
        // every frame would cost several round trips per window.
        const Window window = event.xcreatewindow.window;
        selectEvents(window);
        indicatorCandidates.push_back(window);
        break;
    }
    case DestroyNotify:
        forgetWindow(event.xdestroywindow.window);
        break;
    case UnmapNotify:
        eventWindows.push_back(event.xunmap.window);
        fullscreenDirty = true;
        break;
    case MapNotify:
        // A window shown may be full screen itself, or cover one.
        eventWindows.push_back(event.xmap.window);
        fullscreenDirty = true;
        break;
    case ConfigureNotify:
        eventWindows.push_back(event.xconfigure.window);
        indicatorCandidates.push_back(event.xconfigure.window);
        fullscreenDirty = true;
        break;
    case PropertyNotify: {
        const Window window = event.xproperty.window;
        const Atom atom = event.xproperty.atom;
        if (window == rootWindow) {
            if (atom == netClientListStacking) {
                stackingKnown = false;
                fullscreenDirty = true;
            }
            break;
        }
        const auto it = windows.find(window);
        if (atom == netWmState) {
            if (it != windows.end()) {
                it->second.stateKnown = false;
            }
            eventWindows.push_back(window);
            indicatorCandidates.push_back(window);
            fullscreenDirty = true;
        } else if (atom == wmWindowRole) {
            if (it != windows.end()) {
                it->second.roleKnown = false;
            }
            indicatorCandidates.push_back(window);
        } else if (atom == netWmWindowType) {
            if (it != windows.end()) {
                it->second.dockKnown = false;
            }
            fullscreenDirty = true;
        }
        break;
    }
    default:
        break;
    }
}

FindWindowEvents::FindWindowEvents(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<FindWindowEventsPrivate>(this))
{
}

FindWindowEvents::~FindWindowEvents() = default;

bool FindWindowEvents::isConnected() const
{
    return d->display != nullptr;
}

bool FindWindowEvents::isFullscreenActive() const
{
    return d->fullscreenActive;
}

void FindWindowEvents::setFullscreenActive(bool active)
{
    if (d->fullscreenActive == active) {
        return;
    }
    d->fullscreenActive = active;
    Q_EMIT fullscreenActiveChanged(active);
}

bool FindWindowEvents::isScreenSharingActive() const
{
    return d->screenSharingActive;
}

void FindWindowEvents::setScreenSharingActive(bool active)
{
    if (d->screenSharingActive == active) {
        return;
    }
    d->screenSharingActive = active;
    Q_EMIT screenSharingChanged(active);
}

void FindWindowEvents::enableFullScreenEvents()
{
    if (d->fullScreenEventsEnabled) {
        return;
    }
    d->fullScreenEventsEnabled = true;
    // Find a window that is already full screen without waiting for its events.
    d->fullscreenDirty = true;
    d->scheduleProcessing();
}

void FindWindowEvents::enableScreenShareEvents()
{
    if (d->screenShareEventsEnabled) {
        return;
    }
    d->screenShareEventsEnabled = true;
    // Indicator windows are managed windows: look at the ones shown now.
    if (d->display) {
        const std::vector<Window> managed = d->stackingList();
        d->indicatorCandidates.insert(d->indicatorCandidates.end(), managed.begin(), managed.end());
        d->scheduleProcessing();
    }
}

void FindWindowEvents::disableFullScreenEvents()
{
    d->fullScreenEventsEnabled = false;
    setFullscreenActive(false);
    d->fullscreenWindows.clear();
}

void FindWindowEvents::disableScreenShareEvents()
{
    d->screenShareEventsEnabled = false;
    setScreenSharingActive(false);
    d->indicatorWindows.clear();
}

void FindWindowEvents::processEvents()
{
    if (!d->display) {
        return;
    }
    int handled = 0;
    // Checks make round trips, during which Xlib may queue further events
    // without the socket waking us again: loop until the queue is empty.
    do {
        while (XPending(d->display) > 0 && handled < maxEventsPerActivation) {
            XEvent event;
            XNextEvent(d->display, &event);
            d->handleEvent(event);
            ++handled;
        }
        if (d->fullscreenDirty && !d->evaluationTimer->isActive()) {
            d->evaluationTimer->start();
        }
        std::vector<Window> candidates = std::exchange(d->indicatorCandidates, {});
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (Window window : candidates) {
            d->checkImplicitScreenShare(window);
        }
    } while (handled < maxEventsPerActivation && XPending(d->display) > 0);
    XFlush(d->display);
    // Events left in Xlib's queue (over the bound, or read during the checks)
    // do not wake the socket notifier: come back on the next turn.
    if (XEventsQueued(d->display, QueuedAlready) > 0) {
        d->scheduleProcessing();
    } else if (!d->restTimer->isActive()) {
        d->socketNotifier->setEnabled(false);
        d->restTimer->start();
    }
}
