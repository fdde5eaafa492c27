/*
 * Draws a rounded count badge to the right of the caption, after the normal push button painting,
 * whenever counterVisible is set. The count, the visibility and the counter font live in private
 * data, and their setters ignore unchanged values. setCount and setCounterVisible emit their
 * signals and repaint at once, while setCounterFont only schedules an update.
 */
#include "counterpushbutton.h"

#include <settings.h>
#include <stylehelper.h>

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

class CounterPushButtonPrivate
{
public:
    bool counterVisible = false;
    QFont counterFont;
    int count = 0;
};

CounterPushButton::CounterPushButton(QWidget *parent)
    : QPushButton(parent)
    , d(new CounterPushButtonPrivate)
{
    d->counterFont = font();
}

CounterPushButton::~CounterPushButton() = default;

int CounterPushButton::count() const
{
    return d->count;
}

bool CounterPushButton::isCounterVisible() const
{
    return d->counterVisible;
}

QFont CounterPushButton::counterFont() const
{
    return d->counterFont;
}

void CounterPushButton::setCounterFont(const QFont &font)
{
    if (d->counterFont == font) {
        return;
    }
    d->counterFont = font;
    update();
}

void CounterPushButton::setCount(int count)
{
    if (d->count == count) {
        return;
    }
    d->count = count;
    Q_EMIT countChanged(count);
    repaint();
}

void CounterPushButton::setCounterVisible(bool isCounterVisible)
{
    if (d->counterVisible == isCounterVisible) {
        return;
    }
    d->counterVisible = isCounterVisible;
    Q_EMIT isCounterVisibleChanged(isCounterVisible);
    repaint();
}

void CounterPushButton::paintEvent(QPaintEvent *event)
{
    // Painted first so the badge lands on top of the button.
    QPushButton::paintEvent(event);
    if (!d->counterVisible) {
        return;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(d->counterFont);
    const QFontMetrics buttonMetrics(font());
    const QFontMetrics counterMetrics(d->counterFont);
    const QString text = QString::number(d->count);

    // The badge starts one letter's width right of the centred caption.
    const int badgeWidth = static_cast<int>(std::lround(counterMetrics.horizontalAdvance(text) * 1.6));
    const int badgeHeight = static_cast<int>(std::lround(counterMetrics.height() * 1.1));
    const int top = static_cast<int>(std::ceil(height() * 0.5 - badgeHeight * 0.5));
    // With width 200, a caption advance of 80 and an 'X' of 10, left = 10 + 100 + 40 = 150.
    const int left =
        static_cast<int>(std::ceil(buttonMetrics.horizontalAdvance(QLatin1Char('X')) + width() * 0.5 + buttonMetrics.horizontalAdvance(this->text()) * 0.5));
    const QRect badge(left, top, badgeWidth, badgeHeight);

    // Before the first theme is read, the palette stands in for the theme.
    const VeskColorTheme &theme = Settings::instance()->colorTheme();
    QColor textColor(theme.textColor());
    if (!textColor.isValid()) {
        textColor = palette().color(QPalette::ButtonText);
    }
    QColor backgroundColor(theme.backgroundColor());
    if (!backgroundColor.isValid()) {
        backgroundColor = palette().color(QPalette::Button);
    }

    // The badge is filled with a color derived from the text color, and the number is drawn in the
    // background color, so the two swap roles against the button.
    const QColor fill = StyleHelper::colorLigher(textColor, 0.06, 1, 0.1, 0.9);
    painter.setPen(fill);
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, 20, 20, Qt::RelativeSize);

    // Centred on the cap height rather than on the full line height.
    const int textHeight = counterMetrics.boundingRect(badge, Qt::AlignCenter, text).height();
    // The text rect moves up by half the text height, less half the cap height, the descent and
    // the leading, so the digits are centred by their cap height.
    const int shift = textHeight / 2 - counterMetrics.capHeight() / 2 - counterMetrics.descent() - counterMetrics.leading();
    painter.setPen(backgroundColor);
    painter.setBrush(backgroundColor);
    painter.drawText(QRect(QPoint(left, top - shift), badge.bottomRight()), Qt::AlignCenter, text);
}
