// The pop-up position selector: which position each button reports, what
// the module may set, and the monitor picture's geometry.

#include "plasmamonitorwidget.h"
#include "plasmamonitorwidget_p.h"
#include "screenpositionselectorwidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using Position = NotificationManager::Settings::PopupPosition;
// Registers the enum as a metatype, so it can be a QTest data column and be read back from
// QSignalSpy with value<Position>().
Q_DECLARE_METATYPE(Position)

class ScreenPositionSelectorWidgetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void clickReportsPosition_data();
    void clickReportsPosition();
    void setSelectedPositionDoesNotEmit_data();
    void setSelectedPositionDoesNotEmit();
    void clickAfterTheModuleMovedTheSelection();
    void outOfRangeValuesChangeNothing();
    void buttonsSitAtTheScreenAreaCorners();

    void minimumSize_data();
    void minimumSize();
    void scale_data();
    void scale();
    void partsTileTheMonitor();
    void followsThePrimaryScreenAndPaints();

private:
    // Finds a radio button by objectName among all descendants. The result is null if no such
    // button exists.
    QRadioButton *button(const char *name) const { return m_widget->findChild<QRadioButton *>(QLatin1String(name)); }

    std::unique_ptr<ScreenPositionSelectorWidget> m_widget;
};

void ScreenPositionSelectorWidgetTest::init()
{
    // init() runs before each test function, so each one starts from a fresh widget in its default
    // state.
    m_widget = std::make_unique<ScreenPositionSelectorWidget>();
    m_widget->resize(400, 400);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
}

void ScreenPositionSelectorWidgetTest::clickReportsPosition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Position>("position");

    // Seven rows, one per button. The tray button is expected to report CloseToWidget.
    QTest::newRow("top left") << "radioButtonTopLeft" << NotificationManager::Settings::TopLeft;
    QTest::newRow("top center") << "radioButtonTopCenter" << NotificationManager::Settings::TopCenter;
    QTest::newRow("top right") << "radioButtonTopRight" << NotificationManager::Settings::TopRight;
    QTest::newRow("bottom left") << "radioButtonBottomLeft" << NotificationManager::Settings::BottomLeft;
    QTest::newRow("bottom center") << "radioButtonBottomCenter" << NotificationManager::Settings::BottomCenter;
    QTest::newRow("bottom right") << "radioButtonBottomRight" << NotificationManager::Settings::BottomRight;
    QTest::newRow("next to the tray") << "radioButtonDependingOnSystemTray" << NotificationManager::Settings::CloseToWidget;
}

void ScreenPositionSelectorWidgetTest::clickReportsPosition()
{
    QFETCH(QString, name);
    QFETCH(Position, position);

    // Start from a position other than the one under test.
    const Position start =
        position == NotificationManager::Settings::TopLeft ? NotificationManager::Settings::BottomRight : NotificationManager::Settings::TopLeft;
    // Moves the selection away from the tested position before the spy exists, so this call can
    // neither add to nor hide the count.
    m_widget->setSelectedPosition(start);
    QSignalSpy changed(m_widget.get(), &ScreenPositionSelectorWidget::selectedPositionChanged);

    // The row's QString name is turned into the const char* that button() expects.
    QRadioButton *radio = button(name.toLatin1().constData());
    QVERIFY(radio);
    QTest::mouseClick(radio, Qt::LeftButton, {}, radio->rect().center());
    // A real click on a new button reports its position exactly once.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<Position>(), position);
    QCOMPARE(m_widget->selectedPosition(), position);
    QVERIFY(radio->isChecked());

    // The selected button again: nothing to report.
    QTest::mouseClick(radio, Qt::LeftButton, {}, radio->rect().center());
    // Clicking the checked button again adds no report; the count stays at one.
    QCOMPARE(changed.count(), 1);
}

void ScreenPositionSelectorWidgetTest::setSelectedPositionDoesNotEmit_data()
{
    // Reuses the same seven name-and-position rows.
    clickReportsPosition_data();
}

void ScreenPositionSelectorWidgetTest::setSelectedPositionDoesNotEmit()
{
    QFETCH(QString, name);
    QFETCH(Position, position);

    QSignalSpy changed(m_widget.get(), &ScreenPositionSelectorWidget::selectedPositionChanged);
    // Setting the position from code checks the matching button but must not emit, so the module
    // is not told about a change it made itself.
    m_widget->setSelectedPosition(position);
    QVERIFY(button(name.toLatin1().constData())->isChecked());
    QCOMPARE(m_widget->selectedPosition(), position);
    QCOMPARE(changed.count(), 0);
}

void ScreenPositionSelectorWidgetTest::clickAfterTheModuleMovedTheSelection()
{
    // Starts next to the tray, with its button checked.
    QCOMPARE(m_widget->selectedPosition(), NotificationManager::Settings::CloseToWidget);
    // On a fresh widget, the position and its checked button agree.
    QVERIFY(button("radioButtonDependingOnSystemTray")->isChecked());

    QSignalSpy changed(m_widget.get(), &ScreenPositionSelectorWidget::selectedPositionChanged);
    // Without a position argument, mouseClick clicks the centre of the widget.
    QTest::mouseClick(button("radioButtonTopRight"), Qt::LeftButton);
    // The stored settings move elsewhere (reset to defaults, another process).
    m_widget->setSelectedPosition(NotificationManager::Settings::BottomLeft);
    // Going back to the earlier choice is a change the module must hear of.
    QTest::mouseClick(button("radioButtonTopRight"), Qt::LeftButton);
    // Two reports: the first click, and the second click on the same button. The second counts
    // because setSelectedPosition had moved the selection to BottomLeft in between.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<Position>(), NotificationManager::Settings::TopRight);
}

void ScreenPositionSelectorWidgetTest::outOfRangeValuesChangeNothing()
{
    m_widget->setSelectedPosition(NotificationManager::Settings::TopCenter);
    QSignalSpy changed(m_widget.get(), &ScreenPositionSelectorWidget::selectedPositionChanged);
    // Values this test treats as no position. Each one goes through both the enum setter and the
    // int slot.
    for (int value : {-1, 7, 1000}) {
        m_widget->setSelectedPosition(Position(value));
        m_widget->updateSelectedPosition(value);
    }
    QCOMPARE(changed.count(), 0);
    // After all six calls, TopCenter is still selected and its button still checked, with no
    // report.
    QCOMPARE(m_widget->selectedPosition(), NotificationManager::Settings::TopCenter);
    QVERIFY(button("radioButtonTopCenter")->isChecked());
}

void ScreenPositionSelectorWidgetTest::buttonsSitAtTheScreenAreaCorners()
{
    auto *monitor = m_widget->findChild<PlasmaMonitorWidget *>(QStringLiteral("widgetMonitor"));
    QVERIFY(monitor);
    // The inner screen area of the monitor picture, in the monitor's own coordinates.
    const QRect screen = monitor->screenRect();
    QVERIFY(screen.isValid());
    // Maps a button's top-left corner into monitor coordinates, so its rectangle can be compared
    // with screenRect().
    const auto placed = [monitor](const char *name) {
        QWidget *radio = monitor->findChild<QRadioButton *>(QLatin1String(name));
        return QRect(radio->mapTo(monitor, QPoint(0, 0)), radio->size());
    };
    QVERIFY(screen.contains(placed("radioButtonTopLeft")));
    QVERIFY(screen.contains(placed("radioButtonBottomRight")));
    // The corner buttons sit flush against the screen area's corners, not just somewhere inside
    // it.
    QCOMPARE(placed("radioButtonTopLeft").topLeft(), screen.topLeft());
    QCOMPARE(placed("radioButtonBottomRight").bottomRight(), screen.bottomRight());
    // One pixel of slack for the rounding of centres when widths differ between odd and even.
    QVERIFY(qAbs(placed("radioButtonTopCenter").center().x() - screen.center().x()) <= 1);
    // The bottom-centre button lies in the lower half of the screen area.
    QVERIFY(placed("radioButtonBottomCenter").top() > screen.center().y());
    if (qEnvironmentVariableIsSet("VESK_SHOT_DIR")) {
        m_widget->grab().save(qEnvironmentVariable("VESK_SHOT_DIR") + QStringLiteral("/kcm-position.png"));
    }
}

void ScreenPositionSelectorWidgetTest::minimumSize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("minimum");

    // The width is fixed at 240, with a screen area 208 wide. Its height is 208 × 1080 / 1920 =
    // 117, plus 92 for the frame and base, giving 209.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(240, 209); // 117 + 92
    // 208 × 1024 / 1280 = 166.4, and 166.4 + 92 = 258.4, which gives 258.
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QSize(240, 258); // 166.4 + 92
    // 208 × 1920 / 1080 ≈ 369.7, and 369.7 + 92 = 461.7, which gives 461: the height is rounded
    // down, not to the nearest.
    QTest::newRow("portrait") << QSize(1080, 1920) << QSize(240, 461); // 369.7 + 92
    // With no screen, or a screen of zero size, the square-ish default of 240×300 is used.
    QTest::newRow("no screen") << QSize(-1, -1) << QSize(240, 300);
    QTest::newRow("zero size") << QSize(0, 0) << QSize(240, 300);
}

void ScreenPositionSelectorWidgetTest::minimumSize()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, minimum);
    QCOMPARE(PlasmaMonitorWidgetPrivate::minimumSizeFor(screen), minimum);
}

void ScreenPositionSelectorWidgetTest::scale_data()
{
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<qreal>("scale");

    const QSize minimum(240, 209);
    QTest::newRow("minimum") << minimum << 1.0;
    // The scale is the smaller of the two ratios. For 1000×418: 1000/240 ≈ 4.17 and 418/209 = 2,
    // so the scale is 2.
    QTest::newRow("twice, wide") << QSize(1000, 418) << 2.0;
    // For 480×1000: 480/240 = 2 and 1000/209 ≈ 4.78, so the scale is again 2.
    QTest::newRow("twice, tall") << QSize(480, 1000) << 2.0;
    // Both ratios are below one here, and the scale is clamped up to 1.
    QTest::newRow("smaller never below 1") << QSize(100, 100) << 1.0;
    QTest::newRow("empty") << QSize(0, 0) << 1.0;
}

void ScreenPositionSelectorWidgetTest::scale()
{
    QFETCH(QSize, widget);
    QFETCH(qreal, scale);
    QCOMPARE(PlasmaMonitorWidgetPrivate::scaleFor(widget, QSize(240, 209)), scale);
}

void ScreenPositionSelectorWidgetTest::partsTileTheMonitor()
{
    using P = PlasmaMonitorWidgetPrivate;
    const QSize minimum(240, 209);
    const qreal s = 2.0;
    const QRect monitor = P::monitorRectFor(QSize(600, 500), minimum, s);
    // At scale 2 the monitor is 480×418, centred in 600×500. That puts it at x (600 − 480) / 2 =
    // 60 and y (500 − 418) / 2 = 41.
    QCOMPARE(monitor, QRect(60, 41, 480, 418));
    const QRect screen = P::screenRectFor(monitor, s);
    // The screen area sits 32 px inside the monitor (92 − 60 and 73 − 41), which is 16 px at scale
    // 1.
    QCOMPARE(screen, QRect(92, 73, 416, 234)); // 208x117 at scale 2

    // The frame's parts surround the screen area exactly; the base hangs below.
    QRegion frame;
    // Goes through the frame parts by enum value from TopLeft to BottomRight. Each new part must
    // not overlap the ones already collected.
    for (int part = P::TopLeft; part <= P::BottomRight; ++part) {
        const QRect rect = P::partRectFor(P::MonitorPart(part), monitor, s);
        QVERIFY(!frame.intersects(rect));
        frame += rect;
    }
    // The frame and screen cover the monitor except its bottom 120 px. 418 − 120 = 298, which
    // equals 234 + 2 × 32.
    QCOMPARE(frame + screen, QRegion(monitor.adjusted(0, 0, 0, -120)));
    const QRect base = P::partRectFor(P::Base, monitor, s);
    // The base is 240×120 and centred under the monitor: x = 60 + (480 − 240) / 2 = 180 and y = 41
    // + 418 − 120 = 339.
    QCOMPARE(base, QRect(180, 339, 240, 120));
    QCOMPARE(P::partName(P::Base), QStringLiteral("base"));
}

void ScreenPositionSelectorWidgetTest::followsThePrimaryScreenAndPaints()
{
    PlasmaMonitorWidget monitor;
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // A fresh monitor widget takes its minimum size from the primary screen's geometry, through
    // the same formula as minimumSize().
    QCOMPARE(monitor.minimumSize(), PlasmaMonitorWidgetPrivate::minimumSizeFor(screen->geometry().size()));

    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    // Twice the minimum makes both ratios exactly 2. The size is polled because the resize of a
    // shown window may land later.
    monitor.resize(monitor.minimumSize() * 2);
    QTRY_COMPARE(monitor.size(), monitor.minimumSize() * 2);
    QCOMPARE(monitor.scaleFactor(), 2.0);
    // A layout on the widget fills the monitor's screen area.
    QCOMPARE(monitor.contentsRect(), monitor.screenRect());

    // Without a screen: the square default, still drawn.
    monitor.resetPrimaryScreen();
    // After the reset, the no-screen default applies, as in the "no screen" row.
    QCOMPARE(monitor.minimumSize(), QSize(240, 300));
    monitor.resize(240, 300);
    QTRY_COMPARE(monitor.size(), QSize(240, 300));
    QCOMPARE(monitor.scaleFactor(), 1.0);
    QCOMPARE(monitor.contentsRect(), monitor.screenRect());
    // Starts from a transparent image, so only pixels the widget paints have any alpha.
    QImage image(monitor.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    monitor.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The bezel and the stand are painted; nothing outside the monitor.
    using P = PlasmaMonitorWidgetPrivate;
    // The parts are looked up at scale 1 in the widget's own monitor rectangle, and their centres
    // are sampled.
    const QRect left = P::partRectFor(P::Left, monitor.monitorRect(), 1.0);
    const QRect base = P::partRectFor(P::Base, monitor.monitorRect(), 1.0);
    QVERIFY(image.pixelColor(left.center()).alpha() > 0);
    QVERIFY(image.pixelColor(base.center()).alpha() > 0);
    // The top-left pixel must stay unpainted.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    if (qEnvironmentVariableIsSet("VESK_SHOT_DIR")) {
        image.save(qEnvironmentVariable("VESK_SHOT_DIR") + QStringLiteral("/monitor.png"));
    }
    // Run once more without any desktop theme installed (see CMakeLists.txt).
    QCOMPARE(monitor.isThemed(), !qEnvironmentVariableIsSet("VESK_EXPECT_PLAIN_MONITOR"));
}

// QTEST_MAIN supplies main() for this test object.
QTEST_MAIN(ScreenPositionSelectorWidgetTest)

#include "tst_screenpositionselectorwidget.moc"
