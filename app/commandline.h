#pragma once

#include "mainwindow.h"

#include <QString>

// The action name of a command-line action; a null string for None and for
// values outside the actions.
QString appArgActionName(MainWindow::ArgAction argAction);

// The action for a name, compared without regard to letter case; None for an
// unknown name.
MainWindow::ArgAction appArgAction(const QString &name);

// The help text printed by showHelp(), for the given application name.
QString helpText(const QString &applicationName);

// Prints the help to standard output and returns 1.
int showHelp();

// Result of reading the command line.
struct CommandLine
{
    bool helpRequested = false; // "-h"/"--help", or an argument without "--"
    QList<MainWindow::ArgAction> actions;
};

// Reads the arguments after the program path.
CommandLine parseCommandLine(const QStringList &arguments);
