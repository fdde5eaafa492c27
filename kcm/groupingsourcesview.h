#pragma once

#include <QTreeView>

// The tree of sources: every node stays expanded (groups cannot be
// collapsed), and every row is painted over the window color.
class GroupingSourcesView : public QTreeView
{
    Q_OBJECT

public:
    explicit GroupingSourcesView(QWidget *parent = nullptr);
    ~GroupingSourcesView() override;

    void setModel(QAbstractItemModel *model) override;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Nodes cannot be collapsed, so no expand arrows are drawn.
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

private:
    QMetaObject::Connection m_resetConnection;
    QMetaObject::Connection m_insertConnection;
};
