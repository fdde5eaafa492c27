#pragma once

#include <QByteArray>
#include <QString>

// Desktop core functions used by the notification center. On a generic X11
// desktop these are small local implementations.

// Registers the program with the desktop: sets the application version and
// keeps the description (readable through veskApplicationDescription()).
void veskInit(const char *version, const char *description);
QString veskApplicationDescription();

// Opens the program's installed help page in the user's browser; a non-empty
// topic selects the anchor of that name. Returns whether a page was found and
// handed to the desktop.
bool veskHelpShow(const QString &topic = QString());

// The help page that veskHelpShow() opens, in the user's language when a
// translation of it is installed; empty when no page is installed.
QString veskHelpPagePath();

// Makes the translations of a domain that are installed with the program
// (<bin>/../share/locale) found first, whatever data directories the session
// names: a program installed under any prefix speaks the user's language.
// Call it before the first translated text.
void veskUseInstalledTranslations(const QByteArray &domain);

// Directories of the desktop, by selector: 2 the user's desktop directory
// ($HOME/.vesk), 3 the user's theme directory ($HOME/.vesk/theme), 27 the
// window manager's decoration themes (<window manager data>/decor, where the
// window manager data directory is /usr/share/vesk-wm unless the environment
// variable VESK_WM_DIR names another one). Other selectors give an empty string.
QString GetVeskDir(int selector);

// The directory of a selector as configured for the session; on a generic
// desktop the same as GetVeskDir().
QString veskGetPath(int selector);

// Suffix of per-session configuration file names. A generic desktop keeps one
// configuration for all sessions, so the suffix is empty.
QString veskSessionConfigSuffix(int session);

// Text color readable on a background color: "#000000" on light and
// "#FFFFFF" on dark backgrounds (by relative luminance). An invalid background
// counts as dark.
QString textColorFor(const QString &background);
