// The whole-base tools of the number tab: the check, the mass switch,
// searching, filtering and exporting the number list, and the history.
#include "peers/gui/PeersTab.h"

#include "app/TextFile.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MessageBox.h"
#include "app/AppState.h"
#include "history/gui/HistoryDialog.h"
#include "peers/NumberTools.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeerFiles.h"
#include "peers/gui/TfrmMassEdit.h"
#include "peers/gui/Tfrm_check.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

void PeersTab::ToolButton6Click()
{
    m_check->btn1->setEnabled(true);
    m_check->exec();
}

void PeersTab::HistoryButtonClick()
{
    if (!m_history)
        m_history = new HistoryDialog(m_shell);
    m_history->showHistory(state().SipFileName);
}

void PeersTab::ToolButton7Click()
{
    QStringList shown;
    for (int i = 0; i < ComboBox1->count(); ++i)
        shown.append(ComboBox1->itemText(i));
    m_massEdit->prepare(shown, state().ContextList);
    m_massEdit->exec();
}

void PeersTab::ToolButton4Click()
{
    // The button's own pressed state toggles by itself; a reload releases it
    // without hiding the panel, so the panel's state decides.
    find_pnl->setVisible(find_pnl->isHidden());
}

void PeersTab::find_edKeyPress(QChar key)
{
    if (key == QChar(13))
        find_btnClick();
}

void PeersTab::find_btnClick()
{
    if (find_ed->text().isEmpty()) {
        MessageBox::warning(boxParent(), QStringLiteral("Введите условие поиска!"));
        return;
    }
    FindNumber(find_ed->text());
}

bool PeersTab::FindNumber(const QString &text)
{
    // Numbers are plain ASCII: other characters match nothing either way.
    const qsizetype row = PeerBase::FindNumber(listedNumbers(), text.toUtf8());
    if (row < 0) {
        selectRow(-1);
        lBox1->clearSelection();
        return false;
    }
    selectRow(int(row));
    lBox1->scrollToRow(int(row));
    // Shown as a click shows it, so that "Применить" and the deletion act on
    // what the panel shows; unapplied text is asked about first.
    ShowPeer(lBox1->number(int(row)));
    return true;
}

void PeersTab::ToolButton18Click()
{
    if (filter_pnl->isHidden()) {
        filter_pnl->show();
        ToolButton18->setChecked(true);
        const QSignalBlocker blocker(filterbox);
        filterbox->setCurrentIndex(-1);
        return;
    }
    filter_pnl->hide();
    ToolButton18->setChecked(false);
    showNumbers(state().NumberList);
}

void PeersTab::filterboxChange()
{
    const int index = filterbox->currentIndex();
    if (index >= 0 && index < state().ContextList.size())
        FilterByContext(state().ContextList[index]); // the name as the dialplan holds it
}

void PeersTab::FilterByContext(const QByteArray &context)
{
    AppState &s = state();
    QString reason;
    const PeerBase::LoadedBasePtr loaded = PeerFiles::readBase(s, &reason);
    if (!loaded) {
        showNumbers({});
        MessageBox::error(boxParent(),
                          TextFile::withReason(QStringLiteral("Не удается открыть файл: ") + s.SipFileName, reason));
        return;
    }
    showNumbers(PeerBase::FilterByContext(loaded->base, s.NumberList, context));
}

void PeersTab::ToolButton25Click()
{
    const QString path = FileDialog::getSaveFileName(boxParent(), QStringLiteral("Экспорт списка номеров"), QString(),
                                                     QStringLiteral("Список номеров (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    QString reason;
    const PeerBase::NumberList numbers = listedNumbers();
    if (!TextFile::writeAll(path, [&numbers](ByteSink &sink) { PeerBase::exportNumberList(numbers, sink); }, &reason))
        MessageBox::error(boxParent(), TextFile::cannotWrite(path, reason));
}
