/*
 * Builds a set of malformed Notify calls once, turns each into a data row, and before each row
 * makes sure the program runs and answers a probe within a second, restarting it otherwise. Each
 * row times the reply, accepts either a reply or an error but neither NoReply nor ServiceUnknown,
 * probes again, and then checks the standard error written since the row began. m_log holds the
 * program's whole standard error, and a row looks only at the part after its own starting offset.
 * The descriptor test counts the entries in the program's /proc fd folder before and after
 * hundreds of calls.
 */
#include "hostilecalls.h"
#include "programrunner.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

int openDescriptorCount(qint64 pid)
{
    // Descriptors of sockets and pipes show up as special entries, which QDir::System is needed to
    // list.
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}
} // namespace

// Hostile "Notify" calls sent to the real program over the session bus, as
// an application would send them: the program answers each, keeps serving,
// and says once what it refused.
class HostileNotifyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Given the temporary folder's path; m_dir is declared before m_calls, so it is destroyed
        // after it.
        m_calls.reset(new HostileCalls(m_dir.path()));
        QVERIFY(m_calls->isValid());
    }

    // Each call meets a serving program, whatever the one before did to it.
    void init()
    {
        // The state is checked first, so that no probe goes to a program that is not running.
        if (m_program.process().state() == QProcess::Running && probe()) {
            return;
        }
        // Also stops a program that runs but does not answer in time.
        m_program.stop();
        QVERIFY(waitForBusNameGone(notificationsName, 10000));
        m_program.start();
        QVERIFY(waitForBusName(notificationsName, 20000));
        // A restarted program starts the log afresh.
        m_log.clear();
    }

    void cleanupTestCase() { m_program.stop(); }

    void callIsAnsweredAndTheServerStaysUp_data()
    {
        QTest::addColumn<int>("index");
        // QtTest calls data functions after initTestCase, so m_calls is set here.
        for (int i = 0; i < m_calls->calls().size(); ++i) {
            QTest::newRow(m_calls->calls().at(i).name.constData()) << i;
        }
    }
    void callIsAnsweredAndTheServerStaysUp()
    {
        QFETCH(int, index);
        const HostileCall &call = m_calls->calls().at(index);
        // Taken before the call, so that logStart leaves out output caused by earlier steps.
        readErrorOutput();
        const int logStart = m_log.size();

        QElapsedTimer answered;
        answered.start();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call.message, QDBus::Block, 5000);
        // A large text takes its time on the bus; nothing else may hold the server up.
        QVERIFY2(answered.elapsed() < 1000 || call.name.contains("1 MB"), qPrintable(QString::number(answered.elapsed())));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage || reply.type() == QDBusMessage::ErrorMessage, qPrintable(reply.errorMessage()));
        QVERIFY2(reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply"), "the server did not answer the call");
        QVERIFY2(reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"), "the server is gone");

        QVERIFY2(probe(), "the server does not answer within a second");
        QCOMPARE(m_program.process().state(), QProcess::Running);

        readErrorOutput();
        const QString log = m_log.mid(logStart);
        // With no expected warning, nothing may be dropped or refused; otherwise the warning
        // appears exactly once and the call is still answered normally.
        if (call.expectedWarning.isEmpty()) {
            QVERIFY2(!log.contains(QLatin1String("Dropped ")) && !log.contains(QLatin1String("Refused to open")), qPrintable(log));
        } else {
            QCOMPARE(log.count(call.expectedWarning), 1);
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        }
    }

    // File descriptors sent as sound hints or inhibition hints are not kept
    // with the notifications and inhibitions.
    void hintDescriptorsAreNotKept()
    {
        // The pid stays fixed, because init left this program running.
        const qint64 pid = m_program.process().processId();
        const int before = openDescriptorCount(pid);
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // QDBusUnixFileDescriptor keeps its own duplicate, so the original can be closed at once.
        const QDBusUnixFileDescriptor descriptor(fd);
        ::close(fd);
        // With 400 calls of each kind, a kept descriptor per call would leave hundreds open, far
        // above the slack of 20 allowed at the end.
        for (int i = 0; i < 400; ++i) {
            const QVariantMap hints {{QStringLiteral("sound-name"), QVariant::fromValue(descriptor)},
                                     {QStringLiteral("sound-file"), QVariant::fromValue(descriptor)},
                                     {QStringLiteral("suppress-sound"), QVariant::fromValue(descriptor)}};
            const QDBusMessage reply = QDBusConnection::sessionBus().call(HostileCalls::notify(QStringLiteral("Descriptor %1").arg(i), QString(), hints));
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
            // The program warns about each call: keep its log flowing.
            drainErrorOutput();
        }
        for (int i = 0; i < 400; ++i) {
            const QVariantMap hints {{QStringLiteral("x-kde-descriptor"), QVariant::fromValue(descriptor)}};
            const QDBusMessage reply = QDBusConnection::sessionBus().call(HostileCalls::inhibit(hints));
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
            // The program warns about each call: keep its log flowing.
            drainErrorOutput();
        }
        QVERIFY2(openDescriptorCount(pid) - before < 20, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(openDescriptorCount(pid))));
    }

private:
    bool probe()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        const QDBusMessage answer = QDBusConnection::sessionBus().call(HostileCalls::probe(), QDBus::Block, 1000);
        // Both a real reply and less than a second are needed.
        return answer.type() == QDBusMessage::ReplyMessage && elapsed.elapsed() < 1000;
    }

    void drainErrorOutput()
    {
        // A zero time-out reads what is pending without blocking.
        m_program.process().waitForReadyRead(0);
        m_log = m_program.standardError();
    }

    void readErrorOutput()
    {
        // The short wait lets output already written reach the pipe before it is read.
        QTest::qWait(50);
        m_log = m_program.standardError();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HostileCalls> m_calls;
    ProgramRunner m_program;
    QString m_log;
};

QTEST_GUILESS_MAIN(HostileNotifyTest)
#include "tst_hostilenotify.moc"
