/*
 * Gives the program under test a temporary home folder, from which the config and data folders and
 * the theme path are derived. configure runs the settings helper with XDG_CONFIG_HOME set to that
 * same config folder, and start points HOME and the XDG variables at the folders before it
 * launches. Success of start and stop is judged by the notification bus name appearing or going;
 * the destructor stops the program.
 */
#include "popupprogram.h"
#include "testfiles.h"

#include <QProcess>

namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
} // namespace

PopupProgram::PopupProgram() = default;

PopupProgram::~PopupProgram()
{
    stop();
}

bool PopupProgram::isValid() const
{
    return m_home.isValid();
}

QString PopupProgram::homeFolder() const
{
    return m_home.path();
}

QString PopupProgram::configFolder() const
{
    return m_home.filePath(QStringLiteral(".config"));
}

QString PopupProgram::dataFolder() const
{
    return m_home.filePath(QStringLiteral(".local/share"));
}

bool PopupProgram::configure(const QStringList &settings)
{
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    helper.setProcessEnvironment(environment);
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(QStringLiteral(VESK_SHARED_SETTINGS_HELPER), settings);
    // The helper has 20 seconds; after that it is killed and the call reports failure.
    if (!helper.waitForFinished(20000)) {
        helper.kill();
        helper.waitForFinished(5000);
        return false;
    }
    // A crash or a non-zero exit code also counts as failure.
    return helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
}

bool PopupProgram::installDesktopEntry(const QString &entry, const QString &name)
{
    const QString contents = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\nIcon=dialog-information\n").arg(name);
    // The file goes under the data folder's applications directory, which start hands to the
    // program as XDG_DATA_HOME.
    return writeFile(dataFolder() + QStringLiteral("/applications/") + entry + QStringLiteral(".desktop"), contents.toUtf8());
}

QString PopupProgram::themeFileName() const
{
    return m_home.filePath(QStringLiteral(".vesk/theme/current.themerc"));
}

bool PopupProgram::writeTheme(const QByteArray &contents)
{
    return writeFile(themeFileName(), contents);
}

QProcessEnvironment &PopupProgram::environment()
{
    return m_runner.environment();
}

bool PopupProgram::start(const QStringList &arguments)
{
    // These values are set on every start and override any values of the same name put in
    // environment() beforehand.
    environment().insert(QStringLiteral("HOME"), homeFolder());
    environment().insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    environment().insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
    m_runner.start(arguments);
    // True only when the process is running and owns the notification name within 20 seconds.
    return m_runner.process().state() == QProcess::Running && waitForBusName(notificationsName, 20000);
}

bool PopupProgram::stop()
{
    if (m_runner.process().state() == QProcess::NotRunning) {
        // A program that is already stopped counts as stopped, so the destructor can call this
        // after an explicit stop.
        return true;
    }
    m_runner.stop();
    return waitForBusNameGone(notificationsName, 10000);
}

QString PopupProgram::standardError() const
{
    return m_runner.standardError();
}

ProgramRunner &PopupProgram::runner()
{
    return m_runner;
}
