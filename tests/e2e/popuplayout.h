#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

// Where the pop-ups belong, computed from the area they are laid out in (the
// primary screen's available geometry), as a user would measure it on the
// screen.
namespace PopupLayout {
// Free pixels between a pop-up and the edge it is next to.
constexpr int edgeGap = 11;
// Free pixels between two neighbouring pop-ups.
constexpr int spacing = 10;

// A fifth of the available width less the margins, kept between 250 and 600.
inline int width(const QRect &available)
{
    return qBound(250, qRound(available.width() * 20 / 100.0) - 22, 600);
}

// The x of a pop-up in the "left" or "right" column.
inline int x(const QRect &available, const QString &column)
{
    return column == QLatin1String("left") ? available.left() + edgeGap : available.right() + 1 - edgeGap - width(available);
}

// Whether the pop-up is in the "left", "center" or "right" column; centred
// means within a pixel, either way of rounding a half.
inline bool isInColumn(const QRect &available, const QString &column, const QRect &popup)
{
    if (column == QLatin1String("center")) {
        return qAbs((popup.left() + popup.right()) - (available.left() + available.right())) <= 2;
    }
    return popup.x() == x(available, column);
}

// The y of the pop-up next to the top or the bottom edge.
inline int edgeY(const QRect &available, const QString &row, int height)
{
    return row == QLatin1String("top") ? available.top() + edgeGap : available.bottom() + 1 - edgeGap - height;
}
} // namespace PopupLayout
