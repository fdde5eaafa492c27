#include "dbusserverthread.h"
#include "notifycallscreen.h"
#include "regularfileguard.h"
#include "servercallcontext.h"

#include <notificationmanager/notification.h>
#include <notificationmanager/server.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>
#include <sys/types.h>

const QString notificationsServiceName = QStringLiteral("org.freedesktop.Notifications");

namespace {
// Names and objects the notification-manager server registers on the session bus.
const char *const serverServiceNames[] = {"org.freedesktop.Notifications", "org.kde.JobViewServer", "org.kde.kuiserver"};
const char *const serverObjectPaths[] = {"/org/freedesktop/Notifications", "/JobViewServer"};

const int ownerRecheckIntervalMs = 25;

uint notificationServiceOwnerPid()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus) {
        return 0;
    }
    const QDBusReply<uint> reply = bus->servicePid(notificationsServiceName);
    return reply.isValid() ? reply.value() : 0;
}
} // namespace

DBusServerThread::DBusServerThread(QObject *parent)
    : QThread(parent)
{
    // Under its qualified name: the program's own notification record is
    // registered as "Notification" and is of the same size, so a shared
    // name would hand the record the library type's copy and destruction.
    qRegisterMetaType<NotificationManager::Notification>("NotificationManager::Notification");
    QTimer::singleShot(0, this, &DBusServerThread::init);
}

DBusServerThread::~DBusServerThread() = default;

bool DBusServerThread::isDBusServiceRunning()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(notificationsServiceName).value();
}

bool DBusServerThread::waitForDBusServiceIsRunning(int timeoutMs)
{
    int elapsed = 0;
    bool running = isDBusServiceRunning();
    while (!running && elapsed < timeoutMs) {
        QThread::msleep(10);
        elapsed += 10;
        running = isDBusServiceRunning();
    }
    return running;
}

bool DBusServerThread::waitFreeNotificationService(int timeoutMs, bool killOwner)
{
    const uint ownerPid = notificationServiceOwnerPid();
    if (ownerPid == 0) {
        return true;
    }
    if (killOwner) {
        ::kill(pid_t(ownerPid), SIGTERM);
    }

    QTimer timer;
    timer.setSingleShot(true);
    // The owner is given the whole time-out, not a coarse timer's approximation of it.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(timeoutMs);
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(QDBusConnection::sessionBus().interface(), &QDBusConnectionInterface::serviceUnregistered, &loop, [&loop](const QString &service) {
        if (service == notificationsServiceName) {
            loop.quit();
        }
    });
    // The bus installs the match for the signal above asynchronously, so a
    // release right after SIGTERM can pass unannounced: look again now and then.
    QTimer recheck;
    recheck.setInterval(ownerRecheckIntervalMs);
    connect(&recheck, &QTimer::timeout, &loop, [&loop] {
        if (notificationServiceOwnerPid() == 0) {
            loop.quit();
        }
    });
    timer.start();
    recheck.start();
    if (notificationServiceOwnerPid() != 0) {
        loop.exec();
    }
    return notificationServiceOwnerPid() == 0;
}

void DBusServerThread::init()
{
    NotificationManager::Server &server = NotificationManager::Server::self();

    if (!waitFreeNotificationService(1000, true)) {
        qFatal("The notification service is busy with another program!");
    }
    // Applications choose what the server reads; screen their calls from the
    // first one on.
    NotifyCallScreen::install();
    if (QObject *context = serverCallContextObject()) {
        RegularFileGuard::guardCallsOf(serverCallContext());
        connect(context, &QObject::destroyed, [] { RegularFileGuard::guardCallsOf(nullptr); });
    } else {
        qWarning("The notification server offers no D-Bus context: its file reads are not guarded");
    }
    if (!server.init()) {
        qFatal("Notification dbus server initialization error!");
    }
    {
        QMutexLocker locker(&m_mutex);
        m_isDBusServerInitialized = true;
        Q_EMIT dbusServerInitialized();
    }
    sleepUntilNotificationsModelConnect(100);
}

void DBusServerThread::waitForInitialization()
{
    m_mutex.lock();
    if (m_isDBusServerInitialized) {
        m_mutex.unlock();
        return;
    }
    QEventLoop loop;
    connect(this, &DBusServerThread::dbusServerInitialized, &loop, &QEventLoop::quit);
    m_mutex.unlock();
    loop.exec();
}

// The linked notification-manager library keeps its server as a process-wide
// static object that must not be deleted; taking the server down therefore
// means releasing its names and objects on the session bus, so that another
// notification server can take over at once.
void DBusServerThread::waitForDeinitialization()
{
    QMutexLocker locker(&m_mutex);
    if (!m_isDBusServerInitialized) {
        return;
    }
    RegularFileGuard::guardCallsOf(nullptr);
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const char *path : serverObjectPaths) {
        bus.unregisterObject(QString::fromLatin1(path));
    }
    for (const char *name : serverServiceNames) {
        bus.unregisterService(QString::fromLatin1(name));
    }
}

void DBusServerThread::emitNotificationsModelConnected()
{
    QTimer::singleShot(0, this, &DBusServerThread::emitNotificationsModelConnected_private);
}

void DBusServerThread::emitNotificationsModelConnected_private()
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_isNotificationsModelConnect) {
            return;
        }
        m_isNotificationsModelConnect = true;
    }
    Q_EMIT notificationsModelConnected();
}

bool DBusServerThread::isDBusServerInitialized() const
{
    QMutexLocker locker(&m_mutex);
    return m_isDBusServerInitialized;
}

bool DBusServerThread::isNotificationsModelConnect() const
{
    QMutexLocker locker(&m_mutex);
    return m_isNotificationsModelConnect;
}

void DBusServerThread::sleepUntilNotificationsModelConnect(int timeoutMs)
{
    const int steps = timeoutMs / 10;
    for (int step = 0; step < steps && !isNotificationsModelConnect(); ++step) {
        QThread::msleep(10);
    }
}
