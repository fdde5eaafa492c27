#pragma once

#include <QProcess>

// Runs the fake screen saver on the test session's bus: it answers GetActive
// with its state and sends ActiveChanged when the state is changed here.
class FakeScreenSaver
{
public:
    FakeScreenSaver() = default;
    ~FakeScreenSaver();
    FakeScreenSaver(const FakeScreenSaver &) = delete;
    FakeScreenSaver &operator=(const FakeScreenSaver &) = delete;

    // Starts the service, locked or not, and waits until it owns its name.
    bool start(bool active = false);
    // Ends the service and waits until its name is gone.
    void stop();

    // Changes the state and waits until ActiveChanged has been sent.
    bool setActive(bool active);
    // How many GetActive calls were answered so far.
    int getActiveCalls();
    // Waits until at least `count` GetActive calls were answered.
    bool waitForGetActiveCalls(int count, int timeoutMs);

private:
    void readLines();

    QProcess m_process;
    QByteArray m_buffer;
    int m_asked = 0;
    int m_changed = 0;
};
