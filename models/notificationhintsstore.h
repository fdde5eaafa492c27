#pragma once

#include <QObject>
#include <QVariantMap>

#include <memory>

// Keeps the sound hints ("sound-name", "sound-file", "suppress-sound") of
// every notification the session's notification server receives, by
// notification id.
//
// The server library keeps no hints on the notifications it hands out. The
// server announces each notification while it handles the "Notify" call that
// made it, in the main thread; the store reads the hints of that call from
// the server's D-Bus context at that moment. The call is paired with the
// notification only if it fits it (same summary, and the call's replaced id
// for a replacement or none for a new notification); notifications made
// otherwise get no hints. Only notifications with sound hints are kept, at
// most maximumEntries() of them (the oldest go first); entries are dropped
// when their notification is closed.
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

    // The "Notify" call being handled; the next notificationAdded() pairs
    // with it if it fits and consumes it either way.
    void notifyCallReceived(const QString &summary, uint replacesId, const QVariantMap &hints);
    void notificationAdded(uint id, const QString &summary, bool replaced);
    void notificationRemoved(uint id, bool expired);

private:
    class Private;
    std::unique_ptr<Private> d;
};
