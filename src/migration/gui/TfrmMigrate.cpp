/*
 * Moves chan_sip numbers into a PJSIP file through a dialog of a target path, scope and option
 * controls, a number list and four read-only views. prepare points the target next to sip.conf,
 * sets the scope from the selected number and builds a preview at once. PreviewClick and
 * MigrateClick each call makePlan, which reads sip.conf, the target if it exists and the dialplan,
 * then asks Migration::plan. The preview keeps its plan and dialplan bytes in m_plan and
 * m_dialplan for showNumber to draw from. Any option toggle disables "Перенести" until
 * PreviewClick enables it again.
 */
#include "migration/gui/TfrmMigrate.h"

#include "app/AppState.h"
#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "app/gui/WriteCheck.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/OperationText.h"
#include "migration/MigrationWrite.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>

using Widgets::named;

namespace {

// Read-only and unwrapped, so configuration lines keep their layout; the accessible name stands in
// for the caption beside it.
QPlainTextEdit *textView(QWidget *parent, const char *name, const QString &accessible)
{
    auto *view = named(new QPlainTextEdit(parent), name);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setAccessibleName(accessible);
    return view;
}

// The caption's text doubles as its accessible name, and setBuddy ties it to the widget it names.
QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(text, parent), name);
    label->setAccessibleName(text);
    label->setBuddy(buddy);
    return label;
}

// Each text is decoded with the encoding detected on its own bytes, so sip.conf, pjsip.conf and
// the dialplan may each differ.
QString shown(const QByteArray &bytes)
{
    return DisplayText::decode(bytes, DisplayText::detect(bytes));
}

} // namespace

TfrmMigrate::TfrmMigrate(Shell *shell)
    : ShellDialog("TfrmMigrate", QStringLiteral("Перенос в PJSIP"), shell->mainWindow())
    , m_shell(shell)
{
    setFixedSize(1000, 660);
    PjsipPath = named(new QLineEdit(this), "PjsipPath");
    BrowseButton = named(new QToolButton(this), "BrowseButton");
    BrowseButton->setText(QStringLiteral("…"));
    BrowseButton->setToolTip(QStringLiteral("Выбрать файл pjsip.conf"));
    BrowseButton->setAccessibleName(QStringLiteral("Выбрать файл pjsip.conf"));
    RadioSelected = named(new QRadioButton(QStringLiteral("Выбранный номер"), this), "RadioSelected");
    RadioAll = named(new QRadioButton(QStringLiteral("Все номера"), this), "RadioAll");
    RemoveCheck = named(new QCheckBox(QStringLiteral("Удалить перенесённые номера из sip.conf"), this), "RemoveCheck");
    DialplanCheck = named(new QCheckBox(QStringLiteral("Заменить ссылки в плане набора"), this), "DialplanCheck");
    PreviewButton = named(new QPushButton(QStringLiteral("Показать"), this), "PreviewButton");
    NumbersList = named(new QListWidget(this), "NumbersList");
    NumbersList->setAccessibleName(QStringLiteral("Номера"));
    SipText = textView(this, "SipText", QStringLiteral("Раздел chan_sip"));
    PjsipText = textView(this, "PjsipText", QStringLiteral("Разделы PJSIP"));
    ReportText = textView(this, "ReportText", QStringLiteral("Что не переносится"));
    DialplanText = textView(this, "DialplanText", QStringLiteral("Строки плана набора"));
    SummaryLabel = named(new QLabel(this), "SummaryLabel");
    MigrateButton = named(new QPushButton(QStringLiteral("Перенести"), this), "MigrateButton");
    CloseButton = named(new QPushButton(QStringLiteral("Закрыть"), this), "CloseButton");

    auto *grid = new QGridLayout(this);
    grid->addWidget(caption(QStringLiteral("Файл PJSIP:"), PjsipPath, this, "PjsipPathLabel"), 0, 0);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(PjsipPath);
    pathRow->addWidget(BrowseButton);
    grid->addLayout(pathRow, 0, 1, 1, 3);
    auto *optionsRow = new QHBoxLayout;
    // The casts give the braced list one element type, QWidget *, so it can deduce as an
    // initializer_list.
    for (QWidget *w : {static_cast<QWidget *>(RadioSelected), static_cast<QWidget *>(RadioAll),
                       static_cast<QWidget *>(RemoveCheck), static_cast<QWidget *>(DialplanCheck)})
        optionsRow->addWidget(w);
    optionsRow->addStretch();
    optionsRow->addWidget(PreviewButton);
    grid->addLayout(optionsRow, 1, 0, 1, 4);
    grid->addWidget(caption(QStringLiteral("Номера:"), NumbersList, this, "NumbersLabel"), 2, 0);
    grid->addWidget(caption(QStringLiteral("sip.conf:"), SipText, this, "SipTextLabel"), 2, 1);
    grid->addWidget(caption(QStringLiteral("pjsip.conf:"), PjsipText, this, "PjsipTextLabel"), 2, 2, 1, 2);
    // The list spans rows 3 to 5 in column 0, beside both rows of text views.
    grid->addWidget(NumbersList, 3, 0, 3, 1);
    grid->addWidget(SipText, 3, 1);
    grid->addWidget(PjsipText, 3, 2, 1, 2);
    grid->addWidget(caption(QStringLiteral("Не переносится:"), ReportText, this, "ReportLabel"), 4, 1);
    grid->addWidget(caption(QStringLiteral("План набора:"), DialplanText, this, "DialplanLabel"), 4, 2, 1, 2);
    grid->addWidget(ReportText, 5, 1);
    grid->addWidget(DialplanText, 5, 2, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SummaryLabel, 1);
    buttons->addWidget(MigrateButton);
    buttons->addWidget(CloseButton);
    grid->addLayout(buttons, 6, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 3);
    grid->setRowStretch(5, 2);
    NumbersList->setFixedWidth(150);

    connect(BrowseButton, &QToolButton::clicked, this, [this] { BrowseClick(); });
    connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(MigrateButton, &QPushButton::clicked, this, [this] { MigrateClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { closeChecked(); });
    // showNumber also gets row -1, which it takes as "nothing to show" and clears the views.
    connect(NumbersList, &QListWidget::currentRowChanged, this, [this](int row) { showNumber(row); });
    // A changed scope or option makes the shown plan stale, so writing waits for a new preview.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(RadioSelected), static_cast<QAbstractButton *>(RadioAll),
                               static_cast<QAbstractButton *>(RemoveCheck), static_cast<QAbstractButton *>(DialplanCheck)})
        connect(b, &QAbstractButton::toggled, this, [this] { MigrateButton->setEnabled(false); });
}

// Setting the radios and checks fires toggled, which disables the migrate button; PreviewClick
// runs last so the button ends up following the new plan.
void TfrmMigrate::prepare(const QByteArray &selected)
{
    m_selected = selected;
    const QString sip = m_shell->state().SipFileName;
    // For a sip.conf in /etc/asterisk the target becomes /etc/asterisk/pjsip.conf.
    PjsipPath->setText(QFileInfo(sip).absoluteDir().filePath(QStringLiteral("pjsip.conf")));
    // With no number selected only "Все номера" can be chosen.
    RadioSelected->setEnabled(!selected.isEmpty());
    (selected.isEmpty() ? RadioAll : RadioSelected)->setChecked(true);
    RemoveCheck->setChecked(false);
    DialplanCheck->setChecked(false);
    PreviewClick();
}

void TfrmMigrate::BrowseClick()
{
    // A save dialog, so a file that does not exist yet can be named; cancelling gives an empty
    // path and leaves the target and preview as they were.
    const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Файл PJSIP"), PjsipPath->text(),
                                                     QStringLiteral("Файлы конфигурации (*.conf);;Все файлы (*)"));
    if (!path.isEmpty()) {
        PjsipPath->setText(path);
        PreviewClick();
    }
}

bool TfrmMigrate::makePlan(Migration::Plan *plan, QByteArray *pjsip, QByteArray *sip, QByteArray *dialplan)
{
    const AppState &s = m_shell->state();
    QString error;
    // sip.conf is the source, so failing to read it always stops.
    if (!TextFile::readAll(s.SipFileName, sip, &error)) {
        MessageBox::error(this, TextFile::cannotRead(s.SipFileName, error));
        return false;
    }
    const QString target = PjsipPath->text();
    // A missing target is not an error: pjsip stays empty and the plan is made against an empty
    // PJSIP file.
    if (TextFile::isExistingFile(target) && !TextFile::readAll(target, pjsip, &error)) {
        MessageBox::error(this, TextFile::cannotRead(target, error));
        return false;
    }
    // An unreadable dialplan stops planning only when its references are to be rewritten.
    if (!TextFile::readAll(s.DialplanFileName, dialplan, &error) && DialplanCheck->isChecked()) {
        MessageBox::error(this, TextFile::cannotRead(s.DialplanFileName, error));
        return false;
    }
    Migration::Options options;
    // With "Все номера" options.numbers stays empty.
    if (RadioSelected->isChecked())
        options.numbers.append(m_selected);
    options.remove = RemoveCheck->isChecked();
    options.rewriteDialplan = DialplanCheck->isChecked();
    *plan = Migration::plan(PeerBase::ParsedBase(*sip), *pjsip, *dialplan, options);
    return true;
}

bool TfrmMigrate::PreviewClick()
{
    QByteArray pjsip, sip;
    NumbersList->clear();
    // Cleared first, so a failed read leaves an empty preview rather than the previous plan.
    m_plan = {};
    if (!makePlan(&m_plan, &pjsip, &sip, &m_dialplan))
        return false;
    for (const Migration::NumberPlan &n : m_plan.numbers) {
        QString text = QString::fromUtf8(n.number);
        // A number that does not move is marked as a conflict; otherwise the count of report lines
        // follows it, e.g. "101 (3)" for three keys not carried over.
        if (!n.moved())
            text += QStringLiteral(" (конфликт)");
        else if (!n.report.isEmpty())
            text += QStringLiteral(" (%1)").arg(n.report.size());
        NumbersList->addItem(text);
    }
    const int moved = m_plan.movedCount();
    SummaryLabel->setText(QStringLiteral("Переносится: %1 из %2; не переносится ключей: %3; строк плана набора: %4")
                              .arg(moved)
                              .arg(m_plan.numbers.size())
                              .arg(m_plan.report().size())
                              .arg(m_plan.dialplanRefs.size()));
    // Writing is offered only when at least one number moves.
    MigrateButton->setEnabled(moved > 0);
    // Selecting the first row fires currentRowChanged, which fills the views for it.
    if (!m_plan.numbers.isEmpty())
        NumbersList->setCurrentRow(0);
    return true;
}

void TfrmMigrate::showNumber(int row)
{
    if (row < 0 || row >= m_plan.numbers.size()) {
        for (QPlainTextEdit *view : {SipText, PjsipText, ReportText, DialplanText})
            view->clear();
        return;
    }
    const Migration::NumberPlan &n = m_plan.numbers[row];
    SipText->setPlainText(shown(n.sipText));
    PjsipText->setPlainText(shown(n.pjsipText));
    QStringList report;
    for (const QString &conflict : n.conflicts)
        report.append(QStringLiteral("Конфликт: в файле PJSIP уже есть %1 — номер не переносится").arg(conflict));
    for (const Migration::ReportLine &line : n.report) {
        const QString where = line.line >= 0 ? QStringLiteral("строка %1, ").arg(line.line + 1) : QString();
        report.append(QStringLiteral("%1%2: %3").arg(where, QString::fromUtf8(line.key), line.note));
    }
    ReportText->setPlainText(report.join(QLatin1Char('\n')));
    QStringList lines;
    // A reference with an empty number is shown under every number; others only under their own
    // number.
    for (const DialplanRefs::Ref &ref : m_plan.dialplanRefs) {
        if (!ref.number.isEmpty() && ref.number != n.number)
            continue;
        // The line text comes from m_dialplan, the bytes the plan was made from, so ref.line
        // points at the same line.
        const QString text = shown(DialplanRefs::lineText(m_dialplan, ref.line).toByteArray());
        // maps() chooses between showing the replacement and the note on why the reference is left
        // alone.
        lines.append(ref.maps() ? QStringLiteral("строка %1: %2\n    %3 → %4")
                                      .arg(ref.line + 1)
                                      .arg(text, shown(ref.text), shown(ref.replacement))
                                : QStringLiteral("строка %1: %2\n    %3 не заменяется: %4")
                                      .arg(ref.line + 1)
                                      .arg(text, shown(ref.text), ref.note));
    }
    DialplanText->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TfrmMigrate::MigrateClick()
{
    // The plan is made afresh rather than taken from m_plan, so the write follows the files as
    // they are now and gets the very bytes it was planned from.
    Migration::Plan plan;
    QByteArray pjsip, sip, dialplan;
    if (!makePlan(&plan, &pjsip, &sip, &dialplan))
        return false;
    // Every number conflicts with the target, so there is nothing to write.
    if (plan.movedCount() == 0) {
        MessageBox::error(this, QStringLiteral("Нечего переносить: у всех номеров конфликт с файлом PJSIP"));
        return false;
    }
    const AppState &s = m_shell->state();
    // The three paths go with the contents read for them; the data-write request is built for
    // sip.conf.
    const MigrationWrite::Result result = MigrationWrite::write(
        plan, {PjsipPath->text(), s.SipFileName, s.DialplanFileName}, pjsip, sip, dialplan,
        dataWrite(s, s.SipFileName, DataWrite::FileKind::Sip, {}));
    // Files are checked in the order pjsip, sip, dialplan; those the write did not attempt are
    // skipped.
    for (const MigrationWrite::File *file : {&result.pjsip, &result.sip, &result.dialplan}) {
        if (!file->attempted)
            continue;
        // The first refusal is reported and ends the method, even when an earlier file in this
        // loop was already written.
        if (file->outcome.refused()) {
            WriteCheck::sayRefused(this, file->outcome);
            return false;
        }
        // Written sip.conf and dialplan files are passed to the FTP transfers; the PJSIP target is
        // not.
        if (file->outcome.written && file != &result.pjsip)
            m_shell->ftp().storeWritten(file->path);
    }
    if (!result.ok()) {
        MessageBox::error(this, result.failure);
        return false;
    }
    MessageBox::information(this, QStringLiteral("Перенесено в %1: %2 %3")
                                      .arg(PjsipPath->text())
                                      .arg(plan.movedCount())
                                      .arg(OperationText::numbersWord(plan.movedCount())));
    // The main data files are reloaded only when one of them was changed.
    if (plan.sipChanged || plan.dialplanChanged)
        m_shell->LoadDataFiles();
    // The preview is rebuilt from the files as written.
    PreviewClick();
    return true;
}
