/*
 * Runs a helper program that stands in for the on-screen display service and records the showText
 * calls it reports as "icon|text". start and stop go through FakeService. readLines parses
 * whatever stdout holds into m_calls. calls sends its own marker call and reads until that marker
 * comes back.
 */
#include "fakeosd.h"
#include "fakeservice.h"
#include "programrunner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>

namespace {
const QString osdName = QStringLiteral("org.kde.osdService");
const QString markerIcon = QStringLiteral("fake-osd-marker");
} // namespace

FakeOsd::~FakeOsd()
{
    stop();
}

bool FakeOsd::start()
{
    if (!FakeService::start(m_process, QStringLiteral(VESK_TEST_HELPERS_DIR "/fake-osd-service"), {}, osdName, m_buffer)) {
        return false;
    }
    // FakeService::start leaves in the buffer whatever the helper printed after "ready"; clearing
    // it drops that output without parsing it.
    m_buffer.clear();
    return true;
}

void FakeOsd::stop()
{
    FakeService::stop(m_process, osdName);
}

void FakeOsd::readLines()
{
    m_buffer += m_process.readAllStandardOutput();
    int end;
    // Only complete lines are parsed; a trailing fragment stays in m_buffer until its newline
    // arrives.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 3 && fields.at(0) == QLatin1String("showText")) {
            m_calls << fields.at(1) + QLatin1Char('|') + fields.at(2);
        }
    }
}

QStringList FakeOsd::calls()
{
    // The counter gives each marker a new text, so a marker from an earlier round cannot end this
    // wait.
    const QString marker = QString::number(++m_marker);
    QDBusMessage call = QDBusMessage::createMethodCall(osdName, QStringLiteral("/org/kde/osdService"), osdName, QStringLiteral("showText"));
    call << markerIcon << marker;
    QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    const QString markerCall = markerIcon + QLatin1Char('|') + marker;
    // At most 50 rounds of 100 ms, about five seconds; if the marker never arrives, the list is
    // returned as it stands.
    for (int i = 0; i < 50 && !m_calls.contains(markerCall); ++i) {
        m_process.waitForReadyRead(100);
        readLines();
    }
    m_calls.removeAll(markerCall);
    return m_calls;
}

bool FakeOsd::waitForCalls(int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            readLines();
            return m_calls.size() >= count;
        },
        timeoutMs);
}

void FakeOsd::clear()
{
    // Flushing through calls first reads calls already on their way, so they cannot show up after
    // the clear.
    calls();
    m_calls.clear();
}
