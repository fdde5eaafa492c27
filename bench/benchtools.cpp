/*
 * Measures the benchmarked program from outside: memory and CPU from /proc, percentiles of
 * timings, idle waits that keep the event loop running, and a start-up timed until the program
 * owns the notification bus name.
 */
#include "benchtools.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

long BenchTools::residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // A line such as "VmRSS:   12345 kB" gives 12345.
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

double BenchTools::cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Index 0 is field 3 of /proc/pid/stat, so indices 11 and 12 are utime and stime, counted in
    // clock ticks.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double BenchTools::percentile(QVector<double> values, double p)
{
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // With 10 values, p = 50 picks index 5 and p = 95 picks index 9; p = 100 is clamped to the
    // last value, the maximum.
    const int index = std::min(int(values.size()) - 1, int(p / 100.0 * values.size()));
    return values.at(index);
}

void BenchTools::settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 BenchTools::startProgram(QProcess &program, const QString &path, QString *error)
{
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Refuses to start when the name is already taken, so the timing can never be that of another
    // notification daemon.
    if (bus->isServiceRegistered(name)) {
        *error = QStringLiteral("another program owns ") + name;
        return -1;
    }
    QElapsedTimer startup;
    startup.start();
    program.start(path, QStringList());
    if (!program.waitForStarted(10000)) {
        *error = QStringLiteral("the program did not start");
        return -1;
    }
    // Polls every millisecond; the result counts from before start(), so the launch of the process
    // is included.
    while (!bus->isServiceRegistered(name).value()) {
        if (startup.elapsed() > 30000) {
            *error = QStringLiteral("the program did not claim the name");
            return -1;
        }
        QThread::msleep(1);
    }
    return startup.elapsed();
}
