// "Проверка конфигурации" as the user meets it: the buttons of the number and
// dialplan tabs, the list of findings and where a chosen finding leads, the
// warnings of a write in the status bar.
#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"
#include "peers/PeersFixture.h"
#include "validation/gui/FindingsModel.h"
#include "validation/gui/TfrmConfigCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

using namespace PeersFixture;

namespace {

// Returns the first visible TfrmConfigCheck among frm's children, or nullptr if none is shown. A
// dialog created earlier and then hidden is skipped, so the test gets the one the button has just
// opened.
TfrmConfigCheck *shownDialog(Tfrm &frm)
{
    for (TfrmConfigCheck *dialog : frm.findChildren<TfrmConfigCheck *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Turns each finding into one string, "line severity text" joined by single spaces, in model row
// order, so a whole list can be checked with one QCOMPARE. An empty model gives an empty list.
QStringList rows(const TfrmConfigCheck *dialog)
{
    QStringList out;
    const FindingsModel *model = dialog->findings();
    for (int r = 0; r < model->rowCount(); ++r) {
        out << model->data(model->index(r, FindingsModel::Line)).toString() + QLatin1Char(' ')
                + model->data(model->index(r, FindingsModel::Severity)).toString() + QLatin1Char(' ')
                + model->data(model->index(r, FindingsModel::Text)).toString();
    }
    return out;
}

// Makes the row current in column 0 and presses Return on the view. The test goes through the same
// keyboard activation a user would, not a direct call to the handler.
void activateRow(TfrmConfigCheck *dialog, int row)
{
    dialog->FindingsView->setCurrentIndex(dialog->findings()->index(row, 0));
    QTest::keyClick(dialog->FindingsView, Qt::Key_Return);
}

} // namespace

// Each slot writes the standard directory and builds its own Tfrm, so no window state carries from
// one test to the next.
class TestConfigCheckWindow : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void numberTabListsAndLeadsToNumbers();
    void dialplanTabChecksTheEditorsText();
    void writeWarningsInTheStatusBar();
};

void TestConfigCheckWindow::numberTabListsAndLeadsToNumbers()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    PeersTab *tab = frm.peersTab;
    QVERIFY(tab->ConfigCheckButton->isVisible());
    QCOMPARE(tab->ConfigCheckButton->toolTip(), QStringLiteral("Проверка конфигурации"));

    tab->ConfigCheckButton->click();
    TfrmConfigCheck *dialog = shownDialog(frm);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Проверка конфигурации: sip.conf"));
    // The counts agree with the six rows below: the standard sip.conf has warnings only, no
    // errors.
    QCOMPARE(dialog->Summary->text(), QStringLiteral("sip.conf: ошибок 0, предупреждений 6."));
    QCOMPARE(rows(dialog), (QStringList{
                               QStringLiteral("3 предупреждение контекста «default» нет в плане набора"),
                               QStringLiteral("12 предупреждение раздел [101] без type: chan_sip его пропустит"),
                               QStringLiteral("15 предупреждение раздел [102] без type: chan_sip его пропустит"),
                               QStringLiteral("17 предупреждение раздел [trunk] без type: chan_sip его пропустит"),
                               QStringLiteral("19 предупреждение раздел [103] без type: chan_sip его пропустит"),
                               QStringLiteral("20 предупреждение контекста «night» нет в плане набора"),
                           }));

    // A finding in a number's section shows that number.
    activateRow(dialog, 2);
    QCOMPARE(tab->lBox1->currentText(), QStringLiteral("102"));
    activateRow(dialog, 5);
    QCOMPARE(tab->lBox1->currentText(), QStringLiteral("103"));
    // A finding outside the numbers says so.
    activateRow(dialog, 3);
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Строка 17 не входит в раздел номера.")});
    QCOMPARE(tab->lBox1->currentText(), QStringLiteral("103"));

    // Checked again after a change from outside.
    TestFiles::write(QStringLiteral("sip.conf"), "[general]\r\n[100\r\n");
    dialog->RecheckButton->click();
    QCOMPARE(rows(dialog), QStringList{QStringLiteral("2 ошибка нет закрывающей «]»: Asterisk не примет файл")});
    // When there is at least one error, the summary gains a second sentence about Asterisk
    // refusing the file. The warning-only summary above does not have it.
    QCOMPARE(dialog->Summary->text(), QStringLiteral("sip.conf: ошибок 1, предупреждений 0. С ошибками Asterisk не "
                                                     "примет файл или объект в нём."));
}

void TestConfigCheckWindow::dialplanTabChecksTheEditorsText()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    DialplanTab *tab = frm.dialplanTab;
    // Unsaved text is what is checked: a second "exten => s,1" in [from-trunk].
    tab->ToolButton10->click();
    tab->ExtMemo->setCursorPosition(9, 0);
    QTest::keyClicks(tab->ExtMemo, QStringLiteral("exten => s,1,Hangup()"));
    QTest::keyClick(tab->ExtMemo, Qt::Key_Return);

    // The check runs on the editor's current text, not the file on disk, which is why the unsaved
    // duplicate is reported.
    tab->ConfigCheckButton->click();
    TfrmConfigCheck *dialog = shownDialog(frm);
    QVERIFY(dialog);
    QCOMPARE(rows(dialog), QStringList{QStringLiteral("10 предупреждение добавочный s с приоритетом 1 уже есть в "
                                                      "контексте [from-trunk] (строка 9): Asterisk пропустит эту "
                                                      "строку")});
    tab->ExtMemo->setCursorPosition(0, 0);
    activateRow(dialog, 0);
    int line = -1;
    int index = -1;
    tab->ExtMemo->getCursorPosition(&line, &index);
    QCOMPARE(line, 9);
    QCOMPARE(index, 0);
}

void TestConfigCheckWindow::writeWarningsInTheStatusBar()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    PeersTab *tab = frm.peersTab;
    // Row 0 is number 100. The typed line adds a key spelled "hots", and Button3 writes the file.
    clickRow(tab, 0); // 100
    typeAtEndOfText(tab, QStringLiteral("\nhots=dynamic"));
    QTest::mouseClick(tab->Button3, Qt::LeftButton);

    // The write goes through without any message box: the file holds the new line, and the new
    // warning only shows as a count in status panel 0.
    QCOMPARE(m_messages->count(), 0);
    QVERIFY(TestFiles::read(QStringLiteral("sip.conf")).contains("hots=dynamic"));
    QCOMPARE(frm.statusText(0), QStringLiteral("Новых предупреждений проверки: 1"));
}

QTEST_MAIN(TestConfigCheckWindow)
#include "tst_configcheckwindow.moc"
