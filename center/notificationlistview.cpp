#include "notificationlistview.h"

NotificationListView::NotificationListView(QWidget *parent)
    : QListView(parent)
{
}
