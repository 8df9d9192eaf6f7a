// SFTP against real servers on 127.0.0.1: the tests' own paramiko server
// (password logins, faults) and OpenSSH's sshd (a key login, the real
// server's renames, permissions and links).
#include "SftpTestServer.h"
#include "TransferLog.h"

#include "ftp/KnownHosts.h"
#include "ftp/SftpClient.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Mixes CRLF line ends with bytes above 0x7F, so any line-end conversion would break the
// byte-for-byte comparisons.
const QByteArray kSip = "[100]\r\ncontext=office\r\nsecret=\xcf\xf0\xee\r\n\x00\xff\n\r";

// Points the client at the key folder the test server provides, from which the sshd rows log in
// with a key instead of a password.
struct SshLink : ServerLink<SftpTestServer, SftpClient> {
    SshLink(SftpTestServer::Kind kind, const QString &knownHosts, const SftpServerOptions &options = {})
        : ServerLink(kind, options, knownHosts)
    {
        client.setKeyFolder(server.keyFolder());
    }
};

QStringList serverFiles(const QString &folder)
{
    // Hidden entries are listed too, so a leftover temporary file is caught even if its name
    // starts with a dot; sorted by name so the comparison doesn't depend on directory order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSftpClient : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir = new WorkDir; }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void trustOnFirstUseAndTransfers_data() { SftpTestServer::addServerColumn(); }
    void trustOnFirstUseAndTransfers();
    void passwordLogins();
    void declinedTrustSendsNothing();
    void changedKeyRefused_data() { SftpTestServer::addServerColumn(); }
    void changedKeyRefused();
    void lostConnectionSeenAndRecovered_data() { SftpTestServer::addServerColumn(); }
    void lostConnectionSeenAndRecovered();
    void silentServerCutOff();
    void linkStaysLink();

private:
    QString knownHosts() const { return m_dir->file(QStringLiteral("known_hosts")); }

    WorkDir *m_dir = nullptr;
};

void TestSftpClient::trustOnFirstUseAndTransfers()
{
    QFETCH(SftpTestServer::Kind, kind);
    SshLink link(kind, knownHosts());
    QVERIFY(link.start());
    link.server.putFile(QStringLiteral("sip.conf"), kSip);
    const QString serverSip = QDir(link.server.home()).filePath(QStringLiteral("sip.conf"));
    // Gives the server file a mode of its own before the login, so the later check can prove that
    // the upload kept it.
    QFile::setPermissions(serverSip, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));

    // Asked once, with the server's own key, before any login went out.
    QCOMPARE(link.asked.size(), 1);
    // The question must carry the server's real key, in the same "type key" form hostKey returns.
    QCOMPARE(link.asked.first().keyType + ' ' + link.asked.first().key, link.server.hostKey());
    // The record uses SSH's default port 22, so a test server on another port is written in the
    // bracketed form.
    QCOMPARE(TestFiles::read(knownHosts()),
        KnownHosts::hostName(QStringLiteral("127.0.0.1"), link.server.port(), 22) + ' ' + link.server.hostKey()
            + '\n');
    QVERIFY(!link.contains(link.server.password().toUtf8()));

    // The starting folder is kept so the test can come back to it after changing into backup.
    QString home;
    QVERIFY(link.client.currentDirectory(&home));
    QList<FtpEntry> entries;
    QVERIFY2(link.client.listFiles(&entries), qPrintable(link.client.errorString()));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().name, QByteArray("sip.conf"));
    QCOMPARE(entries.first().size, qint64(kSip.size()));

    // Download over an older local copy; upload over the server's file.
    TestFiles::write(QStringLiteral("sip.conf"), "older and longer content than the server's file");
    QVERIFY2(link.client.download(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
    QVERIFY(link.sent("SFTP open sip.conf (чтение)"));
    // Three MiB plus the payload makes the upload span many SFTP writes.
    const QByteArray big = QByteArray(3 * 1024 * 1024, 'x') + kSip;
    TestFiles::write(QStringLiteral("big.conf"), big);
    QVERIFY2(link.client.upload(QStringLiteral("big.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    QCOMPARE(link.server.file(QStringLiteral("sip.conf")), big);
    // Replaced under a temporary name: the permissions stay, nothing is left over.
    QCOMPARE(QFile::permissions(serverSip) & 0x0777, QFileDevice::Permissions(0x0640));
    // Only sip.conf is left: the temporary upload name is gone.
    QCOMPARE(serverFiles(link.server.home()), QStringList { QStringLiteral("sip.conf") });
    // sshd takes the posix-rename extension to replace the file; the paramiko server gets a remove
    // of the old file first.
    QVERIFY(link.sent(kind == SftpTestServer::Kind::Sshd ? "SFTP posix-rename" : "SFTP remove"));

    // Folders for the backups.
    QVERIFY2(link.client.makeDirectory(QStringLiteral("backup")), qPrintable(link.client.errorString()));
    // Making an existing folder fails, but the session stays connected.
    QVERIFY(!link.client.makeDirectory(QStringLiteral("backup")));
    QVERIFY(link.client.isConnected());
    QVERIFY2(link.client.changeDirectory(QStringLiteral("backup")), qPrintable(link.client.errorString()));
    QVERIFY(link.client.upload(QStringLiteral("big.conf"), QStringLiteral("bak.sip.conf")));
    QCOMPARE(link.server.file(QStringLiteral("backup/bak.sip.conf")), big);
    QVERIFY(!link.client.changeDirectory(QStringLiteral("missing")));
    // home is the path currentDirectory returned, so changing to it undoes the change into backup.
    QVERIFY(link.client.changeDirectory(home));
    QVERIFY(link.client.listFiles(&entries));
    // sip.conf and the backup folder.
    QCOMPARE(entries.size(), 2);
    link.client.disconnectFromHost();
    QVERIFY(!link.client.isConnected());

    // The second time the server is known: no question.
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    // The key is known now, so no second question.
    QCOMPARE(link.asked.size(), 1);
}

void TestSftpClient::passwordLogins()
{
    SshLink link(SftpTestServer::Kind::Paramiko, knownHosts());
    QVERIFY(link.start());
    // A wrong password fails with the message that the server did not accept the login and leaves
    // the client disconnected; the same link can then log in with the right one.
    QVERIFY(!link.login(link.server.wrongPassword()));
    QVERIFY2(link.client.errorString().contains(QStringLiteral("не принял вход")), qPrintable(link.client.errorString()));
    QVERIFY(!link.client.isConnected());
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));

    // A server that asks for the password through its own prompt.
    SftpServerOptions prompt;
    // With this option the password has to go through the keyboard-interactive method, which the
    // log must show.
    prompt.keyboardInteractive = true;
    SshLink asking(SftpTestServer::Kind::Paramiko, knownHosts(), prompt);
    QVERIFY(asking.start());
    QVERIFY2(asking.login(), qPrintable(asking.client.errorString()));
    QVERIFY(asking.sent("SSH userauth keyboard-interactive"));
}

void TestSftpClient::declinedTrustSendsNothing()
{
    SshLink link(SftpTestServer::Kind::Paramiko, knownHosts());
    // The host key question is answered with no.
    link.trust = false;
    QVERIFY(link.start());
    QVERIFY(!link.login());
    QCOMPARE(link.asked.size(), 1);
    // Declining is not a security failure.
    QVERIFY(!link.client.securityFailure());
    // No user authentication of any kind is sent.
    QVERIFY(!link.sent("SSH userauth"));
    QVERIFY(!QFile::exists(knownHosts()));
    QVERIFY(!link.client.isConnected());
}

void TestSftpClient::changedKeyRefused()
{
    QFETCH(SftpTestServer::Kind, kind);
    SshLink link(kind, knownHosts());
    QVERIFY(link.start());
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    link.client.disconnectFromHost();
    // The record from the first login, compared again after the refusal.
    const QByteArray recorded = TestFiles::read(knownHosts());

    QString error;
    QVERIFY2(link.server.restartWithNewKey(&error), qPrintable(error));
    // The log position before the second login, so only lines written from here on are checked for
    // authentication.
    const int before = int(link.lines.size());
    QVERIFY(!link.login());
    QVERIFY(link.client.securityFailure());
    // Still only the question from the first login: a changed key is refused without asking.
    QCOMPARE(link.asked.size(), 1);
    error = link.client.errorString();
    QVERIFY2(error.startsWith(QStringLiteral("ВНИМАНИЕ!")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("строку 1 из файла ") + knownHosts()), qPrintable(error));
    QVERIFY(!link.sent("SSH userauth", before));
    QCOMPARE(TestFiles::read(knownHosts()), recorded);
    QVERIFY(!link.client.isConnected());
}

void TestSftpClient::lostConnectionSeenAndRecovered()
{
    QFETCH(SftpTestServer::Kind, kind);
    SshLink link(kind, knownHosts());
    QVERIFY(link.start());
    link.server.putFile(QStringLiteral("sip.conf"), kSip);
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));

    // Seen without a call, as the watch looks.
    link.server.dropSessions();
    // Polls for up to 5000 ms while processing events, so the client has to notice the loss from
    // events alone.
    QTRY_VERIFY_WITH_TIMEOUT(!link.client.isConnected(), 5000);
    QVERIFY(!link.client.download(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")));
    // A failed download creates no local file.
    QVERIFY(!QFile::exists(QStringLiteral("sip.conf")));

    // Same server key, so logging in again asks nothing and the question count stays at one.
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    QVERIFY2(link.client.download(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
    QCOMPARE(link.asked.size(), 1);
}

void TestSftpClient::silentServerCutOff()
{
    SftpServerOptions stalls;
    // The server stalls on this file, so reading it never finishes.
    stalls.stall = QStringLiteral("sip.conf");
    SshLink link(SftpTestServer::Kind::Paramiko, knownHosts(), stalls);
    // The download has to fail well within 4000 ms, while the first two timeouts are 5000 ms, so
    // the 1500 ms one is what cuts the silent server off.
    link.client.setTimeouts(5000, 5000, 1500);
    QVERIFY(link.start());
    link.server.putFile(QStringLiteral("sip.conf"), kSip);
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    TestFiles::write(QStringLiteral("sip.conf"), "local");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!link.client.download(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")));
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    // The error says the server did not answer, and the client ends disconnected.
    QVERIFY2(link.client.errorString().contains(QStringLiteral("не ответил")), qPrintable(link.client.errorString()));
    QVERIFY(!link.client.isConnected());
    // The existing local file is left untouched by the failed download.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), QByteArray("local"));
}

void TestSftpClient::linkStaysLink()
{
    SshLink link(SftpTestServer::Kind::Sshd, knownHosts());
    QVERIFY(link.start());
    QDir(link.server.home()).mkdir(QStringLiteral("asterisk"));
    link.server.putFile(QStringLiteral("asterisk/sip.conf"), kSip);
    // The server's sip.conf is a relative symlink into the asterisk folder.
    QVERIFY(QFile::link(QStringLiteral("asterisk/sip.conf"), QDir(link.server.home()).filePath(QStringLiteral("sip.conf"))));
    link.server.handOver();
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    TestFiles::write(QStringLiteral("sip.conf"), "[200]\r\n");
    QVERIFY2(link.client.upload(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    // After the upload sip.conf is still a symlink, its target holds the new bytes, and no
    // temporary file is left next to the target.
    QVERIFY(QFileInfo(QDir(link.server.home()).filePath(QStringLiteral("sip.conf"))).isSymLink());
    QCOMPARE(link.server.file(QStringLiteral("asterisk/sip.conf")), QByteArray("[200]\r\n"));
    QCOMPARE(serverFiles(link.server.home() + QStringLiteral("/asterisk")), QStringList { QStringLiteral("sip.conf") });
}

QTEST_GUILESS_MAIN(TestSftpClient)
#include "tst_sftp_client.moc"
