#pragma once

#include "filterproxymodel.h"
#include "notificationsmoduleinterface.h"
#include "sourcesmodel.h"

#include <vesknotificationssettings.h>

#include <QPointer>
#include <QWidget>

// The settings module as the sources page sees it: its models, its settings
// object, the initial source, and a record of the event dialogs asked for.
class FakeModule : public NotificationsModuleInterface
{
public:
    struct EventsRequest
    {
        QString notifyRcName;
        QString eventId;
        QWidget *parent;
    };

    FakeModule()
        : m_settings(new VeskNotifications::Settings)
    {
        m_filtered.setSourceModel(&m_sources);
    }
    ~FakeModule() override { delete m_settings.data(); }

    SourcesModel *sourcesModel() const override { return const_cast<SourcesModel *>(&m_sources); }
    FilterProxyModel *filteredModel() const override { return const_cast<FilterProxyModel *>(&m_filtered); }
    VeskNotifications::Settings *settings() const override { return m_settings.data(); }
    QString initialDesktopEntry() const override { return desktopEntry; }
    QString initialNotifyRcName() const override { return notifyRcName; }
    QString initialEventId() const override { return eventId; }
    void configureEvents(const QString &notifyRcName, const QString &eventId, QWidget *parent) override { requests.append({notifyRcName, eventId, parent}); }

    // As when the module goes away before the page.
    void dropSettings() { delete m_settings.data(); }

    QString desktopEntry;
    QString notifyRcName;
    QString eventId;
    QVector<EventsRequest> requests;

private:
    SourcesModel m_sources;
    FilterProxyModel m_filtered;
    QPointer<VeskNotifications::Settings> m_settings;
};
