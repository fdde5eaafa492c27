/*
 * Renders the stored icon into the label's pixmap at the stored size, which is also the widget's
 * fixed size; changing either one refreshes the pixmap.
 */
#include "iconwidget.h"

#include <QIcon>

class IconWidgetPrivate
{
public:
    QIcon icon;
    QSize iconSize = QSize(24, 24);
};

IconWidget::IconWidget(QWidget *parent)
    : QLabel(parent)
    , d(new IconWidgetPrivate)
{
    setAlignment(Qt::AlignCenter);
    setFixedSize(d->iconSize);
}

IconWidget::~IconWidget() = default;

QIcon IconWidget::icon() const
{
    return d->icon;
}

void IconWidget::setIcon(const QIcon &icon)
{
    d->icon = icon;
    updatePixmap();
}

QSize IconWidget::iconSize() const
{
    return d->iconSize;
}

void IconWidget::setIconSize(const QSize &size)
{
    // Invalid or unchanged sizes are ignored, so an invalid size never reaches setFixedSize.
    if (d->iconSize == size || !size.isValid()) {
        return;
    }
    d->iconSize = size;
    setFixedSize(size);
    updatePixmap();
}

void IconWidget::setIconSize(int width, int height)
{
    setIconSize(QSize(width, height));
}

void IconWidget::updatePixmap()
{
    // A null icon clears the pixmap.
    setPixmap(d->icon.isNull() ? QPixmap() : d->icon.pixmap(d->iconSize));
}
