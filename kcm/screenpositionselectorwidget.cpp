/*
 * Keeps one selected pop-up position and a group of radio buttons whose ids are the position
 * values, so a button and its position map onto each other through the group. Clicks flow through
 * idClicked into updateSelectedPosition, which emits selectedPositionChanged only when the
 * position differs. setSelectedPosition moves the stored value and the check mark without
 * emitting. Both setters check the value's range before looking up a button.
 */
#include "screenpositionselectorwidget.h"

#include "ui_screenpositionselectorwidget.h"

#include <QButtonGroup>

using Position = NotificationManager::Settings::PopupPosition;

namespace {
// Accepts every integer from CloseToWidget to BottomRight inclusive, so it tests a range of
// values, not membership in the button group.
bool isPosition(int value)
{
    return value >= NotificationManager::Settings::CloseToWidget && value <= NotificationManager::Settings::BottomRight;
}
} // namespace

class ScreenPositionSelectorWidgetPrivate
{
public:
    Ui::ScreenPositionSelectorWidget ui;
    // Starts at the value whose button the constructor checks, so the stored value and the check
    // mark agree before any call.
    int selectedPosition = NotificationManager::Settings::CloseToWidget;
    QButtonGroup *buttons = nullptr;
};

ScreenPositionSelectorWidget::ScreenPositionSelectorWidget(QWidget *parent)
    : QWidget(parent)
    , d(new ScreenPositionSelectorWidgetPrivate)
{
    // For queued connections and signal spies of selectedPositionChanged().
    qRegisterMetaType<Position>();

    d->ui.setupUi(this);

    // The button group's ids are the position values.
    d->buttons = new QButtonGroup(this);
    d->buttons->setExclusive(true);
    d->buttons->addButton(d->ui.radioButtonDependingOnSystemTray, NotificationManager::Settings::CloseToWidget);
    d->buttons->addButton(d->ui.radioButtonTopLeft, NotificationManager::Settings::TopLeft);
    d->buttons->addButton(d->ui.radioButtonTopCenter, NotificationManager::Settings::TopCenter);
    d->buttons->addButton(d->ui.radioButtonTopRight, NotificationManager::Settings::TopRight);
    d->buttons->addButton(d->ui.radioButtonBottomLeft, NotificationManager::Settings::BottomLeft);
    d->buttons->addButton(d->ui.radioButtonBottomCenter, NotificationManager::Settings::BottomCenter);
    d->buttons->addButton(d->ui.radioButtonBottomRight, NotificationManager::Settings::BottomRight);
    d->buttons->button(d->selectedPosition)->setChecked(true);

    connect(d->buttons, &QButtonGroup::idClicked, this, [this](int id) {
        // A repeated click on the already checked button also arrives here; updateSelectedPosition
        // then returns early because the position has not changed.
        if (d->buttons->button(id)->isChecked()) {
            updateSelectedPosition(id);
        }
    });
}

ScreenPositionSelectorWidget::~ScreenPositionSelectorWidget() = default;

Position ScreenPositionSelectorWidget::selectedPosition() const
{
    return Position(d->selectedPosition);
}

void ScreenPositionSelectorWidget::setSelectedPosition(Position position)
{
    if (!isPosition(position)) {
        return;
    }
    // Taken as selected too: a later click on the button that was selected
    // before must report its position again.
    d->selectedPosition = position;
    d->buttons->button(position)->setChecked(true);
}

void ScreenPositionSelectorWidget::updateSelectedPosition(int position)
{
    // With TopLeft selected, updateSelectedPosition(TopLeft) returns here, so neither a repeated
    // click nor a call with the current value emits.
    if (!isPosition(position) || d->selectedPosition == position) {
        return;
    }
    d->selectedPosition = position;
    // Checked here as well, so a call that does not come from a click still moves the check mark
    // along with the stored value.
    d->buttons->button(position)->setChecked(true);
    Q_EMIT selectedPositionChanged(Position(position));
}
