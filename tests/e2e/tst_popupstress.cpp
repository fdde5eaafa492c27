#include "popupfixture.h"

#include <xwindows.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage notifyCall(const QString &application, uint replacesId, const QString &summary, const QStringList &actions = {}, const QVariantMap &hints = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(notificationsName, notificationsPath, notificationsName, QStringLiteral("Notify"));
    call << application << replacesId << QString() << summary << QStringLiteral("Body of %1").arg(summary) << actions << hints << int(-1);
    return call;
}

// Sends calls made by `make(i)`, i from 0 to count - 1, with `inFlight` of
// them waiting for their replies at any time; gives the number answered
// without an error. Every `probeEvery` calls it checks, from a call of its
// own, that the program still answers within `probeLimitMs`; the slowest
// probe goes to `slowestProbeMs`.
int flood(int count, int inFlight, const std::function<QDBusMessage(int)> &make, int probeEvery, qint64 *slowestProbeMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    int sent = 0;
    int answered = 0;
    int pending = 0;
    *slowestProbeMs = 0;
    QEventLoop loop;
    std::function<void()> sendNext = [&] {
        while (pending < inFlight && sent < count) {
            if (probeEvery > 0 && sent > 0 && sent % probeEvery == 0) {
                QElapsedTimer probe;
                probe.start();
                const QDBusMessage reply =
                    bus.call(QDBusMessage::createMethodCall(notificationsName, notificationsPath, notificationsName, QStringLiteral("GetServerInformation")),
                             QDBus::Block,
                             10000);
                *slowestProbeMs = qMax(*slowestProbeMs, reply.type() == QDBusMessage::ReplyMessage ? probe.elapsed() : qint64(10000));
            }
            auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(make(sent), 20000));
            ++sent;
            ++pending;
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&](QDBusPendingCallWatcher *call) {
                if (!call->isError()) {
                    ++answered;
                }
                --pending;
                call->deleteLater();
                if (sent == count && pending == 0) {
                    loop.quit();
                } else {
                    sendNext();
                }
            });
        }
    };
    sendNext();
    if (sent < count || pending > 0) {
        loop.exec();
    }
    return answered;
}

long residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
        }
    }
    return -1;
}

// A 4000 x 4000 picture as the "image-data" hint carries it.
QVariant hugeImageHint()
{
    QImage image(4000, 4000, QImage::Format_RGBA8888);
    image.fill(QColor(40, 120, 200));
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
    argument.endStructure();
    return QVariant::fromValue(argument);
}
} // namespace

// The pop-ups of the real program under loads and inputs no application
// should send: the program keeps answering, its memory stays bounded, and the
// pop-ups stay within their limits and recover when the screen changes.
class PopupStressTest : public QObject, public PopupFixture
{
    Q_OBJECT

    qint64 programPid() { return program->runner().process().processId(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(setUpCase()); }
    void init() { QVERIFY2(setUp(), qPrintable(found)); }
    void cleanup() { QVERIFY(tearDown()); }

    void floodFromOneSender()
    {
        QVERIFY(start({QStringLiteral("popupTimeout=60000")}));
        const int count = 100000;
        qint64 slowest = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        const int answered = flood(
            count, 64, [](int i) { return notifyCall(QStringLiteral("Flood"), 0, QStringLiteral("Flood %1").arg(i)); }, 5000, &slowest);
        qInfo("%d calls in %lld ms, slowest probe %lld ms, %ld MiB resident", count, elapsed.elapsed(), slowest, residentMiB(programPid()));
        QCOMPARE(answered, count);
        QVERIFY2(slowest < 2000, qPrintable(QStringLiteral("a probe waited %1 ms").arg(slowest)));
        // The store keeps the newest thousand notifications, one application
        // has at most five pop-ups.
        const long resident = residentMiB(programPid());
        QVERIFY2(resident > 0 && resident < 250, qPrintable(QStringLiteral("%1 MiB resident").arg(resident)));
        // The replies come before the model has taken in the backlog, and the
        // store closes its older half (with their pop-ups) as it fills: the
        // pop-ups settle some seconds later, one to five of them.
        Windows shown = popups.list();
        QElapsedTimer waited;
        waited.start();
        QElapsedTimer quiet;
        quiet.start();
        while (waited.elapsed() < 30000 && quiet.elapsed() < 1000) {
            QTest::qWait(100);
            const Windows now = popups.list();
            if (now != shown) {
                shown = now;
                quiet.restart();
            }
        }
        QVERIFY2(quiet.elapsed() >= 1000, qPrintable(QStringLiteral("the pop-ups did not settle: ") + PopupWindows::describe(shown)));
        QVERIFY2(!shown.isEmpty() && shown.size() <= 5, qPrintable(QStringLiteral("expected one to five pop-ups, found: ") + PopupWindows::describe(shown)));
    }

    void replacedAndUpdatedManyTimesASecond()
    {
        QVERIFY(start({QStringLiteral("popupTimeout=60000")}));
        const uint id = client->notify(message(QStringLiteral("Replaced"), QStringLiteral("Version 0")));
        QVERIFY(id != 0);
        // A job reporting progress a thousand times a second meanwhile.
        QProcess job;
        job.start(QStringLiteral(VESK_TEST_HELPERS_DIR "/job-client"),
                  {QStringLiteral("--app"),
                   QStringLiteral("Copier"),
                   QStringLiteral("--steps"),
                   QStringLiteral("3000"),
                   QStringLiteral("--interval"),
                   QStringLiteral("1"),
                   QStringLiteral("--hold"),
                   QStringLiteral("8000")});
        QVERIFY(job.waitForStarted(5000));
        qint64 slowest = 0;
        const int answered = flood(
            2000, 4, [id](int i) { return notifyCall(QStringLiteral("Replaced"), id, QStringLiteral("Version %1").arg(i + 1)); }, 200, &slowest);
        QCOMPARE(answered, 2000);
        QVERIFY2(slowest < 1000, qPrintable(QStringLiteral("a probe waited %1 ms").arg(slowest)));
        // One pop-up for the replaced notification, one for the job.
        QVERIFY2(atRest(2, nullptr, 600), qPrintable(found));
        job.kill();
        job.waitForFinished(5000);
    }

    void hugeInputs()
    {
        QVERIFY(start({QStringLiteral("popupTimeout=60000")}));
        QStringList actions;
        for (int i = 0; i < 50; ++i) {
            actions << QStringLiteral("action%1").arg(i) << QStringLiteral("Action %1").arg(i);
        }
        QDBusMessage reply =
            QDBusConnection::sessionBus().call(notifyCall(QStringLiteral("Actions"), 0, QStringLiteral("Fifty actions"), actions), QDBus::Block, 10000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        reply = QDBusConnection::sessionBus().call(
            notifyCall(QStringLiteral("Picture"), 0, QStringLiteral("A huge picture"), {}, {{QStringLiteral("image-data"), hugeImageHint()}}),
            QDBus::Block,
            30000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        Windows shown;
        QVERIFY2(atRest(2, &shown, 600), qPrintable(found));
        for (const PopupWindows::Window &popup : qAsConst(shown)) {
            QVERIFY2(available.contains(popup.geometry), qPrintable(PopupWindows::describe(shown)));
            QVERIFY(popup.geometry.width() <= 600);
        }
        const long resident = residentMiB(programPid());
        QVERIFY2(resident > 0 && resident < 250, qPrintable(QStringLiteral("%1 MiB resident").arg(resident)));
    }

    void followTheAvailableArea()
    {
        QVERIFY(start({QStringLiteral("popupPosition=BottomRight"), QStringLiteral("popupTimeout=60000")}));
        QVERIFY(client->notify(message(QStringLiteral("Area"), QStringLiteral("First"))) != 0);
        QVERIFY(client->notify(message(QStringLiteral("Area"), QStringLiteral("Second"))) != 0);
        Windows before;
        QVERIFY2(atRest(2, &before), qPrintable(found));

        // A panel reserves the lower 200 pixels: the pop-ups move above it.
        XWindows windows;
        QVERIFY(windows.isOpen());
        XWindows::Options panel;
        panel.geometry = QRect(0, available.bottom() - 199, available.width(), 200);
        panel.dock = true;
        panel.strut = {0, 0, 0, 200};
        const unsigned long panelWindow = windows.create(panel);
        QTRY_VERIFY_WITH_TIMEOUT(popups.availableGeometry().height() == available.height() - 200, 5000);
        Windows above;
        QTRY_VERIFY_WITH_TIMEOUT(atRest(2, &above) && PopupWindows::geometryOf(above, before.first().id).bottom() < available.bottom() - 199, 5000);

        // A panel that takes the whole screen leaves no room: the pop-ups
        // wait, and come back when the room does.
        windows.destroy(panelWindow);
        panel.geometry = QRect(0, 0, available.width(), available.height());
        panel.strut = {long(available.width()) / 2, long(available.width()) / 2, long(available.height()) / 2, long(available.height()) / 2};
        const unsigned long fullPanel = windows.create(panel);
        QTRY_VERIFY_WITH_TIMEOUT(popups.availableGeometry().isEmpty(), 5000);
        QVERIFY(client->notify(message(QStringLiteral("Area"), QStringLiteral("Third"))) != 0);
        QTest::qWait(1000);
        QCOMPARE(popups.list().size(), 2);
        windows.destroy(fullPanel);
        QTRY_VERIFY_WITH_TIMEOUT(popups.availableGeometry() == available, 5000);
        Windows after;
        QVERIFY2(atRest(3, &after), qPrintable(found));
        QCOMPARE(PopupWindows::geometryOf(after, before.first().id), PopupWindows::geometryOf(before, before.first().id));
    }
};

QTEST_MAIN(PopupStressTest)
#include "tst_popupstress.moc"
