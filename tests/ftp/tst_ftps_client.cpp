// FTP with TLS against real servers on 127.0.0.1: vsftpd (which demands that
// data connections resume the control connection's session) and pyftpdlib's
// TLS handler, both with certificates the test makes.
#include "FtpTestServer.h"
#include "TestServers.h"
#include "TransferLog.h"

#include "ftp/FtpClient.h"
#include "ftp/KnownHosts.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Mixes CRLF line ends with bytes above 0x7F, so any line-end conversion or text-mode transfer
// would break the byte-for-byte comparisons made with it.
const QByteArray kSip = "[100]\r\ncontext=office\r\nsecret=\xcf\xf0\xee\r\n\x00\xff\n\r";

// The inherited members used below (server, client, asked, trust, login, sentAt, contains) come
// from ServerLink; this link only adds the switch to TLS.
struct TlsLink : ServerLink<FtpTestServer, FtpClient> {
    TlsLink(FtpTestServer::Kind kind, const FtpServerOptions &options, const QString &knownHosts)
        : ServerLink(kind, options, knownHosts)
    {
        // Set in the constructor so that every login through this link, including the second one
        // in a test, starts with AUTH TLS.
        client.setTls(true);
    }
};

// Gives the base64 SHA-256 of the DER form of the first certificate in the folder's cert.pem,
// which is the form the trust question and the x509-sha256 known-hosts line carry; if no
// certificate parses it returns an empty array, so the comparisons that use it fail.
QByteArray certificateHash(const QString &folder)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(folder + QStringLiteral("/cert.pem"));
    return certs.isEmpty() ? QByteArray()
                           : QCryptographicHash::hash(certs.first().toDer(), QCryptographicHash::Sha256).toBase64();
}

} // namespace

class TestFtpsClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each test gets a fresh WorkDir, so known_hosts and local files never carry over from one
    // test to the next.
    void init() { m_dir = new WorkDir; }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
        // authoritySignedTrustedWithoutAsking replaces the process-wide default TLS configuration;
        // restoring it here keeps its authority from being trusted in later tests.
        QSslConfiguration::setDefaultConfiguration(m_default);
    }

    void trustOnFirstUseAndTransfers_data();
    void trustOnFirstUseAndTransfers();
    void declinedTrustSendsNothing();
    void changedCertificateRefused();
    void refusedTlsStops_data() { FtpTestServer::addServerColumn(); }
    void refusedTlsStops();
    void authoritySignedTrustedWithoutAsking();
    void serverGoneIsSeen_data() { FtpTestServer::addServerColumn(); }
    void serverGoneIsSeen();

private:
    QString knownHosts() const { return m_dir->file(QStringLiteral("known_hosts")); }
    // Sets only the folder the server takes its certificate from; a default FtpServerOptions
    // without a folder gives a server without TLS, which refusedTlsStops relies on.
    FtpServerOptions tls(const QTemporaryDir &folder) const
    {
        FtpServerOptions options;
        options.tlsFolder = folder.path();
        return options;
    }

    WorkDir *m_dir = nullptr;
    QTemporaryDir m_selfSigned;
    QTemporaryDir m_authority;
    QTemporaryDir m_signed;
    QTemporaryDir m_signedForOtherName;
    QSslConfiguration m_default;
};

void TestFtpsClient::initTestCase()
{
    // Captured before any test changes the default, so cleanup can always go back to it.
    m_default = QSslConfiguration::defaultConfiguration();
    QString error;
    // Each list is kind, folder, name and an optional authority folder; the && chain stops at the
    // first failure, so error holds that failure's text.
    QVERIFY2(TestServers::makeKeys({ QStringLiteral("cert"), m_selfSigned.path(), QStringLiteral("127.0.0.1") }, &error)
            && TestServers::makeKeys({ QStringLiteral("ca"), m_authority.path() }, &error)
            && TestServers::makeKeys(
                { QStringLiteral("cert"), m_signed.path(), QStringLiteral("127.0.0.1"), m_authority.path() }, &error)
            && TestServers::makeKeys({ QStringLiteral("cert"), m_signedForOtherName.path(),
                                         QStringLiteral("pbx.example.org"), m_authority.path() },
                &error),
        qPrintable(error));
}

void TestFtpsClient::trustOnFirstUseAndTransfers_data()
{
    QTest::addColumn<FtpTestServer::Kind>("kind");
    QTest::addColumn<QString>("active");
    // The "active" value goes to the server; under "refuse" the server turns down active mode, so
    // the client has to end up passive, which the isPassive check further down compares against.
    QTest::newRow("vsftpd") << FtpTestServer::Kind::Vsftpd << QStringLiteral("normal");
    QTest::newRow("pyftpdlib") << FtpTestServer::Kind::Pyftpdlib << QStringLiteral("normal");
    QTest::newRow("pyftpdlib, passive") << FtpTestServer::Kind::Pyftpdlib << QStringLiteral("refuse");
}

void TestFtpsClient::trustOnFirstUseAndTransfers()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(QString, active);
    FtpServerOptions options = tls(m_selfSigned);
    options.active = active;
    TlsLink link(kind, options, knownHosts());
    QVERIFY(link.start());
    link.server.putFile(QStringLiteral("sip.conf"), kSip);
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));

    // Asked once, with the certificate's own fingerprint, before the login.
    QCOMPARE(link.asked.size(), 1);
    QCOMPARE(link.asked.first().kind, ServerIdentity::Kind::TlsCertificate);
    // The question must carry the very certificate the server presents, not some other hash.
    QCOMPARE(link.asked.first().key, certificateHash(m_selfSigned.path()));
    // The details must say the certificate is self-signed.
    QVERIFY(link.asked.first().details.join(QLatin1Char('\n')).contains(QStringLiteral("самоподписанный")));
    // sentAt gives -1 for a command never sent, so presence is checked before the order: AUTH TLS,
    // then USER, then PBSZ 0 and PROT P.
    QVERIFY(link.sentAt("AUTH TLS") >= 0);
    QVERIFY(link.sentAt("AUTH TLS") < link.sentAt("USER"));
    QVERIFY(link.sentAt("USER") < link.sentAt("PBSZ 0"));
    QVERIFY(link.sentAt("PBSZ 0") < link.sentAt("PROT P"));
    // The password bytes must not show up anywhere in what the link recorded.
    QVERIFY(!link.contains(link.server.password().toUtf8()));
    QCOMPARE(TestFiles::read(knownHosts()),
        KnownHosts::hostName(QStringLiteral("127.0.0.1"), link.server.port(), 21) + " x509-sha256 "
            + certificateHash(m_selfSigned.path()) + "\n");

    // Both ways over encrypted data connections, byte for byte.
    QList<FtpEntry> entries;
    QVERIFY2(link.client.listFiles(&entries), qPrintable(link.client.errorString()));
    QCOMPARE(entries.size(), 1);
    QVERIFY2(link.client.download(QStringLiteral("sip.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), kSip);
    // Three MiB plus the payload makes the upload span many writes and end with the non-ASCII
    // tail.
    const QByteArray big = QByteArray(3 * 1024 * 1024, 'x') + kSip;
    TestFiles::write(QStringLiteral("big.conf"), big);
    QVERIFY2(link.client.upload(QStringLiteral("big.conf"), QStringLiteral("sip.conf")),
        qPrintable(link.client.errorString()));
    QCOMPARE(link.server.file(QStringLiteral("sip.conf")), big);
    // Only the "refuse" row may leave the client passive.
    QCOMPARE(link.client.isPassive(), active != QStringLiteral("normal"));
    link.client.disconnectFromHost();

    // The second time the server is known: no question.
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    // The question count stays at one because the second login finds the certificate in
    // known_hosts.
    QCOMPARE(link.asked.size(), 1);
    QVERIFY(link.client.download(QStringLiteral("sip.conf"), QStringLiteral("again.conf")));
    QCOMPARE(TestFiles::read(QStringLiteral("again.conf")), big);
}

void TestFtpsClient::declinedTrustSendsNothing()
{
    // A self-signed certificate with nothing recorded forces the question, which this link answers
    // with no.
    TlsLink link(FtpTestServer::Kind::Vsftpd, tls(m_selfSigned), knownHosts());
    link.trust = false;
    QVERIFY(link.start());
    QVERIFY(!link.login());
    QCOMPARE(link.asked.size(), 1);
    QVERIFY2(link.client.errorString().contains(QStringLiteral("не признан доверенным")),
        qPrintable(link.client.errorString()));
    // Declining is the user's choice and does not count as a security failure, unlike a changed
    // certificate.
    QVERIFY(!link.client.securityFailure());
    // Credentials are never sent, nothing is recorded, and the connection is closed.
    QCOMPARE(link.sentAt("USER"), -1);
    QVERIFY(!QFile::exists(knownHosts()));
    QVERIFY(!link.client.isConnected());
}

void TestFtpsClient::changedCertificateRefused()
{
    TlsLink link(FtpTestServer::Kind::Pyftpdlib, tls(m_selfSigned), knownHosts());
    QVERIFY(link.start());
    // The server showed another certificate before.
    const QByteArray earlier = "# servers\n"
        + KnownHosts::hostName(QStringLiteral("127.0.0.1"), link.server.port(), 21) + " x509-sha256 "
        + certificateHash(m_signed.path()) + "\n";
    TestFiles::write(knownHosts(), earlier);
    QVERIFY(!link.login());
    QVERIFY(link.asked.isEmpty());
    QVERIFY(link.client.securityFailure());
    const QString error = link.client.errorString();
    QVERIFY2(error.startsWith(QStringLiteral("ВНИМАНИЕ!")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("строку 2 из файла ") + knownHosts()), qPrintable(error));
    QCOMPARE(link.sentAt("USER"), -1);
    // A refusal leaves the recorded entry as it was.
    QCOMPARE(TestFiles::read(knownHosts()), earlier);
}

void TestFtpsClient::refusedTlsStops()
{
    QFETCH(FtpTestServer::Kind, kind);
    // No TLS folder: the server cannot take AUTH TLS.
    TlsLink link(kind, FtpServerOptions(), knownHosts());
    QVERIFY(link.start());
    QVERIFY(!link.login());
    // A server that refuses encryption counts as a security failure, and the message names AUTH
    // TLS.
    QVERIFY(link.client.securityFailure());
    QVERIFY2(link.client.errorString().contains(QStringLiteral("AUTH TLS")), qPrintable(link.client.errorString()));
    // Never a quiet fall-back to clear text.
    QCOMPARE(link.sentAt("USER"), -1);
    // The client ends disconnected rather than going on without encryption.
    QVERIFY(!link.client.isConnected());
}

void TestFtpsClient::authoritySignedTrustedWithoutAsking()
{
    // The authority goes into a copy of the default configuration, which is then made the process
    // default so the client's verification accepts m_signed; cleanup puts the old default back.
    QSslConfiguration withAuthority = m_default;
    withAuthority.addCaCertificates(m_authority.path() + QStringLiteral("/ca.pem"));
    QSslConfiguration::setDefaultConfiguration(withAuthority);

    TlsLink vouched(FtpTestServer::Kind::Pyftpdlib, tls(m_signed), knownHosts());
    QVERIFY(vouched.start());
    QVERIFY2(vouched.login(), qPrintable(vouched.client.errorString()));
    // A certificate the system trust accepts needs no question and leaves known_hosts unwritten.
    QVERIFY(vouched.asked.isEmpty());
    QVERIFY(!QFile::exists(knownHosts()));
    QList<FtpEntry> entries;
    QVERIFY2(vouched.client.listFiles(&entries), qPrintable(vouched.client.errorString()));

    // Signed, but for another name: the user decides.
    TlsLink elsewhere(FtpTestServer::Kind::Pyftpdlib, tls(m_signedForOtherName), knownHosts());
    elsewhere.trust = false;
    QVERIFY(elsewhere.start());
    QVERIFY(!elsewhere.login());
    QCOMPARE(elsewhere.asked.size(), 1);
    // The details must explain that the certificate belongs to another name.
    QVERIFY(elsewhere.asked.first().details.join(QLatin1Char('\n')).contains(QStringLiteral("другого имени")));
}

// As the watch looks: the encrypted control connection's end, without a call.
void TestFtpsClient::serverGoneIsSeen()
{
    QFETCH(FtpTestServer::Kind, kind);
    TlsLink link(kind, tls(m_selfSigned), knownHosts());
    QVERIFY(link.start());
    QVERIFY2(link.login(), qPrintable(link.client.errorString()));
    // After the stop, the client is only given the event loop, not a call.
    link.server.stop();
    // Polls for up to 5000 ms while processing events, so the client has to notice that the TLS
    // control connection closed from socket events alone.
    QTRY_VERIFY_WITH_TIMEOUT(!link.client.isConnected(), 5000);
    QList<FtpEntry> entries;
    // Once the loss is seen, later commands fail instead of hanging.
    QVERIFY(!link.client.listFiles(&entries));
}

// A QCoreApplication is enough here, since no widget is created.
QTEST_GUILESS_MAIN(TestFtpsClient)
#include "tst_ftps_client.moc"
