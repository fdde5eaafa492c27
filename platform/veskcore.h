#pragma once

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

// The help page that veskHelpShow() opens, empty when none is installed.
QString veskHelpPagePath();
