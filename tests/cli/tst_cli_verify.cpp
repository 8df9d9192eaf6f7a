// vestaro-cli verify against the scripted exchange.
#include "CliRunner.h"
#include "ami/FakeAmiServer.h"
#include "support/TestSupport.h"

namespace {

QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

// 102 takes its context and host from a template.
const QByteArray kSip = "[general]\r\ncontext=default\r\n"
                        "[phone](!)\r\ntype=friend\r\nhost=dynamic\r\ncontext=office\r\n"
                        "[101]\r\ntype=friend\r\nhost=dynamic\r\nsecret=a\r\ncontext=sales\r\n"
                        "[102](phone)\r\nsecret=b\r\n";
// 101's endpoint from a template, its aor allows two contacts in the file;
// 102 is in the file only.
const QByteArray kPjsip = "[ep](!)\r\ntype=endpoint\r\ncontext=office\r\ndisallow=all\r\nallow=ulaw\r\n"
                          "[101](ep)\r\nauth=101-auth\r\naors=101\r\ncallerid=Ivan <101>\r\n"
                          "[101-auth]\r\ntype=auth\r\nusername=101\r\npassword=x\r\n"
                          "[101]\r\ntype=aor\r\nmax_contacts=2\r\n"
                          "[102](ep)\r\n";
// office has exten 100 at priority 1 and, through "same => n", at priority 2, which the fake
// exchange lists as "100,1" and "100,2"; sales exists only in the file.
const QByteArray kDialplan = "[office]\r\nexten => 100,1,Answer()\r\n same => n,Hangup()\r\n"
                             "[sales]\r\nexten => 200,1,NoOp\r\n";

} // namespace

class TestCliVerify : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new work folder for each test function and each row.
    void init() { m_dir = new WorkDir; }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }
    void verify_data();
    void verify();
    void pjsip();

private:
    WorkDir *m_dir = nullptr;
};

// reloadStatus is the status the fake returns for the SIP module reload; out is the exact standard
// output and err a piece of standard error.
void TestCliVerify::verify_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("reloadStatus");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("err");

    // The exchange runs 101 in office and has no context sales; the file moved 101 to sales.
    QTest::newRow("changed, not reloaded") << args({"verify"}) << 0 << 1
                                           << QByteArray("101\tContext\tsales\toffice\n")
                                           << QStringLiteral("Сверка: 1 номер совпадает, 1 расходится");
    // Only 102 is compared and it matches, so the code is 0 and nothing is printed.
    QTest::newRow("one number asked") << args({"verify", "102"}) << 0 << 0 << QByteArray()
                                      << QStringLiteral("Сверка: 1 номер совпадает, 0 расходятся");
    // After the reload the fake serves the configured state, where 101 is in sales, so everything
    // matches. The row passes only if the comparison sees that state, which the fake applies 700
    // ms after answering.
    QTest::newRow("after a reload it matches") << args({"verify", "--reload"}) << 0 << 0 << QByteArray()
                                               << QStringLiteral("Перезагрузка chan_sip.so: успешно");
    // With status 3 the reload fails, the running state stays, and 101's mismatch is printed as it
    // is without a reload.
    QTest::newRow("a failed reload is an error")
        << args({"verify", "--reload"}) << 3 << 1 << QByteArray("101\tContext\tsales\toffice\n")
        << QStringLiteral("Перезагрузка chan_sip.so не выполнена: ошибка (Status 3)");
    // office matches the exchange's two priorities, but sales is in the file and not loaded, which
    // gives one match and one mismatch.
    QTest::newRow("context missing on the exchange")
        << args({"verify", "102", "--dialplan-contexts"}) << 0 << 1 << QByteArray("[sales]\tконтекст\tесть\tнет\n")
        << QStringLiteral("1 контекст совпадает, 1 расходится");
    // 103 is not in the base, so nothing is printed and the code is 1.
    QTest::newRow("number the file lacks") << args({"verify", "103"}) << 0 << 1 << QByteArray()
                                           << QStringLiteral("Номер 103 не существует");
}

void TestCliVerify::verify()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, reloadStatus);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);

    FakeAmiServer server;
    FakeAmiServer::Exchange running;
    // The exchange runs both numbers in office.
    running.sipPeers = {{"101", FakeAmiServer::sipPeer("office")}, {"102", FakeAmiServer::sipPeer("office")}};
    running.contexts = {{"office", {"100,1", "100,2"}}};
    server.setLoaded(running);
    // What the exchange would load from the file on a reload: the same state, except that 101 is
    // in sales.
    FakeAmiServer::Exchange configured = running;
    configured.sipPeers["101"] = FakeAmiServer::sipPeer("sales");
    server.setConfigured(configured);
    server.setReloadStatus(FakeAmiServer::kSipModule, reloadStatus);
    server.setSipReloadDelayMs(700); // chan_sip takes the file after its answer

    TestFiles::write(QStringLiteral("sip.conf"), kSip);
    TestFiles::write(QStringLiteral("extensions.conf"), kDialplan);
    // The AMI client settings point at the fake server's port, with md5 off.
    TestFiles::write(QStringLiteral("amiclient.conf"),
                     "host = 127.0.0.1\r\nport = " + QByteArray::number(server.port()) + "\r\nmd5 = off\r\n");
    CliRunner::Options options;
    // The login comes from the environment and matches the fake server's account.
    options.environment.insert(QStringLiteral("VESTARO_AMI_USER"), QString::fromLatin1(FakeAmiServer::kUser));
    options.environment.insert(QStringLiteral("VESTARO_AMI_SECRET"), QString::fromLatin1(FakeAmiServer::kSecret));
    const CliRunner::Result run = CliRunner::run(
        args({"--sip", "sip.conf", "--dialplan", "extensions.conf"}) + arguments, options);
    // QVERIFY2 so that a wrong code shows standard error.
    QVERIFY2(run.code == code, run.err.constData());
    QCOMPARE(run.out, out);
    QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
}

void TestCliVerify::pjsip()
{
    FakeAmiServer server;
    FakeAmiServer::Exchange running;
    // Allow and Callerid are spelled differently from the file, as "(ulaw)" and a quoted name, yet
    // they are not reported, so these spellings count as equal. Context office comes from template
    // ep in the file.
    running.endpoints = {{"101", {{"Context", "office"}, {"Allow", "(ulaw)"}, {"Callerid", "\"Ivan\" <101>"},
                                  {"Aors", "101"}, {"Auth", "101-auth"}}}};
    // The aor allows one contact on the exchange but two in the file, the only field of 101 that
    // differs.
    running.aors = {{"101", {{"MaxContacts", "1"}}}};
    running.auths = {{"101-auth", {{"Username", "101"}}}};
    server.setLoaded(running);
    TestFiles::write(QStringLiteral("pjsip.conf"), kPjsip);
    TestFiles::write(QStringLiteral("amiclient.conf"),
                     "host = 127.0.0.1\r\nport = " + QByteArray::number(server.port()) + "\r\nmd5 = off\r\n");
    CliRunner::Options options;
    options.environment.insert(QStringLiteral("VESTARO_AMI_USER"), QString::fromLatin1(FakeAmiServer::kUser));
    options.environment.insert(QStringLiteral("VESTARO_AMI_SECRET"), QString::fromLatin1(FakeAmiServer::kSecret));
    const CliRunner::Result run = CliRunner::run(args({"--pjsip", "pjsip.conf", "verify"}), options);
    QVERIFY2(run.code == 1, run.err.constData());
    // 102 is in the file but not among the running endpoints, so it is reported as a missing
    // number.
    QCOMPARE(run.out, QByteArray("101\taor 101 MaxContacts\t2\t1\n102\tномер\tесть\tнет\n"));
    QVERIFY2(QString::fromUtf8(run.err).contains(QStringLiteral("Сверка: 0 номеров совпадают, 2 расходятся")),
             run.err.constData());
}

QTEST_GUILESS_MAIN(TestCliVerify)
#include "tst_cli_verify.moc"
