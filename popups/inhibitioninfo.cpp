/*
 * Marshals InhibitionInfo to and from a D-Bus structure of two strings, application first and then
 * reason, and registers the type and its list with QtDBus once per process.
 */
#include "inhibitioninfo.h"

#include <QDBusMetaType>

QDBusArgument &operator<<(QDBusArgument &argument, const InhibitionInfo &info)
{
    argument.beginStructure();
    argument << info.application << info.reason;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, InhibitionInfo &info)
{
    argument.beginStructure();
    argument >> info.application >> info.reason;
    argument.endStructure();
    return argument;
}

void registerInhibitionInfoTypes()
{
    // The static local's initializer runs only on the first call, so later calls register nothing
    // again and only read the flag.
    static const bool registered = [] {
        qDBusRegisterMetaType<InhibitionInfo>();
        qDBusRegisterMetaType<InhibitionInfoList>();
        return true;
    }();
    Q_UNUSED(registered)
}
