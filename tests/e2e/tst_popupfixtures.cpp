/*
 * Checks the helpers that the pop-up end-to-end tests rely on, using real session services instead
 * of the program under test. One helper is a fake screen saver on the session bus, checked through
 * its GetActive call and ActiveChanged signal. The other finds and reads pop-up windows; it is
 * tested against windows made through XWindows and a Qt window of known colours. getActive and
 * ActiveChangedListener reach the bus as any client would, so each fixture is judged from outside,
 * and each test builds fixtures of its own.
 */
#include "fakescreensaver.h"
#include "popupwindows.h"
#include "programrunner.h"

#include <xwindows.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {
const QString screenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Blocks for up to 5000 ms; a missing service or a time-out shows up as an invalid reply, whose
// error message the caller prints.
QDBusReply<bool> getActive()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(screenSaverName, screenSaverPath, screenSaverName, QStringLiteral("GetActive"));
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}
} // namespace

// Notes the screen saver's ActiveChanged signals.
class ActiveChangedListener : public QObject
{
    Q_OBJECT
public:
    // Every ActiveChanged payload in arrival order, so a test can compare the whole sequence,
    // repeats included.
    QList<bool> values;
    // Returns false if the bus refuses the match. The slot only runs while the event loop turns,
    // which is why the test waits with the QTRY macros.
    bool listen()
    {
        return QDBusConnection::sessionBus().connect(
            screenSaverName, screenSaverPath, screenSaverName, QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool)));
    }
public Q_SLOTS:
    void onActiveChanged(bool active) { values << active; }
};

// A window red on the left half and blue on the right.
class TwoColourWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
        // The right half is width() - width() / 2 wide, so an odd width leaves no column
        // unpainted: width 41 gives 20 red and 21 blue columns.
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
    }
};

// The fixtures of the pop-up tests, proven on their own: the fake screen saver
// and the finder and reader of pop-up windows.
class PopupFixturesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fakeScreenSaverAnswersAndAnnounces_data()
    {
        QTest::addColumn<bool>("initial");
        QTest::newRow("unlocked at start") << false;
        QTest::newRow("locked at start") << true;
    }
    void fakeScreenSaverAnswersAndAnnounces()
    {
        QFETCH(bool, initial);
        FakeScreenSaver screenSaver;
        QVERIFY(screenSaver.start(initial));
        ActiveChangedListener listener;
        QVERIFY(listener.listen());

        QDBusReply<bool> reply = getActive();
        QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
        QCOMPARE(reply.value(), initial);
        // The fake counts GetActive calls; waiting for this first one makes sure the total
        // compared with 2 below includes it.
        QVERIFY(screenSaver.waitForGetActiveCalls(1, 5000));

        QVERIFY(screenSaver.setActive(!initial));
        QTRY_COMPARE_WITH_TIMEOUT(listener.values, QList<bool> {!initial}, 5000);
        // This is the second GetActive call, which is why the count checked below is 2.
        QCOMPARE(getActive().value(), !initial);
        QVERIFY(screenSaver.setActive(initial));
        QTRY_COMPARE_WITH_TIMEOUT(listener.values, (QList<bool> {!initial, initial}), 5000);
        QCOMPARE(screenSaver.getActiveCalls(), 2);

        screenSaver.stop();
        // After stop the well-known name must be gone from the bus, so the next data row's fake
        // can register it again.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(screenSaverName).value());
    }

    // Only a shown window that bypasses the window manager and says it is a
    // notification counts as a pop-up; its geometry is the one on the screen.
    void findsOnlyShownNotificationPopups()
    {
        XWindows x;
        QVERIFY(x.isOpen());
        PopupWindows popups;
        QVERIFY(popups.isOpen());
        // No pop-up may be found before the test makes its windows, so anything found later comes
        // from this test.
        QCOMPARE(popups.list().size(), 0);

        const unsigned long notification = x.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
        // Format-32 properties are passed to Xlib as arrays of long, so the atom goes in as the
        // raw bytes of one unsigned long.
        const QByteArray notificationType(reinterpret_cast<const char *>(&notification), sizeof notification);
        // Each decoy below lacks exactly one of the three traits, so each trait is checked on its
        // own.
        auto make = [&](const QRect &geometry, bool overrideRedirect, bool typed, bool map) {
            XWindows::Options options;
            options.geometry = geometry;
            options.overrideRedirect = overrideRedirect;
            options.map = map;
            const unsigned long window = x.create(options);
            if (typed) {
                x.setProperty(window, "_NET_WM_WINDOW_TYPE", "ATOM", 32, notificationType, 1);
            }
            return window;
        };
        const QRect popupGeometry(700, 420, 298, 80);
        const unsigned long popup = make(popupGeometry, true, true, true);
        make(QRect(100, 100, 200, 50), true, false, true); // a tooltip
        make(QRect(100, 300, 200, 50), false, true, true); // managed by the window manager
        make(QRect(100, 500, 200, 50), true, true, false); // not shown
        // Flushes the creation requests to the X server before the finder starts looking.
        x.sync();

        bool ok = false;
        // Asks for a count of one that stays the same, giving up after 3000 ms.
        const QVector<PopupWindows::Window> shown = popups.waitForStable(1, &ok, 3000, 200);
        QVERIFY2(ok, qPrintable(PopupWindows::describe(shown)));
        QCOMPARE(shown.first().id, popup);
        QCOMPARE(shown.first().geometry, popupGeometry);
        QCOMPARE(PopupWindows::geometryOf(shown, popup), popupGeometry);
        // An id that is not in the list gives a null rectangle; callers use this to tell that a
        // window went away.
        QVERIFY(PopupWindows::geometryOf(shown, popup + 1000).isNull());
    }

    // A sliding pop-up is not at rest until it stops; a count that never comes
    // ends in a time-out.
    void waitsUntilPopupsComeToRest()
    {
        XWindows x;
        PopupWindows popups;
        const unsigned long notification = x.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION");
        XWindows::Options options;
        options.geometry = QRect(1600, 700, 298, 80);
        options.overrideRedirect = true;
        const unsigned long popup = x.create(options);
        x.setProperty(popup, "_NET_WM_WINDOW_TYPE", "ATOM", 32, QByteArray(reinterpret_cast<const char *>(&notification), sizeof notification), 1);

        // Slides in over 300 ms in steps of 30 ms.
        int step = 0;
        QTimer slide;
        slide.setInterval(30);
        QObject::connect(&slide, &QTimer::timeout, &slide, [&] {
            ++step;
            // At step 10 the x position is 1600 - 10 * 30 = 1300, the final geometry checked
            // below.
            x.moveResize(popup, QRect(1600 - step * 30, 700, 298, 80));
            if (step == 10) {
                slide.stop();
            }
        });
        QElapsedTimer timer;
        timer.start();
        slide.start();
        bool ok = false;
        const QVector<PopupWindows::Window> shown = popups.waitForStable(1, &ok, 3000, 200);
        QVERIFY2(ok, qPrintable(PopupWindows::describe(shown)));
        // Ten ticks of 30 ms make the slide last at least 300 ms, so rest cannot be reported
        // sooner.
        QVERIFY(timer.elapsed() >= 300);
        QCOMPARE(shown.first().geometry, QRect(1300, 700, 298, 80));

        timer.restart();
        // Only one pop-up exists, so asking for two must end in the 600 ms time-out; the 2000 ms
        // bound checks that it does not wait far longer.
        popups.waitForStable(2, &ok, 600, 100);
        QVERIFY(!ok);
        QVERIFY(timer.elapsed() < 2000);
    }

    // What a window shows is read back with its colours in place.
    void grabsWhatIsOnTheScreen()
    {
        TwoColourWindow window;
        // A tool-tip window bypasses the window manager, so it appears at exactly the geometry
        // set, with no frame.
        window.setFlags(Qt::ToolTip);
        window.setGeometry(QRect(400, 300, 40, 20));
        window.show();
        PopupWindows popups;
        QImage image;
        // Grabs again until pixel (30, 10), in the blue half that starts at x 20, reads blue,
        // which shows the window has been painted.
        QTRY_VERIFY_WITH_TIMEOUT((image = popups.grab(window.winId(), QRect(0, 0, 40, 20))).pixel(30, 10) == qRgb(0, 0, 255), 5000);
        QCOMPARE(image.size(), QSize(40, 20));
        QCOMPARE(image.pixel(5, 5), qRgb(255, 0, 0));
        // The sub-rectangle starts at x 20, where the blue half begins, so its pixel (0, 0) must
        // be blue.
        QCOMPARE(popups.grab(window.winId(), QRect(20, 0, 10, 10)).pixel(0, 0), qRgb(0, 0, 255));
        // An empty rectangle yields a null image.
        QVERIFY(popups.grab(window.winId(), QRect()).isNull());
    }

    // The area the tests expect the pop-ups in is the one the program's
    // toolkit reports.
    void availableGeometryIsTheToolkits()
    {
        PopupWindows popups;
        qInfo("available geometry %d,%d %dx%d",
              popups.availableGeometry().x(),
              popups.availableGeometry().y(),
              popups.availableGeometry().width(),
              popups.availableGeometry().height());
        // Qt's primary screen is the reference, so layout expectations use the same area that the
        // toolkit reports.
        QCOMPARE(popups.availableGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
    }
};

// Creates a GUI application object, which TwoColourWindow and primaryScreen need.
QTEST_MAIN(PopupFixturesTest)
#include "tst_popupfixtures.moc"
