// The known hosts file: matching OpenSSH's format, the verdicts of trust on
// first use, and the fingerprints as ssh-keygen shows them.
#include "ftp/KnownHosts.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtTest>

namespace {

// Two distinct ed25519 key blobs, used only so that matching and differing lines can be told
// apart.
const QByteArray kKey = "AAAAC3NzaC1lZDI1NTE5AAAAIHhkovLK/W4GFbuOrXo2ocn+qNDZnp4IQyESxS1CHHWS";
const QByteArray kOtherKey = "AAAAC3NzaC1lZDI1NTE5AAAAIB6tKsKEXr1U0tGG39n8+b9Dxfv0Xqfv0A0FhOjHSrU7";

// Fills host, port, type and key; the key type and key default to ssh-ed25519 and kKey.
ServerIdentity sshKey(const QString &host, quint16 port, const QByteArray &type = "ssh-ed25519",
    const QByteArray &key = kKey)
{
    ServerIdentity id;
    id.host = host;
    id.port = port;
    id.keyType = type;
    id.key = key;
    return id;
}

ServerIdentity certificate(quint16 port, const QByteArray &hash)
{
    ServerIdentity id;
    id.kind = ServerIdentity::Kind::TlsCertificate;
    id.host = QStringLiteral("127.0.0.1");
    id.port = port;
    id.keyType = ServerIdentity::kCertificateType;
    id.key = hash;
    return id;
}

} // namespace

// Both types must be registered metatypes to serve as QTest data columns and for QFETCH.
Q_DECLARE_METATYPE(KnownHosts::Status)
Q_DECLARE_METATYPE(ServerIdentity)

class TestKnownHosts : public QObject
{
    Q_OBJECT

private slots:
    void hostPatterns_data();
    void hostPatterns();
    void verdicts_data();
    void verdicts();
    void fingerprints();
    void addedLineIsFound();
};

void TestKnownHosts::hostPatterns_data()
{
    QTest::addColumn<QByteArray>("patterns");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("plain") << QByteArray("pbx.example.org") << QByteArray("pbx.example.org") << true;
    // Host names match regardless of letter case.
    QTest::newRow("letter case") << QByteArray("PBX.Example.org") << QByteArray("pbx.example.org") << true;
    QTest::newRow("other host") << QByteArray("pbx.example.org") << QByteArray("pbx2.example.org") << false;
    // A comma-separated list matches if any one of its entries matches.
    QTest::newRow("list") << QByteArray("pbx,10.0.0.5") << QByteArray("10.0.0.5") << true;
    // A bracketed host:port must match both host and port exactly.
    QTest::newRow("port form") << QByteArray("[10.0.0.5]:2222") << QByteArray("[10.0.0.5]:2222") << true;
    QTest::newRow("port differs") << QByteArray("[10.0.0.5]:2222") << QByteArray("[10.0.0.5]:2200") << false;
    // A bare name stands for port 22 only, so it does not match the bracketed form of another
    // port.
    QTest::newRow("bare name is port 22 only") << QByteArray("10.0.0.5") << QByteArray("[10.0.0.5]:2222") << false;
    QTest::newRow("star") << QByteArray("*.example.org") << QByteArray("pbx.example.org") << true;
    // "?" stands for exactly one character, "*" for any run of characters.
    QTest::newRow("question mark") << QByteArray("pbx?.example.org") << QByteArray("pbx2.example.org") << true;
    // A negated entry that matches overrides a positive match in the same list.
    QTest::newRow("negated wins") << QByteArray("*.example.org,!pbx.example.org") << QByteArray("pbx.example.org")
                                  << false;
    // A hashed entry matches only the exact name it was made from: it matches the bracketed form
    // but not the bare name.
    QTest::newRow("hashed") << QByteArray("|1|ak9fbN7INmhLNABV99E5Kk2CTac=|ooLv44BXhBxFDUgA8i82AWoq3aI=")
                            << QByteArray("[127.0.0.1]:2222") << true;
    QTest::newRow("hashed other") << QByteArray("|1|ak9fbN7INmhLNABV99E5Kk2CTac=|ooLv44BXhBxFDUgA8i82AWoq3aI=")
                                  << QByteArray("127.0.0.1") << false;
}

void TestKnownHosts::hostPatterns()
{
    QFETCH(QByteArray, patterns);
    QFETCH(QByteArray, name);
    QFETCH(bool, matches);
    QCOMPARE(KnownHosts::hostMatches(patterns, name), matches);
}

void TestKnownHosts::verdicts_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<ServerIdentity>("identity");
    QTest::addColumn<KnownHosts::Status>("status");
    // The 1-based number of the line that decided the verdict, or 0 when no line applies.
    QTest::addColumn<int>("line");

    const ServerIdentity onPort = sshKey(QStringLiteral("127.0.0.1"), 2222);
    const QByteArray recorded = "[127.0.0.1]:2222 ssh-ed25519 " + kKey;
    QTest::newRow("empty file") << QList<QByteArray>() << onPort << KnownHosts::Status::Unknown << 0;
    QTest::newRow("same key") << QList<QByteArray> { "# comment", "", recorded } << onPort
                              << KnownHosts::Status::Known << 3;
    QTest::newRow("same key, comment after") << QList<QByteArray> { recorded + " root@pbx" } << onPort
                                             << KnownHosts::Status::Known << 1;
    QTest::newRow("other key") << QList<QByteArray> { "[127.0.0.1]:2222 ssh-ed25519 " + kOtherKey } << onPort
                               << KnownHosts::Status::Changed << 1;
    // A different key type recorded for the same host and port is treated as a changed key, not as
    // an unknown one.
    QTest::newRow("other key type counts as changed")
        << QList<QByteArray> { "[127.0.0.1]:2222 ecdsa-sha2-nistp256 AAAAE2VjZHNh" } << onPort
        << KnownHosts::Status::Changed << 1;
    QTest::newRow("other port is another server") << QList<QByteArray> { "127.0.0.1 ssh-ed25519 " + kOtherKey }
                                                  << onPort << KnownHosts::Status::Unknown << 0;
    // A matching key on any line wins over another key type on an earlier line, and the verdict
    // names the matching line, 2.
    QTest::newRow("one of two keys") << QList<QByteArray> { "[127.0.0.1]:2222 ssh-rsa AAAAB3Nza", recorded }
                                     << onPort << KnownHosts::Status::Known << 2;
    QTest::newRow("revoked") << QList<QByteArray> { recorded, "@revoked * ssh-ed25519 " + kKey } << onPort
                             << KnownHosts::Status::Revoked << 2;
    // @cert-authority lines are skipped altogether.
    QTest::newRow("cert-authority skipped") << QList<QByteArray> { "@cert-authority * ssh-ed25519 " + kOtherKey }
                                            << onPort << KnownHosts::Status::Unknown << 0;
    // Identity host "PBX" on port 22 matches the bare, lower-case "pbx".
    QTest::newRow("host name, default port") << QList<QByteArray> { "pbx ssh-ed25519 " + kKey }
                                             << sshKey(QStringLiteral("PBX"), 22) << KnownHosts::Status::Known << 1;
    // x509-sha256 lines are not checked against SSH identities, and SSH key lines are not checked
    // against certificates (see "an SSH key is not a certificate").
    QTest::newRow("a certificate is not an SSH key")
        << QList<QByteArray> { "[127.0.0.1]:2222 x509-sha256 " + kOtherKey } << onPort
        << KnownHosts::Status::Unknown << 0;
    const ServerIdentity tls = certificate(2121, "c2FtZQ==");
    QTest::newRow("certificate known") << QList<QByteArray> { "[127.0.0.1]:2121 x509-sha256 c2FtZQ==" } << tls
                                       << KnownHosts::Status::Known << 1;
    QTest::newRow("certificate changed") << QList<QByteArray> { "[127.0.0.1]:2121 x509-sha256 b3RoZXI=" } << tls
                                         << KnownHosts::Status::Changed << 1;
    QTest::newRow("an SSH key is not a certificate") << QList<QByteArray> { "[127.0.0.1]:2121 ssh-ed25519 " + kKey }
                                                     << tls << KnownHosts::Status::Unknown << 0;
    // For certificates the bare name stands for port 21, FTP's port, not 22.
    QTest::newRow("certificate on FTP's port") << QList<QByteArray> { "127.0.0.1 x509-sha256 c2FtZQ==" }
                                               << certificate(21, "c2FtZQ==") << KnownHosts::Status::Known << 1;
}

void TestKnownHosts::verdicts()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(ServerIdentity, identity);
    QFETCH(KnownHosts::Status, status);
    QFETCH(int, line);
    // judge works on lines already read, so it can be tested without a file.
    const KnownHosts::Verdict verdict = KnownHosts::judge(lines, identity);
    QCOMPARE(verdict.status, status);
    QCOMPARE(verdict.line, line);
}

void TestKnownHosts::fingerprints()
{
    // As "ssh-keygen -lf" shows this key.
    QCOMPARE(ServerTrust::fingerprint("ssh-ed25519", kKey),
        QStringLiteral("SHA256:pkEC3aYNyCemiY7UyP9hFW8IPtqLlexoHwiLZFYUIOo"));
    // The certificate key is already a hash; its fingerprint is those bytes as upper-case hex
    // pairs joined by colons, so 0a ff 10 becomes "SHA256:0A:FF:10".
    QCOMPARE(ServerTrust::fingerprint(ServerIdentity::kCertificateType, QByteArray::fromHex("0aff10").toBase64()),
        QStringLiteral("SHA256:0A:FF:10"));
}

void TestKnownHosts::addedLineIsFound()
{
    WorkDir dir;
    const QString path = dir.file(QStringLiteral("config/Vestaro/known_hosts"));
    QString error;
    // A file someone edited by hand, without a last line end.
    QDir().mkpath(dir.file(QStringLiteral("config/Vestaro")));
    // The file ends without a newline, so add must write one before its own line, otherwise the
    // two entries would run into one line.
    TestFiles::write(path, "pbx ssh-rsa AAAAB3Nza");
    const ServerIdentity id = sshKey(QStringLiteral("127.0.0.1"), 2222);
    QVERIFY2(KnownHosts::add(path, id, &error), qPrintable(error));
    // The earlier line is kept as it was, and the new one is written in the bracketed form for
    // port 2222.
    QCOMPARE(TestFiles::read(path), "pbx ssh-rsa AAAAB3Nza\n[127.0.0.1]:2222 ssh-ed25519 " + kKey + "\n");
    QList<QByteArray> lines;
    QVERIFY(KnownHosts::read(path, &lines, &error));
    QCOMPARE(KnownHosts::judge(lines, id).status, KnownHosts::Status::Known);
    // keyTypes lists only the types recorded for this host and port; the "pbx" line belongs to
    // another host and is left out.
    QCOMPARE(KnownHosts::keyTypes(lines, QStringLiteral("127.0.0.1"), 2222), QList<QByteArray> { "ssh-ed25519" });

    // A new folder is the user's alone.
    const QString fresh = dir.file(QStringLiteral("new/Vestaro/known_hosts"));
    // The folders on this path don't exist yet; add creates them.
    QVERIFY2(KnownHosts::add(fresh, id, &error), qPrintable(error));
    // Group read, other read and other execute must all be cleared on the folder that add created.
    QCOMPARE(QFile::permissions(dir.file(QStringLiteral("new/Vestaro")))
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
        QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TestKnownHosts)
#include "tst_known_hosts.moc"
