// Deleting a number from the base.
#include "peers/gui/PeersTab.h"

#include "app/gui/MessageBox.h"
#include "app/AppState.h"
#include "app/gui/Shell.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/OperationText.h"
#include "peers/PeerEdits.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeerFiles.h"
#include "peers/SipDriver.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>

void PeersTab::ToolButton3Click()
{
    const int row = lBox1->currentRow();
    if (row < 0) {
        MessageBox::error(boxParent(), QStringLiteral("Выберите номер для удаления!"));
        return;
    }
    const QByteArray number = lBox1->number(row);
    if (!MessageBox::confirm(boxParent(), QStringLiteral("Вы действительно хотите удалить номер: ") + lBox1->text(row)))
        return;
    DeletePeer(number);
}

void PeersTab::DeletePeer(const QByteArray &number)
{
    // Changes to the text of the number being deleted need no question; those
    // of another number do, since the reload replaces them.
    if (m_editorNumber != number && !settleUnappliedEdit())
        return;
    AppState &s = state();
    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(boxParent(), s.SipFileName);
    if (!loaded)
        return;
    const PeerBase::ParsedBase &base = loaded->base;
    // Only the number's own lines go, in one write; nothing else is touched.
    const PeerBase::LineEdits edits = PeerBase::DeletePeer(base, number);
    DataWrite::Outcome outcome;
    if (!edits.isEmpty()
        && !PeerFiles::writeBase(boxParent(),
                                 dataWrite(s, s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver),
                                           OperationText::deleted(number, loaded->encoding), {number}),
                                 base, edits, &outcome))
        return;
    m_shell->ftp().storeWritten(s.SipFileName);

    {
        // The deleted number's text is not worth a question.
        const QSignalBlocker blocker(Memo1->document());
        Memo1->document()->setModified(false);
    }
    m_shell->LoadDataFiles();
    showCheck(outcome);
    if (s.NumberCount == 0) {
        // The reload has disabled the number's controls and unticked the switch.
        const QSignalBlocker blocker(Memo1->document());
        Memo1->clear();
        m_shell->setStatusText(3, QString());
    }
}
