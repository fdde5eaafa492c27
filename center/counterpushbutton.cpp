#include "counterpushbutton.h"

CounterPushButton::CounterPushButton(QWidget *parent)
    : QPushButton(parent)
{
}
