#pragma once

#include <QFont>
#include <QPushButton>

#include <memory>

class CounterPushButtonPrivate;

// The "Clear all" button of the center: a push button that can show a
// rounded badge with a number one letter's width right of its caption.
class CounterPushButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(bool isCounterVisible READ isCounterVisible WRITE setCounterVisible NOTIFY isCounterVisibleChanged)
    Q_PROPERTY(QFont counterFont READ counterFont WRITE setCounterFont)
public:
    explicit CounterPushButton(QWidget *parent = nullptr);
    ~CounterPushButton() override;

    int count() const;
    bool isCounterVisible() const;
    // Initially the button's font.
    QFont counterFont() const;
    void setCounterFont(const QFont &font);

public Q_SLOTS:
    void setCount(int count);
    void setCounterVisible(bool isCounterVisible);

Q_SIGNALS:
    void countChanged(int count);
    void isCounterVisibleChanged(bool isCounterVisible);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const std::unique_ptr<CounterPushButtonPrivate> d;
};
