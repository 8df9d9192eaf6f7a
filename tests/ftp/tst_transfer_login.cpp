// The three protocols from the user's seat: the protocol on the
// configuration tab, the login dialog, the trust question, the protocol log,
// a changed server key and a refused encryption, a lost SFTP connection.
#include "FtpTestServer.h"
#include "SftpTestServer.h"
#include "TestServers.h"

#include "app/gui/ConfigTab.h"
#include "app/gui/ProtocolChoice.h"
#include "app/gui/Tfrm.h"
#include "ftp/FtpSession.h"
#include "ftp/KnownHosts.h"
#include "ftp/gui/TfrmErrorFTP.h"
#include "ftp/gui/Tftpfrm.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The main window in FTP mode with a protocol, against one of the tests' servers.
struct Desk {
    // Exactly one of the two servers is set, by the constructor used, and the accessors below
    // choose by whether ftp is set.
    std::unique_ptr<FtpTestServer> ftp;
    std::unique_ptr<SftpTestServer> sftp;
    TransferProtocol protocol;
    // Read by start when it writes Vestaro.conf, so it has to be set before start.
    bool backup = false;
    // Declared last, so it is destroyed before the servers it talks to.
    Tfrm frm;

    Desk(TransferProtocol protocol, FtpTestServer::Kind kind, const FtpServerOptions &options = {})
        : ftp(new FtpTestServer(kind, options))
        , protocol(protocol)
    {
        prepare();
    }
    Desk(SftpTestServer::Kind kind)
        : sftp(new SftpTestServer(kind))
        , protocol(TransferProtocol::Sftp)
    {
        prepare();
        // The SFTP session takes keys from the test server's folder, which the sshd row needs to
        // log in with a key.
        frm.ftpfrm->session()->setKeyFolder(sftp->keyFolder());
    }
    void prepare()
    {
        // Replaced by an empty function, so a request to end the program does nothing here.
        frm.endProgram = [] {};
        // Short timeouts, so a waiting session fails well within the test's time.
        frm.ftpfrm->session()->setTimeouts(5000, 5000, 5000);
        // A known_hosts path in the current folder, so every test can read it or write one
        // beforehand.
        frm.ftpfrm->session()->setKnownHostsPath(knownHosts());
    }
    static QString knownHosts() { return QDir::current().filePath(QStringLiteral("known_hosts")); }
    quint16 port() const { return ftp ? ftp->port() : sftp->port(); }
    QString user() const { return ftp ? ftp->user() : sftp->user(); }
    QString password() const { return ftp ? ftp->password() : sftp->password(); }
    QByteArray file(const QString &name) const { return ftp ? ftp->file(name) : sftp->file(name); }

    bool start()
    {
        QString error;
        // On failure the server's error is printed and the window is never started.
        if (!(ftp ? ftp->start(&error) : sftp->start(&error))) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // Both configuration files the program loads are put on the server before the window
        // starts and fetches them.
        for (auto [name, bytes] : { std::pair { QStringLiteral("sip.conf"), Fixture::sipConf() },
                 std::pair { QStringLiteral("extensions.conf"), Fixture::extensionsConf() } })
            ftp ? ftp->putFile(name, bytes) : sftp->putFile(name, bytes);
        TestFiles::write(QStringLiteral("Vestaro.conf"),
            "client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nftp=127.0.0.1\r\nport="
                + QByteArray::number(port()) + "\r\nprotocol=" + TransferProtocols::key(protocol)
                + "\r\nbackup=" + (backup ? "on" : "off") + "\r\n");
        // Starting must bring up the login dialog.
        return Fixture::start(frm) && frm.ftpfrm->isVisible();
    }
    void login(const QString &password)
    {
        frm.ftpfrm->user_ed->setText(user());
        frm.ftpfrm->pwd_ed->setText(password);
        // The same click a user makes after typing the user name and password.
        frm.ftpfrm->btn1->click();
    }
    bool loggedIn()
    {
        const AppState &s = frm.state();
        // Both flags are required: connected without being logged in does not count.
        return s.FtpLoggedIn && s.FtpConnected;
    }
    QStringList log() const
    {
        QStringList out;
        // The lines of the protocol log shown on the peers tab.
        const QListWidget *list = frm.peersTab->ftplogger;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text());
        return out;
    }
    bool logged(const QString &text) const
    {
        for (const QString &line : log()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
};

} // namespace

// m_messages, used below, is not declared in this class; it records the message boxes shown, with
// their kinds and texts.
class TestTransferLogin : public WindowTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void protocolOnTheConfigurationTab();
    void loginByEachProtocol_data();
    void loginByEachProtocol();
    void backupsOnTheServer_data();
    void backupsOnTheServer();
    void changedKeyRefused();
    void refusedEncryptionSaid();
    void lostSftpConnectionAndLoginAgain();

private:
    QTemporaryDir m_certificate;
};

void TestTransferLogin::initTestCase()
{
    QString error;
    QVERIFY2(TestServers::makeKeys({ QStringLiteral("cert"), m_certificate.path(), QStringLiteral("127.0.0.1") }, &error),
        qPrintable(error));
}

void TestTransferLogin::protocolOnTheConfigurationTab()
{
    TestFiles::write(QStringLiteral("Vestaro.conf"),
        "client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nftp=pbx\r\nport=21\r\nprotocol=ftps\r\n");
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // The login dialog is closed so that only the configuration tab is tested.
    frm.ftpfrm->close();
    ConfigTab *tab = frm.configTab;
    QVERIFY(tab->Protocol->RadioProtocolFtps->isChecked());
    QVERIFY(tab->Protocol->isEnabled());
    QCOMPARE(tab->Protocol->caption->accessibleName(), QStringLiteral("Протокол"));

    // The port follows the protocol while it is the protocol's own.
    tab->Protocol->RadioProtocolSftp->click();
    QCOMPARE(tab->LabeledEdit4->text(), QStringLiteral("22"));
    tab->Protocol->RadioProtocolFtp->click();
    QCOMPARE(tab->LabeledEdit4->text(), QStringLiteral("21"));
    tab->LabeledEdit4->setText(QStringLiteral("2222"));
    tab->Protocol->RadioProtocolSftp->click();
    QCOMPARE(tab->LabeledEdit4->text(), QStringLiteral("2222"));
    // Saving rewrites the whole file, adds backup=on and sip_driver=chan_sip, and updates the
    // state's protocol and port.
    tab->Button2->click();
    QCOMPARE(TestFiles::read(QStringLiteral("Vestaro.conf")),
        QByteArray("client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nftp=pbx\r\nport=2222\r\n"
                   "protocol=sftp\r\nbackup=on\r\nsip_driver=chan_sip\r\n"));
    QCOMPARE(frm.state().Settings.protocol, TransferProtocol::Sftp);
    QCOMPARE(frm.state().FtpPort, QStringLiteral("2222"));

    // This choice disables the protocol box.
    tab->RadioButton2->setChecked(true);
    QVERIFY(!tab->Protocol->isEnabled());
}

void TestTransferLogin::loginByEachProtocol_data()
{
    // Protocol and server are stored as int because the FTP and SFTP server kinds are two
    // different enums sharing one column.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("password");
    // Text the protocol log must show for this row, proving which protocol was used.
    QTest::addColumn<QString>("logged");
    QTest::newRow("ftp, vsftpd") << int(TransferProtocol::Ftp) << int(FtpTestServer::Kind::Vsftpd)
                                 << QStringLiteral("admin@example.org") << QStringLiteral("RETR sip.conf");
    QTest::newRow("ftps, vsftpd") << int(TransferProtocol::Ftps) << int(FtpTestServer::Kind::Vsftpd)
                                  << QStringLiteral("admin@example.org") << QStringLiteral("PROT P");
    QTest::newRow("ftps, pyftpdlib") << int(TransferProtocol::Ftps) << int(FtpTestServer::Kind::Pyftpdlib)
                                     << QStringLiteral("s3cret") << QStringLiteral("AUTH TLS");
    QTest::newRow("sftp, paramiko") << int(TransferProtocol::Sftp) << int(SftpTestServer::Kind::Paramiko)
                                    << QStringLiteral("s3cret") << QStringLiteral("SFTP open sip.conf (чтение)");
    // sshd takes the user's key: no password typed.
    QTest::newRow("sftp, sshd") << int(TransferProtocol::Sftp) << int(SftpTestServer::Kind::Sshd) << QString()
                                << QStringLiteral("SSH ключ принят");
}

void TestTransferLogin::loginByEachProtocol()
{
    QFETCH(int, protocol);
    QFETCH(int, server);
    QFETCH(QString, password);
    QFETCH(QString, logged);
    const auto p = TransferProtocol(protocol);
    FtpServerOptions tls;
    if (p == TransferProtocol::Ftps)
        tls.tlsFolder = m_certificate.path();
    // SFTP rows take the SFTP constructor; the others take the FTP one with TLS options for FTPS.
    std::unique_ptr<Desk> desk(p == TransferProtocol::Sftp ? new Desk(SftpTestServer::Kind(server))
                                                           : new Desk(p, FtpTestServer::Kind(server), tls));
    QVERIFY(desk->start());
    // The dialog's server line has to show the configured port.
    QVERIFY2(desk->frm.ftpfrm->Server->text().contains(QStringLiteral(", порт %1").arg(desk->port())),
        qPrintable(desk->frm.ftpfrm->Server->text()));
    desk->login(password);
    // On failure both the message boxes and the protocol log are printed.
    QVERIFY2(desk->loggedIn(),
        qPrintable(m_messages->texts().join(QLatin1Char('\n')) + desk->log().join(QLatin1Char('\n'))));
    QCOMPARE(desk->frm.peersTab->lBox1->count(), 4);
    QVERIFY2(desk->logged(logged), qPrintable(desk->log().join(QLatin1Char('\n'))));

    // Encrypted: asked once, and the answer kept.
    const bool asks = p != TransferProtocol::Ftp;
    QCOMPARE(m_messages->count(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(m_messages->entries().first().kind, MessageBox::Confirmation);
        QVERIFY(m_messages->texts().first().endsWith(QStringLiteral("Доверять этому серверу?")));
        // The stored record starts with the host name for the protocol's default port, 22 for SFTP
        // and 21 otherwise.
        QVERIFY(TestFiles::read(Desk::knownHosts()).startsWith(
            KnownHosts::hostName(QStringLiteral("127.0.0.1"), desk->port(), p == TransferProtocol::Sftp ? 22 : 21)));
    }

    // A change goes back to the server by the same protocol.
    QString error;
    TestFiles::write(QStringLiteral("changed.conf"), "[900]\r\ncontext=office\r\n");
    // Stores the local file under the server's name through the session already logged in.
    QVERIFY2(desk->frm.ftpfrm->session()->FtpStoreCopy(QStringLiteral("changed.conf"), QStringLiteral("sip.conf"), &error),
        qPrintable(error));
    QCOMPARE(desk->file(QStringLiteral("sip.conf")), QByteArray("[900]\r\ncontext=office\r\n"));
    // The status bar's field 4 must still read connected after the store.
    QTRY_COMPARE(desk->frm.statusText(4), QStringLiteral("FTP: Подключен"));
}

void TestTransferLogin::backupsOnTheServer_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("ftps") << int(TransferProtocol::Ftps);
    QTest::newRow("sftp") << int(TransferProtocol::Sftp);
}

// The backup pass makes the folder "backup" and stores both files in it.
void TestTransferLogin::backupsOnTheServer()
{
    QFETCH(int, protocol);
    FtpServerOptions tls;
    tls.tlsFolder = m_certificate.path();
    std::unique_ptr<Desk> desk(TransferProtocol(protocol) == TransferProtocol::Sftp
            ? new Desk(SftpTestServer::Kind::Paramiko)
            : new Desk(TransferProtocol::Ftps, FtpTestServer::Kind::Pyftpdlib, tls));
    // Set before start, so it goes into Vestaro.conf as backup=on.
    desk->backup = true;
    QVERIFY(desk->start());
    desk->login(desk->password());
    QVERIFY(desk->loggedIn());
    QCOMPARE(desk->file(QStringLiteral("backup/sip.conf")), Fixture::sipConf());
    QCOMPARE(desk->file(QStringLiteral("backup/extensions.conf")), Fixture::extensionsConf());
    // The only message box is the trust question: the backups raise none.
    QCOMPARE(m_messages->count(), 1); // the trust question
}

void TestTransferLogin::changedKeyRefused()
{
    Desk desk(SftpTestServer::Kind::Paramiko);
    QVERIFY(desk.start());
    // Another key was recorded for this server before.
    TestFiles::write(Desk::knownHosts(),
        KnownHosts::hostName(QStringLiteral("127.0.0.1"), desk.port(), 22)
            + " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHhkovLK/W4GFbuOrXo2ocn+qNDZnp4IQyESxS1CHHWS\n");
    desk.login(QStringLiteral("s3cret"));
    QVERIFY(!desk.loggedIn());
    // One error box and no question: the warning names the server and port.
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->entries().first().kind, MessageBox::Error);
    QVERIFY2(m_messages->texts().first().startsWith(QStringLiteral("ВНИМАНИЕ! Сервер 127.0.0.1:")),
        qPrintable(m_messages->texts().first()));
    // Nothing reaches user authentication, the login dialog stays open, and Tim is left inactive,
    // while a successful recovery leaves it active.
    QVERIFY(!desk.logged(QStringLiteral("userauth")));
    QVERIFY(desk.frm.ftpfrm->isVisible());
    QVERIFY(!desk.frm.ftpfrm->Tim->isActive());
}

void TestTransferLogin::refusedEncryptionSaid()
{
    // No TLS options: the server cannot turn encryption on.
    Desk desk(TransferProtocol::Ftps, FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.start());
    desk.login(QStringLiteral("s3cret"));
    QVERIFY(!desk.loggedIn());
    QCOMPARE(m_messages->count(), 1);
    // The one message says the server refused to switch on encryption, and USER never appears in
    // the log.
    QVERIFY2(m_messages->texts().first().contains(QStringLiteral("отказался включить шифрование")),
        qPrintable(m_messages->texts().first()));
    QVERIFY(!desk.logged(QStringLiteral("USER")));
}

void TestTransferLogin::lostSftpConnectionAndLoginAgain()
{
    Desk desk(SftpTestServer::Kind::Paramiko);
    QVERIFY(desk.start());
    desk.login(QStringLiteral("s3cret"));
    QVERIFY(desk.loggedIn());
    // Clears the trust question from the first login, so the count at the end covers only the
    // recovery.
    m_messages->clear();

    // The server goes away and comes back (same key, same port): the watch sees
    // the loss, the recovery dialog logs in again.
    desk.sftp->dropSessions();
    // The error dialog has to appear within 5000 ms without any call from the test, and the status
    // bar shows disconnected.
    QTRY_VERIFY_WITH_TIMEOUT(desk.frm.frmErrorFTP->isVisible(), 5000);
    QCOMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Отключен"));
    // Picks the option of logging in again and confirms it.
    desk.frm.frmErrorFTP->RadioButton4->setChecked(true);
    desk.frm.frmErrorFTP->BitBtn1->click();
    QTRY_VERIFY(desk.loggedIn());
    // After the new login, the same four items are in lBox1 and Tim runs again.
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);
    QVERIFY(desk.frm.ftpfrm->Tim->isActive());
    // The key is already known, so logging in again shows no message at all.
    QCOMPARE(m_messages->count(), 0);
}

// A full application object, since these tests create widgets.
QTEST_MAIN(TestTransferLogin)
#include "tst_transfer_login.moc"
