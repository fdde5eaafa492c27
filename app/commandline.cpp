/*
 * Maps the notification center's command-line actions to and from their names and builds the help
 * text, all from the one actionTable. Each row of that table gives an action its spelling, its
 * lookup and its help line. parseCommandLine() scans the arguments after the program path and
 * returns either a help request or the recognized actions in the order given. main passes the
 * names made by appArgActionName() between instances and maps them back with appArgAction().
 */
#include "commandline.h"

#include <KLocalizedString>

#include <QCoreApplication>
#include <QVector>

#include <cstdio>

namespace {
struct ActionEntry
{
    MainWindow::ArgAction action;
    const char *name;
    // Untranslated help text; I18N_NOOP only marks it for extraction, and helpText() translates it
    // with i18n() when printing.
    const char *help;
};

// The order of the rows is the order of the options in the help text.
const ActionEntry actionTable[] = {
    {MainWindow::Show, "show", I18N_NOOP("Show notification center")},
    {MainWindow::Hide, "hide", I18N_NOOP("Hide notification center")},
    {MainWindow::SwitchVisible, "switchVisible", I18N_NOOP("Switch visible for notification center")},
    {MainWindow::OnDoNotDisturbMode, "onDoNotDisturbMode", I18N_NOOP("Turn on do not disturb mode")},
    {MainWindow::OffDoNotDisturbMode, "offDoNotDisturbMode", I18N_NOOP("Turn off do not disturb mode")},
    {MainWindow::SwitchDoNotDisturbMode, "switchDoNotDisturbMode", I18N_NOOP("Switch do not disturb mode")},
    {MainWindow::InteractiveOnDoNotDisturbMode, "interactiveOnDoNotDisturbMode", I18N_NOOP("Interactive turn on do not disturb mode")},
    {MainWindow::InteractiveSwitchDoNotDisturbMode, "interactiveSwitchDoNotDisturbMode", I18N_NOOP("Switch do not disturb mode with interactive turn on")},
};
} // namespace

QString appArgActionName(MainWindow::ArgAction argAction)
{
    for (const ActionEntry &entry : actionTable) {
        if (entry.action == argAction) {
            return QString::fromLatin1(entry.name);
        }
    }
    return QString();
}

MainWindow::ArgAction appArgAction(const QString &name)
{
    // Both sides are lowered, so "SwitchVisible" and "switchvisible" both give SwitchVisible.
    const QString lowerName = name.toLower();
    for (const ActionEntry &entry : actionTable) {
        if (lowerName == QString::fromLatin1(entry.name).toLower()) {
            return entry.action;
        }
    }
    return MainWindow::None;
}

QString helpText(const QString &applicationName)
{
    QVector<QPair<QString, QString>> options;
    options.append({QStringLiteral("-h, --help"), i18n("Displays help on command line options")});
    for (const ActionEntry &entry : actionTable) {
        options.append({QStringLiteral("--") + QString::fromLatin1(entry.name), i18n(entry.help)});
    }

    // Width of the longest option, e.g. 35 for "--interactiveSwitchDoNotDisturbMode". Each row is
    // padded to width + 1, so "--show" (6 characters) gets 30 spaces and every help text starts at
    // column 36.
    int width = 0;
    for (const auto &option : options) {
        width = qMax(width, option.first.length());
    }

    const QString header = QStringLiteral("%1: %2 [%3]\n%4\n\n%5:")
                               .arg(i18nc("Comment on help message", "Usage"),
                                    applicationName,
                                    i18nc("Comment on help message", "actions"),
                                    i18n("Graphical application for displaying desktop notifications."),
                                    i18nc("Comment on help message", "Actions"));
    QString body;
    for (const auto &option : options) {
        body += QStringLiteral("\n%1%2%3").arg(option.first, QString(width - option.first.length() + 1, QLatin1Char(' ')), option.second);
    }
    return header + body;
}

int showHelp()
{
    std::printf("%s\n", helpText(QCoreApplication::applicationName()).toLocal8Bit().constData());
    std::fflush(stdout);
    // The 1 becomes main's exit code, also when help was asked for with -h.
    return 1;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    // A help flag anywhere wins, even when it comes after an invalid argument.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            result.helpRequested = true;
            return result;
        }
    }
    for (const QString &argument : arguments) {
        // The first argument without "--" drops any actions found so far and asks for help
        // instead.
        if (!argument.startsWith(QLatin1String("--"))) {
            result.helpRequested = true;
            result.actions.clear();
            return result;
        }
        const MainWindow::ArgAction action = appArgAction(argument.mid(2));
        // Unknown "--" names are skipped silently; duplicates are kept and run again.
        if (action != MainWindow::None) {
            result.actions.append(action);
        }
    }
    return result;
}
