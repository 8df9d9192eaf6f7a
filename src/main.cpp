/*
 * Starts the graphical program. Command-line actions that need no window (help, version, a parse
 * failure) end before Qt starts. Then come a check for a graphical session, the application's
 * names and icon, Russian texts for Qt's own dialogs, and an optional work directory. Last, the
 * main form is shown and the event loop runs.
 */
#include "app/CommandLine.h"
#include "app/Version.h"
#include "app/gui/A11yIds.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Tfrm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

// Without a display Qt's platform start aborts the program with its own English
// message. Where no display and no platform are named, say what is needed instead.
static bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int main(int argc, char *argv[])
{
    // Parsing comes before QApplication exists, so help and version work without a display.
    const CommandLine command = CommandLine::parse(CommandLine::fromArgv(argc, argv));
    switch (command.action) {
    case CommandLine::ShowHelp:
        std::fputs(CommandLine::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::ShowVersion:
        std::fputs(CommandLine::versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Fail:
        std::fprintf(stderr, "vestaro: %s\nПодробнее: vestaro --help\n", command.error.toLocal8Bit().constData());
        // Exit code 2 marks a command-line error; 1 marks a failure to start.
        return 2;
    case CommandLine::Run:
        break;
    }
    // Checked before QApplication is built, since building it is what aborts without a display.
    if (!hasGraphicalSession()) {
        std::fputs("vestaro: нужен графический сеанс (DISPLAY и WAYLAND_DISPLAY не заданы); "
                   "без него работает vestaro-cli, см. vestaro-cli --help\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vestaro"));
    QApplication::setApplicationVersion(QStringLiteral(VESTARO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VESTARO_APP_ID));
    QApplication::setWindowIcon(Icons::icon(Icons::App));

    // Qt's own texts (file dialogs, context menus) in Russian, like the rest.
    QTranslator qtTranslator;
    // This loads the Russian qtbase translation (name and locale joined by "_") from Qt's
    // translation folder. When it is missing, Qt's texts stay in English and the program goes on.
    // The translator is installed by address, so it lives in main until exec returns.
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    A11yIds::installIfRequested(&app);

    // A work-directory error is printed and also shown in a box with no parent, since no window
    // exists yet.
    if (command.dataHome || !command.workDir.isEmpty()) {
        const QString error = enterWorkDir(command.dataHome ? dataHomeWorkDir() : command.workDir, command.dataHome);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "vestaro: %s\n", error.toLocal8Bit().constData());
            MessageBox::error(nullptr, error);
            return 1;
        }
    }

    // The main form lives on main's stack for as long as the event loop runs.
    Tfrm frm;
    frm.show();
    return QApplication::exec();
}
