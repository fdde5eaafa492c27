#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

// One inhibition of the power-management policy agent, as it lists them
// (D-Bus structure of two strings).
struct InhibitionInfo
{
    QString application;
    QString reason;
};
using InhibitionInfoList = QList<InhibitionInfo>;

Q_DECLARE_METATYPE(InhibitionInfo)
Q_DECLARE_METATYPE(InhibitionInfoList)

QDBusArgument &operator<<(QDBusArgument &argument, const InhibitionInfo &info);
const QDBusArgument &operator>>(const QDBusArgument &argument, InhibitionInfo &info);

// Registers the types with the D-Bus type system (idempotent).
void registerInhibitionInfoTypes();
