/*
 * Builds the history window and ties the change list, the diff view and the undo together.
 * showHistory stores the data file path, and reload opens the repository of that path's place,
 * fills the model and selects the newest row. Each change of the current row runs showSelected,
 * which loads that change, shows its header and diff, and enables undo only when the change had an
 * earlier version. btnUndoClick works out an UndoPlan, asks for confirmation and writes through
 * DataWrite like any other write, then reloads both data files and the history. m_repo is null
 * whenever the history could not be opened or listed, and both handlers then do nothing.
 */
#include "history/gui/HistoryDialog.h"

#include "app/AppState.h"
#include "app/DataWrite.h"
#include "app/TextFile.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "app/gui/WriteCheck.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/ChangeDiff.h"
#include "history/HistoryPlace.h"
#include "history/HistoryRepo.h"
#include "history/UndoPlan.h"
#include "history/gui/ChangesModel.h"
#include "history/gui/DiffHighlighter.h"
#include "peers/SipDriver.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

using Widgets::named;

HistoryDialog::HistoryDialog(Shell *shell)
    : QDialog(shell->mainWindow())
    , m_shell(shell)
    , m_model(new ChangesModel(this))
{
    setObjectName(QStringLiteral("frm_history"));
    setWindowTitle(QStringLiteral("История изменений"));
    setModal(true);
    resize(900, 640);

    Label1 = named(new QLabel(this), "Label1");
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lvChanges = named(new QTreeView(this), "lvChanges");
    lvChanges->setRootIsDecorated(false);
    lvChanges->setItemsExpandable(false);
    lvChanges->setUniformRowHeights(true);
    lvChanges->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvChanges->setSelectionMode(QAbstractItemView::SingleSelection);
    lvChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvChanges->setAccessibleName(QStringLiteral("Изменения"));
    lvChanges->setModel(m_model);
    // There is one width per column, in the model's order (Time, Operation, Author, File), so the
    // array must keep ColumnCount entries.
    const int widths[] = {140, 430, 150, 110};
    for (int c = 0; c < ChangesModel::ColumnCount; ++c)
        lvChanges->setColumnWidth(c, widths[c]);

    Label2 = named(new QLabel(QStringLiteral("Изменение"), this), "Label2");
    memDiff = named(new QPlainTextEdit(this), "memDiff");
    memDiff->setReadOnly(true);
    memDiff->setLineWrapMode(QPlainTextEdit::NoWrap);
    memDiff->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memDiff->setAccessibleName(Label2->text());
    // The highlighter is parented to memDiff's document and lives as long as it.
    new DiffHighlighter(memDiff->document());

    btnUndo = named(new QPushButton(QStringLiteral("Отменить изменение"), this), "btnUndo");
    // Undo stays off until a selected change is shown to have an earlier version.
    btnUndo->setEnabled(false);
    btnClose = named(new QPushButton(QStringLiteral("Закрыть"), this), "btnClose");

    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(Label2);
    lowerLayout->addWidget(memDiff, 1);
    auto *splitter = named(new QSplitter(Qt::Vertical, this), "Splitter1");
    splitter->addWidget(lvChanges);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnUndo);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // This comes after setModel, because the view's selection model is the one made for the model
    // set on it. currentRowChanged also fires when reload selects the first row.
    connect(lvChanges->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showSelected(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { btnUndoClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::showHistory(const QString &path)
{
    m_path = path;
    reload();
    show();
    raise();
    activateWindow();
}

void HistoryDialog::reload()
{
    // Everything tied to the previous repository is dropped first, so a failure below leaves no
    // stale diff and no enabled undo.
    m_repo.reset();
    memDiff->clear();
    btnUndo->setEnabled(false);
    const HistoryPlace::Place place = historyPlace(m_shell->state(), m_path);
    const QString repository = HistoryPlace::repositoryPath(place);
    Label1->setText(QStringLiteral("История станции %1: %2").arg(place.source, repository));
    ChangeLog::Listing listing;
    QString error;
    // A repository folder that does not exist yet is no error: the listing stays empty and the "no
    // changes yet" text is shown.
    if (QFileInfo::exists(repository)) {
        m_repo = HistoryRepo::open(repository, false, place.source, &error);
        // A listing failure drops m_repo, so the handlers treat this history as unreadable, while
        // error holds the text shown below.
        if (m_repo && !ChangeLog::list(*m_repo, {}, 0, &listing, &error))
            m_repo.reset();
    }
    // The model is reset even on failure, so rows of an earlier history never stay on screen.
    m_model->setListing(std::move(listing));
    if (!error.isEmpty())
        memDiff->setPlainText(QStringLiteral("Историю не удается прочитать: ") + error);
    else if (m_model->rowCount() == 0)
        memDiff->setPlainText(QStringLiteral("Изменений пока нет: история начнётся с первой записи файла."));
    // Selecting row 0, the newest, fires currentRowChanged and so runs showSelected.
    if (m_model->rowCount() > 0)
        lvChanges->setCurrentIndex(m_model->index(0, 0));
}

void HistoryDialog::showSelected()
{
    const int row = lvChanges->currentIndex().row();
    btnUndo->setEnabled(false);
    if (!m_repo || row < 0)
        return;
    ChangeDiff::Change change;
    QString error;
    if (!ChangeDiff::load(*m_repo, m_model->idAt(row), &change, &error)) {
        memDiff->setPlainText(error);
        return;
    }
    // The encoding is detected from the bytes after the change and used to decode the whole diff.
    const DisplayText::Encoding encoding = DisplayText::detect(change.after);
    QByteArray diff = ChangeDiff::unifiedDiff(change.before, change.after, change.entry.fileName);
    QString note;
    qsizetype at = 0;
    // After the loop, at is the offset of the kShownDiffLines-th newline, or -1 once the diff runs
    // out of newlines first. Each search starts at at + 1 to move past the newline just found.
    for (int line = 0; line < kShownDiffLines && at >= 0; ++line)
        at = diff.indexOf('\n', at + 1);
    if (at >= 0) {
        note = QStringLiteral("\n… показаны первые %1 строк; всё изменение: vestaro-cli history show %2")
                   .arg(kShownDiffLines)
                   .arg(QString::fromLatin1(ChangeLog::shortId(change.entry.id)));
        // Cutting at at + 1 keeps that newline, so the shown text ends on a whole line.
        diff.truncate(at + 1);
    }
    const QString head = QStringLiteral("%1  %2  %3\n%4\n\n")
                             .arg(ChangesModel::timeText(change.entry), change.entry.author,
                                  ChangeMessage::originText(change.entry.origin), change.entry.operation);
    memDiff->setPlainText(head
                          + (diff.isEmpty() ? QStringLiteral("Содержимое файла не изменилось.")
                                            : DisplayText::decode(diff, encoding))
                          + note);
    // Undo is offered only for changes with an earlier version, the same case UndoPlan::make
    // refuses.
    btnUndo->setEnabled(change.hadBefore);
}

void HistoryDialog::btnUndoClick()
{
    const int row = lvChanges->currentIndex().row();
    if (!m_repo || row < 0)
        return;
    // What the user typed and did not apply is settled first: the undo
    // reloads both files.
    m_shell->settleUserEdits();
    AppState &s = m_shell->state();
    UndoPlan plan;
    QString refusal;
    // Both data files are offered, and make picks the one whose file name the change was made to.
    if (!UndoPlan::make(*m_repo, m_model->idAt(row), {s.SipFileName, s.DialplanFileName}, &plan, &refusal)) {
        MessageBox::warning(this, refusal);
        return;
    }
    if (!MessageBox::confirm(this, QStringLiteral("Отменить изменение «%1» (%2) в файле %3?")
                                       .arg(plan.change.entry.operation, ChangesModel::timeText(plan.change.entry),
                                            plan.change.entry.fileName)))
        return;
    // The dialplan file is written as a dialplan; any other path is taken as the SIP file, of the
    // kind the configured SIP driver uses.
    const DataWrite::FileKind kind =
        plan.path == s.DialplanFileName ? DataWrite::FileKind::Dialplan : SipDrivers::fileKind(s.Settings.sipDriver);
    const DataWrite::Outcome outcome =
        DataWrite::commit(dataWrite(s, plan.path, kind, plan.operation, plan.numbers), plan.content);
    // An undo that would bring errors the file lacks is refused like any
    // other write: the box names them.
    if (WriteCheck::sayRefused(this, outcome))
        return;
    // Reached when the checks let the write through but it still failed; outcome.reason says why.
    if (!outcome.written) {
        MessageBox::error(this, TextFile::cannotWrite(BareFileName(plan.path), outcome.reason));
        return;
    }
    // Stored on the exchange as any other write (nothing in local mode).
    m_shell->ftp().storeWritten(plan.path);
    // Both files are reloaded into the main window, then the history is reloaded so the list shows
    // it after this write.
    m_shell->LoadDataFiles();
    reload();
}
