/*
 * Declares a label widget whose fixed size equals its icon size, 24 by 24 until changed.
 */
#pragma once

#include <QLabel>

#include <memory>

class IconWidgetPrivate;

// A label that shows an icon's pixmap at a fixed size.
class IconWidget : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)

public:
    explicit IconWidget(QWidget *parent = nullptr);
    ~IconWidget() override;

    QIcon icon() const;
    // Refreshes the pixmap on each call, even for the same icon.
    void setIcon(const QIcon &icon);

    QSize iconSize() const;
    void setIconSize(const QSize &size);
    void setIconSize(int width, int height);

private:
    void updatePixmap();

    const std::unique_ptr<IconWidgetPrivate> d;
};
