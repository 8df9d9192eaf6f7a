// The history from the window: what its operations record, the dialog's list
// and diff, its undo (clean and refused), and a history that cannot be kept.
#include "app/gui/Tfrm.h"
#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"
#include "history/ChangeLog.h"
#include "history/HistoryPlace.h"
#include "history/HistoryRepo.h"
#include "history/gui/ChangesModel.h"
#include "history/gui/HistoryDialog.h"
#include "peers/gui/PeersTab.h"
#include "peers/PeersFixture.h"
#include "support/MainWindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Opens the history repository kept for the current folder and lists all of its entries; if the
// repository cannot be opened or listed, the error text is dropped and an empty list comes back,
// so the callers' count checks fail instead of crashing.
QList<ChangeLog::Entry> changes()
{
    QList<ChangeLog::Entry> entries;
    QString error;
    auto repo = HistoryRepo::open(HistoryPlace::repositoryPath(HistoryPlace::folderPlace(QStringLiteral("."))), false,
                                  {}, &error);
    if (repo)
        ChangeLog::list(*repo, {}, 0, &entries, &error);
    return entries;
}

void selectNumber(PeersTab *tab, int row)
{
    PeersFixture::clickRow(tab, row);
}

// Number 100 moved to the context of that name with the tab's own controls.
void switchContext(PeersTab *tab, const QString &context)
{
    // Row 0 is number 100 in the standard files, and the context is picked by its visible text.
    selectNumber(tab, 0);
    PeersFixture::pickContext(tab, tab->ComboBox1->findText(context));
    // Only this click applies the picked context, so each call writes sip.conf once and adds one
    // history entry, which the row counts below depend on.
    QTest::mouseClick(tab->Button1, Qt::LeftButton);
}

HistoryDialog *openDialog(PeersTab *tab)
{
    // The dialog may be a child of the tab or of the top-level window, so the tab is searched
    // first and then the window; if neither has it, null is returned and the caller's QVERIFY
    // fails.
    tab->HistoryButton->click();
    return tab->findChild<HistoryDialog *>() ? tab->findChild<HistoryDialog *>()
                                              : tab->window()->findChild<HistoryDialog *>();
}

} // namespace

class TestHistoryDialog : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowOperationsAreRecorded();
    void dialogListsDiffsAndUndoes();
    void unkeptHistoryIsToldOnce();

private:
    QTemporaryDir m_data;
};

void TestHistoryDialog::initTestCase()
{
    // This runs before any window starts, so whatever the application keeps under XDG_DATA_HOME
    // goes into this test-owned directory; unkeptHistoryIsToldOnce points it elsewhere for a while
    // and then sets it back to this one.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
}

void TestHistoryDialog::windowOperationsAreRecorded()
{
    // Rewrites the standard files, so each test starts from the same sip.conf and extensions.conf.
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    switchContext(tab, QStringLiteral("sales"));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    DialplanTab *dialplan = frm.dialplanTab;
    dialplan->ToolButton10->click(); // edit mode
    // Appending a line gives SaveDialplan a real change to write; if the save fails, the QVERIFY
    // fails.
    dialplan->ExtMemo->append(QStringLiteral("; saved\n"));
    QVERIFY(dialplan->SaveDialplan());

    const QList<ChangeLog::Entry> entries = changes();
    QStringList operations;
    for (const ChangeLog::Entry &e : entries) {
        operations.append(e.operation + QLatin1Char('|') + e.fileName);
        QCOMPARE(e.origin, ChangeMessage::Origin::Window);
    }
    // Newest entry first: before its first change, each file gets a snapshot entry of the file as
    // it was found, so two operations give four entries, and every entry must come from the
    // window.
    QCOMPARE(operations, (QStringList{QStringLiteral("Сохранение плана набора|extensions.conf"),
                                      QStringLiteral("Файл до изменений|extensions.conf"),
                                      QStringLiteral("Номер 100: контекст office → sales|sip.conf"),
                                      QStringLiteral("Файл до изменений|sip.conf")}));
    // When history can be kept, recording shows no message box.
    QCOMPARE(m_messages->count(), 0);
}

void TestHistoryDialog::dialogListsDiffsAndUndoes()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    switchContext(tab, QStringLiteral("sales"));
    switchContext(tab, QStringLiteral("from-trunk"));

    HistoryDialog *dialog = openDialog(tab);
    QVERIFY(dialog && dialog->isVisible());
    // Three rows: the sip.conf snapshot and the two moves. The diff already shows the newest move,
    // so the dialog opens with row 0 current.
    QCOMPARE(dialog->lvChanges->model()->rowCount(), 3);
    QCOMPARE(dialog->lvChanges->model()->index(0, ChangesModel::Operation).data().toString(),
             QStringLiteral("Номер 100: контекст sales → from-trunk"));
    QVERIFY(dialog->memDiff->toPlainText().contains(QStringLiteral("-context = sales\n+context = from-trunk")));

    // The first change meets the second on its line: refused, the line named.
    dialog->lvChanges->setCurrentIndex(dialog->lvChanges->model()->index(1, 0));
    dialog->btnUndo->click();
    QCOMPARE(m_messages->count(), 1);
    QVERIFY2(m_messages->texts().constFirst().contains(QStringLiteral("строка 10 файла sip.conf изменена позже:\n"
                                                                      "context = from-trunk")),
             qPrintable(m_messages->texts().constFirst()));
    // A refused undo records nothing, so the count stays at 3.
    QCOMPARE(changes().size(), 3);

    // The newest one goes back cleanly, after the question; the window shows it.
    m_messages->clear();
    dialog->lvChanges->setCurrentIndex(dialog->lvChanges->model()->index(0, 0));
    dialog->btnUndo->click();
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->entries().constFirst().kind, MessageBox::Confirmation);
    // The section is back to sales, and the file keeps its CRLF line ends.
    QVERIFY(TestFiles::read(QStringLiteral("sip.conf")).contains("[100](office-phone)\r\nsecret=a\r\ncontext = sales\r\n"));
    // The undo is itself recorded and becomes the newest row, which gives four rows.
    QCOMPARE(dialog->lvChanges->model()->rowCount(), 4);
    QVERIFY(dialog->lvChanges->model()->index(0, ChangesModel::Operation).data().toString().startsWith(
        QStringLiteral("Отмена изменения ")));
    selectNumber(tab, 0);
    // Clicking the row again makes the tab read the file anew, so the label shows that the undo
    // reached the window.
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [sales]"));
    // The file as first found has nothing before it to go back to.
    dialog->lvChanges->setCurrentIndex(dialog->lvChanges->model()->index(3, 0));
    // Row 3 is the oldest entry, the snapshot of the file as first found.
    QVERIFY(!dialog->btnUndo->isEnabled());
}

void TestHistoryDialog::unkeptHistoryIsToldOnce()
{
    Fixture::writeStandardDir();
    QTemporaryDir data;
    // A plain file named vestaro sits in the new data folder, so nothing can be created at that
    // path, and history cannot be kept.
    TestFiles::write(data.filePath(QStringLiteral("vestaro")), "not a folder");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    PeersTab *tab = frm.peersTab;
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    switchContext(tab, QStringLiteral("sales"));
    switchContext(tab, QStringLiteral("from-trunk"));
    // Set back only after both writes, so both of them ran without history.
    qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
    // Both writes went through; the box came once.
    QVERIFY(TestFiles::read(QStringLiteral("sip.conf")).contains("context = from-trunk"));
    // QTRY_COMPARE waits for the box, which may arrive through the event loop; two failed
    // recordings still give a single box.
    QTRY_COMPARE(m_messages->count(), 1);
    QVERIFY(m_messages->texts().constFirst().startsWith(QStringLiteral("История изменений не ведётся: ")));
    QCOMPARE(m_messages->entries().constFirst().kind, MessageBox::Warning);
}

QTEST_MAIN(TestHistoryDialog)
#include "tst_historydialog.moc"
