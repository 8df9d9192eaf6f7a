/*
 * Drives the peers tab's delete button through the window and checks sip.conf, the number list and
 * the controls afterwards. Each test builds a Tfrm from the fixture files, and answers queued on
 * the message recorder decide the confirmation; the recorded texts show what was asked. A delete
 * rewrites the whole file with CR LF ends, while a refusal or an empty selection leaves it byte
 * for byte as it was.
 */
#include "PeersFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace PeersFixture;

class TestPeerDeletion : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void deleteSelectedNumber();
    void answerNoOrNothingSelected();
    void deleteTheOnlyNumber();
};

void TestPeerDeletion::deleteSelectedNumber()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 1); // 101
    int reads = 0;
    // Counting starts only after the selection, so the reads made while showing 101 are left out
    // of the total below.
    countReads(QStringLiteral("sip.conf"), &reads);
    // No answer is queued, and the assertions show that the delete then goes ahead after the
    // question.
    QTest::mouseClick(tab->ToolButton3, Qt::LeftButton);

    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Вы действительно хотите удалить номер: 101")});
    // Its header and shown lines go; its comment stays, after the lines before it.
    QByteArray expected = crlfEverywhere(Fixture::sipConf());
    expected.replace("[101]\r\n", "");
    expected.replace("context = sales ; moved in May\r\n", "");
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), expected);
    // Four numbers before, three after: the selection falls back to row 0, and the label and the
    // state show number 100.
    QCOMPARE(tab->lBox1->count(), 3);
    QCOMPARE(tab->lBox1->currentRow(), 0);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [office]"));
    QCOMPARE(frm.state().PeerText.first(), QByteArray("[100]"));
    // One read to delete, one to list, one to show the first number: the
    // program's own selection shows nothing twice.
    QCOMPARE(reads, 3);
}

void TestPeerDeletion::answerNoOrNothingSelected()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    // No refuses the question before anything is written.
    m_messages->answerNext(MessageBox::No);
    QTest::mouseClick(tab->ToolButton3, Qt::LeftButton);
    QCOMPARE(m_messages->count(), 1);
    // Not even rewritten: the LF line ends are still there.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());

    // Row -1 clears the selection, so the button reports an error instead of asking the question.
    tab->selectRow(-1);
    QTest::mouseClick(tab->ToolButton3, Qt::LeftButton);
    QCOMPARE(m_messages->texts().last(), QStringLiteral("Выберите номер для удаления!"));
    QCOMPARE(m_messages->entries().last().kind, MessageBox::Error);
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());
}

void TestPeerDeletion::deleteTheOnlyNumber()
{
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    // A base with a single number written with LF ends, so the CR LF result below proves the file
    // was rewritten.
    TestFiles::write(QStringLiteral("sip.conf"), "[general]\ncontext=default\n\n[100]\ncontext=office\n");
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    PeersTab *tab = frm.peersTab;
    // The extended switch is ticked first, so the test can check that deleting the last number
    // also unticks it and empties and disables the memo.
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    QVERIFY(tab->Memo1->isEnabled());

    QTest::mouseClick(tab->ToolButton3, Qt::LeftButton);
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), QByteArray("[general]\r\ncontext=default\r\n\r\n"));
    QCOMPARE(tab->lBox1->count(), 0);
    // With no number left, each control that acts on a selected number is disabled; the object
    // name in the failure message tells which one is not.
    for (QWidget *w : std::initializer_list<QWidget *>{tab->ToolButton3, tab->ToolButton4, tab->ToolButton6,
                                                      tab->ToolButton7, tab->ComboBox1, tab->Button1, tab->CheckBox1,
                                                      tab->Memo1})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(tab->ToolButton2->isEnabled());
    QVERIFY(!tab->CheckBox1->isChecked());
    QVERIFY(tab->Memo1->toPlainText().isEmpty());
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст"));
    QCOMPARE(frm.statusText(2), QString());
    // Only the confirmation was shown: the delete raised no error.
    QCOMPARE(m_messages->count(), 1);
}

QTEST_MAIN(TestPeerDeletion)
#include "tst_peerdeletion.moc"
