#include "vesksystemnotificationsadaptor.h"
#include "vesknotificationscounter.h"

#include <QMetaClassInfo>

VeskSystemNotificationsAdaptor::VeskSystemNotificationsAdaptor(VeskNotificationsCounter *parent)
    : QDBusAbstractAdaptor(parent)
{
    setAutoRelaySignals(true);
}

VeskSystemNotificationsAdaptor::~VeskSystemNotificationsAdaptor() = default;

QString VeskSystemNotificationsAdaptor::interfaceName() const
{
    const QMetaObject *meta = metaObject();
    return QString::fromLatin1(meta->classInfo(meta->indexOfClassInfo("D-Bus Interface")).value());
}

QVariantList VeskSystemNotificationsAdaptor::veskNotificationsList() const
{
    return parent()->property("VeskNotificationsList").toList();
}

void VeskSystemNotificationsAdaptor::AddVeskNotificationInfo(const QStringList &value)
{
    static_cast<VeskNotificationsCounter *>(parent())->AddVeskNotificationInfo(value);
}
