#pragma once

#include "notificationsmoduleinterface.h"

#include <KCModule>

#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QWidget;
class KCMNotificationsPrivate;
class SourcesModel;
class FilterProxyModel;

namespace VeskNotifications {
class Settings;
}

// The settings module of the notification center. Every control writes its
// value into the shared settings object at once, and every change of that
// object moves the controls back to the stored values; the shell's Apply
// button saves the object, and the running center takes the saved values
// over at once.
class KCMNotifications : public KCModule, public NotificationsModuleInterface
{
    Q_OBJECT
    Q_PROPERTY(QString initialDesktopEntry READ initialDesktopEntry WRITE setInitialDesktopEntry NOTIFY initialDesktopEntryChanged)
    Q_PROPERTY(QString initialNotifyRcName READ initialNotifyRcName WRITE setInitialNotifyRcName NOTIFY initialNotifyRcNameChanged)
    Q_PROPERTY(QString initialEventId READ initialEventId WRITE setInitialEventId NOTIFY initialEventIdChanged)

public:
    KCMNotifications(QWidget *parent, const QVariantList &args);
    ~KCMNotifications() override;

    // The sources of notifications and their search-filtered view.
    SourcesModel *sourcesModel() const override;
    FilterProxyModel *filteredModel() const override;
    VeskNotifications::Settings *settings() const override;

    QString initialDesktopEntry() const override;
    void setInitialDesktopEntry(const QString &desktopEntry);
    QString initialNotifyRcName() const override;
    void setInitialNotifyRcName(const QString &notifyRcName);
    QString initialEventId() const override;
    void setInitialEventId(const QString &eventId);
    // Whether the event dialog uses the toolkit's own configuration widget.
    bool useKNotifyConfig() const;

    // Opens, without blocking, the dialog that configures the events of
    // `notifyRcName`, with `eventId` selected when it is not empty.
    void configureEvents(const QString &notifyRcName, const QString &eventId, QWidget *parent) override;

    // The module's arguments as a command line after the module's name:
    // --desktop-entry, --notifyrc, --event-id (each with a value) and
    // --use-knotify-config. Unknown options are ignored.
    struct Arguments
    {
        QString desktopEntry;
        QString notifyRcName;
        QString eventId;
        bool useKNotifyConfig = false;
    };
    static Arguments parseArguments(const QVariantList &args);

public Q_SLOTS:
    void load() override;
    void save() override;
    void defaults() override;

    void onFirstLoadDone();
    void openSourcesSettings();
    void updateBanPopupOnLockScreen();
    void updatePopupHideTimeLabel();
    void updatePopupCountLabel();
    void updatePopupDirectionState();
    void updatePopupCountWarning();
    void updateUseTimeIntervalForDoNotDisturbMode();

Q_SIGNALS:
    void initialDesktopEntryChanged();
    void initialNotifyRcNameChanged();
    void initialEventIdChanged();
    // The center answered (or failed to answer) a question for the count
    // warning; `maximum` is -1 when there was no usable answer.
    void popupCountWarningUpdated(int maximum);

private:
    friend class KCMNotificationsPrivate;
    const QScopedPointer<KCMNotificationsPrivate> d;
};
