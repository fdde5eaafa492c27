#pragma once

#include <QProcess>
#include <QString>

// Another notification server of the session, played by the
// fake-notification-owner helper. It notes in termFile when it is asked to
// leave (SIGTERM); with ignoreTerm it stays anyway.
class OtherServer
{
public:
    OtherServer() = default;
    ~OtherServer();

    // Starts it and waits until it owns "org.freedesktop.Notifications".
    bool start(const QString &termFile, bool ignoreTerm);
    bool wasAskedToLeave() const;
    void kill();
    QProcess &process();

private:
    QProcess m_process;
    QString m_termFile;
};
