/*
 * Builds a two-level tree over a flat notification model: each top-level row is an Entry holding
 * one source row, shown plain, or several, shown as a group whose children are those rows. A
 * private object owns the Entry list, per-key counters of notifications, jobs and stopped jobs,
 * and a lazily rebuilt map from source row to entry and position. Source insertions, removals,
 * moves, resets and data changes arrive through slots that update the counters, shift stored row
 * numbers and emit the matching proxy signals. They then call validateGroups, which folds plain
 * rows into groups once a key's count passes the grouping limit. Index internal pointers are null
 * for top-level rows and point at the parent Entry for children; the pointer is checked against
 * the set of live entries before use.
 */
#include "notificationcategoryproxymodel.h"
#include "notificationvalues_p.h"

#include <notificationmanager/notifications.h>

#include <QDateTime>
#include <QPersistentModelIndex>
#include <QSet>

#include <algorithm>

using NotificationManager::Notifications;

namespace {
// One top-level row: the source rows it holds, first row first. `key` and
// `groupable` describe the first row and are kept so that grouping needs no
// model reads per stored row.
struct Entry
{
    // Position of this entry in groups; renumber keeps the two equal after removals, and parent()
    // builds a child's parent index from it.
    int row = 0; // current top-level row
    // Source row numbers, shifted by updateSourceData and onLayoutChanged; one row is a plain
    // entry, two or more a group.
    QVector<int> rows;
    QString key;
    bool groupable = false;
};

// Only the first two parts carry a length prefix; originName comes last, so where it starts is
// fixed by the prefixes before it. Example: ("ab", "c", "x") gives "2:ab1:cx".
QString groupingKey(const QString &applicationName, const QString &desktopEntry, const QString &originName)
{
    // Length prefixes keep ("ab", "c") and ("a", "bc") apart.
    return QString::number(applicationName.size()) + QLatin1Char(':') + applicationName + QString::number(desktopEntry.size()) + QLatin1Char(':') +
        desktopEntry + originName;
}
} // namespace

class NotificationCategoryProxyModelPrivate
{
public:
    explicit NotificationCategoryProxyModelPrivate(NotificationCategoryProxyModel *q)
        : q(q)
    {
    }
    // Entries are held in groups as raw pointers, so they are deleted here.
    ~NotificationCategoryProxyModelPrivate() { qDeleteAll(groups); }

    NotificationCategoryProxyModel *const q;

    // Per grouping key, how many job-type rows were counted on insertion; the key is dropped when
    // its count reaches zero, and its percentage with it.
    QHash<QString, int> jobsCount;
    // Per key, how many jobs were seen in the stopped state; each job is counted once, through
    // completedJobs.
    QHash<QString, int> completedJobsCount;
    // The job rows counted in completedJobsCount, with the key they were counted under.
    QHash<QPersistentModelIndex, QString> completedJobs;
    // Per key, the last average computed by validateGroupsPercentages, read back through
    // GroupJobsPecentagesRole.
    QHash<QString, int> jobsPecentages;
    // Top-level rows in display order; each Entry is owned here, and its row field equals its
    // position.
    QVector<Entry *> groups;
    // Per key, how many rows were counted on insertion; critical rows are left out unless
    // groupingCriticalUrgency is set. Grouping starts only when a count exceeds groupingLimit.
    QHash<QString, unsigned int> appsNotificationsCount;
    // With 5, the sixth counted notification of a key is the first that can start a group.
    unsigned int groupingLimit = 5;
    bool groupingCriticalUrgency = false;

    // Entries now in groups. Child indices carry an Entry pointer that is used only when found
    // here, so an index kept after its entry was deleted maps to nothing.
    QSet<const Entry *> liveEntries;
    // True between the source's modelAboutToBeReset and modelReset; the row and data slots ignore
    // signals while it is set.
    bool sourceResetting = false;
    // Persistent indexes of every stored row, in entry order, taken before a layout change or move
    // and read back after it.
    QVector<QPersistentModelIndex> layoutRows;

    // Source row -> (entry, position); rebuilt on demand after structural changes.
    mutable QVector<QPair<Entry *, int>> sourceLookup;
    // Set by every change to stored rows or entries; lookup() rebuilds the table before reading
    // it.
    mutable bool sourceLookupDirty = true;

    QAbstractItemModel *source() const { return q->sourceModel(); }

    QModelIndex sourceIndex(int row) const { return source() ? source()->index(row, 0) : QModelIndex(); }

    bool isCritical(const QModelIndex &index) const { return NotificationValues::isCritical(index); }

    bool isGroupable(const QModelIndex &index) const
    {
        // Critical rows group only when groupingCriticalUrgency is set; rows without an
        // application name never group.
        if (!groupingCriticalUrgency && isCritical(index)) {
            return false;
        }
        return !index.data(Notifications::ApplicationNameRole).toString().isEmpty();
    }

    unsigned int countOf(const QString &key) const { return appsNotificationsCount.value(key); }

    // Reads key and groupable from the entry's first row, so it must run again whenever that first
    // row or its data changes. An empty entry gets the empty key and is not groupable.
    void describe(Entry *entry) const
    {
        const QModelIndex first = entry->rows.isEmpty() ? QModelIndex() : sourceIndex(entry->rows.first());
        entry->key = q->getAppsSourceName(first);
        entry->groupable = first.isValid() && isGroupable(first);
    }

    // The caller sets row and appends the entry to groups; liveEntries is filled here so the
    // entry's child indices resolve at once.
    Entry *newEntry(int sourceRow)
    {
        auto *entry = new Entry;
        entry->rows.append(sourceRow);
        describe(entry);
        liveEntries.insert(entry);
        return entry;
    }

    // After top-level row 2 of 5 is removed, the entries now at 2 and 3 get row values 2 and 3
    // again.
    void renumber(int from)
    {
        for (int i = from; i < groups.size(); ++i) {
            groups[i]->row = i;
        }
    }

    void clearEntries()
    {
        qDeleteAll(groups);
        groups.clear();
        liveEntries.clear();
        sourceLookupDirty = true;
    }

    // A child index carries its parent entry and a top-level index only its row; both resolve to
    // the entry that holds the row.
    Entry *entryOf(const QModelIndex &index) const
    {
        if (!index.isValid() || index.model() != q) {
            return nullptr;
        }
        auto *parentEntry = static_cast<Entry *>(index.internalPointer());
        if (parentEntry) {
            return liveEntries.contains(parentEntry) ? parentEntry : nullptr;
        }
        return index.row() < groups.size() ? groups.at(index.row()) : nullptr;
    }

    // Example: groups [{rows [0]}, {rows [3, 1]}] give size 4, with row 1 -> (second, 1), row 2 ->
    // (nullptr, -1) and row 3 -> (second, 0).
    void rebuildSourceLookup() const
    {
        if (!sourceLookupDirty) {
            return;
        }
        int size = 0;
        for (const Entry *entry : groups) {
            for (int row : entry->rows) {
                size = std::max(size, row + 1);
            }
        }
        sourceLookup.fill(qMakePair<Entry *, int>(nullptr, -1), size);
        for (Entry *entry : groups) {
            for (int position = 0; position < entry->rows.size(); ++position) {
                const int row = entry->rows.at(position);
                // If a source row is stored twice, the first entry in display order wins; negative
                // rows are skipped.
                if (row >= 0 && !sourceLookup.at(row).first) {
                    sourceLookup[row] = qMakePair(entry, position);
                }
            }
        }
        sourceLookupDirty = false;
    }

    // Source rows past the highest stored one, or not stored at all, give (nullptr, -1).
    QPair<Entry *, int> lookup(int sourceRow) const
    {
        rebuildSourceLookup();
        if (sourceRow < 0 || sourceRow >= sourceLookup.size()) {
            return qMakePair<Entry *, int>(nullptr, -1);
        }
        return sourceLookup.at(sourceRow);
    }

    // A plain entry turning into a group shows both children at once, hence rows 0..1; an existing
    // group gains one child at position. silent skips all signals, for use inside a reset.
    void insertToSource(int sourceRow, Entry *entry, bool silent, bool prepend)
    {
        const int position = prepend ? 0 : entry->rows.size();
        const QModelIndex top = q->createIndex(entry->row, 0);
        if (!silent) {
            if (entry->rows.size() == 1) {
                q->beginInsertRows(top, 0, 1);
            } else {
                q->beginInsertRows(top, position, position);
            }
        }
        entry->rows.insert(position, sourceRow);
        sourceLookupDirty = true;
        // The new child can change the group's average job progress.
        if (jobsCount.contains(entry->key)) {
            validateGroupsPercentages(entry);
        }
        if (!silent) {
            q->endInsertRows();
            Q_EMIT q->dataChanged(top, top);
            // With exactly two rows both children are new; only a larger group has older children
            // whose count must be refreshed.
            if (entry->rows.size() > 2) {
                // The children's group size changed with it.
                Q_EMIT q->dataChanged(q->index(0, 0, top), q->index(entry->rows.size() - 1, 0, top), {Notifications::GroupChildrenCountRole});
            }
        }
    }

    // Joins the row to the first entry it belongs with.
    bool addToGroup(int sourceRow, bool silent, bool prepend)
    {
        const QModelIndex index = sourceIndex(sourceRow);
        // Fails with no entries, a row that cannot group, or a key at or under the limit; the
        // caller then gives the row its own entry.
        if (!index.isValid() || groups.isEmpty() || !isGroupable(index)) {
            return false;
        }
        const QString key = q->getAppsSourceName(index);
        if (countOf(key) <= groupingLimit) {
            return false;
        }
        // Joins the first groupable entry of the same key in display order; the first-row check
        // keeps a row from joining the entry it already starts.
        for (Entry *entry : qAsConst(groups)) {
            if (entry->groupable && entry->key == key && entry->rows.first() != sourceRow) {
                insertToSource(sourceRow, entry, silent, prepend);
                return true;
            }
        }
        return false;
    }

    // Removes a whole top-level row and deletes its entry; the entries after it move up one and
    // are renumbered.
    void removeGroup(Entry *entry, bool silent)
    {
        const int row = entry->row;
        if (!silent) {
            q->beginRemoveRows(QModelIndex(), row, row);
        }
        groups.remove(row);
        liveEntries.remove(entry);
        delete entry;
        renumber(row);
        sourceLookupDirty = true;
        if (!silent) {
            q->endRemoveRows();
        }
    }

    // Moves every plain row that belongs with another entry into the first
    // such entry, from the last row to the first.
    void validateGroups(bool silent)
    {
        // Keys above the limit; with none, no row can move.
        QSet<QString> overLimit;
        for (auto it = appsNotificationsCount.cbegin(); it != appsNotificationsCount.cend(); ++it) {
            if (it.value() > groupingLimit) {
                overLimit.insert(it.key());
            }
        }
        if (overLimit.isEmpty()) {
            return;
        }
        // The first two entries of every key that may group.
        QHash<QString, QPair<Entry *, Entry *>> firsts;
        // Only plain entries can be moved, so without one there is nothing to do.
        bool anyPlain = false;
        for (Entry *entry : qAsConst(groups)) {
            if (!entry->groupable || !overLimit.contains(entry->key)) {
                continue;
            }
            auto &pair = firsts[entry->key];
            if (!pair.first) {
                pair.first = entry;
            } else if (!pair.second) {
                pair.second = entry;
            }
            anyPlain = anyPlain || entry->rows.size() == 1;
        }
        if (!anyPlain) {
            return;
        }
        // Walking from the end keeps the indices still to visit valid after each removal. Example,
        // limit 1, key A counted 3 times, groups [A(0), B(1), A(2), A(3)]: row 3 and then row 2
        // are prepended into the first A entry, which ends as [2, 3, 0], and B moves to top-level
        // row 1.
        for (int i = groups.size() - 1; i >= 0; --i) {
            Entry *entry = groups.at(i);
            if (entry->rows.size() != 1 || !entry->groupable) {
                continue;
            }
            auto it = firsts.find(entry->key);
            if (it == firsts.end()) {
                continue;
            }
            // A plain entry that is itself the first of its key goes into the second one instead;
            // with no second, it stays.
            Entry *target = it->first != entry ? it->first : it->second;
            if (!target) {
                continue;
            }
            insertToSource(entry->rows.first(), target, silent, true);
            // The moved entry is deleted next, so the key's first pointer is moved to the target
            // to keep later steps off a deleted entry.
            if (it->first == entry) {
                it->first = target;
            }
            removeGroup(entry, silent);
        }
    }

    // Runs without signals, so callers wrap it in a model reset. Grouping rests on
    // appsNotificationsCount as it stands; this method does not recount it, so with empty counts
    // every row stays a plain entry.
    void setupGroups()
    {
        clearEntries();
        const int count = source() ? source()->rowCount() : 0;
        groups.reserve(count);
        for (int row = 0; row < count; ++row) {
            Entry *entry = newEntry(row);
            entry->row = groups.size();
            groups.append(entry);
        }
        validateGroups(true);
    }

    // Example: inserting source rows 2..4 passes (2, 3) and a stored 2 becomes 5; removing 2..4
    // passes (5, -3) and a stored 5 becomes 2.
    void updateSourceData(int start, int delta)
    {
        for (Entry *entry : qAsConst(groups)) {
            for (int &row : entry->rows) {
                if (row >= start) {
                    row += delta;
                }
            }
        }
        sourceLookupDirty = true;
    }

    // Called before the source removes the row, so describe still reads live data for the
    // remaining rows.
    void handleRowRemoval(Entry *entry, int position)
    {
        const int size = entry->rows.size();
        if (size == 1) {
            removeGroup(entry, false);
            return;
        }
        // Read before describe, which may change the key.
        const bool hasJobs = jobsCount.contains(entry->key);
        const QModelIndex top = q->createIndex(entry->row, 0);
        if (size == 2) {
            // The group dissolves into a plain row.
            q->beginRemoveRows(top, 0, 1);
            entry->rows.remove(position);
            sourceLookupDirty = true;
            // Removing the first row makes another row first, so key and groupable are read again.
            describe(entry);
            q->endRemoveRows();
            Q_EMIT q->dataChanged(top, top);
            return;
        }
        q->beginRemoveRows(top, position, position);
        entry->rows.remove(position);
        sourceLookupDirty = true;
        describe(entry);
        if (hasJobs) {
            validateGroupsPercentages(entry);
        }
        q->endRemoveRows();
        Q_EMIT q->dataChanged(top, top);
        // The children's group size changed with it.
        Q_EMIT q->dataChanged(q->index(0, 0, top), q->index(entry->rows.size() - 1, 0, top), {Notifications::GroupChildrenCountRole});
    }

    // Undoes the counting done by onRowsInsterted and onDataChanged for one row; it reads the
    // row's data, so it must run while the row still exists.
    void countRemoval(const QModelIndex &index)
    {
        // A job counted as completed when it stopped leaves that count.
        const auto completed = completedJobs.find(QPersistentModelIndex(index));
        if (completed != completedJobs.end()) {
            auto it = completedJobsCount.find(*completed);
            if (it != completedJobsCount.end() && --*it <= 0) {
                completedJobsCount.erase(it);
            }
            completedJobs.erase(completed);
        }
        // Critical rows were not counted on insertion unless they may group, so they are not
        // uncounted either.
        if (!groupingCriticalUrgency && isCritical(index)) {
            return;
        }
        const QString key = q->getAppsSourceName(index);
        // Drops the key instead of reaching zero, so countOf returns 0 for it afterwards.
        auto decrement = [&key](auto &hash) {
            auto it = hash.find(key);
            if (it == hash.end()) {
                return false;
            }
            if (*it <= 1) {
                hash.erase(it);
            } else {
                --*it;
            }
            return true;
        };
        decrement(appsNotificationsCount);
        if (index.data(Notifications::TypeRole).toInt() == Notifications::JobType) {
            auto it = jobsCount.find(key);
            if (it != jobsCount.end()) {
                if (*it <= 1) {
                    jobsCount.erase(it);
                    jobsPecentages.remove(key);
                } else {
                    --*it;
                }
            }
        }
    }

    // Recomputes the average progress of the group's unfinished jobs; true when it changed.
    bool validateGroupsPercentages(Entry *entry)
    {
        // A null or deleted entry, or a key without counted jobs, returns false and leaves
        // jobsPecentages untouched.
        if (!entry || !liveEntries.contains(entry)) {
            return false;
        }
        const QString key = entry->key;
        if (!jobsCount.contains(key)) {
            return false;
        }
        int sum = 0;
        for (int row : qAsConst(entry->rows)) {
            const QModelIndex index = sourceIndex(row);
            // Closable job rows are left out of the sum.
            if (index.data(Notifications::TypeRole).toInt() == Notifications::JobType && !index.data(Notifications::ClosableRole).toBool()) {
                sum += index.data(Notifications::PercentageRole).toInt();
            }
        }
        // Example: 3 jobs with 1 stopped leave 2 unfinished; non-closable progress of 30 and 45
        // sums to 75, and integer division gives 37.
        const int unfinished = jobsCount.value(key) - completedJobsCount.value(key);
        const int percentage = (unfinished > 0 && sum > 0) ? sum / unfinished : 0;
        const int previous = jobsPecentages.value(key);
        jobsPecentages[key] = percentage;
        // The first computation compares against 0, so a first average of 0 reports no change.
        return previous != percentage;
    }

    // first is the source index of the entry's first row and answers every role not listed.
    QVariant groupData(const Entry *entry, const QModelIndex &first, int role) const
    {
        switch (role) {
        case Notifications::IsGroupRole:
            return true;
        case Notifications::GroupChildrenCountRole:
            return entry->rows.size();
        case Notifications::IsInGroupRole:
            return false;
        case Notifications::CreatedRole:
            // Created and updated times come from the entry's last stored row.
            return sourceIndex(entry->rows.last()).data(Notifications::CreatedRole);
        case Notifications::UpdatedRole:
            return NotificationValues::updatedOrCreated(sourceIndex(entry->rows.last()));
        case Notifications::DesktopEntryRole:
        case Notifications::NotifyRcNameRole:
        case Notifications::OriginNameRole:
            // First non-empty value among the children, in stored order.
            for (int row : entry->rows) {
                const QString value = sourceIndex(row).data(role).toString();
                if (!value.isEmpty()) {
                    return value;
                }
            }
            return QString();
        case Notifications::ConfigurableRole:
        case Notifications::ClosableRole:
            // True if any child reports true.
            for (int row : entry->rows) {
                if (sourceIndex(row).data(role).toBool()) {
                    return true;
                }
            }
            return false;
        case NotificationCategoryProxyModel::GroupJobsCountRole:
            // These counts are kept per key, not per entry.
            return jobsCount.value(entry->key);
        case NotificationCategoryProxyModel::GroupCompletedJobsCountRole:
            return completedJobsCount.value(entry->key);
        case NotificationCategoryProxyModel::GroupJobsPecentagesRole:
            return jobsPecentages.value(entry->key);
        default:
            return first.data(role);
        }
    }

    void onLayoutAboutToBeChanged()
    {
        // Entries keep their order when the source re-sorts; only the source
        // row numbers they hold change.
        layoutRows.clear();
        // This order must match the walk in onLayoutChanged, which pairs the i-th stored row with
        // the i-th saved index.
        for (const Entry *entry : qAsConst(groups)) {
            for (int row : entry->rows) {
                layoutRows.append(QPersistentModelIndex(sourceIndex(row)));
            }
        }
    }

    void onLayoutChanged()
    {
        if (layoutRows.isEmpty()) {
            return;
        }
        int i = 0;
        for (Entry *entry : qAsConst(groups)) {
            for (int &row : entry->rows) {
                // A row that vanished during the change keeps its old number.
                if (i < layoutRows.size() && layoutRows.at(i).isValid()) {
                    row = layoutRows.at(i).row();
                }
                ++i;
            }
        }
        layoutRows.clear();
        sourceLookupDirty = true;
    }
};

NotificationCategoryProxyModel::NotificationCategoryProxyModel(QObject *parent)
    : QAbstractProxyModel(parent)
    , d(new NotificationCategoryProxyModelPrivate(this))
{
}

NotificationCategoryProxyModel::~NotificationCategoryProxyModel() = default;

// The whole switch runs inside one reset, so views never see entries of one model with rows of
// another.
void NotificationCategoryProxyModel::setSourceModel(QAbstractItemModel *model)
{
    if (model == sourceModel()) {
        return;
    }
    beginResetModel();
    if (QAbstractItemModel *previous = sourceModel()) {
        // Signals of the old source must not reach the slots after the switch.
        disconnect(previous, nullptr, this, nullptr);
    }
    QAbstractProxyModel::setSourceModel(model);
    // Only entries are cleared here; the per-key counters keep their values.
    d->clearEntries();
    d->sourceResetting = false;
    if (model) {
        d->setupGroups();
        connect(model, &QAbstractItemModel::rowsInserted, this, &NotificationCategoryProxyModel::onRowsInsterted);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &NotificationCategoryProxyModel::onRowsAboutToBeRemoved);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &NotificationCategoryProxyModel::onRowsRemoved);
        // Only marks the reset and begins it; onModelReset ends it.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            d->sourceResetting = true;
            beginResetModel();
        });
        connect(model, &QAbstractItemModel::modelReset, this, &NotificationCategoryProxyModel::onModelReset);
        connect(model, &QAbstractItemModel::dataChanged, this, &NotificationCategoryProxyModel::onDataChanged);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { d->onLayoutAboutToBeChanged(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { d->onLayoutChanged(); });
        // Moves are treated as a layout change: stored rows follow their persistent indexes.
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { d->onLayoutAboutToBeChanged(); });
        connect(model, &QAbstractItemModel::rowsMoved, this, [this] { d->onLayoutChanged(); });
        // Drops entries holding rows of a model that no longer exists.
        connect(model, &QObject::destroyed, this, [this] {
            beginResetModel();
            d->clearEntries();
            endResetModel();
        });
    }
    endResetModel();
}

// Children exist only under top-level rows of groups, and their internal pointer is the parent
// Entry.
QModelIndex NotificationCategoryProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0 || !sourceModel()) {
        return QModelIndex();
    }
    if (parent.isValid()) {
        // Only a top-level index of this model can be a parent.
        if (parent.model() != this || parent.internalPointer() || parent.row() >= d->groups.size()) {
            return QModelIndex();
        }
        Entry *entry = d->groups.at(parent.row());
        if (entry->rows.size() < 2 || row >= entry->rows.size()) {
            return QModelIndex();
        }
        return createIndex(row, 0, entry);
    }
    if (row >= d->groups.size()) {
        return QModelIndex();
    }
    return createIndex(row, 0);
}

// Top-level indices carry no pointer and have no parent; a child's parent row is its entry's
// current row.
QModelIndex NotificationCategoryProxyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.model() != this) {
        return QModelIndex();
    }
    const auto *entry = static_cast<const Entry *>(child.internalPointer());
    if (!entry || !d->liveEntries.contains(entry)) {
        return QModelIndex();
    }
    return createIndex(entry->row, 0);
}

int NotificationCategoryProxyModel::rowCount(const QModelIndex &parent) const
{
    if (!sourceModel()) {
        return 0;
    }
    if (!parent.isValid()) {
        return d->groups.size();
    }
    if (parent.model() != this || parent.internalPointer() || parent.row() >= d->groups.size()) {
        return 0;
    }
    const int size = d->groups.at(parent.row())->rows.size();
    // A plain entry reports no children.
    return size > 1 ? size : 0;
}

bool NotificationCategoryProxyModel::hasChildren(const QModelIndex &parent) const
{
    if (!sourceModel() || (parent.isValid() && parent.model() != this)) {
        return false;
    }
    return rowCount(parent) != 0;
}

int NotificationCategoryProxyModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

// Going through parent keeps a child's sibling in the same group.
QModelIndex NotificationCategoryProxyModel::sibling(int row, int column, const QModelIndex &idx) const
{
    return index(row, column, parent(idx));
}

QHash<int, QByteArray> NotificationCategoryProxyModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractProxyModel::roleNames();
    names.insert(GroupJobsCountRole, QByteArrayLiteral("groupJobsCount"));
    names.insert(GroupCompletedJobsCountRole, QByteArrayLiteral("groupCompletedJobsCount"));
    names.insert(GroupJobsPecentagesRole, QByteArrayLiteral("groupJobsPecentages"));
    return names;
}

// Group rows answer from groupData, while plain rows and children fall through to their source row
// after the three grouping roles are settled.
QVariant NotificationCategoryProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || !sourceModel()) {
        return QVariant();
    }
    const QModelIndex source = mapToSource(index);
    if (!source.isValid()) {
        return QVariant();
    }
    const bool isChild = index.internalPointer() != nullptr;
    if (!isChild) {
        const Entry *entry = d->groups.at(index.row());
        if (entry->rows.size() > 1) {
            return d->groupData(entry, source, role);
        }
    }
    switch (role) {
    case Notifications::IsGroupRole:
        return false;
    case Notifications::GroupChildrenCountRole:
        if (isChild) {
            // A child reports the size of its group.
            return static_cast<const Entry *>(index.internalPointer())->rows.size();
        }
        break;
    case Notifications::IsInGroupRole:
        return isChild;
    default:
        break;
    }
    return source.data(role);
}

// A child maps to its position in the entry's rows; a top-level row maps to the entry's first row,
// so a group row and its first child share one source index.
QModelIndex NotificationCategoryProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !sourceModel()) {
        return QModelIndex();
    }
    const Entry *entry = static_cast<const Entry *>(proxyIndex.internalPointer());
    if (entry) {
        if (!d->liveEntries.contains(entry) || proxyIndex.row() >= entry->rows.size()) {
            return QModelIndex();
        }
        return d->sourceIndex(entry->rows.at(proxyIndex.row()));
    }
    if (proxyIndex.row() >= d->groups.size()) {
        return QModelIndex();
    }
    return d->sourceIndex(d->groups.at(proxyIndex.row())->rows.first());
}

// Only top-level source rows map. A row inside a group maps to its child index, never to the group
// row, and a row no entry holds maps to nothing.
QModelIndex NotificationCategoryProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid()) {
        return QModelIndex();
    }
    const auto found = d->lookup(sourceIndex.row());
    Entry *entry = found.first;
    if (!entry) {
        return QModelIndex();
    }
    if (entry->rows.size() == 1) {
        return createIndex(entry->row, 0);
    }
    return createIndex(found.second, 0, entry);
}

unsigned int NotificationCategoryProxyModel::getGroupingLimit() const
{
    return d->groupingLimit;
}

// Regroups through a full reset, using the current counters against the new limit.
void NotificationCategoryProxyModel::setGroupingLimit(const unsigned int &limit)
{
    if (d->groupingLimit == limit) {
        return;
    }
    beginResetModel();
    d->groupingLimit = limit;
    d->setupGroups();
    endResetModel();
}

bool NotificationCategoryProxyModel::isGroupingCriticalUrgency() const
{
    return d->groupingCriticalUrgency;
}

void NotificationCategoryProxyModel::setGroupingCriticalUrgency(bool grouping)
{
    if (d->groupingCriticalUrgency == grouping) {
        return;
    }
    // Regroups through a full reset; the per-key counters keep their values.
    beginResetModel();
    d->groupingCriticalUrgency = grouping;
    d->setupGroups();
    endResetModel();
}

QString NotificationCategoryProxyModel::getAppsSourceName(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return QString();
    }
    return groupingKey(index.data(Notifications::ApplicationNameRole).toString(),
                       index.data(Notifications::DesktopEntryRole).toString(),
                       index.data(Notifications::OriginNameRole).toString());
}

bool NotificationCategoryProxyModel::isGroup(int row) const
{
    return row >= 0 && row < d->groups.size() && d->groups.at(row)->rows.size() > 1;
}

QModelIndex NotificationCategoryProxyModel::getGroupItem(int row) const
{
    if (row < 0 || row >= d->groups.size()) {
        return QModelIndex();
    }
    return d->sourceIndex(d->groups.at(row)->rows.first());
}

// Compares the three fields directly rather than through the key; both rows must be non-critical
// unless critical grouping is on, and the shared key must be over the limit.
bool NotificationCategoryProxyModel::isSameNotify(const QModelIndex &a, const QModelIndex &b) const
{
    if (!a.isValid() || !b.isValid()) {
        return false;
    }
    if (!d->groupingCriticalUrgency && (d->isCritical(a) || d->isCritical(b))) {
        return false;
    }
    const QString name = a.data(Notifications::ApplicationNameRole).toString();
    if (name.isEmpty() || name != b.data(Notifications::ApplicationNameRole).toString() ||
        a.data(Notifications::DesktopEntryRole).toString() != b.data(Notifications::DesktopEntryRole).toString() ||
        a.data(Notifications::OriginNameRole).toString() != b.data(Notifications::OriginNameRole).toString()) {
        return false;
    }
    return d->countOf(getAppsSourceName(a)) > d->groupingLimit;
}

// Example, limit 5: a key with five plain entries gets a sixth row; its count becomes 6,
// addToGroup joins it to the first of those entries, and validateGroups then prepends the other
// four into that group.
void NotificationCategoryProxyModel::onRowsInsterted(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid() || d->sourceResetting || start < 0 || end < start) {
        return;
    }
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = d->sourceIndex(row);
        if (!d->groupingCriticalUrgency && d->isCritical(index)) {
            continue;
        }
        const QString key = getAppsSourceName(index);
        // Counted before any grouping so addToGroup sees the new totals.
        ++d->appsNotificationsCount[key];
        if (index.data(Notifications::TypeRole).toInt() == Notifications::JobType) {
            ++d->jobsCount[key];
        }
    }
    // Stored rows at or after start move past the inserted block before new entries take those
    // numbers.
    d->updateSourceData(start, end - start + 1);
    for (int row = start; row <= end; ++row) {
        if (d->addToGroup(row, false, false)) {
            continue;
        }
        // A new plain entry always goes to the end of the top-level list, whatever its source
        // position.
        const int top = d->groups.size();
        beginInsertRows(QModelIndex(), top, top);
        Entry *entry = d->newEntry(row);
        entry->row = top;
        d->groups.append(entry);
        d->sourceLookupDirty = true;
        endInsertRows();
    }
    // Folds earlier plain rows of keys that have just passed the limit.
    d->validateGroups(false);
}

// Runs while the rows are still in the source, so their data can be read for counting and
// regrouping; stored numbers are shifted later, in onRowsRemoved.
void NotificationCategoryProxyModel::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || d->sourceResetting || first < 0 || last < first) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        d->countRemoval(d->sourceIndex(row));
        const auto found = d->lookup(row);
        if (found.first) {
            d->handleRowRemoval(found.first, found.second);
        }
    }
}

void NotificationCategoryProxyModel::onRowsRemoved(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid() || d->sourceResetting || start < 0 || end < start) {
        return;
    }
    // Rows after the removed block move down. validateGroups only merges plain rows, so a group
    // stays a group after its key's count drops.
    d->updateSourceData(end + 1, -(end - start + 1));
    d->validateGroups(false);
}

void NotificationCategoryProxyModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    if (d->sourceResetting || !topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid()) {
        return;
    }
    // An empty role list means any role may have changed.
    const bool stateChanged = roles.isEmpty() || roles.contains(Notifications::JobStateRole);
    const bool progressChanged = roles.isEmpty() || stateChanged || roles.contains(Notifications::PercentageRole);
    QVector<Entry *> progressGroups;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex source = d->sourceIndex(row);
        const QModelIndex index = mapFromSource(source);
        if (!index.isValid()) {
            continue;
        }
        Entry *entry = d->entryOf(index);
        // The first row of an entry decides its key and groupable flag, so they are read again.
        if (entry && entry->rows.first() == row) {
            d->describe(entry);
        }
        // A stopped job is counted once; completedJobs remembers it until the row is removed.
        if (stateChanged && source.data(Notifications::TypeRole).toInt() == Notifications::JobType &&
            source.data(Notifications::JobStateRole).toInt() == Notifications::JobStateStopped) {
            const QPersistentModelIndex job(source);
            if (!d->completedJobs.contains(job)) {
                const QString key = getAppsSourceName(source);
                d->completedJobs.insert(job, key);
                ++d->completedJobsCount[key];
            }
        }
        const QModelIndex parentIndex = index.parent();
        if (parentIndex.isValid()) {
            // Percentages are recomputed once per group, after the loop.
            if (progressChanged && !progressGroups.contains(entry)) {
                progressGroups.append(entry);
            }
            Q_EMIT dataChanged(parentIndex, parentIndex, roles);
        }
        Q_EMIT dataChanged(index, index);
    }
    for (Entry *entry : qAsConst(progressGroups)) {
        if (d->validateGroupsPercentages(entry)) {
            const QModelIndex top = createIndex(entry->row, 0);
            Q_EMIT dataChanged(top, top, {GroupJobsPecentagesRole});
        }
    }
}

void NotificationCategoryProxyModel::onModelReset()
{
    if (!d->sourceResetting) {
        // A reset without its announcement: announce it now.
        beginResetModel();
    }
    d->sourceResetting = false;
    // The counters are cleared and not rebuilt from the new rows, so setupGroups finds no key over
    // the limit and leaves every row plain; counts grow again through onRowsInsterted.
    d->jobsCount.clear();
    d->completedJobsCount.clear();
    d->completedJobs.clear();
    d->jobsPecentages.clear();
    d->appsNotificationsCount.clear();
    d->setupGroups();
    endResetModel();
}
