/*
 * Screens incoming notification calls before the notification-manager library handles them.
 * install() checks once that a copied message still shares its arguments with the original, then
 * registers screenCall() as a spy hook on the bus. screenCall() keeps only "Notify" and "Inhibit"
 * calls on the notifications object and passes their argument list to the matching screen
 * function. It logs each dropped item and writes the edited list back through a copy of the
 * message. The screens check image hints field by field and sound and inhibition hints by type.
 * Icon and image paths go through localImagePath(), and each file is pinned before it is checked.
 */
#include "notifycallscreen.h"

#include <imagefile.h>
#include <regularfileguard.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include <sys/stat.h>

static_assert(QT_VERSION < QT_VERSION_CHECK(6, 0, 0), "The screen relies on Qt 5's spy hook and on QDBusMessage::setArguments not detaching");

// Qt's hook for watching the method calls a connection receives.
using QDBusSpyHook = void (*)(const QDBusMessage &);
Q_DBUS_EXPORT void qDBusAddSpyHook(QDBusSpyHook);

namespace {
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
const QString imageHints[] = {QStringLiteral("image-data"), QStringLiteral("image_data"), QStringLiteral("icon_data")};
const QString imagePathHints[] = {QStringLiteral("image-path"), QStringLiteral("image_path")};
const QString soundTextHints[] = {QStringLiteral("sound-name"), QStringLiteral("sound-file")};
const QString suppressSoundHint = QStringLiteral("suppress-sound");
const char imageSignature[] = "(iiibiiay)";
// The library draws no image of this width or height or more.
const int imageSideLimit = 2048;
// "Notify" takes eight arguments: application name, replaced id, icon, summary, body, actions,
// hints and time-out, so the icon is at index 2 and the hints at 6; "Inhibit" takes desktop entry,
// reason and hints.
const int notifyArgumentCount = 8;
const int notifyIconIndex = 2;
const int notifyHintsIndex = 6;
const int inhibitArgumentCount = 3;
const int inhibitHintsIndex = 2;

QString signatureOf(const QVariant &value)
{
    // A value still marshalled has its signature read from the stream; any other value maps its
    // meta-type to a D-Bus signature, or falls back to its type name when it has none.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        return value.value<QDBusArgument>().currentSignature();
    }
    const char *signature = QDBusMetaType::typeToSignature(value.userType());
    return QString::fromLatin1(signature ? signature : value.typeName());
}

QString typeProblem(const QVariant &value, const char *expected)
{
    return QStringLiteral("a value of type %1, not %2").arg(signatureOf(value), QLatin1String(expected));
}

// The hints of a call, or nothing when the argument is no string-keyed dictionary.
bool readHints(const QVariant &argument, QVariantMap &hints)
{
    // Callers that get false change nothing, so hints that are already demarshalled or are not an
    // a{sv} dictionary reach the library unscreened.
    if (argument.userType() != qMetaTypeId<QDBusArgument>()) {
        return false;
    }
    const QDBusArgument dbusArgument = argument.value<QDBusArgument>();
    if (dbusArgument.currentSignature() != QLatin1String("a{sv}")) {
        return false;
    }
    dbusArgument >> hints;
    return true;
}

bool isPlainValue(const QVariant &value)
{
    // Only these basic types pass; a file descriptor, a byte array or a nested marshalled value
    // does not.
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList:
        return true;
    default:
        return false;
    }
}

// The local file an icon or image path makes the library read, as the
// library derives it; empty for icon names and other URLs.
QString localImagePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/'))) {
        return QUrl::fromLocalFile(path).toLocalFile();
    }
    if (path.contains(QLatin1Char('/'))) {
        const QUrl url(path);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    // Without any slash the path is an icon name and names no file.
    return {};
}

const QList<QByteArray> &imageSuffixes()
{
    // Queried once on first use; the suffix candidates are tried in this list's order.
    static const QList<QByteArray> suffixes = QImageReader::supportedImageFormats();
    return suffixes;
}

// Why the picture at a path cannot be read safely; empty when it can (or
// when nothing is there).
QString pictureProblem(const QString &path)
{
    struct stat status;
    // A missing path yields no problem here, so imagePathProblem() still goes on to check every
    // suffix candidate.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        return QStringLiteral("not a regular file");
    }
    return imageFileProblem(path);
}

// Pins the files the library may open for an icon or image path and tells
// why the path must not be used; empty when it may.
QString imagePathProblem(const QString &path)
{
    const QString local = localImagePath(path);
    if (local.isEmpty()) {
        return {};
    }
    // The pin comes before the check, so the file examined is the one the pin holds.
    RegularFileGuard::pin(local);
    const QString problem = pictureProblem(local);
    if (!problem.isEmpty()) {
        return problem;
    }
    // Whenever the file fails to open (missing, unreadable, not a picture
    // the library can open), the library tries it again with each image
    // suffix added.
    for (const QByteArray &suffix : imageSuffixes()) {
        // For example, "/tmp/a" with the suffix "png" gives "/tmp/a.png". Every candidate is
        // checked even when the path itself passed, because whether the library retries depends on
        // its own open.
        const QString candidate = local + QLatin1Char('.') + QLatin1String(suffix);
        RegularFileGuard::pin(candidate);
        const QString problem = pictureProblem(candidate);
        if (!problem.isEmpty()) {
            return candidate + QStringLiteral(", tried for it, is ") + problem;
        }
    }
    return {};
}

void screenCall(const QDBusMessage &message)
{
    // An empty interface is accepted because a method call may omit it and still be delivered to
    // the notifications object.
    if (message.type() != QDBusMessage::MethodCallMessage || message.path() != notificationsPath ||
        (!message.interface().isEmpty() && message.interface() != notificationsInterface)) {
        return;
    }
    QVariantList arguments = message.arguments();
    QList<NotifyCallScreen::Dropped> dropped;
    if (message.member() == QLatin1String("Notify")) {
        dropped = NotifyCallScreen::screenNotifyArguments(arguments);
    } else if (message.member() == QLatin1String("Inhibit")) {
        dropped = NotifyCallScreen::screenInhibitArguments(arguments);
    }
    if (dropped.isEmpty()) {
        return;
    }
    for (const NotifyCallScreen::Dropped &item : qAsConst(dropped)) {
        qWarning("Dropped %s of a notification call from %s: it is %s!", qPrintable(item.what), qPrintable(message.service()), qPrintable(item.problem));
    }
    // The temporary copy shares its argument storage with message, so this replaces the arguments
    // that are delivered; install() refuses to hook when that sharing is absent.
    QDBusMessage(message).setArguments(arguments);
}
} // namespace

void NotifyCallScreen::install()
{
    // The static local runs the probe and the registration once, however often install() is
    // called.
    static const bool installed = [] {
        // The screen changes a call's arguments through a copy of its message.
        const QDBusMessage call = QDBusMessage::createMethodCall(QString(), notificationsPath, notificationsInterface, QStringLiteral("Notify"));
        // Probe: arguments set through a copy must show up in the original, or screening would
        // change nothing.
        QDBusMessage(call).setArguments({true});
        if (call.arguments().isEmpty()) {
            qWarning("Notification calls cannot be screened: messages do not share their arguments!");
            return false;
        }
        qDBusAddSpyHook(screenCall);
        return true;
    }();
    Q_UNUSED(installed)
}

QString NotifyCallScreen::imageHintProblem(const QVariant &value)
{
    // Unmarshalled values fail here too: a text value gives "a value of type s, not (iiibiiay)".
    if (signatureOf(value) != QLatin1String(imageSignature)) {
        return typeProblem(value, imageSignature);
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 0;
    int channels = 0;
    QByteArray data;
    argument.beginStructure();
    // The fields are read in the order of the signature (iiibiiay).
    argument >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> data;
    argument.endStructure();

    // A side of 2048 is already dropped, as are zero and negative sides.
    if (width <= 0 || height <= 0 || width >= imageSideLimit || height >= imageSideLimit) {
        return QStringLiteral("an image of %1 x %2 pixels").arg(width).arg(height);
    }
    if (bitsPerSample != 8 || (channels != 3 && channels != 4)) {
        return QStringLiteral("an image of %1 channels of %2 bits").arg(channels).arg(bitsPerSample);
    }
    // The products are 64-bit so that they cannot overflow; for example, a width of 2047 with 4
    // channels gives 8188 bytes per row.
    const qint64 rowBytes = qint64(width) * channels;
    if (rowStride < rowBytes) {
        return QStringLiteral("an image whose rows of %1 bytes are %2 bytes apart").arg(rowBytes).arg(rowStride);
    }
    // The last row needs only its pixel bytes, not a full stride: width 10, 3 channels, stride 32
    // and height 5 need 32 * 4 + 30 = 158 bytes.
    const qint64 neededBytes = qint64(rowStride) * (height - 1) + rowBytes;
    if (data.size() < neededBytes) {
        return QStringLiteral("an image with %1 bytes of data instead of %2").arg(data.size()).arg(neededBytes);
    }
    return {};
}

QList<NotifyCallScreen::Dropped> NotifyCallScreen::screenNotifyArguments(QVariantList &arguments)
{
    QVariantMap hints;
    // Calls of another argument count, or with hints that cannot be read, pass unchanged.
    if (arguments.size() != notifyArgumentCount || !readHints(arguments.at(notifyHintsIndex), hints)) {
        return {};
    }
    QList<Dropped> dropped;
    bool hintsChanged = false;
    // Each drop records the reason, removes the key and marks the hints for write-back.
    auto drop = [&](const QString &key, const QString &problem) {
        dropped.append({QStringLiteral("the hint \"%1\"").arg(key), problem});
        hints.remove(key);
        hintsChanged = true;
    };
    for (const QString &key : imageHints) {
        const auto it = hints.constFind(key);
        if (it != hints.constEnd()) {
            const QString problem = imageHintProblem(*it);
            if (!problem.isEmpty()) {
                drop(key, problem);
            }
        }
    }
    for (const QString &key : soundTextHints) {
        const auto it = hints.constFind(key);
        // For example, an integer "sound-name" is dropped as "a value of type i, not s".
        if (it != hints.constEnd() && it->userType() != QMetaType::QString) {
            drop(key, typeProblem(*it, "s"));
        }
    }
    const auto suppress = hints.constFind(suppressSoundHint);
    // Any plain value passes here, not only a truth value, so an integer 1 is kept.
    if (suppress != hints.constEnd() && !isPlainValue(*suppress)) {
        drop(suppressSoundHint, typeProblem(*suppress, "b"));
    }
    for (const QString &key : imagePathHints) {
        const auto it = hints.constFind(key);
        if (it != hints.constEnd()) {
            // A value whose text conversion is empty names no file and is kept.
            const QString problem = imagePathProblem(it->toString());
            if (!problem.isEmpty()) {
                drop(key, problem);
            }
        }
    }
    const QString icon = arguments.at(notifyIconIndex).toString();
    const QString iconProblem = imagePathProblem(icon);
    if (!iconProblem.isEmpty()) {
        dropped.append({QStringLiteral("the icon \"%1\"").arg(icon), iconProblem});
        // The icon cannot be removed from the positional list, so it is emptied instead;
        // localImagePath() treats an empty path as naming no file.
        arguments[notifyIconIndex] = QString();
    }
    if (hintsChanged) {
        // The hints are written back as a plain map only when something was dropped, so untouched
        // calls keep their original marshalled value.
        arguments[notifyHintsIndex] = hints;
    }
    return dropped;
}

QList<NotifyCallScreen::Dropped> NotifyCallScreen::screenInhibitArguments(QVariantList &arguments)
{
    QVariantMap hints;
    if (arguments.size() != inhibitArgumentCount || !readHints(arguments.at(inhibitHintsIndex), hints)) {
        return {};
    }
    QList<Dropped> dropped;
    // erase() returns the next element, so the iterator advances only when the hint is kept.
    for (auto it = hints.begin(); it != hints.end();) {
        if (isPlainValue(*it)) {
            ++it;
            continue;
        }
        dropped.append({QStringLiteral("the inhibition hint \"%1\"").arg(it.key()), typeProblem(*it, "a plain value")});
        it = hints.erase(it);
    }
    if (!dropped.isEmpty()) {
        arguments[inhibitHintsIndex] = hints;
    }
    return dropped;
}
