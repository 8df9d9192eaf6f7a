#pragma once

#include "app/gui/ShellDialog.h"

class CheckRowsModel;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class NumberTab;
class QTreeView;
class Shell;

// The base check: every number the list shows is brought to the standard
// values, one result row per number.
class Tfrm_check : public ShellDialog
{
    Q_OBJECT
public:
    Tfrm_check(Shell *shell, NumberTab *numbers);

    // Checks and repairs the numbers lBox1 shows, in one read and at most one
    // write of sip.conf; stores the file on the FTP server once in FTP mode
    // and shows the selected number again.
    void CheckBase();
    void btn1Click();
    void btn2Click();
    // Closing empties the result list and readies the dialog for the next check.
    void FormClose();
    // Shows what the check changed in a row's number.
    void ListINfoActivated(int row);

    CheckRowsModel *rows() const { return m_rows; }

    QLabel *Image1;
    QLabel *Label1;
    QProgressBar *pBar1;
    QPushButton *btn1;
    QPushButton *btn2;
    QLabel *Label2;
    QFrame *Bevel1;
    // The counts of the last check, above the rows.
    QLabel *Label3;
    QTreeView *ListINfo;

public Q_SLOTS:
    void done(int result) override;

private:
    Shell *m_shell;
    NumberTab *m_numbers;
    CheckRowsModel *m_rows;
};
