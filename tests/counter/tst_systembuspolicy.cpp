// The system-bus policy of session-notifications-service, on a bus of its
// own that has the machine system bus's default rules plus nothing but the
// policy file as installed. The service runs as root; other users are
// clients started through setpriv (so this test needs root).
#include "counterservice.h"
#include "privatebus.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace CounterBus;

namespace {
// Name under which the root connection to the test bus is registered, so cleanupTestCase can
// disconnect that same connection by name.
const QString busConnectionName = QStringLiteral("policy-bus");
// Two unprivileged uids for the clients; having two lets one user try to report entries that
// belong to the other.
constexpr uint firstUser = 1000;
constexpr uint otherUser = 65534;

// Outcome of one gdbus run; exitCode stays -1 when the run timed out or did not exit normally, and
// output and error then stay empty.
struct Result
{
    int exitCode = -1;
    QString output;
    QString error;
};
} // namespace

// Starts a private bus daemon from a config template, runs the counter service on it as root
// before every test, and drives it as other users through gdbus under setpriv; each test checks
// what the installed policy lets those users do.
class TestSystemBusPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void otherUsersCallReadAndIntrospect();
    void onlyRootOwnsTheName_data();
    void onlyRootOwnsTheName();
    void noUserOverwritesAnothersEntry();

private:
    // Runs gdbus on the test bus as `uid` (group the same, no supplementary
    // groups).
    Result gdbusAs(uint uid, const QStringList &arguments);
    Result report(uint uid, const QString &entry);

    QTemporaryDir m_dir;
    PrivateBus m_daemon;
    QString m_address;
    // Starts as a connection made from an empty name and only becomes usable once initTestCase
    // replaces it with the connection to the private bus.
    QDBusConnection m_bus {QString()};
    CounterService m_service;
};

void TestSystemBusPolicy::initTestCase()
{
    // Skipping here skips every test of the class, since setpriv cannot change uid without root.
    if (::geteuid() != 0) {
        QSKIP("switching to other users needs root");
    }
    // Owner-only access would stop the setpriv clients from reaching the socket file, so the
    // directory is opened to group and others for reading and traversal.
    QVERIFY(m_dir.isValid());
    // Other users reach the bus socket in here.
    QVERIFY(QFile::setPermissions(m_dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther));

    QFile templ(QStringLiteral(POLICY_BUS_CONFIG));
    QVERIFY(templ.open(QIODevice::ReadOnly));
    QByteArray config = templ.readAll();
    // The socket path must be inside m_dir, the directory whose permissions were just widened.
    config.replace("@SOCKET@", QFile::encodeName(m_dir.filePath(QStringLiteral("bus"))));
    // The policy file is used as it stands, so the tests check the same rules that get installed.
    config.replace("@POLICY@", QFile::encodeName(QStringLiteral(SYSTEM_BUS_POLICY)));
    QFile configFile(m_dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(configFile.open(QIODevice::WriteOnly));
    configFile.write(config);
    configFile.close();

    QString error;
    // The daemon gets the full system environment; on failure its error text becomes the test's
    // failure message.
    QVERIFY2(m_daemon.start(configFile.fileName(), QProcessEnvironment::systemEnvironment(), &error), qPrintable(error));
    m_address = m_daemon.address();

    // This connection belongs to the test process, which runs as root; callAdd and readList use it
    // as the privileged client.
    m_bus = QDBusConnection::connectToBus(m_address, busConnectionName);
    QVERIFY(m_bus.isConnected());
}

void TestSystemBusPolicy::cleanupTestCase()
{
    // The service is stopped before the connection and the daemon it depends on go away.
    m_service.stop();
    QDBusConnection::disconnectFromBus(busConnectionName);
    m_daemon.stop();
}

void TestSystemBusPolicy::init()
{
    // A fresh service for every test, so each test sees only the entries it reports itself, which
    // noUserOverwritesAnothersEntry relies on.
    QVERIFY2(m_service.start(m_bus, m_address), qPrintable(m_service.standardError()));
}

void TestSystemBusPolicy::cleanup()
{
    m_service.stop();
}

Result TestSystemBusPolicy::gdbusAs(uint uid, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // gdbus call --system connects to the address in DBUS_SYSTEM_BUS_ADDRESS, which points it at
    // the private bus instead of the machine's system bus.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    process.setProcessEnvironment(environment);
    const QString id = QString::number(uid);
    // setpriv sets real and effective uid and gid to the same id and drops supplementary groups
    // before it runs gdbus, so the bus sees the call as coming from that user alone.
    process.start(QStringLiteral("setpriv"),
                  QStringList {QStringLiteral("--reuid=") + id,
                               QStringLiteral("--regid=") + id,
                               QStringLiteral("--clear-groups"),
                               QStringLiteral("gdbus"),
                               QStringLiteral("call"),
                               QStringLiteral("--system")} +
                      arguments);
    Result result;
    // After 20 seconds the client is killed and the default Result, exitCode -1, is returned,
    // which every caller treats as a failure.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.error = QString::fromUtf8(process.readAllStandardError());
    return result;
}

Result TestSystemBusPolicy::report(uint uid, const QString &entry)
{
    // "1000,c1,4,1" is turned into the GVariant text ['1000', 'c1', '4', '1'], a string array that
    // gdbus parses as the method's single argument.
    const QStringList parts = entry.split(QLatin1Char(','));
    return gdbusAs(uid,
                   {QStringLiteral("--dest"),
                    serviceName,
                    QStringLiteral("--object-path"),
                    objectPath,
                    QStringLiteral("--method"),
                    interfaceName + QStringLiteral(".AddVeskNotificationInfo"),
                    QStringLiteral("['%1']").arg(parts.join(QStringLiteral("', '")))});
}

void TestSystemBusPolicy::otherUsersCallReadAndIntrospect()
{
    // The user reports an entry that carries its own uid, which the policy has to allow.
    const Result reported = report(otherUser, QStringLiteral("65534,c2,3,1"));
    QVERIFY2(reported.exitCode == 0, qPrintable(reported.error));

    const Result read = gdbusAs(otherUser,
                                {QStringLiteral("--dest"),
                                 serviceName,
                                 QStringLiteral("--object-path"),
                                 objectPath,
                                 QStringLiteral("--method"),
                                 QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                 interfaceName,
                                 QStringLiteral("VeskNotificationsList")});
    QVERIFY2(read.exitCode == 0, qPrintable(read.error));
    // gdbus prints the property's array of string arrays, so the entry just reported has to appear
    // in this form.
    QVERIFY2(read.output.contains(QLatin1String("['65534', 'c2', '3', '1']")), qPrintable(read.output));

    const Result readAll = gdbusAs(otherUser,
                                   {QStringLiteral("--dest"),
                                    serviceName,
                                    QStringLiteral("--object-path"),
                                    objectPath,
                                    QStringLiteral("--method"),
                                    QStringLiteral("org.freedesktop.DBus.Properties.GetAll"),
                                    interfaceName});
    QVERIFY2(readAll.exitCode == 0, qPrintable(readAll.error));
    QVERIFY2(readAll.output.contains(QLatin1String("VeskNotificationsList")), qPrintable(readAll.output));

    const Result introspected = gdbusAs(otherUser,
                                        {QStringLiteral("--dest"),
                                         serviceName,
                                         QStringLiteral("--object-path"),
                                         objectPath,
                                         QStringLiteral("--method"),
                                         QStringLiteral("org.freedesktop.DBus.Introspectable.Introspect")});
    QVERIFY2(introspected.exitCode == 0, qPrintable(introspected.error));
    QVERIFY2(introspected.output.contains(QLatin1String("AddVeskNotificationInfo")), qPrintable(introspected.output));

    // Beyond those members the service stays closed.
    const Result set = gdbusAs(otherUser,
                               {QStringLiteral("--dest"),
                                serviceName,
                                QStringLiteral("--object-path"),
                                objectPath,
                                QStringLiteral("--method"),
                                QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                interfaceName,
                                QStringLiteral("VeskNotificationsList"),
                                QStringLiteral("<@av []>")});
    // Set is refused by the bus, so the error name AccessDenied shows up in gdbus's stderr.
    QVERIFY(set.exitCode != 0);
    QVERIFY2(set.error.contains(QLatin1String("AccessDenied")), qPrintable(set.error));
}

void TestSystemBusPolicy::onlyRootOwnsTheName_data()
{
    QTest::addColumn<bool>("serviceRunning");
    QTest::newRow("while the service owns it") << true;
    QTest::newRow("while no one owns it") << false;
}

void TestSystemBusPolicy::onlyRootOwnsTheName()
{
    QFETCH(bool, serviceRunning);
    if (!serviceRunning) {
        // Stopping the service frees the name, so this row checks that the refusal does not depend
        // on the name already being owned.
        m_service.stop();
    }
    // Flag 4 is the D-Bus DO_NOT_QUEUE flag, so a refused or unavailable name gives an immediate
    // error instead of a place in the queue.
    for (const uint uid : {firstUser, otherUser}) {
        const Result owned = gdbusAs(uid,
                                     {QStringLiteral("--dest"),
                                      QStringLiteral("org.freedesktop.DBus"),
                                      QStringLiteral("--object-path"),
                                      QStringLiteral("/org/freedesktop/DBus"),
                                      QStringLiteral("--method"),
                                      QStringLiteral("org.freedesktop.DBus.RequestName"),
                                      serviceName,
                                      QStringLiteral("4")});
        QVERIFY2(owned.exitCode != 0, qPrintable(owned.output));
        QVERIFY2(owned.error.contains(QLatin1String("AccessDenied")), qPrintable(owned.error));
    }
    // Root, the service's user, owns it (again).
    if (!serviceRunning) {
        // Restarting as root shows that the name the users were refused can still be owned by
        // root.
        QVERIFY2(m_service.start(m_bus, m_address), qPrintable(m_service.standardError()));
    }
}

void TestSystemBusPolicy::noUserOverwritesAnothersEntry()
{
    // The entry that every report below tries to change.
    QCOMPARE(report(firstUser, QStringLiteral("1000,c1,4,1")).exitCode, 0);
    // Another user's reports for the first user are answered but dropped:
    // neither the entry nor a new one of that user changes.
    QCOMPARE(report(otherUser, QStringLiteral("1000,c1,0,0")).exitCode, 0);
    QCOMPARE(report(otherUser, QStringLiteral("1000,c9,7,7")).exitCode, 0);
    // Written as "01000" the uid field differs as text from "1000" but has the same number; this
    // report is dropped as well.
    QCOMPARE(report(otherUser, QStringLiteral("01000,c1,0,0")).exitCode, 0);
    // The first user reporting for the other user's uid is dropped too, so no 65534 entry exists
    // yet.
    QCOMPARE(report(firstUser, QStringLiteral("65534,c2,9,9")).exitCode, 0);
    QCOMPARE(readList(m_bus), QStringList {"1000,c1,4,1"});

    // Each user's own reports and root's reports for anyone go through.
    QCOMPARE(report(otherUser, QStringLiteral("65534,c2,1,0")).exitCode, 0);
    QCOMPARE(report(firstUser, QStringLiteral("1000,c1,5,2")).exitCode, 0);
    // The root connection may report for any uid; its new session c3 is added for uid 1000.
    QCOMPARE(callAdd(m_bus, {QStringList {"1000", "c3", "2", "2"}}).type(), QDBusMessage::ReplyMessage);
    // The first user's update replaces c1 in its first position, and the later entries follow in
    // the order they arrived.
    QCOMPARE(readList(m_bus), (QStringList {"1000,c1,5,2", "65534,c2,1,0", "1000,c3,2,2"}));
}

QTEST_GUILESS_MAIN(TestSystemBusPolicy)
#include "tst_systembuspolicy.moc"
