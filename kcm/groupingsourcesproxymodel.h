#pragma once

#include <QAbstractProxyModel>

#include <memory>

class GroupingSourcesProxyModelPrivate;

// Arranges the top-level rows of the (filtered) sources model as a tree:
//
//   Applications                       <- sources of type 0
//     Some Program                     <- a source
//     Vendor                           <- a sub-group ("Vendor: Tool" or GroupName)
//       Tool                           <- a source, shown by its children name
//   System Services                    <- sources of type 1
//
// Group nodes have no source row: mapToSource() gives an invalid index and
// they answer only the display role. Events (child rows) are not shown.
class GroupingSourcesProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit GroupingSourcesProxyModel(QObject *parent = nullptr);
    ~GroupingSourcesProxyModel() override;

    void setSourceModel(QAbstractItemModel *sourceModel) override;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &proxyIndex, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    friend class GroupingSourcesProxyModelPrivate;
    const std::unique_ptr<GroupingSourcesProxyModelPrivate> d;
};
