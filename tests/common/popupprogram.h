#pragma once

#include "programrunner.h"

#include <QScopedPointer>
#include <QTemporaryDir>

// The real program started for a pop-up test with a home folder of its own:
// its configuration, its data (installed .desktop files) and its desktop theme
// file belong to this object alone, so that no test sees another's settings.
class PopupProgram
{
public:
    PopupProgram();
    ~PopupProgram();
    PopupProgram(const PopupProgram &) = delete;
    PopupProgram &operator=(const PopupProgram &) = delete;

    bool isValid() const;
    QString homeFolder() const;
    QString configFolder() const;
    QString dataFolder() const;

    // Saves shared notification settings in a process of its own, as the
    // settings module does: name=value pairs of the settings helper. Before
    // the start the program reads them; while it runs it takes them over.
    bool configure(const QStringList &settings);
    // Installs `entry`.desktop, so that the notification library keeps a
    // "desktop-entry" hint naming it.
    bool installDesktopEntry(const QString &entry, const QString &name);
    // The desktop theme file of the home folder, and writing it.
    QString themeFileName() const;
    bool writeTheme(const QByteArray &contents);

    // The program's environment (the home and XDG folders are set on start).
    QProcessEnvironment &environment();
    // Starts the program and waits until it owns the notification name.
    bool start(const QStringList &arguments = {});
    // Ends the program and waits until its name is gone.
    bool stop();
    QString standardError() const;
    ProgramRunner &runner();

private:
    QTemporaryDir m_home;
    ProgramRunner m_runner;
};
