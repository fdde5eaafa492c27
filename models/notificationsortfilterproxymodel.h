#pragma once

#include <notificationmanager/notifications.h>

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

class NotificationCategoryProxyModel;

// Sorts every level of the grouped notifications (critical first when asked,
// then newest first), hides all but the newest children of collapsed groups,
// keeps the set of expanded groups, and gives the date sections the list
// draws its headers from.
//
// It builds its own NotificationCategoryProxyModel over the model handed to
// setSourceModel() and sorts and filters that.
class NotificationSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit NotificationSortFilterProxyModel(QObject *parent = nullptr);
    ~NotificationSortFilterProxyModel() override;

    void setSourceModel(QAbstractItemModel *model) override;
    NotificationCategoryProxyModel *categoryModel() const;

    NotificationManager::Notifications::SortMode sortMode() const;
    void setSortMode(NotificationManager::Notifications::SortMode sortMode);
    bool showCriticalNotificationsOnFirst() const;
    void setShowCriticalNotificationsOnFirst(bool show);

    int limit() const;
    void setLimit(int limit);
    QDateTime lastRead() const;
    void setLastRead(const QDateTime &lastRead);
    bool expandUnread() const;
    void setExpandUnread(bool expand);

    // 1 for a critical notification while critical ones sort first, else -1.
    int sortNotify(const QModelIndex &index) const;
    // Date section of a row: 0 for critical notifications (when they sort
    // first), then one rank per day back from today; -1 for dates after today.
    int sortSectionRank(const QModelIndex &index) const;
    int sortSectionRank(const QModelIndex &index, const QDate &today) const;
    QString sortSectionRankName(int rank) const;
    // The updated time when valid, else the created time.
    QDateTime notificationTime(const QModelIndex &index) const;

    bool isUnreadNotification(int row, const QModelIndex &parent) const;
    bool inLimit(int row, const QModelIndex &parent) const;
    bool isExpandedGroup(const QModelIndex &parent) const;
    bool setGroupExpanded(const QModelIndex &index, bool expanded);
    void updateExpandedGroups(const QPersistentModelIndex &index, bool expanded);
    void emitGroupDataChanged(const QModelIndex &index);
    void invalidateGroupRoles();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void limitChanged();
    void lastReadChanged();
    void expandUnreadChanged();
    void sortModeChanged();

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private Q_SLOTS:
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

private:
    void collapseDissolvedGroups();

    class Private;
    std::unique_ptr<Private> d;
};
