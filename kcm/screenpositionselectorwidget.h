#pragma once

#include <notificationmanager/settings.h>

#include <QWidget>

#include <memory>

class ScreenPositionSelectorWidgetPrivate;

// Where pop-ups appear: six radio buttons on a picture of the primary
// screen (its corners and edge centres) and one for "next to the tray
// widget" below it.
class ScreenPositionSelectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenPositionSelectorWidget(QWidget *parent = nullptr);
    ~ScreenPositionSelectorWidget() override;

    // The position of the checked button; CloseToWidget at start.
    NotificationManager::Settings::PopupPosition selectedPosition() const;
    // Checks the button of `position` and takes it as the selected position,
    // without emitting (the module calls it when the stored value changes).
    // Values outside CloseToWidget..BottomRight change nothing.
    void setSelectedPosition(NotificationManager::Settings::PopupPosition position);

public Q_SLOTS:
    // Takes `position` as the user's choice: emits when it differs from the
    // selected one. Values outside CloseToWidget..BottomRight are ignored.
    void updateSelectedPosition(int position);

Q_SIGNALS:
    void selectedPositionChanged(NotificationManager::Settings::PopupPosition position);

private:
    const std::unique_ptr<ScreenPositionSelectorWidgetPrivate> d;
};
