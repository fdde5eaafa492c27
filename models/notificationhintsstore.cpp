#include "notificationhintsstore.h"

#include <notificationmanager/notification.h>
#include <notificationmanager/server.h>

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QMap>
#include <QThread>

#include <utility>

// QtDBus calls these hooks for every incoming method call, in the main
// thread, before the call is delivered.
typedef void (*QDBusSpyHook)(const QDBusMessage &);
Q_DBUS_EXPORT void qDBusAddSpyHook(QDBusSpyHook);

namespace {
const int maximumPendingCalls = 256;
QAtomicPointer<NotificationHintsStore> activeStore;
bool hookInstalled = false;

const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QStringList soundHintKeys {QStringLiteral("sound-name"), QStringLiteral("sound-file"), QStringLiteral("suppress-sound")};

QVariantMap soundHints(const QVariant &argument)
{
    QVariantMap all;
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
    for (const QString &key : soundHintKeys) {
        auto it = all.constFind(key);
        if (it != all.constEnd()) {
            sound.insert(key, it->userType() == qMetaTypeId<QDBusVariant>() ? it->value<QDBusVariant>().variant() : *it);
        }
    }
    return sound;
}

void spyHook(const QDBusMessage &message)
{
    NotificationHintsStore *store = activeStore.loadAcquire();
    if (!store || QThread::currentThread() != store->thread() || message.type() != QDBusMessage::MethodCallMessage ||
        message.member() != QLatin1String("Notify") || message.path() != notificationsPath ||
        (!message.interface().isEmpty() && message.interface() != notificationsInterface)) {
        return;
    }
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 8) {
        return;
    }
    store->notifyCallReceived(arguments.at(3).toString(), arguments.at(1).toUInt(), soundHints(arguments.at(6)));
}
} // namespace

class NotificationHintsStore::Private
{
public:
    struct Item
    {
        QVariantMap hints;
        quint64 serial = 0;
    };
    QHash<uint, Item> items;
    QMap<quint64, uint> order; // serial -> id, oldest first
    quint64 nextSerial = 0;
    int maximumEntries = 10000;
    struct Call
    {
        QString summary;
        uint replacesId = 0;
        QVariantMap hints;
    };
    // Calls seen and not yet answered by a notification, oldest first.
    QList<Call> pending;
    bool started = false;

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
    if (!hookInstalled) {
        qDBusAddSpyHook(spyHook);
        hookInstalled = true;
    }
    activeStore.storeRelease(this);

    auto &server = NotificationManager::Server::self();
    connect(&server, &NotificationManager::Server::notificationAdded, this, [this](const NotificationManager::Notification &notification) {
        notificationAdded(notification.id(), notification.summary(), false);
    });
    connect(&server, &NotificationManager::Server::notificationReplaced, this, [this](uint replacedId, const NotificationManager::Notification &notification) {
        notificationAdded(replacedId, notification.summary(), true);
    });
    connect(&server, &NotificationManager::Server::notificationRemoved, this, [this](uint id, NotificationManager::Server::CloseReason reason) {
        notificationRemoved(id, reason == NotificationManager::Server::CloseReason::Expired);
    });
}

QVariantMap NotificationHintsStore::hints(uint id) const
{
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
    d->pending.append({summary, replacesId, hints});
    while (d->pending.size() > maximumPendingCalls) {
        d->pending.removeFirst();
    }
}

void NotificationHintsStore::notificationAdded(uint id, const QString &summary, bool replaced)
{
    // The server handles calls in the order they arrive. Calls before the
    // matching one made no notification (the server refused them).
    int match = -1;
    for (int i = 0; i < d->pending.size(); ++i) {
        const Private::Call &call = d->pending.at(i);
        if (call.summary == summary && (replaced ? call.replacesId == id : true)) {
            match = i;
            break;
        }
    }
    if (match < 0) {
        if (d->pending.isEmpty()) {
            return;
        }
        // The server changed the summary on its way: the oldest call is the one.
        match = 0;
    }
    const QVariantMap hints = d->pending.at(match).hints;
    d->pending.erase(d->pending.begin(), d->pending.begin() + match + 1);
    d->remove(id);
    if (hints.isEmpty() || d->maximumEntries == 0) {
        return;
    }
    const quint64 serial = d->nextSerial++;
    d->items.insert(id, {hints, serial});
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
