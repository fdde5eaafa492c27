#pragma once

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVariantList>

namespace NotificationManager {
class Notifications;
}

// What the center counts while it is closed: the unread notifications
// (top-level rows of the notification model; for a group, how many of its
// children are unread) and, per application, summaries of the unread and of
// the stored notifications. Each summary entry is a QStringList of five
// strings: application name, application icon name, notification icon name,
// desktop entry, count.
//
// Rows count as unread only while the window is closed; opening it clears
// them (clearUnread()).
class NotificationCounters : public QObject
{
    Q_OBJECT
public:
    explicit NotificationCounters(NotificationManager::Notifications *model, QObject *parent = nullptr);

    // While the window is open nothing becomes unread.
    void setWindowVisible(bool visible);

    // The number of unread notifications; rebuilds the unread summaries.
    int updateUnread();
    QVariantList categoryUnreadList() const;
    QVariantList categoryStoredList() const;

    void clearUnread();
    void fillCategoryStored(const QModelIndex &index);
    void removeCategoryStored(const QModelIndex &index);
    void rebuildCategoryStored();
    void clearCategoryStored();

    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

Q_SIGNALS:
    // The unread rows changed: the tray icon and the counts follow.
    void unreadChanged();

private:
    static QStringList entryOf(const QModelIndex &index);
    // `positions`, when given, holds the first entry of each application
    // name in the unread summaries and is kept up to date.
    void fillCategoryUnread(const QModelIndex &index, unsigned count, QHash<QString, int> *positions = nullptr);
    void removeCategoryUnread(const QModelIndex &index);

    NotificationManager::Notifications *const m_model;
    bool m_windowVisible = false;
    bool m_rebuildStoredPosted = false;
    QHash<QPersistentModelIndex, unsigned> m_unread;
    QVariantList m_categoryUnread;
    QVariantList m_categoryStored;
};
