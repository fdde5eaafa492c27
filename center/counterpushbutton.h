#pragma once

#include <QPushButton>

// The "Clear all" button of the center. For now a plain push button; the
// counter badge is added with the icon resources.
class CounterPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CounterPushButton(QWidget *parent = nullptr);
};
