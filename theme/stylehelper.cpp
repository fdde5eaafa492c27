/*
 * Keeps one base color for the whole process and derives panel text, highlight and shadow colors
 * from it, alongside stateless helpers that shift a color's lightness or scale a font.
 * setBaseColor records every request but adopts only a valid color that differs from the current
 * one, repainting the top-level widgets when it does. It then recomputes lightColored, which
 * panelTextColor and highlightColor read.
 */
#include "stylehelper.h"

#include <veskcore.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

QColor StyleHelper::m_requestedBaseColor;
QColor StyleHelper::m_baseColor;
bool StyleHelper::lightColored = false;

namespace {
int scaledChannel(int value, double factor)
{
    // Truncates, then caps at 255: 200 times 1.16 gives 232, while 230 times 1.16 gives 255.
    return std::min(255, static_cast<int>(value * factor));
}
} // namespace

void StyleHelper::setBaseColor(const QColor &color)
{
    m_requestedBaseColor = color;
    if (color.isValid() && color != m_baseColor) {
        m_baseColor = color;
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            widget->update();
        }
    }
    // Recomputed for every call, invalid colors included: the base counts as light when
    // textColorFor does not answer #FFFFFF.
    lightColored = textColorFor(color.name()) != QLatin1String("#FFFFFF");
}

QColor StyleHelper::baseColor()
{
    return m_baseColor;
}

QColor StyleHelper::requestedBaseColor()
{
    return m_requestedBaseColor;
}

QColor StyleHelper::panelTextColor()
{
    return lightColored ? QColor(Qt::black) : QColor(Qt::white);
}

QColor StyleHelper::highlightColor()
{
    const QColor base = m_baseColor.toHsv();
    // Light bases are brightened less than dark ones.
    const double factor = lightColored ? 1.06 : 1.16;
    return QColor::fromHsv(base.hsvHue(), base.hsvSaturation(), scaledChannel(base.value(), factor), 255);
}

QColor StyleHelper::shadowColor()
{
    const QColor base = m_baseColor.toHsv();
    return QColor::fromHsv(base.hsvHue(), scaledChannel(base.hsvSaturation(), 1.1), scaledChannel(base.value(), 0.7), 255);
}

QColor StyleHelper::colorLigher(const QColor &color, double step, int count, double min, double max)
{
    const QColor hsl = color.toHsl();
    double lightness = qBound(min, hsl.lightnessF(), max);
    lightness = qBound(0.0, lightness + count * step, 1.0);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF());
}

QColor StyleHelper::colorDarker(const QColor &color, double step, int count, double min, double max)
{
    // Darkening is lightening by a negative step, so the same two clamps apply.
    return colorLigher(color, -step, count, min, max);
}

QFont StyleHelper::fontScaled(const QFont &font, double factor)
{
    QFont scaled(font);
    // pixelSize is -1 for a point-sized font, so this branch takes only pixel-sized fonts.
    if (font.pixelSize() > 0) {
        scaled.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * factor)));
    } else if (font.pointSizeF() > 0) {
        // Rounded to whole points, so 10 at 1.25 gives 13.
        scaled.setPointSize(static_cast<int>(std::lround(font.pointSizeF() * factor)));
    }
    return scaled;
}
