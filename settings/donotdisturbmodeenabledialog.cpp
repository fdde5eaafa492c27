/*
 * Builds the do-not-disturb enable dialog from its designer form and keeps the user's choice in
 * the form's widgets: three radio buttons pick the variant and a combo box picks the interval. The
 * combo's items are the translated interval texts, and a text-to-interval hash maps the selected
 * text back to an enumerator, so reading the choice does not depend on item order. The static
 * helpers map an interval to its text or to its length in milliseconds, and msec() chains
 * timeInterval() into the latter. The constructor preselects the defaults, so a dialog shown
 * without further setup offers permanent mode with 30 minutes in the combo.
 */
#include "donotdisturbmodeenabledialog.h"
#include "ui_donotdisturbmodeenabledialog.h"

#include <KLocalizedString>

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

DoNotDisturbModeEnableDialog::DoNotDisturbModeEnableDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_DoNotDisturbModeEnableDialog)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // One item is added per enumerator from Minute5 to Hour24, in order. The hash records each
    // text so that timeInterval() can turn the combo's current text back into an enumerator.
    for (int interval = Minute5; interval <= Hour24; ++interval) {
        const QString text = textByTimeInterval(interval);
        ui->comboBoxInterval->addItem(text);
        m_intervalsByText.insert(text, static_cast<TimeInterval>(interval));
    }
    // The combo starts disabled and then follows the interval radio button's checked state, so an
    // interval can only be picked while that variant is selected.
    ui->comboBoxInterval->setEnabled(false);
    connect(ui->radioButtonInterval, &QRadioButton::toggled, ui->comboBoxInterval, &QWidget::setEnabled);

    setTimeInterval(defaultTimeInterval());
    setTimeVariant(defaultTimeVariant());
}

DoNotDisturbModeEnableDialog::~DoNotDisturbModeEnableDialog() = default;

void DoNotDisturbModeEnableDialog::setTimeVariant(int timeVariant)
{
    // Values outside the enumeration fall to the default branch and leave the current selection as
    // it is.
    switch (timeVariant) {
    case Permanent:
        ui->radioButtonPermanent->setChecked(true);
        break;
    case Interval:
        ui->radioButtonInterval->setChecked(true);
        break;
    case UntilApplicationRestart:
        ui->radioButtonUntilApplicationRestart->setChecked(true);
        break;
    default:
        break;
    }
}

DoNotDisturbModeEnableDialog::TimeVariant DoNotDisturbModeEnableDialog::timeVariant() const
{
    // Permanent is the fallback and is returned whenever neither of the other two buttons is
    // checked.
    if (ui->radioButtonInterval->isChecked()) {
        return Interval;
    }
    if (ui->radioButtonUntilApplicationRestart->isChecked()) {
        return UntilApplicationRestart;
    }
    return Permanent;
}

void DoNotDisturbModeEnableDialog::setTimeInterval(int timeInterval)
{
    // The lookup goes by translated text, so it finds the item the constructor added. A value
    // outside the enumeration yields an empty text, no item matches, and the selection stays.
    const int index = ui->comboBoxInterval->findText(textByTimeInterval(timeInterval), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        ui->comboBoxInterval->setCurrentIndex(index);
    }
}

DoNotDisturbModeEnableDialog::TimeInterval DoNotDisturbModeEnableDialog::timeInterval() const
{
    // Minute5 is returned when the current text is not a key in the hash.
    return m_intervalsByText.value(ui->comboBoxInterval->currentText(), Minute5);
}

int DoNotDisturbModeEnableDialog::msec() const
{
    return msecByTimeInterval(timeInterval());
}

int DoNotDisturbModeEnableDialog::msecByTimeInterval(int timeInterval)
{
    static const int minute = 60 * 1000;
    // The array is indexed by the enumerator, so its order must follow the enum. For example,
    // Hour2 is 4, which gives 120 × 60,000 = 7,200,000 ms. Values outside the range never reach
    // the array and give -1.
    static const int msecs[] = {5 * minute, 15 * minute, 30 * minute, 60 * minute, 120 * minute, 240 * minute, 480 * minute, 1440 * minute};
    return timeInterval >= Minute5 && timeInterval <= Hour24 ? msecs[timeInterval] : -1;
}

QString DoNotDisturbModeEnableDialog::textByTimeInterval(int timeInterval)
{
    switch (timeInterval) {
    case Minute5:
        return i18n("5 minutes");
    case Minute15:
        return i18n("15 minutes");
    case Minute30:
        return i18n("30 minutes");
    case Hour:
        return i18n("1 hour");
    case Hour2:
        return i18n("2 hours");
    case Hour4:
        return i18n("4 hours");
    case Hour8:
        return i18n("8 hours");
    case Hour24:
        return i18n("24 hours");
    default:
        return QString();
    }
}

DoNotDisturbModeEnableDialog::TimeVariant DoNotDisturbModeEnableDialog::defaultTimeVariant()
{
    return Permanent;
}

DoNotDisturbModeEnableDialog::TimeInterval DoNotDisturbModeEnableDialog::defaultTimeInterval()
{
    return Minute30;
}

void DoNotDisturbModeEnableDialog::adjustWidthByWindowTitle()
{
    // adjustSize() first applies the layout's preferred size. The title width, scaled by 1.25, can
    // then only widen the dialog: a 200 px title asks for 250 px, and a dialog already wider stays
    // as it is.
    adjustSize();
    const int titleWidth = int(fontMetrics().horizontalAdvance(windowTitle()) * 1.25);
    if (width() < titleWidth) {
        resize(titleWidth, height());
    }
}

void DoNotDisturbModeEnableDialog::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first. The row heights below are then read from widgets the
    // layout has already sized.
    QDialog::resizeEvent(event);
    // One row height for all options, so that the radio rows line up with the combo's row.
    const int rowHeight = std::max(ui->radioButtonInterval->height(), ui->comboBoxInterval->height());
    for (QWidget *widget : {static_cast<QWidget *>(ui->radioButtonInterval),
                            static_cast<QWidget *>(ui->comboBoxInterval),
                            static_cast<QWidget *>(ui->radioButtonUntilApplicationRestart),
                            static_cast<QWidget *>(ui->radioButtonPermanent)}) {
        widget->setMinimumHeight(rowHeight);
    }
}
