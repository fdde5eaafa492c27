#pragma once

#include <QModelIndex>
#include <QString>

#include <memory>

class Notification;
class NotificationPopupWidgetsStorePrivate;

// Counts the pop-ups of each sending application, so that one application
// has at most maxAppNotificationsCount() pop-ups at a time and its newest
// notifications reuse its last pop-up. It keeps bookkeeping only (rows of the
// notification model), never the widgets.
//
// An application is told apart by its identifier name, "name # desktop entry
// # origin"; each known name has a positive identifier (0 means none) that
// lives as long as the application has a pop-up.
class NotificationPopupWidgetsStore
{
public:
    NotificationPopupWidgetsStore();
    virtual ~NotificationPopupWidgetsStore();
    NotificationPopupWidgetsStore(const NotificationPopupWidgetsStore &) = delete;
    NotificationPopupWidgetsStore &operator=(const NotificationPopupWidgetsStore &) = delete;

    unsigned maxAppNotificationsCount() const;
    void setMaxAppNotificationsCount(unsigned count);

    static QString getAppIdentifierName(const QModelIndex &index);
    static QString getAppIdentifierName(const Notification &notification);

    unsigned getAppIdentifier(const QString &name) const;
    unsigned getFreeAppIdentifier();
    unsigned registrationApp(const QString &name);
    void unregistrationApp(unsigned id);

    int getEqualAppPopupWidgetCount(unsigned id) const;
    int getEqualAppPopupWidgetCount(const QString &name) const;
    int getEqualAppPopupWidgetCount(const QModelIndex &index) const;
    QModelIndex getLastPopupWidgetIndex(unsigned id) const;

    void registrationAppPopupWidgetIndex(const QModelIndex &index);
    // Moves the application's last pop-up over to `index`; false when the
    // application has no last pop-up.
    bool replaceLastPopupWidgetIndex(unsigned id, const QModelIndex &index);
    void unregistrationAppPopupWidgetIndex(const QModelIndex &index);

    // Forgets every application; the limit stays.
    void clear();

protected:
    void init();

private:
    std::unique_ptr<NotificationPopupWidgetsStorePrivate> d;
};
