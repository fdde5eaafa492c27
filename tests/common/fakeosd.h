#pragma once

#include <QProcess>
#include <QStringList>

// Runs the fake on-screen display service on the test session's bus and
// collects the showText calls it receives, each as "icon|text".
class FakeOsd
{
public:
    FakeOsd() = default;
    ~FakeOsd();

    // Starts the service and waits until it owns its name.
    bool start();
    // Ends the service and waits until its name is gone.
    void stop();

    // The calls so far. Calls this process sent before are all among them:
    // a call of its own, answered by the service, marks the end.
    QStringList calls();
    // Waits until at least `count` calls arrived (calls of other processes).
    bool waitForCalls(int count, int timeoutMs);
    void clear();

private:
    void readLines();

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_calls;
    int m_marker = 0;
};
