#pragma once

#include <QWidget>

#include <memory>

class PlasmaMonitorWidgetPrivate;
class QScreen;

// A picture of a monitor, proportioned like the primary screen, drawn from
// the desktop theme's "widgets/monitor" (a plain drawing when the theme has
// none). Its contents margins frame the monitor's screen area, so a layout
// set on it fills that area.
class PlasmaMonitorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PlasmaMonitorWidget(QWidget *parent = nullptr);
    ~PlasmaMonitorWidget() override;

    // The monitor's size at scale 1 (the widget's minimum size).
    QSize monitorMinimumSize() const;
    // The current scale of the picture (at least 1).
    qreal scaleFactor() const;
    // Where the monitor and its screen area are drawn, in widget coordinates.
    QRect monitorRect() const;
    QRect screenRect() const;
    // Whether the picture comes from the desktop theme.
    bool isThemed() const;

public Q_SLOTS:
    void updatePrimaryScreen(QScreen *screen);
    void resetPrimaryScreen();
    void updateMinimumSize();
    void updateContentsMargins();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class PlasmaMonitorWidgetPrivate;
    const std::unique_ptr<PlasmaMonitorWidgetPrivate> d;
};
