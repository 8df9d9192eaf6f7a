// Editing a number: its context from the drop-down list, or its whole text in
// the editor below the extended switch.
#include "peers/gui/PeersTab.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/OperationText.h"
#include "peers/PeerBase.h"
#include "peers/PeerEdits.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeerFiles.h"
#include "peers/SipDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// Status-bar field 2 reads kChanged while the editor holds unapplied text, and kSaved once that
// text is applied or after the editor has been reset.
const QString kChanged = QStringLiteral("Изменен");
const QString kSaved = QStringLiteral("Сохранен");
} // namespace

// Connected to activated, which only the user's choice raises. ShowPeerContext sets the combo
// under a signal blocker, so the program's own selection leaves "Применить" disabled.
void PeersTab::ComboBox1Select()
{
    Button1->setEnabled(true);
}

// Writes the picked context into the shown number's section. Unapplied editor text is settled
// before the file is read: applying it writes the file, and the context edits must be computed
// against what that write left.
void PeersTab::Button1Click()
{
    const int row = lBox1->currentRow();
    const int index = ComboBox1->currentIndex();
    if (row < 0 || index < 0 || index >= state().ContextList.size())
        return;
    if (!settleUnappliedEdit())
        return;
    AppState &s = state();
    const QByteArray number = lBox1->number(row);
    // The name as the dialplan holds it, byte for byte.
    const QByteArray context = s.ContextList[index];

    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(boxParent(), s.SipFileName);
    if (!loaded)
        return;
    const PeerBase::ParsedBase &base = loaded->base;
    const PeerBase::ContextChange change = PeerBase::ChangePeerContext(base, number, context);
    const QList<QByteArray> contexts = PeerBase::collectPeer(base, number).contexts;
    // The last context line is the one in force, so it is named as the old value. With no context
    // line, QList::value gives an empty array.
    const QString operation =
        OperationText::contextChange(number, contexts.value(contexts.size() - 1), context, loaded->encoding);
    DataWrite::Outcome outcome;
    // No edits means the context was already set. Nothing is written and outcome stays default,
    // yet the number is still shown again.
    if (!change.edits.isEmpty()
        && !PeerFiles::writeBase(boxParent(), dataWrite(s, s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver), operation, {number}),
                                 base, change.edits, &outcome))
        return;
    ShowPeer(number);
    showCheck(outcome);
    // Stored back whether or not the context changed.
    m_shell->ftp().storeWritten(s.SipFileName);
    Button1->setEnabled(false);
}

// Turning the switch on needs a selected row. Turning it off first settles unapplied text, and
// Отмена puts the check back.
void PeersTab::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        if (lBox1->currentRow() < 0) {
            CheckBox1->setChecked(false);
            MessageBox::error(boxParent(), QStringLiteral("Вы не выбрали ни одного номера для редактирования!"));
            return;
        }
        fillEditor();
        Memo1->setEnabled(true);
        m_shell->setStatusText(3, QStringLiteral("Редактирование"));
        return;
    }
    if (!settleUnappliedEdit()) {
        CheckBox1->setChecked(true);
        return;
    }
    Memo1->setEnabled(false);
    {
        // Without the blocker, clearing and resetting the flag could raise modificationChanged.
        // Memo1Change would then write kSaved into field 2, because the editor is already
        // disabled.
        const QSignalBlocker blocker(Memo1->document());
        Memo1->clear();
        Memo1->document()->setModified(false);
    }
    Button3->setEnabled(false);
    m_shell->setStatusText(2, QString());
    m_shell->setStatusText(3, QString());
}

void PeersTab::fillEditor()
{
    const AppState &s = state();
    // Read before the text is replaced, since setModified(false) below resets it.
    const bool dropsEdit = Memo1->document()->isModified();
    {
        const QSignalBlocker blocker(Memo1->document());
        Memo1->setPlainText(DisplayText::decodeLines(s.PeerText, s.SipEncoding));
        Memo1->document()->setModified(false);
    }
    // Records which number and row the text belongs to. Applying writes into m_editorNumber even
    // after the list selection has moved.
    m_editorNumber = m_shownNumber;
    m_editorRow = lBox1->currentRow();
    if (dropsEdit) {
        // The changes the user chose not to apply are gone with the old text.
        m_shell->setStatusText(2, QString());
        Button3->setEnabled(false);
    }
}

// Runs only when the modified flag flips. A disabled editor never counts as changed.
void PeersTab::Memo1Change()
{
    const bool changed = Memo1->document()->isModified() && Memo1->isEnabled();
    m_shell->setStatusText(2, changed ? kChanged : kSaved);
    Button3->setEnabled(changed);
}

void PeersTab::Button3Click()
{
    if (lBox1->currentRow() < 0)
        return;
    applyEditedText();
}

// Reads the base afresh, encodes the typed text into the file's encoding, and replaces the section
// of m_editorNumber with its lines. Returns false on any refusal or failure, leaving the editor
// modified. Returns true also when the text already matched the file, in which case nothing is
// written.
bool PeersTab::applyEditedText()
{
    AppState &s = state();
    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(boxParent(), s.SipFileName);
    if (!loaded)
        return false;
    const PeerBase::ParsedBase &base = loaded->base;
    const DisplayText::Encoding encoding = loaded->encoding;
    QByteArray typed;
    if (!PeerFiles::encodeTyped(boxParent(), Memo1->toPlainText(), encoding, s.SipFileName, &typed))
        return false;

    const PeerBase::SectionChange change =
        PeerBase::ReplacePeerSection(base, m_editorNumber, TextFile::splitLines(typed));
    DataWrite::Outcome outcome;
    switch (change.outcome) {
    case PeerBase::SectionOutcome::SectionLinesRefused:
        MessageBox::error(boxParent(), QStringLiteral("Нельзя добавлять или удалять разделы номера: строка, начинающаяся "
                                                "с «[», допустима только как заголовок раздела."));
        return false;
    case PeerBase::SectionOutcome::NotFound:
        MessageBox::error(boxParent(), QStringLiteral("Номер ") + QString::fromLatin1(m_editorNumber)
                              + QStringLiteral(" не существует в базе: изменения не применены."));
        return false;
    case PeerBase::SectionOutcome::Changed:
        if (!PeerFiles::writeBase(boxParent(),
                                  dataWrite(s, s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver),
                                            OperationText::textEdit(m_editorNumber, encoding), {m_editorNumber}),
                                  base, change.edits, &outcome))
            return false;
        break;
    case PeerBase::SectionOutcome::Unchanged:
        break;
    }
    // Stored back in the Unchanged case too.
    m_shell->ftp().storeWritten(s.SipFileName);
    {
        const QSignalBlocker blocker(Memo1->document());
        Memo1->document()->setModified(false);
    }
    m_shell->setStatusText(2, kSaved);
    showCheck(outcome);
    Button3->setEnabled(false);
    return true;
}

// Returns true when there is nothing to settle, or when the user applied or dropped the text.
// Returns false on Отмена, or when applying fails while Отмена was offered. The default answer is
// Отмена (index 2) when offered, otherwise Применить (index 0).
bool PeersTab::settleUnappliedEdit(bool canCancel)
{
    if (!Memo1->document()->isModified() || m_editorNumber.isEmpty())
        return true;
    QStringList buttons{QStringLiteral("Применить"), QStringLiteral("Не применять")};
    if (canCancel)
        buttons << QStringLiteral("Отмена");
    // Without Отмена, Escape keeps the text: it applies.
    const int answer = MessageBox::ask(boxParent(),
                                       QStringLiteral("Текст номера ") + QString::fromLatin1(m_editorNumber)
                                           + QStringLiteral(" изменен. Применить изменения?"),
                                       buttons, canCancel ? 2 : 0);
    if (answer == 0)
        return applyEditedText() || !canCancel;
    if (answer == 1) {
        // The text stays until whatever replaces it does; it is no longer asked about.
        const QSignalBlocker blocker(Memo1->document());
        Memo1->document()->setModified(false);
        m_shell->setStatusText(2, QString());
        Button3->setEnabled(false);
        return true;
    }
    // Any answer but 0 or 1, such as Отмена, leaves everything as it was.
    return false;
}

// Called when ShowPeer is refused: it puts the list back on the number the editor holds. The
// stored row is tried first. If the list was refilled and that row now holds another number, the
// row is looked up by number instead. selectRow blocks signals, so this does not call ShowPeer
// again.
void PeersTab::reselectEditedNumber()
{
    int row = m_editorRow;
    if (row < 0 || row >= lBox1->count() || lBox1->number(row) != m_editorNumber)
        row = lBox1->rowOf(m_editorNumber);
    selectRow(row);
}
