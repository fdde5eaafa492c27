#pragma once

#include "notificationlistview.h"

#include <QItemDelegate>

class NotificationProxyModel;

// The list's item delegate. For now Qt's plain one; cards and day sections
// are painted once the card delegate lands.
class NotificationDelegate : public QItemDelegate
{
public:
    NotificationDelegate(NotificationListView *view, NotificationProxyModel *)
        : QItemDelegate(view)
    {
    }
    void updateSortSectionNameLabelHeight() { }
};
