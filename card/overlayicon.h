#pragma once

#include <QIcon>
#include <QIconEngine>

#include <memory>

class OverlayIconPrivate;

// An icon drawn over a base icon: a round badge with a counter ("9+" above
// nine) in the top-left corner, or the top-right one with alignRight; or,
// for a counter below one, a diagonal stroke (the do-not-disturb mark).
// Hand it to a QIcon, which owns it: QIcon(new OverlayIcon(base, 3, true)).
class OverlayIcon : public QIconEngine
{
public:
    OverlayIcon(const QIcon &baseIcon, int counter, bool alignRight = false);
    ~OverlayIcon() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    // A pixmap of the icon on a transparent background.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    // A copy of the base icon and the counter, with the badge on the left.
    QIconEngine *clone() const override;

private:
    const std::unique_ptr<OverlayIconPrivate> d;
};
