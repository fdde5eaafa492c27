/*
 * Searches the library server's direct children for the first one that qt_metacast() accepts as
 * QDBusContext; serverCallContext() repeats that search and returns the cast pointer, or null.
 */
#include "servercallcontext.h"

#include <notificationmanager/server.h>

#include <QDBusContext>

QObject *serverCallContextObject()
{
    const auto children = NotificationManager::Server::self().findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
    for (QObject *child : children) {
        if (child->qt_metacast("QDBusContext")) {
            return child;
        }
    }
    return nullptr;
}

const QDBusContext *serverCallContext()
{
    QObject *object = serverCallContextObject();
    return object ? static_cast<const QDBusContext *>(object->qt_metacast("QDBusContext")) : nullptr;
}
