#include "fakescreensaver.h"
#include "programrunner.h"

#include <QTest>

namespace {
const QString screenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace

FakeScreenSaver::~FakeScreenSaver()
{
    stop();
}

bool FakeScreenSaver::start(bool active)
{
    m_buffer.clear();
    m_asked = 0;
    m_changed = 0;
    m_process.start(QStringLiteral(VESK_TEST_HELPERS_DIR "/fake-screen-saver"), {active ? QStringLiteral("active") : QStringLiteral("inactive")});
    if (!m_process.waitForStarted(5000)) {
        return false;
    }
    for (int i = 0; i < 100 && !m_buffer.contains("ready\n"); ++i) {
        m_process.waitForReadyRead(100);
        m_buffer += m_process.readAllStandardOutput();
    }
    if (!m_buffer.contains("ready\n")) {
        return false;
    }
    m_buffer.remove(0, m_buffer.indexOf("ready\n") + 6);
    return waitForBusName(screenSaverName, 5000);
}

void FakeScreenSaver::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    waitForBusNameGone(screenSaverName, 5000);
}

void FakeScreenSaver::readLines()
{
    m_buffer += m_process.readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.startsWith("asked ")) {
            ++m_asked;
        } else if (line.startsWith("changed ")) {
            ++m_changed;
        }
    }
}

bool FakeScreenSaver::setActive(bool active)
{
    if (m_process.state() != QProcess::Running) {
        return false;
    }
    readLines();
    const int wanted = m_changed + 1;
    m_process.write(active ? "active 1\n" : "active 0\n");
    return QTest::qWaitFor(
        [&] {
            readLines();
            return m_changed >= wanted;
        },
        5000);
}

int FakeScreenSaver::getActiveCalls()
{
    readLines();
    return m_asked;
}

bool FakeScreenSaver::waitForGetActiveCalls(int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            readLines();
            return m_asked >= count;
        },
        timeoutMs);
}
