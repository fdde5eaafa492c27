// The plug-in entry of the settings module: the factory the settings shells
// load, with the metadata they list the module by.
#include "kcmnotifications.h"

#include <KPluginFactory>

K_PLUGIN_FACTORY_WITH_JSON(KCMNotificationsFactory, "vesk_kcm_notifications.json", registerPlugin<KCMNotifications>();)

#include "kcmnotificationsplugin.moc"
