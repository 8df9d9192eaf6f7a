// A lost FTP connection: the copies saved in ftpsession and the four ways on.
#include "FtpDesk.h"

#include "app/gui/ConfigTab.h"
#include "app/gui/Tfrm.h"
#include "dialplan/gui/DialplanTab.h"
#include "ftp/FtpSession.h"
#include "ftp/gui/TfrmErrorFTP.h"
#include "ftp/gui/Tftpfrm.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Takes the window through a lost FTP connection and checks what follows: the working copies are
// saved under ftpsession, the status bar reads disconnected, the watch timer Tim stops, and
// TfrmErrorFTP waits for one of four choices. Each test logs in through FtpDesk and breaks the
// link, either by stopping the server or by closing the client socket. It then checks one
// RadioButton and presses BitBtn1. RadioButton1 ends the program, RadioButton2 loads the saved
// copies, RadioButton3 resets and waits, and RadioButton4 logs in again. kChanged is an edited
// sip.conf that shows the saved copy is the working copy as it stood at the loss.
const QByteArray kChanged = "[100]\r\ncontext=sales\r\n";

// The connection breaks under the running session; the watch notices.
bool loseConnection(FtpDesk &desk)
{
    // Closing the socket leaves the test server running, which lets a later log-in-again choice
    // succeed. Returns false if the recovery dialog is not visible within five seconds, and
    // callers wrap it in QVERIFY.
    desk.frm.ftpfrm->session()->client()->closeSocket();
    return QTest::qWaitFor([&] { return desk.frm.frmErrorFTP->isVisible(); }, 5000);
}

} // namespace

class TestFtpRecovery : public WindowTestCase
{
    Q_OBJECT

private slots:
    // Adds the kind column from FtpTestServer::addServerColumn, so the stop-the-server case runs
    // once for each server kind.
    void serverStoppedSavesCopiesAndAsks_data() { FtpTestServer::addServerColumn(); }
    void serverStoppedSavesCopiesAndAsks();
    void closingWithoutAChoice();
    void endProgram();
    void loadSavedCopies();
    void changesOnSavedCopiesOfferedAtLogin_data();
    void changesOnSavedCopiesOfferedAtLogin();
    void resetAndWait();
    void loginAgainAndLoseAgain();
    void failedLoginAgainSaysWhyAndAsksAgain();
};

void TestFtpRecovery::serverStoppedSavesCopiesAndAsks()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    QVERIFY(desk.startAndLogIn());
    // The watch must first report connected, so the disconnected text checked later can only come
    // from the loss.
    QTRY_COMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Подключен"));
    // The working copy is edited before the loss. The saved ftpsession/sip.conf must therefore
    // hold kChanged, while the untouched extensions.conf still matches the fixture.
    TestFiles::write(kSipCopy, kChanged);

    desk.server.stop();
    // No call here reports the stop; the watch notices it, so the dialog is polled for up to five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(desk.frm.frmErrorFTP->isVisible(), 5000);
    QCOMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Отключен"));
    QCOMPARE(TestFiles::read(QStringLiteral("ftpsession/sip.conf")), kChanged);
    QCOMPARE(TestFiles::read(QStringLiteral("ftpsession/extensions.conf")), Fixture::extensionsConf());
    // The watch timer stays stopped while the dialog is open, so it cannot report the loss a
    // second time.
    QVERIFY(!desk.frm.ftpfrm->Tim->isActive());
    TfrmErrorFTP *dialog = desk.frm.frmErrorFTP;
    // On a first loss no option is preselected, so BitBtn1 would need an explicit choice.
    for (QRadioButton *option :
        { dialog->RadioButton1, dialog->RadioButton2, dialog->RadioButton3, dialog->RadioButton4 })
        QVERIFY(!option->isChecked());
    // The loss raises no message box, and the dialog is the only prompt.
    QCOMPARE(m_messages->count(), 0);
}

void TestFtpRecovery::closingWithoutAChoice()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    QVERIFY(loseConnection(desk));

    // BitBtn1 with nothing checked asks whether to close the program. The answer No keeps the
    // dialog open and leaves the four loaded peers in place.
    m_messages->answerNext(MessageBox::No);
    desk.frm.frmErrorFTP->BitBtn1->click();
    QCOMPARE(m_messages->texts(),
        QStringList { QStringLiteral("Вы пытаетесь закрыть это окно не выбрав действие, это "
                                     "действие закроет программу! Продолжить?") });
    QVERIFY(desk.frm.frmErrorFTP->isVisible());
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);

    // Closing the window with the answer Yes clears the peers to zero and offers the login button.
    // The program does not end, so desk.ended stays false.
    m_messages->answerNext(MessageBox::Yes);
    desk.frm.frmErrorFTP->close();
    QVERIFY(!desk.frm.frmErrorFTP->isVisible());
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 0);
    QVERIFY(!desk.frm.Btn_login->isHidden());
    QVERIFY(!desk.ended);
    // Only the working copy is removed; the session copy under ftpsession survives.
    QVERIFY(!QFile::exists(kSipCopy));
    QVERIFY(QFile::exists(QStringLiteral("ftpsession/sip.conf")));
}

void TestFtpRecovery::endProgram()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    QVERIFY(loseConnection(desk));
    // RadioButton1 ends the program at once, with no confirmation box. Both working copies are
    // removed, and the session copy holds the server's content because nothing was edited.
    desk.frm.frmErrorFTP->RadioButton1->setChecked(true);
    desk.frm.frmErrorFTP->BitBtn1->click();
    QVERIFY(desk.ended);
    QVERIFY(!QFile::exists(kSipCopy));
    QVERIFY(!QFile::exists(kDialplanCopy));
    QCOMPARE(TestFiles::read(QStringLiteral("ftpsession/sip.conf")), Fixture::sipConf());
    QCOMPARE(m_messages->count(), 0); // no exit question
}

void TestFtpRecovery::loadSavedCopies()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    // The working copy gains a fifth peer before the loss. Five rows after loading prove that the
    // saved copy was read and not the server's four-peer file.
    TestFiles::write(kSipCopy, Fixture::sipConf() + "\r\n[104]\r\ncontext=office\r\n");
    QVERIFY(loseConnection(desk));
    desk.frm.frmErrorFTP->RadioButton2->setChecked(true);
    desk.frm.frmErrorFTP->BitBtn1->click();

    QCOMPARE(m_messages->texts(),
        QStringList { QStringLiteral("Были загружены локальные файлы сохраненые при обрыве связи с FTP сервером.\r\n"
                                     "файл: ftpsession/sip.conf\r\nфайл: ftpsession/extensions.conf") });
    // In fallback the state is LocalFallback and not FtpLoggedIn. The login button stays offered,
    // ToolButton10 on the dialplan tab is disabled and the login dialog stays closed.
    const AppState &s = desk.frm.state();
    QVERIFY(s.LocalFallback);
    QVERIFY(!s.FtpLoggedIn);
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 5);
    QVERIFY(!desk.frm.Btn_login->isHidden());
    QVERIFY(!desk.frm.dialplanTab->ToolButton10->isEnabled());
    QVERIFY(!desk.frm.ftpfrm->isVisible());
    QVERIFY(!QFile::exists(kSipCopy));

    // Changes on the saved copies stay local: nothing goes to the server.
    desk.frm.ftpfrm->FtpUpload(s.SipFileName);
    // An upload attempt in fallback raises exactly one message, and the server's sip.conf keeps
    // the fixture content.
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), Fixture::sipConf());

    // Exit keeps them.
    QVERIFY(desk.frm.close());
    QVERIFY(QFile::exists(QStringLiteral("ftpsession/sip.conf")));
    QVERIFY(QFile::exists(QStringLiteral("ftpsession/extensions.conf")));
}

void TestFtpRecovery::changesOnSavedCopiesOfferedAtLogin_data()
{
    // Each row is the answer queued for the changed-file question: Choice0 sends, Choice1 keeps a
    // suffixed copy aside, and Choice2 cancels the login.
    QTest::addColumn<int>("answer");
    QTest::newRow("send") << int(MessageBox::Choice0);
    QTest::newRow("keep a copy") << int(MessageBox::Choice1);
    QTest::newRow("cancel") << int(MessageBox::Choice2);
}

// Changes made on the saved copies are not lost at the next login: the user
// sends them, keeps them aside, or stays logged out.
void TestFtpRecovery::changesOnSavedCopiesOfferedAtLogin()
{
    QFETCH(int, answer);
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    QVERIFY(loseConnection(desk));
    desk.frm.frmErrorFTP->RadioButton2->setChecked(true);
    desk.frm.frmErrorFTP->BitBtn1->click();
    // On the peers tab, status field 0 names the saved copy being worked on.
    desk.frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    QCOMPARE(desk.frm.statusText(0), QStringLiteral("Работа с сохраненными копиями: ftpsession/sip.conf"));

    // Deleting peer 100 writes through to ftpsession/sip.conf, which becomes the change the next
    // login must handle. Earlier messages are cleared so that index 0 below is the question.
    desk.frm.peersTab->DeletePeer("100");
    const QByteArray changed = TestFiles::read(QStringLiteral("ftpsession/sip.conf"));
    QVERIFY(!changed.contains("[100]"));
    m_messages->clear();

    desk.frm.Btn_login->click();
    // The answer is queued before login, so the question raised during login receives it.
    m_messages->answerNext(MessageBox::Answer(answer));
    desk.login();
    QCOMPARE(m_messages->texts().value(0),
        QStringLiteral("Файл sip.conf изменен без связи с сервером. Отправить изменения на сервер?"));
    switch (answer) {
    // Send: the server and the freshly fetched working copy both hold the change, and three peers
    // remain. The question is the only message.
    case MessageBox::Choice0:
        QVERIFY(desk.loggedIn());
        QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), changed);
        QCOMPARE(TestFiles::read(kSipCopy), changed);
        QCOMPARE(desk.frm.peersTab->lBox1->count(), 3);
        QCOMPARE(m_messages->count(), 1);
        break;
    // Keep: the server file is untouched, exactly one sip.conf.* copy holds the change, and the
    // second message names it. The server's four peers are loaded.
    case MessageBox::Choice1: {
        QVERIFY(desk.loggedIn());
        QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), Fixture::sipConf());
        const QStringList kept = QDir(QStringLiteral("ftpsession")).entryList({QStringLiteral("sip.conf.*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(TestFiles::read(QStringLiteral("ftpsession/") + kept.first()), changed);
        QCOMPARE(m_messages->texts().value(1),
            QStringLiteral("Изменения не отправлены на FTP сервер. Рабочая копия сохранена: ftpsession/") + kept.first());
        QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);
        break;
    }
    // Cancel: the login dialog stays open, and the app keeps working on ftpsession/sip.conf with
    // three peers. Closing the program then sets the unsent copy aside under a suffixed name.
    default:
        QVERIFY(!desk.loggedIn());
        QVERIFY(desk.frm.ftpfrm->isVisible());
        QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), Fixture::sipConf());
        QCOMPARE(desk.frm.state().SipFileName, QStringLiteral("ftpsession/sip.conf"));
        QCOMPARE(desk.frm.peersTab->lBox1->count(), 3);
        // Still unsent: at exit it is kept aside and named.
        QVERIFY(desk.frm.close());
        QVERIFY(m_messages->texts().last().startsWith(
            QStringLiteral("Изменения не отправлены на FTP сервер. Рабочая копия сохранена: ftpsession/sip.conf.")));
        break;
    }
}

void TestFtpRecovery::resetAndWait()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    QVERIFY(loseConnection(desk));
    // RadioButton3 resets: it shows the not-logged-in message, clears the peers to zero, removes
    // the working copy and offers the login button.
    desk.frm.frmErrorFTP->RadioButton3->setChecked(true);
    desk.frm.frmErrorFTP->BitBtn1->click();
    QCOMPARE(
        m_messages->texts(), QStringList { QStringLiteral("Вы не вошли на сервер и не загрузили необходимые файлы!") });
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 0);
    QVERIFY(!desk.frm.Btn_login->isHidden());
    QVERIFY(!QFile::exists(kSipCopy));

    // The login button leads back in.
    desk.frm.Btn_login->click();
    QVERIFY(desk.frm.ftpfrm->isVisible());
    desk.login();
    QVERIFY(desk.loggedIn());
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);
}

void TestFtpRecovery::loginAgainAndLoseAgain()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    QVERIFY(loseConnection(desk));
    // The server file changes while the link is down. After the new login, the working copy and
    // its single peer must therefore come from the newer file and not from the saved copies.
    const QByteArray newer = "[300]\r\ncontext=office\r\n";
    desk.server.putFile(QStringLiteral("sip.conf"), newer);
    desk.frm.frmErrorFTP->RadioButton4->setChecked(true);
    desk.frm.frmErrorFTP->BitBtn1->click();

    QVERIFY(!desk.frm.frmErrorFTP->isVisible());
    QVERIFY(desk.loggedIn());
    QCOMPARE(TestFiles::read(kSipCopy), newer);
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 1);
    // A successful new login restarts the watch and raises no message.
    QVERIFY(desk.frm.ftpfrm->Tim->isActive());
    QTRY_COMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Подключен"));
    QCOMPARE(m_messages->count(), 0);

    // The next loss opens the dialog with the choice made last time.
    QVERIFY(loseConnection(desk));
    QVERIFY(desk.frm.frmErrorFTP->RadioButton4->isChecked());
}

void TestFtpRecovery::failedLoginAgainSaysWhyAndAsksAgain()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    // Stopping the server, rather than closing the socket, is what makes the log-in-again choice
    // below fail.
    desk.server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(desk.frm.frmErrorFTP->isVisible(), 5000);
    desk.frm.frmErrorFTP->RadioButton4->setChecked(true);
    desk.frm.frmErrorFTP->BitBtn1->click();

    // Exactly one box appears, of kind Error, and its text starts with the error prefix. The text
    // is printed if the check fails.
    QCOMPARE(m_messages->count(), 1);
    QVERIFY2(m_messages->texts().first().startsWith(QStringLiteral("Ошибка! ")), qPrintable(m_messages->texts().first()));
    QCOMPARE(m_messages->entries().first().kind, MessageBox::Error);
    QVERIFY(!desk.loggedIn());
    // The user chooses again; the data stays as it was.
    QTRY_VERIFY(desk.frm.frmErrorFTP->isVisible());
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);
    QVERIFY(!desk.frm.ftpfrm->Tim->isActive());
}

QTEST_MAIN(TestFtpRecovery)
#include "tst_ftp_recovery.moc"
