/*
 * Tests ScheduleTimer, which decides whether the present moment lies inside a daily start-to-end
 * window and when it should check again, using a clock the test controls. clock() gives the timer
 * a function that returns m_now, frozen unless m_running has been started, in which case it runs
 * on with real elapsed time. Each test sets m_now and a window, starts the timer, and then reads
 * calcIsOnTimeInterval, isOnTimeInterval, the onTimeIntervalChanged signal and nextCheckInterval.
 */
#include <scheduletimer.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {
// Every moment built by at() falls on this one day.
const QDate day(2024, 3, 14);

// Parses with milliseconds, so rows can sit 1 ms either side of a boundary.
QDateTime at(const QString &time)
{
    return QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
}
} // namespace

class ScheduleTimerTest : public QObject
{
    Q_OBJECT

private:
    // The time the clock reports, or its starting point while m_running is valid.
    QDateTime m_now;
    // While set, the clock runs on from m_now in real time.
    QElapsedTimer m_running;

    // The lambda captures this, so the timer sees later changes to m_now and m_running; every
    // timer here is a local that ends before the test object does.
    ScheduleTimer::Clock clock()
    {
        return [this] { return m_running.isValid() ? m_now.addMSecs(m_running.elapsed()) : m_now; };
    }

private Q_SLOTS:
    // Each test starts with a frozen clock; only a test that calls m_running.start() gets a
    // running one.
    void init() { m_running.invalidate(); }

    void window_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("on");
        // Over midnight: start excluded, end included.
        QTest::newRow("night, 23:00") << "22:00"
                                      << "07:00"
                                      << "23:00:00.000" << true;
        QTest::newRow("night, 06:59") << "22:00"
                                      << "07:00"
                                      << "06:59:00.000" << true;
        QTest::newRow("night, at the end") << "22:00"
                                           << "07:00"
                                           << "07:00:00.000" << true;
        QTest::newRow("night, just after the end") << "22:00"
                                                   << "07:00"
                                                   << "07:00:00.001" << false;
        QTest::newRow("night, at the start") << "22:00"
                                             << "07:00"
                                             << "22:00:00.000" << false;
        QTest::newRow("night, just after the start") << "22:00"
                                                     << "07:00"
                                                     << "22:00:00.001" << true;
        QTest::newRow("night, midday") << "22:00"
                                       << "07:00"
                                       << "12:00:00.000" << false;
        // A window that does not cross midnight: 12:00 is inside 09:00 to 17:00, and 08:59:59.999
        // is before it.
        QTest::newRow("day, inside") << "09:00"
                                     << "17:00"
                                     << "12:00:00.000" << true;
        QTest::newRow("day, before") << "09:00"
                                     << "17:00"
                                     << "08:59:59.999" << false;
        // Equal start and end give an empty window, which is off at any time of day.
        QTest::newRow("empty, at its time") << "22:00"
                                            << "22:00"
                                            << "22:00:00.000" << false;
        QTest::newRow("empty, later") << "22:00"
                                      << "22:00"
                                      << "23:00:00.000" << false;
        QTest::newRow("empty, earlier") << "22:00"
                                        << "22:00"
                                        << "10:00:00.000" << false;
    }
    void window()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, now);
        QFETCH(bool, on);
        m_now = at(now);
        ScheduleTimer timer(nullptr, clock());
        timer.setTimeInterval(QTime::fromString(start, QStringLiteral("HH:mm")), QTime::fromString(end, QStringLiteral("HH:mm")));
        // Before start() the timer reports off, even when now lies inside the window.
        QVERIFY(!timer.calcIsOnTimeInterval()); // inactive
        QSignalSpy changed(&timer, &ScheduleTimer::onTimeIntervalChanged);
        timer.start();
        QCOMPARE(timer.calcIsOnTimeInterval(), on);
        QCOMPARE(timer.isOnTimeInterval(), on);
        // start() emits the change signal only when the state goes from off to on; starting
        // outside the window emits nothing.
        QCOMPARE(changed.count(), on ? 1 : 0);

        // Stopping leaves the window.
        timer.stop();
        QVERIFY(!timer.isOnTimeInterval());
        // A stopped timer schedules no check, which is reported as -1.
        QCOMPARE(timer.nextCheckInterval(), -1);
    }

    // The window is 22:00 to 07:00, and each expected delay is the smaller of the time to the next
    // boundary and 300000 ms, plus 10. At 06:59 the end is 60000 ms away, giving 60010; at 12:00
    // the cap gives 300010; at 21:59:59.995 the start is 5 ms away, giving 15; exactly at 22:00 it
    // is 0 ms away, giving 10.
    void nextCheck_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("interval");
        QTest::newRow("a minute before the end") << "06:59:00.000" << 60010;
        QTest::newRow("far from both boundaries") << "12:00:00.000" << 300010;
        QTest::newRow("just before the start") << "21:59:59.995" << 15;
        QTest::newRow("at the start") << "22:00:00.000" << 10;
    }
    void nextCheck()
    {
        QFETCH(QString, now);
        QFETCH(int, interval);
        m_now = at(now);
        ScheduleTimer timer(nullptr, clock());
        timer.setTimeInterval(QTime(22, 0), QTime(7, 0));
        // Setting a window alone schedules nothing until start().
        QCOMPARE(timer.nextCheckInterval(), -1);
        timer.start();
        QCOMPARE(timer.nextCheckInterval(), interval);
    }

    void leavesTheWindowRightAfterItsEnd()
    {
        // The clock runs from 50 ms before the 07:00 end, so the scheduled check comes about 60 ms
        // later, just past the end; the 2000 ms wait leaves ample margin.
        m_now = at(QStringLiteral("06:59:59.950"));
        m_running.start();
        ScheduleTimer timer(nullptr, clock());
        timer.setTimeInterval(QTime(22, 0), QTime(7, 0));
        timer.start();
        QVERIFY(timer.isOnTimeInterval());
        QSignalSpy changed(&timer, &ScheduleTimer::onTimeIntervalChanged);
        QVERIFY(changed.wait(2000));
        // The signal carries the new state, false on leaving the window.
        QCOMPARE(changed.first().first().toBool(), false);
        // The check must run after 07:00 and not at it, because the end itself still counts as
        // inside.
        QVERIFY(clock()().time() > QTime(7, 0));
        // The next check waits for the coming start or at most the check interval.
        QCOMPARE(timer.nextCheckInterval(), 300010);
    }

    void invalidWindowIsNeverOnAndNeverChecked()
    {
        m_now = at(QStringLiteral("23:00:00.000"));
        ScheduleTimer timer(nullptr, clock());
        // QTime(25, 61) is not a valid time, so the whole window is invalid.
        timer.setTimeInterval(QTime(22, 0), QTime(25, 61));
        timer.start();
        QVERIFY(!timer.isOnTimeInterval());
        QCOMPARE(timer.nextCheckInterval(), -1);
        // A valid window afterwards is taken up at once.
        timer.setEndTime(QTime(7, 0));
        // setEndTime re-evaluates at once: 23:00 lies inside 22:00 to 07:00, so the state turns on
        // without another start().
        QVERIFY(timer.isOnTimeInterval());
    }

    void tooShortCheckIntervalIsRaised()
    {
        m_now = at(QStringLiteral("12:00:00.000"));
        ScheduleTimer timer(nullptr, clock());
        timer.setTimeInterval(QTime(22, 0), QTime(7, 0));
        timer.start();
        // The expected warning is declared before the call that emits it; QTest fails the test if
        // a declared message never appears.
        QTest::ignoreMessage(QtWarningMsg, "Schedule check interval -5 ms is too short, using 1000 ms!");
        timer.setDeltaInterval(-5);
        QCOMPARE(timer.deltaInterval(), 1000);
        // The raised value applies at once: at 12:00 both boundaries are hours away, so the next
        // check is 1000 + 10.
        QCOMPARE(timer.nextCheckInterval(), 1010);
    }
};

QTEST_GUILESS_MAIN(ScheduleTimerTest)
#include "tst_scheduletimer.moc"
