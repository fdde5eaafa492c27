// The blocker's decisions: capture inhibitions of a fake policy agent on the
// session bus, the watcher's conditions, and how the two combine.
#include "findwindowevents.h"
#include "notificationblocker.h"
#include "xwindows.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Messages of warning level and above. init clears them once the blocker has started.
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

// Records each message except debug and info messages, then forwards it to the handler installed
// before.
void recordMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        warnings.append(message);
    }
    previousHandler(type, context, message);
}
} // namespace

// Each test starts a fake policy agent as a separate process and a new blocker with both of its
// blockers enabled.
class NotificationBlockerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void captureReasons_data();
    void captureReasons();
    void malformedReplies_data();
    void malformedReplies();
    void noAgent();
    void silentAgentDoesNotFreeze();
    void disablingEndsScreenShare();
    void conditionsCombine_data();
    void conditionsCombine();
    void realFullScreenWindowAndCapture();

private:
    bool startAgent();
    void stopAgent();
    // Sends a command to the agent and waits until it answered the
    // ListInhibitions call that its signal causes.
    bool tellAgent(const QByteArray &command);
    bool waitForSharing(bool sharing);

    // The fake agent's process. Commands go to it as lines on stdin, and it answers with lines
    // such as "ready" and "listed".
    std::unique_ptr<QProcess> agent;
    std::unique_ptr<NotificationBlocker> blocker;
    // The permanent do-not-disturb switch as the blocker drives it.
    bool doNotDisturb = false;
};

void NotificationBlockerTest::initTestCase()
{
    previousHandler = qInstallMessageHandler(recordMessages);
}

// Succeeds only if the agent's first output line within 5 s is "ready".
bool NotificationBlockerTest::startAgent()
{
    agent = std::make_unique<QProcess>();
    agent->start(QStringLiteral(FAKE_POLICY_AGENT), QStringList());
    return agent->waitForReadyRead(5000) && agent->readLine().trimmed() == "ready";
}

// Asks the agent to terminate and kills it if it has not exited after 3 s. Without an agent it
// does nothing, so cleanup after noAgent works.
void NotificationBlockerTest::stopAgent()
{
    if (!agent) {
        return;
    }
    agent->terminate();
    if (!agent->waitForFinished(3000)) {
        agent->kill();
        agent->waitForFinished(3000);
    }
    agent.reset();
}

bool NotificationBlockerTest::tellAgent(const QByteArray &command)
{
    // Drops earlier output, so that a stale "listed" line cannot end the wait below.
    agent->readAll();
    agent->write(command + '\n');
    return waitFor([&] { return agent->canReadLine() && agent->readLine().trimmed() == "listed"; });
}

// Polls until the blocker's screen-sharing state equals the given one.
bool NotificationBlockerTest::waitForSharing(bool sharing)
{
    return waitFor([&] { return blocker->isScreenSharing() == sharing; });
}

void NotificationBlockerTest::init()
{
    QVERIFY(startAgent());
    blocker = std::make_unique<NotificationBlocker>();
    doNotDisturb = false;
    // Both signals write the same bool, so doNotDisturb holds the value of whichever signal came
    // last. conditionsCombine checks that this value reflects all conditions together.
    const auto follow = [this](bool active) { doNotDisturb = active; };
    connect(blocker.get(), &NotificationBlocker::fullScreenChanged, this, follow);
    connect(blocker.get(), &NotificationBlocker::screenSharingChanged, this, follow);
    blocker->setEnabledFullScreenBlocker(true);
    blocker->setEnabledScreenShareBlocker(true);
    // Enabling asks the agent once.
    QVERIFY(waitFor([&] { return agent->canReadLine() && agent->readLine().trimmed() == "listed"; }));
    warnings.clear();
}

void NotificationBlockerTest::cleanup()
{
    blocker.reset();
    stopAgent();
}

void NotificationBlockerTest::captureReasons_data()
{
    // The rows show that case does not matter and that a reason containing "screen capture",
    // "desktop capture" or "capturing" counts. "Video capture" does not count.
    QTest::addColumn<QByteArray>("reasons");
    QTest::addColumn<bool>("sharing");
    QTest::newRow("screen capture") << QByteArray("Screen capture") << true;
    QTest::newRow("screen capture, other letter case") << QByteArray("sCrEEn CAPTURE by a recorder") << true;
    QTest::newRow("native desktop capture") << QByteArray("Native desktop capture") << true;
    QTest::newRow("capturing") << QByteArray("capturing the desktop") << true;
    // A '|' separates the reasons of several inhibitions in the agent's command.
    QTest::newRow("one of several") << QByteArray("Playing video|Screen capture") << true;
    QTest::newRow("capture alone") << QByteArray("Video capture") << false;
    QTest::newRow("other reasons") << QByteArray("Playing video|Downloading") << false;
    // An empty array gives the command "reasons " with no inhibitions at all.
    QTest::newRow("no inhibitions") << QByteArray() << false;
}

void NotificationBlockerTest::captureReasons()
{
    QFETCH(QByteArray, reasons);
    QFETCH(bool, sharing);
    QSignalSpy spy(blocker.get(), &NotificationBlocker::screenSharingChanged);
    QVERIFY(tellAgent("reasons " + reasons));
    if (sharing) {
        QVERIFY(waitForSharing(true));
        QCOMPARE(spy.count(), 1);
        QVERIFY(doNotDisturb);
        // The capture ends.
        QVERIFY(tellAgent("reasons Playing video"));
        QVERIFY(waitForSharing(false));
        QCOMPARE(spy.count(), 2);
        QVERIFY(!doNotDisturb);
    } else {
        QTest::qWait(100);
        QVERIFY(!blocker->isScreenSharing());
        QCOMPARE(spy.count(), 0);
    }
    // A valid reply of any content must log nothing at warning level.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void NotificationBlockerTest::malformedReplies_data()
{
    // Each row makes the agent answer ListInhibitions in a broken way and gives the text its
    // warning must contain.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("error reply") << QByteArray("error") << "Error calling ListInhibitions: the agent is broken";
    QTest::newRow("no arguments") << QByteArray("none") << "ListInhibitions answered without arguments";
    QTest::newRow("a string") << QByteArray("string") << "Failed to convert the first argument to QDBusArgument.";
    QTest::newRow("structures of other types") << QByteArray("wrongsig") << "with the signature \"a(su)\" instead of \"a(ss)\"";
}

void NotificationBlockerTest::malformedReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    // Sharing is turned on first, so that the test can show that the broken reply does not turn it
    // off.
    QVERIFY(tellAgent("reasons Screen capture"));
    QVERIFY(waitForSharing(true));
    QSignalSpy spy(blocker.get(), &NotificationBlocker::screenSharingChanged);

    QVERIFY(tellAgent("reply " + reply));
    QVERIFY(waitFor([&] { return !warnings.isEmpty(); }));
    QTest::qWait(100);
    // The short pause gives a second warning time to appear. There must be only one.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.constFirst().contains(message), qPrintable(warnings.constFirst()));
    // The previous state stays.
    QVERIFY(blocker->isScreenSharing());
    QCOMPARE(spy.count(), 0);
}

void NotificationBlockerTest::noAgent()
{
    QVERIFY(tellAgent("reasons Screen capture"));
    QVERIFY(waitForSharing(true));
    stopAgent();
    // Called directly, because no agent is left to signal a change.
    blocker->onInhibitionsChanged();
    // The only warning names the missing interface, and the last known sharing state is kept.
    QCOMPARE(warnings, QStringList {QStringLiteral("D-Bus interface org.kde.Solid.PowerManagement.PolicyAgent is not available")});
    QVERIFY(blocker->isScreenSharing());

    // Enabling without an agent asks nothing and warns nothing.
    NotificationBlocker other;
    other.setEnabledScreenShareBlocker(true);
    QTest::qWait(100);
    // Still only the one warning from before.
    QCOMPARE(warnings.size(), 1);
}

void NotificationBlockerTest::silentAgentDoesNotFreeze()
{
    // The agent takes the call and never answers: the event loop goes on.
    agent->write("reply silent\n");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(waitFor([&] { return agent->canReadLine() && agent->readLine().trimmed() == "listed"; }));
    QTest::qWait(200);
    // The whole wait stays under 2 s, so the pending call did not block the event loop.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!blocker->isScreenSharing());
}

void NotificationBlockerTest::disablingEndsScreenShare()
{
    QVERIFY(tellAgent("reasons Screen capture"));
    QVERIFY(waitForSharing(true));
    // Disabling turns sharing off and signals it at once, as the checks right after show.
    blocker->setEnabledScreenShareBlocker(false);
    QVERIFY(!blocker->isScreenSharing());
    QVERIFY(!doNotDisturb);
    // Off: the agent's changes are not followed.
    agent->write("emit\n");
    QTest::qWait(200);
    QVERIFY(!agent->canReadLine());
}

void NotificationBlockerTest::conditionsCombine_data()
{
    // Steps: F full-screen window, I indicator window (implicit share),
    // C capture inhibition; + begins, - ends. Expected: do-not-disturb after
    // each step.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full screen, capture, capture ends first") << "F+ C+ C- F-"
                                                              << "1 1 1 0";
    QTest::newRow("capture, full screen, capture ends first") << "C+ F+ C- F-"
                                                              << "1 1 1 0";
    QTest::newRow("full screen, capture, full screen ends first") << "F+ C+ F- C-"
                                                                  << "1 1 1 0";
    QTest::newRow("full screen, indicator, full screen ends first") << "F+ I+ F- I-"
                                                                    << "1 1 1 0";
    QTest::newRow("indicator, full screen, indicator ends first") << "I+ F+ I- F-"
                                                                  << "1 1 1 0";
    QTest::newRow("capture, indicator, capture ends first") << "C+ I+ C- I-"
                                                            << "1 1 1 0";
    QTest::newRow("indicator, capture, indicator ends first") << "I+ C+ I- C-"
                                                              << "1 1 1 0";
    QTest::newRow("each alone") << "F+ F- I+ I- C+ C-"
                                << "1 0 1 0 1 0";
}

void NotificationBlockerTest::conditionsCombine()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    // The blocker's own watcher. Its conditions are set directly instead of through windows.
    FindWindowEvents *watcher = blocker->windowEvents();
    const QStringList stepList = steps.split(QLatin1Char(' '));
    const QStringList expectedList = expected.split(QLatin1Char(' '));
    QCOMPARE(stepList.size(), expectedList.size());
    for (int i = 0; i < stepList.size(); ++i) {
        const QString &step = stepList.at(i);
        // A '+' in the second character begins a condition, and anything else ends it.
        const bool begins = step.at(1) == QLatin1Char('+');
        switch (step.at(0).toLatin1()) {
        case 'F':
            watcher->setFullscreenActive(begins);
            break;
        case 'I':
            watcher->setScreenSharingActive(begins);
            break;
        case 'C':
            // "reasons " with no text clears every inhibition, which ends the capture.
            QVERIFY(tellAgent(begins ? "reasons Screen capture" : "reasons "));
            QVERIFY(waitForSharing(begins));
            break;
        }
        // On failure, the message names the step, for example "after step 3 (C-)".
        QVERIFY2(doNotDisturb == (expectedList.at(i) == QLatin1String("1")), qPrintable(QStringLiteral("after step %1 (%2)").arg(i + 1).arg(step)));
    }
}

// The same combination as in conditionsCombine, but with a real full-screen window that the
// blocker's watcher has to detect.
void NotificationBlockerTest::realFullScreenWindowAndCapture()
{
    XWindows x;
    QVERIFY(x.isOpen());
    const unsigned long window = x.create();
    QVERIFY(waitFor([&] { return x.isViewable(window); }));
    x.changeState(window, "_NET_WM_STATE_FULLSCREEN", true);
    QVERIFY(waitFor([&] { return doNotDisturb; }));
    QVERIFY(tellAgent("reasons Screen capture"));
    QVERIFY(waitForSharing(true));
    x.minimise(window);
    QVERIFY(waitFor([&] { return !blocker->windowEvents()->isFullscreenActive(); }));
    // Minimising ended full screen, but the capture still holds do-not-disturb on.
    QVERIFY(doNotDisturb);
    QVERIFY(tellAgent("reasons "));
    QVERIFY(waitForSharing(false));
    QVERIFY(!doNotDisturb);
}

QTEST_MAIN(NotificationBlockerTest)

#include "tst_notificationblocker.moc"
