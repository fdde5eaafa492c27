#include "privatebus.h"
#include "programrunner.h"
#include "x11tools.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

// The build installed as a user or a package would install it: once into a
// staging folder (DESTDIR) under the configured prefix, once under a prefix
// with spaces in its name. The installed programs are then run from there.
namespace {
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString englishHelpStart = QStringLiteral("Usage: vesk-notifications [actions]\nGraphical application for displaying desktop notifications.\n");
const QString russianHelpStart =
    QStringLiteral("Использование: vesk-notifications [действия]\nГрафическое приложение для показа уведомлений рабочего стола.\n");

// Runs `cmake --install` of this build; an empty prefix keeps the configured one.
bool install(const QString &destDir, const QString &prefix, QString *log)
{
    QProcess cmake;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DESTDIR"));
    if (!destDir.isEmpty()) {
        environment.insert(QStringLiteral("DESTDIR"), destDir);
    }
    cmake.setProcessEnvironment(environment);
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    // Everything installs as one component; naming it keeps the build's own
    // install_manifest.txt out of the test's reach.
    QStringList arguments {QStringLiteral("--install"), QStringLiteral(VESK_BUILD_DIR), QStringLiteral("--component"), QStringLiteral(VESK_INSTALL_COMPONENT)};
    if (!prefix.isEmpty()) {
        arguments << QStringLiteral("--prefix") << prefix;
    }
    cmake.start(QStringLiteral(VESK_CMAKE_COMMAND), arguments);
    const bool finished = cmake.waitForFinished(120000);
    *log = QString::fromLocal8Bit(cmake.readAll());
    // A component's installation writes a list of its own, which goes; the
    // build's list of a real installation (its uninstall target reads it)
    // stays untouched.
    QFile::remove(QStringLiteral(VESK_BUILD_DIR "/install_manifest_" VESK_INSTALL_COMPONENT ".txt"));
    return finished && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0;
}

// Every file and link below root, as absolute paths with root taken away.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next().mid(root.length());
    }
    files.sort();
    return files;
}

// The expected installation under the configured prefix.
QStringList expectedFiles()
{
    QFile file(QStringLiteral(VESK_EXPECTED_FILES));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList files = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    files.sort();
    return files;
}

// A path of the configured installation moved under another prefix; the
// system folders chosen for the configured prefix (/etc/xdg) move with it.
QString underPrefix(const QString &path, const QString &prefix)
{
    const QString configured = QStringLiteral(VESK_INSTALL_PREFIX "/");
    return path.startsWith(configured) ? prefix + path.mid(configured.length() - 1) : prefix + path;
}

// The installed file whose path ends in tail, as the configured prefix puts it.
QString configuredPath(const QString &tail)
{
    for (const QString &file : expectedFiles()) {
        if (file.endsWith(tail)) {
            return file;
        }
    }
    return QString();
}

// Where the installed file whose path ends in tail lies under prefix.
QString installedUnder(const QString &prefix, const QString &tail)
{
    const QString file = configuredPath(tail);
    return file.isEmpty() ? file : underPrefix(file, prefix);
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A bus of its own (a private dbus-daemon) that starts installed services;
// the programs it starts get the environment it was given.
class ActivationBus
{
public:
    // A session bus whose only services folder is servicesDir.
    static QString sessionConfig(const QString &folder, const QString &servicesDir)
    {
        return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:tmpdir=%1</listen>\n"
                              "  <servicedir>%2</servicedir>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n")
            .arg(folder.toHtmlEscaped(), servicesDir.toHtmlEscaped());
    }

    bool start(const QString &folder, const QString &configText, const QProcessEnvironment &environment, QString *error)
    {
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1").arg(config);
            return false;
        }
        file.write(configText.toUtf8());
        file.close();
        return m_bus.start(config, environment, error);
    }
    ~ActivationBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("activation-bus"));
        // The programs the bus started are ended before the bus itself.
        for (uint pid : qAsConst(m_started)) {
            ::kill(pid_t(pid), SIGTERM);
            if (!QTest::qWaitFor([pid] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 5000)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
        m_bus.stop();
    }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("activation-bus")); }
    void forget(uint pid) { m_started << pid; }

private:
    PrivateBus m_bus;
    QList<uint> m_started;
};
} // namespace

class InstallTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_destDir = m_folder.filePath(QStringLiteral("stage"));
        m_spacedPrefix = m_folder.filePath(QStringLiteral("pre fix"));
        QString log;
        QVERIFY2(install(m_destDir, QString(), &log), qPrintable(log));
        QVERIFY2(install(QString(), m_spacedPrefix, &log), qPrintable(log));
        QVERIFY(!expectedFiles().isEmpty());
    }

    // What `cmake --install` lays out, file for file.
    void stagedFileList() { QCOMPARE(filesBelow(m_destDir), expectedFiles()); }

    // The staged entries name the programs where the package puts them, not
    // where the staging folder holds them.
    void stagedEntriesNameTheInstalledPrograms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        const QString program = QStringLiteral(VESK_INSTALL_BINDIR "/vesk-notifications");
        const QString service = QStringLiteral(VESK_INSTALL_SBINDIR "/session-notifications-service");
        QTest::newRow("application entry") << QStringLiteral("/applications/vesk-notifications.desktop") << QStringLiteral("Exec=%1 --show").arg(program);
        QTest::newRow("autostart entry") << QStringLiteral("/autostart/vesk-notifications.desktop") << QStringLiteral("Exec=%1").arg(program);
        QTest::newRow("session activation") << QStringLiteral("/ru.morvelsys.vesk.notifications.service") << QStringLiteral("Exec=%1").arg(program);
        QTest::newRow("system activation") << QStringLiteral("/ru.morvelsys.SystemNotifications.service") << QStringLiteral("Exec=%1").arg(service);
        QTest::newRow("systemd unit") << QStringLiteral("/session-notifications-service.service") << QStringLiteral("ExecStart=%1").arg(service);
    }
    void stagedEntriesNameTheInstalledPrograms()
    {
        QFETCH(QString, file);
        QFETCH(QString, line);
        const QString text = fileText(m_destDir + configuredPath(file));
        QVERIFY2(text.split(QLatin1Char('\n')).contains(line), qPrintable(text));
        QVERIFY(!text.contains(m_destDir));
    }

    // Everything lands under a prefix with spaces, and the entries that start
    // the programs name them there, quoted where a command line needs it.
    void prefixWithSpaces()
    {
        QStringList expected;
        for (const QString &file : expectedFiles()) {
            expected << underPrefix(file, m_spacedPrefix);
        }
        expected.sort();
        QStringList installed;
        for (const QString &file : filesBelow(m_spacedPrefix)) {
            installed << m_spacedPrefix + file;
        }
        QCOMPARE(installed, expected);

        const QString program = m_spacedPrefix + QStringLiteral("/bin/vesk-notifications");
        const QString quoted = QLatin1Char('"') + program + QLatin1Char('"');
        const QString activation = fileText(installedUnder(m_spacedPrefix, QStringLiteral("/services/ru.morvelsys.vesk.notifications.service")));
        QVERIFY2(activation.contains(QStringLiteral("\nName=org.freedesktop.Notifications\n")), qPrintable(activation));
        QVERIFY2(activation.contains(QStringLiteral("\nExec=") + quoted + QLatin1Char('\n')), qPrintable(activation));
        const QString entry = fileText(installedUnder(m_spacedPrefix, QStringLiteral("/applications/vesk-notifications.desktop")));
        QVERIFY2(entry.contains(QStringLiteral("\nTryExec=") + program + QLatin1Char('\n')), qPrintable(entry));
        QVERIFY2(entry.contains(QStringLiteral("\nExec=") + quoted + QStringLiteral(" --show\n")), qPrintable(entry));
        const QString unit = fileText(installedUnder(m_spacedPrefix, QStringLiteral("/session-notifications-service.service")));
        QVERIFY2(unit.contains(QStringLiteral("\nExecStart=\"%1/sbin/session-notifications-service\"\n").arg(m_spacedPrefix)), qPrintable(unit));
    }

    // The staged program is a whole notification server.
    void stagedProgramServes()
    {
        ProgramRunner program;
        program.setProgramPath(m_destDir + QStringLiteral(VESK_INSTALL_BINDIR "/vesk-notifications"));
        program.start();
        QVERIFY2(waitForBusName(notificationsName, 15000), qPrintable(program.standardError()));
        QCOMPARE(busNameOwnerPid(notificationsName), uint(program.process().processId()));
        QDBusInterface server(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName);
        const QDBusMessage reply = server.call(QStringLiteral("GetServerInformation"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments().size(), 4);
        QVERIFY(!reply.arguments().at(0).toString().isEmpty());
        program.stop();
        QVERIFY(waitForBusNameGone(notificationsName, 5000));
    }

    // With no server on the bus, the first notification starts the installed
    // center through its activation file, and the center answers it.
    void firstNotificationStartsTheCenter()
    {
        QTemporaryDir busFolder;
        QVERIFY(busFolder.isValid());
        // The activated center keeps its single-instance socket apart from
        // any other center of the test session.
        const QString runtimeDir = busFolder.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtimeDir));
        QVERIFY(QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ProgramRunner centerEnvironment;
        QProcessEnvironment environment = centerEnvironment.environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);

        ActivationBus bus;
        QString error;
        const QString servicesDir = QFileInfo(installedUnder(m_spacedPrefix, QStringLiteral("/ru.morvelsys.vesk.notifications.service"))).path();
        QVERIFY2(bus.start(busFolder.path(), ActivationBus::sessionConfig(busFolder.path(), servicesDir), environment, &error), qPrintable(error));
        QDBusConnection connection = bus.connection();
        QVERIFY(connection.isConnected());
        QVERIFY(!connection.interface()->isServiceRegistered(notificationsName));

        QDBusMessage notify =
            QDBusMessage::createMethodCall(notificationsName, QStringLiteral("/org/freedesktop/Notifications"), notificationsName, QStringLiteral("Notify"));
        notify << QStringLiteral("install-test") << 0u << QString() << QStringLiteral("Activated") << QStringLiteral("The first notification of a session")
               << QStringList() << QVariantMap() << -1;
        const QDBusMessage reply = connection.call(notify, QDBus::Block, 30000);
        const QDBusReply<uint> ownerPid = connection.interface()->servicePid(notificationsName);
        if (ownerPid.isValid()) {
            bus.forget(ownerPid.value());
        }
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QVERIFY(reply.arguments().value(0).toUInt() > 0);
        // It was the installed program that answered.
        QVERIFY(ownerPid.isValid());
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(ownerPid.value())).canonicalFilePath(),
                 QFileInfo(m_spacedPrefix + QStringLiteral("/bin/vesk-notifications")).canonicalFilePath());
    }

    // The installed session counts service on a system bus of its own that has
    // the machine's default rules plus the installed policy: a call for its
    // name starts it through the installed activation file, and it answers.
    void systemServiceActivation()
    {
        if (::geteuid() != 0) {
            QSKIP("only root may own the service's name under its policy");
        }
        QTemporaryDir busFolder;
        QVERIFY(busFolder.isValid());
        const QString socket = busFolder.filePath(QStringLiteral("system_bus_socket"));
        QFile templ(QStringLiteral(VESK_POLICY_BUS_CONFIG));
        QVERIFY(templ.open(QIODevice::ReadOnly));
        QString config = QString::fromUtf8(templ.readAll());
        config.replace(QStringLiteral("@SOCKET@"), socket.toHtmlEscaped());
        config.replace(QStringLiteral("@POLICY@"), installedUnder(m_spacedPrefix, QStringLiteral("/ru.morvelsys.SystemNotifications.conf")).toHtmlEscaped());
        const QString servicesDir =
            QFileInfo(installedUnder(m_spacedPrefix, QStringLiteral("/system-services/ru.morvelsys.SystemNotifications.service"))).path();
        config.replace(QStringLiteral("</busconfig>"), QStringLiteral("  <servicedir>%1</servicedir>\n</busconfig>").arg(servicesDir.toHtmlEscaped()));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + socket);
        ActivationBus bus;
        QString error;
        QVERIFY2(bus.start(busFolder.path(), config, environment, &error), qPrintable(error));
        QDBusConnection connection = bus.connection();
        QVERIFY(connection.isConnected());

        const QString name = QStringLiteral("ru.morvelsys.SystemNotifications");
        QDBusMessage get = QDBusMessage::createMethodCall(
            name, QStringLiteral("/ru/morvelsys/SystemNotifications"), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << name << QStringLiteral("VeskNotificationsList");
        const QDBusMessage reply = connection.call(get, QDBus::Block, 30000);
        const QDBusReply<uint> ownerPid = connection.interface()->servicePid(name);
        if (ownerPid.isValid()) {
            bus.forget(ownerPid.value());
        }
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QVERIFY(ownerPid.isValid());
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(ownerPid.value())).canonicalFilePath(),
                 QFileInfo(m_spacedPrefix + QStringLiteral("/sbin/session-notifications-service")).canonicalFilePath());
    }

    // The installed settings shell finds the module installed beside it, with
    // no plug-in path from the environment.
    void installedShellLoadsTheModule()
    {
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        shell.setProcessEnvironment(environment);
        shell.start(m_spacedPrefix + QStringLiteral("/bin/vesk-kcmshell5"), {QStringLiteral("vesk_kcm_notifications")});
        QVERIFY(shell.waitForStarted(5000));
        const bool shown = X11Tools::waitForViewable(QStringLiteral("Configure notifications"), true, 15000);
        shell.terminate();
        if (!shell.waitForFinished(5000)) {
            shell.kill();
            shell.waitForFinished(5000);
        }
        QVERIFY2(shown, shell.readAllStandardError().constData());
    }

    // A prefix that an Exec line could not name is refused before anything
    // is installed.
    void unsafePrefixRefused_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("message");
        const QString unsafe = m_folder.filePath(QStringLiteral("pre$fix"));
        QTest::newRow("a dollar sign") << unsafe << QStringLiteral("The install prefix \"%1\" holds characters").arg(unsafe);
        QTest::newRow("relative") << QStringLiteral("relative-prefix") << QStringLiteral("The install prefix \"relative-prefix\" is not an absolute path.");
    }
    void unsafePrefixRefused()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        QString log;
        QVERIFY(!install(QString(), prefix, &log));
        // CMake wraps the message's lines.
        QVERIFY2(log.simplified().contains(message), qPrintable(log));
        QVERIFY(!QFileInfo::exists(prefix));
    }

    // The installed program reads its translations beside it; a language it
    // has no catalogue for, a broken locale setting and a missing catalogue
    // all give English.
    void helpInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("withCatalogues");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Russian") << QStringLiteral("ru") << QStringLiteral("C.UTF-8") << true << russianHelpStart;
        QTest::newRow("no such catalogue") << QStringLiteral("de") << QStringLiteral("C.UTF-8") << true << englishHelpStart;
        QTest::newRow("broken locale") << QString() << QStringLiteral("xx_YY.UTF-8") << true << englishHelpStart;
        QTest::newRow("catalogue missing") << QStringLiteral("ru") << QStringLiteral("C.UTF-8") << false << englishHelpStart;
    }
    void helpInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, lang);
        QFETCH(bool, withCatalogues);
        QFETCH(QString, expected);

        ProgramRunner program;
        QString path = m_spacedPrefix + QStringLiteral("/bin/vesk-notifications");
        QTemporaryDir alone;
        if (!withCatalogues) {
            // The program by itself, with no data folder beside it or in the session.
            QVERIFY(QDir().mkpath(alone.filePath(QStringLiteral("bin"))));
            const QString copy = alone.filePath(QStringLiteral("bin/vesk-notifications"));
            QVERIFY(QFile::copy(path, copy));
            path = copy;
        }
        program.setProgramPath(path);
        QProcessEnvironment &environment = program.environment();
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            environment.remove(QString::fromLatin1(name));
        }
        if (!language.isEmpty()) {
            environment.insert(QStringLiteral("LANGUAGE"), language);
        }
        environment.insert(QStringLiteral("LANG"), lang);
        // Not one of the session's data folders holds the installation.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_folder.filePath(QStringLiteral("no-data")));
        QCOMPARE(program.run({QStringLiteral("--help")}), 1);
        QVERIFY2(program.standardOutput().startsWith(expected), qPrintable(program.standardOutput()));
    }

    // A window of the installed program, under LANGUAGE=ru: the dialog that
    // asks for the kind of do-not-disturb mode.
    void russianWindowTitle()
    {
        ProgramRunner program;
        program.setProgramPath(m_spacedPrefix + QStringLiteral("/bin/vesk-notifications"));
        program.environment().insert(QStringLiteral("LANGUAGE"), QStringLiteral("ru"));
        program.start({QStringLiteral("--interactiveOnDoNotDisturbMode")});
        QVERIFY2(X11Tools::waitForViewable(QStringLiteral("Включение режима «Не беспокоить»"), true, 15000), qPrintable(program.standardError()));
        program.stop();
        QVERIFY(waitForBusNameGone(notificationsName, 5000));
    }

private:
    QTemporaryDir m_folder;
    QString m_destDir;
    QString m_spacedPrefix;
};

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"
