#pragma once

#include <notificationmanager/notifications.h>

#include <QAbstractItemModel>
#include <QDateTime>
#include <QStandardItemModel>
#include <QStringList>

// A small stand-in for the notification model: a flat list of rows that
// carries the notification model's roles.
//
// Rows are written in a compact notation: "A" is a notification of
// application A; "A/x" has desktop entry x; "A@o" has origin name o; a
// leading "*" makes it a running job; a trailing "!" makes it critical.
class FixtureModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;

    // Inserts a row (at `row`, or at the top) and returns its item.
    QStandardItem *add(const QString &notation, int row = 0, const QDateTime &created = QDateTime())
    {
        auto *item = new QStandardItem;
        QString rest = notation;
        const bool job = rest.startsWith(QLatin1Char('*'));
        if (job) {
            rest.remove(0, 1);
        }
        const bool critical = rest.endsWith(QLatin1Char('!'));
        if (critical) {
            rest.chop(1);
        }
        QString origin;
        const int at = rest.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            origin = rest.mid(at + 1);
            rest = rest.left(at);
        }
        QString desktopEntry;
        const int slash = rest.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            desktopEntry = rest.mid(slash + 1);
            rest = rest.left(slash);
        }
        using N = NotificationManager::Notifications;
        item->setData(QStringLiteral("%1 #%2").arg(notation).arg(++m_serial), Qt::DisplayRole);
        item->setData(m_serial, N::IdRole);
        item->setData(rest, N::ApplicationNameRole);
        item->setData(desktopEntry, N::DesktopEntryRole);
        item->setData(origin, N::OriginNameRole);
        item->setData(critical ? N::CriticalUrgency : N::NormalUrgency, N::UrgencyRole);
        item->setData(job ? N::JobType : N::NotificationType, N::TypeRole);
        item->setData(created.isValid() ? created : QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(m_serial), N::CreatedRole);
        item->setData(!job, N::ClosableRole);
        if (job) {
            item->setData(N::JobStateRunning, N::JobStateRole);
            item->setData(0, N::PercentageRole);
            item->setData(0, N::JobErrorRole);
        }
        insertRow(row, item);
        return item;
    }

    void startReset() { beginResetModel(); }
    void finishReset() { endResetModel(); }

private:
    int m_serial = 0;
};

// One line per top-level row of a grouped model: the label of the row, with
// "[n]" for a group of n children.
inline QString rowLabel(const QModelIndex &index)
{
    using N = NotificationManager::Notifications;
    QString label = index.data(N::TypeRole).toInt() == N::JobType ? QStringLiteral("*") : QString();
    label += index.data(N::ApplicationNameRole).toString();
    const QString desktopEntry = index.data(N::DesktopEntryRole).toString();
    if (!desktopEntry.isEmpty()) {
        label += QLatin1Char('/') + desktopEntry;
    }
    const QString origin = index.data(N::OriginNameRole).toString();
    if (!origin.isEmpty()) {
        label += QLatin1Char('@') + origin;
    }
    if (index.data(N::UrgencyRole).toInt() == N::CriticalUrgency) {
        label += QLatin1Char('!');
    }
    return label;
}

inline QString layoutOf(const QAbstractItemModel &model)
{
    QStringList parts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        QString part = rowLabel(index);
        const int children = model.rowCount(index);
        if (children > 0) {
            part += QStringLiteral("[%1]").arg(children);
        }
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}
