// The number tab's "Проверка конфигурации": sip.conf as Asterisk reads it.
#include "peers/gui/PeersTab.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeerFiles.h"
#include "validation/gui/TfrmConfigCheck.h"
#include "peers/SipDriver.h"


void PeersTab::CheckConfiguration()
{
    const AppState &s = m_shell->state();
    ConfigCheck::Report report;
    QString reason;
    // A file that cannot be read gets an error box and no report window.
    if (!DataWrite::checkFile({s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver)}, &report, &reason)) {
        MessageBox::error(boxParent(), TextFile::cannotRead(BareFileName(s.SipFileName), reason));
        return;
    }
    // The window is made once and kept; its connections are made with it, so they do not pile up
    // on each check. A recheck reads the file afresh.
    if (!m_configCheck) {
        m_configCheck = new TfrmConfigCheck(m_shell->mainWindow());
        connect(m_configCheck, &TfrmConfigCheck::lineChosen, this, [this](int line) { ShowNumberAtLine(line); });
        connect(m_configCheck, &TfrmConfigCheck::recheckRequested, this, [this] { CheckConfiguration(); });
    }
    m_configCheck->showReport(BareFileName(s.SipFileName), report);
}

// The number whose section holds the line, selected in the list; a line
// outside the numbers' sections is said in the status bar.
void PeersTab::ShowNumberAtLine(int line)
{
    const AppState &s = m_shell->state();
    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(boxParent(), s.SipFileName);
    if (!loaded)
        return;
    const auto &sections = loaded->base.sections();
    // Report lines count from 1, section headers from 0.
    const qsizetype index = line - 1;
    const auto after = std::upper_bound(sections.begin(), sections.end(), index,
                                        [](qsizetype i, const PeerBase::Section &section) { return i < section.header; });
    const PeerBase::Section *section = after == sections.begin() ? nullptr : after - 1;
    // Only numbered sections count, and only up to their end.
    if (section && section->number && index < section->end) {
        const QString number = QString::fromLatin1(section->name.toByteArray());
        const int row = lBox1->rowOf(section->name);
        if (row >= 0) {
            selectRow(row);
            lBox1->scrollToRow(row);
            ShowPeer(section->name.toByteArray());
            return;
        }
        // The number is in the file but filtered out of the list.
        MessageBox::information(boxParent(), QStringLiteral("Номер %1 не показан в списке: снимите фильтр.").arg(number));
        return;
    }
    MessageBox::information(boxParent(), QStringLiteral("Строка %1 не входит в раздел номера.").arg(line));
}
