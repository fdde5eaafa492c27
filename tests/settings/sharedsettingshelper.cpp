// Changes the shared notification settings in a process of its own, as the
// settings module does, and saves them. Arguments are name=value pairs.

#include <vesknotificationssettings.h>

#include <QCoreApplication>
#include <QTime>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VeskNotifications::Settings settings;
    const QStringList arguments = app.arguments().mid(1);
    for (const QString &argument : arguments) {
        const QString name = argument.section(QLatin1Char('='), 0, 0);
        const QString value = argument.section(QLatin1Char('='), 1);
        if (name == QLatin1String("popupCount")) {
            settings.setPopupCount(value.toInt());
        } else if (name == QLatin1String("expandPopups")) {
            settings.setExpandPopups(value == QLatin1String("true"));
        } else if (name == QLatin1String("popupTimeout")) {
            settings.setPopupTimeout(value.toInt());
        } else if (name == QLatin1String("startTime")) {
            settings.setTurnOnDoNotDisturbModeStartTime(QTime::fromString(value, QStringLiteral("HH:mm")));
        } else if (name == QLatin1String("appBehavior")) {
            settings.setApplicationBehavior(QStringLiteral("org.test.app"), VeskNotifications::Settings::NotificationBehaviors(value.toInt()));
        } else if (name == QLatin1String("appLockScreenPolicy")) {
            settings.setApplicationPopupsLockScreenPolicy(QStringLiteral("org.test.app"),
                                                          static_cast<VeskNotifications::Settings::NotificationPolicy>(value.toInt()));
        } else {
            std::fprintf(stderr, "unknown setting %s\n", qPrintable(name));
            return 2;
        }
    }
    settings.save();
    return 0;
}
