#pragma once

#include "app/gui/ShellDialog.h"
#include "migration/Migration.h"

#include <QByteArray>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class Shell;

// "Перенос в PJSIP": moves the selected number or all of them from sip.conf
// to a pjsip.conf. The preview shows, per number, its chan_sip section beside
// the PJSIP sections it becomes, what is not carried over, and the dialplan
// lines that would change; "Перенести" writes the files.
class TfrmMigrate : public ShellDialog
{
    Q_OBJECT
public:
    explicit TfrmMigrate(Shell *shell);

    // Readies the dialog for the selected number (empty: none selected):
    // the target next to sip.conf, the preview made at once.
    void prepare(const QByteArray &selected);
    // Makes the plan from the files as they are now and shows it.
    bool PreviewClick();
    // Writes the plan (made afresh); false when nothing was written.
    bool MigrateClick();
    void BrowseClick();
    void showNumber(int row);

    QLineEdit *PjsipPath;
    QToolButton *BrowseButton;
    QRadioButton *RadioSelected;
    QRadioButton *RadioAll;
    QCheckBox *RemoveCheck;
    QCheckBox *DialplanCheck;
    QPushButton *PreviewButton;
    QListWidget *NumbersList;
    QPlainTextEdit *SipText;
    QPlainTextEdit *PjsipText;
    QPlainTextEdit *ReportText;
    QPlainTextEdit *DialplanText;
    QLabel *SummaryLabel;
    QPushButton *MigrateButton;
    QPushButton *CloseButton;

private:
    bool makePlan(Migration::Plan *plan, QByteArray *pjsip, QByteArray *sip, QByteArray *dialplan);

    Shell *m_shell;
    QByteArray m_selected;
    Migration::Plan m_plan;
    QByteArray m_dialplan;
};
