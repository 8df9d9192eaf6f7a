// The FTP session from the user's seat: login dialog, protocol log, working
// copies, uploads, backups and the watch's reconnect, against real servers.
#include "FtpDesk.h"

#include "app/gui/ConfigTab.h"
#include "ftp/FtpSession.h"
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
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Runs the FTP session end to end through FtpDesk against running test servers. It covers the
// login dialog and its informerChanged status texts, the protocol log in ftplogger, the working
// copies fetched at login and removed at exit, uploads and server-side backups. It also covers the
// fall back from active to passive mode and reconnecting after an unasked 421. Slots with a _data
// twin run once per server kind, and log checks rely on each line starting with a direction prefix
// and a bracketed time stamp. This helper reports whether the pattern matches anywhere in text,
// anchored only where the pattern has ^ or $.
bool matches(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

// Returns how many lines match the regular expression, or 0 for an empty list. Literal text
// holding special characters must be escaped first, as the password check does.
int countMatching(const QStringList &lines, const QString &pattern)
{
    int n = 0;
    for (const QString &line : lines)
        n += matches(line, pattern) ? 1 : 0;
    return n;
}

// Lists file names only, sorted by name, so tests can compare them exactly. A missing folder gives
// an empty list, which reconnectsAfter421 relies on.
QStringList sessionFolder()
{
    return QDir(QStringLiteral("ftpsession")).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestFtpSession : public WindowTestCase
{
    Q_OBJECT

private slots:
    void loginLoadsBothFiles_data() { FtpTestServer::addServerColumn(); }
    void loginLoadsBothFiles();
    void loginRefusedBeforeConnecting();
    void wrongPassword_data() { FtpTestServer::addServerColumn(); }
    void wrongPassword();
    void closingWithoutLogin();
    void missingAndCaseDifferentFiles();
    void uploadReplaces_data() { FtpTestServer::addServerColumn(); }
    void uploadReplaces();
    void transferReconnectRestartsWatch();
    void unsentChangeKeptAtExit();
    void backupFolderMadeThenReused_data() { FtpTestServer::addServerColumn(); }
    void backupFolderMadeThenReused();
    void backupFallsBackToBakNames();
    void activeRefusedGoesPassive();
    void reconnectsAfter421_data() { FtpTestServer::addServerColumn(); }
    void reconnectsAfter421();
};

void TestFtpSession::loginLoadsBothFiles()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    // A file of the user's that has the name of a file on the server.
    const QByteArray own = "[999]\r\ncontext=old\r\n";
    // A user's own sip.conf in the working directory must survive both login and exit. This shows
    // the fetched copy kSipCopy is a separate file.
    TestFiles::write(QStringLiteral("sip.conf"), own);
    QVERIFY(desk.start());
    QVERIFY(!desk.frm.Btn_login->isHidden()); // offered should the dialog be closed
    // The spy is attached before login so it catches every status text. The load text arrives once
    // for each of the two files.
    QSignalSpy status(desk.frm.ftpfrm, &Tftpfrm::informerChanged);
    desk.login();

    QVERIFY(desk.loggedIn());
    QVERIFY(!desk.frm.ftpfrm->isVisible());
    QVERIFY(desk.frm.Btn_login->isHidden());
    QCOMPARE(m_messages->count(), 0);
    QStringList shown;
    for (const QList<QVariant> &args : status)
        shown << args.at(0).toString();
    QCOMPARE(shown,
        (QStringList { QStringLiteral("Подключились..."), QStringLiteral("Запуск программы..."),
            QStringLiteral("Загрузка..."), QStringLiteral("Загрузка...") }));
    QCOMPARE(TestFiles::read(kSipCopy), Fixture::sipConf());
    QCOMPARE(TestFiles::read(kDialplanCopy), Fixture::extensionsConf());
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), own);
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);
    QVERIFY(desk.frm.state().ContextCount > 0);
    QVERIFY(!desk.frm.peersTab->ftpLogPanel->isHidden());
    QCOMPARE(desk.frm.state().RemoteDir.isEmpty(), false);
    QTRY_COMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Подключен"));

    // The protocol log reads: who, when, what; the password masked.
    const QStringList log = desk.log();
    // Each logged line carries, after its prefix, a bracketed hh:mm:ss time and two spaces. For
    // example, the server's greeting line holds the server prefix, the bracketed time, two spaces,
    // then 220.
    const QString stamp = QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\]  ");
    QVERIFY2(
        matches(log.first(), QStringLiteral("^Сервер << ") + stamp + QStringLiteral("220")), qPrintable(log.first()));
    QCOMPARE(
        countMatching(log,
            QStringLiteral("^Клиент >> ") + stamp + QStringLiteral("USER ") + desk.server.user() + QLatin1Char('$')),
        1);
    // The PASS line is replaced once by the masked marker, and the password text appears nowhere.
    // escape keeps characters of the password from acting as regex syntax.
    QCOMPARE(log.count(QStringLiteral("[Засекреченный пароль]")), 1);
    QCOMPARE(countMatching(log, QRegularExpression::escape(desk.server.password())), 0);
    QCOMPARE(countMatching(log, QStringLiteral("^Клиент >> ") + stamp + QStringLiteral("RETR sip.conf$")), 1);
    // The three 226 replies are one for the directory listing and one for each of the two
    // downloaded files.
    QCOMPARE(countMatching(log, QStringLiteral("^Сервер << ") + stamp + QStringLiteral("226")), 3); // list, two files
    // In a plain login every line has one of the two direction prefixes or is the marker itself,
    // so no unprefixed line is logged.
    QCOMPARE(
        countMatching(log, QStringLiteral("^(Сервер << |Клиент >> |\\[Засекреченный пароль\\]$)")), int(log.size()));
    // The log view is left on its last row.
    QCOMPARE(desk.frm.peersTab->ftplogger->currentRow(), int(log.size()) - 1);

    // Exit removes the working copies fetched in this run, and only those.
    TestFiles::write(QStringLiteral("other.conf"), "mine");
    QVERIFY(desk.frm.close());
    QVERIFY(!QFile::exists(kSipCopy));
    QVERIFY(!QFile::exists(kDialplanCopy));
    QVERIFY(QFile::exists(QStringLiteral("other.conf")));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), own);
    QVERIFY(!QFile::exists(QStringLiteral("ftpsession")));
}

void TestFtpSession::loginRefusedBeforeConnecting()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.start());
    // An empty password is refused before any connection is made, so nothing reaches the protocol
    // log.
    desk.frm.ftpfrm->user_ed->setText(desk.server.user());
    desk.frm.ftpfrm->pwd_ed->clear();
    desk.frm.ftpfrm->btn1->click();
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("Укажите все необходимые данные!") });
    QVERIFY(desk.log().isEmpty());

    // A port that is no number: the status line says why, and says it again
    // once the pauses are over, until the next attempt.
    desk.frm.state().FtpPort = QStringLiteral("21a");
    QSignalSpy status(desk.frm.ftpfrm, &Tftpfrm::informerChanged);
    desk.login();
    // Exactly three status texts appear: the port error, the disconnect text, then the error
    // again. No connection reaches the log, the dialog stays open and the watch never starts.
    QCOMPARE(status.size(), 3);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Ошибка! \"21a\" не является номером порта"));
    QCOMPARE(status.at(1).at(0).toString(), QStringLiteral("Отключение..."));
    QCOMPARE(status.at(2).at(0).toString(), status.at(0).at(0).toString());
    QVERIFY(desk.log().isEmpty());
    QVERIFY(desk.frm.ftpfrm->isVisible());
    QVERIFY(!desk.frm.ftpfrm->Tim->isActive());
}

void TestFtpSession::wrongPassword()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    QVERIFY(desk.start());
    QSignalSpy status(desk.frm.ftpfrm, &Tftpfrm::informerChanged);
    desk.login(desk.server.wrongPassword());

    QVERIFY(!desk.loggedIn());
    QVERIFY(desk.frm.ftpfrm->isVisible());
    // The first status text begins with the server's 530 code.
    QVERIFY(status.first().at(0).toString().startsWith(QStringLiteral("Ошибка! 530")));
    // The reason stays on the status line, not for a moment only.
    QCOMPARE(desk.frm.ftpfrm->Informer->text(), status.first().at(0).toString());
    // The 530 goes to a box, once the login has ended, and not to the log.
    QTRY_COMPARE(m_messages->count(), 1);
    QVERIFY2(m_messages->texts().first().startsWith(QStringLiteral("Ошибка сервер ответил: 530")),
        qPrintable(m_messages->texts().first()));
    QCOMPARE(countMatching(desk.log(), QStringLiteral("530")), 0);
    // A failed login is no lost connection: no watch, no recovery dialog.
    QVERIFY(!desk.frm.ftpfrm->Tim->isActive());
    // The 700 ms wait gives a wrongly started watch time to open the recovery dialog before the
    // test checks that it stayed hidden.
    QTest::qWait(700);
    QVERIFY(!desk.frm.frmErrorFTP->isVisible());

    // The same dialog logs in with the right password.
    desk.login();
    QVERIFY(desk.loggedIn());
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);
}

void TestFtpSession::closingWithoutLogin()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.start());
    // btn2 closes the login dialog without logging in. It shows the not-logged-in message and
    // loads zero peers.
    desk.frm.ftpfrm->btn2->click();
    QVERIFY(!desk.frm.ftpfrm->isVisible());
    QCOMPARE(
        m_messages->texts(), QStringList { QStringLiteral("Вы не вошли на сервер и не загрузили необходимые файлы!") });
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 0);
    // The way back in stays open.
    QVERIFY(!desk.frm.Btn_login->isHidden());
    desk.frm.Btn_login->click();
    QVERIFY(desk.frm.ftpfrm->isVisible());
    desk.login();
    QVERIFY(desk.loggedIn());
}

void TestFtpSession::missingAndCaseDifferentFiles()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.start());
    // On the server, sip.conf is renamed to SIP.conf, which differs only in case. The session
    // sends no RETR for it and reports a download error for sip.conf. Login still succeeds and the
    // dialplan still loads.
    QFile::rename(QDir(desk.server.home()).filePath(QStringLiteral("sip.conf")),
        QDir(desk.server.home()).filePath(QStringLiteral("SIP.conf")));
    desk.login();
    QVERIFY(desk.loggedIn());
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("Ошибка загрузки файла: sip.conf c FTP сервера!") });
    QVERIFY(!QFile::exists(kSipCopy));
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 0);
    QVERIFY(desk.frm.state().DialplanLoaded);
    QCOMPARE(countMatching(desk.log(), QStringLiteral("RETR sip.conf")), 0);
}

void TestFtpSession::uploadReplaces()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpDesk desk(kind);
    QVERIFY(desk.startAndLogIn());
    const QByteArray changed = "[100]\r\ncontext=sales\r\n";
    TestFiles::write(kSipCopy, changed);
    desk.frm.ftpfrm->FtpUpload(kSipCopy);
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), changed);

    // Disconnected: the upload connects again and still sends the file.
    desk.frm.ftpfrm->session()->client()->disconnectFromHost();
    const QByteArray again = "[100]\r\ncontext=office\r\n";
    TestFiles::write(kSipCopy, again);
    desk.frm.ftpfrm->FtpUpload(kSipCopy);
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), again);
    QVERIFY(desk.frm.ftpfrm->session()->client()->isConnected());
    QVERIFY(!desk.frm.frmErrorFTP->isVisible());
}

// A transfer that had to connect again leaves a live session behind: the
// watch runs and the status bar says so.
void TestFtpSession::transferReconnectRestartsWatch()
{
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(desk.startAndLogIn());
    QTRY_COMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Подключен"));
    // The watch is stopped and the status text set to disconnected by hand. If both are restored
    // after the upload, only the reconnecting transfer can have done it.
    desk.frm.ftpfrm->Tim->stop();
    desk.frm.ftpfrm->session()->client()->disconnectFromHost();
    desk.frm.setStatusText(4, QStringLiteral("FTP: Отключен"));

    const QByteArray changed = "[100]\r\ncontext=sales\r\n";
    TestFiles::write(kSipCopy, changed);
    // FtpUpload returns true when the file reached the server.
    QVERIFY(desk.frm.ftpfrm->FtpUpload(kSipCopy));
    QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), changed);
    QVERIFY(desk.frm.ftpfrm->Tim->isActive());
    QCOMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Подключен"));
    QVERIFY(desk.frm.state().FtpConnected);
}

void TestFtpSession::unsentChangeKeptAtExit()
{
    FtpServerOptions readOnly;
    readOnly.perm = QStringLiteral("elr"); // list and read, no writes
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib, readOnly);
    QVERIFY(desk.startAndLogIn());
    const QByteArray changed = Fixture::sipConf() + "[104]\r\ncontext=office\r\n";
    TestFiles::write(kSipCopy, changed);
    // The read-only server refuses the upload with 550, which shows in one message box. The server
    // keeps the fixture content.
    desk.frm.ftpfrm->FtpUpload(kSipCopy);
    QCOMPARE(m_messages->count(), 1);
    QVERIFY2(
        m_messages->texts().first().startsWith(QStringLiteral("Ошибка! 550")), qPrintable(m_messages->texts().first()));
    QCOMPARE(desk.server.file(QStringLiteral("sip.conf")), Fixture::sipConf());

    m_messages->clear();
    QVERIFY(desk.frm.close());
    // The changed copy is the only one: it is kept, with the date in its name.
    const QStringList kept = sessionFolder();
    QCOMPARE(kept.size(), 1);
    QVERIFY2(
        matches(kept.first(), QStringLiteral("^sip\\.conf\\.\\d{4}-\\d\\d-\\d\\d_\\d{4}$")), qPrintable(kept.first()));
    QCOMPARE(TestFiles::read(QStringLiteral("ftpsession/") + kept.first()), changed);
    QCOMPARE(m_messages->texts().last(),
        QStringLiteral("Изменения не отправлены на FTP сервер. Рабочая копия сохранена: ftpsession/") + kept.first());
    // The unchanged extensions copy and the original working copy are still deleted.
    QVERIFY(!QFile::exists(kSipCopy));
    QVERIFY(!QFile::exists(kDialplanCopy));
}

void TestFtpSession::backupFolderMadeThenReused()
{
    QFETCH(FtpTestServer::Kind, kind);
    // With the third FtpDesk argument set to true, the login stores copies of both files in backup
    // on the server, making that folder once with MKD.
    FtpDesk desk(kind, FtpServerOptions(), true);
    QVERIFY(desk.startAndLogIn());
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(desk.server.file(QStringLiteral("backup/sip.conf")), Fixture::sipConf());
    QCOMPARE(desk.server.file(QStringLiteral("backup/extensions.conf")), Fixture::extensionsConf());
    QVERIFY(countMatching(desk.log(), QStringLiteral("MKD backup")) == 1);

    // The next load finds the folder and replaces the copies.
    const QByteArray newer = "[200]\r\ncontext=office\r\n";
    desk.server.putFile(QStringLiteral("sip.conf"), newer);
    // Clearing the log view isolates the second load. No MKD appears this time because the folder
    // now exists.
    desk.frm.peersTab->ftplogger->clear();
    desk.frm.LoadDataFiles();
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(desk.server.file(QStringLiteral("backup/sip.conf")), newer);
    QCOMPARE(countMatching(desk.log(), QStringLiteral("MKD")), 0);
    // Back in the login directory, with its listing taken again.
    const QStringList log = desk.log();
    QStringList sent;
    // mid(22) drops the client prefix and the stamp: 10 characters of prefix, plus 10 of bracketed
    // time and two spaces.
    for (const QString &line : log) {
        if (line.startsWith(QStringLiteral("Клиент >> ")))
            sent << line.mid(22);
    }
    const QString listing = kind == FtpTestServer::Kind::Pyftpdlib ? QStringLiteral("MLSD") : QStringLiteral("LIST");
    // After the last STOR exactly four commands follow: CWD back to RemoteDir, TYPE A, EPRT and
    // the listing command. The listing is MLSD for Pyftpdlib and LIST for the other kind.
    // FtpFileListed then finds sip.conf in that new listing.
    const qsizetype stored = sent.lastIndexOf(QStringLiteral("STOR extensions.conf"));
    QVERIFY(stored > 0);
    QCOMPARE(sent.size(), stored + 5);
    QCOMPARE(sent.at(stored + 1), QStringLiteral("CWD ") + desk.frm.state().RemoteDir);
    QCOMPARE(sent.at(stored + 2), QStringLiteral("TYPE A"));
    QVERIFY(sent.at(stored + 3).startsWith(QStringLiteral("EPRT ")));
    QCOMPARE(sent.at(stored + 4), listing);
    QVERIFY(desk.frm.ftpfrm->session()->FtpFileListed(QStringLiteral("sip.conf")));
}

void TestFtpSession::backupFallsBackToBakNames()
{
    FtpServerOptions noFolders;
    noFolders.perm = QStringLiteral("elradfwMT"); // everything but making folders
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib, noFolders, true);
    QVERIFY(desk.startAndLogIn());
    // Without the right to make folders, one message names RemoteDir as the place for backups. The
    // copies are stored there as bak. plus the file name, and no backup folder exists.
    QCOMPARE(m_messages->texts(),
        QStringList { QStringLiteral("Программе не удалось найти каталог: backup Резервные копии будут помещенны в : ")
            + desk.frm.state().RemoteDir });
    QCOMPARE(desk.server.file(QStringLiteral("bak.sip.conf")), Fixture::sipConf());
    QCOMPARE(desk.server.file(QStringLiteral("bak.extensions.conf")), Fixture::extensionsConf());
    QVERIFY(!desk.server.exists(QStringLiteral("backup")));
}

void TestFtpSession::activeRefusedGoesPassive()
{
    FtpServerOptions behindNat;
    behindNat.active = QStringLiteral("refuse");
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib, behindNat);
    QVERIFY(desk.startAndLogIn());
    QCOMPARE(desk.frm.peersTab->lBox1->count(), 4);
    const QStringList log = desk.log();
    // When the server refuses active mode, the client logs one note with the -- prefix about
    // passive mode and tries EPRT only once. It then uses EPSV three times.
    QCOMPARE(countMatching(log, QStringLiteral("^Клиент -- \\[.*пассивном режиме")), 1);
    QCOMPARE(countMatching(log, QStringLiteral("^Клиент >> .*EPRT")), 1);
    QCOMPARE(countMatching(log, QStringLiteral("^Клиент >> .*EPSV")), 3); // listing and both files
}

void TestFtpSession::reconnectsAfter421()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpServerOptions impatient;
    // The server drops a connection idle for two seconds with 421. ReconnectRequested must go up
    // within eight seconds, then back down within three once the watch logs in again.
    impatient.idleSeconds = 2;
    FtpDesk desk(kind, impatient);
    QVERIFY(desk.startAndLogIn());
    TestFiles::write(kSipCopy, "[1]\r\n"); // the working copy stays as it is

    FileTransfer *client = desk.frm.ftpfrm->session()->client();
    QSignalSpy lines(client, &FileTransfer::logLine);
    // The server's 421 comes unasked; the next tick logs in again.
    QTRY_VERIFY_WITH_TIMEOUT(desk.frm.ftpfrm->session()->ReconnectRequested, 8000);
    QTRY_VERIFY_WITH_TIMEOUT(!desk.frm.ftpfrm->session()->ReconnectRequested, 3000);
    QTRY_VERIFY(client->isConnected());
    // The log starts anew with the new greeting.
    QVERIFY2(desk.log().first().contains(QStringLiteral("220")), qPrintable(desk.log().first()));
    QVERIFY(desk.frm.ftpfrm->Tim->isActive());
    QCOMPARE(desk.frm.statusText(4), QStringLiteral("FTP: Подключен"));
    QVERIFY(!desk.frm.frmErrorFTP->isVisible());
    QCOMPARE(m_messages->count(), 0);
    // The reconnect does not fetch the working copy again and saves no session copies, so
    // ftpsession stays empty.
    QCOMPARE(TestFiles::read(kSipCopy), QByteArray("[1]\r\n"));
    QVERIFY(sessionFolder().isEmpty());
}

QTEST_MAIN(TestFtpSession)
#include "tst_ftp_session.moc"
