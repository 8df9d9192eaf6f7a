// The FTP client against real servers on 127.0.0.1: pyftpdlib and vsftpd.
#include "FtpTestServer.h"

#include "ftp/FtpClient.h"
#include "ftp/FtpProtocol.h"
#include "support/TestSupport.h"

#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// A client logged in to a server, with everything it logged.
struct Link {
    // The server this link owns; `start()` launches it, and `login()` reads its port, user and
    // password.
    FtpTestServer server;
    FtpClient client;
    // Every `logLine` the client emits, in emission order, tagged with its kind; the tests filter
    // it with `lines()` and `sent()`.
    QList<QPair<FtpClient::LogKind, QByteArray>> log;

    explicit Link(FtpTestServer::Kind kind, const FtpServerOptions &options = FtpServerOptions())
        : server(kind, options)
    {
        // The connection is made in the constructor, before `start()` or `login()`, so the
        // greeting and login exchange are already captured; the client is the context object, so
        // the slot goes away with the client.
        QObject::connect(&client, &FtpClient::logLine, &client, [this](FtpClient::LogKind k, const QByteArray &line) {
            log.append({ k, line });
        });
    }
    // A failed start is reported through `qWarning` with the server's own error text and returns
    // false, so the calling `QVERIFY` fails with the reason in the output.
    bool start()
    {
        QString error;
        if (!server.start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }
    // An empty argument means "use the server's password", so an empty password itself cannot be
    // tried through this helper; `wrongPassword` passes an explicit wrong one.
    bool login(const QString &password = QString())
    {
        client.setLogin(QStringLiteral("127.0.0.1"), server.port(), server.user(),
            password.isEmpty() ? server.password() : password);
        return client.connectToHost();
    }
    // Keeps the log's order, so `first()` and `last()` on the result are the earliest and latest
    // lines of that kind.
    QList<QByteArray> lines(FtpClient::LogKind kind) const
    {
        QList<QByteArray> out;
        for (const auto &entry : log) {
            if (entry.first == kind)
                out.append(entry.second);
        }
        return out;
    }
    bool sent(const QByteArray &start) const
    {
        for (const QByteArray &line : lines(FtpClient::LogKind::Sent)) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }
};

// Sample file content with CR LF line ends and bytes above 0x7F; downloads and uploads are
// compared with it byte for byte, so any line-end or charset rewriting shows up.
const QByteArray kSip = "[100]\r\ncontext=office\r\n; \xcf\xf0\xee\r\n\x00\xff\n\r";

} // namespace

// Most tests take a `kind` column from `addServerColumn` and run once per server; `init` and
// `cleanup` run around every row, so each row gets a new `WorkDir` that is deleted afterwards.
class TestFtpClient : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir = new WorkDir; }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void loginAndLogout_data() { FtpTestServer::addServerColumn(); }
    void loginAndLogout();
    void wrongPassword_data() { FtpTestServer::addServerColumn(); }
    void wrongPassword();
    void clientIdentifiesWhereOffered();
    void transfers_data() { FtpTestServer::addServerColumn(); }
    void transfers();
    void missingFileKeepsLocalCopy_data() { FtpTestServer::addServerColumn(); }
    void missingFileKeepsLocalCopy();
    void fullDiskKeepsLocalCopy();
    void passiveRetry_data();
    void passiveRetry();
    void namesCannotCarryCommands();
    void silentOrAbsentServer();
    void serverClosesAfter421_data() { FtpTestServer::addServerColumn(); }
    void serverClosesAfter421();
    void serverStopped_data() { FtpTestServer::addServerColumn(); }
    void serverStopped();

private:
    WorkDir *m_dir = nullptr;
};

void TestFtpClient::loginAndLogout()
{
    QFETCH(FtpTestServer::Kind, kind);
    Link link(kind);
    QVERIFY(link.start());
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    QVERIFY(link.client.isConnected());
    // The client must have read FEAT during login and kept the list; EPRT is expected from both
    // servers.
    QVERIFY(FtpProtocol::hasFeature(link.client.features(), "EPRT"));
    qInfo("FEAT: %s", link.client.features().join(", ").constData());

    // The password never leaves the client in its log.
    QVERIFY(link.sent("USER " + link.server.user().toUtf8() + "\r\n"));
    // The log shows the password masked as four stars; the loop below checks that the real
    // password appears in no logged line of any kind.
    QVERIFY(link.sent("PASS ****\r\n"));
    for (const auto &entry : link.log)
        QVERIFY(!entry.second.contains(link.server.password().toUtf8()));
    QVERIFY(link.sent("FEAT"));
    QVERIFY(link.sent("SYST"));
    // The first line received is the server greeting, which must carry code 220.
    QVERIFY(link.lines(FtpClient::LogKind::Received).first().startsWith("220"));

    QString dir;
    QVERIFY(link.client.currentDirectory(&dir));
    QVERIFY2(!dir.isEmpty(), qPrintable(dir));
    // Connecting a connected client is an error, and leaves it connected.
    QVERIFY(!link.client.connectToHost());
    QVERIFY(link.client.isConnected());

    link.client.disconnectFromHost();
    QVERIFY(link.sent("QUIT"));
    QVERIFY(!link.client.isConnected());
}

void TestFtpClient::wrongPassword()
{
    QFETCH(FtpTestServer::Kind, kind);
    Link link(kind);
    QVERIFY(link.start());
    // A wrong password makes `connectToHost` fail with the server's 530 reply as the error text
    // and leaves the client disconnected.
    QVERIFY(!link.login(link.server.wrongPassword()));
    QVERIFY2(link.client.errorString().startsWith(QStringLiteral("530")), qPrintable(link.client.errorString()));
    QVERIFY(!link.client.isConnected());
    // The same client logs in once the password is right.
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
}

void TestFtpClient::clientIdentifiesWhereOffered()
{
    FtpServerOptions withClnt;
    withClnt.clnt = true;
    // With `clnt` set the test server advertises CLNT in FEAT; the second link without it shows
    // that the client sends CLNT only when offered.
    Link offered(FtpTestServer::Kind::Pyftpdlib, withClnt);
    QVERIFY(offered.start());
    QVERIFY(offered.login());
    // `VESTARO_VERSION` is a string macro, so the three literals join into one expected command
    // line.
    QVERIFY(offered.sent("CLNT Vestaro " VESTARO_VERSION " Linux\r\n"));

    Link plain(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(plain.start());
    QVERIFY(plain.login());
    QVERIFY(!plain.sent("CLNT"));
}

void TestFtpClient::transfers()
{
    QFETCH(FtpTestServer::Kind, kind);
    Link link(kind);
    QVERIFY(link.start());
    link.server.putFile(QStringLiteral("sip.conf"), kSip);
    QVERIFY(link.login());

    QVERIFY(link.client.makeDirectory(QStringLiteral("backup")));
    // A second MKD of the same name is refused by the server, and the client reports that as
    // false.
    QVERIFY(!link.client.makeDirectory(QStringLiteral("backup"))); // exists already
    QVERIFY(link.client.setTransferType(FtpClient::TransferType::Ascii));
    QList<QByteArray> lines;
    QList<FtpEntry> entries;
    QVERIFY2(link.client.list(&lines, &entries), qPrintable(link.client.errorString()));
    // Exactly two entries, the uploaded `sip.conf` and the new `backup`, so the listing must leave
    // out "." and ".." and any summary lines.
    QCOMPARE(entries.size(), 2);
    QVERIFY(!lines.isEmpty());
    // The client uses MLSD only where FEAT offers it and otherwise falls back to LIST, so the
    // command sent depends on the server kind.
    const bool mlsd = link.sent("MLSD");
    QCOMPARE(mlsd, kind == FtpTestServer::Kind::Pyftpdlib); // vsftpd has no MLSD
    for (const FtpEntry &e : entries) {
        QCOMPARE(e.isDirectory, e.name == "backup");
        if (e.name == "sip.conf")
            QCOMPARE(e.size, qint64(kSip.size()));
    }
    // Active data connections, EPRT first.
    QVERIFY(link.sent("EPRT |1|127.0.0.1|"));
    QVERIFY(!link.client.isPassive());

    // Binary download over an older local copy: byte for byte.
    TestFiles::write(QStringLiteral("sip.conf"), "older and longer content than the server's file");
    QVERIFY(link.client.setTransferType(FtpClient::TransferType::Binary));
    QVERIFY2(link.client.retrieve(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);

    // Upload replaces (never appends), also with a shorter file; into a folder too.
    TestFiles::write(QStringLiteral("short.conf"), "[1]\r\n");
    QVERIFY(link.client.store(QStringLiteral("short.conf"), QStringLiteral("sip.conf")));
    QCOMPARE(link.server.file(QStringLiteral("sip.conf")), QByteArray("[1]\r\n"));
    // After CWD, the relative STOR name lands inside `backup`, which is checked through the
    // server's file tree.
    QVERIFY(link.client.changeDirectory(QStringLiteral("backup")));
    QVERIFY(link.client.store(QStringLiteral("sip.conf"), QStringLiteral("bak.sip.conf")));
    QCOMPARE(link.server.file(QStringLiteral("backup/bak.sip.conf")), kSip);
    // A zero-byte upload must still create the remote file.
    TestFiles::write(QStringLiteral("empty.conf"), QByteArray());
    QVERIFY(link.client.store(QStringLiteral("empty.conf"), QStringLiteral("empty.conf")));
    QVERIFY(link.server.exists(QStringLiteral("backup/empty.conf")));
    QVERIFY(link.client.isConnected());
}

void TestFtpClient::missingFileKeepsLocalCopy()
{
    QFETCH(FtpTestServer::Kind, kind);
    Link link(kind);
    QVERIFY(link.start());
    QVERIFY(link.login());
    TestFiles::write(QStringLiteral("sip.conf"), kSip);
    // A failed RETR carries the server's 550 as its error, and the existing local file keeps its
    // old content.
    QVERIFY(!link.client.retrieve(QStringLiteral("nothere.conf"), QStringLiteral("sip.conf")));
    QVERIFY2(link.client.errorString().startsWith(QStringLiteral("550")), qPrintable(link.client.errorString()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
    // The local source does not exist, so the store fails and no remote file appears.
    QVERIFY(!link.client.store(QStringLiteral("missing-local.conf"), QStringLiteral("x.conf")));
    QVERIFY(!link.server.exists(QStringLiteral("x.conf")));
    // A refused CWD also reports the 550 reply, and none of these failures drops the connection.
    QVERIFY(!link.client.changeDirectory(QStringLiteral("nodir")));
    QVERIFY(link.client.errorString().startsWith(QStringLiteral("550")));
    QVERIFY(link.client.isConnected());
}

void TestFtpClient::fullDiskKeepsLocalCopy()
{
    // The disk fills while the working copy comes in (a limit on the size of
    // files this process may write stands for it): the copy from before stays,
    // and the error names the file and the reason.
    Link link(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(link.start());
    QVERIFY(link.login());
    // The remote file is 20000 copies of the sample, far past the 4096-byte write limit set below,
    // so the download cannot finish.
    link.server.putFile(QStringLiteral("sip.conf"), kSip.repeated(20000));
    TestFiles::write(QStringLiteral("sip.conf"), kSip);

    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
    // With SIGXFSZ ignored, a write past `RLIMIT_FSIZE` fails with an error instead of ending the
    // test process.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    // Only this call runs under the limit; the limit and the signal handler are restored before
    // any check, so a failing `QVERIFY` cannot return with them still in place.
    const bool fetched = link.client.retrieve(QStringLiteral("sip.conf"), QStringLiteral("sip.conf"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previousHandler);

    QVERIFY(!fetched);
    // The expected text is the client's message prefix naming the file, followed by the reason.
    QVERIFY2(link.client.errorString().startsWith(QStringLiteral("Не удается записать файл sip.conf: ")),
        qPrintable(link.client.errorString()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
    // Hidden files are listed too, so a partial or temporary download left beside `sip.conf` would
    // fail this comparison.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("sip.conf") });
}

void TestFtpClient::passiveRetry_data()
{
    QTest::addColumn<QString>("active");
    // The server answers 425: it could not reach the client.
    QTest::newRow("refused") << QStringLiteral("refuse");
    // The server says nothing at all: the data time-out ends the wait.
    QTest::newRow("silent") << QStringLiteral("silent");
}

void TestFtpClient::passiveRetry()
{
    QFETCH(QString, active);
    FtpServerOptions options;
    // The `active` option tells the test server how to treat the client's active data connection:
    // refuse it or stay silent.
    options.active = active;
    Link link(FtpTestServer::Kind::Pyftpdlib, options);
    // Short time-outs keep the "silent" row from waiting long before the client falls back to
    // passive mode.
    link.client.setTimeouts(5000, 5000, 1000);
    QVERIFY(link.start());
    link.server.putFile(QStringLiteral("sip.conf"), kSip);
    QVERIFY(link.login());

    QVERIFY2(link.client.retrieve(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
    // After the failed active attempt, EPRT and then EPSV were sent, and the switch was logged as
    // exactly one note.
    QVERIFY(link.client.isPassive());
    QVERIFY(link.sent("EPRT"));
    QVERIFY(link.sent("EPSV"));
    QCOMPARE(link.lines(FtpClient::LogKind::Note).size(), 1);

    // Passive from now on: no more active attempts.
    link.log.clear();
    QList<QByteArray> lines;
    QList<FtpEntry> entries;
    QVERIFY(link.client.list(&lines, &entries));
    // Only the uploaded `sip.conf` is on the server, so the listing has one entry.
    QCOMPARE(entries.size(), 1);
    QVERIFY(!link.sent("EPRT"));
    QVERIFY(!link.sent("PORT"));
    QVERIFY(link.lines(FtpClient::LogKind::Note).isEmpty());
}

void TestFtpClient::namesCannotCarryCommands()
{
    Link link(FtpTestServer::Kind::Pyftpdlib);
    QVERIFY(link.start());
    link.server.putFile(QStringLiteral("sip.conf"), kSip);
    QVERIFY(link.login());
    link.log.clear();
    // A name with a line end is refused before anything is sent, so the embedded DELE never
    // reaches the server, and the file and connection survive.
    QVERIFY(!link.client.retrieve(QStringLiteral("x\r\nDELE sip.conf"), QStringLiteral("local.conf")));
    QVERIFY(!link.client.changeDirectory(QStringLiteral("a\nDELE sip.conf")));
    QVERIFY(!link.sent("DELE"));
    QVERIFY(link.server.exists(QStringLiteral("sip.conf")));
    QVERIFY(link.client.isConnected());
}

void TestFtpClient::silentOrAbsentServer()
{
    // A server that takes the connection but never greets: the reply time-out.
    QTcpServer mute;
    // Port 0 lets the system pick a free port; `QTcpServer` accepts connections but never writes,
    // so no greeting ever arrives.
    QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
    FtpClient client;
    client.setTimeouts(2000, 500, 500);
    client.setLogin(QStringLiteral("127.0.0.1"), mute.serverPort(), QStringLiteral("u"), QStringLiteral("p"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!client.connectToHost());
    // The 3000 ms bound shows that one of the configured time-outs ended the wait.
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY2(client.errorString().contains(QStringLiteral("не ответил")), qPrintable(client.errorString()));
    QVERIFY(!client.isConnected());

    // Nobody listens: the socket's own message.
    const quint16 closed = mute.serverPort();
    mute.close();
    client.setLogin(QStringLiteral("127.0.0.1"), closed, QStringLiteral("u"), QStringLiteral("p"));
    QVERIFY(!client.connectToHost());
    QVERIFY(!client.errorString().isEmpty());
    // Calls without a connection fail at once.
    QVERIFY(!client.changeDirectory(QStringLiteral("x")));
    QVERIFY(!client.errorString().isEmpty());
}

void TestFtpClient::serverClosesAfter421()
{
    QFETCH(FtpTestServer::Kind, kind);
    FtpServerOptions options;
    // The server drops clients idle for one second with a 421 reply.
    options.idleSeconds = 1;
    Link link(kind, options);
    QVERIFY(link.start());
    QVERIFY(link.login());
    // Unasked, between calls: the line reaches the log, the connection ends.
    QTRY_VERIFY_WITH_TIMEOUT(!link.client.isConnected(), 10000);
    const QList<QByteArray> received = link.lines(FtpClient::LogKind::Received);
    // The 421 was logged as the last received line.
    QVERIFY2(received.last().startsWith("421"), received.last().constData());
    QVERIFY(!link.client.changeDirectory(QStringLiteral("x")));
    // And it connects again.
    QVERIFY2(link.client.connectToHost(), qPrintable(link.client.errorString()));
}

void TestFtpClient::serverStopped()
{
    QFETCH(FtpTestServer::Kind, kind);
    Link link(kind);
    QVERIFY(link.start());
    QVERIFY(link.login());
    // Stopping the server closes the control connection; the client sees that only while the event
    // loop runs in the wait below.
    link.server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!link.client.isConnected(), 5000);
    // Once disconnected, a command fails, and reconnecting fails because nothing listens any more.
    QVERIFY(!link.client.setTransferType(FtpClient::TransferType::Binary));
    QVERIFY(!link.client.connectToHost());
}

QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftp_client.moc"
