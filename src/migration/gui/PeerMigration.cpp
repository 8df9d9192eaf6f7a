// "Перенос в PJSIP" on the number tab.
#include "peers/gui/PeersTab.h"

#include "app/gui/Shell.h"
#include "migration/gui/TfrmMigrate.h"
#include "peers/gui/NumberListView.h"

void PeersTab::MigrateButtonClick()
{
    if (!settleUnappliedEdit())
        return;
    if (!m_migrate)
        m_migrate = new TfrmMigrate(m_shell);
    const int row = lBox1->currentRow();
    m_migrate->prepare(row < 0 ? QByteArray() : lBox1->number(row));
    m_migrate->exec();
}
