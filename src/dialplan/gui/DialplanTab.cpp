/*
 * Shows the dialplan file in a source editor, with tool buttons for saving, edit mode, a
 * go-to-context panel, highlighting, the configuration check and history. LoadContextList reads
 * the file into the shared AppState, fills the go-to drop-down with the context names, storing
 * each one's bytes as they appear in the file, and hands the raw bytes to the editor. FindContext
 * and selectFoundContext turn a chosen name into a selection in the editor, and the arrow buttons
 * step through the drop-down. Edit mode and saving share one rule: leaving edit mode, or replacing
 * the text, first goes through confirmDiscardChanges.
 */
#include "dialplan/gui/DialplanTab.h"

#include "app/AppState.h"
#include "app/DataWrite.h"
#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "app/gui/WriteCheck.h"
#include "dialplan/DialplanFile.h"
#include "dialplan/DialplanRules.h"
#include "dialplan/gui/DialplanEditor.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/OperationText.h"
#include "history/gui/HistoryDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using Widgets::named;

// The tab's parent is the main window, and message boxes are parented there too (boxParent).
DialplanTab::DialplanTab(Shell *shell)
    : QWidget(shell->mainWindow())
    , m_shell(shell)
{
    setObjectName(QStringLiteral("TB2"));

    ToolBar1 = Widgets::makeToolBar("ToolBar1", this);
    // Save starts disabled; only MarkModified or a failed FTP store turn it on.
    ToolButton9 = Widgets::addToolButton(ToolBar1, "ToolButton9", Icons::icon(Icons::Save),
                                         QStringLiteral("Сохранить изменения в файл"), {});
    ToolButton9->setEnabled(false);
    // The trailing true makes this button checkable; its checked state is what isEditing reports.
    ToolButton10 = Widgets::addToolButton(ToolBar1, "ToolButton10", Icons::icon(Icons::EditMode),
                                          QStringLiteral("Режим редактирования"), {}, true);
    Widgets::addSeparator(ToolBar1, "ToolButton11");
    ToolButton23 = Widgets::addToolButton(ToolBar1, "ToolButton23", Icons::icon(Icons::GoToContext),
                                          QStringLiteral("Панель перехода к контексту"), {});
    Widgets::addSeparator(ToolBar1, "ToolButton27");
    // Checkable as well; ToggleHighlighting sets its checked state from the editor, not from the
    // click.
    ToolButton28 = Widgets::addToolButton(ToolBar1, "ToolButton28", Icons::icon(Icons::Dialplan),
                                          QStringLiteral("Подсветка синтаксиса"), {}, true);
    Widgets::addSeparator(ToolBar1, "ConfigCheckSeparator");
    ConfigCheckButton = Widgets::addToolButton(ToolBar1, "ConfigCheckButton", Icons::icon(Icons::ConfigCheck),
                                               QStringLiteral("Проверка конфигурации"), {});
    Widgets::addSeparator(ToolBar1, "HistorySeparator");
    HistoryButton = Widgets::addToolButton(ToolBar1, "HistoryButton", Icons::icon(Icons::History),
                                           QStringLiteral("История изменений"), QStringLiteral("История изменений"));

    Panel2 = Widgets::makeSideStrip("Panel2", "Image4", Icons::pixmap(Icons::Dialplan, 48), this);

    pnl_memo = named(new QWidget(this), "pnl_memo");
    ExtMemo = named(new DialplanEditor(pnl_memo), "ExtMemo");
    ExtMemo->setAccessibleName(QStringLiteral("План набора"));

    find_panel = named(new QFrame(pnl_memo), "find_panel");
    lb_cname = named(new QLabel(QStringLiteral("Перейти к контексту"), find_panel), "lb_cname");
    context_box = named(new QComboBox(find_panel), "context_box");
    context_box->setMinimumWidth(220);
    lb_cname->setBuddy(context_box);
    SpeedButton1 = named(new QToolButton(find_panel), "SpeedButton1");
    SpeedButton1->setArrowType(Qt::UpArrow);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setAccessibleName(QStringLiteral("Предыдущий контекст"));
    // Disabled at first because the list starts at index 0 or empty, where there is no previous
    // context; applyArrowRule keeps both arrows in step after each move.
    SpeedButton1->setEnabled(false);
    SpeedButton2 = named(new QToolButton(find_panel), "SpeedButton2");
    SpeedButton2->setArrowType(Qt::DownArrow);
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setAccessibleName(QStringLiteral("Следующий контекст"));
    auto *findLayout = new QHBoxLayout(find_panel);
    findLayout->setContentsMargins(4, 2, 4, 2);
    findLayout->addWidget(lb_cname);
    findLayout->addWidget(context_box);
    findLayout->addWidget(SpeedButton1);
    findLayout->addWidget(SpeedButton2);
    findLayout->addStretch();
    // Hidden until ToolButton23 shows it; ToggleSearchPanel tests isHidden to decide which way to
    // switch.
    find_panel->hide();

    auto *memoLayout = new QVBoxLayout(pnl_memo);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->setSpacing(0);
    // Stretch 1 gives the editor all spare height; the find panel below takes only its own height.
    memoLayout->addWidget(ExtMemo, 1);
    memoLayout->addWidget(find_panel);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(Panel2);
    body->addWidget(pnl_memo, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addLayout(body, 1);

    connect(ToolButton9, &QToolButton::clicked, this, [this] { SaveDialplan(); });
    connect(ToolButton10, &QToolButton::clicked, this, [this] { ToggleEditMode(); });
    connect(ToolButton23, &QToolButton::clicked, this, [this] { ToggleSearchPanel(); });
    connect(ToolButton28, &QToolButton::clicked, this, [this] { ToggleHighlighting(); });
    connect(ConfigCheckButton, &QToolButton::clicked, this, [this] { CheckConfiguration(); });
    connect(HistoryButton, &QToolButton::clicked, this, [this] { HistoryButtonClick(); });
    connect(ExtMemo, &DialplanEditor::textEdited, this, [this] { MarkModified(); });
    // The user's pick only: the program's own selections do not search.
    connect(context_box, &QComboBox::activated, this, [this] { GoToSelectedContext(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { GoToPreviousContext(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { GoToNextContext(); });
}

QWidget *DialplanTab::boxParent() const
{
    return m_shell->mainWindow();
}

void DialplanTab::setLoaded(bool loaded)
{
    ToolButton10->setEnabled(loaded);
}

bool DialplanTab::isEditing() const
{
    return ToolButton10->isChecked();
}

void DialplanTab::disableTools()
{
    for (QToolButton *button : {ToolButton10, ToolButton23, ToolButton28})
        button->setEnabled(false);
}

void DialplanTab::resetControls()
{
    ExtMemo->clearText();
    for (QToolButton *button : {ToolButton9, ToolButton10, ToolButton23, ToolButton28})
        button->setEnabled(false);
}

bool DialplanTab::LoadContextList()
{
    AppState &s = m_shell->state();
    // A missing file returns before anything is cleared, so the previous list and text stay.
    if (!TextFile::isExistingFile(s.DialplanFileName))
        return false;

    // Cleared before the read, so a read that fails leaves an empty list and an empty editor, not
    // stale contexts.
    s.ContextCount = 0;
    ExtMemo->clearText();
    s.ContextList.clear();
    s.ContextListComplete = false;

    DialplanFile::Contents file;
    QString reason;
    if (!DialplanFile::read(s.DialplanFileName, &file, &reason)) {
        MessageBox::error(boxParent(),
                          TextFile::withReason(QStringLiteral("Не удается открыть файл: ") + s.DialplanFileName, reason));
        return false;
    }
    s.DialplanEncoding = file.encoding;
    s.ContextList = file.contexts;
    s.ContextListComplete = file.complete;
    s.ContextCount = int(s.ContextList.size());

    QStringList items;
    items.reserve(s.ContextList.size());
    for (const QByteArray &name : std::as_const(s.ContextList))
        items.append(DisplayText::decode(name, s.DialplanEncoding));

    // The program's own filling and selection: the user's handlers stay quiet.
    emit contextsLoaded(items);
    {
        const QSignalBlocker blocker(context_box);
        context_box->clear();
        context_box->addItems(items);
        // An empty list gets index -1, which selectedContext and the go-to handlers treat as no
        // choice.
        context_box->setCurrentIndex(items.isEmpty() ? -1 : 0);
    }
    // The go-to searches the bytes the file holds, whatever its encoding.
    for (int i = 0; i < s.ContextList.size(); ++i)
        context_box->setItemData(i, s.ContextList.at(i));

    // The editor gets the file's bytes and encoding, not the decoded names, so its byte positions
    // match what FindContext searches.
    ExtMemo->setFileBytes(file.data, s.DialplanEncoding);
    // The text is as stored: nothing to save.
    ToolButton9->setEnabled(false);
    return true;
}

bool DialplanTab::confirmDiscardChanges(bool canCancel)
{
    if (!ExtMemo->isModified())
        return true;
    QStringList buttons{QStringLiteral("Сохранить"), QStringLiteral("Не сохранять")};
    if (canCancel)
        buttons << QStringLiteral("Отмена");
    // Without Отмена, Escape keeps the text: it saves.
    const int choice = MessageBox::ask(boxParent(), QStringLiteral("План набора изменен. Сохранить изменения?"), buttons,
                                       canCancel ? 2 : 0);
    if (choice == 0)
        return SaveDialplan() || !canCancel;
    if (choice != 1)
        return false;
    // Dropped: not asked about again by whatever replaces it next.
    ExtMemo->setModified(false);
    return true;
}

// Decided by the editor's state, not by the button's.
void DialplanTab::ToggleEditMode()
{
    if (ExtMemo->isReadOnly()) {
        ExtMemo->setReadOnly(false);
        ExtMemo->setEnabled(true);
        // The click has already toggled the button; setting it here keeps it matching the editor
        // when the two disagree.
        ToolButton10->setChecked(true);
        m_shell->setStatusText(3, QStringLiteral("Редактирование"));
        return;
    }
    if (!confirmDiscardChanges()) {
        // Stays in edit mode: the click unchecked the button, so it is pressed again.
        ToolButton10->setChecked(true);
        return;
    }
    ExtMemo->setReadOnly(true);
    ToolButton10->setChecked(false);
    m_shell->setStatusText(3, QStringLiteral("Просмотр"));
    // Cleared after the user chose; the text is then reloaded from the file, so dropped edits
    // vanish from the editor.
    ExtMemo->setModified(false);
    ToolButton9->setEnabled(false);
    // Reloading re-reads the contexts, so ones added or renamed while editing appear in the
    // drop-down.
    LoadContextList();
    m_shell->UpdateStatusBar();
}

// Any change of the text in edit mode marks it, not only Enter and Delete.
void DialplanTab::MarkModified()
{
    // Changes the program makes in read-only view do not enable Save.
    if (ExtMemo->isReadOnly())
        return;
    m_shell->setStatusText(2, QStringLiteral("Изменен"));
    ToolButton9->setEnabled(true);
}

void DialplanTab::HistoryButtonClick()
{
    if (!m_history)
        m_history = new HistoryDialog(m_shell);
    m_history->showHistory(m_shell->state().DialplanFileName);
}

bool DialplanTab::SaveDialplan()
{
    const AppState &s = m_shell->state();
    QByteArray bytes;
    QString refused;
    // Fails when the editor's text cannot be written in its encoding; refused carries what was
    // refused for the message.
    if (!ExtMemo->fileBytes(&bytes, &refused)) {
        MessageBox::error(boxParent(), DisplayText::refusal(refused, ExtMemo->encoding(), s.DialplanFileName));
        return false;
    }
    const DataWrite::Outcome outcome =
        DataWrite::commit(dataWrite(s, s.DialplanFileName, DataWrite::FileKind::Dialplan, OperationText::dialplanSave()),
                          TextFile::joinCrLf(TextFile::splitLines(bytes)));
    // A refusal is reported by sayRefused itself, so no second box is shown here.
    if (WriteCheck::sayRefused(boxParent(), outcome))
        return false;
    if (!outcome.written) {
        MessageBox::error(boxParent(), TextFile::cannotWrite(s.DialplanFileName, outcome.reason));
        return false;
    }
    if (!m_shell->ftp().storeWritten(s.DialplanFileName)) {
        // Written here but not on the server (said in a box): the text stays
        // marked as changed, and the working copy is not replaced by the
        // server's.
        m_shell->setStatusText(2, QStringLiteral("Изменен"));
        ToolButton9->setEnabled(true);
        return false;
    }
    // In FTP mode the stored file is fetched back after the upload.
    if (s.Settings.mode == SourceMode::Ftp)
        m_shell->ftp().FtpDownload(s.DialplanFileName);
    ToolButton9->setEnabled(false);
    ExtMemo->setModified(false);
    // Runs only after both the local write and the server store succeeded.
    ExtMemo->markSaved();
    m_shell->UpdateStatusBar();
    m_shell->setStatusText(2, QStringLiteral("Сохранен"));
    WriteCheck::showSummary(m_shell, outcome, s.DialplanFileName);
    return true;
}

bool DialplanTab::FindContext(const QByteArray &name)
{
    // The name is converted to the editor's byte form so the search matches the bytes the editor
    // holds.
    const qsizetype at = DialplanRules::findContext(ExtMemo->documentBytes(), ExtMemo->toDocumentBytes(name));
    if (at < 0)
        return false;
    // Set only on success; a failed search leaves the previous position.
    FoundPos = at;
    return true;
}

// Selects exactly "[name]" and shows its line at the top of the view, unless
// it lies in the last screenful.
void DialplanTab::selectFoundContext(const QByteArray &name)
{
    const long start = long(FoundPos);
    // Two bytes are added for the brackets: for "default" (7 bytes) found at 100, the selection
    // runs from 100 to 109 and covers "[default]".
    const long end = start + long(ExtMemo->toDocumentBytes(name).size()) + 2;
    const int line = int(ExtMemo->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    // Unfolds the header's line first, so the selection and scroll land on a visible line.
    ExtMemo->ensureLineVisible(line);
    ExtMemo->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
    // Uses the visible line number, not the document line, because folds above it shift the screen
    // rows.
    ExtMemo->setFirstVisibleLine(int(ExtMemo->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line)));
}

QByteArray DialplanTab::selectedContext() const
{
    const int index = context_box->currentIndex();
    const QVariant bytes = context_box->itemData(index);
    // Items filled by LoadContextList carry the file's bytes; those are used as they are.
    if (bytes.isValid())
        return bytes.toByteArray();
    QByteArray typed;
    // Text without stored bytes is encoded in the editor's encoding; at index -1 the text is
    // empty, so the result is empty.
    DisplayText::encode(context_box->itemText(index), ExtMemo->encoding(), &typed);
    return typed;
}

void DialplanTab::applyArrowRule()
{
    const int index = context_box->currentIndex();
    // With three items at index 0, back is off and forward is on; with an empty list (index -1,
    // count 0) both are off.
    SpeedButton1->setEnabled(index > 0);
    SpeedButton2->setEnabled(index < context_box->count() - 1);
}

void DialplanTab::GoToSelectedContext()
{
    const QByteArray name = selectedContext();
    // The index check keeps an empty selection from being searched.
    if (context_box->currentIndex() >= 0 && FindContext(name))
        selectFoundContext(name);
    applyArrowRule();
}

// The arrows never move past either end of the list.
void DialplanTab::GoToPreviousContext()
{
    const int index = context_box->currentIndex();
    // At index 0 nothing moves and no search is made; the arrows are still re-evaluated.
    if (index > 0)
        context_box->setCurrentIndex(index - 1);
    applyArrowRule();
    if (index > 0) {
        const QByteArray name = selectedContext();
        if (FindContext(name))
            selectFoundContext(name);
    }
}

void DialplanTab::GoToNextContext()
{
    const int index = context_box->currentIndex();
    // From index -1 (nothing chosen) with a non-empty list this moves to the first context.
    const bool moves = index + 1 < context_box->count();
    if (moves)
        context_box->setCurrentIndex(index + 1);
    applyArrowRule();
    if (moves) {
        const QByteArray name = selectedContext();
        if (FindContext(name))
            selectFoundContext(name);
    }
}

void DialplanTab::ToggleSearchPanel()
{
    // Hiding the panel also drops the selection the go-to made, leaving the caret at the start of
    // the text.
    if (!find_panel->isHidden()) {
        find_panel->hide();
        ExtMemo->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 0L);
        return;
    }
    find_panel->show();
    // Showing the panel with a context chosen jumps to it at once; with none chosen it just shows.
    if (context_box->currentIndex() < 0)
        return;
    const QByteArray name = selectedContext();
    if (FindContext(name))
        selectFoundContext(name);
}

void DialplanTab::ToggleHighlighting()
{
    // The button follows the editor's state, not its own click, so the two cannot drift apart.
    ExtMemo->setHighlighting(!ExtMemo->isHighlighting());
    ToolButton28->setChecked(ExtMemo->isHighlighting());
}
