/*
 * Paints each row through the standard delegate, adding the enabled state only for rows whose
 * model is a GroupingSourcesProxyModel.
 */
#include "groupingsourcesdelegate.h"

#include "groupingsourcesproxymodel.h"

GroupingSourcesDelegate::GroupingSourcesDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

GroupingSourcesDelegate::~GroupingSourcesDelegate() = default;

void GroupingSourcesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A copy, so the caller's option is left untouched.
    QStyleOptionViewItem enabled(option);
    if (qobject_cast<const GroupingSourcesProxyModel *>(index.model())) {
        enabled.state |= QStyle::State_Enabled;
    }
    QStyledItemDelegate::paint(painter, enabled, index);
}
