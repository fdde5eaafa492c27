/*
 * Declares a proxy model that filters its source by a search text, exposed as a property with a
 * change signal.
 */
#pragma once

#include <QSortFilterProxyModel>

#include <memory>

class FilterProxyModelPrivate;

// The sources whose display text contains the search text, ignoring case.
class FilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    explicit FilterProxyModel(QObject *parent = nullptr);
    ~FilterProxyModel() override;

    QString query() const;
    // Re-filters and emits queryChanged only when the text differs from the current one.
    void setQuery(const QString &query);

Q_SIGNALS:
    void queryChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    const std::unique_ptr<FilterProxyModelPrivate> d;
};
