// The dialplan tab's "Проверка конфигурации": the dialplan as Asterisk reads it.
#include "dialplan/gui/DialplanTab.h"

#include "app/AppState.h"
#include "app/DataWrite.h"
#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "dialplan/gui/DialplanEditor.h"
#include "validation/gui/TfrmConfigCheck.h"

// Checks the text as it would be written to disk, so the report's line numbers match the file;
// when a character cannot be encoded, an error box names it and no check runs.
void DialplanTab::CheckConfiguration()
{
    const AppState &s = m_shell->state();
    QByteArray bytes;
    QString refused;
    if (!ExtMemo->fileBytes(&bytes, &refused)) {
        MessageBox::error(boxParent(), DisplayText::refusal(refused, ExtMemo->encoding(), s.DialplanFileName));
        return;
    }
    const DataWrite::Request request(s.DialplanFileName, DataWrite::FileKind::Dialplan);
    const ConfigCheck::Report report = ConfigCheck::check(request.kind, bytes, DataWrite::checkOptions(request));
    // One dialog serves every check; it is created on first use and connected only then, so later
    // checks reuse it without connecting twice, and its recheck request runs this method again.
    if (!m_configCheck) {
        m_configCheck = new TfrmConfigCheck(m_shell->mainWindow());
        connect(m_configCheck, &TfrmConfigCheck::lineChosen, this, [this](int line) { GoToLine(line); });
        connect(m_configCheck, &TfrmConfigCheck::recheckRequested, this, [this] { CheckConfiguration(); });
    }
    m_configCheck->showReport(BareFileName(s.DialplanFileName), report);
}

void DialplanTab::GoToLine(int line)
{
    // The report counts lines from 1, the editor from 0.
    ExtMemo->ensureLineVisible(line - 1);
    ExtMemo->setCursorPosition(line - 1, 0);
    ExtMemo->setFocus();
}
