/*
 * start runs dbus-daemon in the foreground with the given config file and environment and takes
 * the bus address from the first line of its standard output. stop terminates the daemon and kills
 * it if it does not end in time; the destructor calls stop.
 */
#include "privatebus.h"

#include <QTest>

PrivateBus::~PrivateBus()
{
    stop();
}

bool PrivateBus::start(const QString &configFile, const QProcessEnvironment &environment, QString *error)
{
    m_daemon.setProcessEnvironment(environment);
    m_daemon.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + configFile, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // This waits up to 5 seconds for the daemon to start, then up to 10 seconds for a line or for
    // an exit. Without a line, the daemon's standard error goes into the error text.
    if (!m_daemon.waitForStarted(5000) || !QTest::qWaitFor([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, 10000) ||
        !m_daemon.canReadLine()) {
        *error = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        return false;
    }
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    // The address is trimmed of its newline, and an empty address counts as failure.
    return !m_address.isEmpty();
}

void PrivateBus::stop()
{
    if (m_daemon.state() == QProcess::NotRunning) {
        return;
    }
    // The daemon gets 5 seconds to end after terminate; only then is it killed.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QString PrivateBus::address() const
{
    return m_address;
}
