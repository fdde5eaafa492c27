// Stands in for the session's screen saver: owns "org.freedesktop.ScreenSaver"
// on the session bus and serves GetActive at "/org/freedesktop/ScreenSaver".
// Its state (locked or not) starts as the first argument says ("active" or
// "inactive", default inactive) and changes through standard input, one
// command a line:
//   active 1 | active 0   set the state and send ActiveChanged(state)
// It prints "ready" once it owns the name, "asked <0|1>" after each GetActive
// answer and "changed <0|1>" after each ActiveChanged it sent. It ends on
// SIGTERM or at the end of its input.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString objectPath = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

class ScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    bool locked = false;

    void change(bool value)
    {
        locked = value;
        Q_EMIT ActiveChanged(locked);
        QTextStream(stdout) << "changed " << int(locked) << Qt::endl;
    }

public Q_SLOTS:
    bool GetActive()
    {
        QTextStream(stdout) << "asked " << int(locked) << Qt::endl;
        return locked;
    }

Q_SIGNALS:
    void ActiveChanged(bool active);
};

namespace {
int termPipe[2];

void onTerm(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(termPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (::pipe(termPipe) != 0) {
        return 3;
    }
    std::signal(SIGTERM, onTerm);
    QSocketNotifier term(termPipe[0], QSocketNotifier::Read);
    QObject::connect(&term, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    ScreenSaver screenSaver;
    screenSaver.locked = app.arguments().value(1) == QLatin1String("active");
    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(objectPath, &screenSaver, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        QTextStream(stderr) << "could not register the object\n";
        return 2;
    }
    if (!bus.registerService(serviceName)) {
        QTextStream(stderr) << "could not own the name\n";
        return 2;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<int>(count));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "active 1" || line == "active 0") {
                screenSaver.change(line.endsWith('1'));
            } else {
                QTextStream(stderr) << "unknown command " << line << Qt::endl;
            }
        }
    });

    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

#include "fakescreensaver.moc"
