#pragma once

#include <QObject>
#include <QVariantMap>

#include <memory>

// Keeps the sound hints ("sound-name", "sound-file", "suppress-sound") of
// every notification the session's notification server receives, by
// notification id.
//
// The server library keeps no hints on the notifications it hands out. The
// store therefore watches the incoming "Notify" calls on the session bus
// connection of this process, which the server is served from: each call is
// seen before the server handles it, the server handles calls in the order
// they arrive, and it announces the notification each call made; a call is
// paired with the first notification of the same summary (calls the server
// refuses are skipped over that way). Only notifications with sound hints are kept, at most
// maximumEntries() of them (the oldest go first); entries are dropped when
// their notification is closed.
//
// The watch is a QtDBus spy hook: once installed, QtDBus passes every
// incoming method call of the process through the main thread before
// delivering it, which suits a program whose D-Bus objects all live there.
//
// One store is active per process; createFromIndex() of Notification reads
// it through instance().
class NotificationHintsStore : public QObject
{
    Q_OBJECT
public:
    explicit NotificationHintsStore(QObject *parent = nullptr);
    ~NotificationHintsStore() override;

    // The active store, or null when none was started.
    static NotificationHintsStore *instance();

    // Starts watching the session bus and becomes the active store.
    void start();

    QVariantMap hints(uint id) const;
    int count() const;
    int maximumEntries() const;
    void setMaximumEntries(int maximum);

    // Pairs the hints of a "Notify" call with the notification it made.
    void notifyCallReceived(const QString &summary, uint replacesId, const QVariantMap &hints);
    void notificationAdded(uint id, const QString &summary, bool replaced);
    void notificationRemoved(uint id, bool expired);

private:
    class Private;
    std::unique_ptr<Private> d;
};
