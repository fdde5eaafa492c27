/*
 * Combines two sources into the blocker's two signals. FindWindowEvents reports full-screen
 * windows and indicator-window sharing, and the power-management policy agent on the session bus
 * reports capture inhibitions. Enabling screen-share blocking connects the agent's
 * InhibitionsChanged signal to onInhibitionsChanged, which asks for ListInhibitions
 * asynchronously; handleInhibitions looks for a capture reason in the reply, and applyCapture
 * passes the result to setScreenSharing. The private state keeps agent sharing (screenSharing)
 * apart from indicator sharing (implicitScreenShare), so that the end of one source reports "off"
 * only when no other condition still holds. Every enable and disable call is idempotent and pairs
 * the watcher's own switch with its signal connection.
 */
#include "notificationblocker.h"

#include "findwindowevents.h"
#include "inhibitioninfo.h"
#include "policyagentinterface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QPointer>

#include <algorithm>

namespace {
// The well-known name, object path and interface of the agent; the connect and disconnect calls
// match the signal on the same three, so both must be given alike.
const QString agentService = QStringLiteral("org.kde.Solid.PowerManagement");
const QString agentPath = QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent");
const QString agentInterface = QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent");
const QString inhibitionsChanged = QStringLiteral("InhibitionsChanged");

// An agent that does not answer must not hold the decision for long.
constexpr int listInhibitionsTimeoutMs = 5000;

// Case-insensitive substring match, where any one of the three phrases marks a capture: "Screen
// capture in progress" matches the third, while "Playing video" matches none.
bool isCaptureReason(const QString &reason)
{
    return reason.contains(QLatin1String("Native desktop capture"), Qt::CaseInsensitive) || reason.contains(QLatin1String("Capturing"), Qt::CaseInsensitive) ||
        reason.contains(QLatin1String("screen capture"), Qt::CaseInsensitive);
}
} // namespace

// The blocker's state; q is the owner that emits the signals and whose named slot the bus calls.
class NotificationBlockerPrivate
{
public:
    explicit NotificationBlockerPrivate(NotificationBlocker *owner);

    void handleInhibitions(const QDBusMessage &reply);
    void applyCapture(bool present);
    void connectInhibitions();
    void disconnectInhibitions();

    NotificationBlocker *q;
    // Sharing as the agent reported it, or as set through setScreenSharing.
    bool screenSharing = false;
    // Sharing reported by the indicator window through onScreenShareImplicit; it is kept apart so
    // that the agent reporting no capture does not end it.
    bool implicitScreenShare = false;
    // Created with the owner as parent, so it dies with the owner; the pointer is never replaced.
    FindWindowEvents *findWindowEvents;
    bool fullScreenEventsEnabled = false;
    bool screenShareEventsEnabled = false;
    PolicyAgentInterface agent;
    // The one ListInhibitions call in flight; a newer change or disabling
    // the blocker drops its answer.
    QPointer<QDBusPendingCallWatcher> pendingList;
};

// Registers the D-Bus types before any reply can be demarshalled, and bounds each agent call by
// the timeout, after which the call ends with an error reply.
NotificationBlockerPrivate::NotificationBlockerPrivate(NotificationBlocker *owner)
    : q(owner)
    , findWindowEvents(new FindWindowEvents(owner))
    , agent(agentService, agentPath, QDBusConnection::sessionBus())
{
    registerInhibitionInfoTypes();
    agent.setTimeout(listInhibitionsTimeoutMs);
}

void NotificationBlockerPrivate::connectInhibitions()
{
    // QDBusConnection::connect has no functor form: the slot is named.
    // A slot without arguments takes the signal whatever its arguments are.
    if (!QDBusConnection::sessionBus().connect(agentService, agentPath, agentInterface, inhibitionsChanged, q, SLOT(onInhibitionsChanged()))) {
        qWarning("Failed to connect to signal InhibitionsChanged");
    }
}

void NotificationBlockerPrivate::disconnectInhibitions()
{
    if (!QDBusConnection::sessionBus().disconnect(agentService, agentPath, agentInterface, inhibitionsChanged, q, SLOT(onInhibitionsChanged()))) {
        qWarning("Failed to disconnect from signal InhibitionsChanged");
    }
    // Deleting the watcher also removes its finished connection, so an answer still on its way is
    // dropped and a disabled blocker reacts to nothing; a null QPointer deletes nothing.
    delete pendingList;
}

void NotificationBlockerPrivate::handleInhibitions(const QDBusMessage &reply)
{
    // An error, a timeout included, leaves the current sharing state as it was.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qWarning("Error calling ListInhibitions: %s", qPrintable(reply.errorMessage()));
        return;
    }
    if (reply.arguments().isEmpty()) {
        qWarning("ListInhibitions answered without arguments, inhibitions ignored!");
        return;
    }
    // The array is still marshalled at this point and comes wrapped as a QDBusArgument inside the
    // variant.
    const QVariant first = reply.arguments().constFirst();
    if (first.userType() != qMetaTypeId<QDBusArgument>()) {
        qWarning("Failed to convert the first argument to QDBusArgument.");
        return;
    }
    const auto argument = first.value<QDBusArgument>();
    // Read only what has the agent's shape: anything else would be read as
    // garbage (and QtDBus complains on each wrong read).
    if (argument.currentSignature() != QLatin1String("a(ss)")) {
        qWarning("ListInhibitions answered with the signature \"%s\" instead of \"a(ss)\", inhibitions ignored!", qPrintable(argument.currentSignature()));
        return;
    }
    InhibitionInfoList inhibitions;
    argument >> inhibitions;
    // A single capture reason among all the inhibitions is enough; an empty list gives false,
    // which may end agent sharing.
    const bool present = std::any_of(inhibitions.cbegin(), inhibitions.cend(), [](const InhibitionInfo &info) { return isCaptureReason(info.reason); });
    applyCapture(present);
}

// A capture that is present turns sharing on through setScreenSharing, which emits the signal; one
// that is absent turns it off unless the indicator window still reports sharing. Repeated answers
// with the same result change nothing.
void NotificationBlockerPrivate::applyCapture(bool present)
{
    if (present) {
        if (!screenSharing) {
            q->setScreenSharing(true);
        }
    } else if (screenSharing) {
        if (!implicitScreenShare) {
            q->setScreenSharing(false);
        } else {
            // The indicator window keeps the share on and ends it itself.
            screenSharing = false;
        }
    }
}

NotificationBlocker::NotificationBlocker(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<NotificationBlockerPrivate>(this))
{
}

NotificationBlocker::~NotificationBlocker()
{
    // Stop listening, without reporting "off" to receivers that may be
    // going away themselves; the watcher is a child and goes with us.
    if (d->screenShareEventsEnabled) {
        d->disconnectInhibitions();
    }
    // Drops every connection from the watcher to this object, so that nothing it emits while being
    // destroyed as a child reaches slots that use d.
    disconnect(d->findWindowEvents, nullptr, this, nullptr);
}

// Returns the watcher itself; the blocker keeps ownership of it.
FindWindowEvents *NotificationBlocker::windowEvents() const
{
    return d->findWindowEvents;
}

bool NotificationBlocker::isFullScreenBlockerEnabled() const
{
    return d->fullScreenEventsEnabled;
}

bool NotificationBlocker::isScreenShareBlockerEnabled() const
{
    return d->screenShareEventsEnabled;
}

// Hands over to the idempotent enable and disable slots, so setting the same value twice does
// nothing.
void NotificationBlocker::setEnabledFullScreenBlocker(bool enabled)
{
    if (enabled) {
        enableFullScreenEvents();
    } else {
        disableFullScreenEvents();
    }
}

void NotificationBlocker::setEnabledScreenShareBlocker(bool enabled)
{
    if (enabled) {
        enableScreenShareEvents();
    } else {
        disableScreenShareEvents();
    }
}

bool NotificationBlocker::isScreenSharing() const
{
    return d->screenSharing;
}

// Any change to true emits the signal. A change to false stays silent while a full-screen window
// is active, because that window still holds the switch: if sharing ends during a full-screen
// video, screenSharing becomes false and no signal goes out.
void NotificationBlocker::setScreenSharing(bool active)
{
    if (d->screenSharing == active) {
        return;
    }
    d->screenSharing = active;
    if (active) {
        Q_EMIT screenSharingChanged(true);
    } else if (!d->findWindowEvents->isFullscreenActive()) {
        Q_EMIT screenSharingChanged(false);
    }
}

// The watcher's full-screen change is passed on only when no sharing holds the same switch. An end
// is swallowed while the indicator reports sharing, and any change is swallowed while agent
// sharing is on.
void NotificationBlocker::onFullScreenChanged(bool active)
{
    if (!active && d->implicitScreenShare) {
        return;
    }
    if (!d->screenSharing) {
        Q_EMIT fullScreenChanged(active);
    }
}

// Indicator sharing: every start is reported, even when sharing is already on, and an end is
// reported only if neither a full-screen window nor agent sharing still holds.
void NotificationBlocker::onScreenShareImplicit(bool active)
{
    d->implicitScreenShare = active;
    if (active) {
        Q_EMIT screenSharingChanged(true);
    } else if (!d->findWindowEvents->isFullscreenActive() && !d->screenSharing) {
        Q_EMIT screenSharingChanged(false);
    }
}

// Also called directly by enableScreenShareEvents; it does nothing while screen-share blocking is
// off.
void NotificationBlocker::onInhibitionsChanged()
{
    if (!d->screenShareEventsEnabled) {
        return;
    }
    // Asked of the bus itself: the proxy's own view of the owner can lag
    // behind an agent that just left.
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(agentService)) {
        qWarning("D-Bus interface org.kde.Solid.PowerManagement.PolicyAgent is not available");
        return;
    }
    // Asynchronous: an agent that is slow or never answers must not freeze
    // the user interface. Only the newest answer counts.
    delete d->pendingList;
    // Any older call was deleted just above, and its finished connection with it, so only the
    // newest watcher can reach handleInhibitions.
    auto *watcher = new QDBusPendingCallWatcher(d->agent.asyncCall(QStringLiteral("ListInhibitions")), this);
    d->pendingList = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // deleteLater rather than delete, because the reply is still read on the next line inside
        // the watcher's own signal.
        watcher->deleteLater();
        d->handleInhibitions(watcher->reply());
    });
}

// The flag is set first, then the watcher is enabled and connected; UniqueConnection keeps a
// second connection from forming.
void NotificationBlocker::enableFullScreenEvents()
{
    if (d->fullScreenEventsEnabled) {
        return;
    }
    d->fullScreenEventsEnabled = true;
    d->findWindowEvents->enableFullScreenEvents();
    connect(d->findWindowEvents, &FindWindowEvents::fullscreenActiveChanged, this, &NotificationBlocker::onFullScreenChanged, Qt::UniqueConnection);
}

// This mirrors the enable call: the flag is cleared, the watcher is turned off, and the connection
// is removed.
void NotificationBlocker::disableFullScreenEvents()
{
    if (!d->fullScreenEventsEnabled) {
        return;
    }
    d->fullScreenEventsEnabled = false;
    d->findWindowEvents->disableFullScreenEvents();
    disconnect(d->findWindowEvents, &FindWindowEvents::fullscreenActiveChanged, this, &NotificationBlocker::onFullScreenChanged);
}

// The watcher and the bus signal are set up before the first query, so that a change arriving
// during that query is not missed.
void NotificationBlocker::enableScreenShareEvents()
{
    if (d->screenShareEventsEnabled) {
        return;
    }
    d->screenShareEventsEnabled = true;
    d->findWindowEvents->enableScreenShareEvents();
    connect(d->findWindowEvents, &FindWindowEvents::screenSharingChanged, this, &NotificationBlocker::onScreenShareImplicit, Qt::UniqueConnection);
    d->connectInhibitions();
    // A capture that started before the blocker was enabled counts too.
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (bus && bus->isServiceRegistered(agentService)) {
        onInhibitionsChanged();
    }
}

// The watcher is stopped first. setScreenSharing(false) then emits "off" only if agent sharing was
// on and no full-screen window is active, and the indicator flag is cleared after it without a
// signal. The flag and the connections go last, and disconnectInhibitions drops any pending
// answer.
void NotificationBlocker::disableScreenShareEvents()
{
    if (!d->screenShareEventsEnabled) {
        return;
    }
    d->findWindowEvents->disableScreenShareEvents();
    setScreenSharing(false);
    d->implicitScreenShare = false;
    d->screenShareEventsEnabled = false;
    disconnect(d->findWindowEvents, &FindWindowEvents::screenSharingChanged, this, &NotificationBlocker::onScreenShareImplicit);
    d->disconnectInhibitions();
}
