/*
 * Checks when the real program shows pop-ups and what sounds it asks for. Each test starts the
 * program through the fixture with setting lines, sends notifications through the client, and
 * waits until the number of visible pop-ups settles with atRest. Do-not-disturb is turned on
 * through a second run that shares the program's environment. The locked screen comes from a fake
 * screen saver that the program asks at start and then follows; the checks cover the pop-up's
 * place, its close button and the theme's LockerOnTopList. Sounds are read from a record file
 * named by VESK_SOUND_RECORD_FILE, one line per request.
 */
#include "fakeosd.h"
#include "fakescreensaver.h"
#include "popupfixture.h"
#include "popuplayout.h"
#include "testfiles.h"

#include <KConfig>
#include <KConfigGroup>

#include <QTest>

namespace {
// Long enough for a pop-up that was going to appear to have appeared.
const int settleMs = 1500;
// Lets the program take in a change of the screen saver's state that
// arrived over another bus connection before a notification's.
const int lockSettleMs = 500;

// Desktop entry names, installed by the tests that need them.
const QString chatEntry = QStringLiteral("org.vesk.test.chat");
const QString quietEntry = QStringLiteral("org.vesk.test.quiet");
// The line recorded for a notification without sound hints; sound appends it for the marker
// notification.
const QString defaultSound = QStringLiteral("type\t13\t1\town");

// A short, silent, valid WAV file.
QByteArray silentWave()
{
    // 800 samples at 8000 Hz make one tenth of a second, which is 1600 bytes of 16-bit data.
    const quint32 samples = 800;
    QByteArray data;
    // Writes the lowest byte first, the little-endian order that WAV uses.
    auto put32 = [&data](quint32 value) {
        for (int i = 0; i < 4; ++i) {
            data.append(char((value >> (8 * i)) & 0xff));
        }
    };
    auto put16 = [&data](quint16 value) {
        data.append(char(value & 0xff));
        data.append(char(value >> 8));
    };
    data.append("RIFF");
    // The RIFF size counts everything after this field: 36 header bytes plus the data, here 36 +
    // 1600 = 1636.
    put32(36 + samples * 2);
    data.append("WAVEfmt ");
    // The format chunk of plain PCM is 16 bytes long.
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    // Rate, byte rate and block size must agree: 8000 samples a second times 2 bytes gives 16000,
    // and one mono 16-bit sample is 2 bytes.
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    data.append("data");
    put32(samples * 2);
    // Zero bytes are silence in signed 16-bit PCM.
    data.append(QByteArray(int(samples * 2), '\0'));
    return data;
}
} // namespace

// When the real program shows pop-ups at all, and what it lets be heard: in
// do-not-disturb mode, on the locked screen, and the sounds of notifications.
class PopupConditionsTest : public QObject, public PopupFixture
{
    Q_OBJECT

private:
    bool permanentlyInhibited() const
    {
        KConfig config(program->configFolder() + QStringLiteral("/vesknotificationsrc"), KConfig::SimpleConfig);
        return config.group("DoNotDisturb").readEntry("PermanentInhibited", false);
    }

    // Whether a pop-up sits next to the corner of `column` and `row`.
    bool isAt(const QRect &popup, const QString &column, const QString &row) const
    {
        // The column is checked through the layout helper, and the row by the exact y that edgeY
        // gives for this height.
        return PopupLayout::isInColumn(available, column, popup) && popup.y() == PopupLayout::edgeY(available, row, popup.height());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(setUpCase()); }
    void init() { QVERIFY2(setUp(), qPrintable(found)); }
    void cleanup() { QVERIFY(tearDown()); }

    // In do-not-disturb mode only critical notifications get a pop-up.
    void doNotDisturbLetsOnlyCriticalThrough()
    {
        FakeOsd osd;
        QVERIFY(osd.start());
        QVERIFY(start({QStringLiteral("popupTimeout=60000")}));
        ProgramRunner second;
        // The copied environment points the second run at the same bus and the same configuration.
        second.environment() = program->environment();
        QCOMPARE(second.run({QStringLiteral("--onDoNotDisturbMode")}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(permanentlyInhibited(), 5000);

        QVERIFY(client->notify(message(QStringLiteral("Quiet"), QStringLiteral("Normal"))));
        NotificationClient::Message critical = message(QStringLiteral("Quiet"), QStringLiteral("Critical"));
        // Urgency 2 is critical in the freedesktop notification specification, which types the
        // hint as a byte.
        critical.hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
        const uint criticalId = client->notify(critical);
        QVERIFY(criticalId);
        // Both notifications were sent, and only one pop-up may remain after the settle time.
        QVERIFY2(atRest(1, nullptr, settleMs), qPrintable(found));
        // The one shown is the critical one.
        QVERIFY(client->close(criticalId));
        QVERIFY2(atRest(0), qPrintable(QStringLiteral("closing the critical notification should take away the pop-up; ") + found));
        osd.stop();
    }

    void lockedScreen_data()
    {
        QTest::addColumn<bool>("lockedAtStart");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("withTheme");
        // "none", "lock" (top right, the lock screen's place) or "normal" (bottom left).
        QTest::addColumn<QString>("expected");

        const QString showInLock = QStringLiteral("showPopupsInLockScreen=true");
        QTest::newRow("hidden by default") << false << QStringList() << true << "none";
        QTest::newRow("locked at start, hidden by default") << true << QStringList() << true << "none";
        QTest::newRow("shown over the locker") << false << QStringList {showInLock} << true << "lock";
        QTest::newRow("locked at start, shown over the locker") << true << QStringList {showInLock} << true << "lock";
        // The per-application Always policy shows pop-ups over the locker even without the global
        // setting.
        QTest::newRow("application always shown") << false << QStringList {QStringLiteral("appLockScreenPolicy:%1=Always").arg(chatEntry)} << true << "lock";
        QTest::newRow("application never shown") << false << QStringList {showInLock, QStringLiteral("appLockScreenPolicy:%1=Never").arg(chatEntry)} << true
                                                 << "none";
        // The program cannot list itself among the programs shown over the
        // locker: it says so at start, and still follows the lock, so the
        // locked screen's rules and place apply.
        QTest::newRow("locker list not writable") << false << QStringList {showInLock} << false << "lock";
    }

    void lockedScreen()
    {
        QFETCH(bool, lockedAtStart);
        QFETCH(QStringList, settings);
        QFETCH(bool, withTheme);
        QFETCH(QString, expected);

        QVERIFY(program->installDesktopEntry(chatEntry, QStringLiteral("Vesk Chat")));
        // Without a theme file, the program cannot add itself to the locker list; the last row
        // checks this through the warning.
        if (withTheme) {
            QVERIFY(program->writeTheme("[Variables]\nTaskbarColor=#f5f5f5\n"));
        }
        FakeScreenSaver screenSaver;
        // The fake starts in the row's locked state, so the program finds it already locked when
        // it asks.
        QVERIFY(screenSaver.start(lockedAtStart));
        QVERIFY(start(settings << QStringLiteral("popupPosition=BottomLeft") << QStringLiteral("popupTimeout=60000")));
        // Waiting for the program's first question makes sure a later change of state reaches a
        // program that already follows it.
        QVERIFY2(screenSaver.waitForGetActiveCalls(1, 5000), "the program should ask the screen saver whether it is active");
        if (!lockedAtStart) {
            // Rows locked at start need no change here.
            QVERIFY(screenSaver.setActive(true));
        }
        QTest::qWait(lockSettleMs);

        NotificationClient::Message locked = message(QStringLiteral("Chat"), QStringLiteral("While locked"));
        locked.hints.insert(QStringLiteral("desktop-entry"), chatEntry);
        const uint lockedId = client->notify(locked);
        QVERIFY(lockedId);
        Windows shown;
        // No pop-up can only be shown by waiting the full settle time.
        if (expected == QLatin1String("none")) {
            QVERIFY2(atRest(0, &shown, settleMs), qPrintable(found));
        } else {
            QVERIFY2(atRest(1, &shown), qPrintable(found));
            const bool overLocker = expected == QLatin1String("lock");
            QVERIFY2(isAt(shown.first().geometry,
                          overLocker ? QStringLiteral("right") : QStringLiteral("left"),
                          overLocker ? QStringLiteral("top") : QStringLiteral("bottom")),
                     qPrintable(QStringLiteral("expected at the %1: %2")
                                    .arg(overLocker ? QStringLiteral("locked screen's place (top right)") : QStringLiteral("normal place (bottom left)"),
                                         PopupWindows::describe(shown))));
        }
        if (expected == QLatin1String("lock")) {
            QVERIFY2(!showsCloseButton(shown.first()), "a pop-up over the locker has no close button");
        }
        // The program must have put its name into the colon-separated list of the theme file.
        if (withTheme && expected == QLatin1String("lock")) {
            KConfig theme(program->themeFileName(), KConfig::SimpleConfig);
            QVERIFY(theme.group("Variables").readEntry("LockerOnTopList", QString()).split(QLatin1Char(':')).contains(QStringLiteral("vesk-notifications")));
        }

        // Unlocked, a new notification follows the normal rules again.
        QVERIFY(client->close(lockedId));
        QVERIFY2(atRest(0), qPrintable(found));
        QVERIFY(screenSaver.setActive(false));
        QTest::qWait(lockSettleMs);
        QVERIFY(client->notify(message(QStringLiteral("Chat"), QStringLiteral("After unlocking"))));
        QVERIFY2(atRest(1, &shown), qPrintable(found));
        QVERIFY2(isAt(shown.first().geometry, QStringLiteral("left"), QStringLiteral("bottom")), qPrintable(PopupWindows::describe(shown)));
        QVERIFY2(showsCloseButton(shown.first()), "an unlocked pop-up has its close button");

        // The warning is read after the program has stopped.
        QVERIFY(program->stop());
        if (!withTheme) {
            QVERIFY2(program->standardError().contains(QStringLiteral("Show popups on lock screen is not supported!")), qPrintable(program->standardError()));
        }
    }

    void sound_data()
    {
        QTest::addColumn<QVariantMap>("hints");
        QTest::addColumn<bool>("quietApplication");
        // "@FILE@" stands for the sound file of the test.
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("theme sound by name") << QVariantMap {{QStringLiteral("sound-name"), QStringLiteral("message-new-email")}} << false
                                             << QStringList {QStringLiteral("name\tmessage-new-email\t1\town")};
        QTest::newRow("sound file") << QVariantMap {{QStringLiteral("sound-file"), QStringLiteral("@FILE@")}} << false
                                    << QStringList {QStringLiteral("path\t@FILE@\t1\town")};
        QTest::newRow("no sound hints") << QVariantMap() << false << QStringList {defaultSound};
        QTest::newRow("sound suppressed") << QVariantMap {{QStringLiteral("suppress-sound"), true}} << false << QStringList();
        QTest::newRow("suppressed over a name") << QVariantMap {{QStringLiteral("sound-name"), QStringLiteral("message-new-email")},
                                                                {QStringLiteral("suppress-sound"), true}}
                                                << false << QStringList();
        QTest::newRow("application without sounds") << QVariantMap() << true << QStringList();
    }

    // Each notification asks the sound player once, as its hints say; a
    // notification of another application follows as a marker, so that a
    // sound that should not be there cannot hide behind a short wait.
    void sound()
    {
        QFETCH(QVariantMap, hints);
        QFETCH(bool, quietApplication);
        QFETCH(QStringList, expected);

        // Written before start, in the home folder the fixture gives the program.
        const QString soundFile = program->homeFolder() + QStringLiteral("/bell.wav");
        QVERIFY(writeFile(soundFile, silentWave()));
        for (auto it = hints.begin(); it != hints.end(); ++it) {
            // Compared as text: QVariant would take any text for a true boolean.
            if (it.value().userType() == QMetaType::QString && it.value().toString() == QLatin1String("@FILE@")) {
                it.value() = soundFile;
            }
        }
        // The expected lines get the same path, so that both sides compare as written.
        expected.replaceInStrings(QStringLiteral("@FILE@"), soundFile);

        QStringList settings {QStringLiteral("popupTimeout=60000")};
        if (quietApplication) {
            QVERIFY(program->installDesktopEntry(quietEntry, QStringLiteral("Vesk Quiet")));
            hints.insert(QStringLiteral("desktop-entry"), quietEntry);
            // Pop-ups stay on for this application and only their sound is off, so atRest(2) still
            // holds.
            settings << QStringLiteral("appBehavior:%1=ShowPopups|ShowInHistory|ShowBadges|DisablePopupPlaySound").arg(quietEntry);
        }
        const QString record = program->homeFolder() + QStringLiteral("/sounds");
        // Set before start, so the program takes it up.
        program->environment().insert(QStringLiteral("VESK_SOUND_RECORD_FILE"), record);
        QVERIFY(start(settings));

        NotificationClient::Message sounding = message(QStringLiteral("Sounds"), QStringLiteral("Listen"));
        sounding.hints = hints;
        QVERIFY(client->notify(sounding));
        QVERIFY(client->notify(message(QStringLiteral("Marker"), QStringLiteral("Marker"))));
        QVERIFY2(atRest(2), qPrintable(found));

        // The marker adds its own default sound line, so the wait below also covers the marker.
        expected << defaultSound;
        auto lines = [&record] { return QString::fromUtf8(readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
        // Waits for at least as many lines as expected; any extra line then shows in the
        // comparison.
        QTRY_VERIFY2_WITH_TIMEOUT(lines().size() >= expected.size(),
                                  qPrintable(QStringLiteral("the sound player recorded %1 of %2 requests: [%3]")
                                                 .arg(lines().size())
                                                 .arg(expected.size())
                                                 .arg(lines().join(QStringLiteral("; ")))),
                                  5000);
        // The extra pause catches late requests that should not be there.
        QTest::qWait(300);
        QStringList recorded = lines();
        // Both sides are sorted, since the order of the two requests is not checked.
        recorded.sort();
        expected.sort();
        // Joined, so that a difference shows the requests themselves.
        QCOMPARE(recorded.join(QStringLiteral(" | ")), expected.join(QStringLiteral(" | ")));
    }
};

QTEST_GUILESS_MAIN(PopupConditionsTest)
#include "tst_popupconditions.moc"
