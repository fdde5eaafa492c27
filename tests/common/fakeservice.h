#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Running the fake session services of the tests: each is a helper program
// that prints "ready" once it owns its bus name and then one line per call.
namespace FakeService {
// Starts `program` and waits for its "ready" line and its bus name. What it
// printed after "ready" stays in `buffer`.
bool start(QProcess &process, const QString &program, const QStringList &arguments, const QString &busName, QByteArray &buffer);
// Ends the service and waits until its name is gone.
void stop(QProcess &process, const QString &busName);
} // namespace FakeService
