#pragma once

#include <QAbstractProxyModel>

#include <memory>

class NotificationCategoryProxyModelPrivate;

// Groups the notifications of one application into a two-level tree once the
// application has sent more than getGroupingLimit() of them, and adds job
// statistics to each group row.
//
// Top-level rows are entries. An entry holds one notification of the source
// model (a plain row without children) or several (a group row whose children
// are those notifications). Rows are grouped by application name, desktop
// entry and origin name; critical notifications stay out of groups.
class NotificationCategoryProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    enum Roles {
        GroupJobsCountRole = 356, // jobs of the group's application
        GroupCompletedJobsCountRole, // finished jobs of the group's application
        GroupJobsPecentagesRole, // average progress of the unfinished jobs
    };
    Q_ENUM(Roles)

    explicit NotificationCategoryProxyModel(QObject *parent = nullptr);
    ~NotificationCategoryProxyModel() override;

    void setSourceModel(QAbstractItemModel *model) override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QHash<int, QByteArray> roleNames() const override;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

    unsigned int getGroupingLimit() const;
    void setGroupingLimit(const unsigned int &limit);
    bool isGroupingCriticalUrgency() const;
    void setGroupingCriticalUrgency(bool grouping);

    // The grouping key of a row: its application name, desktop entry and
    // origin name, read through the index's own model. Empty for an invalid index.
    QString getAppsSourceName(const QModelIndex &index) const;
    // Whether the top-level row is a group (holds more than one notification).
    bool isGroup(int row) const;
    // Source index of the first notification of the top-level row.
    QModelIndex getGroupItem(int row) const;
    // Whether two source rows belong in one group.
    bool isSameNotify(const QModelIndex &a, const QModelIndex &b) const;

private Q_SLOTS:
    void onRowsInsterted(const QModelIndex &parent, int start, int end);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int start, int end);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onModelReset();

private:
    friend class NotificationCategoryProxyModelPrivate;
    std::unique_ptr<NotificationCategoryProxyModelPrivate> d;
};
