// The window-state watcher on the test display, with real windows managed by
// the session's window manager.
#include "findwindowevents.h"
#include "xwindows.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <memory>

namespace {
// Messages of warning level and above logged during a test. init clears them after the watcher's
// start, so each test sees only what its own steps logged.
QStringList warnings;
// The handler that was installed before recordMessages. Every message is still passed on to it, so
// the usual output is kept.
QtMessageHandler previousHandler = nullptr;

// Records each message except debug and info messages into warnings, then forwards it. It is
// installed once in initTestCase and serves every test that checks warnings.
void recordMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        warnings.append(message);
    }
    previousHandler(type, context, message);
}

// Counts the recorded warnings that contain text as a substring. For example, two matches among
// three warnings gives 2. This lets a test demand that a warning appeared exactly once.
int countMatching(const QString &text)
{
    return static_cast<int>(std::count_if(warnings.cbegin(), warnings.cend(), [&](const QString &warning) { return warning.contains(text); }));
}

// Returns the process's CPU time, user plus system, in microseconds. malformedProperties subtracts
// two readings to tell waiting from busy work.
qint64 cpuMicroseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds are scaled to microseconds and both microsecond parts are added. For example, 1 s
    // and 200000 µs of user time plus 0 s and 50000 µs of system time gives 1250000.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Names of window-state atoms, passed to the window helper when creating windows or changing their
// state.
const QByteArray fullscreen = "_NET_WM_STATE_FULLSCREEN";
const QByteArray above = "_NET_WM_STATE_ABOVE";
// The role that marks a screen-share indicator. indicatorWindow shows that a role which only
// begins with it does not count, and neither does no role.
const QByteArray indicatorRole = "WebRTCGlobalIndicator";
} // namespace

// Each test gets a fresh window connection and watcher from init, and cleanup drops both.
class FindWindowEventsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fullScreenWindowTurnsConditionOn();
    void fullScreenEnds_data();
    void fullScreenEnds();
    void onlyThePrimaryScreenCounts();
    void keptAboveWindowsDoNotCover_data();
    void keptAboveWindowsDoNotCover();
    void disablingClearsCondition();
    void indicatorWindow_data();
    void indicatorWindow();
    void indicatorEnds_data();
    void indicatorEnds();
    void conditionsShownBeforeTheWatcherAreFound();
    void vanishingWindowsAreSilent();
    void malformedProperties_data();
    void malformedProperties();

private:
    // A window made full screen through the window manager, with the watcher
    // reporting the condition.
    unsigned long showFullScreen();

    std::unique_ptr<XWindows> x;
    // The object under test. conditionsShownBeforeTheWatcherAreFound replaces it mid-test to
    // exercise the watcher's scan at construction.
    std::unique_ptr<FindWindowEvents> watcher;
};

void FindWindowEventsTest::initTestCase()
{
    // Installed once for the whole run. The returned handler is kept so that recordMessages can
    // forward to it.
    previousHandler = qInstallMessageHandler(recordMessages);
}

// The window connection must be open before the watcher is made. The short wait lets the watcher's
// first evaluation finish while no test window exists yet.
void FindWindowEventsTest::init()
{
    x = std::make_unique<XWindows>();
    QVERIFY(x->isOpen());
    watcher = std::make_unique<FindWindowEvents>();
    QVERIFY(watcher->isConnected());
    // Let the first evaluation run before the test's own windows appear.
    QTest::qWait(50);
    warnings.clear();
}

void FindWindowEventsTest::cleanup()
{
    // Reset in the reverse order of init, so the watcher goes while the connection it watches
    // through the test's windows still exists.
    watcher.reset();
    x.reset();
}

// Creates a managed window, waits until it is mapped, requests full screen and waits until the
// watcher reports it. It returns 0 if a step times out, or if the watcher did anything other than
// emit exactly one change, carrying true.
unsigned long FindWindowEventsTest::showFullScreen()
{
    // The spy is attached before the window exists, so it also catches any change caused by the
    // window's appearance.
    QSignalSpy spy(watcher.get(), &FindWindowEvents::fullscreenActiveChanged);
    const unsigned long window = x->create();
    if (!waitFor([&] { return x->isViewable(window); })) {
        qWarning("window not shown");
        return 0;
    }
    x->changeState(window, fullscreen, true);
    if (!waitFor([&] { return watcher->isFullscreenActive(); })) {
        qWarning("full screen not reported");
        return 0;
    }
    // Only a single true emission passes. An off-and-on flicker would give more than one emission,
    // and the result would be 0.
    return spy.count() == 1 && spy.at(0).at(0).toBool() ? window : 0;
}

void FindWindowEventsTest::fullScreenWindowTurnsConditionOn()
{
    // The normal path to full screen must log nothing at warning level.
    QVERIFY(showFullScreen());
    QVERIFY(warnings.isEmpty());
}

// Each row names one way in which the full-screen condition should end.
void FindWindowEventsTest::fullScreenEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("minimised") << "minimise";
    QTest::newRow("covered by a normal window") << "cover";
    QTest::newRow("full-screen state removed") << "restore";
    QTest::newRow("destroyed") << "destroy";
}

void FindWindowEventsTest::fullScreenEnds()
{
    QFETCH(QString, how);
    const unsigned long window = showFullScreen();
    QVERIFY(window);
    // Created after showFullScreen, so only the emissions caused by the ending are counted.
    QSignalSpy spy(watcher.get(), &FindWindowEvents::fullscreenActiveChanged);

    if (how == QLatin1String("minimise")) {
        x->minimise(window);
    } else if (how == QLatin1String("cover")) {
        // A normal window over part of the screen, which this row expects to end the condition.
        XWindows::Options options;
        options.geometry = QRect(300, 300, 200, 200);
        x->create(options);
    } else if (how == QLatin1String("restore")) {
        x->changeState(window, fullscreen, false);
    } else if (how == QLatin1String("destroy")) {
        x->destroy(window);
    }
    QVERIFY(waitFor([&] { return !watcher->isFullscreenActive(); }));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);

    // Only a minimised window can come back. For the other rows the condition stays off.
    if (how == QLatin1String("minimise")) {
        // Shown again: full screen again.
        x->activate(window);
        QVERIFY(waitFor([&] { return watcher->isFullscreenActive(); }));
    }
    // The destroy row in particular makes the watcher ask about a window that is gone. Such
    // failures must not reach the log.
    QCOMPARE(countMatching(QStringLiteral("X Error")), 0);
}

void FindWindowEventsTest::onlyThePrimaryScreenCounts()
{
    // A window that claims full screen on its own (no window manager in the
    // way, so it stays where it is put): on the screen it counts, moved
    // wholly outside (where another monitor would be) it does not.
    XWindows::Options options;
    // Moving the window by its own width of 1600 takes it wholly out of this rectangle.
    options.geometry = QRect(0, 0, 1600, 1000);
    // With override-redirect, the window manager neither moves nor frames the window, so the
    // geometry stays exactly as given.
    options.overrideRedirect = true;
    // The state comes with the creation options rather than from changeState, which the top
    // comment describes as going through the window manager.
    options.initialStates = {fullscreen};
    const unsigned long window = x->create(options);
    QVERIFY(waitFor([&] { return watcher->isFullscreenActive(); }));
    // The new x of 1600 begins where the old rectangle ended, so the two rectangles do not overlap
    // at all.
    x->moveResize(window, QRect(1600, 0, 1600, 1000));
    QVERIFY(waitFor([&] { return !watcher->isFullscreenActive(); }));
}

void FindWindowEventsTest::keptAboveWindowsDoNotCover_data()
{
    // Two kinds of window that stay above others: one with the above state and a dock.
    QTest::addColumn<bool>("dock");
    QTest::newRow("panel with the above state") << false;
    QTest::newRow("dock") << true;
}

// A 30-pixel strip raised above the full-screen window must leave the condition on, unlike the
// normal window in fullScreenEnds.
void FindWindowEventsTest::keptAboveWindowsDoNotCover()
{
    QFETCH(bool, dock);
    const unsigned long window = showFullScreen();
    QVERIFY(window);
    QSignalSpy spy(watcher.get(), &FindWindowEvents::fullscreenActiveChanged);

    XWindows::Options options;
    options.geometry = QRect(0, 0, 1600, 30);
    if (dock) {
        options.dock = true;
    } else {
        options.initialStates = {above};
    }
    const unsigned long panel = x->create(options);
    QVERIFY(waitFor([&] { return x->isViewable(panel); }));
    // The full-screen window leaves the full-screen layer when it loses the
    // focus: give the focus to the panel so that it ends up above.
    x->activate(panel);
    // The wait ends once the panel is higher in the stacking order, or once the full-screen window
    // has no index (negative). Either way, the restacking the watcher must judge has happened.
    QVERIFY(waitFor([&] { return x->stackingIndex(panel) > x->stackingIndex(window) || x->stackingIndex(window) < 0; }));
    // No change is expected, so there is nothing to wait for. A fixed pause gives a wrong reaction
    // time to show in spy.
    QTest::qWait(300);
    QVERIFY(watcher->isFullscreenActive());
    QCOMPARE(spy.count(), 0);
}

void FindWindowEventsTest::disablingClearsCondition()
{
    const unsigned long window = showFullScreen();
    QVERIFY(window);
    QSignalSpy spy(watcher.get(), &FindWindowEvents::fullscreenActiveChanged);
    watcher->disableFullScreenEvents();
    // Checked right after the call, with no wait. Disabling emits its change at once.
    QCOMPARE(spy.count(), 1);
    QVERIFY(!watcher->isFullscreenActive());

    // Off: changes are not followed. On again: the window that is still full
    // screen is found without waiting for its next event.
    x->changeState(window, above, true);
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);
    // Enabling again must find the window that is still full screen without any new event for it.
    watcher->enableFullScreenEvents();
    QVERIFY(waitFor([&] { return watcher->isFullscreenActive(); }));
}

void FindWindowEventsTest::indicatorWindow_data()
{
    // Sharing is expected only when the role matches exactly and the window starts with the above
    // state.
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<bool>("keptAbove");
    QTest::addColumn<bool>("sharing");
    QTest::newRow("indicator kept above") << indicatorRole << true << true;
    QTest::newRow("indicator not kept above") << indicatorRole << false << false;
    QTest::newRow("other role kept above") << QByteArray("WebRTCGlobalIndicatorX") << true << false;
    QTest::newRow("no role kept above") << QByteArray() << true << false;
}

void FindWindowEventsTest::indicatorWindow()
{
    QFETCH(QByteArray, role);
    QFETCH(bool, keptAbove);
    QFETCH(bool, sharing);
    QSignalSpy spy(watcher.get(), &FindWindowEvents::screenSharingChanged);
    XWindows::Options options;
    options.geometry = QRect(600, 900, 300, 40);
    options.role = role;
    if (keptAbove) {
        options.initialStates = {above};
    }
    const unsigned long window = x->create(options);
    QVERIFY(waitFor([&] { return x->isViewable(window); }));
    if (sharing) {
        QVERIFY(waitFor([&] { return watcher->isScreenSharingActive(); }));
        QCOMPARE(spy.count(), 1);
    } else {
        // A negative row has no change to wait for. It gives the watcher 300 ms and then expects
        // no state and no signal.
        QTest::qWait(300);
        QVERIFY(!watcher->isScreenSharingActive());
        QCOMPARE(spy.count(), 0);
    }
}

// A screen share and a full-screen window that began before the program
// started count from the start.
void FindWindowEventsTest::conditionsShownBeforeTheWatcherAreFound()
{
    XWindows::Options options;
    options.geometry = QRect(600, 900, 300, 40);
    options.role = indicatorRole;
    options.initialStates = {above};
    const unsigned long indicator = x->create(options);
    QVERIFY(waitFor([&] { return x->isViewable(indicator); }));
    const unsigned long window = showFullScreen();
    QVERIFY(window);

    // The new watcher's construction has to find the indicator and the full-screen window, for
    // which no further events come.
    watcher = std::make_unique<FindWindowEvents>();
    QVERIFY(waitFor([&] { return watcher->isScreenSharingActive(); }));
    QVERIFY(waitFor([&] { return watcher->isFullscreenActive(); }));
}

void FindWindowEventsTest::indicatorEnds_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("loses the above state") << false;
    QTest::newRow("destroyed") << true;
}

// Two indicators, so the condition must last until the last of them ends.
void FindWindowEventsTest::indicatorEnds()
{
    QFETCH(bool, destroy);
    XWindows::Options options;
    options.geometry = QRect(600, 900, 300, 40);
    options.role = indicatorRole;
    options.initialStates = {above};
    const unsigned long first = x->create(options);
    const unsigned long second = x->create(options);
    QVERIFY(waitFor([&] { return watcher->isScreenSharingActive(); }));
    QVERIFY(waitFor([&] { return x->isViewable(first) && x->isViewable(second); }));
    // Created once both indicators exist. A final count of 1 shows that ending the first one
    // emitted nothing.
    QSignalSpy spy(watcher.get(), &FindWindowEvents::screenSharingChanged);
    const auto end = [&](unsigned long window) {
        if (destroy) {
            x->destroy(window);
        } else {
            x->changeState(window, above, false);
        }
    };
    // One of two ending: still sharing; the last one: over.
    end(first);
    // A fixed pause, because the state is expected to stay on and no change can be awaited.
    QTest::qWait(300);
    QVERIFY(watcher->isScreenSharingActive());
    end(second);
    QVERIFY(waitFor([&] { return !watcher->isScreenSharingActive(); }));
    QCOMPARE(spy.count(), 1);
}

void FindWindowEventsTest::vanishingWindowsAreSilent()
{
    // Windows made and destroyed before the watcher sees their events: each
    // of its requests about them fails with BadWindow or BadDrawable.
    for (int i = 0; i < 300; ++i) {
        XWindows::Options options;
        options.geometry = QRect(i, i, 50 + i, 50);
        options.role = indicatorRole;
        // Both states and the indicator role, so that the watcher has reason to query each window.
        options.initialStates = {above, fullscreen};
        // Every second window is never mapped, so both mapped and unmapped windows vanish.
        options.map = i % 2 == 0;
        const unsigned long window = x->create(options);
        x->moveResize(window, QRect(i + 1, i + 1, 60, 60));
        x->destroy(window);
    }
    // Flushes every request to the server before the wait, so the watcher gets all the events
    // these windows caused.
    x->sync();
    QTest::qWait(1000);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QVERIFY(!watcher->isFullscreenActive());
    QVERIFY(!watcher->isScreenSharingActive());
}

void FindWindowEventsTest::malformedProperties_data()
{
    // Each row writes junk of a given type and format into one property, and names the warning
    // text expected for it.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("message");
    QTest::newRow("state as text") << QByteArray("_NET_WM_STATE") << QByteArray("STRING") << 8 << "Property _NET_WM_STATE of window";
    QTest::newRow("state as 16-bit atoms") << QByteArray("_NET_WM_STATE") << QByteArray("ATOM") << 16 << "Property _NET_WM_STATE of window";
    QTest::newRow("role as numbers") << QByteArray("WM_WINDOW_ROLE") << QByteArray("CARDINAL") << 32 << "Property WM_WINDOW_ROLE of window";
    // The root's stacking list reports its failure in different words from the per-window
    // properties.
    QTest::newRow("stacking list as text") << QByteArray("_NET_CLIENT_LIST_STACKING") << QByteArray("STRING") << 8
                                           << "Failed to get property _NET_CLIENT_LIST_STACKING.";
}

void FindWindowEventsTest::malformedProperties()
{
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, type);
    QFETCH(int, format);
    QFETCH(QString, message);

    // A full-screen window and a screen-share indicator.
    const unsigned long window = showFullScreen();
    QVERIFY(window);
    XWindows::Options indicatorOptions;
    indicatorOptions.geometry = QRect(600, 900, 300, 40);
    indicatorOptions.role = indicatorRole;
    indicatorOptions.initialStates = {above};
    const unsigned long indicator = x->create(indicatorOptions);
    QVERIFY(waitFor([&] { return watcher->isScreenSharingActive(); }));
    // Activating the full-screen window after the indicator appeared, which the watcher must still
    // report as full screen before the junk is written.
    x->activate(window);
    QVERIFY(waitFor([&] { return watcher->isFullscreenActive(); }));
    QSignalSpy fullscreenSpy(watcher.get(), &FindWindowEvents::fullscreenActiveChanged);
    QSignalSpy sharingSpy(watcher.get(), &FindWindowEvents::screenSharingChanged);

    // Only the stacking list is on the root window. The role goes on the indicator and the state
    // on the full-screen window.
    const bool onRoot = property.startsWith("_NET_CLIENT");
    bool ok = false;
    // Saved so that the sound list can be written back afterwards for the window manager and later
    // tests.
    const QVector<unsigned long> savedStacking = x->property32(x->root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", &ok);
    QVERIFY(ok);
    const unsigned long target = onRoot ? x->root() : (property == "WM_WINDOW_ROLE" ? indicator : window);
    // 64 bytes of filler. The element count below divides them by the format.
    const QByteArray junk(64, '\x7f');
    // Let the window manager settle first: a sound stacking list written by
    // it in between would rightly allow a new warning.
    QTest::qWait(300);
    // Sampled only after the settling wait, so the window manager's activity before this point is
    // not charged to the watcher.
    const qint64 cpuBefore = cpuMicroseconds();
    // Again and again: warned once, not on every change.
    for (int i = 0; i < 20; ++i) {
        // Element count from the byte length: 64 * 8 / 8 = 64 at format 8, 32 at format 16 and 16
        // at format 32.
        x->setProperty(target, property, type, format, junk, junk.size() * 8 / format);
        QTest::qWait(10);
    }
    QVERIFY(waitFor([&] { return countMatching(message) > 0; }));
    QTest::qWait(300);
    const qint64 cpuUsed = cpuMicroseconds() - cpuBefore;
    // One matching warning in all, despite 20 writes, and no other warning.
    QCOMPARE(countMatching(message), 1);
    QCOMPARE(warnings.size(), 1);
    // The conditions known before stay, and nothing spins.
    QVERIFY(watcher->isFullscreenActive());
    QVERIFY(watcher->isScreenSharingActive());
    QCOMPARE(fullscreenSpy.count(), 0);
    QCOMPARE(sharingSpy.count(), 0);
    // Less than 0.3 s of CPU over about half a second of writes and waits. A watcher that kept
    // re-evaluating the bad property would exceed this.
    QVERIFY2(cpuUsed < 300000, qPrintable(QString::number(cpuUsed)));

    // Restores the saved stacking list, sending raw unsigned long values at format 32 and giving
    // the element count separately.
    if (onRoot) {
        x->setProperty(x->root(),
                       "_NET_CLIENT_LIST_STACKING",
                       "WINDOW",
                       32,
                       QByteArray(reinterpret_cast<const char *>(savedStacking.constData()), savedStacking.size() * int(sizeof(unsigned long))),
                       savedStacking.size());
    }
}

QTEST_MAIN(FindWindowEventsTest)

#include "tst_findwindowevents.moc"
