/*
 * Keeps the tree fully expanded: every model reset expands all nodes, and rows inserted under a
 * node expand that node, so new groups and sources show at once.
 */
#include "groupingsourcesview.h"

#include <QPainter>

GroupingSourcesView::GroupingSourcesView(QWidget *parent)
    : QTreeView(parent)
{
    setItemsExpandable(false);
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setUniformRowHeights(true);
}

GroupingSourcesView::~GroupingSourcesView() = default;

void GroupingSourcesView::setModel(QAbstractItemModel *newModel)
{
    // Drops the links to the previous model so its resets and inserts no longer reach this view.
    disconnect(m_resetConnection);
    disconnect(m_insertConnection);
    QTreeView::setModel(newModel);
    if (newModel) {
        m_resetConnection = connect(newModel, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
        m_insertConnection = connect(newModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
            if (parent.isValid()) {
                expand(parent);
            }
        });
    }
    expandAll();
}

void GroupingSourcesView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The window color is filled first, then the standard row is painted over it.
    painter->fillRect(option.rect, option.palette.color(QPalette::Window));
    QTreeView::drawRow(painter, option, index);
}

void GroupingSourcesView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    Q_UNUSED(painter)
    Q_UNUSED(rect)
    Q_UNUSED(index)
}
