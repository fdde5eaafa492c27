// vesk-kcmshell5: shows one settings module plug-in, found by its name, in a
// dialog with Help, Defaults, Apply, OK and Cancel.
#include "settingsshell.h"

#include <KLocalizedString>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The module and its translations installed beside this program come
    // first, wherever the installation's prefix is.
    const QString programDir = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(QDir::cleanPath(programDir + QStringLiteral("/" VESK_BIN_TO_PLUGIN_DIR)));
    const QString localeDir = QDir::cleanPath(programDir + QStringLiteral("/" VESK_BIN_TO_LOCALE_DIR));
    if (QFileInfo(localeDir).isDir()) {
        KLocalizedString::addDomainLocaleDir("vesk_kcm_notifications", localeDir);
    }
    KLocalizedString::setApplicationDomain("vesk_kcm_notifications");
    app.setApplicationName(QStringLiteral("vesk-kcmshell5"));
    app.setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    app.setQuitOnLastWindowClosed(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(i18n("Shows a settings module."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption argsOption(QStringLiteral("args"), i18n("Arguments for the module, separated by spaces."), QStringLiteral("arguments"));
    const QCommandLineOption silentOption(QStringLiteral("silent"), i18n("Report errors on the terminal only, without a message box."));
    parser.addOptions({argsOption, silentOption});
    parser.addPositionalArgument(QStringLiteral("module"), i18n("The name of the settings module."));
    // What follows the module's name is the module's own.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.process(app);

    const auto fail = [&](const QString &message) {
        std::fprintf(stderr, "vesk-kcmshell5: %s\n", qPrintable(message));
        if (!parser.isSet(silentOption)) {
            QMessageBox::critical(nullptr, i18n("Settings"), message);
        }
        return 1;
    };

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        std::fprintf(stderr, "vesk-kcmshell5: %s\n", qPrintable(i18n("No settings module was named.")));
        parser.showHelp(1);
    }
    const QString name = positional.constFirst();
    const KPluginMetaData metaData = SettingsShell::findModule(name);
    if (!metaData.isValid()) {
        return fail(i18n("Could not find the settings module \"%1\".", name));
    }

    // Module arguments: those of --args, then any after the module's name.
    QStringList moduleArgs = parser.value(argsOption).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    moduleArgs += positional.mid(1);

    SettingsShell::ShellDialog dialog;
    if (!dialog.loadModule(metaData, moduleArgs)) {
        return fail(i18n("Could not load the settings module \"%1\": %2", name, dialog.errorText()));
    }
    dialog.show();
    return app.exec();
}
