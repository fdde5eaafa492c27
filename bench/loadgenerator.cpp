// Starts vesk-notifications, then loads its notification server over the
// session bus and reports what it cost:
//   start-up time until it owns "org.freedesktop.Notifications",
//   Notify round-trip latency (sequential calls; p50/p95/p99),
//   throughput with several calls in flight,
//   resident memory idle and after the load, and CPU seconds of the program.
//
// vesk-bench-load --program PATH [--sequential N] [--burst N] [--in-flight M]
#include "benchtools.h"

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("program"), QStringLiteral("The vesk-notifications binary."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("sequential"), QStringLiteral("Sequential Notify calls."), QStringLiteral("n"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("burst"), QStringLiteral("Notify calls of the throughput run."), QStringLiteral("n"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("in-flight"), QStringLiteral("Calls in flight during the throughput run."), QStringLiteral("m"), QStringLiteral("32")});
    parser.process(app);
    QTextStream out(stdout);

    QDBusConnection bus = QDBusConnection::sessionBus();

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
    QElapsedTimer throughput;
    throughput.start();
    for (int i = 0; i < inFlight; ++i) {
        sendNext();
    }
    if (burst > 0) {
        loop.exec();
    }
    const double burstSeconds = throughput.nsecsElapsed() / 1e9;

    BenchTools::settle(2000);
    const long loadedKiB = BenchTools::residentKiB(pid);
    const double cpuAfter = BenchTools::cpuSeconds(pid);

    out << "start-up until the name is owned: " << startupMs << " ms" << Qt::endl;
    out << "Notify latency over " << sequential << " sequential calls: p50 " << QString::number(BenchTools::percentile(latencies, 50), 'f', 2) << " ms, p95 "
        << QString::number(BenchTools::percentile(latencies, 95), 'f', 2) << " ms, p99 " << QString::number(BenchTools::percentile(latencies, 99), 'f', 2)
        << " ms" << Qt::endl;
    out << "throughput of " << burst << " calls with " << inFlight << " in flight: " << QString::number(burst / burstSeconds, 'f', 0) << " calls/s ("
        << QString::number(burstSeconds, 'f', 2) << " s, " << failed << " failed)" << Qt::endl;
    out << "resident memory: idle " << idleKiB / 1024.0 << " MiB, after " << sequential + burst << " notifications " << loadedKiB / 1024.0 << " MiB"
        << Qt::endl;
    out << "CPU of the program during the load: " << QString::number(cpuAfter - cpuBefore, 'f', 2) << " s (total since start "
        << QString::number(cpuAfter, 'f', 2) << " s)" << Qt::endl;

    program.terminate();
    program.waitForFinished(5000);
    return failed == 0 ? 0 : 1;
}
