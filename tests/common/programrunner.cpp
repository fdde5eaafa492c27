/*
 * Runs the program under test as a child process with a prepared environment, and watches the
 * session bus for the names it owns. The constructor copies the system environment, adds the shim
 * preload and the X11 platform, and hooks both output channels so that output is collected while
 * the program runs. start() and run() reuse one QProcess. stop() and the final reads in run() take
 * whatever output is left, so standardOutput() and standardError() cover a whole run. The free
 * functions poll the session bus while the event loop keeps turning.
 */
#include "programrunner.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QTest>

ProgramRunner::ProgramRunner()
    : m_programPath(QStringLiteral(VESK_PROGRAM_PATH))
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    // insert() replaces any LD_PRELOAD inherited from the system environment rather than adding to
    // it.
    m_environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VESK_SESSION_SHIM_PATH));
    // Pins the Qt platform to X11, whatever platform the surrounding session sets.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The program's output is read as it comes: a pipe nobody reads fills
    // up, and the program then waits in every write to it.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { m_stdout += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { m_stderr += m_process.readAllStandardError(); });
}

ProgramRunner::~ProgramRunner()
{
    stop();
}

QString ProgramRunner::programPath() const
{
    return m_programPath;
}

void ProgramRunner::setProgramPath(const QString &path)
{
    m_programPath = path;
}

QProcessEnvironment &ProgramRunner::environment()
{
    return m_environment;
}

void ProgramRunner::start(const QStringList &arguments)
{
    // Output is collected per start, so the text always belongs to the latest run only.
    m_stdout.clear();
    m_stderr.clear();
    // The environment is copied into the process here, so later changes through environment() only
    // reach the next start.
    m_process.setProcessEnvironment(m_environment);
    m_process.start(programPath(), arguments);
    m_process.waitForStarted(10000);
}

int ProgramRunner::run(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    // A time-out ends the program through stop() and reports -1, the same value as a crash.
    if (!m_process.waitForFinished(timeoutMs)) {
        stop();
        return -1;
    }
    // Takes output that arrived after the last readyRead handler ran, before the process finished.
    m_stdout += m_process.readAllStandardOutput();
    m_stderr += m_process.readAllStandardError();
    // An exit by signal counts as -1, whatever exitCode() holds.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QProcess &ProgramRunner::process()
{
    return m_process;
}

QString ProgramRunner::standardOutput() const
{
    return QString::fromLocal8Bit(m_stdout);
}

QString ProgramRunner::standardError() const
{
    return QString::fromLocal8Bit(m_stderr);
}

void ProgramRunner::stop()
{
    // Nothing to end, so calling stop() after run() or twice (the destructor calls it too) is
    // harmless.
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // SIGTERM first with a five-second grace, then SIGKILL, and at most five more seconds of
    // waiting.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Keeps the last output of a program that was ended, so it can still be inspected after
    // stop().
    m_stdout += m_process.readAllStandardOutput();
    m_stderr += m_process.readAllStandardError();
}

bool waitForBusName(const QString &name, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Each check is a blocking call to the bus daemon. QTest::qWait keeps the event loop running
    // in between, so the output handlers keep collecting.
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value()) {
        // Checked only after a failed lookup, so even a timeout of 0 gets one lookup.
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

bool waitForBusNameGone(const QString &name, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

uint busNameOwnerPid(const QString &name)
{
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().interface()->servicePid(name);
    // 0 when the name has no owner or the call fails.
    return reply.isValid() ? reply.value() : 0;
}
