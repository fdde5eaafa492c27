#pragma once

class VeskColorTheme;

// Fills the icon store (Resources) for a color theme, at start and after
// every theme change: each icon from the desktop's icon theme when it has
// one, else from the built-in set that suits the theme's text color; the tray
// icon from the set that suits the tray, with its do-not-disturb and
// numbered alert forms drawn over it.
class IconLoader
{
public:
    // Whether the red theme of the highest integrity level applies is asked
    // of the session.
    static void load(const VeskColorTheme &theme);
    static void load(const VeskColorTheme &theme, bool redLevel);
};
