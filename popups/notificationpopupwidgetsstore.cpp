#include "notificationpopupwidgetsstore.h"

#include <notification.h>

#include <notificationmanager/notifications.h>

#include <QHash>
#include <QMap>
#include <QMultiMap>
#include <QPersistentModelIndex>

using NotificationManager::Notifications;

namespace {
QString identifierName(const QString &applicationName, const QString &desktopEntry, const QString &originName)
{
    return QStringLiteral("%1 # %2 # %3").arg(applicationName, desktopEntry, originName);
}
} // namespace

// Rows are keyed by hash: a persistent index keeps its identity while rows
// around it are inserted or moved, an ordering of rows would not.
class NotificationPopupWidgetsStorePrivate
{
public:
    unsigned maxAppNotificationsCount = 5;
    unsigned nextAppIdentifier = 1;
    QHash<unsigned, QString> appNames;
    QHash<QString, unsigned> appIdentifiers;
    // Per application its rows, the most recently registered first.
    QMultiMap<unsigned, QPersistentModelIndex> appPopupIndexes;
    QHash<QPersistentModelIndex, unsigned> indexAppIdentifiers;
    QHash<unsigned, QPersistentModelIndex> lastPopupIndexes;
};

NotificationPopupWidgetsStore::NotificationPopupWidgetsStore()
{
    init();
}

NotificationPopupWidgetsStore::~NotificationPopupWidgetsStore() = default;

void NotificationPopupWidgetsStore::init()
{
    d = std::make_unique<NotificationPopupWidgetsStorePrivate>();
}

unsigned NotificationPopupWidgetsStore::maxAppNotificationsCount() const
{
    return d->maxAppNotificationsCount;
}

void NotificationPopupWidgetsStore::setMaxAppNotificationsCount(unsigned count)
{
    d->maxAppNotificationsCount = count;
}

QString NotificationPopupWidgetsStore::getAppIdentifierName(const QModelIndex &index)
{
    if (!index.model()) {
        return identifierName(QString(), QString(), QString());
    }
    return identifierName(index.data(Notifications::ApplicationNameRole).toString(),
                          index.data(Notifications::DesktopEntryRole).toString(),
                          index.data(Notifications::OriginNameRole).toString());
}

QString NotificationPopupWidgetsStore::getAppIdentifierName(const Notification &notification)
{
    // The record stands in a placeholder for a missing desktop entry; the row
    // has none, and both must name the same application.
    const QString desktopEntry = notification.desktopEntry() == Notification::otherDesktopEntry() ? QString() : notification.desktopEntry();
    return identifierName(notification.applicationName(), desktopEntry, notification.originName());
}

unsigned NotificationPopupWidgetsStore::getAppIdentifier(const QString &name) const
{
    return d->appIdentifiers.value(name, 0);
}

unsigned NotificationPopupWidgetsStore::getFreeAppIdentifier()
{
    unsigned id = d->nextAppIdentifier;
    while (id == 0 || d->appNames.contains(id)) {
        ++id;
    }
    // Later searches start after the used values, but the returned one is
    // not taken until it is registered.
    d->nextAppIdentifier = id;
    return id;
}

unsigned NotificationPopupWidgetsStore::registrationApp(const QString &name)
{
    unsigned id = getAppIdentifier(name);
    if (id == 0) {
        id = getFreeAppIdentifier();
        d->appNames.insert(id, name);
        d->appIdentifiers.insert(name, id);
    }
    return id;
}

void NotificationPopupWidgetsStore::unregistrationApp(unsigned id)
{
    const auto name = d->appNames.find(id);
    if (name == d->appNames.end()) {
        return;
    }
    d->appIdentifiers.remove(name.value());
    d->appNames.erase(name);
    const QList<QPersistentModelIndex> rows = d->appPopupIndexes.values(id);
    for (const QPersistentModelIndex &row : rows) {
        d->indexAppIdentifiers.remove(row);
    }
    d->appPopupIndexes.remove(id);
    d->lastPopupIndexes.remove(id);
    // Identifiers are not reused until the counter wraps.
    if (d->nextAppIdentifier == id) {
        ++d->nextAppIdentifier;
    }
}

int NotificationPopupWidgetsStore::getEqualAppPopupWidgetCount(unsigned id) const
{
    return id == 0 ? 0 : d->appPopupIndexes.count(id);
}

int NotificationPopupWidgetsStore::getEqualAppPopupWidgetCount(const QString &name) const
{
    return getEqualAppPopupWidgetCount(getAppIdentifier(name));
}

int NotificationPopupWidgetsStore::getEqualAppPopupWidgetCount(const QModelIndex &index) const
{
    return getEqualAppPopupWidgetCount(getAppIdentifierName(index));
}

QModelIndex NotificationPopupWidgetsStore::getLastPopupWidgetIndex(unsigned id) const
{
    return d->lastPopupIndexes.value(id);
}

void NotificationPopupWidgetsStore::registrationAppPopupWidgetIndex(const QModelIndex &index)
{
    const unsigned id = registrationApp(getAppIdentifierName(index));
    const QPersistentModelIndex row(index);
    d->appPopupIndexes.insert(id, row);
    d->indexAppIdentifiers.insert(row, id);
    d->lastPopupIndexes.insert(id, row);
}

bool NotificationPopupWidgetsStore::replaceLastPopupWidgetIndex(unsigned id, const QModelIndex &index)
{
    const QPersistentModelIndex last = d->lastPopupIndexes.value(id);
    if (!last.isValid()) {
        return false;
    }
    const QPersistentModelIndex row(index);
    d->appPopupIndexes.remove(id, last);
    d->appPopupIndexes.insert(id, row);
    d->indexAppIdentifiers.remove(last);
    d->indexAppIdentifiers.insert(row, id);
    d->lastPopupIndexes.insert(id, row);
    return true;
}

void NotificationPopupWidgetsStore::unregistrationAppPopupWidgetIndex(const QModelIndex &index)
{
    // The row leaves the application it was counted for, even when its data
    // names another one by now (a replacement under another name).
    const QPersistentModelIndex row(index);
    const unsigned id = d->indexAppIdentifiers.take(row);
    if (id == 0) {
        return;
    }
    d->appPopupIndexes.remove(id, row);
    const QList<QPersistentModelIndex> remaining = d->appPopupIndexes.values(id);
    if (remaining.isEmpty()) {
        unregistrationApp(id);
        return;
    }
    if (d->lastPopupIndexes.value(id) == row) {
        // The remaining row registered earliest takes over.
        d->lastPopupIndexes.insert(id, remaining.last());
    }
}

void NotificationPopupWidgetsStore::clear()
{
    d->nextAppIdentifier = 1;
    d->appNames.clear();
    d->appIdentifiers.clear();
    d->appPopupIndexes.clear();
    d->indexAppIdentifiers.clear();
    d->lastPopupIndexes.clear();
}
