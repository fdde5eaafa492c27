#pragma once

#include <QModelIndex>
#include <QWidget>

#include <memory>

class ApplicationConfigurationWidgetPrivate;
class NotificationsModuleInterface;

// The settings of one notification source (the root index, a top-level row
// of the module's SourcesModel): whether it shows notifications and pop-ups,
// a daily time without pop-ups, sound, and the policies for critical pop-ups
// in do-not-disturb mode and on the lock screen. Edits go straight into the
// module's settings object, keyed by the source's desktop entry
// (applications) or notifyrc name (services); the page follows every change
// of that object.
class ApplicationConfigurationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ApplicationConfigurationWidget(QWidget *parent = nullptr);
    ~ApplicationConfigurationWidget() override;

    void setKCM(NotificationsModuleInterface *kcm);
    NotificationsModuleInterface *kcm() const;

    QModelIndex rootIndex() const;
    void setRootIndex(const QModelIndex &index);
    void resetRootIndex();

public Q_SLOTS:
    void configureEvents();
    void configureEvents(const QString &eventId);
    void updateApplicationProperties();
    void updateCurrentPage();

Q_SIGNALS:
    void rootIndexChanged(const QModelIndex &index);

private:
    friend class ApplicationConfigurationWidgetPrivate;
    const std::unique_ptr<ApplicationConfigurationWidgetPrivate> d;
};
