#include "notifycallscreen.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

// Qt's hook for watching the method calls a connection receives.
using QDBusSpyHook = void (*)(const QDBusMessage &);
Q_DBUS_EXPORT void qDBusAddSpyHook(QDBusSpyHook);

namespace {
const QString notifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notifyInterface = QStringLiteral("org.freedesktop.Notifications");
const QString notifyMember = QStringLiteral("Notify");
const QString imageHints[] = {QStringLiteral("image-data"), QStringLiteral("image_data"), QStringLiteral("icon_data")};
const char imageSignature[] = "(iiibiiay)";
// The library draws no image of this width or height or more.
const int imageSideLimit = 2048;
const int hintsIndex = 6;
const int notifyArgumentCount = 8;

bool isNotifyCall(const QDBusMessage &message)
{
    return message.type() == QDBusMessage::MethodCallMessage && message.member() == notifyMember && message.path() == notifyPath &&
        (message.interface().isEmpty() || message.interface() == notifyInterface);
}

void screenCall(const QDBusMessage &message)
{
    if (!isNotifyCall(message)) {
        return;
    }
    QVariantList arguments = message.arguments();
    const QList<NotifyCallScreen::DroppedHint> dropped = NotifyCallScreen::screenArguments(arguments);
    if (dropped.isEmpty()) {
        return;
    }
    for (const NotifyCallScreen::DroppedHint &hint : dropped) {
        qWarning("Dropped the hint \"%s\" of a notification from %s: it is %s!", qPrintable(hint.key), qPrintable(message.service()), qPrintable(hint.problem));
    }
    // A copy of a message shares its data, so this changes the arguments of
    // the call about to be delivered.
    QDBusMessage(message).setArguments(arguments);
}
} // namespace

void NotifyCallScreen::install()
{
    static const bool installed = [] {
        qDBusAddSpyHook(screenCall);
        return true;
    }();
    Q_UNUSED(installed)
}

QString NotifyCallScreen::imageHintProblem(const QVariant &value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        const char *signature = QDBusMetaType::typeToSignature(value.userType());
        return QStringLiteral("a value of type %1, not %2").arg(QString::fromLatin1(signature ? signature : value.typeName()), QLatin1String(imageSignature));
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    const QString signature = argument.currentSignature();
    if (signature != QLatin1String(imageSignature)) {
        return QStringLiteral("a value of type %1, not %2").arg(signature, QLatin1String(imageSignature));
    }
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 0;
    int channels = 0;
    QByteArray data;
    argument.beginStructure();
    argument >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >> data;
    argument.endStructure();

    if (width <= 0 || height <= 0 || width >= imageSideLimit || height >= imageSideLimit) {
        return QStringLiteral("an image of %1 x %2 pixels").arg(width).arg(height);
    }
    if (bitsPerSample != 8 || (channels != 3 && channels != 4)) {
        return QStringLiteral("an image of %1 channels of %2 bits").arg(channels).arg(bitsPerSample);
    }
    const qint64 rowBytes = qint64(width) * channels;
    if (rowStride < rowBytes) {
        return QStringLiteral("an image whose rows of %1 bytes are %2 bytes apart").arg(rowBytes).arg(rowStride);
    }
    const qint64 neededBytes = qint64(rowStride) * (height - 1) + rowBytes;
    if (data.size() < neededBytes) {
        return QStringLiteral("an image with %1 bytes of data instead of %2").arg(data.size()).arg(neededBytes);
    }
    return {};
}

QList<NotifyCallScreen::DroppedHint> NotifyCallScreen::screenArguments(QVariantList &arguments)
{
    if (arguments.size() != notifyArgumentCount || arguments.at(hintsIndex).userType() != qMetaTypeId<QDBusArgument>()) {
        return {};
    }
    const QDBusArgument hintsArgument = arguments.at(hintsIndex).value<QDBusArgument>();
    if (hintsArgument.currentSignature() != QLatin1String("a{sv}")) {
        return {};
    }
    QVariantMap hints;
    hintsArgument >> hints;

    QList<DroppedHint> dropped;
    for (const QString &key : imageHints) {
        const auto it = hints.constFind(key);
        if (it == hints.constEnd()) {
            continue;
        }
        const QString problem = imageHintProblem(*it);
        if (!problem.isEmpty()) {
            dropped.append({key, problem});
            hints.remove(key);
        }
    }
    if (!dropped.isEmpty()) {
        arguments[hintsIndex] = hints;
    }
    return dropped;
}
