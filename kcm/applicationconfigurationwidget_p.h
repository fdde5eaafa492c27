#pragma once

#include "ui_applicationconfigurationwidget.h"

#include <vesknotificationssettings.h>

#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>

class ApplicationConfigurationWidget;
class NotificationsModuleInterface;

class ApplicationConfigurationWidgetPrivate
{
public:
    explicit ApplicationConfigurationWidgetPrivate(ApplicationConfigurationWidget *q);

    // The entry for every application without one of its own; equal to the
    // center's Notification::otherDesktopEntry().
    static QString otherAppsId();

    VeskNotifications::Settings *settings() const;
    bool hasSource() const;

    VeskNotifications::Settings::NotificationBehaviors behavior() const;
    void setBehavior(VeskNotifications::Settings::NotificationBehaviors behavior);
    void setBehaviorFlag(VeskNotifications::Settings::NotificationBehavior flag, bool on);
    QTime startTime() const;
    void setStartTime(const QTime &time);
    QTime endTime() const;
    void setEndTime(const QTime &time);
    // Stores the time an edit shows where the source has none stored yet.
    void storeShownTimes();
    VeskNotifications::Settings::NotificationPolicy criticalPolicy() const;
    void setCriticalPolicy(int index);
    VeskNotifications::Settings::NotificationPolicy lockScreenPolicy() const;
    void setLockScreenPolicy(int index);

    void connectSettings();

    ApplicationConfigurationWidget *const q;
    Ui::ApplicationConfigurationWidget ui;
    NotificationsModuleInterface *kcm = nullptr;
    // Owned by the module; guarded because the module may drop it first.
    QPointer<VeskNotifications::Settings> settingsObject;
    QVector<QMetaObject::Connection> settingsConnections;
    QPersistentModelIndex rootIndex;
    QString displayName;
    QIcon icon;
    QString desktopEntry;
    QString notifyRcName;
};
