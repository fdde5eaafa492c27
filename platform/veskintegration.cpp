/*
 * Derives the darker panel shade from a theme color name; invalid names give an empty string.
 */
#include "veskintegration.h"

#include <QColor>

QString GetPrimaryDarkColor(const QString &color, bool dark)
{
    const QColor primary(color);
    if (!primary.isValid()) {
        return QString();
    }
    return dark ? primary.darker(150).name() : primary.name();
}
