/*
 * Draws a monitor picture sized to the primary screen's aspect ratio, with a screen area whose
 * edges become the widget's contents margins, so a child laid out inside appears on the screen.
 * The static helpers in the private class do all the geometry from plain sizes and a scale. The
 * widget feeds them its current size and the minimum size derived from the screen. Screen changes
 * update the minimum size and margins; resizes recompute the margins and the cached scale passed
 * to the SVG. Painting uses the theme's nine monitor elements when all of them exist, and
 * otherwise a plain palette drawing.
 */
#include "plasmamonitorwidget.h"
#include "plasmamonitorwidget_p.h"

#include <Plasma/Svg>

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {
int floorToInt(qreal value)
{
    // Rounds down rather than toward zero, so scaled parts never grow past their share; 2.9 gives
    // 2 and -0.5 gives -1.
    return int(std::floor(value));
}
} // namespace

QString PlasmaMonitorWidgetPrivate::partName(MonitorPart part)
{
    // The element names looked up in the theme's monitor picture; an unknown part yields an empty
    // name.
    switch (part) {
    case TopLeft:
        return QStringLiteral("topleft");
    case Top:
        return QStringLiteral("top");
    case TopRight:
        return QStringLiteral("topright");
    case Left:
        return QStringLiteral("left");
    case Right:
        return QStringLiteral("right");
    case BottomLeft:
        return QStringLiteral("bottomleft");
    case Bottom:
        return QStringLiteral("bottom");
    case BottomRight:
        return QStringLiteral("bottomright");
    case Base:
        return QStringLiteral("base");
    }
    return QString();
}

QSize PlasmaMonitorWidgetPrivate::minimumSizeFor(const QSize &screenSize)
{
    // A 208-pixel-wide screen area in the screen's proportions, a bezel on
    // each side and the stand below. A screen without a usable size counts
    // as square (as -1 by -1 does).
    qreal ratio = 1.0;
    // A zero side would give a zero or infinite ratio, so the ratio stays 1.
    if (screenSize.width() != 0 && screenSize.height() != 0) {
        ratio = qreal(screenSize.height()) / screenSize.width();
    }
    // Catches a negative ratio, as from a -1 by 1080 size, and anything not finite.
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        ratio = 1.0;
    }
    const int width = screenAreaWidth + 2 * bezel;
    // Truncated after the sum; a 1920 by 1080 screen gives a ratio of 0.5625 for the screen area
    // height.
    const int height = int(screenAreaWidth * ratio + 2 * bezel + stand);
    return QSize(width, height);
}

qreal PlasmaMonitorWidgetPrivate::scaleFor(const QSize &widgetSize, const QSize &minimum)
{
    if (widgetSize.width() <= 0 || widgetSize.height() <= 0 || minimum.width() <= 0 || minimum.height() <= 0) {
        return 1.0;
    }
    const qreal w = widgetSize.width();
    const qreal h = widgetSize.height();
    const qreal mw = minimum.width();
    const qreal mh = minimum.height();
    // Takes the scale at which the minimum fits in both directions. For minimum 240 by 200 in a
    // 480 by 300 widget, 0.833 exceeds 0.625, so the scale is 300/200 = 1.5, not 480/240 = 2.
    const qreal scale = mh / mw > h / w ? h / mh : w / mw;
    // Never below 1: a widget smaller than its minimum draws at minimum size.
    return std::max(scale, 1.0);
}

QRect PlasmaMonitorWidgetPrivate::monitorRectFor(const QSize &widgetSize, const QSize &minimum, qreal scale)
{
    const int width = floorToInt(minimum.width() * scale);
    const int height = floorToInt(minimum.height() * scale);
    // Centred; with the numbers above, 360 by 300 at (60, 0).
    return QRect(widgetSize.width() / 2 - width / 2, widgetSize.height() / 2 - height / 2, width, height);
}

QRect PlasmaMonitorWidgetPrivate::screenRectFor(const QRect &monitor, qreal scale)
{
    const int b = floorToInt(bezel * scale);
    const int t = floorToInt(stand * scale);
    // Inset by the bezel on every side and additionally by the stand height at the bottom.
    return monitor.adjusted(b, b, -b, -(b + t));
}

QRect PlasmaMonitorWidgetPrivate::partRectFor(MonitorPart part, const QRect &monitor, qreal scale)
{
    const int b = floorToInt(bezel * scale);
    const int t = floorToInt(stand * scale);
    const int x = monitor.x();
    const int y = monitor.y();
    const int width = monitor.width();
    // The bottom edge of the frame, where the stand begins.
    const int frameBottom = y + monitor.height() - t;
    switch (part) {
    case TopLeft:
        return QRect(x, y, b, b);
    case Top:
        return QRect(x + b, y, width - 2 * b, b);
    case TopRight:
        return QRect(x + width - b, y, b, b);
    case Left:
        // Spans between the two corners: the frame height minus two bezels.
        return QRect(x, y + b, b, frameBottom - 2 * b - y);
    case Right:
        return QRect(x + width - b, y + b, b, frameBottom - 2 * b - y);
    case BottomLeft:
        return QRect(x, frameBottom - b, b, b);
    case Bottom:
        return QRect(x + b, frameBottom - b, width - 2 * b, b);
    case BottomRight:
        return QRect(x + width - b, frameBottom - b, b, b);
    case Base: {
        const int baseW = floorToInt(baseWidth * scale);
        // Centred under the frame; its height is the stand height t.
        return QRect(x + width / 2 - baseW / 2, frameBottom, baseW, y + monitor.height() - frameBottom);
    }
    }
    return QRect();
}

PlasmaMonitorWidgetPrivate::PlasmaMonitorWidgetPrivate(PlasmaMonitorWidget *q)
    : q(q)
{
}

QSize PlasmaMonitorWidgetPrivate::screenSize() const
{
    // The -1 by -1 size stands for no screen here.
    return screen ? screen->geometry().size() : QSize(-1, -1);
}

void PlasmaMonitorWidgetPrivate::paintPlain(QPainter &painter, const QRect &monitor) const
{
    // Without a theme picture: a dark frame, the screen area and a stand.
    const QPalette &palette = q->palette();
    const QRect frame = monitor.adjusted(0, 0, 0, -floorToInt(stand * scaleFactor));
    const QRect base = partRectFor(Base, monitor, scaleFactor);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Dark));
    // A neck in the middle half of the base's width over its top two thirds; a base 80 pixels wide
    // gives a neck from 20 to 60.
    painter.drawRect(base.adjusted(base.width() / 4, 0, -base.width() / 4, -base.height() / 3));
    painter.drawRoundedRect(QRect(base.left(), base.bottom() - base.height() / 3, base.width(), base.height() / 3), 3, 3);
    painter.setBrush(palette.color(QPalette::Shadow));
    painter.drawRoundedRect(frame, 6, 6);
    painter.setBrush(palette.color(QPalette::Highlight).lighter(150));
    // Drawn last so it lies over the frame.
    painter.drawRect(screenRectFor(monitor, scaleFactor));
}

PlasmaMonitorWidget::PlasmaMonitorWidget(QWidget *parent)
    : QWidget(parent)
    , d(new PlasmaMonitorWidgetPrivate(this))
{
    // Parented to the widget, which owns and deletes it.
    d->svg = new Plasma::Svg(this);
    d->svg->setImagePath(QStringLiteral("widgets/monitor"));
    d->svg->setScaleFactor(d->scaleFactor);
    // Theme changes repaint the widget.
    connect(d->svg, &Plasma::Svg::repaintNeeded, this, qOverload<>(&QWidget::update));

    // Only a GUI application has screens and primaryScreenChanged; otherwise the widget starts
    // with no screen and sizes itself as square.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &PlasmaMonitorWidget::updatePrimaryScreen);
        updatePrimaryScreen(QGuiApplication::primaryScreen());
    } else {
        updatePrimaryScreen(nullptr);
    }
}

PlasmaMonitorWidget::~PlasmaMonitorWidget() = default;

QSize PlasmaMonitorWidget::monitorMinimumSize() const
{
    return PlasmaMonitorWidgetPrivate::minimumSizeFor(d->screenSize());
}

qreal PlasmaMonitorWidget::scaleFactor() const
{
    // From the current size: a hidden widget gets its resize event only
    // when it is shown.
    return PlasmaMonitorWidgetPrivate::scaleFor(size(), monitorMinimumSize());
}

QRect PlasmaMonitorWidget::monitorRect() const
{
    return PlasmaMonitorWidgetPrivate::monitorRectFor(size(), monitorMinimumSize(), scaleFactor());
}

QRect PlasmaMonitorWidget::screenRect() const
{
    return PlasmaMonitorWidgetPrivate::screenRectFor(monitorRect(), scaleFactor());
}

bool PlasmaMonitorWidget::isThemed() const
{
    if (!d->svg->isValid()) {
        return false;
    }
    for (int part = PlasmaMonitorWidgetPrivate::TopLeft; part <= PlasmaMonitorWidgetPrivate::Base; ++part) {
        if (!d->svg->hasElement(PlasmaMonitorWidgetPrivate::partName(PlasmaMonitorWidgetPrivate::MonitorPart(part)))) {
            return false;
        }
    }
    return true;
}

void PlasmaMonitorWidget::updatePrimaryScreen(QScreen *screen)
{
    // Old connections go first so the previous screen's geometry changes no longer reach this
    // widget.
    for (const auto &connection : std::as_const(d->screenConnections)) {
        disconnect(connection);
    }
    d->screenConnections.clear();
    d->screen = screen;
    if (screen) {
        // Destruction of the screen falls back to no screen instead of leaving the old screen in
        // use.
        d->screenConnections = {
            connect(screen, &QScreen::geometryChanged, this, &PlasmaMonitorWidget::updateMinimumSize),
            connect(screen, &QScreen::geometryChanged, this, &PlasmaMonitorWidget::updateContentsMargins),
            connect(screen, &QObject::destroyed, this, &PlasmaMonitorWidget::resetPrimaryScreen),
        };
    }
    updateMinimumSize();
    updateContentsMargins();
    update();
}

void PlasmaMonitorWidget::resetPrimaryScreen()
{
    updatePrimaryScreen(nullptr);
}

void PlasmaMonitorWidget::updateMinimumSize()
{
    setMinimumSize(monitorMinimumSize());
}

void PlasmaMonitorWidget::updateContentsMargins()
{
    // Cached so painting can tell whether the size changed without a resize event.
    d->scaleFactor = scaleFactor();
    d->svg->setScaleFactor(d->scaleFactor);
    const QRect screenArea = screenRect();
    // Right and bottom margins are measured from the rect's exclusive edges.
    setContentsMargins(screenArea.left(), screenArea.top(), width() - (screenArea.x() + screenArea.width()), height() - (screenArea.y() + screenArea.height()));
}

void PlasmaMonitorWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Recomputes when the size moved since the last margin update.
    if (!qFuzzyCompare(d->scaleFactor, scaleFactor())) {
        updateContentsMargins();
    }
    const QRect monitor = monitorRect();
    // Any missing element switches the whole drawing to the plain style.
    if (!isThemed()) {
        d->paintPlain(painter, monitor);
        return;
    }
    // Without a screen, the picture renders at ratio 1.
    d->svg->setDevicePixelRatio(d->screen ? d->screen->devicePixelRatio() : 1.0);
    // Paints every part from TopLeft through Base, relying on their values being consecutive.
    for (int part = PlasmaMonitorWidgetPrivate::TopLeft; part <= PlasmaMonitorWidgetPrivate::Base; ++part) {
        const auto monitorPart = PlasmaMonitorWidgetPrivate::MonitorPart(part);
        d->svg->paint(
            &painter, PlasmaMonitorWidgetPrivate::partRectFor(monitorPart, monitor, d->scaleFactor), PlasmaMonitorWidgetPrivate::partName(monitorPart));
    }
}

void PlasmaMonitorWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the margins, and so the child area, on the new screen rect.
    updateContentsMargins();
}
