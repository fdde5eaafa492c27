/*
 * Exports this object's scriptable slots on a private session-bus connection called "fake-center"
 * and claims the center's service name; the destructor releases the name, the object and the
 * connection in reverse order. Each count call is tallied, and a hung instance defers its reply so
 * that the caller waits until its own time-out.
 */
#include "fakecenter.h"

#include <QDBusConnectionInterface>

namespace {
const QString centerName = QStringLiteral("ru.morvelsys.vesk.Notifications");
const QString centerPath = QStringLiteral("/ru/morvelsys/vesk/Notifications");
} // namespace

FakeCenter::FakeCenter(int maximum, bool hung)
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-center")))
    , m_maximum(maximum)
    , m_hung(hung)
{
    // Running only if both steps succeed; because of the short-circuit, the name is not claimed
    // when the object cannot be registered.
    m_running = m_bus.registerObject(centerPath, this, QDBusConnection::ExportScriptableSlots) && m_bus.registerService(centerName);
}

FakeCenter::~FakeCenter()
{
    m_bus.unregisterService(centerName);
    m_bus.unregisterObject(centerPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-center"));
}

bool FakeCenter::isRunning() const
{
    return m_running;
}

int FakeCenter::calls() const
{
    return m_calls;
}

int FakeCenter::GetMaxPopupCountOnPrimaryScreen()
{
    ++m_calls;
    if (m_hung) {
        // Keeps the call open for good: the caller only gets its own time-out.
        setDelayedReply(true);
        return 0;
    }
    return m_maximum;
}
