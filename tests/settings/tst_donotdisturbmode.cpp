/*
 * Tests DoNotDisturbMode with a fake clock, a fake session id and FakeOsd, which records the
 * on-screen messages the mode asks for over the bus. init gives each test an empty XDG_CONFIG_HOME
 * and reparses both shared configs, so Settings objects see only what that test stores. The clock
 * starts at 10:00 on one fixed day and stands still unless m_running is started. The tests cover
 * the enabling paths and their announcements, stored deadlines, the daily schedule, session-bound
 * enabling, inhibition by an application through the notification server, refused deadlines, a
 * corrupt configuration and a missing on-screen display.
 */
#include <donotdisturbmode.h>
#include <fakeosd.h>
#include <vesknotificationssettings.h>

#include <notificationmanager/server.h>

#include <KSharedConfig>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using VeskNotifications::Settings;

namespace {
// Every test time falls on this one day, so at() gives date-times that compare directly.
const QDate day(2024, 3, 14);
// The exact entries FakeOsd records for the off and on announcements; the tests compare call lists
// against them.
const QString offMessage = QStringLiteral("notifications-disabled-bell|Notifications Off");
const QString onMessage = QStringLiteral("notifications-bell|Notifications On");

QDateTime at(const QTime &time)
{
    return QDateTime(day, time);
}
} // namespace

class DoNotDisturbModeTest : public QObject
{
    Q_OBJECT

private:
    // The QScopedPointer lets init() replace the directory; reset deletes the previous one.
    QScopedPointer<QTemporaryDir> m_config;
    FakeOsd m_osd;
    QDateTime m_now;
    // While set, the clock runs on from m_now in real time.
    QElapsedTimer m_running;
    QString m_sessionId;

    // The mode calls back for the time and the session id. The lambdas read the members on each
    // call, so changing m_now or m_sessionId affects a mode that already exists. For example, with
    // m_now at 10:29:59.900 and m_running started 150 ms ago, the clock reads 10:30:00.050.
    DoNotDisturbMode::Context context()
    {
        return {[this] { return m_running.isValid() ? m_now.addMSecs(m_running.elapsed()) : m_now; }, [this] { return m_sessionId; }};
    }

    void useSchedule(Settings &settings, const QTime &start, const QTime &end)
    {
        settings.setUseTimeIntervalOnDoNotDisturbMode(true);
        settings.setTurnOnDoNotDisturbModeStartTime(start);
        settings.setTurnOnDoNotDisturbModeEndTime(end);
        // Saving lets a Settings object created later, after reparseConfigs, read the schedule.
        settings.save();
    }

    static void reparseConfigs()
    {
        // KSharedConfig caches what it has read. Reparsing after XDG_CONFIG_HOME changes, or after
        // another object saved, makes the next read use the files on disk.
        KSharedConfig::openConfig(QStringLiteral("vesknotificationsrc"))->reparseConfiguration();
        KSharedConfig::openConfig(QStringLiteral("plasmanotifyrc"))->reparseConfiguration();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_osd.start()); }

    void init()
    {
        // Each test starts with an empty configuration directory.
        m_config.reset(new QTemporaryDir);
        QVERIFY(m_config->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        reparseConfigs();
        m_now = at(QTime(10, 0));
        m_running.invalidate();
        m_sessionId = QStringLiteral("session-a");
        // missingDisplayOnlyWarns stops the fake display, so it is started again when its service
        // is gone.
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.osdService"))) {
            QVERIFY(m_osd.start());
        }
        m_osd.clear();
    }

    void eachEnablePathAnnouncesOnlyAChange_data()
    {
        QTest::addColumn<int>("path");
        QTest::newRow("permanent") << 0;
        QTest::newRow("until a deadline") << 1;
        QTest::newRow("until restart") << 2;
    }
    void eachEnablePathAnnouncesOnlyAChange()
    {
        // 0 is permanent, 1 is a deadline 30 minutes ahead and 2 is bound to the current session.
        QFETCH(int, path);
        Settings settings;
        DoNotDisturbMode mode(&settings, nullptr, context());
        QSignalSpy enabled(&mode, &DoNotDisturbMode::enabledChanged);
        const auto enable = [&] {
            switch (path) {
            case 0:
                mode.permanentEnable();
                break;
            case 1:
                mode.enableByUntil(at(QTime(10, 30)));
                break;
            default:
                mode.enableByCurrentSession();
                break;
            }
        };

        enable();
        QVERIFY(mode.isEnabled());
        QCOMPARE(enabled.count(), 1);
        QVERIFY(settings.notificationSoundsInhibited());
        QCOMPARE(m_osd.calls(), QStringList {offMessage});
        // Enabling an already enabled mode adds no message.
        enable();
        QCOMPARE(m_osd.calls(), QStringList {offMessage});

        mode.disable();
        QVERIFY(!mode.isEnabled());
        QVERIFY(!settings.notificationSoundsInhibited());
        QCOMPARE(m_osd.calls(), (QStringList {offMessage, onMessage}));
        mode.disable();
        QCOMPARE(m_osd.calls(), (QStringList {offMessage, onMessage}));

        // The quiet forms used for detected conditions.
        mode.permanentEnable(false);
        QVERIFY(mode.isEnabled());
        mode.disable(false);
        QVERIFY(!mode.isEnabled());
        QCOMPARE(m_osd.calls().size(), 2);
    }

    void deadlineIsStoredAndEndsTheMode()
    {
        {
            Settings settings;
            DoNotDisturbMode mode(&settings, nullptr, context());
            // 30 minutes from 10:00 is stored as 10:30. The check interval is the 1,800,000 ms
            // left plus a 100 ms margin.
            mode.enableByUntil(mode.currentDateTime().addMSecs(30 * 60 * 1000));
            QCOMPARE(settings.notificationsInhibitedUntil(), at(QTime(10, 30)));
            QVERIFY(mode.isEnabled());
            QCOMPARE(mode.untilCheckInterval(), 30 * 60 * 1000 + 100);
        }
        // Shortly before the deadline, a new start of the mode waits for it
        // and ends it 100 ms after it.
        reparseConfigs();
        // The new mode reads the stored 10:30 deadline. With 100 ms to go and the clock running,
        // it turns off about 200 ms later, well inside the 2000 ms wait.
        m_now = at(QTime(10, 29, 59, 900));
        m_running.start();
        Settings settings;
        DoNotDisturbMode mode(&settings, nullptr, context());
        QVERIFY(mode.isEnabled());
        QSignalSpy enabled(&mode, &DoNotDisturbMode::enabledChanged);
        QVERIFY(enabled.wait(2000));
        QCOMPARE(enabled.first().first().toBool(), false);
        QVERIFY(mode.currentDateTime() >= at(QTime(10, 30, 0, 100)));
        // -1 means no deadline is pending any more.
        QCOMPARE(mode.untilCheckInterval(), -1);
    }

    void scheduleCanBePausedAndRearmed()
    {
        // 23:00 lies inside a 22:00–07:00 window, which crosses midnight.
        m_now = at(QTime(23, 0));
        Settings settings;
        useSchedule(settings, QTime(22, 0), QTime(7, 0));
        DoNotDisturbMode mode(&settings, nullptr, context());
        QVERIFY(mode.isEnabled());
        QVERIFY(settings.notificationSoundsInhibited());

        // Nothing stored changes, so nothing is announced.
        mode.disable();
        QVERIFY(!mode.isEnabled());
        // Disabling inside the window pauses the schedule by stopping its timer.
        QVERIFY(!mode.scheduleTimer()->isActive());

        // Inside the window, permanentEnable rearms the schedule rather than storing a permanent
        // inhibition, and shows nothing.
        mode.permanentEnable();
        QVERIFY(mode.isEnabled());
        QVERIFY(mode.scheduleTimer()->isActive());
        QVERIFY(!settings.notificationsPermanentInhibited());
        QVERIFY(m_osd.calls().isEmpty());
    }

    void pausedScheduleResumesAfterItsWindow()
    {
        // This is 100 ms before the window ends, with the clock running. The paused schedule's
        // timer starts again by itself once 07:00 passes, and the mode stays off because it is now
        // outside the window.
        m_now = at(QTime(6, 59, 59, 900));
        m_running.start();
        Settings settings;
        useSchedule(settings, QTime(22, 0), QTime(7, 0));
        DoNotDisturbMode mode(&settings, nullptr, context());
        mode.disable();
        QVERIFY(!mode.scheduleTimer()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(mode.scheduleTimer()->isActive(), 2000);
        QVERIFY(!mode.isEnabled());
    }

    void permanentEnableOutsideTheScheduleWorks()
    {
        // Noon is outside the window, so enabling stores a permanent inhibition instead of
        // touching the schedule.
        m_now = at(QTime(12, 0));
        Settings settings;
        useSchedule(settings, QTime(22, 0), QTime(7, 0));
        DoNotDisturbMode mode(&settings, nullptr, context());
        QVERIFY(!mode.isEnabled());
        mode.permanentEnable(false);
        QVERIFY(mode.isEnabled());
        QVERIFY(settings.notificationsPermanentInhibited());
    }

    void scheduleFollowsTheSettings()
    {
        m_now = at(QTime(23, 0));
        Settings settings;
        DoNotDisturbMode mode(&settings, nullptr, context());
        QVERIFY(!mode.isEnabled());
        // The mode follows the Settings setters at once. Moving the start to 23:30 leaves 23:00
        // outside the window, and turning the interval off disables it even with the 22:00 start
        // restored.
        useSchedule(settings, QTime(22, 0), QTime(7, 0));
        QVERIFY(mode.isEnabled());
        settings.setTurnOnDoNotDisturbModeStartTime(QTime(23, 30));
        QVERIFY(!mode.isEnabled());
        settings.setUseTimeIntervalOnDoNotDisturbMode(false);
        settings.setTurnOnDoNotDisturbModeStartTime(QTime(22, 0));
        QVERIFY(!mode.isEnabled());
    }

    void sessionFormEndsWithAnotherSession()
    {
        {
            Settings settings;
            DoNotDisturbMode mode(&settings, nullptr, context());
            mode.enableByCurrentSession();
            QVERIFY(mode.isEnabled());
            QCOMPARE(settings.notificationsInhibitedBySessionId(), m_sessionId);
        }
        reparseConfigs();
        m_sessionId = QStringLiteral("session-b");
        Settings settings;
        DoNotDisturbMode mode(&settings, nullptr, context());
        // The new mode, under session-b, is not enabled by another session's id. It leaves the
        // stored id as it is, and dirtyMorvel() stays false because nothing was written.
        QVERIFY(!mode.isEnabled());
        QCOMPARE(settings.notificationsInhibitedBySessionId(), QStringLiteral("session-a"));
        QVERIFY(!settings.dirtyMorvel());
    }

    void processSessionIdIsStableAndNotEmpty()
    {
        QVERIFY(!DoNotDisturbMode::processSessionId().isEmpty());
        QCOMPARE(DoNotDisturbMode::processSessionId(), DoNotDisturbMode::processSessionId());
    }

    void applicationInhibitionIsNotTouched()
    {
        // An application inhibits through the notification server, from a
        // connection of its own that stays on the bus.
        QVERIFY(NotificationManager::Server::self().init());
        const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        const QString applicationConnection = QStringLiteral("inhibiting-application");
        {
            // This is a named connection, so it stays on the bus after the object leaves scope,
            // until disconnectFromBus is called.
            QDBusConnection application = QDBusConnection::connectToBus(address, applicationConnection);
            QDBusMessage inhibit = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                                  QStringLiteral("/org/freedesktop/Notifications"),
                                                                  QStringLiteral("org.freedesktop.Notifications"),
                                                                  QStringLiteral("Inhibit"));
            inhibit << QStringLiteral("org.test.app") << QStringLiteral("testing") << QVariantMap();
            QDBusPendingCall pending = application.asyncCall(inhibit);
            QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 5000);
            QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
        }

        Settings settings;
        // Left over from earlier: a passed deadline and an earlier run's id.
        settings.setNotificationsInhibitedUntil(QDateTime(QDate(2020, 1, 1), QTime(10, 0)));
        settings.setNotificationsInhibitedBySessionId(QStringLiteral("an-earlier-run"));
        settings.save();
        DoNotDisturbMode mode(&settings, nullptr, context());
        // The application's inhibition enables the mode. disable() cannot end it and shows
        // nothing, but it does clear the stale deadline and session id.
        QTRY_VERIFY_WITH_TIMEOUT(mode.isEnabled(), 5000);
        mode.disable();
        QVERIFY(mode.isEnabled());
        QVERIFY(m_osd.calls().isEmpty());
        QVERIFY(!settings.notificationsInhibitedUntil().isValid());
        QVERIFY(settings.notificationsInhibitedBySessionId().isEmpty());
        // The inhibition ends when the application leaves the bus.
        QDBusConnection::disconnectFromBus(applicationConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!mode.isEnabled(), 5000);
    }

    void badDeadlinesAreRefused_data()
    {
        QTest::addColumn<QDateTime>("until");
        QTest::addColumn<QString>("message");
        // An invalid deadline, one in the past, and one equal to the 10:00 clock are all refused:
        // a deadline must be strictly later than now.
        QTest::newRow("invalid") << QDateTime() << "that is not in the future";
        QTest::newRow("past") << at(QTime(9, 0)) << "that is not in the future";
        QTest::newRow("now") << at(QTime(10, 0)) << "that is not in the future";
        QTest::newRow("far future") << QDateTime(QDate(9999, 12, 31), QTime(23, 59)) << "too far in the future";
    }
    void badDeadlinesAreRefused()
    {
        QFETCH(QDateTime, until);
        QFETCH(QString, message);
        Settings settings;
        DoNotDisturbMode mode(&settings, nullptr, context());
        // The expected warning is the fixed prefix followed by the row's reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Ignoring a do-not-disturb deadline ") + message));
        mode.enableByUntil(until);
        QVERIFY(!mode.isEnabled());
        QVERIFY(!settings.notificationsInhibitedUntil().isValid());
        QVERIFY(m_osd.calls().isEmpty());
    }

    void farStoredDeadlineWaitsAtMostADay()
    {
        // A deadline saved by another program is taken as it is, and waited
        // for a day at a time.
        Settings settings;
        settings.setNotificationsInhibitedUntil(QDateTime(QDate(9999, 12, 31), QTime(23, 59)));
        settings.save();
        DoNotDisturbMode mode(&settings, nullptr, context());
        QVERIFY(mode.isEnabled());
        // A far deadline is checked every 24 hours, that is 86,400,000 ms, not scheduled in one
        // interval.
        QCOMPARE(mode.untilCheckInterval(), 24 * 60 * 60 * 1000);
    }

    void corruptStoredScheduleIsHarmless()
    {
        QFile file(m_config->path() + QStringLiteral("/vesknotificationsrc"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Garbage values: a non-boolean flag, an out-of-range time and stray bytes.
        file.write("[DoNotDisturb]\nUseTimeInterval=maybe\nTimeIntervalStart=25:99\nTimeIntervalEnd=\\x00garbage\n");
        file.close();
        reparseConfigs();
        m_now = at(QTime(23, 0));
        Settings settings;
        DoNotDisturbMode mode(&settings, nullptr, context());
        // Unreadable values read as their defaults: the schedule is off.
        QVERIFY(!mode.isEnabled());
        QVERIFY(!mode.scheduleTimer()->isActive());
        // The unreadable start time falls back to the 22:00 default.
        QCOMPARE(mode.scheduleTimer()->startTime(), QTime(22, 0));
    }

    void missingDisplayOnlyWarns()
    {
        // With the display service gone, enabling must still succeed within a second and only
        // warn.
        m_osd.stop();
        Settings settings;
        DoNotDisturbMode mode(&settings, nullptr, context());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to show the on-screen message: .+!$")));
        QElapsedTimer elapsed;
        elapsed.start();
        mode.permanentEnable();
        QVERIFY(elapsed.elapsed() < 1000);
        QVERIFY(mode.isEnabled());
        // The wait lets a late failure report arrive while the expected warning is still allowed.
        QTest::qWait(500);
    }
};

QTEST_MAIN(DoNotDisturbModeTest)
#include "tst_donotdisturbmode.moc"
