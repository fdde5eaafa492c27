#include "notificationcounters.h"

#include <notificationmanager/notifications.h>

#include <QMetaObject>

using NotificationManager::Notifications;

namespace {
enum EntryField { ApplicationName = 0, ApplicationIconName, IconName, DesktopEntry, Count };

bool isGroup(const QModelIndex &index)
{
    return index.data(Notifications::IsGroupRole).toBool();
}

int entryCount(const QVariant &entry)
{
    return entry.toStringList().value(Count).toInt();
}

QVariant withCount(const QVariant &entry, int count)
{
    QStringList fields = entry.toStringList();
    fields[Count] = QString::number(count);
    return fields;
}

int findEntry(const QVariantList &list, const QString &applicationName)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).toStringList().value(ApplicationName) == applicationName) {
            return i;
        }
    }
    return -1;
}
} // namespace

NotificationCounters::NotificationCounters(Notifications *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

void NotificationCounters::setWindowVisible(bool visible)
{
    m_windowVisible = visible;
}

QStringList NotificationCounters::entryOf(const QModelIndex &index)
{
    return {index.data(Notifications::ApplicationNameRole).toString(),
            index.data(Notifications::ApplicationIconNameRole).toString(),
            index.data(Notifications::IconNameRole).toString(),
            index.data(Notifications::DesktopEntryRole).toString(),
            QStringLiteral("1")};
}

int NotificationCounters::updateUnread()
{
    m_categoryUnread.clear();
    // The first entry of each application name: a search of the list for
    // every unread row made this quadratic in the applications.
    QHash<QString, int> positions;
    int total = 0;
    for (auto it = m_unread.cbegin(); it != m_unread.cend(); ++it) {
        if (!it.key().isValid()) {
            continue;
        }
        total += int(it.value());
        fillCategoryUnread(it.key(), it.value(), &positions);
    }
    return total;
}

QVariantList NotificationCounters::categoryUnreadList() const
{
    return m_categoryUnread;
}

QVariantList NotificationCounters::categoryStoredList() const
{
    return m_categoryStored;
}

void NotificationCounters::clearUnread()
{
    if (m_unread.isEmpty()) {
        return;
    }
    m_unread.clear();
    m_categoryUnread.clear();
    Q_EMIT unreadChanged();
}

void NotificationCounters::fillCategoryUnread(const QModelIndex &index, unsigned count, QHash<QString, int> *positions)
{
    QStringList entry = entryOf(index);
    const QString name = entry.at(ApplicationName);
    // A name seen for the first time points at the entry appended below.
    if (positions && !positions->contains(name)) {
        positions->insert(name, int(m_categoryUnread.size()));
    }
    if (isGroup(index)) {
        entry[Count] = QString::number(count);
        m_categoryUnread.append(entry);
        return;
    }
    const int found = positions ? positions->value(name) : findEntry(m_categoryUnread, name);
    if (found < 0 || found >= m_categoryUnread.size()) {
        m_categoryUnread.append(entry);
    } else {
        m_categoryUnread[found] = withCount(m_categoryUnread.at(found), entryCount(m_categoryUnread.at(found)) + int(count));
    }
}

void NotificationCounters::removeCategoryUnread(const QModelIndex &index)
{
    const int found = findEntry(m_categoryUnread, index.data(Notifications::ApplicationNameRole).toString());
    if (found >= 0) {
        m_categoryUnread.removeAt(found);
    }
}

void NotificationCounters::fillCategoryStored(const QModelIndex &index)
{
    QStringList entry = entryOf(index);
    const bool group = isGroup(index);
    if (group) {
        entry[Count] = QString::number(index.data(Notifications::GroupChildrenCountRole).toInt());
    }
    const int found = findEntry(m_categoryStored, entry.at(ApplicationName));
    if (found < 0) {
        m_categoryStored.append(entry);
    } else if (group) {
        m_categoryStored[found] = withCount(m_categoryStored.at(found), entry.at(Count).toInt());
    } else {
        m_categoryStored[found] = withCount(m_categoryStored.at(found), entryCount(m_categoryStored.at(found)) + 1);
    }
}

void NotificationCounters::removeCategoryStored(const QModelIndex &index)
{
    const int found = findEntry(m_categoryStored, index.data(Notifications::ApplicationNameRole).toString());
    if (found < 0) {
        return;
    }
    const int count = entryCount(m_categoryStored.at(found));
    if (isGroup(index) || count < 2) {
        m_categoryStored.removeAt(found);
    } else {
        m_categoryStored[found] = withCount(m_categoryStored.at(found), count - 1);
    }
}

void NotificationCounters::rebuildCategoryStored()
{
    m_rebuildStoredPosted = false;
    m_categoryStored.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        fillCategoryStored(m_model->index(row, 0));
    }
}

void NotificationCounters::clearCategoryStored()
{
    m_categoryStored.clear();
}

void NotificationCounters::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (m_windowVisible || first > last) {
        return;
    }
    bool changed = false;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (!index.isValid()) {
            continue;
        }
        const QPersistentModelIndex key(index);
        if (!m_unread.contains(key)) {
            m_unread.insert(key, 1);
            fillCategoryUnread(index, 1);
            changed = true;
        }
        fillCategoryStored(index);
    }
    if (changed) {
        Q_EMIT unreadChanged();
    }
}

void NotificationCounters::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    if (m_windowVisible || !roles.isEmpty() || topLeft.row() > bottomRight.row()) {
        return;
    }
    bool changed = false;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // The notification model's own top-level row, whichever model signalled.
        const QModelIndex index = m_model->index(row, 0);
        if (!index.isValid()) {
            continue;
        }
        const QPersistentModelIndex key(index);
        const auto found = m_unread.find(key);
        if (found == m_unread.end()) {
            m_unread.insert(key, 1);
            changed = true;
        } else if (isGroup(index)) {
            const unsigned children = index.data(Notifications::GroupChildrenCountRole).toUInt();
            if (children > found.value()) {
                ++found.value();
                changed = true;
            }
        }
    }
    if (changed) {
        if (!m_rebuildStoredPosted) {
            m_rebuildStoredPosted = true;
            QMetaObject::invokeMethod(this, &NotificationCounters::rebuildCategoryStored, Qt::QueuedConnection);
        }
        Q_EMIT unreadChanged();
    }
}

void NotificationCounters::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (m_windowVisible || first > last) {
        return;
    }
    bool changed = false;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (m_unread.remove(QPersistentModelIndex(index)) > 0) {
            removeCategoryUnread(index);
            changed = true;
        }
    }
    if (changed) {
        Q_EMIT unreadChanged();
    }
}
