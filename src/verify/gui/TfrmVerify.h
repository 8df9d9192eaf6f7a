#pragma once

#include "verify/VerifyRun.h"

#include <QDialog>

class DifferencesModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// The result of a comparison with the exchange: its summary and the list of
// what differs. Not modal: the window goes on while the exchange is asked.
class TfrmVerify : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVerify(QWidget *parent);

    // A run started: the list empties, the progress shows.
    void showStarted(const QString &what);
    void showProgress(int done, int total);
    void showResult(const VerifyResult &result);

    DifferencesModel *model() const { return m_model; }

    QLabel *VerifySummary;
    QProgressBar *VerifyProgress;
    QTableView *VerifyList;
    QPushButton *VerifyAgain;
    QPushButton *VerifyClose;

signals:
    void againRequested();
    void cancelRequested();

private:
    DifferencesModel *m_model;
    bool m_running = false;
};
