#include "trayiconchoice.h"

namespace TrayIconChoice {

Resources::TrayAlertIconType alertType(int unread)
{
    if (unread >= 1 && unread <= 9) {
        return static_cast<Resources::TrayAlertIconType>(Resources::TrayAlertIcon1 + unread - 1);
    }
    return Resources::TrayAlertIcon9Plus;
}

QIcon icon(bool doNotDisturb, int unread)
{
    if (unread <= 0) {
        return doNotDisturb ? Resources::doNotDisturbIcon() : Resources::trayIcon();
    }
    return doNotDisturb ? Resources::doNotDisturbIconAlert(alertType(unread)) : Resources::trayIconAlert(alertType(unread));
}

} // namespace TrayIconChoice
