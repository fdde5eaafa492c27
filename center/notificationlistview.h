#pragma once

#include <QListView>

// The center's list of notification cards. For now a plain list view; the
// card painting and input handling are added with the list delegate.
class NotificationListView : public QListView
{
    Q_OBJECT
public:
    explicit NotificationListView(QWidget *parent = nullptr);
};
