/*
 * Starts and stops a helper program on its QProcess and ties each step to the helper's bus name,
 * so a service is usable once start returns true.
 */
#include "fakeservice.h"

#include "programrunner.h"

namespace FakeService {

bool start(QProcess &process, const QString &program, const QStringList &arguments, const QString &busName, QByteArray &buffer)
{
    buffer.clear();
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        return false;
    }
    // Up to 100 waits of 100 ms, about ten seconds, for the ready line.
    for (int i = 0; i < 100 && !buffer.contains("ready\n"); ++i) {
        process.waitForReadyRead(100);
        buffer += process.readAllStandardOutput();
    }
    if (!buffer.contains("ready\n")) {
        return false;
    }
    // The 6 is the length of "ready\n"; the text up to and including that line is dropped.
    buffer.remove(0, buffer.indexOf("ready\n") + 6);
    return waitForBusName(busName, 5000);
}

void stop(QProcess &process, const QString &busName)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    // A kill follows only when the helper has not ended five seconds after terminate.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    waitForBusNameGone(busName, 5000);
}

} // namespace FakeService
