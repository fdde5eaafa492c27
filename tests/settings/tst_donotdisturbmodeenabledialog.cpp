/*
 * Checks the do-not-disturb enable dialog through its public calls and its child widgets, which
 * are found by object name. It covers the static tables that turn an interval index into
 * milliseconds and display text, and the dialog's starting state. It also checks that the interval
 * combo box is enabled only for the Interval variant, that stored values out of range are
 * rejected, that OK closes the dialog, and that the width is fitted to the title.
 */
#include <donotdisturbmodeenabledialog.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using Dialog = DoNotDisturbModeEnableDialog;

class DoNotDisturbModeEnableDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an interval index with the milliseconds and text that the static lookups must
    // return. The combo box holds eight entries, so index 8 is one past the table; both 8 and -1
    // must give -1 and an empty string.
    void intervals_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("msec");
        QTest::addColumn<QString>("text");
        QTest::newRow("5 minutes") << int(Dialog::Minute5) << 300000 << "5 minutes";
        QTest::newRow("30 minutes") << int(Dialog::Minute30) << 1800000 << "30 minutes";
        QTest::newRow("1 hour") << int(Dialog::Hour) << 3600000 << "1 hour";
        QTest::newRow("24 hours") << int(Dialog::Hour24) << 86400000 << "24 hours";
        QTest::newRow("above the table") << 8 << -1 << "";
        QTest::newRow("negative") << -1 << -1 << "";
    }
    void intervals()
    {
        QFETCH(int, interval);
        QFETCH(int, msec);
        QFETCH(QString, text);
        // Both lookups are static, so no dialog is built for these rows.
        QCOMPARE(Dialog::msecByTimeInterval(interval), msec);
        QCOMPARE(Dialog::textByTimeInterval(interval), text);
    }

    void startsWithDefaultsAndComboFollowsIntervalChoice()
    {
        // The starting state is Permanent with the 30-minute interval preselected, so msec()
        // already reports 1800000 while the combo box is still disabled.
        Dialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Enable disturb mode"));
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxInterval"));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 8);
        QCOMPARE(dialog.timeVariant(), Dialog::Permanent);
        QCOMPARE(dialog.timeInterval(), Dialog::Minute30);
        QCOMPARE(dialog.msec(), 1800000);
        QVERIFY(!combo->isEnabled());

        // Choosing Interval enables the combo box and checks its radio button, and any other
        // variant disables the combo box again.
        dialog.setTimeVariant(Dialog::Interval);
        QVERIFY(combo->isEnabled());
        QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonInterval"))->isChecked());
        dialog.setTimeVariant(Dialog::UntilApplicationRestart);
        QCOMPARE(dialog.timeVariant(), Dialog::UntilApplicationRestart);
        QVERIFY(!combo->isEnabled());

        // Stored values from a damaged file are ignored.
        dialog.setTimeVariant(7);
        // 7 names no variant, so the previous UntilApplicationRestart stays in place.
        QCOMPARE(dialog.timeVariant(), Dialog::UntilApplicationRestart);
        dialog.setTimeInterval(Dialog::Hour4);
        // 42 lies outside the eight intervals, so the Hour4 set just before is kept.
        dialog.setTimeInterval(42);
        QCOMPARE(dialog.timeInterval(), Dialog::Hour4);
    }

    void buttonsCloseTheDialog()
    {
        Dialog dialog;
        // The spy is attached before the click so the single accepted emission is counted; the
        // hidden check then shows that OK both accepts and closes.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.show();
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    void widthShowsTheWholeTitle()
    {
        Dialog dialog;
        // Eighty wide glyphs make a title longer than the default width. After adjustment the
        // width must be at least 1.25 times the title's advance, e.g. a title 1000 pixels wide
        // needs a width of 1250 or more.
        dialog.setWindowTitle(QString(80, QLatin1Char('W')));
        dialog.adjustWidthByWindowTitle();
        QVERIFY(dialog.width() >= int(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) * 1.25));
    }
};

// QTEST_MAIN creates a full application object, which the dialog's widgets need.
QTEST_MAIN(DoNotDisturbModeEnableDialogTest)
#include "tst_donotdisturbmodeenabledialog.moc"
