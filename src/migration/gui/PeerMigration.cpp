// "Перенос в PJSIP" on the number tab.
#include "peers/gui/PeersTab.h"

#include "app/AppState.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "migration/gui/TfrmMigrate.h"
#include "peers/gui/NumberListView.h"

void PeersTab::MigrateButtonClick()
{
    // The numbers move from sip.conf: in PJSIP mode the tab shows pjsip.conf.
    if (state().Settings.sipDriver == SipDriver::Pjsip) {
        MessageBox::information(boxParent(), QStringLiteral("Перенос в PJSIP берёт номера из sip.conf: выберите "
                                                            "«chan_sip (sip.conf)» в настройках (Драйвер SIP)."));
        return;
    }
    if (!settleUnappliedEdit())
        return;
    if (!m_migrate)
        m_migrate = new TfrmMigrate(m_shell);
    const int row = lBox1->currentRow();
    m_migrate->prepare(row < 0 ? QByteArray() : lBox1->number(row));
    m_migrate->exec();
}
