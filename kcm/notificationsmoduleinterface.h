#pragma once

#include <QString>

class QWidget;
class SourcesModel;
class FilterProxyModel;

namespace VeskNotifications {
class Settings;
}

// What the sources page needs from the settings module that hosts it: the
// models it lists, the settings object it edits, the source to select at
// start, and the event configuration dialog. The module (KCMNotifications)
// implements it; the page's widgets take it in setKCM(). The widgets only call
// it from user actions and from the queued first load, never while the module
// is being destroyed, and keep guarded pointers to the objects it hands out.
class NotificationsModuleInterface
{
public:
    virtual ~NotificationsModuleInterface() = default;

    virtual SourcesModel *sourcesModel() const = 0;
    virtual FilterProxyModel *filteredModel() const = 0;
    virtual VeskNotifications::Settings *settings() const = 0;

    virtual QString initialDesktopEntry() const = 0;
    virtual QString initialNotifyRcName() const = 0;
    virtual QString initialEventId() const = 0;

    // Opens the event configuration of `notifyRcName` (preselecting `eventId`
    // when it is not empty) as a dialog over `parent`.
    virtual void configureEvents(const QString &notifyRcName, const QString &eventId, QWidget *parent) = 0;
};
