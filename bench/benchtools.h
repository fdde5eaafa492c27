#pragma once

#include <QProcess>
#include <QString>
#include <QVector>

// Helpers of the benchmarks that measure the running program from outside.
namespace BenchTools {
// Resident memory of a process in KiB; -1 when it cannot be read.
long residentKiB(qint64 pid);
// User and system CPU seconds a process has spent; -1 when unknown.
double cpuSeconds(qint64 pid);
// The p-th percentile (0..100) of the values; 0 for none.
double percentile(QVector<double> values, double p);
// Runs the event loop for ms milliseconds.
void settle(int ms);
// Starts the program and waits until it owns "org.freedesktop.Notifications";
// returns the milliseconds that took, or -1 with a message on `error`.
qint64 startProgram(QProcess &program, const QString &path, QString *error);
} // namespace BenchTools
