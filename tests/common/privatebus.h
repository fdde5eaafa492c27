#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A dbus-daemon of the test's own, started from a configuration file and
// ended (SIGTERM, then SIGKILL) with the object. The programs the bus starts
// by activation get the environment it was started with.
class PrivateBus
{
public:
    ~PrivateBus();

    // Starts the daemon and waits for its address; on failure `error` says why.
    bool start(const QString &configFile, const QProcessEnvironment &environment, QString *error);
    void stop();
    QString address() const;

private:
    QProcess m_daemon;
    QString m_address;
};
