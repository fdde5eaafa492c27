/*
 * Paints a badge or a stroke over a base icon as a QIconEngine, with the base icon, counter and
 * side kept in private data set at construction. paint draws the base icon first and then, in a
 * saved painter state, either a diagonal stroke or a filled circle with the count. pixmap renders
 * through paint onto a transparent pixmap, and clone copies the data into a new engine.
 */
#include "overlayicon.h"

#include <settings.h>
#include <veskcolortheme.h>
#include <veskutils.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {
const QColor badgeColor(0xee, 0x4d, 0x4d);
const QColor darkStrokeColor(0x45, 0x45, 0x45);

// Badges of icons up to 29 pixels wide get the small font and thin strokes.
const int smallBadge = 14;
} // namespace

class OverlayIconPrivate
{
public:
    QIcon baseIcon;
    int counter = 0;
    bool alignRight = false;
};

OverlayIcon::OverlayIcon(const QIcon &baseIcon, int counter, bool alignRight)
    : d(new OverlayIconPrivate)
{
    d->baseIcon = baseIcon;
    d->counter = counter;
    d->alignRight = alignRight;
}

OverlayIcon::~OverlayIcon() = default;

void OverlayIcon::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    if (!painter || rect.isEmpty()) {
        return;
    }
    d->baseIcon.paint(painter, rect, Qt::AlignCenter, mode, state);

    // A bit under half the icon: a 32-pixel rect gives 32 / 2.1 = 15.2, so 15, and a 24-pixel one
    // gives 11, below smallBadge.
    const int side = static_cast<int>(rect.width() / 2.1);
    const bool redLevel = VeskUtils::isRedLevel();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Counters of zero or less draw the stroke instead of a badge: white and 2 pixels wide on
    // light-text or red themes, otherwise dark and 3 pixels unless the badge side is small.
    if (d->counter < 1) {
        const bool white = redLevel || !Settings::instance()->colorTheme().blackTextTheme();
        const int width = (side < smallBadge || white) ? 2 : 3;
        painter->setPen(QPen(white ? QColor(Qt::white) : darkStrokeColor, width));
        painter->drawLine(rect.bottomLeft(), rect.topRight());
        painter->restore();
        return;
    }

    // One pixel off the top edge and off the left (or right) edge.
    const int left = d->alignRight ? rect.right() - side : rect.left() + 1;
    const QRect badge(left, rect.top() + 1, side, side);
    const QColor fill = redLevel ? QColor(Qt::white) : badgeColor;
    painter->setPen(fill);
    painter->setBrush(fill);
    painter->drawEllipse(badge);

    QFont font(QStringLiteral("PT Morvel Fact"));
    font.setWeight(QFont::Bold);
    font.setStyle(QFont::StyleNormal);
    font.setPixelSize(side < smallBadge ? 8 : 11);
    const QFontMetrics metrics(font);
    const bool many = d->counter > 9;
    const QString text = many ? QStringLiteral("9+") : QString::number(d->counter);
    const qreal divisor = many ? 2.5 : 2.4;
    const int centerX = (badge.left() + badge.right()) / 2;
    const int centerY = (badge.top() + badge.bottom()) / 2;
    painter->setFont(font);
    painter->setPen(redLevel ? QColor(VeskColorTheme::statRedLevelThemeBackgroundColor()) : QColor(Qt::white));
    // Centres the digits by eye: x starts at the centre minus the advance over 2.4 (2.5 for "9+"),
    // and the baseline sits a line height over 3.4 below the centre; a 15-pixel badge at top 1 has
    // centerY 8.
    painter->drawText(QPointF(centerX - metrics.horizontalAdvance(text) / divisor, centerY + metrics.height() / 3.4), text);
    painter->restore();
}

QPixmap OverlayIcon::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    // The engine's own pixmap() paints on a pixmap of undefined content.
    if (size.isEmpty()) {
        return QPixmap();
    }
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QIconEngine *OverlayIcon::clone() const
{
    return new OverlayIcon(d->baseIcon, d->counter, false);
}
