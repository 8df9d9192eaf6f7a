#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line. Parsed before any
// window exists, so that --help and --version work without a display.
struct CommandLine {
    enum Action { Run, ShowHelp, ShowVersion, Fail };

    Action action = Run;
    // The working directory given on the command line; empty: stay where started.
    QString workDir;
    // Work in the per-user data folder (what the desktop entry asks for).
    bool dataHome = false;
    // Why the command line was refused (action Fail).
    QString error;

    // arguments as QCoreApplication::arguments() gives them, program name first.
    static CommandLine parse(const QStringList &arguments);
    static QStringList fromArgv(int argc, char *argv[]);

    static QString helpText();
    static QString versionText();
};

// The folder the desktop entry runs the program in: vestaro under the user's
// data home ($XDG_DATA_HOME, by default ~/.local/share).
QString dataHomeWorkDir();

// Makes dir the current directory; with create, missing folders are made
// first, readable by their owner only. Returns why it failed, or an empty text.
QString enterWorkDir(const QString &dir, bool create);
