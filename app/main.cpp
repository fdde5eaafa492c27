/*
 * Starts the notification center as a single instance. A second launch with actions forwards them
 * to the running instance and exits. A second launch without actions waits for the running
 * instance's D-Bus service. The first launch builds the window and runs its own actions once the
 * event loop starts.
 */
#include "commandline.h"
#include "dbusserverthread.h"
#include "mainwindow.h"
#include "sessioncheck.h"

#include <singleapplication.h>
#include <veskcore.h>

#include <KLocalizedString>

#include <QSessionManager>
#include <QTimer>

int main(int argc, char **argv)
{
    // Every window is painted by the raster engine; without this the first
    // pop-up loads the OpenGL stack (about 50 MiB) that nothing here uses.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    SingleApplication app(argc, argv);
    // The translation domain is set before the first i18n() call below.
    veskUseInstalledTranslations("vesk_notifications");
    KLocalizedString::setApplicationDomain("vesk_notifications");

    veskInit("1.0.0", i18n("Vesk Desktop Notifications\nVesk Desktop Notifications Service").toLocal8Bit().constData());

    if (!isCurrentUserSession()) {
        qFatal("%s", qPrintable(i18n("This graphical application does not support running as other session user.")));
    }

    QList<MainWindow::ArgAction> actions;
    const QStringList arguments = app.arguments();
    // arguments[0] is the program path; only the later ones are parsed.
    if (arguments.size() >= 2) {
        const CommandLine commandLine = parseCommandLine(arguments.mid(1));
        if (commandLine.helpRequested) {
            return showHelp();
        }
        actions = commandLine.actions;
    }

    if (!actions.isEmpty() && app.isRunning()) {
        for (MainWindow::ArgAction action : qAsConst(actions)) {
            // Each action travels as its name, and the receiving instance's messageReceived
            // handler turns it back into an action.
            app.sendMessage(appArgActionName(action), 5000);
        }
        return 0;
    }

    if (app.isRunning()) {
        const bool serverRunning = DBusServerThread::isDBusServiceRunning() || DBusServerThread::waitForDBusServiceIsRunning(30000);
        qCritical("%s", qPrintable(i18n("The application is already running, look at the application in the system tray.")));
        // Exit code 0 when the running instance's service is up (after waiting up to 30 s), 2 when
        // it never appeared.
        return serverRunning ? 0 : 2;
    }

    auto *window = new MainWindow(nullptr, Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    app.setActivationWindow(window, true);
    // Hiding the window must not end the program.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, window, &MainWindow::onFocusWindowChanged);
    QObject::connect(
        &app,
        &QGuiApplication::saveStateRequest,
        &app,
        [](QSessionManager &manager) { manager.setRestartHint(QSessionManager::RestartNever); },
        Qt::DirectConnection);
    QObject::connect(
        &app,
        &SingleApplication::messageReceived,
        window,
        [window](const QString &message) { window->execArgAction(appArgAction(message)); },
        Qt::DirectConnection);

    if (!actions.isEmpty()) {
        // Deferred to the first turn of the event loop, so the actions run once exec() is serving
        // the window; actions is copied into the lambda.
        QTimer::singleShot(0, window, [window, actions] {
            for (MainWindow::ArgAction action : actions) {
                window->execArgAction(action);
            }
        });
    }

    const int exitCode = app.exec();
    // The window has no parent, so it is deleted by hand after the loop.
    delete window;
    return exitCode;
}
