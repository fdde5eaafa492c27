#pragma once

#include <QString>

// Desktop integration functions used by the theme support.

// The darker shade of a primary theme color that the desktop paints panels
// with: with `dark` set, the color with its HSV value reduced to two thirds
// (QColor::darker(150)); otherwise the color itself. Returns the color's name
// ("#rrggbb"), or an empty string when `color` is not a valid color name.
QString GetPrimaryDarkColor(const QString &color, bool dark);
