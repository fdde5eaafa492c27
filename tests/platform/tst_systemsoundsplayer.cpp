#include "systemsoundsplayer.h"

#include <QDataStream>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Vesk::SystemSoundsQt::Player;

namespace {
// Counts the warnings of every thread while it lives, and passes them on.
class WarningCounter
{
public:
    WarningCounter()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(count);
    }
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    int warnings() const { return s_count; }

private:
    static void count(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg) {
            ++s_count;
        }
        if (s_previous) {
            s_previous(type, context, message);
        }
    }
    static std::atomic<int> s_count;
    static QtMessageHandler s_previous;
};
std::atomic<int> WarningCounter::s_count {0};
QtMessageHandler WarningCounter::s_previous = nullptr;

// Points the players made while it lives at a fresh record file, or at none.
class RecordFile
{
public:
    explicit RecordFile(bool recording = true)
    {
        if (recording) {
            qputenv("VESK_SOUND_RECORD_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("record"))));
        } else {
            qunsetenv("VESK_SOUND_RECORD_FILE");
        }
    }
    ~RecordFile() { qunsetenv("VESK_SOUND_RECORD_FILE"); }
    QStringList lines() const
    {
        QFile file(m_dir.filePath(QStringLiteral("record")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

private:
    QTemporaryDir m_dir;
};

// A player in a thread of its own that takes its requests as queued calls,
// as the program runs it.
class SoundThread
{
public:
    SoundThread()
        : m_player(new Player(0, 0))
    {
        m_player->moveToThread(&m_thread);
        m_thread.start();
    }
    ~SoundThread()
    {
        m_thread.quit();
        m_thread.wait();
        delete m_player;
    }
    template<typename Request> void post(Request request)
    {
        Player *player = m_player;
        QMetaObject::invokeMethod(
            m_player, [player, request] { request(player); }, Qt::QueuedConnection);
    }
    // Whether a request posted now is handled within the time: the ones
    // before it did not stall the thread.
    bool settles(int timeoutMs = 5000)
    {
        const auto handled = std::make_shared<QSemaphore>();
        post([handled](Player *) { handled->release(); });
        return handled->tryAcquire(1, timeoutMs);
    }

private:
    QThread m_thread;
    Player *const m_player;
};

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// A tenth of a second of silence as 16-bit mono PCM.
QByteArray waveFile()
{
    const QByteArray samples(1600, '\0');
    QByteArray file;
    QDataStream stream(&file, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.writeRawData("RIFF", 4);
    stream << quint32(36 + samples.size());
    stream.writeRawData("WAVEfmt ", 8);
    stream << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    stream.writeRawData("data", 4);
    stream << quint32(samples.size());
    return file + samples;
}

bool writeFile(const QString &path, const QByteArray &contents, qint64 size = -1)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && (size < 0 || file.resize(size));
}
} // namespace

class SystemSoundsPlayerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(goodFile(), waveFile()));
        QCOMPARE(mkfifo(QFile::encodeName(fifo()).constData(), 0600), 0);
        // Sparse: the size is stated, not written.
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("at-bound.wav")), waveFile(), Player::maximumFileSize));
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("over-bound.wav")), waveFile(), Player::maximumFileSize + 1));
    }

    // Requests posted to the sound thread are handled there, in order, with
    // their values and cache policies; a call on the main thread says so.
    void requestsArriveInTheirThread()
    {
        const RecordFile record;
        {
            SoundThread sound;
            const QString path = goodFile();
            sound.post([](Player *player) { player->playByName(QStringLiteral("message-new-instant"), 2); });
            sound.post([path](Player *player) { player->playByPath(path, 1); });
            sound.post([](Player *player) { player->playByType(Player::newNotificationType, 0); });
            QVERIFY(sound.settles());
        }
        Player(0, 0).playByType(Player::newNotificationType, 2);
        QCOMPARE(record.lines(),
                 QStringList({QStringLiteral("name\tmessage-new-instant\t2\town"),
                              QStringLiteral("path\t%1\t1\town").arg(goodFile()),
                              QStringLiteral("type\t13\t0\town"),
                              QStringLiteral("type\t13\t2\tmain")}));
    }

    // Only short event ids reach the player; a refused name is warned about
    // once however often it comes, an empty one not at all.
    void namesAreScreened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("warnings");
        QTest::newRow("theme event") << QStringLiteral("message-new-instant") << true << 0;
        QTest::newRow("digits, '_' and '.'") << QStringLiteral("volume_change.2") << true << 0;
        QTest::newRow("longest") << QString(Player::maximumNameLength, QLatin1Char('a')) << true << 0;
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("one too long") << QString(Player::maximumNameLength + 1, QLatin1Char('a')) << false << 1;
        QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('a')) << false << 1;
        QTest::newRow("climbs out") << QStringLiteral("../../../etc/passwd") << false << 1;
        QTest::newRow("into a folder") << QStringLiteral("stereo/bell") << false << 1;
        QTest::newRow("dot dot") << QStringLiteral("..") << false << 1;
        QTest::newRow("hidden") << QStringLiteral(".bell") << false << 1;
        QTest::newRow("space") << QStringLiteral("message new") << false << 1;
        QTest::newRow("new line") << QStringLiteral("bell\nforged log line") << false << 1;
        QTest::newRow("not ASCII") << QStringLiteral("bell-\u00fc") << false << 1;
    }

    void namesAreScreened()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(int, warnings);
        const RecordFile record;
        const WarningCounter counter;
        Player player(0, 0);
        for (int i = 0; i < 3; ++i) {
            player.playByName(name, 1);
        }
        QCOMPARE(record.lines().size(), accepted ? 3 : 0);
        QCOMPARE(counter.warnings(), warnings);
    }

    // A path must name a readable regular file of bounded size: anything
    // else is refused at once, warned about once, and never recorded.
    void pathsAreScreened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("warnings");
        QTest::newRow("sound file") << goodFile() << true << 0;
        QTest::newRow("file at the size bound") << m_dir.filePath(QStringLiteral("at-bound.wav")) << true << 0;
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("FIFO without a writer") << fifo() << false << 1;
        QTest::newRow("device") << QStringLiteral("/dev/zero") << false << 1;
        QTest::newRow("folder") << m_dir.path() << false << 1;
        QTest::newRow("sparse file over the bound") << m_dir.filePath(QStringLiteral("over-bound.wav")) << false << 1;
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.wav")) << false << 1;
        QTest::newRow("relative") << QStringLiteral("sound.wav") << false << 1;
        // The bytes before the NUL name a good file.
        QTest::newRow("NUL inside") << goodFile() + QChar() + QStringLiteral("x") << false << 1;
    }

    void pathsAreScreened()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QFETCH(int, warnings);
        const RecordFile record;
        const WarningCounter counter;
        // Opened only when the player stalls, and closed after its thread
        // ends: a player stuck opening the FIFO is let go, so that the
        // failure ends the test instead of hanging it.
        Descriptor fifoWriter;
        {
            SoundThread sound;
            for (int i = 0; i < 2; ++i) {
                sound.post([path](Player *player) { player->playByPath(path, 1); });
            }
            const bool settled = sound.settles();
            if (!settled) {
                fifoWriter.fd = ::open(QFile::encodeName(fifo()).constData(), O_RDWR | O_NONBLOCK);
            }
            QVERIFY(settled);
        }
        const QString line = QStringLiteral("path\t%1\t1\town").arg(path);
        QCOMPARE(record.lines(), accepted ? QStringList({line, line}) : QStringList());
        QCOMPARE(counter.warnings(), warnings);
    }

    // Without a record file the sounds go to libcanberra; in the test
    // session there is no sound device, which must cost one warning at most
    // and never stall the sound thread.
    void playsWithoutASoundDevice()
    {
        const RecordFile noRecord(false);
        const WarningCounter counter;
        const QString path = goodFile();
        SoundThread sound;
        for (int i = 0; i < 3; ++i) {
            sound.post([path](Player *player) {
                player->playByName(QStringLiteral("message-new-instant"), 2);
                player->playByType(Player::newNotificationType, 1);
                player->playByPath(path, 0);
            });
        }
        QVERIFY(sound.settles());
        QVERIFY2(counter.warnings() <= 1, qPrintable(QString::number(counter.warnings())));
    }

private:
    QString goodFile() const { return m_dir.filePath(QStringLiteral("good.wav")); }
    QString fifo() const { return m_dir.filePath(QStringLiteral("fifo")); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(SystemSoundsPlayerTest)

#include "tst_systemsoundsplayer.moc"
