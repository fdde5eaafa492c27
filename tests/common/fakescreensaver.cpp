/*
 * Runs a helper program that stands in for the screen saver service and counts the lines it
 * prints. Lines starting with "asked" count answered GetActive calls, and lines starting with
 * "changed" count sent ActiveChanged signals. Each query first parses pending stdout through
 * readLines, which keeps a partial line in m_buffer.
 */
#include "fakescreensaver.h"
#include "fakeservice.h"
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
    // The counters restart with each start, so counts from an earlier run are not carried over.
    m_asked = 0;
    m_changed = 0;
    return FakeService::start(m_process,
                              QStringLiteral(VESK_TEST_HELPERS_DIR "/fake-screen-saver"),
                              {active ? QStringLiteral("active") : QStringLiteral("inactive")},
                              screenSaverName,
                              m_buffer);
}

void FakeScreenSaver::stop()
{
    FakeService::stop(m_process, screenSaverName);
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
    // Pending lines are parsed first, so wanted is one past the signals already seen: with 2 seen,
    // the wait ends at the third.
    const int wanted = m_changed + 1;
    // The helper takes its commands on stdin, one per line.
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
