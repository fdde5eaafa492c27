// Starts vesk-notifications and sends it a seeded random mix of hostile
// "Notify" calls (the table of the end-to-end test: broken image hints,
// FIFOs, devices, descriptors, huge texts, thousands of actions) with
// several calls in flight, probing it with GetServerInformation between
// them. Reports the calls sent, how they were answered, the probe round
// trips, and resident memory before and after.
//
// vesk-bench-hostile --program PATH [--calls N] [--seed S] [--in-flight M] [--probe-every K]
#include "benchtools.h"
#include "hostilecalls.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("program"), QStringLiteral("The vesk-notifications binary."), QStringLiteral("path")});
    // Defaults: 3000 calls, seed 1, 8 in flight and a probe after every 25th call, which gives 120
    // probes.
    parser.addOption({QStringLiteral("calls"), QStringLiteral("Hostile calls to send."), QStringLiteral("n"), QStringLiteral("3000")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("Seed of the random mix."), QStringLiteral("s"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("in-flight"), QStringLiteral("Calls in flight."), QStringLiteral("m"), QStringLiteral("8")});
    parser.addOption({QStringLiteral("probe-every"), QStringLiteral("A probe after every k calls sent."), QStringLiteral("k"), QStringLiteral("25")});
    parser.process(app);
    QTextStream out(stdout);

    // The fixture files and the program's log live in this directory, which is removed when dir
    // goes out of scope at the end of main.
    QTemporaryDir dir;
    const HostileCalls table(dir.path());
    // Setup failures exit with 2, kept apart from the 1 of a failed run.
    if (!table.isValid()) {
        out << "error: the fixture files could not be made in " << dir.path() << Qt::endl;
        return 2;
    }

    QProcess program;
    // The program warns about every hostile call; its log is counted, not shown.
    program.setStandardErrorFile(dir.filePath(QStringLiteral("program.log")));
    QString error;
    if (BenchTools::startProgram(program, parser.value(QStringLiteral("program")), &error) < 0) {
        out << "error: " << error << Qt::endl;
        return 2;
    }
    const qint64 pid = program.processId();
    // One second of idle event loop before the baseline memory reading.
    BenchTools::settle(1000);
    const long residentBeforeKiB = BenchTools::residentKiB(pid);

    const int calls = parser.value(QStringLiteral("calls")).toInt();
    // The in-flight count and the probe interval are clamped to at least 1; the interval is used
    // as a divisor below.
    const int inFlight = qMax(1, parser.value(QStringLiteral("in-flight")).toInt());
    const int probeEvery = qMax(1, parser.value(QStringLiteral("probe-every")).toInt());
    // The same seed gives the same sequence of kinds.
    QRandomGenerator random(parser.value(QStringLiteral("seed")).toUInt());
    QDBusConnection bus = QDBusConnection::sessionBus();

    int sent = 0;
    int finished = 0;
    int answered = 0;
    QMap<QString, int> errors;
    QVector<double> probes;
    int probesUnanswered = 0;
    QEventLoop loop;
    // Sends one call, and each reply sends the next, so the number of calls outstanding stays at
    // inFlight until all calls are sent.
    std::function<void()> sendNext = [&] {
        if (sent >= calls) {
            return;
        }
        const HostileCall &call = table.calls().at(random.bounded(table.calls().size()));
        auto *watcher = new QDBusPendingCallWatcher(
            bus.asyncCall(HostileCalls::withSummary(call.message, QStringLiteral("%1 #%2").arg(QString::fromLatin1(call.name)).arg(sent))), &app);
        ++sent;
        // The lambdas capture locals by reference. These stay valid because replies are handled
        // only inside loop.exec() and the later settle(), both within main.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &app, [&](QDBusPendingCallWatcher *reply) {
            if (reply->isError()) {
                ++errors[reply->error().name()];
            } else {
                ++answered;
            }
            reply->deleteLater();
            // The loop ends when every call has a reply, not when the last call is sent.
            if (++finished == calls) {
                loop.quit();
            }
            sendNext();
        });
        // Probes are timed from sending, with a 5000 ms timeout. They do not count toward
        // finished, so the loop does not wait for them.
        if (sent % probeEvery == 0) {
            auto *probe = new QDBusPendingCallWatcher(bus.asyncCall(HostileCalls::probe(), 5000), &app);
            auto *elapsed = new QElapsedTimer;
            elapsed->start();
            QObject::connect(probe, &QDBusPendingCallWatcher::finished, &app, [&, elapsed](QDBusPendingCallWatcher *reply) {
                if (reply->isError()) {
                    ++probesUnanswered;
                } else {
                    probes.append(elapsed->nsecsElapsed() / 1e6);
                }
                delete elapsed;
                reply->deleteLater();
            });
        }
    };
    QElapsedTimer load;
    load.start();
    // Primes the pipeline; when inFlight is above calls, the extra sendNext() calls return at
    // once.
    for (int i = 0; i < inFlight; ++i) {
        sendNext();
    }
    // With zero calls nothing would ever quit the loop.
    if (calls > 0) {
        loop.exec();
    }
    const double loadSeconds = load.nsecsElapsed() / 1e9;
    // Two more seconds for late probe replies and for the program to settle before the second
    // memory reading.
    BenchTools::settle(2000);
    const long residentAfterKiB = BenchTools::residentKiB(pid);
    const bool alive = program.state() == QProcess::Running;

    QFile log(dir.filePath(QStringLiteral("program.log")));
    log.open(QIODevice::ReadOnly);
    const QByteArray logText = log.readAll();

    out << "calls sent: " << sent << " in " << QString::number(loadSeconds, 'f', 2) << " s (" << table.calls().size() << " kinds, seed "
        << parser.value(QStringLiteral("seed")) << ", " << inFlight << " in flight)" << Qt::endl;
    // Error replies are finished minus answered, so they agree with the per-name lines below.
    out << "answered: " << answered << ", error replies: " << (finished - answered) << Qt::endl;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it) {
        out << "  " << it.key() << ": " << it.value() << Qt::endl;
    }
    // The 100th percentile is the largest round trip.
    out << "probes: " << probes.size() << " answered, " << probesUnanswered << " unanswered; round trip p50 "
        << QString::number(BenchTools::percentile(probes, 50), 'f', 2) << " ms, p95 " << QString::number(BenchTools::percentile(probes, 95), 'f', 2)
        << " ms, max " << QString::number(BenchTools::percentile(probes, 100), 'f', 2) << " ms" << Qt::endl;
    // Counts the warning texts in the captured standard error.
    out << "warnings logged: " << logText.count("Dropped the hint") << " dropped hints, " << logText.count("Refused to open") << " refused opens" << Qt::endl;
    out << "resident memory: before " << QString::number(residentBeforeKiB / 1024.0, 'f', 1) << " MiB, after "
        << QString::number(residentAfterKiB / 1024.0, 'f', 1) << " MiB" << Qt::endl;
    out << "program " << (alive ? "alive" : "GONE") << " at the end" << Qt::endl;

    program.terminate();
    program.waitForFinished(5000);
    // Passes only when the program survived and every probe was answered; error replies to the
    // hostile calls do not fail the run.
    return alive && probesUnanswered == 0 ? 0 : 1;
}
