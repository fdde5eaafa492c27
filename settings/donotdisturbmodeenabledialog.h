#pragma once

#include <QDialog>
#include <QHash>

#include <memory>

class Ui_DoNotDisturbModeEnableDialog;

// Asks how do-not-disturb is to be switched on: for an interval, until the
// program restarts, or permanently. The caller applies the choice when the
// dialog is accepted.
class DoNotDisturbModeEnableDialog : public QDialog
{
    Q_OBJECT

public:
    enum TimeVariant {
        Permanent = 0,
        Interval = 1,
        UntilApplicationRestart = 2,
    };
    Q_ENUM(TimeVariant)

    enum TimeInterval {
        Minute5 = 0,
        Minute15 = 1,
        Minute30 = 2,
        Hour = 3,
        Hour2 = 4,
        Hour4 = 5,
        Hour8 = 6,
        Hour24 = 7,
    };
    Q_ENUM(TimeInterval)

    explicit DoNotDisturbModeEnableDialog(QWidget *parent = nullptr);
    ~DoNotDisturbModeEnableDialog() override;

    // Values outside the enumeration are ignored.
    void setTimeVariant(int timeVariant);
    TimeVariant timeVariant() const;
    // Values outside the enumeration are ignored.
    void setTimeInterval(int timeInterval);
    TimeInterval timeInterval() const;
    // The chosen interval in milliseconds.
    int msec() const;

    // Milliseconds of an interval; -1 for a value outside the enumeration.
    static int msecByTimeInterval(int timeInterval);
    // The (translated) text of an interval; empty for a value outside the enumeration.
    static QString textByTimeInterval(int timeInterval);
    static TimeVariant defaultTimeVariant();
    static TimeInterval defaultTimeInterval();

    // Widens the dialog so that its whole title shows.
    void adjustWidthByWindowTitle();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const std::unique_ptr<Ui_DoNotDisturbModeEnableDialog> ui;
    // Combo text -> interval.
    QHash<QString, TimeInterval> m_intervalsByText;
};
