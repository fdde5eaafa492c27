// Stands in for systemd-logind on the system bus: owns
// "org.freedesktop.login1" and sends the manager's SessionRemoved signal on
// request, one command a line on standard input:
//   removed <id>   send SessionRemoved(id, session path); <id> may be empty
// Arguments: the bus name and object path of one listener. After each signal
// the helper introspects that object before it prints "sent <id>": the
// listener handles its messages in order, so by then it has seen the signal.
// It prints "ready" once it owns the name and ends on SIGTERM or at the end
// of its input.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.login1");
const QString objectPath = QStringLiteral("/org/freedesktop/login1");

// logind's escaping of a session id into an object path element.
QString sessionPath(const QString &id)
{
    QString element = QStringLiteral("_");
    for (const char c : id.toUtf8()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            element += QLatin1Char(c);
        } else {
            element += QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        }
    }
    return objectPath + QStringLiteral("/session/") + element;
}

int termPipe[2];

void onTerm(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(termPipe[1], &byte, 1);
}
} // namespace

class Manager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    void remove(const QString &id) { Q_EMIT SessionRemoved(id, QDBusObjectPath(sessionPath(id))); }

Q_SIGNALS:
    void SessionRemoved(const QString &id, const QDBusObjectPath &path);
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (::pipe(termPipe) != 0) {
        return 3;
    }
    std::signal(SIGTERM, onTerm);
    QSocketNotifier term(termPipe[0], QSocketNotifier::Read);
    QObject::connect(&term, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: fake-logind LISTENER-NAME LISTENER-PATH\n";
        return 64;
    }
    const QString listener = arguments.at(1);
    const QString listenerPath = arguments.at(2);

    Manager manager;
    auto bus = QDBusConnection::systemBus();
    if (!bus.registerObject(objectPath, &manager, QDBusConnection::ExportAllSignals)) {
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
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (!line.startsWith("removed ")) {
                QTextStream(stderr) << "unknown command " << line << Qt::endl;
                continue;
            }
            const QString id = QString::fromUtf8(line.mid(8));
            manager.remove(id);
            bus.call(
                QDBusMessage::createMethodCall(listener, listenerPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")));
            QTextStream(stdout) << "sent " << id << Qt::endl;
        }
    });

    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

#include "fakelogind.moc"
