#pragma once

// Reading values of the notification model's rows, shared by the record and
// the proxy models.

#include <notificationmanager/notifications.h>

#include <QDateTime>
#include <QModelIndex>
#include <QVariant>

namespace NotificationValues {
// The urgency a row's urgency role holds, as the enumerator or as a number;
// anything else reads as low urgency.
inline NotificationManager::Notifications::Urgency urgencyOf(const QVariant &value)
{
    using NotificationManager::Notifications;
    if (value.userType() == qMetaTypeId<Notifications::Urgency>()) {
        return value.value<Notifications::Urgency>();
    }
    bool ok = false;
    const int urgency = value.toInt(&ok);
    return ok ? static_cast<Notifications::Urgency>(urgency) : static_cast<Notifications::Urgency>(0);
}

inline bool isCritical(const QModelIndex &index)
{
    return urgencyOf(index.data(NotificationManager::Notifications::UrgencyRole)) == NotificationManager::Notifications::CriticalUrgency;
}

// When a row last changed: its update time if it has one, else its creation time.
inline QDateTime updatedOrCreated(const QModelIndex &index)
{
    using NotificationManager::Notifications;
    const QDateTime updated = index.data(Notifications::UpdatedRole).toDateTime();
    return updated.isValid() ? updated : index.data(Notifications::CreatedRole).toDateTime();
}
} // namespace NotificationValues
