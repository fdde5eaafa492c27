#pragma once

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

#include <memory>

class KDescendantsProxyModel;
class NotificationSortFilterProxyModel;

namespace NotificationManager {
class Notifications;
}

// The model the center's list shows. Over the notification model it builds
//
//   Notifications -> NotificationCategoryProxyModel (groups per application)
//                 -> NotificationSortFilterProxyModel (order, collapsed groups)
//                 -> KDescendantsProxyModel (one flat list)
//                 -> NotificationProxyModel (top level, or the open group)
//
// It shows either the rows that are not inside a group or, while a group is
// open, the rows inside groups. It also closes the oldest notifications when
// the store reaches notificationsLimit().
class NotificationProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit NotificationProxyModel(QObject *parent = nullptr);
    ~NotificationProxyModel() override;

    // Takes a NotificationManager::Notifications model and builds the chain over it.
    void setSourceModel(QAbstractItemModel *model) override;

    // The flattened model this model filters.
    KDescendantsProxyModel *notificationsSourceModel() const;
    NotificationSortFilterProxyModel *sortFilterModel() const;
    NotificationManager::Notifications *notificationsModel() const;

    QPersistentModelIndex currentGroup() const;
    // Opens a group: an index of the flattened model (or of this model).
    void showGroupNotifications(const QModelIndex &group);
    void showAllNotifications();
    // Running jobs among the rows of the open group.
    int activeJobsCountCurrentGroup() const;

    int notificationsLimit() const;
    // Takes effect at the next insertion; the store is checked once the
    // insertion is complete.
    void setNotificationsLimit(int limit);

    // Maps one of this model's indexes down to the notification model.
    QModelIndex mapToSourceProxy(const QModelIndex &index) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private Q_SLOTS:
    void queueLimitCheck();
    void ifOverLimited();

private:
    class Private;
    std::unique_ptr<Private> d;
};
