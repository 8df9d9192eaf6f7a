#pragma once

#include <QString>

class QWidget;
struct AppState;
class FtpTransfers;

// What the main window offers its tabs and dialogs, handed to each of them
// when it is made: the program's state (with the current settings), the
// status bar, and the few operations that span the whole window. Tabs and
// dialogs know this and nothing else of the main window.
class Shell
{
public:
    virtual ~Shell() = default;

    // The main window: the parent of message boxes and dialogs.
    virtual QWidget *mainWindow() = 0;
    virtual AppState &state() = 0;

    virtual void setStatusText(int panel, const QString &text) = 0;
    virtual QString statusText(int panel) const = 0;
    // The status bar's mark of data files written since the exchange last
    // reloaded them; an empty text hides it.
    virtual void setReloadPendingText(const QString &text) = 0;
    // Compares the data files with what the exchange runs (over the AMI
    // console's session) and shows what differs.
    virtual void verifyWithExchange() = 0;
    // Writes the status-bar panels that describe the active tab's file.
    virtual void UpdateStatusBar() = 0;

    // Reloads both data files and sets the window from what was loaded.
    virtual void LoadDataFiles() = 0;
    // Returns the window and the FTP state to empty.
    virtual void ResetSession() = 0;
    // Applies or saves what the user typed and has not applied or saved yet,
    // or drops it, as the user answers; the answer cannot stop what follows.
    virtual void settleUserEdits() = 0;
    // Copies the existing data files into folder; says in a box what failed.
    virtual bool CopyDataFilesTo(const QString &folder) = 0;
    // Removes the working copies this run fetched from the FTP server, keeping
    // aside those whose change never reached it.
    virtual void DeleteFtpWorkingCopies() = 0;
    // The login button on the logo panel.
    virtual void setLoginButtonVisible(bool visible) = 0;
    // Opens the FTP login dialog.
    virtual void showLogin() = 0;
    // Ends the program at once, without the exit question.
    virtual void quitProgram() = 0;

    // The FTP transfers the windows ask for after they changed a data file.
    virtual FtpTransfers &ftp() = 0;
};
