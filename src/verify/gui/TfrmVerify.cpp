/*
 * Builds the comparison dialog: a summary label, a progress bar hidden until a run starts, and a
 * read-only table over a DifferencesModel, with one button whose role flips between asking for
 * another run and cancelling. A run is shown in order: showStarted sets m_running and a busy bar,
 * showProgress gives the bar its range, and showResult clears m_running and fills the table. The
 * button's text and the signal it emits both follow m_running.
 */
#include "verify/gui/TfrmVerify.h"

#include "app/gui/Widgets.h"
#include "verify/gui/DifferencesModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using Widgets::named;

TfrmVerify::TfrmVerify(QWidget *parent)
    : QDialog(parent)
    , m_model(new DifferencesModel(this))
{
    setObjectName(QStringLiteral("TfrmVerify"));
    setWindowTitle(QStringLiteral("Сверка со станцией"));
    resize(720, 420);

    VerifySummary = named(new QLabel(this), "VerifySummary");
    VerifySummary->setWordWrap(true);
    VerifyProgress = named(new QProgressBar(this), "VerifyProgress");
    VerifyProgress->hide();
    VerifyList = named(new QTableView(this), "VerifyList");
    VerifyList->setAccessibleName(QStringLiteral("Расхождения"));
    VerifyList->setModel(m_model);
    VerifyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    VerifyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VerifyList->verticalHeader()->hide();
    VerifyList->horizontalHeader()->setStretchLastSection(true);
    VerifyList->setColumnWidth(DifferencesModel::Subject, 110);
    VerifyList->setColumnWidth(DifferencesModel::Field, 150);
    VerifyList->setColumnWidth(DifferencesModel::InFile, 200);

    VerifyAgain = named(new QPushButton(QStringLiteral("Сверить ещё раз"), this), "VerifyAgain");
    VerifyClose = named(new QPushButton(QStringLiteral("Закрыть"), this), "VerifyClose");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(VerifyAgain);
    buttons->addWidget(VerifyClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(VerifySummary);
    layout->addWidget(VerifyProgress);
    layout->addWidget(VerifyList, 1);
    layout->addLayout(buttons);

    // While a run is shown as running the button emits cancelRequested, otherwise againRequested;
    // m_running is set only by showStarted and cleared only by showResult, so the button's text
    // and its signal change together.
    connect(VerifyAgain, &QPushButton::clicked, this, [this] {
        if (m_running)
            emit cancelRequested();
        else
            emit againRequested();
    });
    connect(VerifyClose, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmVerify::showStarted(const QString &what)
{
    m_running = true;
    // Old differences are cleared at once so the table never shows a previous run's rows while
    // this one runs.
    m_model->setDifferences({});
    VerifySummary->setText(what);
    VerifySummary->setAccessibleName(what);
    // A range of 0 to 0 makes the bar a busy indicator with no value until showProgress gives it a
    // real total.
    VerifyProgress->setRange(0, 0);
    VerifyProgress->show();
    VerifyAgain->setText(QStringLiteral("Прервать"));
}

void TfrmVerify::showProgress(int done, int total)
{
    // With total 0 the bar stays a busy indicator; done 30 of total 120 shows a quarter.
    VerifyProgress->setRange(0, total);
    VerifyProgress->setValue(done);
}

void TfrmVerify::showResult(const VerifyResult &result)
{
    m_running = false;
    VerifyProgress->hide();
    m_model->setDifferences(result.differences);
    const QString text = result.summary();
    VerifySummary->setText(text);
    VerifySummary->setAccessibleName(text);
    VerifyAgain->setText(QStringLiteral("Сверить ещё раз"));
}
