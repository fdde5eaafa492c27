// A file-transfer job as an application reports it to the session's job
// view server, for tests and the demo. It stays connected (a job ends when
// its application leaves the bus) for --hold milliseconds, then finishes.
//   job-client [--app NAME] [--icon ICON] [--message TEXT] [--percent P]
//              [--source URL] [--destination URL] [--files N] [--bytes N]
//              [--steps N] [--interval MS] [--hold MS]
// With --steps the percentage climbs from --percent in N steps of --interval.
// --source and --destination are the job's description fields; --files and
// --bytes its total amounts, of which --percent are processed.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTextStream>
#include <QTimer>

namespace {
QDBusMessage jobCall(const QString &path, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.kde.JobViewServer"), path, QStringLiteral("org.kde.JobViewV2"), method);
    message.setArguments(arguments);
    return message;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("app"), QStringLiteral("Application name."), QStringLiteral("name"), QStringLiteral("Files")},
        {QStringLiteral("icon"), QStringLiteral("Application icon."), QStringLiteral("icon"), QStringLiteral("system-file-manager")},
        {QStringLiteral("message"), QStringLiteral("Info message."), QStringLiteral("text"), QStringLiteral("Copying files")},
        {QStringLiteral("percent"), QStringLiteral("Percentage."), QStringLiteral("p"), QStringLiteral("0")},
        {QStringLiteral("source"), QStringLiteral("Source field."), QStringLiteral("url")},
        {QStringLiteral("destination"), QStringLiteral("Destination field."), QStringLiteral("url")},
        {QStringLiteral("files"), QStringLiteral("Total files."), QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("bytes"), QStringLiteral("Total bytes."), QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("steps"), QStringLiteral("Progress updates."), QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("interval"), QStringLiteral("Milliseconds between updates."), QStringLiteral("ms"), QStringLiteral("100")},
        {QStringLiteral("hold"), QStringLiteral("Milliseconds to stay connected."), QStringLiteral("ms"), QStringLiteral("10000")},
    });
    parser.process(app);

    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.JobViewServer"), QStringLiteral("/JobViewServer"), QStringLiteral("org.kde.JobViewServer"), QStringLiteral("requestView"));
    request << parser.value(QStringLiteral("app")) << parser.value(QStringLiteral("icon")) << 3;
    const QDBusMessage reply = bus.call(request);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        QTextStream(stderr) << "job-client: " << reply.errorMessage() << Qt::endl;
        return 1;
    }
    const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    QTextStream(stdout) << path << Qt::endl;

    bus.call(jobCall(path, QStringLiteral("setInfoMessage"), {parser.value(QStringLiteral("message"))}));
    if (parser.isSet(QStringLiteral("source"))) {
        bus.call(jobCall(path, QStringLiteral("setDescriptionField"), {0u, QStringLiteral("Source"), parser.value(QStringLiteral("source"))}));
    }
    if (parser.isSet(QStringLiteral("destination"))) {
        bus.call(jobCall(path, QStringLiteral("setDescriptionField"), {1u, QStringLiteral("Destination"), parser.value(QStringLiteral("destination"))}));
    }
    int percent = parser.value(QStringLiteral("percent")).toInt();
    const QStringList units = {QStringLiteral("files"), QStringLiteral("bytes")};
    for (const QString &unit : units) {
        const qulonglong total = parser.value(unit).toULongLong();
        if (total != 0) {
            bus.call(jobCall(path, QStringLiteral("setTotalAmount"), {total, unit}));
        }
    }
    // The processed amounts follow the percentage.
    const auto report = [&](QDBus::CallMode mode) {
        for (const QString &unit : units) {
            const qulonglong total = parser.value(unit).toULongLong();
            if (total != 0) {
                bus.call(jobCall(path, QStringLiteral("setProcessedAmount"), {total * qulonglong(percent) / 100, unit}), mode);
            }
        }
        bus.call(jobCall(path, QStringLiteral("setPercent"), {uint(percent)}), mode);
    };
    report(QDBus::Block);

    int steps = parser.value(QStringLiteral("steps")).toInt();
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, &app, [&] {
        if (steps-- <= 0) {
            progress.stop();
            return;
        }
        percent = qMin(100, percent + 1);
        report(QDBus::NoBlock);
    });
    progress.start(parser.value(QStringLiteral("interval")).toInt());

    QTimer::singleShot(parser.value(QStringLiteral("hold")).toInt(), &app, [&] {
        bus.call(jobCall(path, QStringLiteral("terminate"), {QString()}));
        app.quit();
    });
    return app.exec();
}
