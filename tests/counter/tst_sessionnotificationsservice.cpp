// session-notifications-service as its clients see it on the test session's
// system bus: the entry list under reports and ended sessions (from a fake
// logind), its introspection, and bad or heavy input.
#include "counterservice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QXmlStreamReader>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace CounterBus;

// Counts VeskNotificationsListChanged signals from the service; the count is set back to zero
// after each service start.
class ListChangedCounter : public QObject
{
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void onChanged() { ++count; }
};

// The fake logind and the signal connection are set up once. Each test function gets a newly
// started service, so every list starts empty.
class TestSessionNotificationsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listChanges_data();
    void listChanges();
    void introspection();
    void wrongArguments_data();
    void wrongArguments();
    void floodFromManyConnections();
    void failedStartEnds_data();
    void failedStartEnds();

private:
    // A round trip to the service, then the signals it sent before are
    // delivered here.
    void settle();

    // The test's own system bus connection, used for all calls, for the signal subscription, and
    // for name waits.
    QDBusConnection m_bus = QDBusConnection::systemBus();
    // Declared before m_service, so it is destroyed after it: on teardown the service ends first,
    // then its logind.
    FakeLogind m_logind;
    CounterService m_service;
    ListChangedCounter m_changes;
};

void TestSessionNotificationsService::initTestCase()
{
    // Fails at once when the test is not running inside the test session, before anything is
    // started.
    QVERIFY2(m_bus.isConnected(), "no system bus: run inside scripts/test-session");
    // The cases report for several users: only root may do that.
    if (geteuid() != 0) {
        QSKIP("reports for other users need root");
    }
    // Must be running before any service starts, because the cases send SessionRemoved through it.
    QVERIFY(m_logind.start(m_bus));
    // Uses a string-based slot, so the signal must come from exactly this name, path and
    // interface.
    QVERIFY(m_bus.connect(serviceName, objectPath, interfaceName, QStringLiteral("VeskNotificationsListChanged"), &m_changes, SLOT(onChanged())));
}

void TestSessionNotificationsService::init()
{
    QVERIFY(m_service.start(m_bus));
    // Reset after start, so only signals from the case's own steps are counted.
    m_changes.count = 0;
}

void TestSessionNotificationsService::cleanup()
{
    // Stopping waits until the service's name is released, so the next case's start can take the
    // name.
    m_service.stop();
}

void TestSessionNotificationsService::settle()
{
    // Any change signals sent before this reply come earlier on the connection. The short wait
    // lets the event loop hand them to the counter.
    readList(m_bus);
    QTest::qWait(50);
}

// Steps: "add a,b,c,d" reports the comma-separated strings (empty parts
// stay); "end id" is logind's SessionRemoved(id), "end " an empty id.
// Expected entries in list order, written the same way.
void TestSessionNotificationsService::listChanges_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    // The number of change signals the steps cause: one per report or end that alters the list.
    QTest::addColumn<int>("changes");

    QTest::newRow("an empty service reads as an empty list") << QStringList {} << QStringList {} << 0;
    QTest::newRow("three strings are ignored") << QStringList {"add 1000,s1,5"} << QStringList {} << 0;
    QTest::newRow("five strings are ignored") << QStringList {"add 1000,s1,5,2,x"} << QStringList {} << 0;
    // Only the first, valid report makes an entry, so there is one change; the three- and
    // five-string reports leave it as it was.
    QTest::newRow("malformed reports leave an entry alone")
        << QStringList {"add 1000,s1,5,2", "add 1000,s1,6", "add 1000,s1,6,0,0"} << QStringList {"1000,s1,5,2"} << 1;
    QTest::newRow("the same report twice changes once") << QStringList {"add 1000,s1,5,2", "add 1000,s1,5,2"} << QStringList {"1000,s1,5,2"} << 1;
    // Two changes: the first report creates the entry, and the second replaces its numbers.
    QTest::newRow("a new count refreshes the entry") << QStringList {"add 1000,s1,5,2", "add 1000,s1,6,0"} << QStringList {"1000,s1,6,0"} << 2;
    QTest::newRow("a refresh keeps the entry's place")
        << QStringList {"add 1000,s1,1,0", "add 1001,s2,1,0", "add 1000,s1,2,0"} << QStringList {"1000,s1,2,0", "1001,s2,1,0"} << 3;
    QTest::newRow("one user in two sessions has two entries")
        << QStringList {"add 1000,s1,5,2", "add 1000,s2,1,1"} << QStringList {"1000,s1,5,2", "1000,s2,1,1"} << 2;
    QTest::newRow("the key is user and session together")
        << QStringList {"add 1000,s1,5,2", "add 1001,s1,5,2"} << QStringList {"1000,s1,5,2", "1001,s1,5,2"} << 2;
    QTest::newRow("an ended session leaves the other") << QStringList {"add 1000,s1,5,2", "add 1000,s2,1,1", "end s1"} << QStringList {"1000,s2,1,1"} << 3;
    QTest::newRow("an unknown ended session changes nothing") << QStringList {"add 1000,s1,5,2", "end s9"} << QStringList {"1000,s1,5,2"} << 1;
    QTest::newRow("an ended session on an empty list changes nothing") << QStringList {"end s1"} << QStringList {} << 0;
    // Four changes: two adds, the end of s1, and the new s1 entry, which goes after s2 instead of
    // back to its old first place.
    QTest::newRow("a session reported again after its end comes last")
        << QStringList {"add 1000,s1,1,0", "add 1000,s2,1,0", "end s1", "add 1000,s1,3,0"} << QStringList {"1000,s2,1,0", "1000,s1,3,0"} << 4;
    // The end of s1 removes two entries, of users 1000 and 1001, in one change, so four changes in
    // all.
    QTest::newRow("an ended session takes every user's entry of it")
        << QStringList {"add 1000,s1,1,0", "add 1001,s1,2,0", "add 1000,s2,3,0", "end s1"} << QStringList {"1000,s2,3,0"} << 4;
    // "end s1" matches no entry, so the empty-id entry stays and only the add counts.
    QTest::newRow("an empty session id is a key") << QStringList {"add 1000,,5,2", "end s1"} << QStringList {"1000,,5,2"} << 1;
    // "end " becomes an empty id through mid(4), and that removes only the empty-id entry.
    QTest::newRow("an empty session id ends by an empty id") << QStringList {"add 1000,,5,2", "add 1000,s1,1,0", "end "} << QStringList {"1000,s1,1,0"} << 3;
    QTest::newRow("four empty strings are an entry") << QStringList {"add ,,,"} << QStringList {",,,"} << 1;
    // A session id of 65 characters.
    QTest::newRow("a session id longer than a session id is ignored")
        << QStringList {QStringLiteral("add 1000,%1,5,2").arg(QString(65, QLatin1Char('s')))} << QStringList {} << 0;
    // An eleven-digit count, and in the next row an eleven-digit user id: neither is stored and
    // neither changes anything.
    QTest::newRow("a count longer than a count is ignored") << QStringList {"add 1000,s1,12345678901,2"} << QStringList {} << 0;
    QTest::newRow("a user id longer than a user id is ignored") << QStringList {"add 12345678901,s1,5,2"} << QStringList {} << 0;
    // Seventeen sessions s0..s16 for one user: s0..s15 are kept and s16 is dropped with no change,
    // so 16 changes.
    QTest::newRow("a user keeps sixteen sessions") <<
        [] {
            QStringList steps;
            for (int i = 0; i < 17; ++i) {
                steps << QStringLiteral("add 1000,s%1,1,1").arg(i);
            }
            return steps;
        }() <<
        [] {
            QStringList entries;
            for (int i = 0; i < 16; ++i) {
                entries << QStringLiteral("1000,s%1,1,1").arg(i);
            }
            return entries;
        }() << 16;
    // Sixteen adds fill user 1000 (16 changes). Refreshing s0 still works and keeps its first
    // place (17), and another user is not limited by 1000's sessions (18).
    QTest::newRow("a known session of a full user is still refreshed") <<
        [] {
            QStringList steps;
            for (int i = 0; i < 16; ++i) {
                steps << QStringLiteral("add 1000,s%1,1,1").arg(i);
            }
            return steps << QStringLiteral("add 1000,s0,2,0") << QStringLiteral("add 1001,s99,1,1");
        }() <<
        [] {
            QStringList entries {QStringLiteral("1000,s0,2,0")};
            for (int i = 1; i < 16; ++i) {
                entries << QStringLiteral("1000,s%1,1,1").arg(i);
            }
            return entries << QStringLiteral("1001,s99,1,1");
        }() << 18;
    // The count strings are stored unchecked, so "many" and "-1" come back as sent.
    QTest::newRow("counts that are not numbers are kept as sent") << QStringList {"add 1000,s1,many,-1"} << QStringList {"1000,s1,many,-1"} << 1;
}

void TestSessionNotificationsService::listChanges()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, changes);

    for (const QString &step : qAsConst(steps)) {
        if (step.startsWith(QLatin1String("add "))) {
            // The split list travels as one string-array argument. E.g. "add ,,," gives four empty
            // strings.
            const QDBusMessage reply = callAdd(m_bus, {step.mid(4).split(QLatin1Char(','))});
            // Every add must get a plain reply, even the ones the service ignores.
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        } else if (step.startsWith(QLatin1String("end "))) {
            // Returns only once the fake logind has sent the signal, so the steps keep their
            // order.
            QVERIFY(m_logind.removeSession(step.mid(4)));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    // Change signals are counted only after settling, so late deliveries are not missed.
    settle();

    QCOMPARE(readList(m_bus), expected);
    QCOMPARE(m_changes.count, changes);
}

void TestSessionNotificationsService::introspection()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // A blocking call with the default timeout.
    const QDBusMessage reply = m_bus.call(call);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    // Every member of the interface as "kind name: details", in document order.
    QStringList members;
    // The reply's first argument holds the XML text.
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    bool inInterface = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto attributes = xml.attributes();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
            // Tracks whether the reader is inside the service's interface. The standard interfaces
            // in the same document are skipped.
            inInterface = attributes.value(QLatin1String("name")) == interfaceName;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inInterface = false;
        } else if (inInterface && xml.isStartElement()) {
            // Nested elements are flattened, so a method's arg and annotation become members of
            // their own, e.g. "arg value: in as".
            QString member = xml.name().toString() + QLatin1Char(' ') + attributes.value(QLatin1String("name")).toString();
            if (xml.name() == QLatin1String("property")) {
                member += QStringLiteral(": ") + attributes.value(QLatin1String("type")) + QLatin1Char(' ') + attributes.value(QLatin1String("access"));
            } else if (xml.name() == QLatin1String("arg")) {
                member += QStringLiteral(": ") + attributes.value(QLatin1String("direction")) + QLatin1Char(' ') + attributes.value(QLatin1String("type"));
            } else if (xml.name() == QLatin1String("annotation")) {
                member += QStringLiteral(": ") + attributes.value(QLatin1String("value"));
            }
            members << member;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    // Sorted, so the comparison does not depend on the order the service lists its members in.
    members.sort();
    const QStringList expected {
        QStringLiteral("annotation org.qtproject.QtDBus.QtTypeName.Out0: QVariantList"),
        QStringLiteral("arg value: in as"),
        QStringLiteral("method AddVeskNotificationInfo"),
        QStringLiteral("property VeskNotificationsList: av read"),
        QStringLiteral("signal VeskNotificationsListChanged"),
    };
    // Exactly five: the method, its one argument and its type annotation, the property, and the
    // argument-less signal.
    QCOMPARE(members, expected);
}

void TestSessionNotificationsService::wrongArguments_data()
{
    QTest::addColumn<QVariantList>("arguments");
    // True when the call must be refused with an error reply. False when it must be answered
    // normally yet change nothing.
    QTest::addColumn<bool>("errorReply");

    QStringList many;
    // Ten thousand strings make a single well-typed but oversized report.
    for (int i = 0; i < 10000; ++i) {
        many << QString::number(i);
    }
    const QStringList four {"1000", "s1", "5", "2"};

    QTest::newRow("no argument") << QVariantList {} << true;
    QTest::newRow("a string") << QVariantList {QStringLiteral("1000,s1,5,2")} << true;
    QTest::newRow("four strings as four arguments") << QVariantList {four.at(0), four.at(1), four.at(2), four.at(3)} << true;
    QTest::newRow("bytes") << QVariantList {QByteArray("1000 s1 5 2")} << true;
    // A QVariantList marshals as an array of variants, not the string array the method takes.
    QTest::newRow("variants instead of strings") << QVariantList {QVariantList {four.at(0), four.at(1), four.at(2), four.at(3)}} << true;
    // A second argument changes the signature even though the first one is right.
    QTest::newRow("the list and one more argument") << QVariantList {four, 1} << true;
    QTest::newRow("ten thousand strings") << QVariantList {many} << false;
    // An empty string array has the right type but is not a four-string report.
    QTest::newRow("an empty list") << QVariantList {QStringList {}} << false;
}

void TestSessionNotificationsService::wrongArguments()
{
    QFETCH(QVariantList, arguments);
    QFETCH(bool, errorReply);

    const QDBusMessage reply = callAdd(m_bus, arguments);
    QCOMPARE(reply.type(), errorReply ? QDBusMessage::ErrorMessage : QDBusMessage::ReplyMessage);

    settle();
    // The list stays empty and no change signal was sent, whether the call was refused or ignored.
    QCOMPARE(readList(m_bus), QStringList {});
    QCOMPARE(m_changes.count, 0);

    // Still serving.
    QCOMPARE(callAdd(m_bus, {QStringList {"1000", "s1", "5", "2"}}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(readList(m_bus), QStringList {"1000,s1,5,2"});
}

// Many clients report the same few (user, session) pairs over and over with
// changing counts: the list holds one entry per pair, and the service's
// memory stays where the first, smaller flood left it.
void TestSessionNotificationsService::floodFromManyConnections()
{
    // Sixteen separate connections, so the calls come from many clients rather than one.
    constexpr int connectionCount = 16;
    // The bus limits the calls one connection may have waiting for a reply.
    constexpr int batch = 64;
    // Four users times two sessions gives eight distinct pairs.
    const QStringList users {"1000", "1001", "1002", "1003"};
    const QStringList sessions {"a", "b"};

    std::vector<QDBusConnection> clients;
    for (int i = 0; i < connectionCount; ++i) {
        const QString name = QStringLiteral("flood-%1").arg(i);
        clients.push_back(QDBusConnection::connectToBus(QDBusConnection::SystemBus, name));
        QVERIFY(clients.back().isConnected());
    }
    auto cleanupClients = qScopeGuard([&] {
        for (int i = 0; i < connectionCount; ++i) {
            QDBusConnection::disconnectFromBus(QStringLiteral("flood-%1").arg(i));
        }
    });

    int sent = 0;
    // Per round, each connection queues `batch` asynchronous calls, then all of them are awaited
    // before the next round starts.
    auto flood = [&](int callsPerConnection) {
        for (int round = 0; round < callsPerConnection; round += batch) {
            std::vector<QDBusPendingCall> pending;
            for (int c = 0; c < connectionCount; ++c) {
                // `sent` counts across both floods, so the counts keep changing from report to
                // report.
                for (int k = 0; k < batch; ++k, ++sent) {
                    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("AddVeskNotificationInfo"));
                    call << QStringList {
                        users.at(sent % users.size()), sessions.at((sent / users.size()) % sessions.size()), QString::number(sent), QString::number(sent % 7)};
                    // Each call may wait up to thirty seconds for its reply.
                    pending.push_back(clients[c].asyncCall(call, 30000));
                }
            }
            for (QDBusPendingCall &call : pending) {
                call.waitForFinished();
                if (call.isError()) {
                    // One error reply ends the flood as a failure.
                    return false;
                }
            }
        }
        return true;
    };

    // 2 × 64 calls per connection in two rounds: 16 × 128 = 2048 calls before the baseline is
    // taken.
    QVERIFY(flood(2 * batch));
    const qint64 before = m_service.residentKiB();
    QVERIFY(before > 0);
    // 16 × 64 calls per connection in sixteen rounds, 16384 calls, so `sent` ends at 18432.
    QVERIFY(flood(16 * batch));
    const qint64 after = m_service.residentKiB();

    qInfo("resident memory: %lld KiB after %d calls, %lld KiB after %d calls", before, 2 * batch * connectionCount, after, sent);
    const QStringList entries = readList(m_bus);
    // Eight entries, one per pair, no matter how many reports came in.
    QCOMPARE(entries.size(), users.size() * sessions.size());
    // The growth must stay under 2048 KiB between the two readings.
    QVERIFY2(after - before < 2048, qPrintable(QStringLiteral("resident memory grew from %1 KiB to %2 KiB").arg(before).arg(after)));
}

// Without its object or its name on the system bus the service is of no use:
// it ends at once with the reason, and a running instance keeps serving.
void TestSessionNotificationsService::failedStartEnds_data()
{
    QTest::addColumn<QString>("busAddress");
    QTest::addColumn<QString>("message");

    // With an empty address the instance uses the same system bus, where the running service
    // already holds the name.
    QTest::newRow("a second instance") << QString() << QStringLiteral("Failed to register service \"ru.morvelsys.SystemNotifications\"!");
    // This socket path does not exist, so the service cannot get its object onto any bus.
    QTest::newRow("no system bus") << QStringLiteral("unix:path=/nonexistent/system_bus_socket")
                                   << QStringLiteral("Failed to register DBus object: path=\"/ru/morvelsys/SystemNotifications\", "
                                                     "interface=\"ru.morvelsys.SystemNotifications\"!");
}

void TestSessionNotificationsService::failedStartEnds()
{
    QFETCH(QString, busAddress);
    QFETCH(QString, message);

    // A fatal end aborts; any core file lands in here, not in the build tree.
    QTemporaryDir workDir;
    QProcess second;
    second.setWorkingDirectory(workDir.path());
    // The environment is built the same way as for the service under test, with only the bus
    // address differing between rows.
    second.setProcessEnvironment(CounterService::environment(busAddress));
    second.start(CounterService::programPath(), QStringList());
    // The instance must end on its own within ten seconds.
    QVERIFY(second.waitForFinished(10000));
    // The failed start must end by a signal, not by a normal exit code.
    QCOMPARE(second.exitStatus(), QProcess::CrashExit);
    const QString error = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));

    // The instance started by init() must be unaffected by the failed one.
    QCOMPARE(callAdd(m_bus, {QStringList {"1000", "s1", "5", "2"}}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(readList(m_bus), QStringList {"1000,s1,5,2"});
}

// A test main without a GUI application object.
QTEST_GUILESS_MAIN(TestSessionNotificationsService)
#include "tst_sessionnotificationsservice.moc"
