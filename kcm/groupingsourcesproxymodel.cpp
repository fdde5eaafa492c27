/*
 * Builds and keeps a tree of GroupData nodes over the top-level rows of the source model, and
 * answers the item-model calls from that tree. Each proxy index carries its node as the internal
 * pointer, so parent() and data() need no lookup, while mapFromSource() searches the tree for a
 * source node. A full rebuild runs on every source reset, layout change or move; row inserts,
 * removals and data changes update the tree in place and announce the change. Source nodes hold
 * persistent indexes, so they follow row shifts in the source without being touched.
 */
#include "groupingsourcesproxymodel.h"

#include "sourcesmodel.h"

#include <KLocalizedString>

#include <QPointer>

#include <limits>
#include <memory>
#include <vector>

namespace {
// One node of the tree: a group (no source index) or a source.
struct GroupData
{
    // A group's title, or the name a source is listed under.
    QString display;
    // Invalid for groups; for sources it tracks the row as the source model shifts.
    QPersistentModelIndex sourceIndex;
    // Each child is owned here, so clearing a node's children frees the whole subtree below it.
    std::vector<std::unique_ptr<GroupData>> children;
    // Not owning; null only for the root, which indexOf() and parent() rely on to stop.
    GroupData *parent = nullptr;

    bool isGroup() const { return !sourceIndex.isValid(); }

    // A linear search: the index of `child` among this node's children, or -1 when it is not one
    // of them.
    int rowOf(const GroupData *child) const
    {
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].get() == child) {
                return int(i);
            }
        }
        return -1;
    }

    // The first source row under this node: siblings are kept in the order
    // of their sources, so a refilled list looks the same as a fresh one.
    int firstSourceRow() const
    {
        // A source's own row; for a group the smallest row found below it.
        if (!isGroup()) {
            return sourceIndex.row();
        }
        // An empty group keeps this maximum, so addChild() places any new sibling in front of it.
        int first = std::numeric_limits<int>::max();
        for (const auto &child : children) {
            first = std::min(first, child->firstSourceRow());
        }
        return first;
    }
};
} // namespace

class GroupingSourcesProxyModelPrivate
{
public:
    // The tree starts as an empty root; rebuild() fills it once a source model is set.
    explicit GroupingSourcesProxyModelPrivate(GroupingSourcesProxyModel *q)
        : q(q)
    {
    }

    QModelIndex indexOf(GroupData *node) const;
    GroupData *nodeOf(const QModelIndex &index) const;
    GroupData *findSourceNode(GroupData *under, const QModelIndex &sourceIndex) const;
    GroupData *findGroup(GroupData *under, const QString &name) const;
    // Adds `node` under `parent`, before the first sibling whose first source
    // row is after `sourceRow` (top groups are appended), announcing it
    // unless the whole tree is being rebuilt.
    GroupData *addChild(GroupData *parent, std::unique_ptr<GroupData> node, bool announce, int sourceRow = -1);
    void placeSourceRow(int sourceRow, bool announce);
    void rebuild();

    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

    GroupingSourcesProxyModel *const q;
    // The invisible root: its children are the top groups, and the invalid proxy index maps to it.
    GroupData root;
    // The links to the current source model, cut when the source is replaced or destroyed.
    QVector<QMetaObject::Connection> connections;
};

QModelIndex GroupingSourcesProxyModelPrivate::indexOf(GroupData *node) const
{
    // The root and any node without a parent have no proxy index.
    if (!node || node == &root || !node->parent) {
        return QModelIndex();
    }
    // The row is the node's position among its siblings, found by rowOf().
    return q->createIndex(node->parent->rowOf(node), 0, node);
}

GroupData *GroupingSourcesProxyModelPrivate::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid()) {
        // The invalid index stands for the root, so the top groups are its children.
        return const_cast<GroupData *>(&root);
    }
    return static_cast<GroupData *>(index.internalPointer());
}

// Depth-first search of the whole subtree for the node of one source row; null when that row was
// never placed.
GroupData *GroupingSourcesProxyModelPrivate::findSourceNode(GroupData *under, const QModelIndex &sourceIndex) const
{
    for (const auto &child : under->children) {
        if (!child->isGroup() && child->sourceIndex == sourceIndex) {
            return child.get();
        }
        if (GroupData *found = findSourceNode(child.get(), sourceIndex)) {
            return found;
        }
    }
    return nullptr;
}

// Searches only the direct children of `under`, by exact title.
GroupData *GroupingSourcesProxyModelPrivate::findGroup(GroupData *under, const QString &name) const
{
    for (const auto &child : under->children) {
        if (child->isGroup() && child->display == name) {
            return child.get();
        }
    }
    return nullptr;
}

GroupData *GroupingSourcesProxyModelPrivate::addChild(GroupData *parent, std::unique_ptr<GroupData> node, bool announce, int sourceRow)
{
    // Under the root the node is always appended. Elsewhere, with children whose first source rows
    // are 1, 4 and 7, sourceRow 5 stops at the 7 and inserts at row 2; sourceRow 9 finds no larger
    // row and appends.
    int row = int(parent->children.size());
    if (parent != &root) {
        for (size_t i = 0; i < parent->children.size(); ++i) {
            if (parent->children[i]->firstSourceRow() > sourceRow) {
                row = int(i);
                break;
            }
        }
    }
    node->parent = parent;
    GroupData *added = node.get();
    if (announce) {
        // The insert must be announced before the vector changes so views see a consistent count.
        q->beginInsertRows(indexOf(parent), row, row);
    }
    parent->children.insert(parent->children.begin() + row, std::move(node));
    if (announce) {
        q->endInsertRows();
    }
    return added;
}

void GroupingSourcesProxyModelPrivate::placeSourceRow(int sourceRow, bool announce)
{
    // Reads the row's type, display text and optional group and children names from the source.
    const QModelIndex sourceIndex = q->sourceModel()->index(sourceRow, 0);
    const bool isApplication = sourceIndex.data(SourcesModel::SourceTypeRole).toInt() == SourcesModel::ApplicationType;
    const QString display = sourceIndex.data(Qt::DisplayRole).toString();
    QString groupName = sourceIndex.data(SourcesModel::GroupNameRole).toString();
    QString childrenName = sourceIndex.data(SourcesModel::ChildrenNameRole).toString();

    // The top group is matched by its translated title, so both titles must be the same strings
    // rebuild() uses.
    const QString topName = isApplication ? i18nc("@title:group", "Applications") : i18nc("@title:group", "System Services");
    GroupData *top = findGroup(&root, topName);
    if (!top) {
        auto group = std::make_unique<GroupData>();
        group->display = topName;
        top = addChild(&root, std::move(group), announce);
    }

    // The split applies only when the source gives no complete group and children name of its own.
    if (groupName.isEmpty() || childrenName.isEmpty()) {
        // "Vendor: Program" lists "Program" under a sub-group "Vendor".
        const QStringList parts = display.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            groupName = parts.first().trimmed();
            // The child name is everything after the first colon, trimmed: "Vendor: Tool" gives
            // "Vendor" and "Tool", and "A:B:C" gives "A" and "B:C". Text with no colon keeps the
            // names the source gave.
            childrenName = display.mid(display.indexOf(parts.first()) + parts.first().size() + 1).trimmed();
        }
    }

    GroupData *parent = top;
    auto node = std::make_unique<GroupData>();
    node->sourceIndex = QPersistentModelIndex(sourceIndex);
    // Without a children name the full display text is shown.
    node->display = childrenName.isEmpty() ? display : childrenName;

    // A sub-group is created the first time a source names it and placed by this source's row
    // among its siblings.
    if (!groupName.isEmpty()) {
        parent = findGroup(top, groupName);
        if (!parent) {
            auto group = std::make_unique<GroupData>();
            group->display = groupName;
            parent = addChild(top, std::move(group), announce, sourceRow);
        }
    }
    addChild(parent, std::move(node), announce, sourceRow);
}

void GroupingSourcesProxyModelPrivate::rebuild()
{
    // Drops the whole tree; callers wrap this in a model reset.
    root.children.clear();
    // Without a source model the tree stays empty, without even the top groups.
    if (!q->sourceModel()) {
        return;
    }
    // Both top groups are created up front so Applications always comes before System Services,
    // even while one of them has no sources.
    for (const QString &name : {i18nc("@title:group", "Applications"), i18nc("@title:group", "System Services")}) {
        auto group = std::make_unique<GroupData>();
        group->display = name;
        addChild(&root, std::move(group), false);
    }
    const int rows = q->sourceModel()->rowCount();
    for (int row = 0; row < rows; ++row) {
        placeSourceRow(row, false);
    }
}

void GroupingSourcesProxyModelPrivate::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Only top-level source rows are grouped; inserted event rows are ignored.
    if (parent.isValid()) {
        return;
    }
    // Each row is placed with an announced insert, and a missing group is announced before its
    // child.
    for (int row = first; row <= last; ++row) {
        placeSourceRow(row, true);
    }
}

void GroupingSourcesProxyModelPrivate::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    // Removed child rows of the source have no node here.
    if (parent.isValid()) {
        return;
    }
    // Runs while the rows still exist, so each index still matches its persistent node.
    for (int row = last; row >= first; --row) {
        // A row with no node was never placed and is skipped.
        GroupData *node = findSourceNode(&root, q->sourceModel()->index(row, 0));
        if (!node) {
            continue;
        }
        GroupData *owner = node->parent;
        const int nodeRow = owner->rowOf(node);
        // Only the source's own node is removed; its group node stays in the tree.
        q->beginRemoveRows(indexOf(owner), nodeRow, nodeRow);
        owner->children.erase(owner->children.begin() + nodeRow);
        q->endRemoveRows();
    }
}

void GroupingSourcesProxyModelPrivate::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    // Changes to child rows of the source are not reflected.
    if (topLeft.parent().isValid()) {
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        GroupData *node = findSourceNode(&root, q->sourceModel()->index(row, 0));
        if (!node) {
            continue;
        }
        const QModelIndex index = indexOf(node);
        // The same roles are forwarded for the source's node.
        Q_EMIT q->dataChanged(index, index, roles);
        // The group above is signalled too, so a group row is repainted with its members.
        const QModelIndex parentIndex = indexOf(node->parent);
        if (parentIndex.isValid()) {
            Q_EMIT q->dataChanged(parentIndex, parentIndex, roles);
        }
    }
}

GroupingSourcesProxyModel::GroupingSourcesProxyModel(QObject *parent)
    : QAbstractProxyModel(parent)
    , d(new GroupingSourcesProxyModelPrivate(this))
{
}

GroupingSourcesProxyModel::~GroupingSourcesProxyModel() = default;

void GroupingSourcesProxyModel::setSourceModel(QAbstractItemModel *newSource)
{
    // Setting the same model again keeps the tree and the links as they are.
    if (newSource == sourceModel()) {
        return;
    }
    // The reset opens before the old links are cut, so views drop every index of the old tree.
    beginResetModel();
    for (const auto &connection : std::as_const(d->connections)) {
        disconnect(connection);
    }
    d->connections.clear();
    // The base class stores the new source; the tree is rebuilt after the links are in place.
    QAbstractProxyModel::setSourceModel(newSource);
    if (newSource) {
        d->connections = {
            connect(newSource,
                    &QAbstractItemModel::rowsInserted,
                    this,
                    [this](const QModelIndex &parent, int first, int last) { d->onRowsInserted(parent, first, last); }),
            connect(newSource,
                    &QAbstractItemModel::rowsAboutToBeRemoved,
                    this,
                    [this](const QModelIndex &parent, int first, int last) { d->onRowsAboutToBeRemoved(parent, first, last); }),
            connect(newSource,
                    &QAbstractItemModel::dataChanged,
                    this,
                    [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles) {
                        d->onDataChanged(topLeft, bottomRight, roles);
                    }),
            connect(newSource, &QAbstractItemModel::modelAboutToBeReset, this, &GroupingSourcesProxyModel::beginResetModel),
            connect(newSource,
                    &QAbstractItemModel::modelReset,
                    this,
                    [this] {
                        d->rebuild();
                        endResetModel();
                    }),
            // Moves and re-sorts of the source are rare: rebuild the tree.
            connect(newSource, &QAbstractItemModel::layoutAboutToBeChanged, this, &GroupingSourcesProxyModel::beginResetModel),
            connect(newSource,
                    &QAbstractItemModel::layoutChanged,
                    this,
                    [this] {
                        d->rebuild();
                        endResetModel();
                    }),
            connect(newSource, &QAbstractItemModel::rowsAboutToBeMoved, this, &GroupingSourcesProxyModel::beginResetModel),
            connect(newSource,
                    &QAbstractItemModel::rowsMoved,
                    this,
                    [this] {
                        d->rebuild();
                        endResetModel();
                    }),
            // The module owns the source; when it goes first, so does the tree.
            connect(newSource,
                    &QObject::destroyed,
                    this,
                    [this] {
                        beginResetModel();
                        d->root.children.clear();
                        for (const auto &connection : std::as_const(d->connections)) {
                            disconnect(connection);
                        }
                        d->connections.clear();
                        QAbstractProxyModel::setSourceModel(nullptr);
                        endResetModel();
                    }),
        };
    }
    // Rebuilds for the new source, or clears to an empty tree when it is null.
    d->rebuild();
    endResetModel();
}

QModelIndex GroupingSourcesProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid()) {
        return QModelIndex();
    }
    // Groups carry an invalid source index, so they map to nothing.
    return d->nodeOf(proxyIndex)->sourceIndex;
}

QModelIndex GroupingSourcesProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    // Only top-level rows of this proxy's own source map to a node; indexes of other models or of
    // child rows give an invalid index.
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid()) {
        return QModelIndex();
    }
    // An unplaced row gives a null node, which indexOf() turns into an invalid index.
    return d->indexOf(d->findSourceNode(&d->root, sourceIndex));
}

QModelIndex GroupingSourcesProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    // The model has one column, and a parent index from another model is refused.
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this)) {
        return QModelIndex();
    }
    GroupData *parentNode = d->nodeOf(parent);
    if (row >= int(parentNode->children.size())) {
        return QModelIndex();
    }
    // The internal pointer is the child node itself, so parent() and data() read it back directly.
    return createIndex(row, column, parentNode->children[row].get());
}

QModelIndex GroupingSourcesProxyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid()) {
        return QModelIndex();
    }
    // The node's parent gives the parent index; the top groups map to the invalid index.
    return d->indexOf(d->nodeOf(child)->parent);
}

int GroupingSourcesProxyModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    return int(d->nodeOf(parent)->children.size());
}

bool GroupingSourcesProxyModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

int GroupingSourcesProxyModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant GroupingSourcesProxyModel::data(const QModelIndex &proxyIndex, int role) const
{
    // Indexes that are invalid or that do not belong to this model return no data.
    if (!checkIndex(proxyIndex, CheckIndexOption::IndexIsValid)) {
        return QVariant();
    }
    const GroupData *node = d->nodeOf(proxyIndex);
    if (role == Qt::DisplayRole) {
        // The display text is the tree's own name for the node, not the source's display text.
        return node->display;
    }
    // Groups answer no role other than the display text.
    if (node->isGroup()) {
        return QVariant();
    }
    return node->sourceIndex.data(role);
}

Qt::ItemFlags GroupingSourcesProxyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Every valid row, group or source, is enabled and selectable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
