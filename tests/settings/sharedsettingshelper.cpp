// Changes the shared notification settings in a process of its own, as the
// settings module does, and saves them. Arguments are name=value pairs; the
// per-application names take the desktop entry after a colon
// ("appBehavior:org.example.mail=ShowPopups|ShowInHistory"), without it they
// change "org.test.app". Enumerations and flags are given by number or by
// their enumerator names.

#include <vesknotificationssettings.h>

#include <QCoreApplication>
#include <QMetaEnum>
#include <QTime>

#include <cstdio>

using VeskNotifications::Settings;

namespace {
// The value of `text` as a number or as enumerator names ("A|B" for flags);
// false in `ok` when it is neither.
template<typename T> int enumValue(const QString &text, bool *ok)
{
    const int number = text.toInt(ok);
    if (*ok) {
        return number;
    }
    const QMetaEnum metaEnum = QMetaEnum::fromType<T>();
    const QByteArray keys = text.toLatin1();
    return metaEnum.isFlag() ? metaEnum.keysToValue(keys.constData(), ok) : metaEnum.keyToValue(keys.constData(), ok);
}

bool boolValue(const QString &text, bool *ok)
{
    *ok = text == QLatin1String("true") || text == QLatin1String("false");
    return text == QLatin1String("true");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Settings settings;
    const QStringList arguments = app.arguments().mid(1);
    for (const QString &argument : arguments) {
        const QString key = argument.section(QLatin1Char('='), 0, 0);
        const QString value = argument.section(QLatin1Char('='), 1);
        const QString name = key.section(QLatin1Char(':'), 0, 0);
        const QString entry = key.contains(QLatin1Char(':')) ? key.section(QLatin1Char(':'), 1) : QStringLiteral("org.test.app");
        bool ok = true;
        if (name == QLatin1String("popupCount")) {
            settings.setPopupCount(value.toInt(&ok));
        } else if (name == QLatin1String("expandPopups")) {
            settings.setExpandPopups(boolValue(value, &ok));
        } else if (name == QLatin1String("popupTimeout")) {
            settings.setPopupTimeout(value.toInt(&ok));
        } else if (name == QLatin1String("popupPosition")) {
            settings.setPopupPosition(
                static_cast<NotificationManager::Settings::PopupPosition>(enumValue<NotificationManager::Settings::PopupPosition>(value, &ok)));
        } else if (name == QLatin1String("popupDirection")) {
            settings.setPopupDirection(enumValue<Settings::PopupDirection>(value, &ok));
        } else if (name == QLatin1String("useAnimations")) {
            settings.setUseAnimations(boolValue(value, &ok));
        } else if (name == QLatin1String("showPopupsInLockScreen")) {
            settings.setShowPopupsInLockScreen(boolValue(value, &ok));
        } else if (name == QLatin1String("criticalPopupsInDoNotDisturbMode")) {
            settings.setCriticalPopupsInDoNotDisturbMode(boolValue(value, &ok));
        } else if (name == QLatin1String("startTime")) {
            const QTime time = QTime::fromString(value, QStringLiteral("HH:mm"));
            ok = time.isValid();
            settings.setTurnOnDoNotDisturbModeStartTime(time);
        } else if (name == QLatin1String("notificationsLimit")) {
            settings.setNotificationsLimit(value.toInt(&ok));
        } else if (name == QLatin1String("appBehavior")) {
            settings.setApplicationBehavior(entry, Settings::NotificationBehaviors(enumValue<Settings::NotificationBehaviors>(value, &ok)));
        } else if (name == QLatin1String("appLockScreenPolicy")) {
            settings.setApplicationPopupsLockScreenPolicy(entry,
                                                          static_cast<Settings::NotificationPolicy>(enumValue<Settings::NotificationPolicy>(value, &ok)));
        } else {
            std::fprintf(stderr, "unknown setting %s\n", qPrintable(name));
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "bad value of %s: %s\n", qPrintable(name), qPrintable(value));
            return 2;
        }
    }
    settings.save();
    return 0;
}
