// Stands in for the power-management policy agent on the session bus: owns
// "org.kde.Solid.PowerManagement" (and the agent's own name) and answers
// "ListInhibitions" at "/org/kde/Solid/PowerManagement/PolicyAgent" as told
// through its standard input, one command a line:
//   reasons R1|R2|...   answer a(ss) with these reasons (empty: no inhibitions)
//   reply KIND          answer malformed: error, none (no arguments),
//                       string (an "s"), wrongsig (an a(su)), silent (never)
//   emit                send "InhibitionsChanged"
// "reasons" and "reply" also send the signal. It prints "ready" once it owns
// the names and "listed" after each answer. It ends on SIGTERM or at the end
// of its input.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <unistd.h>

namespace {
// Object path where ListInhibitions is answered and from which InhibitionsChanged is sent;
// interfaceName below also serves as one of the bus names the agent owns.
const QString path = QStringLiteral("/org/kde/Solid/PowerManagement/PolicyAgent");
const QString interfaceName = QStringLiteral("org.kde.Solid.PowerManagement.PolicyAgent");

// One entry of the a(ss) list, marshalled as a structure of two strings: application first, then
// reason.
struct Inhibition
{
    QString application;
    QString reason;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Inhibition &inhibition)
{
    argument.beginStructure();
    argument << inhibition.application << inhibition.reason;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Inhibition &inhibition)
{
    argument.beginStructure();
    argument >> inhibition.application >> inhibition.reason;
    argument.endStructure();
    return argument;
}

// Laid out like Inhibition but with an unsigned reason, so a list of it marshals as a(su); only
// the "wrongsig" reply builds one.
struct WrongInhibition
{
    QString application;
    uint reason = 0;
};

QDBusArgument &operator<<(QDBusArgument &argument, const WrongInhibition &inhibition)
{
    argument.beginStructure();
    argument << inhibition.application << inhibition.reason;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WrongInhibition &inhibition)
{
    argument.beginStructure();
    argument >> inhibition.application >> inhibition.reason;
    argument.endStructure();
    return argument;
}
} // namespace

// These declarations let QVariant::fromValue wrap the lists. main still has to register them with
// qDBusRegisterMetaType before any reply or signal is built.
Q_DECLARE_METATYPE(Inhibition)
Q_DECLARE_METATYPE(QList<Inhibition>)
Q_DECLARE_METATYPE(WrongInhibition)
Q_DECLARE_METATYPE(QList<WrongInhibition>)

namespace {
// Handles calls at path by hand rather than through exported slots, so a reply can take a shape
// the introspected interface does not declare. mode picks the shape and reasons the content;
// command sets both from lines of standard input.
class Agent : public QDBusVirtualObject
{
public:
    // Starts as "reasons" with an empty list, so before any command arrives ListInhibitions
    // answers with an empty a(ss).
    QString mode = QStringLiteral("reasons");
    QStringList reasons;

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"ListInhibitions\"><arg type=\"a(ss)\" direction=\"out\"/></method>"
                              "<signal name=\"InhibitionsChanged\"><arg type=\"a(ss)\"/><arg type=\"as\"/></signal></interface>")
            .arg(interfaceName);
    }

    // Any member other than ListInhibitions returns false and is left to the connection. A mode
    // not named here, such as "xyz" after "reply xyz", falls through to the list built from
    // reasons.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("ListInhibitions")) {
            return false;
        }
        QDBusMessage reply = message.createReply();
        if (mode == QLatin1String("error")) {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("the agent is broken"));
        } else if (mode == QLatin1String("none")) {
        } else if (mode == QLatin1String("string")) {
            reply << QStringLiteral("Screen capture");
        } else if (mode == QLatin1String("wrongsig")) {
            reply << QVariant::fromValue(QList<WrongInhibition> {{QStringLiteral("app"), 7}});
        } else if (mode == QLatin1String("silent")) {
            // "listed" is printed although no reply is sent, so a test can tell that the call
            // arrived.
            QTextStream(stdout) << "listed" << Qt::endl;
            return true;
        } else {
            QList<Inhibition> list;
            for (const QString &reason : reasons) {
                list.append({QStringLiteral("app"), reason});
            }
            reply << QVariant::fromValue(list);
        }
        connection.send(reply);
        QTextStream(stdout) << "listed" << Qt::endl;
        return true;
    }

    void emitChanged()
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interfaceName, QStringLiteral("InhibitionsChanged"));
        // The signal always carries an empty list and an empty string list, whatever reasons
        // holds.
        signal << QVariant::fromValue(QList<Inhibition>()) << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }

    // Example: "reasons Screen capture|Video" sets mode to "reasons" and reasons to the two
    // strings "Screen capture" and "Video". A bare "reasons" leaves rest empty and clears the list
    // instead of holding one empty reason. Unknown words return before the signal is sent, while
    // "emit" changes nothing but still sends it.
    void command(const QString &line)
    {
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (word == QLatin1String("reasons")) {
            mode = word;
            reasons = rest.isEmpty() ? QStringList() : rest.split(QLatin1Char('|'));
        } else if (word == QLatin1String("reply")) {
            mode = rest;
        } else if (word != QLatin1String("emit")) {
            return;
        }
        emitChanged();
    }
};

// The SIGTERM handler only writes a byte into this pipe. The read end wakes the event loop in
// main, so quitting happens outside the signal handler.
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
    qDBusRegisterMetaType<Inhibition>();
    qDBusRegisterMetaType<QList<Inhibition>>();
    qDBusRegisterMetaType<WrongInhibition>();
    qDBusRegisterMetaType<QList<WrongInhibition>>();

    if (::pipe(termPipe) != 0) {
        return 3;
    }
    std::signal(SIGTERM, onTerm);
    QSocketNotifier term(termPipe[0], QSocketNotifier::Read);
    QObject::connect(&term, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    Agent agent;
    auto bus = QDBusConnection::sessionBus();
    // The object is registered before either name is owned, so a caller that sees a name already
    // finds something at path.
    if (!bus.registerVirtualObject(path, &agent) || !bus.registerService(QStringLiteral("org.kde.Solid.PowerManagement")) ||
        !bus.registerService(interfaceName)) {
        QTextStream(stderr) << "could not own the names\n";
        return 2;
    }

    // Input is handled as it arrives. pending holds a partial line until its newline comes, so a
    // command split across reads runs once it is whole, and text after the last newline never
    // runs. A read of zero bytes (end of input) or an error ends the program.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<int>(count));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            agent.command(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
    });

    // "ready" is printed only after the object and both names are registered, so a test waiting
    // for it can call at once.
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
