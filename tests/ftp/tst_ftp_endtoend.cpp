// From the user's seat against each server: log in, edit, save, and the
// server's files hold the changes.
#include "FtpDesk.h"

#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"
#include "peers/PeersFixture.h"
#include "peers/gui/PeersTab.h"
#include "peers/gui/TfrmMassEdit.h"
#include "peers/gui/Tfrm_check.h"
#include "peers/gui/Tfrm_newsip.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// The client's commands in the protocol log, without prefix and time.
QStringList commands(const QStringList &log)
{
    // Matches the sent-line prefix that `FtpLog::sentPrefix` produces, a two-digit hh:mm:ss time
    // and two spaces; group 1 is the command text, and received lines do not match.
    static const QRegularExpression sent(QStringLiteral("^Клиент >> \\[\\d\\d:\\d\\d:\\d\\d\\]  (.*)$"));
    QStringList out;
    for (const QString &line : log) {
        const QRegularExpressionMatch m = sent.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

} // namespace

// `WindowTestCase` provides `m_messages`, which records the message boxes shown, so a count of
// zero means no error was reported.
class TestFtpEndToEnd : public WindowTestCase
{
    Q_OBJECT

private slots:
    void numbersChangedAndAdded_data() { FtpTestServer::addServerColumn(); }
    void numbersChangedAndAdded();
    void dialplanSaved_data() { FtpTestServer::addServerColumn(); }
    void dialplanSaved();
    void dialplanUploadRefusedKeepsText();
    void wholeBaseRunsStoreOnce_data() { FtpTestServer::addServerColumn(); }
    void wholeBaseRunsStoreOnce();
};

void TestFtpEndToEnd::numbersChangedAndAdded()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    QVERIFY(desk.startAndLogIn());
    PeersTab *tab = desk.frm.peersTab;
    desk.frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);

    // Number 101 moves from sales to office.
    PeersFixture::clickRow(tab, 1);
    const int office = tab->ComboBox1->findText(QStringLiteral("office"));
    QVERIFY(office >= 0);
    PeersFixture::pickContext(tab, office);
    QTest::mouseClick(tab->Button1, Qt::LeftButton);
    QCOMPARE(m_messages->count(), 0);
    QByteArray onServer = desk.server.file(QStringLiteral("sip.conf"));
    // The saved section is rewritten with spaces around "=" and CR LF line ends, and it keeps its
    // comment line.
    QVERIFY2(
        onServer.contains("[101]\r\n; \xcf\xf0\xee\xe4\xe0\xe6\xe8\r\ncontext = office\r\n"), onServer.constData());
    // The local working copy must equal what the server now holds.
    QCOMPARE(TestFiles::read(kSipCopy), onServer);

    // A new number through the dialog.
    bool filled = false;
    // The click on `ToolButton2` blocks in the dialog's own event loop, so this zero-delay timer
    // runs once the dialog is up; it fills the fields and accepts. If no `Tfrm_newsip` is active,
    // it returns and `filled` stays false, which fails the next check.
    QTimer::singleShot(0, &desk.frm, [&] {
        auto *dlg = qobject_cast<Tfrm_newsip *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dlg->lbe1->setText(QStringLiteral("200"));
        dlg->lbe2->setText(QStringLiteral("u200"));
        dlg->lbe3->setText(QStringLiteral("pw"));
        dlg->Cbox->setCurrentIndex(dlg->Cbox->findText(QStringLiteral("sales")));
        dlg->cbox1->setEditText(QStringLiteral("g729"));
        dlg->lbe4->setText(QStringLiteral("dynamic"));
        filled = true;
        QTest::mouseClick(dlg->btn1, Qt::LeftButton);
    });
    // The protocol log is cleared so `commands()` sees only this save and reload.
    desk.frm.peersTab->ftplogger->clear();
    QTest::mouseClick(tab->ToolButton2, Qt::LeftButton);
    QVERIFY(filled);
    QCOMPARE(m_messages->count(), 0);
    onServer = desk.server.file(QStringLiteral("sip.conf"));
    QVERIFY2(onServer.contains("\r\n[200]\r\n"), onServer.constData());
    // The earlier move of 101 to office is still in the file after the new number is added.
    QVERIFY(onServer.contains("context = office\r\n"));
    // Stored, then the whole load fetched it again.
    QCOMPARE(TestFiles::read(kSipCopy), onServer);
    // The list now holds five numbers, and the new one is selected.
    QCOMPARE(tab->lBox1->count(), 5);
    QCOMPARE(tab->lBox1->currentText(), QStringLiteral("200"));
    const QStringList sent = commands(desk.log());
    QVERIFY(sent.indexOf(QStringLiteral("STOR sip.conf")) >= 0);
    // If no RETR follows, `indexOf` gives -1 and this comparison fails, so the check needs both a
    // STOR and a later RETR.
    QVERIFY(sent.indexOf(QStringLiteral("STOR sip.conf")) < sent.indexOf(QStringLiteral("RETR sip.conf")));
}

void TestFtpEndToEnd::dialplanSaved()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    QVERIFY(desk.startAndLogIn());

    DialplanTab *tab = desk.frm.dialplanTab;
    desk.frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    tab->ToolButton10->click();
    QVERIFY(!tab->ExtMemo->isReadOnly());
    tab->ExtMemo->setCursorPosition(3, 0);
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("[night]\nexten => s,1,Hangup()\n"));
    QApplication::sendEvent(tab->ExtMemo, &typed);
    desk.frm.peersTab->ftplogger->clear();
    tab->ToolButton9->click();

    QCOMPARE(m_messages->count(), 0);
    const QByteArray saved = desk.server.file(QStringLiteral("extensions.conf"));
    // The typed "\n" ends reach the server as CR LF, and the new context sits just before
    // `[office]`.
    QVERIFY2(saved.contains("\r\n[night]\r\nexten => s,1,Hangup()\r\n[office]\r\n"), saved.constData());
    QCOMPARE(TestFiles::read(kDialplanCopy), saved);
    // Status field 2 must show the saved state.
    QCOMPARE(desk.frm.statusText(2), QStringLiteral("Сохранен"));
    // Stored, then fetched again.
    const QStringList sent = commands(desk.log());
    QVERIFY2(sent.indexOf(QStringLiteral("STOR extensions.conf")) >= 0, qPrintable(sent.join(QLatin1Char('|'))));
    QVERIFY(
        sent.indexOf(QStringLiteral("STOR extensions.conf")) < sent.indexOf(QStringLiteral("RETR extensions.conf")));
}

// The server refuses the file: the text is not shown as saved, and neither the
// editor nor the working copy loses it.
void TestFtpEndToEnd::dialplanUploadRefusedKeepsText()
{
    FtpServerOptions readOnly;
    // pyftpdlib permissions that allow changing directory, listing and retrieving but no writing,
    // so the STOR is refused.
    readOnly.perm = QStringLiteral("elr");
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib, readOnly);
    QVERIFY(desk.startAndLogIn());
    DialplanTab *tab = desk.frm.dialplanTab;
    desk.frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    tab->ToolButton10->click();
    tab->ExtMemo->setCursorPosition(3, 0);
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("[night]\n"));
    QApplication::sendEvent(tab->ExtMemo, &typed);
    tab->ToolButton9->click();

    // Exactly one message box, starting with the error label and the server's 550.
    QCOMPARE(m_messages->count(), 1);
    QVERIFY2(m_messages->texts().first().startsWith(QStringLiteral("Ошибка! 550")), qPrintable(m_messages->texts().first()));
    // The server file is still exactly the fixture.
    QCOMPARE(desk.server.file(QStringLiteral("extensions.conf")), Fixture::extensionsConf());
    // Status field 2 still shows the modified state, and the save button stays enabled for another
    // attempt.
    QCOMPARE(desk.frm.statusText(2), QStringLiteral("Изменен"));
    QVERIFY(tab->ToolButton9->isEnabled());
    QVERIFY(TestFiles::read(kDialplanCopy).contains("\r\n[night]\r\n"));

    // Leaving edit mode asks; "Отмена" keeps the text and edit mode.
    m_messages->answerNext(MessageBox::Choice2);
    tab->ToolButton10->click();
    QCOMPARE(m_messages->texts().last(), QStringLiteral("План набора изменен. Сохранить изменения?"));
    QVERIFY(!tab->ExtMemo->isReadOnly());
    QVERIFY(tab->ExtMemo->text().contains(QStringLiteral("[night]")));
}

// `QTEST_MAIN` needs only the class declaration above it, so the test defined below it still
// belongs to the class.
QTEST_MAIN(TestFtpEndToEnd)

void TestFtpEndToEnd::wholeBaseRunsStoreOnce()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    QVERIFY(desk.start());
    // The file is placed after `start()` but before login, so the login fetches this content
    // rather than the fixture.
    desk.server.putFile(QStringLiteral("sip.conf"), "[100]\r\ntype=peer\r\ncontext=office\r\n\r\n[101]\r\ncontext=sales\r\n");
    desk.login();
    QVERIFY(desk.loggedIn());
    // Counts every STOR of `sip.conf` in the whole log; the before and after values below show how
    // many a single action added.
    auto stores = [&desk] { return commands(desk.log()).count(QStringLiteral("STOR sip.conf")); };

    // The check repairs every number in one pass and stores the file once.
    int before = stores();
    // `FormClose` ends the check; between them, exactly one upload must have happened.
    desk.frm.frm_check->CheckBase();
    desk.frm.frm_check->FormClose();
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(stores(), before + 1);
    QByteArray onServer = desk.server.file(QStringLiteral("sip.conf"));
    // The check rewrites `type=peer` for number 100 as `type = friend`, in the spaced format.
    QVERIFY2(onServer.startsWith("[100]\r\ntype = friend\r\n"), onServer.constData());
    QCOMPARE(TestFiles::read(kSipCopy), onServer);

    // The mass switch, over every number of a list, likewise.
    TestFiles::write(QStringLiteral("list.txt"), "100\r\n101\r\n");
    desk.frm.frmMassEdit->prepare({QStringLiteral("night")}, {"night"});
    before = stores();
    // Both numbers in the list file move to the night context in one run, and the file is stored
    // once.
    QVERIFY(desk.frm.frmMassEdit->SwitchContextByList(QStringLiteral("list.txt"), "night"));
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(stores(), before + 1);
    onServer = desk.server.file(QStringLiteral("sip.conf"));
    QCOMPARE(onServer.count("context = night\r\n"), 2);
    QCOMPARE(TestFiles::read(kSipCopy), onServer);
}
#include "tst_ftp_endtoend.moc"
