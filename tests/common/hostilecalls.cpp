/*
 * Builds a catalogue of method calls to the notifications service whose arguments are malformed,
 * oversized or point at files that are not plain pictures, each named and paired with the warning
 * the service is expected to log. An empty warning means none is expected. The constructor creates
 * the needed files in the given folder, and m_valid records whether every step of that setup
 * succeeded. The local structures, with their own marshalling operators, give hints D-Bus
 * signatures other than the ones the service accepts. Most cases go through add, which sends
 * Notify with the case name as summary; withSummary copies a call with another summary.
 */
#include "hostilecalls.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalServer>

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The freedesktop image structure (iiibiiay), with any values.
struct ImageData
{
    // Fields are in the order of the (iiibiiay) signature; the defaults describe an empty picture
    // of 3 channels at 8 bits each.
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 8;
    int channels = 3;
    QByteArray data;
};
// Structures of other shapes: (is), (i) and ((iiibiiay)i).
struct NumberAndText
{
    // Nonzero defaults make the structure carry real values.
    int number = 1;
    QString text = QStringLiteral("x");
};
struct OneNumber
{
    int number = 1;
};
struct NestedImage
{
    // An image structure inside another structure, giving ((iiibiiay)i).
    ImageData image;
    int number = 1;
};
} // namespace

// The declarations let QVariant hold these types; registerTypes makes them known to D-Bus.
Q_DECLARE_METATYPE(ImageData)
Q_DECLARE_METATYPE(NumberAndText)
Q_DECLARE_METATYPE(OneNumber)
Q_DECLARE_METATYPE(NestedImage)

QDBusArgument &operator<<(QDBusArgument &argument, const ImageData &image)
{
    // The streaming order has to match the signature: hasAlpha goes out as a boolean and data as a
    // byte array.
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample << image.channels << image.data;
    argument.endStructure();
    return argument;
}
// qDBusRegisterMetaType needs a reading operator as well as a writing one, though these calls are
// only sent.
const QDBusArgument &operator>>(const QDBusArgument &argument, ImageData &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}
QDBusArgument &operator<<(QDBusArgument &argument, const NumberAndText &value)
{
    argument.beginStructure();
    argument << value.number << value.text;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, NumberAndText &value)
{
    argument.beginStructure();
    argument >> value.number >> value.text;
    argument.endStructure();
    return argument;
}
QDBusArgument &operator<<(QDBusArgument &argument, const OneNumber &value)
{
    argument.beginStructure();
    argument << value.number;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, OneNumber &value)
{
    argument.beginStructure();
    argument >> value.number;
    argument.endStructure();
    return argument;
}
QDBusArgument &operator<<(QDBusArgument &argument, const NestedImage &value)
{
    argument.beginStructure();
    // Streaming the image inside this structure is what nests one structure within the other.
    argument << value.image << value.number;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, NestedImage &value)
{
    argument.beginStructure();
    argument >> value.image >> value.number;
    argument.endStructure();
    return argument;
}

namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

void registerTypes()
{
    // A static local is initialised only once, so building several catalogues registers each type
    // once.
    static const bool registered = [] {
        qDBusRegisterMetaType<ImageData>();
        // The list is registered on its own so it is sent as an array of image structures.
        qDBusRegisterMetaType<QList<ImageData>>();
        qDBusRegisterMetaType<NumberAndText>();
        qDBusRegisterMetaType<OneNumber>();
        qDBusRegisterMetaType<NestedImage>();
        return true;
    }();
    Q_UNUSED(registered)
}

// A 4 x 3 picture of 3 channels; `change` alters it before it is sent.
template<typename Change> QVariant image(Change change)
{
    // 4 pixels of 3 bytes make a 12-byte row, and 3 rows make 36 bytes, so the unchanged picture
    // is consistent; change then spoils one field.
    ImageData image;
    image.width = 4;
    image.height = 3;
    image.rowStride = 12;
    image.data = QByteArray(36, '\x7f');
    change(image);
    return QVariant::fromValue(image);
}

QVariantMap hint(const QString &key, const QVariant &value)
{
    return {{key, value}};
}

// These helpers build the exact warning texts the service's log is compared against.
QString droppedHint(const QString &key)
{
    return QStringLiteral("Dropped the hint \"%1\"").arg(key);
}

QString droppedIcon(const QString &icon)
{
    return QStringLiteral("Dropped the icon \"%1\"").arg(icon);
}

QString refusedPath(const QString &path)
{
    return QStringLiteral("Refused to open \"%1\"").arg(path);
}

bool makeFifo(const QString &path)
{
    // Owner-only read and write; mkfifo fails when the path already exists, which turns m_valid
    // false.
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

QVariant fileDescriptor()
{
    // The descriptor object keeps its own copy of the descriptor, so the one just opened can be
    // closed.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QDBusUnixFileDescriptor descriptor(fd);
    ::close(fd);
    return QVariant::fromValue(descriptor);
}
} // namespace

HostileCalls::HostileCalls(const QString &folder)
    : m_folder(folder)
{
    registerTypes();
    const QDir dir(folder);
    // Joins a file name onto the test folder.
    auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };

    // Image hints of the wrong shape.
    add("image-data (is)", QString(), hint(QStringLiteral("image-data"), QVariant::fromValue(NumberAndText())), droppedHint(QStringLiteral("image-data")));
    // Each wrong-shaped image hint is expected to be dropped, named by its key; the three key
    // spellings are all covered.
    add("image_data (i)", QString(), hint(QStringLiteral("image_data"), QVariant::fromValue(OneNumber())), droppedHint(QStringLiteral("image_data")));
    add("icon_data nested structure",
        QString(),
        hint(QStringLiteral("icon_data"), QVariant::fromValue(NestedImage())),
        droppedHint(QStringLiteral("icon_data")));
    add("image-data array of images",
        QString(),
        hint(QStringLiteral("image-data"), QVariant::fromValue(QList<ImageData> {ImageData(), ImageData()})),
        droppedHint(QStringLiteral("image-data")));
    add("image-data dictionary",
        QString(),
        hint(QStringLiteral("image-data"), QVariantMap {{QStringLiteral("width"), 4}}),
        droppedHint(QStringLiteral("image-data")));
    add("image-data string", QString(), hint(QStringLiteral("image-data"), QStringLiteral("picture")), droppedHint(QStringLiteral("image-data")));
    // The picture itself is well formed; only the extra variant around it is wrong.
    add("image-data variant in a variant",
        QString(),
        hint(QStringLiteral("image-data"), QVariant::fromValue(QDBusVariant(image([](ImageData &) {})))),
        droppedHint(QStringLiteral("image-data")));

    // Image fields that lie about the picture.
    const struct
    {
        // Each entry spoils one field of the valid 4 x 3 picture, and each is expected to have its
        // image-data hint dropped.
        const char *name;
        void (*change)(ImageData &);
    } lies[] = {
        {"width 0", [](ImageData &i) { i.width = 0; }},
        {"width negative", [](ImageData &i) { i.width = -4; }},
        {"width huge", [](ImageData &i) { i.width = INT_MAX; }},
        {"height 0", [](ImageData &i) { i.height = 0; }},
        {"height negative", [](ImageData &i) { i.height = -3; }},
        {"height huge", [](ImageData &i) { i.height = INT_MAX; }},
        {"row stride 0", [](ImageData &i) { i.rowStride = 0; }},
        {"row stride negative", [](ImageData &i) { i.rowStride = -12; }},
        {"row stride huge", [](ImageData &i) { i.rowStride = INT_MAX; }},
        {"data shorter than claimed", [](ImageData &i) { i.data.chop(1); }},
        {"two channels", [](ImageData &i) { i.channels = 2; }},
        {"sixteen bits per sample", [](ImageData &i) { i.bitsPerSample = 16; }},
    };
    // The case name is the entry's name prefixed with "image-data ".
    for (const auto &lie : lies) {
        add(QByteArray("image-data ") + lie.name, QString(), hint(QStringLiteral("image-data"), image(lie.change)), droppedHint(QStringLiteral("image-data")));
    }
    // Surplus bytes after the last row give no expected warning, and neither does the unchanged
    // picture.
    add("image-data longer than claimed", QString(), hint(QStringLiteral("image-data"), image([](ImageData &i) { i.data.append(1000, '\0'); })));
    add("image-data usable", QString(), hint(QStringLiteral("image-data"), image([](ImageData &) {})));
    // 4 channels make a 16-byte row, equal to the stride; 16 * 2 + 16 = 48 bytes is exactly 3 rows
    // of 16, with no warning expected.
    add("image-data rows exactly as long as the stride", QString(), hint(QStringLiteral("image-data"), image([](ImageData &i) {
                                                                             i.channels = 4;
                                                                             i.rowStride = 16;
                                                                             i.data = QByteArray(16 * 2 + 16, '\x10');
                                                                         })));
    // One row of 2047 * 3 = 6141 bytes passes, while the same picture 2048 pixels wide is dropped,
    // so the two cases mark the width limit.
    add("image-data 2047 pixels wide", QString(), hint(QStringLiteral("image-data"), image([](ImageData &i) {
                                                           i.width = 2047;
                                                           i.height = 1;
                                                           i.rowStride = 2047 * 3;
                                                           i.data = QByteArray(2047 * 3, '\x10');
                                                       })));
    add("image-data 2048 pixels wide",
        QString(),
        hint(QStringLiteral("image-data"), image([](ImageData &i) {
                 i.width = 2048;
                 i.height = 1;
                 i.rowStride = 2048 * 3;
                 i.data = QByteArray(2048 * 3, '\x10');
             })),
        droppedHint(QStringLiteral("image-data")));

    // Paths of files that are not regular files.
    m_valid = makeFifo(path("fifo-icon.png")) && makeFifo(path("fifo-url.png")) && makeFifo(path("fifo-image-path.png")) &&
        makeFifo(path("fifo-image_path.png")) && makeFifo(path("probed.png")) && makeFifo(path("config.notifyrc")) && dir.mkpath(QStringLiteral("folder.png"));
    // A file of zero bytes.
    QFile empty(path("empty.png"));
    m_valid = m_valid && empty.open(QIODevice::WriteOnly);
    empty.close();
    // A picture file that claims 20000 x 20000 pixels.
    QFile bomb(path("huge.pgm"));
    // The binary greymap header claims 20000 x 20000 pixels of one byte each, 400,000,000 bytes,
    // while the file holds only the header.
    m_valid = m_valid && bomb.open(QIODevice::WriteOnly) && bomb.write("P5\n20000 20000\n255\n") > 0;
    bomb.close();
    // A folder beside a huge picture of its name with a suffix, and an icon file.
    m_valid = m_valid && dir.mkpath(QStringLiteral("sibling")) && QFile::copy(path("huge.pgm"), path("sibling.png"));
    // A valid 16 x 16 icon file in ICO format.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    m_valid = m_valid && icon.save(path("icon.ico"), "ICO");
    // A terminal: reading it blocks until somebody types.
    m_terminal = posix_openpt(O_RDWR | O_NOCTTY);
    m_valid = m_valid && m_terminal >= 0 && grantpt(m_terminal) == 0 && unlockpt(m_terminal) == 0;
    // If the terminal could not be opened, the path stays empty and m_valid is already false.
    const QString terminal = m_terminal >= 0 ? QString::fromLocal8Bit(ptsname(m_terminal)) : QString();
    // A listening local server leaves a socket at a path with an image suffix; UserAccessOption
    // limits it to the current user.
    m_socket = std::make_unique<QLocalServer>();
    m_socket->setSocketOptions(QLocalServer::UserAccessOption);
    m_valid = m_valid && m_socket->listen(path("socket.png"));

    // Icon paths, plain or as file URLs, are expected to appear verbatim in the dropped-icon
    // warning.
    add("app_icon FIFO", path("fifo-icon.png"), {}, droppedIcon(path("fifo-icon.png")));
    add("app_icon FIFO file URL", QStringLiteral("file://") + path("fifo-url.png"), {}, droppedIcon(QStringLiteral("file://") + path("fifo-url.png")));
    add("image-path FIFO", QString(), hint(QStringLiteral("image-path"), path("fifo-image-path.png")), droppedHint(QStringLiteral("image-path")));
    add("image_path FIFO", QString(), hint(QStringLiteral("image_path"), path("fifo-image_path.png")), droppedHint(QStringLiteral("image_path")));
    // The library tries a missing image path again with image suffixes.
    add("app_icon missing, its .png a FIFO", path("probed"), {}, droppedIcon(path("probed")));
    // The library tries the suffixes after any failed open, a folder's too.
    add("app_icon a folder, its .png a huge picture", path("sibling"), {}, droppedIcon(path("sibling")));
    // An icon file states the size of an entry, not of the picture inside.
    add("app_icon an icon file", path("icon.ico"), {}, droppedIcon(path("icon.ico")));
    // The library reads "<x-kde-appname>.notifyrc".
    add("x-kde-appname names a FIFO", QString(), hint(QStringLiteral("x-kde-appname"), path("config")), refusedPath(path("config.notifyrc")));
    // A character device that never ends.
    add("app_icon character device", QStringLiteral("/dev/zero"), {}, droppedIcon(QStringLiteral("/dev/zero")));
    add("image-path terminal", QString(), hint(QStringLiteral("image-path"), terminal), droppedHint(QStringLiteral("image-path")));
    add("app_icon socket", path("socket.png"), {}, droppedIcon(path("socket.png")));
    add("app_icon folder", path("folder.png"), {}, droppedIcon(path("folder.png")));
    // An empty file and a missing file both pass no expected warning.
    add("app_icon empty file", path("empty.png"), {});
    add("app_icon missing file", path("missing.png"), {});
    add("app_icon of 20000 x 20000 pixels", path("huge.pgm"), {}, droppedIcon(path("huge.pgm")));
    add("image-path of 20000 x 20000 pixels, as a URL",
        QString(),
        hint(QStringLiteral("image-path"), QString(QStringLiteral("file://") + path("huge.pgm"))),
        droppedHint(QStringLiteral("image-path")));

    // Sound hints of other types than they have.
    add("sound-name file descriptor", QString(), hint(QStringLiteral("sound-name"), fileDescriptor()), droppedHint(QStringLiteral("sound-name")));
    add("sound-file file descriptor", QString(), hint(QStringLiteral("sound-file"), fileDescriptor()), droppedHint(QStringLiteral("sound-file")));
    add("suppress-sound file descriptor", QString(), hint(QStringLiteral("suppress-sound"), fileDescriptor()), droppedHint(QStringLiteral("suppress-sound")));
    add("sound-name number", QString(), hint(QStringLiteral("sound-name"), 7), droppedHint(QStringLiteral("sound-name")));
    add("sound-file structure", QString(), hint(QStringLiteral("sound-file"), QVariant::fromValue(NumberAndText())), droppedHint(QStringLiteral("sound-file")));
    add("suppress-sound structure",
        QString(),
        hint(QStringLiteral("suppress-sound"), QVariant::fromValue(NumberAndText())),
        droppedHint(QStringLiteral("suppress-sound")));
    // Inhibit carries its hints too, and a file descriptor in them is expected to be dropped by
    // key.
    add("inhibition with a file descriptor",
        inhibit(QVariantMap {{QStringLiteral("x-kde-descriptor"), fileDescriptor()}}),
        QStringLiteral("Dropped the inhibition hint \"x-kde-descriptor\""));

    // Sizes.
    const QString megabyte(1 << 20, QLatin1Char('w'));
    add("summary of 1 MB", notify(megabyte));
    add("body of 1 MB", notify(QStringLiteral("Big body"), QString(), {}, {}, megabyte));
    add("application name of 1 MB", notify(QStringLiteral("Big name"), QString(), {}, {}, QStringLiteral("Body"), megabyte));
    // 20000 opening tags with none closed.
    add("body of 20000 nested tags", notify(QStringLiteral("Deep body"), QString(), {}, {}, QStringLiteral("<b>").repeated(20000) + QStringLiteral("deep")));
    QStringList actions;
    // 10000 pairs of key and label, 20000 strings in all.
    for (int i = 0; i < 10000; ++i) {
        actions << QStringLiteral("action-%1").arg(i) << QStringLiteral("Action %1").arg(i);
    }
    add("10000 actions", notify(QStringLiteral("Many actions"), QString(), {}, actions));
    // A single string, a key without its label.
    add("odd action list", notify(QStringLiteral("Odd actions"), QString(), {}, {QStringLiteral("default")}));
    add("replaces an unknown id",
        notify(QStringLiteral("Replacement"), QString(), {}, {}, QStringLiteral("Body"), QStringLiteral("Hostile client"), 0xfffffff0u));
    // A time-out of -100 milliseconds.
    add("negative time-out", notify(QStringLiteral("Negative time-out"), QString(), {}, {}, QStringLiteral("Body"), QStringLiteral("Hostile client"), 0, -100));
}

HostileCalls::~HostileCalls()
{
    // The terminal is closed only if it was opened; m_socket is released by its unique_ptr.
    if (m_terminal >= 0) {
        ::close(m_terminal);
    }
}

bool HostileCalls::isValid() const
{
    return m_valid;
}

const QList<HostileCall> &HostileCalls::calls() const
{
    return m_calls;
}

QDBusMessage HostileCalls::notify(const QString &summary,
                                  const QString &appIcon,
                                  const QVariantMap &hints,
                                  const QStringList &actions,
                                  const QString &body,
                                  const QString &appName,
                                  uint replacesId,
                                  int timeout)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
    // Arguments in the order of the Notify signature susssasa{sv}i: application name, id to
    // replace, icon, summary, body, actions, hints, time-out.
    message << appName << replacesId << appIcon << summary << body << actions << hints << timeout;
    return message;
}

QDBusMessage HostileCalls::probe()
{
    // Takes no arguments; the reply shows whether the service still answers.
    return QDBusMessage::createMethodCall(
        notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("GetServerInformation"));
}

QDBusMessage HostileCalls::inhibit(const QVariantMap &hints)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Inhibit"));
    // Inhibit takes a desktop entry, a reason and hints.
    message << QStringLiteral("hostile-client") << QStringLiteral("Testing") << hints;
    return message;
}

QDBusMessage HostileCalls::withSummary(const QDBusMessage &call, const QString &summary)
{
    // A new message with the same target is built, and the arguments are copied; only a Notify
    // call gets its summary, the fourth argument, replaced, and any other member keeps its
    // arguments.
    QDBusMessage message = QDBusMessage::createMethodCall(call.service(), call.path(), call.interface(), call.member());
    QVariantList arguments = call.arguments();
    if (call.member() == QLatin1String("Notify")) {
        arguments[3] = summary;
    }
    message.setArguments(arguments);
    return message;
}

void HostileCalls::add(const QByteArray &name, const QString &appIcon, const QVariantMap &hints, const QString &expectedWarning)
{
    // The case name becomes the summary, so each notification can be matched to its case.
    add(name, notify(QString::fromLatin1(name), appIcon, hints), expectedWarning);
}

void HostileCalls::add(const QByteArray &name, const QDBusMessage &message, const QString &expectedWarning)
{
    // Cases are kept in the order they were added, which is the order calls returns them.
    m_calls.append({name, message, expectedWarning});
}
