// Adding a number to the base from the new-number dialog.
#include "peers/gui/PeersTab.h"

#include "app/gui/MessageBox.h"
#include "app/AppState.h"
#include "app/gui/Shell.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/OperationText.h"
#include "peers/PeerEdits.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeerFiles.h"
#include "peers/gui/Tfrm_newsip.h"
#include "peers/SipDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

void PeersTab::ToolButton2Click()
{
    QStringList items;
    // The dialog offers the same contexts as the tab's combo box, in the same order.
    for (int i = 0; i < ComboBox1->count(); ++i)
        items.append(ComboBox1->itemText(i));
    m_newPeer->setContexts(items);
    m_newPeer->exec();
}

bool PeersTab::AppendPeer(const NewPeerFields &fields)
{
    // The reload at the end replaces the editor's text.
    if (!settleUnappliedEdit())
        return false;
    AppState &s = state();
    // The file is read afresh, and any message shows over the dialog, which is still open.
    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(m_newPeer, s.SipFileName);
    if (!loaded)
        return false;
    const PeerBase::ParsedBase &base = loaded->base;

    PeerBase::NewPeer peer;
    peer.context = fields.context;
    peer.nat = fields.nat;
    peer.canreinvite = fields.canreinvite;
    const DisplayText::Encoding encoding = loaded->encoding;
    // Each typed field is encoded in the file's own encoding into its field of peer; the first
    // field that cannot be encoded stops everything before any write.
    const QList<QPair<const QString *, QByteArray *>> typed = {
        {&fields.number, &peer.number}, {&fields.user, &peer.user}, {&fields.secret, &peer.secret},
        {&fields.codec, &peer.codec},   {&fields.host, &peer.host},
    };
    for (const auto &[text, bytes] : typed) {
        if (!PeerFiles::encodeTyped(m_newPeer, *text, encoding, s.SipFileName, bytes))
            return false;
    }

    const PeerBase::PeerAppend append = PeerBase::AppendPeer(base, peer);
    // A rejected number shows why and leaves the file untouched.
    if (append.problem != PeerBase::NewPeerProblem::None) {
        MessageBox::warning(m_newPeer, PeerBase::newPeerProblemText(append.problem, fields.number));
        return false;
    }
    DataWrite::Outcome outcome;
    // The history entry names the added number; outcome is what showCheck shows after the reload.
    if (!PeerFiles::writeBase(m_newPeer,
                              dataWrite(s, s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver),
                                        OperationText::added(peer.number, encoding), {peer.number}),
                              base, append.edits, &outcome))
        return false;
    // Reached only after a successful write.
    m_shell->ftp().storeWritten(s.SipFileName);

    m_shell->LoadDataFiles();
    showCheck(outcome);
    // With an empty list the controls stay as the reload left them.
    if (lBox1->count() > 0) {
        for (QWidget *w : std::initializer_list<QWidget *>{ToolButton3, ToolButton4, ToolButton6, ToolButton7,
                                                          ComboBox1, Button1, CheckBox1})
            w->setEnabled(true);
        // Memo1 follows CheckBox1 rather than being enabled along with the rest.
        Memo1->setEnabled(CheckBox1->isChecked());
        // The list follows the file, so the new number is its last entry.
        const int last = lBox1->count() - 1;
        selectRow(last);
        ShowPeer(lBox1->number(last));
    }
    return true;
}
