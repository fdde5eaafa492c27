// Owns "org.freedesktop.Notifications" on the session bus, as another
// notification server of the session would. Prints "ready" once it owns the
// name. With --ignore-term it ignores SIGTERM; otherwise SIGTERM ends it.
// It writes "term" to the file named by --term-file when SIGTERM arrives.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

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
    const QStringList args = app.arguments();
    const bool ignoreTerm = args.contains(QStringLiteral("--ignore-term"));
    const int termFileIndex = args.indexOf(QStringLiteral("--term-file"));
    const QString termFile = termFileIndex > 0 && termFileIndex + 1 < args.size() ? args.at(termFileIndex + 1) : QString();

    if (::pipe(termPipe) != 0) {
        return 3;
    }
    std::signal(SIGTERM, onTerm);
    QSocketNotifier notifier(termPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] ssize_t readBytes = ::read(termPipe[0], &byte, 1);
        if (!termFile.isEmpty()) {
            QFile file(termFile);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                file.write("term\n");
            }
        }
        if (!ignoreTerm) {
            app.quit();
        }
    });

    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        QTextStream(stderr) << "could not own the name\n";
        return 2;
    }
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
