#pragma once

#include <QStyledItemDelegate>

// Paints the rows of the grouped sources always as enabled: group rows
// carry no source and would otherwise look greyed out in some styles.
class GroupingSourcesDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GroupingSourcesDelegate(QObject *parent = nullptr);
    ~GroupingSourcesDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
