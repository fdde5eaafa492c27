#pragma once

#include <QColor>
#include <QFont>

// Colors and fonts derived from the panel's base color. The base color is a
// process-wide value set by VeskUtils::genColorTheme().
class StyleHelper
{
public:
    // Remembers `color` as requested; a valid color that differs from the
    // current base color becomes the base color and every top-level widget is
    // repainted. The light-colored flag follows the readable text color of
    // `color`.
    static void setBaseColor(const QColor &color);
    static QColor baseColor();
    static QColor requestedBaseColor();

    // Black on a light base color, white otherwise.
    static QColor panelTextColor();
    // The base color made brighter (HSV value times 1.06 on light, 1.16 on
    // dark base colors), opaque.
    static QColor highlightColor();
    // The base color made darker and more saturated, opaque.
    static QColor shadowColor();

    // The color with its HSL lightness clamped to [min, max], moved by
    // count * step and clamped to [0, 1]; hue, saturation and alpha are kept.
    static QColor colorLigher(const QColor &color, double step, int count = 1, double min = 0.0, double max = 1.0);
    // colorLigher() with the step negated.
    static QColor colorDarker(const QColor &color, double step, int count = 1, double min = 0.0, double max = 1.0);

    // A copy of `font` with its pixel size (when it has one) or point size
    // multiplied by `factor`.
    static QFont fontScaled(const QFont &font, double factor);

private:
    static QColor m_requestedBaseColor;
    static QColor m_baseColor;
    static bool lightColored;
};
