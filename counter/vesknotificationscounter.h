#pragma once

#include <QDBusContext>
#include <QObject>
#include <QScopedPointer>
#include <QStringList>
#include <QVariantList>

class QDBusObjectPath;
class VeskNotificationsCounterPrivate;

// The per-session notification counts of the machine, kept for the system
// bus. Each entry is a QStringList of four strings: user id, login session
// id, stored notifications, unread notifications. (user id, session id) is an
// entry's key; entries keep the order in which they were first reported.
//
// A report that arrives over the bus is taken only for the caller's own user
// (root may report for anyone): the bus daemon tells who called, so no user
// changes another user's counts.
//
// The constructor exports the counter on the system bus as
// "ru.morvelsys.SystemNotifications" and follows logind's SessionRemoved; any
// failure of that set-up ends the process.
class VeskNotificationsCounter : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(QVariantList VeskNotificationsList READ VeskNotificationsList NOTIFY VeskNotificationsListChanged)

public:
    explicit VeskNotificationsCounter(QObject *parent = nullptr);
    ~VeskNotificationsCounter() override;

    QVariantList VeskNotificationsList() const;

public Q_SLOTS:
    // Adds or refreshes the entry of (value[0], value[1]). Anything but four
    // strings, and a bus caller's report for another user, is ignored; an
    // unchanged entry emits nothing.
    void AddVeskNotificationInfo(const QStringList &value);
    // Forgets every entry of the ended login session.
    void onSessionRemoved(const QString &SessionId, const QDBusObjectPath &sessionPath);

Q_SIGNALS:
    void VeskNotificationsListChanged();

private:
    void initDBus();

    const QScopedPointer<VeskNotificationsCounterPrivate> d;
};
