#include "counterservice.h"
#include "notificationclient.h"
#include "popupprogram.h"
#include "x11tools.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {
const QString centerName = QStringLiteral("ru.morvelsys.vesk.Notifications");
const QString centerPath = QStringLiteral("/ru/morvelsys/vesk/Notifications");

// Reads a property of the center's interface; an invalid variant on failure.
QVariant centerProperty(const char *name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(centerName, centerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << centerName << QString::fromLatin1(name);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return QVariant();
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// A category list property: each entry's five strings joined by ",".
QStringList categoryList(const char *name)
{
    QStringList entries;
    const QVariant value = centerProperty(name);
    const QDBusArgument argument = value.value<QDBusArgument>();
    QVariantList list;
    argument >> list;
    for (const QVariant &entry : qAsConst(list)) {
        const QVariant inner = entry.canConvert<QDBusVariant>() ? entry.value<QDBusVariant>().variant() : entry;
        entries << inner.toStringList().join(QLatin1Char(','));
    }
    return entries;
}

// Where the center's reports arrive: the list of the session counts service.
QString reportOf(const QString &session)
{
    const QString prefix = QStringLiteral("%1,%2,").arg(getuid()).arg(session);
    for (const QString &entry : CounterBus::readList(QDBusConnection::systemBus())) {
        if (entry.startsWith(prefix)) {
            return entry.mid(prefix.size());
        }
    }
    return QString();
}
} // namespace

// Stands in for the session counts service and keeps its answers back
// until told: it notes every report it gets.
class WithheldCountsService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "ru.morvelsys.SystemNotifications")
public:
    QList<QStringList> reports;

    ~WithheldCountsService() override
    {
        answerAll();
        QDBusConnection::systemBus().unregisterService(CounterBus::serviceName);
        QDBusConnection::systemBus().unregisterObject(CounterBus::objectPath);
    }

    // Takes the service's name and object on the session's system bus.
    bool serve()
    {
        QDBusConnection system = QDBusConnection::systemBus();
        return system.registerObject(CounterBus::objectPath, this, QDBusConnection::ExportAllSlots) && system.registerService(CounterBus::serviceName);
    }

    void answerAll()
    {
        for (const QDBusMessage &call : qAsConst(m_waiting)) {
            QDBusConnection::systemBus().send(call.createReply());
        }
        m_waiting.clear();
    }

public Q_SLOTS:
    void AddVeskNotificationInfo(const QStringList &value)
    {
        reports.append(value);
        setDelayedReply(true);
        m_waiting.append(message());
    }

private:
    QList<QDBusMessage> m_waiting;
};

// The center's own interface on the session bus and its count reports to
// the system-wide session counts service, with the real program.
class CenterDBusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        program.reset(new PopupProgram);
        client.reset(new NotificationClient);
        QVERIFY(program->isValid() && client->isListening());
        program->environment().insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("c7"));
    }
    void cleanup()
    {
        QVERIFY(program->stop());
        service.stop();
        program.reset();
        client.reset();
    }

    // The properties follow the notifications as they arrive and are read;
    // the two count signals go out on the bus.
    void propertiesAndSignals()
    {
        QVERIFY(program->start());
        QVERIFY(waitForBusName(centerName, 5000));
        QDBusConnection bus = QDBusConnection::sessionBus();
        QSignalSpy unread(this, SIGNAL(unreadChanged(int)));
        QSignalSpy stored(this, SIGNAL(storedChanged(int)));
        QVERIFY(bus.connect(centerName, centerPath, centerName, QStringLiteral("allUnreadNotificationsCountChanged"), this, SIGNAL(unreadChanged(int))));
        QVERIFY(bus.connect(centerName, centerPath, centerName, QStringLiteral("allStoredNotificationsCountChanged"), this, SIGNAL(storedChanged(int))));

        QDBusInterface center(centerName, centerPath, centerName);
        const QDBusReply<int> fits = center.call(QStringLiteral("GetMaxPopupCountOnPrimaryScreen"));
        QVERIFY2(fits.isValid(), qPrintable(fits.error().message()));
        QVERIFY(fits.value() > 0);

        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("One")));
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("Two")));
        QVERIFY(client->notify(QStringLiteral("Chat"), QStringLiteral("Three")));
        QTRY_COMPARE_WITH_TIMEOUT(centerProperty("AllStoredNotificationsCount").toInt(), 3, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(centerProperty("AllUnreadNotificationsCount").toInt(), 3, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!unread.isEmpty() && unread.last().at(0).toInt() == 3, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!stored.isEmpty() && stored.last().at(0).toInt() == 3, 5000);
        QStringList unreadList = categoryList("CategoryUnreadNotificationsList");
        unreadList.sort();
        QCOMPARE(unreadList.size(), 2);
        QVERIFY2(unreadList.at(0).startsWith(QStringLiteral("Chat,")) && unreadList.at(0).endsWith(QStringLiteral(",1")), qPrintable(unreadList.join(';')));
        QVERIFY2(unreadList.at(1).startsWith(QStringLiteral("Mail,")) && unreadList.at(1).endsWith(QStringLiteral(",2")), qPrintable(unreadList.join(';')));
        QCOMPARE(categoryList("CategoryStoredNotificationsList").size(), 2);

        // Opening the center reads them.
        ProgramRunner second;
        second.environment() = program->environment();
        QCOMPARE(second.run({QStringLiteral("--show")}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(centerProperty("AllUnreadNotificationsCount").toInt(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(unread.last().at(0).toInt() == 0, 5000);
        QVERIFY(categoryList("CategoryUnreadNotificationsList").isEmpty());
        QCOMPARE(centerProperty("AllStoredNotificationsCount").toInt(), 3);
    }

    // Each change of the counts reaches the system-wide list.
    void reportsReachTheService()
    {
        QVERIFY(service.start(QDBusConnection::systemBus()));
        QVERIFY(program->start());
        QTRY_COMPARE_WITH_TIMEOUT(reportOf(QStringLiteral("c7")), QStringLiteral("0,0"), 5000);
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("One")));
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("Two")));
        QTRY_COMPARE_WITH_TIMEOUT(reportOf(QStringLiteral("c7")), QStringLiteral("2,2"), 5000);
    }

    // The service keeps its list in memory: one that starts late or anew (an
    // upgrade, a failure) is sent the latest counts without waiting for a
    // change.
    void serviceThatComesGetsTheLatestCounts()
    {
        QVERIFY(program->start());
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("One")));
        QTRY_VERIFY_WITH_TIMEOUT(program->standardError().contains(QStringLiteral("D-Bus method call failed:")), 5000);
        QVERIFY(service.start(QDBusConnection::systemBus()));
        QTRY_COMPARE_WITH_TIMEOUT(reportOf(QStringLiteral("c7")), QStringLiteral("1,1"), 5000);
        service.stop();
        QVERIFY(service.start(QDBusConnection::systemBus()));
        QTRY_COMPARE_WITH_TIMEOUT(reportOf(QStringLiteral("c7")), QStringLiteral("1,1"), 5000);
    }

    // Outside a login session the report's session id is empty.
    void reportWithoutASession()
    {
        QVERIFY(service.start(QDBusConnection::systemBus()));
        program->environment().remove(QStringLiteral("XDG_SESSION_ID"));
        QVERIFY(program->start());
        QTRY_COMPARE_WITH_TIMEOUT(reportOf(QString()), QStringLiteral("0,0"), 5000);
    }

    // Without the service the center only warns, twice per report, and
    // keeps serving.
    void serviceAbsent()
    {
        QVERIFY(program->start());
        const auto readLog = [this] { return program->standardError(); };
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("One")));
        // The first report at start, then one per change of the counts.
        QTRY_VERIFY2_WITH_TIMEOUT(readLog().count(QStringLiteral("D-Bus method call failed:")) >= 2, qPrintable(readLog().right(2000)), 5000);
        QCOMPARE(readLog().count(QStringLiteral("Failed to connect to D-Bus interface:")), readLog().count(QStringLiteral("D-Bus method call failed:")));
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("Two")));
    }

    // A service that stops answering does not hold the center up: Notify
    // stays fast, the window opens at once, one report waits for the
    // answer and the latest counts follow once it comes.
    void serviceStalled()
    {
        WithheldCountsService fake;
        QVERIFY(fake.serve());
        const QString uid = QString::number(getuid());
        QVERIFY(program->start());
        QTRY_COMPARE_WITH_TIMEOUT(fake.reports.size(), 1, 5000);
        QCOMPARE(fake.reports.first(), (QStringList {uid, QStringLiteral("c7"), QStringLiteral("0"), QStringLiteral("0")}));

        qint64 slowest = 0;
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer timer;
            timer.start();
            QVERIFY(client->notify(QStringLiteral("App %1").arg(i % 4), QStringLiteral("Stalled %1").arg(i)));
            slowest = qMax(slowest, timer.elapsed());
        }
        QVERIFY2(slowest < 500, qPrintable(QStringLiteral("a Notify took %1 ms").arg(slowest)));
        QTRY_COMPARE_WITH_TIMEOUT(centerProperty("AllStoredNotificationsCount").toInt(), 40, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(centerProperty("AllUnreadNotificationsCount").toInt(), 40, 5000);
        QTest::qWait(500);
        // One report is out; the changes meanwhile wait for its answer.
        QCOMPARE(fake.reports.size(), 1);

        fake.answerAll();
        QTRY_COMPARE_WITH_TIMEOUT(fake.reports.size(), 2, 5000);
        QCOMPARE(fake.reports.last(), (QStringList {uid, QStringLiteral("c7"), QStringLiteral("40"), QStringLiteral("40")}));
        fake.answerAll();
        QTest::qWait(500);
        QCOMPARE(fake.reports.size(), 2);
    }

    // The center's window works while a report waits for its answer.
    void windowOpensWhileAReportWaits()
    {
        WithheldCountsService fake;
        QVERIFY(fake.serve());
        QVERIFY(program->start());
        QTRY_COMPARE_WITH_TIMEOUT(fake.reports.size(), 1, 5000);
        QVERIFY(client->notify(QStringLiteral("Mail"), QStringLiteral("One")));
        ProgramRunner second;
        second.environment() = program->environment();
        QCOMPARE(second.run({QStringLiteral("--show")}), 0);
        QVERIFY(X11Tools::waitForViewable(QStringLiteral("Vesk Notification Center"), true, 1000));
    }

    // Another program on the center's own name ends the center with a message.
    void foreignOwnerOfTheName()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerService(centerName));
        const int status = program->runner().run({}, 20000);
        bus.unregisterService(centerName);
        QVERIFY(status != 0);
        QVERIFY2(program->standardError().contains(QStringLiteral("Failed to register service \"ru.morvelsys.vesk.Notifications\"!")),
                 qPrintable(program->standardError().right(1000)));
    }

Q_SIGNALS:
    void unreadChanged(int count);
    void storedChanged(int count);

private:
    QScopedPointer<PopupProgram> program;
    QScopedPointer<NotificationClient> client;
    CounterService service;
};

QTEST_MAIN(CenterDBusTest)
#include "tst_centerdbus.moc"
