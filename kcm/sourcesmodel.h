#pragma once

#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QVector>

#include <memory>

class SourcesModelPrivate;

// One event of a notification source, as its notifyrc file describes it.
struct EventData
{
    QString name;
    QString comment;
    QString iconName;
    QString eventId;
    QStringList actions;
};

// One source of notifications: an application (it has a desktop entry) or a
// system service (it has only a notifyrc name).
struct SourceData
{
    QString name;
    QString comment;
    QString iconName;
    QString groupName;
    QString childrenName;
    QString notifyRcName;
    QString desktopEntry;
    QVector<EventData> events;

    // The name, or the comment when the name is empty, or (with neither)
    // the notifyrc name.
    QString display() const;
};

// The sources of notifications (top-level rows, applications first, then
// services) and their events (child rows). One column.
class SourcesModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        SourceTypeRole = Qt::UserRole + 1,
        NotifyRcNameRole,
        DesktopEntryRole,
        EventIdRole,
        ActionsRole,
        GroupNameRole,
        ChildrenNameRole,
    };
    Q_ENUM(Roles)

    enum Type {
        ApplicationType = 0,
        ServiceType = 1,
    };
    Q_ENUM(Type)

    explicit SourcesModel(QObject *parent = nullptr);
    ~SourcesModel() override;

    // Reads every source from the installed notifyrc files, the applications
    // that declare notifications, and the applications named in the stored
    // notification settings. Replaces the model's rows (a model reset).
    void load();

    // The first source whose desktop entry (or notifyrc name) equals the
    // text; invalid for an empty text or no match.
    QPersistentModelIndex persistentIndexForDesktopEntry(const QString &desktopEntry) const;
    QPersistentModelIndex persistentIndexForNotifyRcName(const QString &notifyRcName) const;
    QPersistentModelIndex makePersistentModelIndex(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const std::unique_ptr<SourcesModelPrivate> d;
};
