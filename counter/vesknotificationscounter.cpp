#include "vesknotificationscounter.h"
#include "vesksystemnotificationsadaptor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <algorithm>

namespace {
const QString objectPath = QStringLiteral("/ru/morvelsys/SystemNotifications");
const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int entrySize = 4;
// A report's strings are a user id, a session id and two counts: longer
// ones are not reports, and would let one caller fill the service's memory.
constexpr int maxUserIdLength = 10;
constexpr int maxSessionIdLength = 64;
constexpr int maxCountLength = 10;
// Sessions kept per user id.
constexpr int maxSessionsPerUser = 16;

bool isReasonable(const QStringList &value)
{
    return value.at(0).size() <= maxUserIdLength && value.at(1).size() <= maxSessionIdLength && value.at(2).size() <= maxCountLength &&
        value.at(3).size() <= maxCountLength;
}

// Whether a caller running as `callerUid` may report `entry`: only for its
// own user id, written as the plain decimal number; root for anyone.
bool mayReport(uint callerUid, const QStringList &entry)
{
    return callerUid == 0 || entry.constFirst() == QString::number(callerUid);
}
} // namespace

class VeskNotificationsCounterPrivate
{
public:
    QVariantList entries;
};

VeskNotificationsCounter::VeskNotificationsCounter(QObject *parent)
    : QObject(parent)
    , d(new VeskNotificationsCounterPrivate)
{
    initDBus();
}

VeskNotificationsCounter::~VeskNotificationsCounter() = default;

void VeskNotificationsCounter::initDBus()
{
    auto *adaptor = new VeskSystemNotificationsAdaptor(this);
    const QString interface = adaptor->interfaceName();

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerObject(objectPath, interface, this, QDBusConnection::ExportAdaptors)) {
        qFatal("Failed to register DBus object: path=\"%s\", interface=\"%s\"!", objectPath.toLatin1().constData(), interface.toLatin1().constData());
    }
    if (!bus.registerService(interface)) {
        qFatal("Failed to register service \"%s\"!", interface.toLatin1().constData());
    }
    // QtDBus connects bus signals by slot signature only.
    if (!bus.connect(login1Service, login1Path, login1Manager, QStringLiteral("SessionRemoved"), this, SLOT(onSessionRemoved(QString, QDBusObjectPath)))) {
        qFatal("Ошибка подключения к сигналу SessionRemoved!");
    }
}

QVariantList VeskNotificationsCounter::VeskNotificationsList() const
{
    return d->entries;
}

void VeskNotificationsCounter::AddVeskNotificationInfo(const QStringList &value)
{
    if (value.size() != entrySize || !isReasonable(value)) {
        return;
    }
    if (calledFromDBus()) {
        // Asked of the bus daemon for every call: unique names are never
        // reused, but remembering them would grow with every client that
        // ever called.
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || !mayReport(uid.value(), value)) {
            return;
        }
    }
    for (QVariant &entry : d->entries) {
        const QStringList current = entry.toStringList();
        if (current == value) {
            return;
        }
        if (current.at(0) == value.at(0) && current.at(1) == value.at(1)) {
            entry = value;
            Q_EMIT VeskNotificationsListChanged();
            return;
        }
    }
    // Each user has a handful of sessions at most; a user that invents
    // session ids does not make the list grow without end.
    const int sessionsOfUser =
        int(std::count_if(d->entries.cbegin(), d->entries.cend(), [&value](const QVariant &entry) { return entry.toStringList().at(0) == value.at(0); }));
    if (sessionsOfUser >= maxSessionsPerUser) {
        return;
    }
    d->entries.append(value);
    Q_EMIT VeskNotificationsListChanged();
}

void VeskNotificationsCounter::onSessionRemoved(const QString &SessionId, const QDBusObjectPath &sessionPath)
{
    Q_UNUSED(sessionPath)
    // One session id can have entries of several users (a process of another
    // user reporting from inside that session); all of them end with it.
    const auto removed = std::remove_if(d->entries.begin(), d->entries.end(), [&](const QVariant &entry) { return entry.toStringList().at(1) == SessionId; });
    if (removed == d->entries.end()) {
        return;
    }
    d->entries.erase(removed, d->entries.end());
    Q_EMIT VeskNotificationsListChanged();
}
