#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

#include "veskcolortheme.h"

class QAbstractItemModel;
class QAbstractItemView;
class QModelIndex;

// Small utilities of the theme support: the desktop theme files and the colors
// derived from them, the tray icon's screen cell, size clamping and model walks.
namespace VeskUtils {
// The cell of the screen's 3 x 3 grid that holds the system tray.
enum TrayIconPosition {
    Unknown = 0, // no system tray
    TopLeft,
    Top,
    TopRight,
    Right,
    BottomRight,
    Bottom,
    BottomLeft,
    Left,
    Center,
};

// `min` when value < min, else the smaller of value and max.
int fixSize(int value, int min, int max);

// A shared-pointer deleter for objects that must die in the event loop.
template<typename T> void deleteLaterDeleter(T *object)
{
    if (object) {
        object->deleteLater();
    }
}

// The cell of `screen` in which the owner window of the system-tray selection
// of the application's X screen lies: the grid is screen width / 3 by screen
// height / 3 from the origin, and positions outside it give BottomRight. No
// tray (or no X11 display) gives Unknown.
TrayIconPosition trayIconPosition(const QRect &screen);
// The cell of `screen` that holds `point`, on the same grid.
TrayIconPosition trayIconPosition(const QRect &screen, const QPoint &point);

// Post-order walk: every descendant of `index` (rows outer, columns inner) is
// visited before `index` itself; `fn` gets the index and its depth below the
// starting index. The invalid root index is never passed to `fn`.
void iterate(const QModelIndex &index, const QAbstractItemModel *model, const std::function<void(const QModelIndex &, int)> &fn, int depth = 0);
// The same walk from the view's root index with depth 0.
void iterate(QAbstractItemView *view, const std::function<void(const QModelIndex &, int)> &fn);

// Canonical home directory of the user named by SUDO_USER; empty when the
// variable is unset, the user is unknown or the directory is not readable.
QString sudoUserHomeDir();

// The user's desktop directory, theme directory and the files in them.
QString userDir();
QString themeDir();
QString themeFileName();
QString paletteFileName();

// The theme files to watch: the palette file, the theme file and, when the
// theme names a decoration theme, its panel picture.
QStringList themePaths();

// Mandatory integrity level of the session, from "qmx-id -i"; 0 when the
// program is missing, fails or prints no number.
uint ilevel();
// Whether the red theme of the highest integrity level applies.
bool isRedLevel();

// Background color of the desktop's panel, from the theme and palette files.
QColor backgroundColorFromTheme();
// A color theme filled from the panel background; also sets the base color of
// StyleHelper.
VeskColorTheme genColorTheme();

// Whether the screen locker hides the center's pop-ups, that is whether
// "vesk-notifications" is missing from the locker's list of programs shown on
// top of it.
bool isVeskNotificationsBanOnLockScreen();

// Makes the theme's icon theme ("Variables/IconTheme" of the user's theme
// file) the application's icon theme.
void setCurrentVeskIconTheme();
} // namespace VeskUtils
