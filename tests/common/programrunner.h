#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Starts the real vesk-notifications program inside the test session, with
// the session-owner answer stood in (the test machine has no logind).
class ProgramRunner
{
public:
    ProgramRunner();
    ~ProgramRunner();

    // Environment of the program: the test session's, plus the shim.
    QProcessEnvironment &environment();

    // Starts the program in the background.
    void start(const QStringList &arguments = {});
    // Runs the program to its end (at most timeoutMs) and returns its exit code
    // (-1 on a crash or time-out).
    int run(const QStringList &arguments, int timeoutMs = 30000);

    QProcess &process();
    QString standardOutput() const;
    QString standardError() const;

    // Ends a started program: SIGTERM, then SIGKILL after a grace period.
    void stop();

    // The program that start() and run() start: the build's, unless another
    // (an installed copy) is set.
    QString programPath() const;
    void setProgramPath(const QString &path);

private:
    QString m_programPath;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_stdout;
    QByteArray m_stderr;
};

// Bus helpers on the session bus of the test session.
bool waitForBusName(const QString &name, int timeoutMs);
bool waitForBusNameGone(const QString &name, int timeoutMs);
uint busNameOwnerPid(const QString &name);
