#pragma once

#include "app/gui/ShellDialog.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class NumberTab;
class RunLog;
class Shell;

// The mass context switch: the numbers of a list file, one a line, get the
// chosen context.
class TfrmMassEdit : public ShellDialog
{
    Q_OBJECT
public:
    TfrmMassEdit(Shell *shell, NumberTab *numbers);

    // Readies the dialog for a run: the contexts to choose from (as shown, and
    // as the dialplan holds them), an empty path, no context chosen, an empty log.
    void prepare(const QStringList &shown, const QList<QByteArray> &contexts);
    void broswbtnClick();
    void btn1Click();
    void btn2Click();
    // Switches every listed number to the context in one read and at most one
    // write of sip.conf, logging each number; stores the file on the FTP
    // server once in FTP mode and reloads the lists. False when the run ended
    // by a failure (told in a box or in the log).
    bool SwitchContextByList(const QString &path, const QByteArray &context);

    QLineEdit *lbed1;
    QToolButton *broswbtn;
    QLabel *lbl1;
    QComboBox *cbox1;
    RunLog *mem;
    QProgressBar *PBar;
    QPushButton *btn1;
    QPushButton *btn2;

private:
    void log(const QStringList &lines);

    Shell *m_shell;
    NumberTab *m_numbers;
    QList<QByteArray> m_contexts;
};
