/*
 * A non-modal dialog that shows one file's check report as a summary line above a table of
 * findings, with buttons to check again or close. showReport fills the summary and the
 * FindingsModel the dialog owns, makes the first row current and brings the window forward.
 * Choosing a row emits lineChosen only for findings of the checked file itself. The Recheck button
 * only emits recheckRequested, leaving the new check and the next showReport call to whoever
 * listens.
 */
#include "validation/gui/TfrmConfigCheck.h"

#include "app/gui/Widgets.h"
#include "validation/gui/FindingsModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using Widgets::named;

TfrmConfigCheck::TfrmConfigCheck(QWidget *parent)
    : QDialog(parent)
    , m_model(new FindingsModel(this))
{
    setObjectName(QStringLiteral("TfrmConfigCheck"));
    setWindowTitle(QStringLiteral("Проверка конфигурации"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    Summary = named(new QLabel(this), "Summary");
    Summary->setWordWrap(true);
    FindingsView = named(new QTreeView(this), "FindingsView");
    FindingsView->setRootIsDecorated(false);
    FindingsView->setItemsExpandable(false);
    FindingsView->setUniformRowHeights(true);
    FindingsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are read-only, so a double click or Enter reaches activated instead of opening an
    // editor.
    FindingsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FindingsView->setModel(m_model);
    FindingsView->setAccessibleName(QStringLiteral("Замечания проверки"));
    RecheckButton = named(new QPushButton(QStringLiteral("Проверить снова"), this), "RecheckButton");
    CloseButton = named(new QPushButton(QStringLiteral("Закрыть"), this), "CloseButton");

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RecheckButton);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(FindingsView, 1);
    layout->addLayout(buttons);
    resize(860, 380);

    // Only the row matters, since every column of a row belongs to the same finding.
    connect(FindingsView, &QTreeView::activated, this, [this](const QModelIndex &index) { activate(index.row()); });
    connect(RecheckButton, &QPushButton::clicked, this, [this] { Q_EMIT recheckRequested(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmConfigCheck::showReport(const QString &fileName, const ConfigCheck::Report &report)
{
    setWindowTitle(QStringLiteral("Проверка конфигурации: ") + fileName);
    const int errors = report.errorCount();
    const int warnings = report.warningCount();
    // With no errors and no warnings the summary says the file is read as it is; for example 2
    // errors and 1 warning put 2 and 1 into the text, and the extra sentence is added because
    // errors is non-zero.
    if (errors == 0 && warnings == 0)
        Summary->setText(QStringLiteral("%1: замечаний нет, Asterisk прочтёт файл как он есть.").arg(fileName));
    else
        Summary->setText(QStringLiteral("%1: ошибок %2, предупреждений %3.%4")
                             .arg(fileName)
                             .arg(errors)
                             .arg(warnings)
                             .arg(errors ? QStringLiteral(" С ошибками Asterisk не примет файл или объект в нём.")
                                         : QString()));
    m_model->setFindings(report.findings);
    // The line and severity columns fit their contents after each reset, leaving room for the
    // text.
    FindingsView->header()->setSectionResizeMode(FindingsModel::Line, QHeaderView::ResizeToContents);
    FindingsView->header()->setSectionResizeMode(FindingsModel::Severity, QHeaderView::ResizeToContents);
    // An empty report leaves no current row; otherwise the first finding is current so Enter works
    // at once.
    if (!report.findings.isEmpty())
        FindingsView->setCurrentIndex(m_model->index(0, 0));
    // raise and activateWindow bring an already open dialog back in front when a new report
    // arrives.
    show();
    raise();
    activateWindow();
}

void TfrmConfigCheck::activate(int row)
{
    const ConfigCheck::Finding &f = m_model->finding(row);
    // Findings in included files have no line in the checked file, so choosing them emits nothing.
    if (f.file.isEmpty())
        Q_EMIT lineChosen(f.line);
}
