#pragma once

#include "validation/ConfigCheck.h"

#include <QDialog>

class FindingsModel;
class QLabel;
class QPushButton;
class QTreeView;

// The findings of the check of one file, beside the main window: the list
// stays open while the user goes from finding to finding (a double click or
// Enter on a row) and mends the file.
class TfrmConfigCheck : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConfigCheck(QWidget *parent);

    // Shows the report of fileName (a name for the title and the summary).
    void showReport(const QString &fileName, const ConfigCheck::Report &report);
    FindingsModel *findings() const { return m_model; }

    QLabel *Summary;
    QTreeView *FindingsView;
    QPushButton *RecheckButton;
    QPushButton *CloseButton;

Q_SIGNALS:
    // A row of the checked file itself was chosen (line from 1).
    void lineChosen(int line);
    // The user asks for the check again.
    void recheckRequested();

private:
    void activate(int row);

    FindingsModel *m_model;
};
