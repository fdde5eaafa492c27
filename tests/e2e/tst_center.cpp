#include "popupfixture.h"

#include <QRegularExpression>
#include <QTest>

namespace {
const QString centerTitle = QStringLiteral("Vesk Notification Center");

struct ScreenWindow
{
    unsigned long id = 0;
    QRect geometry; // on the root window
};

// The session's tray: trayer's panel window on this display, or an empty string.
QString trayPanel()
{
    const QString tree = X11Tools::run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    return QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"panel\": \\(\"panel\" \"trayer\"\\)")).match(tree).captured(1);
}

// The program's icon in the session's tray: the window the tray embedded,
// named after the program.
ScreenWindow trayIconWindow()
{
    const QString panel = trayPanel();
    if (panel.isEmpty()) {
        return {};
    }
    const QString tree = X11Tools::run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel});
    const QRegularExpression line(QStringLiteral("(0x[0-9a-f]+) \"vesk-notifications\": \\(\"vesk-notifications\" "
                                                 "\"vesk-notifications\"\\)\\s+(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    const QRegularExpressionMatch match = line.match(tree);
    if (!match.hasMatch()) {
        return {};
    }
    return {match.captured(1).toULong(nullptr, 16),
            QRect(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(), match.captured(3).toInt())};
}

// Where the center's window is on the screen; a null rectangle while it is not shown.
QRect centerGeometry()
{
    const unsigned long window = X11Tools::findWindow(centerTitle);
    if (!X11Tools::isViewable(window)) {
        return QRect();
    }
    const QString info = X11Tools::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto field = [&info](const char *name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}
} // namespace

// The notification center of the real program, driven as a user drives it:
// through the tray icon and the window's buttons, with notifications sent
// by applications over the bus.
class CenterTest : public QObject, public PopupFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(setUpCase()); }
    void init() { QVERIFY2(setUp(), qPrintable(found)); }
    void cleanup() { QVERIFY(tearDown()); }

    // The tray icon shows how many notifications arrived unread: a badge of
    // 1 to 9, then one picture for more. Opening the center reads them, and
    // while it is open nothing pops up or counts as unread.
    void trayIconCountsUnread()
    {
        // Pop-ups away from the tray: a pop-up over the icon would be read as its picture.
        QVERIFY(start({QStringLiteral("popupPosition=BottomLeft")}));
        QTRY_VERIFY_WITH_TIMEOUT(trayIconWindow().id != 0, 5000);
        const QImage plain = stableTrayPicture();
        QVERIFY(!plain.isNull());

        QVector<QImage> badges;
        QImage previous = plain;
        for (int count = 1; count <= 11; ++count) {
            QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("Unread %1").arg(count)));
            if (count <= 10) {
                QTRY_VERIFY2_WITH_TIMEOUT(trayPicture() != previous, qPrintable(QStringLiteral("no new badge for %1 unread").arg(count)), 5000);
                previous = stableTrayPicture();
                QVERIFY2(!badges.contains(previous) && previous != plain, qPrintable(QStringLiteral("the badge for %1 unread is not its own").arg(count)));
                badges.append(previous);
            } else {
                // Ten and more share the last badge.
                const QImage now = stableTrayPicture();
                if (now != badges.last()) {
                    now.save(QStringLiteral("/tmp/tray-11.png"));
                    badges.last().save(QStringLiteral("/tmp/tray-10.png"));
                }
                QVERIFY(now == badges.last());
            }
        }

        QVERIFY(clickTrayIcon());
        QTRY_VERIFY_WITH_TIMEOUT(centerGeometry().isValid(), 5000);
        if (!QTest::qWaitFor([&] { return trayPicture() == plain; }, 5000)) {
            trayPicture().save(QStringLiteral("/tmp/tray-open.png"));
            plain.save(QStringLiteral("/tmp/tray-plain.png"));
            QFAIL("opening the center did not reset the badge");
        }
        // The open center shows every notification itself: the pop-ups go.
        QVERIFY2(atRest(0), qPrintable(found));

        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("Read at once")));
        QTest::qWait(settleMs);
        QVERIFY2(popups.list().isEmpty(), "a pop-up appeared while the center was open");
        QCOMPARE(trayPicture(), plain);

        QVERIFY(clickTrayIcon());
        QTRY_VERIFY_WITH_TIMEOUT(!centerGeometry().isValid(), 5000);
        QCOMPARE(trayPicture(), plain);
    }

    // "Clear all" closes every notification for its sender; with nothing left
    // the center closes itself.
    void clearAll()
    {
        QVERIFY(start({}));
        QVector<uint> ids;
        ids << client->notify(QStringLiteral("Mail"), QStringLiteral("One"));
        for (int i = 0; i < 6; ++i) {
            ids << client->notify(QStringLiteral("Chat"), QStringLiteral("Chat %1").arg(i));
        }
        QVERIFY(!ids.contains(0u));
        QVERIFY(showCenter());
        QTRY_VERIFY_WITH_TIMEOUT(centerGeometry().isValid(), 5000);
        QTest::qWait(300);

        QVERIFY(X11Tools::clickAt(clearButtonPoint().x(), clearButtonPoint().y()));
        for (uint id : qAsConst(ids)) {
            QVERIFY2(client->waitForEvent(NotificationClient::closed(id, 2), 5000), qPrintable(client->events().join(QLatin1Char(','))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!centerGeometry().isValid(), 5000);
    }

    // Opening an application's group and clearing it closes only its
    // notifications; the center stays open with the rest.
    void clearGroup()
    {
        QVERIFY(start({}));
        const uint other = client->notify(QStringLiteral("Mail"), QStringLiteral("Stays"));
        QVector<uint> group;
        for (int i = 0; i < 6; ++i) {
            group << client->notify(QStringLiteral("Chat"), QStringLiteral("Chat %1").arg(i));
        }
        QVERIFY(other != 0 && !group.contains(0u));
        QVERIFY(showCenter());
        QTRY_VERIFY_WITH_TIMEOUT(centerGeometry().isValid(), 5000);
        QTest::qWait(300);

        // The newest row, the group, is the first card; a click on its body opens it.
        const QRect center = centerGeometry();
        QVERIFY(X11Tools::clickAt(center.center().x(), center.top() + firstCardOffset));
        QTest::qWait(300);
        QVERIFY(X11Tools::clickAt(clearButtonPoint().x(), clearButtonPoint().y()));
        for (uint id : qAsConst(group)) {
            QVERIFY2(client->waitForEvent(NotificationClient::closed(id, 2), 5000), qPrintable(client->events().join(QLatin1Char(','))));
        }
        QTest::qWait(settleMs);
        QVERIFY(client->events(other).isEmpty());
        QVERIFY(centerGeometry().isValid());
    }

    // A panel restart takes the tray away; the icon docks again when a tray
    // comes back.
    void trayComesBack()
    {
        QVERIFY(start({}));
        QTRY_VERIFY_WITH_TIMEOUT(trayIconWindow().id != 0, 5000);
        // The session's own tray: the one on this display.
        const QString panelId = trayPanel();
        QVERIFY(!panelId.isEmpty());
        const QString trayerPid =
            X11Tools::run(QStringLiteral("xprop"), {QStringLiteral("-id"), panelId, QStringLiteral("_NET_WM_PID")}).section(QLatin1Char('='), 1).trimmed();
        QVERIFY2(trayerPid.toInt() > 0, qPrintable(trayerPid));
        const QStringList trayerArguments =
            X11Tools::run(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("args="), QStringLiteral("-p"), trayerPid})
                .trimmed()
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(trayerArguments.size() > 1);
        X11Tools::run(QStringLiteral("kill"), {trayerPid});
        QTRY_VERIFY_WITH_TIMEOUT(trayIconWindow().id == 0, 5000);
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("While the tray is gone")));

        // The new tray serves the rest of the session and ends with its display.
        QProcess trayer;
        trayer.setProgram(trayerArguments.first());
        trayer.setArguments(trayerArguments.mid(1));
        trayer.setStandardOutputFile(QProcess::nullDevice());
        trayer.setStandardErrorFile(QProcess::nullDevice());
        QVERIFY(trayer.startDetached());
        QTRY_VERIFY_WITH_TIMEOUT(trayIconWindow().id != 0, 10000);
        QVERIFY(clickTrayIcon());
        QTRY_VERIFY_WITH_TIMEOUT(centerGeometry().isValid(), 5000);
    }

private:
    // The first card of the list, below the buttons and the header.
    static constexpr int firstCardOffset = 130;
    static constexpr int settleMs = 1000;

    // The session's tray is at the top, so the buttons are at the top of
    // the center; "Clear all" is the first of them.
    QPoint clearButtonPoint() const
    {
        const QRect center = centerGeometry();
        return QPoint(center.left() + 30, center.top() + 25);
    }

    // Asks the running center to show itself, as a second start does.
    bool showCenter()
    {
        ProgramRunner second;
        second.environment() = program->environment();
        return second.run({QStringLiteral("--show")}) == 0;
    }

    QImage trayPicture()
    {
        const ScreenWindow icon = trayIconWindow();
        return icon.id ? popups.grab(icon.id, QRect(QPoint(0, 0), icon.geometry.size())) : QImage();
    }

    // The tray picture once it stopped changing.
    QImage stableTrayPicture()
    {
        QImage last = trayPicture();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100);
            const QImage now = trayPicture();
            if (now == last) {
                return now;
            }
            last = now;
        }
        return last;
    }

    bool clickTrayIcon()
    {
        const ScreenWindow icon = trayIconWindow();
        return icon.id && X11Tools::clickAt(icon.geometry.center().x(), icon.geometry.center().y());
    }
};

QTEST_MAIN(CenterTest)
#include "tst_center.moc"
