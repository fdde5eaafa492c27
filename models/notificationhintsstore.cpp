/*
 * Records, per notification id, the sound hints of the D-Bus "Notify" call that the notification
 * server is handling when it announces a notification. start() publishes the store through a
 * process-wide atomic pointer and connects to the server's added, replaced and removed signals.
 * Each add or replace first copies the current call into a single pending slot, then
 * notificationAdded() consumes that slot and keeps the hints only if the call fits the
 * notification. Each entry carries a rising serial, indexed in an ordered map, so trim() can drop
 * the oldest entries first.
 */
#include "notificationhintsstore.h"

#include <servercallcontext.h>

#include <notificationmanager/notification.h>
#include <notificationmanager/server.h>

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMap>
#include <QPointer>

#include <optional>
#include <utility>

namespace {
// Set by start(). The destructor clears it only if it still points at that store, so destroying an
// older store leaves a newer one active.
QAtomicPointer<NotificationHintsStore> activeStore;
const QString soundNameKey = QStringLiteral("sound-name");
const QString soundFileKey = QStringLiteral("sound-file");
const QString suppressSoundKey = QStringLiteral("suppress-sound");

// The sound hints of a call's hints, keeping only values of the types they
// have: strings for the names and a truth value for "suppress-sound".
// Anything else (a file descriptor, a structure) is dropped, so that the
// store holds no resources of the sender.
QVariantMap soundHints(const QVariant &argument)
{
    QVariantMap all;
    // Hints can arrive either as an unmarshalled QDBusArgument or as a map that is already
    // converted. A D-Bus argument that is not a map yields no hints.
    if (argument.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument dbusArgument = argument.value<QDBusArgument>();
        if (dbusArgument.currentType() != QDBusArgument::MapType) {
            return {};
        }
        dbusArgument >> all;
    } else {
        all = argument.toMap();
    }
    QVariantMap sound;
    for (const QString &key : {soundNameKey, soundFileKey}) {
        const QVariant value = all.value(key);
        if (value.userType() == QMetaType::QString) {
            sound.insert(key, value);
        }
    }
    const QVariant suppress = all.value(suppressSoundKey);
    // Bool or integer values are turned into a truth value, so an int 2 becomes true. Any other
    // type, such as the string "true", is dropped.
    switch (suppress.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::UChar:
        sound.insert(suppressSoundKey, suppress.toBool());
        break;
    default:
        break;
    }
    return sound;
}
} // namespace

class NotificationHintsStore::Private
{
public:
    struct Item
    {
        QVariantMap hints;
        // This is the item's key in order. It lets remove() find the matching entry in order
        // without a search.
        quint64 serial = 0;
    };
    QHash<uint, Item> items;
    QMap<quint64, uint> order; // serial -> id, oldest first
    quint64 nextSerial = 0;
    // Zero means nothing is stored: notificationAdded() returns before inserting.
    // setMaximumEntries() clamps negative values to zero.
    int maximumEntries = 10000;
    struct Call
    {
        QString summary;
        uint replacesId = 0;
        QVariantMap hints;
    };
    // The call being handled when the server announced a notification.
    std::optional<Call> pending;
    bool started = false;
    // The QPointer becomes null if the context object is destroyed, and takeCurrentCall() then
    // does nothing.
    QPointer<QObject> callContextObject;

    // Hands the "Notify" call the server is handling right now to the store.
    void takeCurrentCall(NotificationHintsStore *q)
    {
        // qt_metacast finds the object's QDBusContext base by name, because a QObject pointer
        // cannot be cast to it directly. The result is null if the object does not inherit
        // QDBusContext.
        const auto *context = callContextObject ? static_cast<const QDBusContext *>(callContextObject->qt_metacast("QDBusContext")) : nullptr;
        // When the signal is not raised inside a D-Bus call, the pending slot is left as it is.
        if (!context || !context->calledFromDBus()) {
            return;
        }
        const QDBusMessage &message = context->message();
        const QVariantList arguments = message.arguments();
        // The notification spec's Notify takes eight arguments: index 1 is replaces_id, 3 is
        // summary and 6 is hints.
        if (message.member() != QLatin1String("Notify") || arguments.size() != 8) {
            return;
        }
        q->notifyCallReceived(arguments.at(3).toString(), arguments.at(1).toUInt(), soundHints(arguments.at(6)));
    }

    void remove(uint id)
    {
        auto it = items.find(id);
        if (it != items.end()) {
            order.remove(it->serial);
            items.erase(it);
        }
    }

    void trim()
    {
        // The QMap is ordered by serial, so first() is the oldest entry. With a maximum of 2 and
        // serials 0, 1 and 2, only serial 0 goes.
        while (items.size() > maximumEntries && !order.isEmpty()) {
            const uint id = order.first();
            order.erase(order.begin());
            items.remove(id);
        }
    }
};

NotificationHintsStore::NotificationHintsStore(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
}

NotificationHintsStore::~NotificationHintsStore()
{
    activeStore.testAndSetOrdered(this, nullptr);
}

NotificationHintsStore *NotificationHintsStore::instance()
{
    return activeStore.loadAcquire();
}

void NotificationHintsStore::start()
{
    if (d->started) {
        return;
    }
    d->started = true;
    // The store becomes active even without a D-Bus context; it then stores nothing.
    activeStore.storeRelease(this);
    d->callContextObject = serverCallContextObject();
    if (!d->callContextObject) {
        qWarning("The notification server offers no D-Bus context: sound hints are not available");
    }

    auto &server = NotificationManager::Server::self();
    connect(&server, &NotificationManager::Server::notificationAdded, this, [this](const NotificationManager::Notification &notification) {
        // This must run before notificationAdded(), so the pending slot holds the call being
        // handled now.
        d->takeCurrentCall(this);
        notificationAdded(notification.id(), notification.summary(), false);
    });
    connect(&server, &NotificationManager::Server::notificationReplaced, this, [this](uint replacedId, const NotificationManager::Notification &notification) {
        d->takeCurrentCall(this);
        // A replacement pairs only with a call whose replacesId equals replacedId.
        notificationAdded(replacedId, notification.summary(), true);
    });
    connect(&server, &NotificationManager::Server::notificationRemoved, this, [this](uint id, NotificationManager::Server::CloseReason reason) {
        notificationRemoved(id, reason == NotificationManager::Server::CloseReason::Expired);
    });
}

QVariantMap NotificationHintsStore::hints(uint id) const
{
    // An unknown id yields a default Item, whose hints map is empty.
    return d->items.value(id).hints;
}

int NotificationHintsStore::count() const
{
    return d->items.size();
}

int NotificationHintsStore::maximumEntries() const
{
    return d->maximumEntries;
}

void NotificationHintsStore::setMaximumEntries(int maximum)
{
    d->maximumEntries = qMax(0, maximum);
    d->trim();
}

void NotificationHintsStore::notifyCallReceived(const QString &summary, uint replacesId, const QVariantMap &hints)
{
    d->pending = Private::Call {summary, replacesId, hints};
}

void NotificationHintsStore::notificationAdded(uint id, const QString &summary, bool replaced)
{
    // Taking the pending call out clears it, so each call pairs with at most one notification.
    const std::optional<Private::Call> call = std::exchange(d->pending, std::nullopt);
    // Old hints for this id go first, so a replacement without a fitting call keeps none.
    d->remove(id);
    // A notification the latest call did not make gets no hints rather than
    // somebody else's.
    if (!call || call->summary != summary || call->replacesId != (replaced ? id : 0u)) {
        return;
    }
    // Calls without sound hints are not stored.
    if (call->hints.isEmpty() || d->maximumEntries == 0) {
        return;
    }
    const quint64 serial = d->nextSerial++;
    d->items.insert(id, {call->hints, serial});
    d->order.insert(serial, id);
    d->trim();
}

void NotificationHintsStore::notificationRemoved(uint id, bool expired)
{
    // Expired notifications stay in the history.
    if (!expired) {
        d->remove(id);
    }
}
