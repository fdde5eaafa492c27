/*
 * Runs the counter service and a fake logind as child processes and talks to the service over a
 * given bus connection. The CounterBus helpers poll name ownership, read the list property through
 * org.freedesktop.DBus.Properties, and send raw method calls. CounterService starts the service
 * binary with a chosen system bus and no display, then waits for its name. FakeLogind starts a
 * helper with the service's name and path, and exchanges text lines with it on stdin and stdout:
 * it waits for "ready", sends "removed <id>", and waits for "sent <id>". Both store the connection
 * in start() and use it again in stop() to wait until their name is released.
 */
#include "counterservice.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace CounterBus {
const QString serviceName = QStringLiteral("ru.morvelsys.SystemNotifications");
const QString objectPath = QStringLiteral("/ru/morvelsys/SystemNotifications");
const QString interfaceName = QStringLiteral("ru.morvelsys.SystemNotifications");

bool waitForName(const QDBusConnection &bus, const QString &name, bool owned, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The loop compares with `owned`, so the same loop waits for a name to appear or to vanish.
    while (bus.interface()->isServiceRegistered(name).value() != owned) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

QStringList readList(const QDBusConnection &bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(serviceName, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interfaceName << QStringLiteral("VeskNotificationsList");
    // Blocks for up to ten seconds.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // A failed read becomes a one-entry list, so a list comparison in a test shows the error
        // text.
        return {QStringLiteral("error: ") + reply.errorMessage()};
    }
    // The Get reply holds the value in a variant, and an array of variants arrives still
    // marshalled as a QDBusArgument.
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    QStringList entries;
    const auto argument = value.value<QDBusArgument>();
    // Anything but an array of variants is reported instead of being decoded.
    if (argument.currentSignature() != QLatin1String("av")) {
        return {QStringLiteral("error: signature ") + argument.currentSignature()};
    }
    argument.beginArray();
    while (!argument.atEnd()) {
        const QVariant entry = qdbus_cast<QDBusVariant>(argument).variant();
        // Each element is unwrapped and its strings are joined, e.g. {"1000","s1","5","2"} becomes
        // "1000,s1,5,2".
        entries << entry.toStringList().join(QLatin1Char(','));
    }
    argument.endArray();
    return entries;
}

QDBusMessage callAdd(const QDBusConnection &bus, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("AddVeskNotificationInfo"));
    // The arguments are sent as they stand, so tests can send wrong types and counts.
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, 10000);
}
} // namespace CounterBus

namespace {
// Ends a child with SIGTERM, then SIGKILL after five seconds. Its output is not read.
void endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
} // namespace

QString CounterService::programPath()
{
    return QStringLiteral(COUNTER_SERVICE_PATH);
}

QProcessEnvironment CounterService::environment(const QString &address)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty address keeps whatever system bus address the test inherited.
    if (!address.isEmpty()) {
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    }
    // The display variables are dropped so the service runs without any display.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

CounterService::~CounterService()
{
    stop();
}

bool CounterService::start(const QDBusConnection &bus, const QString &address)
{
    m_bus = bus;
    m_process.setProcessEnvironment(environment(address));
    m_process.start(programPath(), QStringList());
    // Short-circuits: the name is only awaited after the process started, with the default
    // five-second wait.
    return m_process.waitForStarted(5000) && CounterBus::waitForName(bus, CounterBus::serviceName, true);
}

void CounterService::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    endProcess(m_process);
    // Waiting for the name to be released means the next start() does not meet a name that is
    // still taken; a second instance would then fail to register it.
    CounterBus::waitForName(m_bus, CounterBus::serviceName, false);
}

qint64 CounterService::pid() const
{
    // 0 when no process is running.
    return m_process.processId();
}

qint64 CounterService::residentKiB() const
{
    // With pid 0 this file does not exist, so a stopped service reads as -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // A line such as "VmRSS:    1234 kB" is cut after the six-character key, trimmed to
            // "1234 kB", and the first word gives 1234.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

QString CounterService::standardError()
{
    // Returns only what has not been read before, because reading consumes the pipe.
    return QString::fromLocal8Bit(m_process.readAllStandardError());
}

FakeLogind::~FakeLogind()
{
    stop();
}

bool FakeLogind::start(const QDBusConnection &bus)
{
    m_bus = bus;
    m_buffer.clear();
    // The helper is given the service's name and object path as arguments.
    m_process.start(QStringLiteral(FAKE_LOGIND_PATH), {CounterBus::serviceName, CounterBus::objectPath});
    if (!m_process.waitForStarted(5000)) {
        return false;
    }
    // Waits up to 100 rounds of 100 ms for the helper's "ready" line. Whether it came is not
    // checked here; the name check below decides the result.
    for (int i = 0; i < 100 && !m_buffer.contains("ready\n"); ++i) {
        m_process.waitForReadyRead(100);
        m_buffer += m_process.readAllStandardOutput();
    }
    // Startup output is dropped so that it cannot satisfy a later removeSession() match.
    m_buffer.clear();
    return CounterBus::waitForName(bus, QStringLiteral("org.freedesktop.login1"), true);
}

void FakeLogind::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    endProcess(m_process);
    CounterBus::waitForName(m_bus, QStringLiteral("org.freedesktop.login1"), false);
}

bool FakeLogind::removeSession(const QString &id)
{
    // The helper answers "removed <id>" on stdin with "sent <id>" on stdout. An empty id gives
    // "removed \n" and "sent \n".
    const QByteArray wanted = "sent " + id.toUtf8() + '\n';
    m_process.write("removed " + id.toUtf8() + '\n');
    // Up to about ten seconds, keeping everything read so far in m_buffer.
    for (int i = 0; i < 100 && !m_buffer.contains(wanted); ++i) {
        m_process.waitForReadyRead(100);
        m_buffer += m_process.readAllStandardOutput();
    }
    if (!m_buffer.contains(wanted)) {
        return false;
    }
    // Drops everything up to and including the matched line, so removing the same id again needs a
    // new "sent" line. E.g. "sent s1\nsent s2\n" minus "sent s1\n" leaves "sent s2\n".
    m_buffer.remove(0, m_buffer.indexOf(wanted) + wanted.size());
    return true;
}
