#include "notificationproxymodel.h"
#include "notificationcategoryproxymodel.h"
#include "notificationsortfilterproxymodel.h"

#include <notificationmanager/notifications.h>

#include <KDescendantsProxyModel>

#include <QPointer>
#include <QSet>

using NotificationManager::Notifications;

class NotificationProxyModel::Private
{
public:
    QPointer<NotificationSortFilterProxyModel> sortFilterModel;
    QPointer<KDescendantsProxyModel> descendantsModel;
    QPointer<Notifications> notificationsModel;
    QPersistentModelIndex currentGroup;
    bool groupShown = false;
    int notificationsLimit = 1000;
    // Rows already handed to close(); the model removes them a little later.
    QSet<QPersistentModelIndex> closing;
    bool limitCheckQueued = false;
};

NotificationProxyModel::NotificationProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , d(new Private)
{
}

NotificationProxyModel::~NotificationProxyModel() = default;

void NotificationProxyModel::setSourceModel(QAbstractItemModel *model)
{
    if (model && model == d->notificationsModel) {
        return;
    }
    auto *notifications = qobject_cast<Notifications *>(model);
    if (model && !notifications) {
        qCritical("Failed to dynamic_cast sourceModel to NotificationManager::Notifications model");
        return;
    }

    // Take down a previous chain: its models and everything connected to the
    // previous notification model.
    QSortFilterProxyModel::setSourceModel(nullptr);
    if (d->notificationsModel) {
        disconnect(d->notificationsModel, nullptr, this, nullptr);
    }
    delete d->descendantsModel;
    if (d->sortFilterModel) {
        // Takes its category model, a child of the notification model, with it.
        d->sortFilterModel->setSourceModel(nullptr);
    }
    delete d->sortFilterModel;
    d->currentGroup = QPersistentModelIndex();
    d->groupShown = false;
    d->closing.clear();
    d->notificationsModel = notifications;
    if (!notifications) {
        return;
    }

    d->sortFilterModel = new NotificationSortFilterProxyModel(notifications);
    connect(d->sortFilterModel, &NotificationSortFilterProxyModel::sortModeChanged, notifications, &Notifications::sortModeChanged);
    d->sortFilterModel->setLastRead(notifications->lastRead());
    d->sortFilterModel->setSourceModel(notifications);
    d->sortFilterModel->setShowCriticalNotificationsOnFirst(true);

    d->descendantsModel = new KDescendantsProxyModel(notifications);
    d->descendantsModel->setSourceModel(d->sortFilterModel);

    // The flattening model inserts its new rows before its reset is over,
    // which this model's filtering cannot follow: it lets go of the
    // flattening model for the length of the reset (these connections come
    // before its own). A reset also closes the open group.
    connect(d->descendantsModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        d->currentGroup = QPersistentModelIndex();
        d->groupShown = false;
        QSortFilterProxyModel::setSourceModel(nullptr);
    });
    connect(d->descendantsModel, &QAbstractItemModel::modelReset, this, [this] { QSortFilterProxyModel::setSourceModel(d->descendantsModel); });
    QSortFilterProxyModel::setSourceModel(d->descendantsModel);
    connect(d->descendantsModel, &QAbstractItemModel::rowsInserted, this, &NotificationProxyModel::queueLimitCheck);
    connect(d->sortFilterModel->categoryModel(), &QAbstractItemModel::rowsInserted, this, &NotificationProxyModel::queueLimitCheck);

    // An open group that disappears leaves the view on the top level.
    auto groupGone = [this] {
        if (d->groupShown && !d->currentGroup.isValid()) {
            d->groupShown = false;
            invalidateFilter();
        }
    };
    connect(d->descendantsModel, &QAbstractItemModel::rowsRemoved, this, groupGone);
    connect(d->notificationsModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &parent, int first, int last) {
        if (d->closing.isEmpty() || parent.isValid()) {
            return;
        }
        for (int row = first; row <= last; ++row) {
            d->closing.remove(QPersistentModelIndex(d->notificationsModel->index(row, 0)));
        }
    });
}

KDescendantsProxyModel *NotificationProxyModel::notificationsSourceModel() const
{
    return d->descendantsModel;
}

NotificationSortFilterProxyModel *NotificationProxyModel::sortFilterModel() const
{
    return d->sortFilterModel;
}

Notifications *NotificationProxyModel::notificationsModel() const
{
    return d->notificationsModel;
}

QPersistentModelIndex NotificationProxyModel::currentGroup() const
{
    return d->currentGroup;
}

void NotificationProxyModel::showGroupNotifications(const QModelIndex &group)
{
    if (!group.isValid() || !d->descendantsModel) {
        return;
    }
    QModelIndex flat = group;
    if (flat.model() == this) {
        flat = mapToSource(flat);
    }
    if (flat.model() != d->descendantsModel) {
        qWarning("Cannot show a group of another model");
        return;
    }
    if (!d->descendantsModel->setData(flat, true, Notifications::IsGroupExpandedRole) && !flat.data(Notifications::IsGroupExpandedRole).toBool()) {
        return;
    }
    d->currentGroup = QPersistentModelIndex(flat);
    d->groupShown = d->currentGroup.isValid();
    invalidateFilter();
}

void NotificationProxyModel::showAllNotifications()
{
    if (d->currentGroup.isValid() && d->descendantsModel) {
        d->descendantsModel->setData(d->currentGroup, false, Notifications::IsGroupExpandedRole);
    }
    d->currentGroup = QPersistentModelIndex();
    d->groupShown = false;
    invalidateFilter();
}

int NotificationProxyModel::activeJobsCountCurrentGroup() const
{
    if (!d->currentGroup.isValid()) {
        return 0;
    }
    int count = 0;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex idx = index(row, 0);
        if (idx.isValid() && !idx.data(Notifications::ClosableRole).toBool()) {
            ++count;
        }
    }
    return count;
}

int NotificationProxyModel::notificationsLimit() const
{
    return d->notificationsLimit;
}

void NotificationProxyModel::setNotificationsLimit(int limit)
{
    d->notificationsLimit = limit;
}

QModelIndex NotificationProxyModel::mapToSourceProxy(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || !d->descendantsModel || !d->sortFilterModel) {
        return QModelIndex();
    }
    const QModelIndex flat = mapToSource(index);
    const QModelIndex sorted = d->descendantsModel->mapToSource(flat);
    const QModelIndex grouped = d->sortFilterModel->mapToSource(sorted);
    return d->sortFilterModel->categoryModel()->mapToSource(grouped);
}

bool NotificationProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!d->descendantsModel) {
        return false;
    }
    const QModelIndex index = d->descendantsModel->index(sourceRow, 0, sourceParent);
    const bool inGroup = index.data(Notifications::IsInGroupRole).toBool();
    return d->currentGroup.isValid() ? inGroup : !inGroup;
}

void NotificationProxyModel::queueLimitCheck()
{
    // Closing rows removes some of them at once (finished jobs), which must
    // not happen while the models of the chain are still handling the
    // insertion. A burst of insertions queues one check.
    if (d->limitCheckQueued) {
        return;
    }
    d->limitCheckQueued = true;
    QMetaObject::invokeMethod(this, &NotificationProxyModel::ifOverLimited, Qt::QueuedConnection);
}

void NotificationProxyModel::ifOverLimited()
{
    d->limitCheckQueued = false;
    if (!d->notificationsModel || d->notificationsLimit <= 0) {
        return;
    }
    const int count = d->notificationsModel->activeNotificationsCount() + d->notificationsModel->expiredNotificationsCount();
    if (count < d->notificationsLimit) {
        return;
    }
    for (auto it = d->closing.begin(); it != d->closing.end();) {
        it = it->isValid() ? std::next(it) : d->closing.erase(it);
    }
    // The notification model lists the newest first: the rows from the end
    // back to the middle are the older half of the store. Each row is closed
    // once; the model removes closed rows a little later.
    for (int row = count; row >= count / 2; --row) {
        const QModelIndex index = d->notificationsModel->index(row, 0);
        if (!index.isValid()) {
            continue;
        }
        const QPersistentModelIndex persistent(index);
        if (d->closing.contains(persistent)) {
            continue;
        }
        d->closing.insert(persistent);
        d->notificationsModel->close(index);
    }
}
