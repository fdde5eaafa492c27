// Starts vesk-notifications, then loads its notification server over the
// session bus and reports what it cost:
//   start-up time until it owns "org.freedesktop.Notifications",
//   time from a Notify reply until its pop-up window is mapped on the display
//   (one notification at a time on the idle program; p50/p95/max),
//   Notify round-trip latency (sequential calls; p50/p95/p99),
//   throughput with several calls in flight, and the pop-ups mapped meanwhile,
//   resident memory idle and after the load, and CPU seconds of the program.
//
// vesk-bench-load --program PATH [--popup-samples N] [--sequential N]
//                 [--burst N] [--in-flight M]
#include "benchtools.h"
#include "notificationwindows.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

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
    int sent = 0;
    int answered = 0;
    int failed = 0;
    QEventLoop loop;
    std::function<void()> sendNext = [&] {
        if (sent >= burst) {
            return;
        }
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notifyMessage(sequential + sent)), &app);
        ++sent;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &app, [&](QDBusPendingCallWatcher *finished) {
            failed += finished->isError() ? 1 : 0;
            finished->deleteLater();
            if (++answered == burst) {
                loop.quit();
            }
            sendNext();
        });
    };
    windows.resetMostOnScreen();
    const int mappedBeforeBurst = windows.mappedCount();
    QElapsedTimer throughput;
    throughput.start();
    for (int i = 0; i < inFlight; ++i) {
        sendNext();
    }
    if (burst > 0) {
        loop.exec();
    }
    const double burstSeconds = throughput.nsecsElapsed() / 1e9;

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

    program.terminate();
    program.waitForFinished(5000);
    return failed == 0 ? 0 : 1;
}
