#pragma once

#include <QMutex>
#include <QThread>

// Brings the session's notification server up and down.
//
// The thread object lives on the main thread: its slots run there, inside the
// nested event loops of waitForInitialization() and waitForDeinitialization().
// The thread itself only runs an idle event loop; it is started with the
// window and joined when the window is destroyed.
class DBusServerThread : public QThread
{
    Q_OBJECT
public:
    explicit DBusServerThread(QObject *parent = nullptr);
    ~DBusServerThread() override;

    // Whether "org.freedesktop.Notifications" is registered on the session bus.
    static bool isDBusServiceRunning();
    // Polls isDBusServiceRunning() every 10 ms until it is true or timeoutMs passed.
    static bool waitForDBusServiceIsRunning(int timeoutMs);

    // Asks the current owner of the notification name to leave (SIGTERM when
    // killOwner is set) and waits up to timeoutMs for the name to be released.
    // True when the name has no owner afterwards.
    static bool waitFreeNotificationService(int timeoutMs, bool killOwner);

    void waitForInitialization();
    void waitForDeinitialization();

    void emitNotificationsModelConnected();

    bool isDBusServerInitialized() const;
    bool isNotificationsModelConnect() const;

    void sleepUntilNotificationsModelConnect(int timeoutMs);

Q_SIGNALS:
    void dbusServerInitialized();
    void notificationsModelConnected();

private Q_SLOTS:
    void init();
    void emitNotificationsModelConnected_private();

private:
    mutable QMutex m_mutex;
    bool m_isDBusServerInitialized = false;
    bool m_isNotificationsModelConnect = false;
};

// The notification service name, shared by every check of the program.
extern const QString notificationsServiceName;
