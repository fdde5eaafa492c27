#include "kcmnotifications.h"
#include "popupfixture.h"
#include "screenpositionselectorwidget.h"
#include "settingsshell.h"
#include "vesknotificationssettings.h"

#include <KMessageWidget>

#include <KCModule>

#include <QCheckBox>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimeEdit>

namespace {
const QString centerName = QStringLiteral("ru.morvelsys.vesk.Notifications");
const QString centerPath = QStringLiteral("/ru/morvelsys/vesk/Notifications");
} // namespace

// The settings module beside the running program: what it applies reaches the
// pop-ups at once, and its count warning asks the program how many fit.
class KCMApplyTest : public QObject, public PopupFixture
{
    Q_OBJECT

    QScopedPointer<KCMNotifications> kcm;

    // The module, editing the program's own settings.
    void openModule()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(program->configFolder()));
        kcm.reset(new KCMNotifications(nullptr, {}));
        kcm->show();
        QVERIFY(QTest::qWaitForWindowExposed(kcm.data()));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(setUpCase()); }
    void init() { QVERIFY2(setUp(), qPrintable(found)); }
    void cleanup()
    {
        kcm.reset();
        QVERIFY(tearDown());
    }

    // Applying a new corner and a shorter time-out moves the next pop-up
    // there and hides it after that time, without restarting the program.
    void appliedPositionAndTimeoutReachTheCenter()
    {
        QVERIFY(start({QStringLiteral("popupPosition=BottomRight"), QStringLiteral("popupTimeout=60000")}));
        openModule();

        // The user clicks the top left button on the monitor picture.
        auto *selector = kcm->findChild<ScreenPositionSelectorWidget *>(QStringLiteral("widgetScreenPositionSelector"));
        QVERIFY(selector);
        auto *topLeft = selector->findChild<QRadioButton *>(QStringLiteral("radioButtonTopLeft"));
        QVERIFY(topLeft && topLeft->isVisible() && !topLeft->isChecked());
        QVERIFY(selector->findChild<QRadioButton *>(QStringLiteral("radioButtonBottomRight"))->isChecked());
        QStyleOptionButton option;
        option.initFrom(topLeft);
        QTest::mouseClick(topLeft, Qt::LeftButton, {}, topLeft->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, topLeft).center());
        QVERIFY(topLeft->isChecked());
        QCOMPARE(kcm->settings()->popupPosition(), NotificationManager::Settings::TopLeft);
        kcm->findChild<QSlider *>(QStringLiteral("sliderPopupHideTime"))->setValue(2);
        kcm->save();

        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("After apply")));
        Windows shown;
        QVERIFY2(atRest(1, &shown), qPrintable(found));
        const QRect popup = shown.constFirst().geometry;
        QVERIFY2(popup.left() - available.left() < available.width() / 4 && popup.top() - available.top() < available.height() / 4,
                 qPrintable(PopupWindows::describe(shown) + QStringLiteral(" in ") + QString::number(available.width())));
        // Two seconds and the slide out, well before the old minute.
        bool gone = false;
        popups.waitForStable(0, &gone, 8000, 200);
        QVERIFY2(gone, "the pop-up stayed");
    }

    // Through our settings shell: what the module's pages change and the
    // shell's Apply button saves keeps the next pop-ups off the screen, as
    // the running program reads it at once.
    void shellApplyReachesTheCenter_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("shown");
        QTest::newRow("one pop-up at a time") << QStringLiteral("count") << 1;
        QTest::newRow("no pop-ups for an application") << QStringLiteral("application") << 1;
        QTest::newRow("a do-not-disturb window around now") << QStringLiteral("schedule") << 0;
    }
    void shellApplyReachesTheCenter()
    {
        QFETCH(QString, change);
        QFETCH(int, shown);
        const QString quietEntry = QStringLiteral("org.vesk.quiet");
        QVERIFY(program->installDesktopEntry(quietEntry, QStringLiteral("Vesk Quiet")));
        QVERIFY(start({QStringLiteral("popupTimeout=60000")}));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(program->configFolder()));

        // The module's own page for the quiet application, by its argument.
        SettingsShell::ShellDialog shell;
        const QStringList arguments = change == QLatin1String("application") ? QStringList {QStringLiteral("--desktop-entry=") + quietEntry} : QStringList {};
        QVERIFY2(shell.loadModule(SettingsShell::findModule(QStringLiteral("vesk_kcm_notifications")), arguments), qPrintable(shell.errorText()));
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        KCModule *module = shell.module();
        QVERIFY(module);
        if (change == QLatin1String("count")) {
            module->findChild<QSlider *>(QStringLiteral("sliderPopupCount"))->setValue(1);
        } else if (change == QLatin1String("application")) {
            QCheckBox *showPopups = nullptr;
            QTRY_VERIFY((showPopups = module->findChild<QCheckBox *>(QStringLiteral("checkBoxShowPopup"))) && showPopups->isVisible() &&
                        showPopups->isChecked());
            showPopups->click();
            QVERIFY(!showPopups->isChecked());
        } else {
            const QTime now = QTime::currentTime();
            module->findChild<QTimeEdit *>(QStringLiteral("timeEditStartDoNotDisturbMode"))->setTime(now.addSecs(-3600));
            module->findChild<QTimeEdit *>(QStringLiteral("timeEditEndDoNotDisturbMode"))->setTime(now.addSecs(3600));
            module->findChild<QCheckBox *>(QStringLiteral("checkBoxUseTimeIntervalForDoNotDisturbMode"))->click();
        }
        QPushButton *apply = shell.buttonBox()->button(QDialogButtonBox::Apply);
        QVERIFY(apply);
        QTRY_VERIFY(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);

        // The program reads the saved file a moment later.
        QTest::qWait(1000);
        NotificationClient::Message quiet = message(QStringLiteral("Quiet"), QStringLiteral("From the quiet application"));
        quiet.hints.insert(QStringLiteral("desktop-entry"), quietEntry);
        QVERIFY(client->notify(change == QLatin1String("application") ? quiet : message(QStringLiteral("Mail"), QStringLiteral("First"))));
        QVERIFY(client->notify(message(QStringLiteral("Chat"), QStringLiteral("Second"))));
        QVERIFY2(atRest(shown, nullptr, 800), qPrintable(found));
    }

    // The count warning against the program's own answer: shown for one
    // more than fits, hidden for as many as fit.
    void countWarningAsksTheCenter()
    {
        QVERIFY(start({QStringLiteral("popupCount=1")}));
        QVERIFY(waitForBusName(centerName, 5000));
        QDBusInterface center(centerName, centerPath, centerName);
        const QDBusReply<int> fits = center.call(QStringLiteral("GetMaxPopupCountOnPrimaryScreen"));
        QVERIFY2(fits.isValid(), qPrintable(fits.error().message()));
        if (fits.value() < 2 || fits.value() >= 20) {
            QSKIP("the test screen fits a count the slider cannot exceed");
        }
        openModule();
        auto *slider = kcm->findChild<QSlider *>(QStringLiteral("sliderPopupCount"));
        auto *warning = kcm->findChild<KMessageWidget *>(QStringLiteral("kmessagewidgetPopupCountWarning"));
        QSignalSpy answered(kcm.data(), &KCMNotifications::popupCountWarningUpdated);

        slider->setValue(fits.value() + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty() && answered.last().at(0).toInt() == fits.value(), 3000);
        QVERIFY(warning->isVisible());

        answered.clear();
        slider->setValue(fits.value());
        QTRY_VERIFY_WITH_TIMEOUT(!answered.isEmpty(), 3000);
        QVERIFY(!warning->isVisible());
    }
};

QTEST_MAIN(KCMApplyTest)
#include "tst_kcmapply.moc"
