// One pop-up window on the session's display: its expiry timer, the way a
// sliding pop-up is cut to the screen, the pairing of pointer and keyboard
// focus, and its shortened body.
#include <notification.h>
#include <notificationpopupscheduler.h>
#include <notificationpopupwidget.h>
#include <settings.h>
#include <vesknotificationssettings.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <memory>

using Popup = NotificationPopupWidget;

// Registering the enum as a metatype lets QTest keep it in a data column and lets QFETCH read it
// back in fixedGeometry.
Q_DECLARE_METATYPE(Popup::AnimationType)

namespace {
// Pop-ups are tool-tip windows: the window manager leaves them alone, so
// their geometry and activation are what the program sets.
void makePopupWindow(QWidget *widget)
{
    // The pop-up and the second window in hoverAndFocus both get these flags, so the focus moves
    // between two windows of the same kind.
    widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
}

// The application name and summary are always the same, so tests differ only by id, time-out and
// body.
Notification record(uint id, int timeout, const QString &body = QStringLiteral("Hello there"))
{
    Notification notification;
    notification.setId(id);
    notification.setApplicationName(QStringLiteral("Mail"));
    notification.setSummary(QStringLiteral("New message"));
    notification.setBody(body);
    notification.setTimeout(timeout);
    return notification;
}

// The words word0 to word299 joined by spaces make 2,289 characters (50 + 540 + 1,400 letters and
// 299 spaces), far more than a 300 by 150 pop-up can show.
QString longBody()
{
    QStringList words;
    for (int i = 0; i < 300; ++i) {
        words << QStringLiteral("word%1").arg(i);
    }
    return words.join(QLatin1Char(' '));
}
} // namespace

// The cases share one settings object and one scheduler made in initTestCase, and init turns
// animations off before each case.
class NotificationPopupWidgetTest : public QObject
{
    Q_OBJECT

private:
    // Borrowed from the Settings singleton and not deleted here; a case that changes a value
    // through it puts the value back, or init resets it.
    VeskNotifications::Settings *settings = nullptr;
    // Gives the available screen area and is handed to pop-ups in fixedGeometry and body, so it
    // lives for the whole run.
    std::unique_ptr<NotificationPopupScheduler> scheduler;

private Q_SLOTS:
    void initTestCase()
    {
        settings = Settings::instance()->notify();
        QVERIFY(settings);
        scheduler = std::make_unique<NotificationPopupScheduler>();
        // The geometry cases place a 300-pixel-wide pop-up at small offsets inside the area, which
        // needs a wider screen than that.
        QVERIFY(scheduler->screenAvailableGeometry().width() > 400);
    }

    void cleanupTestCase() { scheduler.reset(); }

    // Cases that turn animations on rely on this reset so that later cases see changes at once.
    void init() { settings->setUseAnimations(false); }

    void timerInterval_data()
    {
        QTest::addColumn<int>("earlier");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("standard");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("starts");
        // `earlier` is the time-out of a notification shown before (none: -2).
        QTest::newRow("own time-out") << -2 << 3000 << 5000 << 3000 << true;
        // A time-out of -1 asks for the standard time-out, 5000 here.
        QTest::newRow("standard time-out") << -2 << -1 << 5000 << 5000 << true;
        // A time-out of 0 gives an interval of 0, and startTimer leaves the timer stopped.
        QTest::newRow("never") << -2 << 0 << 5000 << 0 << false;
        // With a standard time-out of 0, asking for the standard also gives no timer.
        QTest::newRow("no standard time-out") << -2 << -1 << 0 << 0 << false;
        // A time-out of 0 does not replace the earlier 3000, so the interval stays 3000 and the
        // timer starts.
        QTest::newRow("never after a time-out") << 3000 << 0 << 5000 << 3000 << true;
        // A positive time-out does replace the earlier one.
        QTest::newRow("a new time-out") << 3000 << 800 << 5000 << 800 << true;
    }

    void timerInterval()
    {
        QFETCH(int, earlier);
        QFETCH(int, timeout);
        QFETCH(int, standard);
        QFETCH(int, interval);
        QFETCH(bool, starts);
        Popup popup(nullptr);
        popup.setStandartTimerInterval(standard);
        // -2 marks rows with no earlier notification, because -1 and 0 are real time-outs.
        if (earlier != -2) {
            popup.updateNotification(record(1, earlier));
        }
        popup.updateNotification(record(2, timeout));
        QCOMPARE(popup.timerInterval(), interval);
        // startTimer is called even where starts is false, to check that a zero interval leaves
        // the timer stopped.
        popup.startTimer();
        QCOMPARE(popup.timerIsActive(), starts);
        // The timer must be stopped here in every row, including rows where it never started.
        popup.stopTimer();
        QVERIFY(!popup.timerIsActive());
    }

    // The standard time-out is the shared setting as it was when the pop-up
    // was made.
    void standardIntervalFromSettings()
    {
        const int saved = settings->popupTimeout();
        settings->setPopupTimeout(7000);
        Popup popup(nullptr);
        // The setting is restored before any check, so the 7000 can only come from what the pop-up
        // took when it was made.
        settings->setPopupTimeout(saved);
        QCOMPARE(popup.standartTimerInterval(), 7000);
        popup.updateNotification(record(1, -1));
        QCOMPARE(popup.timerInterval(), 7000);
    }

    // A 30 ms time-out keeps the case short, and the 2000 ms wait leaves room for slow machines.
    void expiry()
    {
        Popup popup(nullptr);
        QSignalSpy expired(&popup, &Popup::expired);
        popup.updateNotification(record(7, 30));
        QVERIFY(!popup.isExpired());
        popup.startTimer();
        QTRY_COMPARE_WITH_TIMEOUT(expired.count(), 1, 2000);
        QVERIFY(popup.isExpired());
        // The signal carries the expired notification as its first argument, and id 7 shows it is
        // the one last given.
        QCOMPARE(expired.at(0).at(0).value<Notification>().id(), 7u);
        QVERIFY(!popup.timerIsActive());
        // unexpire clears the flag without a new notification.
        popup.unexpire();
        QVERIFY(!popup.isExpired());
    }

    void fixedGeometry_data()
    {
        QTest::addColumn<bool>("withScheduler");
        QTest::addColumn<Popup::AnimationType>("animation");
        QTest::addColumn<QPoint>("shift"); // from the available area's top left
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("clipped");
        const QPoint inside(10, 10);
        // At -400 the whole 300-pixel width lies left of the area, so nothing is inside and the
        // pop-up is hidden.
        const QPoint outside(-400, 10);
        // At -200, 100 of the 300 pixels lie inside.
        const QPoint left(-200, 10);
        // At -60, 40 of the 100-pixel height lie inside.
        const QPoint above(10, -60);
        QTest::newRow("appearing inside") << true << Popup::AppearAnimation << inside << true << false;
        QTest::newRow("appearing outside") << true << Popup::AppearAnimation << outside << false << false;
        QTest::newRow("appearing over the left edge") << true << Popup::AppearAnimation << left << true << true;
        QTest::newRow("disappearing over the top edge") << true << Popup::DisappearAnimation << above << true << true;
        QTest::newRow("disappearing outside") << true << Popup::DisappearAnimation << outside << false << false;
        // A moving pop-up keeps its whole geometry even across the edge.
        QTest::newRow("moving over the edge") << true << Popup::MoveAnimation << left << true << false;
        QTest::newRow("not animated over the edge") << true << Popup::NoAnimation << left << true << false;
        // Without a scheduler there is no area to cut against, so an appearing pop-up keeps its
        // whole geometry.
        QTest::newRow("appearing without a scheduler") << false << Popup::AppearAnimation << left << true << false;
    }

    // Given a pop-up that was last cut at the left edge, setting its
    // geometry cuts the window to the available area only while it slides
    // in or out; the card keeps its full size inside the cut window.
    void fixedGeometry()
    {
        QFETCH(bool, withScheduler);
        QFETCH(Popup::AnimationType, animation);
        QFETCH(QPoint, shift);
        QFETCH(bool, visible);
        QFETCH(bool, clipped);
        const QRect available = scheduler->screenAvailableGeometry();
        Popup popup(withScheduler ? scheduler.get() : nullptr);
        makePopupWindow(&popup);
        popup.updateNotification(record(1, 0));
        popup.setCurrentAnimationType(Popup::AppearAnimation);
        // This first call leaves a cut: at x -100, 200 of the 300 pixels stay inside, and the
        // second call must redo or undo that cut.
        popup.setFixedGeometry(QRect(available.topLeft() + QPoint(-100, 20), QSize(300, 100)));

        popup.setCurrentAnimationType(animation);
        // The rectangle is relative to the area's top left, so the rows do not depend on where the
        // screen sits.
        const QRect rect(available.topLeft() + shift, QSize(300, 100));
        popup.setFixedGeometry(rect);
        QCOMPARE(popup.isVisible(), visible);
        if (!visible) {
            return;
        }
        if (clipped) {
            // For "appearing over the left edge" the part is 100 by 100 at the area's left edge,
            // the card stays 300 by 100 and its offset is (-200, 0).
            const QRect part = available.intersected(rect);
            QCOMPARE(popup.geometry(), part);
            QCOMPARE(popup.contextRealSize(), rect.size());
            QCOMPARE(popup.contextOffset(), rect.topLeft() - part.topLeft());
        } else {
            QCOMPARE(popup.geometry(), rect);
            // An invalid real size and a zero offset mean the card fills the window as it is, even
            // after the earlier cut.
            QVERIFY(!popup.contextRealSize().isValid());
            QCOMPARE(popup.contextOffset(), QPoint(0, 0));
        }
    }

    void hoverAndFocus_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("entered");
        QTest::addColumn<int>("leaved");
        // E: the pointer enters, L: it leaves, F: the pop-up gets the
        // keyboard focus, O: another window takes it.
        QTest::newRow("pointer") << "E L" << 1 << 1;
        QTest::newRow("pointer twice") << "E L E L" << 2 << 2;
        QTest::newRow("focus") << "F O" << 1 << 1;
        // The second presence adds no entered signal, and while one presence stays, leaved does
        // not come.
        QTest::newRow("pointer, then focus") << "E F" << 1 << 0;
        QTest::newRow("focus, then pointer") << "F E" << 1 << 0;
        QTest::newRow("pointer leaves while focused") << "E F L" << 1 << 0;
        // leaved comes only when the focus, the last presence, goes.
        QTest::newRow("focus goes after the pointer") << "E F L O" << 1 << 1;
        QTest::newRow("focus goes before the pointer") << "F E O" << 1 << 0;
        QTest::newRow("both go") << "F E O L" << 1 << 1;
        // The first pair ended with leaved, so the next entry counts as a new entered.
        QTest::newRow("pointer after the focus went") << "F O E" << 2 << 1;
        // Entering activates the pop-up's window, which gives the focus back.
        QTest::newRow("pointer after the focus went, and leaves") << "F O E L" << 2 << 1;
        // The focus given back on entry must also go before the second leaved.
        QTest::newRow("pointer after the focus went, both go") << "F O E L O" << 2 << 2;
    }

    // The pointer and the keyboard focus count as one presence: entered()
    // when the first of them comes, leaved() when the last goes.
    void hoverAndFocus()
    {
        QFETCH(QString, steps);
        QFETCH(int, entered);
        QFETCH(int, leaved);
        Popup popup(nullptr);
        // A second window that takes the keyboard focus away in the O step.
        QWidget other;
        for (QWidget *window : {static_cast<QWidget *>(&popup), &other}) {
            makePopupWindow(window);
            window->setFixedSize(200, 80);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        // It is placed 20 pixels right of the pop-up so that the two do not overlap.
        other.move(popup.geometry().topRight() + QPoint(20, 0));
        QSignalSpy enteredSpy(&popup, &Popup::entered);
        QSignalSpy leavedSpy(&popup, &Popup::leaved);
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("E")) {
                // The local, window and global positions all point 10 pixels in from the pop-up's
                // corner.
                QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), popup.mapToGlobal(QPoint(10, 10)));
                QApplication::sendEvent(&popup, &enter);
            } else if (step == QLatin1String("L")) {
                // Events are sent directly, so the outcome does not depend on where the real
                // cursor is.
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(&popup, &leave);
            } else if (step == QLatin1String("F")) {
                // The window is activated first so that setFocus can take effect, and the QVERIFY
                // confirms that it did.
                QApplication::setActiveWindow(&popup);
                popup.setFocus(Qt::OtherFocusReason);
                QVERIFY(popup.hasFocus());
            } else {
                QApplication::setActiveWindow(&other);
                other.setFocus(Qt::OtherFocusReason);
                QVERIFY(!popup.hasFocus());
            }
        }
        QCOMPARE(enteredSpy.count(), entered);
        QCOMPARE(leavedSpy.count(), leaved);
    }

    // The body shown is the notification's, shortened to the height of the
    // description; without animations at once, with them after 100 ms.
    void body_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << false << "Hello there" << false;
        QTest::newRow("long") << false << longBody() << true;
        // The animated row checks that the shortening is late and that it still arrives.
        QTest::newRow("long, animated") << true << longBody() << true;
    }

    void body()
    {
        QFETCH(bool, animated);
        QFETCH(QString, body);
        QFETCH(bool, elided);
        // init sets this back to false before the next case.
        settings->setUseAnimations(animated);
        Popup popup(scheduler.get());
        makePopupWindow(&popup);
        popup.setCurrentAnimationType(Popup::NoAnimation);
        // The 300 by 150 pop-up lies fully inside the area, so no cut changes the height the body
        // is shortened to.
        popup.setFixedGeometry(QRect(scheduler->screenAvailableGeometry().topLeft() + QPoint(10, 10), QSize(300, 150)));
        popup.updateNotification(record(1, 0, body));
        QCOMPARE(popup.originalBody(), body);

        // 20 ms is enough for the immediate case, and 50 ms falls before the 100 ms delay of the
        // animated one.
        QTest::qWait(animated ? 50 : 20);
        // At this moment only the case without animations may already be elided.
        QCOMPARE(popup.isElided(), elided && !animated);
        QTRY_COMPARE_WITH_TIMEOUT(popup.isElided(), elided, 1000);
        QCOMPARE(popup.originalBody(), body);
        if (elided) {
            const QString shown = popup.bodyTextDocument()->toPlainText();
            // Less than half of the 2,289 characters is shown, and the failure message prints what
            // was shown.
            QVERIFY2(shown.size() < body.size() / 2, qPrintable(shown));
            // The text before the ellipsis must be the start of the body, so the cut falls at the
            // end.
            QVERIFY(body.startsWith(shown.left(shown.indexOf(QLatin1String("...")))));
        }

        // A new notification brings its own body.
        popup.updateNotification(record(2, 0, QStringLiteral("Short again")));
        QCOMPARE(popup.originalBody(), QStringLiteral("Short again"));
        // A short body clears the elided state, and the new body is then shown in full.
        QTRY_VERIFY_WITH_TIMEOUT(!popup.isElided(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(popup.bodyTextDocument()->toPlainText(), QStringLiteral("Short again"), 1000);
    }
};

// QTEST_MAIN makes the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(NotificationPopupWidgetTest)

#include "tst_notificationpopupwidget.moc"
