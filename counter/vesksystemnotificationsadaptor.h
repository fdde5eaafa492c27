#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantList>

class VeskNotificationsCounter;

// The counter's face on the system bus, interface
// "ru.morvelsys.SystemNotifications". It relays the counter's signal and
// reads its list by property name and forwards reports to it. QtDBus hands
// the call's context to the adaptor's parent, so the counter itself checks
// who called.
class VeskSystemNotificationsAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "ru.morvelsys.SystemNotifications")
    Q_CLASSINFO("D-Bus Introspection",
                ""
                "  <interface name=\"ru.morvelsys.SystemNotifications\">\n"
                "    <property access=\"read\" type=\"av\" name=\"VeskNotificationsList\">\n"
                "      <annotation value=\"QVariantList\" name=\"org.qtproject.QtDBus.QtTypeName.Out0\"/>\n"
                "    </property>\n"
                "    <signal name=\"VeskNotificationsListChanged\"/>\n"
                "    <method name=\"AddVeskNotificationInfo\">\n"
                "      <arg direction=\"in\" type=\"as\" name=\"value\"/>\n"
                "    </method>\n"
                "  </interface>\n"
                "")
    Q_PROPERTY(QVariantList VeskNotificationsList READ veskNotificationsList)

public:
    explicit VeskSystemNotificationsAdaptor(VeskNotificationsCounter *parent);
    ~VeskSystemNotificationsAdaptor() override;

    // The name of the interface, from the class information above.
    QString interfaceName() const;

    QVariantList veskNotificationsList() const;

public Q_SLOTS:
    void AddVeskNotificationInfo(const QStringList &value);

Q_SIGNALS:
    void VeskNotificationsListChanged();
};
