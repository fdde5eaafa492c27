#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Runs session-notifications-service and its fake logind on a system bus
// (the test session's, or another one given by its address) and talks to the
// service as a client would.
namespace CounterBus {
extern const QString serviceName;
extern const QString objectPath;
extern const QString interfaceName;

// Waits until `name` is owned (or, with `owned` false, not owned) on `bus`.
bool waitForName(const QDBusConnection &bus, const QString &name, bool owned, int timeoutMs = 5000);
// Reads VeskNotificationsList; each entry as its four strings joined by ",".
// A failed read gives {"error: <message>"}.
QStringList readList(const QDBusConnection &bus);
// Calls AddVeskNotificationInfo with the given arguments as they stand.
QDBusMessage callAdd(const QDBusConnection &bus, const QVariantList &arguments);
} // namespace CounterBus

class CounterService
{
public:
    ~CounterService();

    // Starts the service on the bus at `address` (empty: the session's
    // system bus) and waits until it owns its name on `bus`.
    bool start(const QDBusConnection &bus, const QString &address = QString());
    // Ends it (SIGTERM, then SIGKILL) and waits until its name is gone.
    void stop();
    qint64 pid() const;
    // The program, and the environment it gets: the test's, with the system
    // bus at `address` (empty: unchanged) and, as under systemd, no display.
    static QString programPath();
    static QProcessEnvironment environment(const QString &address);
    // Resident memory of the service in KiB, from /proc.
    qint64 residentKiB() const;
    QString standardError();

private:
    QProcess m_process;
    QDBusConnection m_bus {QString()};
};

class FakeLogind
{
public:
    ~FakeLogind();

    bool start(const QDBusConnection &bus);
    void stop();
    // Sends SessionRemoved(id) and returns once the service has handled it.
    bool removeSession(const QString &id);

private:
    QProcess m_process;
    QDBusConnection m_bus {QString()};
    QByteArray m_buffer;
};
