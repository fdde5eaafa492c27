/*
 * Sorts and filters notifications grouped by a category model it creates over the given source.
 * Critical notifications can come first; otherwise newer notifications precede older ones.
 * Top-level rows always pass the filter. Rows inside a group pass only if the group is expanded,
 * if the row is unread and newer than lastRead, or if the row is among the last limit() rows of
 * its group. Expanded groups are kept as persistent indexes of the category model. Changes to
 * limit, lastRead or expansion re-run the filter and announce the group roles again. Groups that
 * stop being groups are collapsed.
 */
#include "notificationsortfilterproxymodel.h"
#include "notificationcategoryproxymodel.h"
#include "notificationvalues_p.h"

#include <KLocalizedString>

#include <QPointer>

using NotificationManager::Notifications;

class NotificationSortFilterProxyModel::Private
{
public:
    QPointer<NotificationCategoryProxyModel> categoryModel;
    QPointer<QAbstractItemModel> notificationsModel;
    Notifications::SortMode sortMode = Notifications::SortByDate;
    bool showCriticalNotificationsOnFirst = false;
    // A negative limit shows all children and reports every group as expanded. The default 0 hides
    // every child row unless its group is expanded or the row is unread.
    int limit = 0;
    QDateTime lastRead;
    bool expandUnread = false;
    // These are indexes of the category model, not of this proxy, so they survive re-sorting.
    QList<QPersistentModelIndex> expandedGroups;
};

namespace {
// This is a linear scan that compares each persistent index with a plain model index.
bool containsIndex(const QList<QPersistentModelIndex> &list, const QModelIndex &index)
{
    for (const QPersistentModelIndex &item : list) {
        if (item == index) {
            return true;
        }
    }
    return false;
}

} // namespace

NotificationSortFilterProxyModel::NotificationSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , d(new Private)
{
    // With recursive filtering, Qt keeps a parent row whose descendant is accepted.
    setRecursiveFilteringEnabled(true);
    // Sorting must be turned on for lessThan() to be used; the proxy then keeps re-sorting as data
    // changes.
    sort(0, Qt::AscendingOrder);
}

NotificationSortFilterProxyModel::~NotificationSortFilterProxyModel() = default;

void NotificationSortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Setting the same model again does nothing. The exception is null, which still clears a
    // category model that remains.
    if (d->notificationsModel == model && (model || !d->categoryModel)) {
        return;
    }
    if (d->notificationsModel) {
        disconnect(d->notificationsModel, nullptr, this, nullptr);
    }
    NotificationCategoryProxyModel *previous = d->categoryModel;
    d->expandedGroups.clear();
    d->notificationsModel = model;
    if (!model) {
        d->categoryModel = nullptr;
        QSortFilterProxyModel::setSourceModel(nullptr);
        // The old category model is deleted only after the base class has let go of it.
        delete previous;
        return;
    }
    // The category model is parented to the source model, so it is destroyed with the source
    // model.
    d->categoryModel = new NotificationCategoryProxyModel(model);
    d->categoryModel->setSourceModel(model);
    QSortFilterProxyModel::setSourceModel(d->categoryModel);
    delete previous;

    // inLimit() depends on each group's row count, so insertions and removals change which rows
    // pass the filter.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { invalidateFilter(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { invalidateFilter(); });
    // Empty roles means any role may have changed. onDataChanged() treats that like a change of
    // IsGroupRole.
    connect(model, &QAbstractItemModel::dataChanged, this, &NotificationSortFilterProxyModel::onDataChanged);
    // A group that dissolves into a plain row is announced by the category
    // model; it must not come back expanded when it groups again.
    connect(d->categoryModel, &QAbstractItemModel::dataChanged, this, [this] { collapseDissolvedGroups(); });
}

NotificationCategoryProxyModel *NotificationSortFilterProxyModel::categoryModel() const
{
    return d->categoryModel;
}

Notifications::SortMode NotificationSortFilterProxyModel::sortMode() const
{
    return d->sortMode;
}

void NotificationSortFilterProxyModel::setSortMode(Notifications::SortMode sortMode)
{
    if (d->sortMode == sortMode) {
        return;
    }
    d->sortMode = sortMode;
    invalidate();
    Q_EMIT sortModeChanged();
}

bool NotificationSortFilterProxyModel::showCriticalNotificationsOnFirst() const
{
    return d->showCriticalNotificationsOnFirst;
}

void NotificationSortFilterProxyModel::setShowCriticalNotificationsOnFirst(bool show)
{
    if (d->showCriticalNotificationsOnFirst == show) {
        return;
    }
    d->showCriticalNotificationsOnFirst = show;
    invalidate();
    Q_EMIT sortModeChanged();
}

int NotificationSortFilterProxyModel::limit() const
{
    return d->limit;
}

void NotificationSortFilterProxyModel::setLimit(int limit)
{
    if (d->limit == limit) {
        return;
    }
    d->limit = limit;
    invalidateFilter();
    invalidateGroupRoles();
    Q_EMIT limitChanged();
}

QDateTime NotificationSortFilterProxyModel::lastRead() const
{
    return d->lastRead;
}

void NotificationSortFilterProxyModel::setLastRead(const QDateTime &lastRead)
{
    if (d->lastRead == lastRead) {
        return;
    }
    d->lastRead = lastRead;
    invalidateFilter();
    invalidateGroupRoles();
    Q_EMIT lastReadChanged();
}

bool NotificationSortFilterProxyModel::expandUnread() const
{
    return d->expandUnread;
}

void NotificationSortFilterProxyModel::setExpandUnread(bool expand)
{
    if (d->expandUnread == expand) {
        return;
    }
    d->expandUnread = expand;
    invalidateFilter();
    invalidateGroupRoles();
    Q_EMIT expandUnreadChanged();
}

int NotificationSortFilterProxyModel::sortNotify(const QModelIndex &index) const
{
    // A critical notification scores 1 and any other row -1, and only while critical-first is on.
    // Otherwise every row scores -1 and the sort falls through to time.
    return d->showCriticalNotificationsOnFirst && NotificationValues::isCritical(index) ? 1 : -1;
}

int NotificationSortFilterProxyModel::sortSectionRank(const QModelIndex &index) const
{
    return sortSectionRank(index, QDate::currentDate());
}

int NotificationSortFilterProxyModel::sortSectionRank(const QModelIndex &index, const QDate &today) const
{
    if (d->showCriticalNotificationsOnFirst && NotificationValues::isCritical(index)) {
        return 0;
    }
    const QDateTime created = index.data(Notifications::CreatedRole).toDateTime();
    // A notification without a creation time counts as today.
    const QDate date = created.isValid() ? created.toLocalTime().date() : today;
    if (date > today) {
        return -1;
    }
    const int days = static_cast<int>(date.daysTo(today));
    // With critical-first on, rank 0 is taken by critical rows, so the day ranks shift by one. For
    // example, a notification from yesterday gets rank 2 instead of 1.
    return d->showCriticalNotificationsOnFirst ? days + 1 : days;
}

QString NotificationSortFilterProxyModel::sortSectionRankName(int rank) const
{
    // Section names exist only when sorting by date.
    if (d->sortMode != Notifications::SortByDate) {
        return QString();
    }
    if (rank == -1) {
        return i18n("Notifications from the future!");
    }
    if (d->showCriticalNotificationsOnFirst) {
        switch (rank) {
        case 0:
            return i18n("Critical notifications");
        case 1:
            return i18n("Today");
        case 2:
            return i18n("Yesterday");
        default:
            // The day count is the rank minus one here. For example, rank 4 gives "3 Days Ago".
            return i18np("Day Ago", "%1 Days Ago", rank - 1);
        }
    }
    switch (rank) {
    case 0:
        return i18n("Today");
    case 1:
        return i18n("Yesterday");
    default:
        return i18np("Day Ago", "%1 Days Ago", rank);
    }
}

QDateTime NotificationSortFilterProxyModel::notificationTime(const QModelIndex &index) const
{
    return NotificationValues::updatedOrCreated(index);
}

bool NotificationSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int leftNotify = sortNotify(left);
    const int rightNotify = sortNotify(right);
    if (leftNotify != rightNotify) {
        // A higher score sorts first, so critical rows come before the others.
        return leftNotify > rightNotify;
    }
    const QDateTime leftTime = notificationTime(left);
    const QDateTime rightTime = notificationTime(right);
    if (leftTime != rightTime) {
        // Newer times sort first.
        return leftTime > rightTime;
    }
    // Equal times keep the order of the source.
    return left.row() < right.row();
}

bool NotificationSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Top-level rows are always accepted. A negative limit accepts every child row.
    if (d->limit < 0 || !sourceParent.isValid()) {
        return true;
    }
    if (isExpandedGroup(sourceParent) || isUnreadNotification(sourceRow, sourceParent)) {
        return true;
    }
    return inLimit(sourceRow, sourceParent);
}

bool NotificationSortFilterProxyModel::isUnreadNotification(int row, const QModelIndex &parent) const
{
    // Without expandUnread or a valid lastRead, no row counts as unread.
    if (!d->expandUnread || !d->lastRead.isValid() || !sourceModel()) {
        return false;
    }
    const QModelIndex index = sourceModel()->index(row, 0, parent);
    if (!index.isValid() || index.data(Notifications::ReadRole).toBool()) {
        return false;
    }
    const QDateTime time = notificationTime(index);
    return time.isValid() && time > d->lastRead;
}

bool NotificationSortFilterProxyModel::inLimit(int row, const QModelIndex &parent) const
{
    if (!sourceModel()) {
        return false;
    }
    // This keeps the last limit rows of a group. For example, with 5 children and a limit of 2,
    // rows 3 and 4 pass.
    return row >= sourceModel()->rowCount(parent) - d->limit;
}

bool NotificationSortFilterProxyModel::isExpandedGroup(const QModelIndex &parent) const
{
    return !d->expandedGroups.isEmpty() && parent.isValid() && containsIndex(d->expandedGroups, parent);
}

bool NotificationSortFilterProxyModel::setGroupExpanded(const QModelIndex &index, bool expanded)
{
    // The index must belong to this proxy. Asking for the state the group already has returns
    // false.
    if (!index.isValid() || index.model() != this || data(index, Notifications::IsGroupExpandedRole).toBool() == expanded) {
        return false;
    }
    // The persistent index follows the group row when invalidateFilter() moves it.
    const QPersistentModelIndex group(index);
    // The group's category-model index is what gets stored.
    updateExpandedGroups(QPersistentModelIndex(mapToSource(index)), expanded);
    invalidateFilter();
    if (group.isValid()) {
        emitGroupDataChanged(group);
    }
    return true;
}

void NotificationSortFilterProxyModel::updateExpandedGroups(const QPersistentModelIndex &index, bool expanded)
{
    if (expanded) {
        // setGroupExpanded() calls this only after checking that the group is not yet expanded, so
        // that path adds no duplicate.
        d->expandedGroups.append(index);
    } else {
        d->expandedGroups.removeOne(index);
    }
}

void NotificationSortFilterProxyModel::emitGroupDataChanged(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != this) {
        return;
    }
    const QVector<int> roles {Notifications::ExpandedGroupChildrenCountRole, Notifications::IsGroupExpandedRole};
    Q_EMIT dataChanged(index, index, roles);
    // The group's visible children are announced too, because their roles read the group's state.
    const int children = rowCount(index);
    if (children > 0) {
        Q_EMIT dataChanged(this->index(0, 0, index), this->index(children - 1, 0, index), roles);
    }
}

void NotificationSortFilterProxyModel::invalidateGroupRoles()
{
    const int rows = rowCount();
    if (rows == 0) {
        return;
    }
    const QVector<int> roles {Notifications::ExpandedGroupChildrenCountRole, Notifications::IsGroupExpandedRole};
    Q_EMIT dataChanged(index(0, 0), index(rows - 1, 0), roles);
    // Child rows report their group's roles, so each group's children are announced as well.
    for (int row = 0; row < rows; ++row) {
        const QModelIndex parent = index(row, 0);
        const int children = rowCount(parent);
        if (children > 0) {
            Q_EMIT dataChanged(index(0, 0, parent), index(children - 1, 0, parent), roles);
        }
    }
}

QVariant NotificationSortFilterProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this) {
        return QVariant();
    }
    switch (role) {
    case Notifications::ExpandedGroupChildrenCountRole: {
        const QModelIndex parent = index.parent();
        // For a child row, this counts its group's visible children; for a group row, its own
        // visible children.
        return rowCount(parent.isValid() ? parent : index);
    }
    case Notifications::IsGroupExpandedRole: {
        if (d->limit < 0) {
            return true;
        }
        const QModelIndex parent = index.parent();
        // A child row reports whether its parent group is expanded.
        return containsIndex(d->expandedGroups, mapToSource(parent.isValid() ? parent : index));
    }
    default:
        return QSortFilterProxyModel::data(index, role);
    }
}

bool NotificationSortFilterProxyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this) {
        return false;
    }
    // With a negative limit, expansion is not stored, so the call falls through to the base class.
    if (role == Notifications::IsGroupExpandedRole && d->limit >= 0) {
        const QModelIndex parent = index.parent();
        const QModelIndex group = parent.isValid() ? parent : index;
        // The row, or its parent, must be a group.
        if (!group.data(Notifications::IsGroupRole).toBool()) {
            qWarning("Cannot use item isn't a group or inside");
            return false;
        }
        return setGroupExpanded(group, value.toBool());
    }
    return QSortFilterProxyModel::setData(index, value, role);
}

void NotificationSortFilterProxyModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    Q_UNUSED(topLeft)
    Q_UNUSED(bottomRight)
    if (roles.isEmpty() || roles.contains(Notifications::IsGroupRole)) {
        collapseDissolvedGroups();
    }
}

void NotificationSortFilterProxyModel::collapseDissolvedGroups()
{
    QVector<QPersistentModelIndex> collapsed;
    // Walking backwards keeps removeAt() from shifting entries that have not been checked yet.
    for (int i = d->expandedGroups.size() - 1; i >= 0; --i) {
        const QPersistentModelIndex group = d->expandedGroups.at(i);
        if (!group.isValid()) {
            // The row of this index is gone. The entry is dropped without any announcement.
            d->expandedGroups.removeAt(i);
        } else if (!group.data(Notifications::IsGroupRole).toBool()) {
            d->expandedGroups.removeAt(i);
            collapsed.append(group);
        }
    }
    if (collapsed.isEmpty()) {
        return;
    }
    // The filter runs before the mapping, so mapFromSource() sees rows that have just been hidden
    // or shown.
    invalidateFilter();
    for (const QPersistentModelIndex &group : qAsConst(collapsed)) {
        const QModelIndex index = mapFromSource(group);
        if (index.isValid()) {
            emitGroupDataChanged(index);
        }
    }
}
