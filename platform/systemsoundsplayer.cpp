#include "systemsoundsplayer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QThread>

#include <canberra.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vesk {
namespace SystemSoundsQt {
namespace {
// Every sound gets this id, so that starting one can stop the last: a burst
// of notifications then plays one sound at a time instead of a pile of them.
const uint32_t soundId = 1;

struct TypeSound
{
    int type;
    const char *eventId;
};
const TypeSound typeSounds[] = {
    {Player::newNotificationType, "message-new-instant"},
};

// What a warning is about. Each is given once per player; failures reported
// by libcanberra are told apart by their (negative) error codes.
enum Warning {
    RefusedName = 1,
    RefusedType,
    MalformedPath,
    UnopenablePath,
    IrregularFile,
    LargeFile,
    NoSoundOutput,
    RecordFileUnwritable,
};

const char *cacheControl(int cachePolicy)
{
    switch (cachePolicy) {
    case 0:
        return "never";
    case 1:
        return "volatile";
    case 2:
        return "permanent";
    default:
        return nullptr;
    }
}

bool isEventId(const QString &name)
{
    if (name.isEmpty() || name.size() > Player::maximumNameLength) {
        return false;
    }
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric && (i == 0 || (c != '-' && c != '_' && c != '.'))) {
            return false;
        }
    }
    return true;
}

// A name or path as it may be shown in the log: cut short, and with control
// characters replaced, since the sender chose it.
QString shown(const QString &text)
{
    const int maximumLength = 200;
    QString result = text.left(maximumLength);
    for (QChar &c : result) {
        if (!c.isPrint()) {
            c = QLatin1Char('?');
        }
    }
    if (text.size() > maximumLength) {
        result += QStringLiteral("...");
    }
    return result;
}

QByteArray descriptorPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}
} // namespace

class PlayerPrivate
{
public:
    PlayerPrivate(int mode, int source)
        : mode(mode)
        , source(source)
        , recordFile(qEnvironmentVariable("VESK_SOUND_RECORD_FILE"))
    {
    }

    ~PlayerPrivate()
    {
        if (context) {
            ca_context_destroy(context);
        }
    }

    void warnOnce(int kind, const QString &message);
    int openSoundFile(const QString &path);
    bool openContext();
    void play(const char *property, const QByteArray &value, int cachePolicy, const QString &what);
    void record(const char *kind, const QString &value, int cachePolicy);

    const int mode;
    const int source;
    bool pathCacheEnabled = false;
    const QString recordFile;
    ca_context *context = nullptr;
    QSet<int> warned;
};

void PlayerPrivate::warnOnce(int kind, const QString &message)
{
    if (!warned.contains(kind)) {
        warned.insert(kind);
        qWarning("%s", qUtf8Printable(message));
    }
}

// Opens the sound file at `path` for reading; -1, after a warning, unless it
// is a readable regular file of at most Player::maximumFileSize bytes.
//
// The path is first opened with O_PATH, which reads nothing and does not
// open the file itself: a FIFO cannot block, and a device is looked at
// without the side effects its opening may have. Only a file found regular
// is then opened for reading, through the descriptor rather than the path,
// so a file swapped in after the check is never the one opened.
int PlayerPrivate::openSoundFile(const QString &path)
{
    const QString refused = QStringLiteral("Refused to play the sound file \"%1\": ").arg(shown(path));
    const QString further = QStringLiteral("; further such refusals are not reported!");
    if (!path.startsWith(QLatin1Char('/'))) {
        warnOnce(MalformedPath, refused + QStringLiteral("it is not an absolute path") + further);
        return -1;
    }
    if (path.contains(QChar())) {
        warnOnce(MalformedPath, refused + QStringLiteral("it contains a NUL character") + further);
        return -1;
    }
    const int pathFd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (pathFd < 0) {
        warnOnce(UnopenablePath, refused + qt_error_string(errno) + further);
        return -1;
    }
    struct stat status;
    int fd = -1;
    if (fstat(pathFd, &status) != 0 || !S_ISREG(status.st_mode)) {
        warnOnce(IrregularFile, refused + QStringLiteral("it is not a regular file") + further);
    } else if (status.st_size > Player::maximumFileSize) {
        warnOnce(LargeFile, refused + QStringLiteral("it is larger than %1 bytes").arg(Player::maximumFileSize) + further);
    } else {
        fd = ::open(descriptorPath(pathFd).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            warnOnce(UnopenablePath, refused + qt_error_string(errno) + further);
        }
    }
    ::close(pathFd);
    return fd;
}

// Opens libcanberra's context on first use, in the thread that plays; a
// context that cannot be opened is tried again at the next play, as the
// sound server may start after the program.
bool PlayerPrivate::openContext()
{
    if (context) {
        return true;
    }
    int result = ca_context_create(&context);
    if (result == CA_SUCCESS) {
        result = ca_context_open(context);
        if (result != CA_SUCCESS) {
            ca_context_destroy(context);
        }
    }
    if (result != CA_SUCCESS) {
        context = nullptr;
        warnOnce(NoSoundOutput,
                 QStringLiteral("Could not open a sound output: %1; further failures are not reported!").arg(QString::fromUtf8(ca_strerror(result))));
        return false;
    }
    return true;
}

void PlayerPrivate::play(const char *property, const QByteArray &value, int cachePolicy, const QString &what)
{
    if (!openContext()) {
        return;
    }
    ca_proplist *properties = nullptr;
    int result = ca_proplist_create(&properties);
    if (result == CA_SUCCESS) {
        result = ca_proplist_sets(properties, property, value.constData());
    }
    if (result == CA_SUCCESS && cacheControl(cachePolicy)) {
        result = ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, cacheControl(cachePolicy));
    }
    if (result == CA_SUCCESS) {
        ca_context_cancel(context, soundId);
        result = ca_context_play_full(context, soundId, properties, nullptr, nullptr);
    }
    if (properties) {
        ca_proplist_destroy(properties);
    }
    if (result != CA_SUCCESS) {
        warnOnce(result,
                 QStringLiteral("Could not play %1: %2; further failures of this kind are not reported!").arg(what, QString::fromUtf8(ca_strerror(result))));
    }
}

void PlayerPrivate::record(const char *kind, const QString &value, int cachePolicy)
{
    const QCoreApplication *application = QCoreApplication::instance();
    const bool mainThread = application && QThread::currentThread() == application->thread();
    const QByteArray line =
        QByteArray(kind) + '\t' + value.toUtf8() + '\t' + QByteArray::number(cachePolicy) + '\t' + QByteArray(mainThread ? "main" : "own") + '\n';
    // Opened for each line, and written unbuffered in one piece: a line is in
    // the file as soon as the request is handled.
    QFile file(recordFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) || file.write(line) != line.size()) {
        warnOnce(RecordFileUnwritable,
                 QStringLiteral("Could not record a sound request in \"%1\": %2; further failures are not reported!").arg(recordFile, file.errorString()));
    }
}

Player::Player(int mode, int source, QObject *parent)
    : QObject(parent)
    , d(new PlayerPrivate(mode, source))
{
}

Player::~Player() = default;

int Player::mode() const
{
    return d->mode;
}

int Player::source() const
{
    return d->source;
}

void Player::setVeskSystemSoundPathCacheEnabled(bool enabled)
{
    d->pathCacheEnabled = enabled;
}

bool Player::isVeskSystemSoundPathCacheEnabled() const
{
    return d->pathCacheEnabled;
}

void Player::playByName(const QString &name, int cachePolicy)
{
    if (name.isEmpty()) {
        return;
    }
    if (!isEventId(name)) {
        d->warnOnce(RefusedName,
                    QStringLiteral("Refused to play the sound named \"%1\": a sound name is at most %2 letters, digits, '-', '_' and '.', beginning with a "
                                   "letter or a digit; further such refusals are not reported!")
                        .arg(shown(name))
                        .arg(maximumNameLength));
        return;
    }
    if (!d->recordFile.isEmpty()) {
        d->record("name", name, cachePolicy);
    } else {
        d->play(CA_PROP_EVENT_ID, name.toLatin1(), cachePolicy, QStringLiteral("the sound \"%1\"").arg(name));
    }
}

// libcanberra opens the file with fopen() within its play call, in this
// thread; that open happens inside the C library and so escapes the
// program's regular-file guard (a FIFO handed to it blocks this thread even
// in a guard's scope). It is therefore handed /proc/self/fd/N, which reopens
// the file checked here, never the sender's path; by the time the play call
// returns it holds a descriptor of its own, and ours can be closed.
void Player::playByPath(const QString &path, int cachePolicy)
{
    if (path.isEmpty()) {
        return;
    }
    const int fd = d->openSoundFile(path);
    if (fd < 0) {
        return;
    }
    if (!d->recordFile.isEmpty()) {
        d->record("path", path, cachePolicy);
    } else {
        d->play(CA_PROP_MEDIA_FILENAME, descriptorPath(fd), cachePolicy, QStringLiteral("the sound file \"%1\"").arg(shown(path)));
    }
    ::close(fd);
}

void Player::playByType(int type, int cachePolicy)
{
    const char *eventId = nullptr;
    for (const TypeSound &sound : typeSounds) {
        if (sound.type == type) {
            eventId = sound.eventId;
        }
    }
    if (!eventId) {
        d->warnOnce(RefusedType, QStringLiteral("Refused to play the sound of type %1, which has none; further such refusals are not reported!").arg(type));
        return;
    }
    if (!d->recordFile.isEmpty()) {
        d->record("type", QString::number(type), cachePolicy);
    } else {
        d->play(CA_PROP_EVENT_ID, eventId, cachePolicy, QStringLiteral("the sound \"%1\"").arg(QLatin1String(eventId)));
    }
}
} // namespace SystemSoundsQt
} // namespace Vesk
