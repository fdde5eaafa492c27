#pragma once

#include <notification.h>

#include <QListView>

// The center's list of notification cards. For now a plain list view; the
// card painting and input handling are added with the list delegate.
class NotificationListView : public QListView
{
    Q_OBJECT
public:
    explicit NotificationListView(QWidget *parent = nullptr);

Q_SIGNALS:
    void linkActivated(const QString &link);
    void clicked(const Notification &notification);
    void actionInvoked(const Notification &notification, const QString &actionId);
    void closed(const Notification &notification);
    void jobControlActionInvoked(const Notification &notification, int action);
};
