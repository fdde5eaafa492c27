#pragma once

class QDBusContext;
class QObject;

// The object the notification-manager server serves its D-Bus interface
// from: a direct child of the server that knows the call being handled
// (QDBusContext). Null when the library serves it otherwise.
QObject *serverCallContextObject();
const QDBusContext *serverCallContext();
