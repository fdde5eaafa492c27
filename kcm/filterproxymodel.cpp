/*
 * Keeps the search text in a private object; a new text re-runs the filter, and a row passes when
 * its column-0 display text contains that text, case ignored. An empty text lets every row
 * through.
 */
#include "filterproxymodel.h"

class FilterProxyModelPrivate
{
public:
    QString query;
};

FilterProxyModel::FilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , d(new FilterProxyModelPrivate)
{
}

FilterProxyModel::~FilterProxyModel() = default;

QString FilterProxyModel::query() const
{
    return d->query;
}

void FilterProxyModel::setQuery(const QString &query)
{
    // The same text again causes no refilter and no signal.
    if (d->query == query) {
        return;
    }
    d->query = query;
    invalidateFilter();
    Q_EMIT queryChanged();
}

bool FilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (d->query.isEmpty()) {
        return true;
    }
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(Qt::DisplayRole).toString().contains(d->query, Qt::CaseInsensitive);
}
