#pragma once

#include <resources.h>

#include <QIcon>

// The tray icon's picture for a number of unread notifications: the plain
// icon without any, a badge with the number for one to nine, "9+" beyond;
// in the do-not-disturb set while do-not-disturb is on.
namespace TrayIconChoice {
// The badge for `unread` (at least 1).
Resources::TrayAlertIconType alertType(int unread);
QIcon icon(bool doNotDisturb, int unread);
} // namespace TrayIconChoice
