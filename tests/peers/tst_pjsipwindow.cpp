// The number tab and its dialogs in PJSIP mode (sip_driver=pjsip): the same
// controls, handlers and texts as with sip.conf, over pjsip.conf's objects.
#include "PeersFixture.h"
#include "peers/gui/CheckRowsModel.h"
#include "peers/gui/Tfrm_check.h"
#include "peers/gui/Tfrm_newsip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace PeersFixture;

namespace {

// 101 takes its context from the template; 102 has its own; [x] copies 102's aor.
const QByteArray kPjsip = "[phone](!)\r\ntype=endpoint\r\ncontext=office\r\ndisallow=all\r\nallow=alaw\r\n\r\n"
                          "[101](phone)\r\nauth=101\r\naors=101\r\n\r\n[101]\r\ntype=auth\r\nauth_type=userpass\r\n"
                          "username=101\r\npassword=s3cret\r\n\r\n[101]\r\ntype=aor\r\nmax_contacts=1\r\n\r\n"
                          "[102](phone)\r\ncontext=sales ; desk\r\nauth=102\r\naors=102\r\n\r\n[102]\r\ntype=auth\r\n"
                          "username=\r\npassword=p\r\n\r\n[102]\r\ntype=aor\r\n\r\n[x](102)\r\n";
// Three contexts in the order office, sales, night: the tests' index 2 picks night and index 1
// picks sales.
const QByteArray kDialplan = "[office]\r\n[sales]\r\n[night]\r\nexten => s,1,Hangup()\r\n";

// The settings file gets sip_driver=pjsip after the fixture's own lines. A failed start returns
// false, so the caller's QVERIFY stops before the tab is switched.
bool startPjsip(Tfrm &frm, const QByteArray &base = kPjsip)
{
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings("pjsip.conf") + "sip_driver=pjsip\r\n");
    TestFiles::write(QStringLiteral("pjsip.conf"), base);
    TestFiles::write(QStringLiteral("extensions.conf"), kDialplan);
    if (!Fixture::start(frm))
        return false;
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    return true;
}

// Every column of one row, joined by " | ", in the form the check expects.
QString cells(const CheckRowsModel *rows, int row)
{
    QStringList out;
    for (int c = 0; c < CheckRowsModel::ColumnCount; ++c)
        out << rows->index(row, c).data().toString();
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestPjsipWindow : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void listAndContext();
    void textOfEveryObject();
    void deletion();
    void newNumber();
    void check();
};

// The list holds the endpoints named by numbers; the context shown is the
// effective one, and applying another adds the endpoint's own line.
void TestPjsipWindow::listAndContext()
{
    Tfrm frm;
    QVERIFY(startPjsip(frm));
    PeersTab *tab = frm.peersTab;
    // [phone] is a template and [x] is no number, so only 101 and 102 are listed.
    QCOMPARE(tab->lBox1->count(), 2);
    QCOMPARE(frm.statusText(1), QStringLiteral("Номеров в базе: 2"));
    QCOMPARE(m_messages->count(), 0);
    clickRow(tab, 0);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [office]"));
    pickContext(tab, 2);
    QTest::mouseClick(tab->Button1, Qt::LeftButton);
    QByteArray expected = kPjsip;
    // The new line goes right after 101's own header, with spaces around =, while the template
    // keeps context=office.
    expected.replace("[101](phone)\r\n", "[101](phone)\r\ncontext = night\r\n");
    QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")), expected);
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [night]"));

    // The filter goes by the effective context too.
    tab->FilterByContext("sales");
    QCOMPARE(tab->lBox1->count(), 1);
    QCOMPARE(tab->lBox1->text(0), QStringLiteral("102"));
    QCOMPARE(m_messages->count(), 0);
}

// The extended text is every object's section with its header; an edit lands
// in its own section, a changed header is refused with a box.
void TestPjsipWindow::textOfEveryObject()
{
    Tfrm frm;
    QVERIFY(startPjsip(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 0);
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    // The sections come in file order with LF line ends, no blank lines between them and no final
    // line end.
    QCOMPARE(tab->Memo1->toPlainText(),
             QStringLiteral("[101](phone)\nauth=101\naors=101\n[101]\ntype=auth\nauth_type=userpass\nusername=101\n"
                            "password=s3cret\n[101]\ntype=aor\nmax_contacts=1"));
    const QString text = tab->Memo1->toPlainText();
    tab->Memo1->selectAll();
    // The whole text is replaced with the password edited, and nothing else is changed.
    tab->Memo1->insertPlainText(QString(text).replace(QStringLiteral("password=s3cret"), QStringLiteral("password=n3w")));
    QTest::mouseClick(tab->Button3, Qt::LeftButton);
    QCOMPARE(m_messages->count(), 0);
    QByteArray expected = kPjsip;
    expected.replace("password=s3cret", "password=n3w");
    // Only the password changes in the file; the CR LF line ends and blank lines stay.
    QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")), expected);

    tab->Memo1->selectAll();
    // A header that no longer matches its section is refused, and the file stays as the first edit
    // left it.
    tab->Memo1->insertPlainText(QString(text).replace(QStringLiteral("[101](phone)"), QStringLiteral("[101]")));
    QTest::mouseClick(tab->Button3, Qt::LeftButton);
    QCOMPARE(m_messages->count(), 1);
    QVERIFY2(m_messages->texts().constFirst().contains(QStringLiteral("Заголовок раздела «[101](phone)» изменён")),
             qPrintable(m_messages->texts().constFirst()));
    QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")), expected);
}

// A number whose section another one copies is not deleted: the box names
// the copying section; another goes with all its objects.
void TestPjsipWindow::deletion()
{
    Tfrm frm;
    QVERIFY(startPjsip(frm));
    PeersTab *tab = frm.peersTab;
    clickRow(tab, 1); // 102
    QTest::mouseClick(tab->ToolButton3, Qt::LeftButton);
    QCOMPARE(m_messages->count(), 2);
    // The message count adds up over the test. The line is 1-based: [x](102) is the 34th line of
    // kPjsip.
    QVERIFY2(m_messages->texts()[1].contains(QStringLiteral("раздел «[x](102)» (строка 34)")),
             qPrintable(m_messages->texts()[1]));
    QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")), kPjsip);

    clickRow(tab, 0); // 101
    QTest::mouseClick(tab->ToolButton3, Qt::LeftButton);
    QCOMPARE(m_messages->count(), 3);
    QByteArray expected = kPjsip;
    // Only the three sections of 101 go. The blank lines after them stay, as do [phone] and all of
    // 102.
    expected.replace("[101](phone)\r\nauth=101\r\naors=101\r\n", "");
    expected.replace("[101]\r\ntype=auth\r\nauth_type=userpass\r\nusername=101\r\npassword=s3cret\r\n", "");
    expected.replace("[101]\r\ntype=aor\r\nmax_contacts=1\r\n", "");
    QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")), expected);
    QCOMPARE(tab->lBox1->count(), 1);
}

// "Новый номер" appends the endpoint, auth and aor of a registering phone.
void TestPjsipWindow::newNumber()
{
    Tfrm frm;
    QVERIFY(startPjsip(frm));
    PeersTab *tab = frm.peersTab;
    bool filled = false;
    // The timer runs from the event loop while the dialog is up. If the active modal widget is no
    // Tfrm_newsip, nothing is filled and QVERIFY(filled) fails.
    QTimer::singleShot(0, &frm, [&] {
        auto *dlg = qobject_cast<Tfrm_newsip *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dlg->lbe1->setText(QStringLiteral("200"));
        dlg->lbe2->setText(QStringLiteral("u200"));
        dlg->lbe3->setText(QStringLiteral("pw"));
        dlg->Cbox->setCurrentIndex(1);
        dlg->cbox1->setEditText(QStringLiteral("g729"));
        dlg->lbe4->setText(QStringLiteral("dynamic"));
        dlg->CheckBox2->setChecked(true);
        filled = true;
        QTest::mouseClick(dlg->btn1, Qt::LeftButton);
    });
    QTest::mouseClick(tab->ToolButton2, Qt::LeftButton);
    QVERIFY(filled);
    QCOMPARE(m_messages->count(), 0);
    // Three sections are appended after the file as it was, with " = " between key and value and a
    // blank line after each. Index 1 gives context sales, and auth and aor take the number's name.
    QCOMPARE(TestFiles::read(QStringLiteral("pjsip.conf")),
             kPjsip
                 + "[200]\r\ntype = endpoint\r\ncontext = sales\r\ndisallow = all\r\nallow = g729\r\nauth = 200\r\n"
                   "aors = 200\r\ndirect_media = no\r\nrtp_symmetric = yes\r\nforce_rport = yes\r\n"
                   "rewrite_contact = yes\r\n\r\n[200]\r\ntype = auth\r\nauth_type = userpass\r\nusername = u200\r\n"
                   "password = pw\r\n\r\n[200]\r\ntype = aor\r\nmax_contacts = 1\r\n\r\n");
    QCOMPARE(tab->lBox1->count(), 3);
    // After adding, the new number is the selected one.
    QCOMPARE(tab->lBox1->currentText(), QStringLiteral("200"));
}

// The check's rows per number, and a row of its own for the file as a whole.
void TestPjsipWindow::check()
{
    Tfrm frm;
    // A second aor named [101] is appended, which leads to a row of its own for the file.
    QVERIFY(startPjsip(frm, kPjsip + "[101]\r\ntype=aor\r\n"));
    Tfrm_check *dialog = frm.frm_check;
    dialog->btn1Click();
    const CheckRowsModel *rows = dialog->rows();
    // There is one row for each of 101 and 102, and the third is the file row.
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(cells(rows, 0), QStringLiteral("101 | 0 | 0 | В норме"));
    QCOMPARE(cells(rows, 1), QStringLiteral("102 | 1 | 1 | Исправлен"));
    QVERIFY(rows->isFailure(2));
    QVERIFY2(cells(rows, 2).contains(QStringLiteral("[101]")), qPrintable(cells(rows, 2)));
    // The file row spans every column, and rows->isFailure marks it as a failure.
    QVERIFY(dialog->ListINfo->isFirstColumnSpanned(2, {}));
    QVERIFY(rows->details(1).contains(QStringLiteral("Было:")));
    const QByteArray written = TestFiles::read(QStringLiteral("pjsip.conf"));
    // 102's empty username and its aor without max_contacts are written back filled in, with " = "
    // spacing.
    QVERIFY(written.contains("username = 102\r\n"));
    QVERIFY(written.contains("[102]\r\ntype=aor\r\nmax_contacts = 1\r\n"));
}

QTEST_MAIN(TestPjsipWindow)
#include "tst_pjsipwindow.moc"
