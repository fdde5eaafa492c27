#pragma once

#include <QWidget>

#include <memory>

class NotificationSourcesWidgetPrivate;
class NotificationsModuleInterface;
class QModelIndex;

// The per-application tab: the grouped, searchable list of notification
// sources on the left, the settings of the selected one on the right.
//
//   SourcesModel -> FilterProxyModel (the module's) -> GroupingSourcesProxyModel -> GroupingSourcesView
//                                                                  current row -> ApplicationConfigurationWidget
class NotificationSourcesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationSourcesWidget(QWidget *parent = nullptr);
    ~NotificationSourcesWidget() override;

    void setKCM(NotificationsModuleInterface *kcm);
    NotificationsModuleInterface *kcm() const;

public Q_SLOTS:
    // Loads the sources and selects the module's initial source (queued
    // once at construction).
    void onFirstLoadDone();
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    // Selects the row of the configured source, or nothing when it is not
    // listed (filtered out).
    void updateCurrentIndex();
    // The sources were reloaded: no source is configured or selected.
    void resetCurrentIndex();

private:
    friend class NotificationSourcesWidgetPrivate;
    const std::unique_ptr<NotificationSourcesWidgetPrivate> d;
};
