#pragma once

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QVector>

namespace Plasma {
class Svg;
}

class PlasmaMonitorWidget;

class PlasmaMonitorWidgetPrivate
{
public:
    // The parts of the theme's monitor picture, in drawing order.
    enum MonitorPart {
        TopLeft,
        Top,
        TopRight,
        Left,
        Right,
        BottomLeft,
        Bottom,
        BottomRight,
        Base,
    };

    static constexpr int screenAreaWidth = 208;
    static constexpr int bezel = 16;
    static constexpr int stand = 60;
    static constexpr int baseWidth = 120;

    static QString partName(MonitorPart part);
    // The monitor's size at scale 1 for a screen of `screenSize` (-1 by -1
    // without a screen).
    static QSize minimumSizeFor(const QSize &screenSize);
    // The scale at which a monitor of `minimum` size fits `widgetSize`, never below 1.
    static qreal scaleFor(const QSize &widgetSize, const QSize &minimum);
    // The monitor, centred in a widget of `widgetSize`, at `scale`.
    static QRect monitorRectFor(const QSize &widgetSize, const QSize &minimum, qreal scale);
    static QRect screenRectFor(const QRect &monitor, qreal scale);
    static QRect partRectFor(MonitorPart part, const QRect &monitor, qreal scale);

    explicit PlasmaMonitorWidgetPrivate(PlasmaMonitorWidget *q);

    QSize screenSize() const;
    void paintPlain(QPainter &painter, const QRect &monitor) const;

    PlasmaMonitorWidget *const q;
    QPointer<QScreen> screen;
    QVector<QMetaObject::Connection> screenConnections;
    Plasma::Svg *svg = nullptr;
    qreal scaleFactor = 1.0;
};
