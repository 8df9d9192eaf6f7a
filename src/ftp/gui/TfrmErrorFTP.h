#pragma once

#include "app/gui/ShellDialog.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class Shell;

// Shown when the FTP connection is found lost (the working copies are saved in
// the folder ftpsession by then): the user chooses how to go on, and the
// choice is carried out as the dialog closes.
class TfrmErrorFTP : public ShellDialog
{
    Q_OBJECT
public:
    explicit TfrmErrorFTP(Shell *shell);

    QLabel *img = nullptr;
    QLabel *stMessage = nullptr;
    QRadioButton *RadioButton1 = nullptr; // end the program
    QRadioButton *RadioButton2 = nullptr; // go on with the saved copies
    QRadioButton *RadioButton3 = nullptr; // show the login button and wait
    QRadioButton *RadioButton4 = nullptr; // log in again
    QPushButton *BitBtn1 = nullptr;
    QFrame *Bevel1 = nullptr;
    QFrame *Bevel2 = nullptr;

signals:
    // The login dialog is to close (through its close check).
    void loginDialogCloseRequested();
    // The user chose to log in again with what the login dialog holds.
    void loginAgainRequested();

protected:
    bool closeQuery() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void EndProgram();
    void LoadSavedCopies();
    void ResetAndWait();
    void LoginAgain();

    Shell *m_shell;
    // The choice to carry out once the dialog is out of the way.
    void (TfrmErrorFTP::*m_choice)() = nullptr;
};
