// Starts vesk-notifications, then loads its notification server over the
// session bus and reports what it cost:
//   start-up time until it owns "org.freedesktop.Notifications",
//   time from a Notify reply until its pop-up window is mapped on the display
//   (one notification at a time on the idle program; p50/p95/max),
//   Notify round-trip latency (sequential calls; p50/p95/p99),
//   throughput with several calls in flight, and the pop-ups mapped meanwhile,
//   resident memory idle and after the load, and CPU seconds of the program.
// On request also:
//   the throughput run once more with the notification center open
//   (--center-open-burst), beside the figure with it closed;
//   the center with many stored notifications (--center-stored 1000,10000),
//   each in a program of its own started with a store limit above the count:
//   the time from the "show" action until the window is mapped and until its
//   list is painted, the time and CPU of one wheel step of the list,
//   resident memory, and pile-ups of 2000 more with the center closed, then
//   open.
//
// vesk-bench-load --program PATH [--popup-samples N] [--sequential N]
//                 [--burst N] [--in-flight M] [--center-open-burst]
//                 [--center-stored N,N...] [--center-applications N]
//                 [--settings-helper PATH]
#include "benchtools.h"
#include "centerwindow.h"
#include "notificationwindows.h"

#include <singleapplication.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notifyMessage(int serial)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
    message << QStringLiteral("Load generator") << uint(0) << QString() << QStringLiteral("Notification %1").arg(serial)
            << QStringLiteral("Body of notification %1 with a little text").arg(serial) << QStringList() << QVariantMap() << int(5000);
    return message;
}

QDBusMessage popupMessage(int sample)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
    message << QStringLiteral("Load generator") << uint(0) << QString() << QStringLiteral("Pop-up sample %1").arg(sample)
            << QStringLiteral("Body of pop-up sample %1").arg(sample) << QStringList() << QVariantMap() << int(5000);
    return message;
}

QDBusMessage closeMessage(uint id)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("CloseNotification"));
    message << id;
    return message;
}

// Sends the call and runs the event loop (X events included) until its reply
// arrives; the clock's reading at that moment goes to `atNs`.
QDBusMessage callInLoop(QDBusConnection &bus, const QDBusMessage &message, const QElapsedTimer &clock, qint64 *atNs)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, 10000));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        *atNs = clock.nsecsElapsed();
        loop.quit();
    });
    loop.exec();
    return watcher.reply();
}

// Runs the event loop until `done` holds, checked after each map and unmap,
// or until timeoutMs have passed; returns `done`.
bool waitFor(NotificationWindows &windows, const std::function<bool()> &done, int timeoutMs)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    const auto check = [&] {
        if (done()) {
            loop.quit();
        }
    };
    QObject::connect(&windows, &NotificationWindows::mapped, &loop, check);
    QObject::connect(&windows, &NotificationWindows::unmapped, &loop, check);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

struct Burst
{
    double seconds = 0;
    int failed = 0;
};

// Sends `count` Notify calls, message(0) to message(count - 1), keeping
// `inFlight` of them unanswered at any time, and times the whole run.
Burst runBurst(QDBusConnection &bus, int count, int inFlight, const std::function<QDBusMessage(int)> &message)
{
    Burst result;
    int sent = 0;
    int answered = 0;
    QEventLoop loop;
    QObject context;
    std::function<void()> sendNext = [&] {
        if (sent >= count) {
            return;
        }
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message(sent)), &context);
        ++sent;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context, [&](QDBusPendingCallWatcher *finished) {
            result.failed += finished->isError() ? 1 : 0;
            finished->deleteLater();
            if (++answered == count) {
                loop.quit();
            }
            sendNext();
        });
    };
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < inFlight; ++i) {
        sendNext();
    }
    if (count > 0) {
        loop.exec();
    }
    result.seconds = clock.nsecsElapsed() / 1e9;
    return result;
}

const QString centerTitle = QStringLiteral("Vesk Notification Center");

// Hands an action to the running program the way a second start of it does
// ("vesk-notifications --show"): a frame on its single-instance socket. The
// time of the write is stored in `atNs`; false when the program did not take
// the frame.
bool sendAction(const QString &action, const QElapsedTimer &clock, qint64 *atNs)
{
    QLocalSocket socket;
    socket.connectToServer(SingleApplication::instanceDirectory() + QStringLiteral("/instance.socket"));
    if (!socket.waitForConnected(3000)) {
        return false;
    }
    const QByteArray payload = action.toUtf8();
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
    frame += payload;
    socket.write(frame);
    socket.flush();
    *atNs = clock.nsecsElapsed();
    // The acknowledgement comes after the action ran.
    return socket.waitForReadyRead(10000) && socket.read(1) == QByteArray(1, '\x06');
}

// A notification of the store that the center shows. With `applications`
// above 0, nine in ten come from that many applications in turn (they form
// groups), the tenth from an application of its own (a plain row); with 0
// every notification comes from an application of its own.
QDBusMessage storedMessage(int serial, int applications)
{
    QString application;
    if (applications <= 0 || serial % 10 == 9) {
        application = QStringLiteral("One-off application %1").arg(serial);
    } else {
        application = QStringLiteral("Application %1").arg((serial - serial / 10) % applications + 1);
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
    message << application << uint(0) << QString() << QStringLiteral("Stored notification %1").arg(serial)
            << QStringLiteral("Body of stored notification %1, long enough to take a second line in the list of the center").arg(serial) << QStringList()
            << QVariantMap() << int(5000);
    return message;
}

struct CenterOpen
{
    double mappedMs = -1; // action written -> window viewable
    double paintedMs = -1; // action written -> list strips settled
    int changes = 0;
    bool showsContent = false;
};

// Shows the center (through the socket, or by a second start of the program
// with --show when `program` is given) and times it; then waits until the
// list is still for 500 ms.
CenterOpen openCenter(CenterWindow &center, const QElapsedTimer &clock, const QString &program)
{
    CenterOpen result;
    qint64 sentAt = 0;
    QProcess second;
    if (program.isEmpty()) {
        if (!sendAction(QStringLiteral("show"), clock, &sentAt)) {
            return result;
        }
    } else {
        sentAt = clock.nsecsElapsed();
        second.start(program, {QStringLiteral("--show")});
    }
    const qint64 mappedAt = center.waitMapped(true, 10000);
    if (mappedAt < 0) {
        return result;
    }
    result.mappedMs = (mappedAt - sentAt) / 1e6;
    const CenterWindow::Paint paint = center.waitPainted(500, 20000);
    if (paint.settledAtNs >= 0) {
        result.paintedMs = (paint.settledAtNs - sentAt) / 1e6;
    }
    result.changes = paint.changes;
    result.showsContent = paint.showsContent;
    if (!program.isEmpty()) {
        second.waitForFinished(10000);
    }
    return result;
}

bool closeCenter(CenterWindow &center, const QElapsedTimer &clock)
{
    qint64 sentAt = 0;
    return sendAction(QStringLiteral("hide"), clock, &sentAt) && center.waitMapped(false, 5000) >= 0;
}

QString openText(const CenterOpen &open)
{
    if (open.mappedMs < 0) {
        return QStringLiteral("not mapped");
    }
    QString text = QStringLiteral("mapped %1 ms, painted %2")
                       .arg(ms(open.mappedMs), open.paintedMs < 0 ? QStringLiteral("never settled") : ms(open.paintedMs) + QStringLiteral(" ms"));
    if (!open.showsContent) {
        text += QStringLiteral(" (no cards seen)");
    }
    return text;
}

// Configures the shared settings in a process of its own, as the settings
// module does: name=value pairs of the settings helper.
bool configure(const QString &helper, const QStringList &settings)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(helper, settings);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The center with `stored` notifications, in a program of its own. Prints
// its figures; false on a failure.
bool measureCenter(QTextStream &out,
                   const QString &programPath,
                   const QString &helper,
                   int stored,
                   int applications,
                   int inFlight,
                   const QElapsedTimer &clock,
                   NotificationWindows &windows)
{
    const int pileUp = 2000;
    out << "center with " << stored << " notifications sent to be stored, "
        << (applications > 0 ? QStringLiteral("%1 applications and one in ten its own").arg(applications) : QStringLiteral("each from its own application"))
        << ":" << Qt::endl;
    // No trimming: the store keeps all of them, and the pile-up at the end.
    if (!configure(helper, {QStringLiteral("notificationsLimit=%1").arg(stored * 2 + pileUp * 2)})) {
        out << "  error: the settings helper failed" << Qt::endl;
        return false;
    }
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString error;
    if (BenchTools::startProgram(program, programPath, &error) < 0) {
        out << "  error: " << error << Qt::endl;
        return false;
    }
    const qint64 pid = program.processId();
    BenchTools::settle(1000);
    const long idleKiB = BenchTools::residentKiB(pid);
    // Pop-ups lie over the center's corner and are dismissed when it opens;
    // do-not-disturb keeps them away, so that only the center is timed.
    qint64 sentAt = 0;
    if (!sendAction(QStringLiteral("onDoNotDisturbMode"), clock, &sentAt)) {
        out << "  error: the program did not take do-not-disturb" << Qt::endl;
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    const Burst fill = runBurst(bus, stored, inFlight, [applications](int i) { return storedMessage(i, applications); });
    BenchTools::settle(1500);
    const long filledKiB = BenchTools::residentKiB(pid);
    out << "  filled in " << QString::number(fill.seconds, 'f', 2) << " s (" << QString::number(stored / fill.seconds, 'f', 0) << " calls/s, " << fill.failed
        << " failed, do-not-disturb on), " << windows.onScreen() << " pop-ups on screen" << Qt::endl;

    CenterWindow center(clock, centerTitle);
    bool ok = true;
    const double cpuBeforeOpen = BenchTools::cpuSeconds(pid);
    const CenterOpen first = openCenter(center, clock, QString());
    const double cpuFirstOpen = BenchTools::cpuSeconds(pid) - cpuBeforeOpen;
    out << "  first open: " << openText(first) << ", " << first.changes << " changes of the list before it settled, program CPU "
        << QString::number(cpuFirstOpen * 1000, 'f', 0) << " ms" << Qt::endl;
    const long openKiB = BenchTools::residentKiB(pid);
    // VESK_BENCH_CENTER_IMAGE=DIR keeps a picture of each first open.
    const QString imageFolder = qEnvironmentVariable("VESK_BENCH_CENTER_IMAGE");
    if (!imageFolder.isEmpty()) {
        center.saveImage(imageFolder + QStringLiteral("/center-%1.ppm").arg(stored));
    }
    ok = ok && first.paintedMs >= 0;

    // Opened again: the window and the list exist, the rows are measured anew.
    QVector<double> mapped;
    QVector<double> painted;
    const int reopenSamples = 5;
    for (int i = 0; i < reopenSamples && ok; ++i) {
        if (!closeCenter(center, clock)) {
            out << "  error: the center did not close" << Qt::endl;
            ok = false;
            break;
        }
        BenchTools::settle(300);
        const CenterOpen again = openCenter(center, clock, QString());
        if (again.paintedMs < 0) {
            out << "  error: opened again: " << openText(again) << Qt::endl;
            ok = false;
            break;
        }
        mapped.append(again.mappedMs);
        painted.append(again.paintedMs);
    }
    if (ok) {
        out << "  opened again, " << reopenSamples << " samples: mapped p50 " << ms(BenchTools::percentile(mapped, 50)) << " ms, max "
            << ms(BenchTools::percentile(mapped, 100)) << " ms; painted p50 " << ms(BenchTools::percentile(painted, 50)) << " ms, max "
            << ms(BenchTools::percentile(painted, 100)) << " ms" << Qt::endl;
        // Once through a second start of the program, as a user's command does.
        if (closeCenter(center, clock)) {
            BenchTools::settle(300);
            out << "  opened by \"vesk-notifications --show\": " << openText(openCenter(center, clock, programPath)) << Qt::endl;
        }
    }

    // Wheel steps down the list with the pointer over it.
    if (ok && center.pointAtList()) {
        center.waitPainted(300, 5000);
        const int steps = 30;
        QVector<double> latencies;
        int unchanged = 0;
        const double cpuBeforeSteps = BenchTools::cpuSeconds(pid);
        for (int i = 0; i < steps; ++i) {
            const qint64 changedAt = center.wheelStep(true, 150, 2000, &sentAt);
            if (changedAt < 0) {
                ++unchanged;
            } else {
                latencies.append((changedAt - sentAt) / 1e6);
            }
        }
        const double cpuSteps = BenchTools::cpuSeconds(pid) - cpuBeforeSteps;
        out << "  wheel step until the list changed, " << steps << " steps: p50 " << ms(BenchTools::percentile(latencies, 50)) << " ms, max "
            << ms(BenchTools::percentile(latencies, 100)) << " ms, " << unchanged << " without a change; program CPU "
            << QString::number(cpuSteps * 1000 / steps, 'f', 1) << " ms per step (with 150 ms of rest each)" << Qt::endl;
    }
    const long scrolledKiB = BenchTools::residentKiB(pid);

    // Pile-ups of the same mix with the center closed, then open: new
    // groups' counts and new plain rows at the top of a long list.
    if (ok && closeCenter(center, clock)) {
        const auto pileUpMessage = [stored, applications](int i) { return storedMessage(stored + i, applications); };
        const double cpuBeforeClosed = BenchTools::cpuSeconds(pid);
        const Burst closed = runBurst(bus, pileUp, inFlight, pileUpMessage);
        const double cpuClosed = BenchTools::cpuSeconds(pid) - cpuBeforeClosed;
        BenchTools::settle(1000);
        const CenterOpen reopened = openCenter(center, clock, QString());
        const double cpuBeforeOpen = BenchTools::cpuSeconds(pid);
        const Burst open = runBurst(bus, pileUp, inFlight, [&](int i) { return pileUpMessage(pileUp + i); });
        const double cpuOpen = BenchTools::cpuSeconds(pid) - cpuBeforeOpen;
        const qint64 end = clock.nsecsElapsed();
        const CenterWindow::Paint settled = center.waitPainted(500, 20000);
        out << "  pile-ups of " << pileUp << " more of the mix, " << inFlight << " in flight: center closed "
            << QString::number(pileUp / closed.seconds, 'f', 0) << " calls/s (program CPU " << QString::number(cpuClosed, 'f', 2) << " s), center open "
            << QString::number(pileUp / open.seconds, 'f', 0) << " calls/s (program CPU " << QString::number(cpuOpen, 'f', 2)
            << " s; opened before it: " << openText(reopened) << "); " << closed.failed + open.failed << " failed; the list settled "
            << (settled.settledAtNs < 0 ? QStringLiteral("not within 20 s") : ms(std::max<qint64>(0, settled.settledAtNs - end) / 1e6) + QStringLiteral(" ms"))
            << " after the open one" << Qt::endl;
        ok = closed.failed + open.failed == 0;
    }
    out << "  resident memory: idle " << idleKiB / 1024.0 << " MiB, filled " << filledKiB / 1024.0 << " MiB, center open " << openKiB / 1024.0
        << " MiB, after scrolling " << scrolledKiB / 1024.0 << " MiB" << Qt::endl;

    program.terminate();
    program.waitForFinished(10000);
    // The next program must find the name free.
    QDBusConnectionInterface *names = bus.interface();
    QElapsedTimer gone;
    gone.start();
    while (names->isServiceRegistered(notificationsName).value() && gone.elapsed() < 10000) {
        BenchTools::settle(50);
    }
    return ok;
}

struct PopupLatency
{
    QVector<double> mapped; // Notify reply -> window mapped, ms
    QVector<double> unmapped; // CloseNotification reply -> window unmapped, ms
    int timedOut = 0;
    int notTaken = 0;
    int closeTimedOut = 0;
    QString error;
};

// One notification at a time on the idle program: the time from the Notify
// reply until a notification window is mapped, then from the
// CloseNotification reply until it is unmapped. When the first samples show
// no pop-up at all, the rest are not taken.
PopupLatency measurePopupLatency(QDBusConnection &bus, NotificationWindows &windows, const QElapsedTimer &clock, int samples, int timeoutMs)
{
    const int giveUpAfter = 3;
    PopupLatency result;
    for (int i = 0; i < samples; ++i) {
        if (i == giveUpAfter && result.timedOut == giveUpAfter && windows.mappedCount() == 0) {
            result.notTaken = samples - i;
            break;
        }
        quint64 window = 0;
        qint64 mappedAt = 0;
        QObject conversation;
        QObject::connect(&windows, &NotificationWindows::mapped, &conversation, [&](quint64 mappedWindow, qint64 atNs) {
            if (!window) {
                window = mappedWindow;
                mappedAt = atNs;
            }
        });
        qint64 unmappedAt = 0;
        QObject::connect(&windows, &NotificationWindows::unmapped, &conversation, [&](quint64 unmappedWindow, qint64 atNs) {
            if (window && unmappedWindow == window) {
                unmappedAt = atNs;
            }
        });
        qint64 replyAt = 0;
        const QDBusMessage reply = callInLoop(bus, popupMessage(i), clock, &replyAt);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            result.error = reply.errorMessage();
            return result;
        }
        const uint id = reply.arguments().value(0).toUInt();
        const auto popupMapped = [&] { return window != 0; };
        if (waitFor(windows, popupMapped, timeoutMs)) {
            result.mapped.append((mappedAt - replyAt) / 1e6);
        } else {
            ++result.timedOut;
        }
        qint64 closedAt = 0;
        callInLoop(bus, closeMessage(id), clock, &closedAt);
        const auto popupGone = [&] { return !windows.isMapped(window); };
        if (window) {
            if (waitFor(windows, popupGone, timeoutMs)) {
                result.unmapped.append((unmappedAt - closedAt) / 1e6);
            } else {
                ++result.closeTimedOut;
            }
        }
        BenchTools::settle(300);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("program"), QStringLiteral("The vesk-notifications binary."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("popup-samples"),
                      QStringLiteral("Notifications sent one at a time to time their pop-ups."),
                      QStringLiteral("n"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("sequential"), QStringLiteral("Sequential Notify calls."), QStringLiteral("n"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("burst"), QStringLiteral("Notify calls of the throughput run."), QStringLiteral("n"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("in-flight"), QStringLiteral("Calls in flight during the throughput run."), QStringLiteral("m"), QStringLiteral("32")});
    parser.addOption({QStringLiteral("center-open-burst"), QStringLiteral("Runs the throughput run once more with the notification center open.")});
    parser.addOption({QStringLiteral("center-stored"),
                      QStringLiteral("Measures the notification center with these numbers of stored notifications (comma-separated)."),
                      QStringLiteral("n,n...")});
    parser.addOption({QStringLiteral("center-applications"),
                      QStringLiteral("Applications the stored notifications come from (0: each its own)."),
                      QStringLiteral("n"),
                      QStringLiteral("20")});
    parser.addOption({QStringLiteral("settings-helper"),
                      QStringLiteral("The shared settings helper, which sets the store limit for --center-stored."),
                      QStringLiteral("path")});
    parser.process(app);
    QTextStream out(stdout);

    QDBusConnection bus = QDBusConnection::sessionBus();
    QElapsedTimer clock;
    clock.start();
    NotificationWindows windows(clock);

    // Start-up: from the process start until the name is owned.
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString error;
    const qint64 startupMs = BenchTools::startProgram(program, parser.value(QStringLiteral("program")), &error);
    if (startupMs < 0) {
        out << "error: " << error << Qt::endl;
        return 2;
    }
    const qint64 pid = program.processId();
    BenchTools::settle(1000);
    const long idleKiB = BenchTools::residentKiB(pid);

    // Pop-ups of single notifications, while the program is otherwise idle.
    const int popupTimeoutMs = 3000;
    const int popupSamples = parser.value(QStringLiteral("popup-samples")).toInt();
    PopupLatency popups;
    if (windows.isWatching()) {
        popups = measurePopupLatency(bus, windows, clock, popupSamples, popupTimeoutMs);
        if (!popups.error.isEmpty()) {
            out << "error: " << popups.error << Qt::endl;
            return 1;
        }
    }

    const double cpuBefore = BenchTools::cpuSeconds(pid);

    // Latency of sequential calls.
    const int sequential = parser.value(QStringLiteral("sequential")).toInt();
    QVector<double> latencies;
    latencies.reserve(sequential);
    for (int i = 0; i < sequential; ++i) {
        QElapsedTimer call;
        call.start();
        const QDBusMessage reply = bus.call(notifyMessage(i));
        latencies.append(call.nsecsElapsed() / 1e6);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            out << "error: " << reply.errorMessage() << Qt::endl;
            return 1;
        }
    }

    // Throughput with several calls in flight.
    const int burst = parser.value(QStringLiteral("burst")).toInt();
    const int inFlight = parser.value(QStringLiteral("in-flight")).toInt();
    windows.resetMostOnScreen();
    const int mappedBeforeBurst = windows.mappedCount();
    const Burst closedBurst = runBurst(bus, burst, inFlight, [sequential](int i) { return notifyMessage(sequential + i); });
    const int failed = closedBurst.failed;
    const double burstSeconds = closedBurst.seconds;

    // Pop-ups of the last calls appear during this pause, and are counted.
    BenchTools::settle(2000);
    const int mappedDuringBurst = windows.mappedCount() - mappedBeforeBurst;
    const long loadedKiB = BenchTools::residentKiB(pid);
    const double cpuAfter = BenchTools::cpuSeconds(pid);

    out << "start-up until the name is owned: " << startupMs << " ms" << Qt::endl;
    if (!windows.isWatching()) {
        out << "pop-up latency: no X display to watch" << Qt::endl;
    } else if (popupSamples <= 0) {
        out << "pop-up latency: not measured (no samples asked for)" << Qt::endl;
    } else if (popups.mapped.isEmpty()) {
        out << "pop-up mapped after its Notify reply: no pop-up mapped (" << popups.timedOut << " samples waited " << popupTimeoutMs << " ms each, "
            << popups.notTaken << " not taken)" << Qt::endl;
    } else {
        out << "pop-up mapped after its Notify reply, " << popups.mapped.size() + popups.timedOut << " samples on the idle program: p50 "
            << ms(BenchTools::percentile(popups.mapped, 50)) << " ms, p95 " << ms(BenchTools::percentile(popups.mapped, 95)) << " ms, max "
            << ms(BenchTools::percentile(popups.mapped, 100)) << " ms, " << popups.timedOut << " timed out (" << popupTimeoutMs << " ms)" << Qt::endl;
        out << "pop-up unmapped after its CloseNotification reply: p50 " << ms(BenchTools::percentile(popups.unmapped, 50)) << " ms, max "
            << ms(BenchTools::percentile(popups.unmapped, 100)) << " ms, " << popups.closeTimedOut << " still mapped after " << popupTimeoutMs << " ms"
            << Qt::endl;
    }
    out << "Notify latency over " << sequential << " sequential calls: p50 " << QString::number(BenchTools::percentile(latencies, 50), 'f', 2) << " ms, p95 "
        << QString::number(BenchTools::percentile(latencies, 95), 'f', 2) << " ms, p99 " << QString::number(BenchTools::percentile(latencies, 99), 'f', 2)
        << " ms" << Qt::endl;
    out << "throughput of " << burst << " calls with " << inFlight << " in flight: " << QString::number(burst / burstSeconds, 'f', 0) << " calls/s ("
        << QString::number(burstSeconds, 'f', 2) << " s, " << failed << " failed)" << Qt::endl;
    if (windows.isWatching()) {
        out << "pop-ups mapped during the throughput run and the 2 s after it: ";
        if (mappedDuringBurst == 0) {
            out << "no pop-up mapped" << Qt::endl;
        } else {
            out << mappedDuringBurst << ", at most " << windows.mostOnScreen() << " on screen at once" << Qt::endl;
        }
        if (windows.typedAfterMapCount() > 0) {
            out << "note: " << windows.typedAfterMapCount() << " pop-up windows got their notification type only after they were mapped" << Qt::endl;
        }
    }
    out << "resident memory: idle " << idleKiB / 1024.0 << " MiB, after " << popups.mapped.size() + popups.timedOut + sequential + burst << " notifications "
        << loadedKiB / 1024.0 << " MiB" << Qt::endl;
    out << "CPU of the program during the load: " << QString::number(cpuAfter - cpuBefore, 'f', 2) << " s (total since start "
        << QString::number(cpuAfter, 'f', 2) << " s)" << Qt::endl;

    bool centerOk = true;
    if (parser.isSet(QStringLiteral("center-open-burst"))) {
        // The same pile-up again, the center open: the list takes every row.
        CenterWindow center(clock, centerTitle);
        const CenterOpen open = openCenter(center, clock, QString());
        const double cpuBeforeOpenBurst = BenchTools::cpuSeconds(pid);
        const Burst openBurst = runBurst(bus, burst, inFlight, [sequential, burst](int i) { return notifyMessage(sequential + burst + i); });
        const double cpuOpenBurst = BenchTools::cpuSeconds(pid) - cpuBeforeOpenBurst;
        const qint64 burstEnd = clock.nsecsElapsed();
        const CenterWindow::Paint settled = center.waitPainted(500, 20000);
        out << "throughput of " << burst << " calls with " << inFlight << " in flight, the center open (" << openText(open)
            << "): " << QString::number(burst / openBurst.seconds, 'f', 0) << " calls/s (" << QString::number(openBurst.seconds, 'f', 2) << " s, "
            << openBurst.failed << " failed; closed: " << QString::number(burst / burstSeconds, 'f', 0) << " calls/s), program CPU "
            << QString::number(cpuOpenBurst, 'f', 2) << " s; the list settled "
            << (settled.settledAtNs < 0 ? QStringLiteral("not within 20 s")
                                        : ms(std::max<qint64>(0, settled.settledAtNs - burstEnd) / 1e6) + QStringLiteral(" ms"))
            << " after the run" << Qt::endl;
        centerOk = open.paintedMs >= 0 && openBurst.failed == 0;
        closeCenter(center, clock);
    }

    program.terminate();
    program.waitForFinished(5000);

    const QString storedList = parser.value(QStringLiteral("center-stored"));
    if (!storedList.isEmpty()) {
        // The name must be free for the next program.
        QElapsedTimer gone;
        gone.start();
        while (bus.interface()->isServiceRegistered(notificationsName).value() && gone.elapsed() < 10000) {
            BenchTools::settle(50);
        }
        const QString helper = parser.value(QStringLiteral("settings-helper"));
        const int applications = parser.value(QStringLiteral("center-applications")).toInt();
        for (const QString &count : storedList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            centerOk = measureCenter(out, parser.value(QStringLiteral("program")), helper, count.toInt(), applications, inFlight, clock, windows) && centerOk;
        }
    }
    return failed == 0 && centerOk ? 0 : 1;
}
