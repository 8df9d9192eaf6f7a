/*
 * Tests the code that predicts what Asterisk will report for configured numbers and dialplan
 * contexts, and the comparison of that prediction with a scripted AMI server. The first slots are
 * pure: caller IDs and codec lists as chan_sip and PJSIP print them, peer fields built from
 * [general] plus the peer's lines, and dialplan text parsed into context entries. The later slots
 * go through Bench, which chains AmiSession, ExchangeClient and VerifyRun over a FakeAmiServer.
 * Each of them sets what the server runs, logs in, and then verifies a request.
 */
#include "VerifyFixture.h"

#include "verify/ExchangeClient.h"
#include "verify/ExchangeForm.h"
#include "verify/Expected.h"
#include "verify/VerifyRun.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using ExchangeForm::Driver;
using Verify::Difference;

class tst_verify : public QObject
{
    Q_OBJECT

private slots:
    void callerId_data();
    void callerId();
    void codecs_data();
    void codecs();
    void chanSipDefaults();
    void dialplanEntries_data();
    void dialplanEntries();

    void notReloadedThenReloaded();
    void unknownNumberAndContext();
    void pjsipObjects();
    void manyInFlight();
};

// Each row gives the input, then the chan_sip form, then the PJSIP form. chan_sip always prints a
// quoted name and a bracketed number, so a lone number gets "" and a lone name gets <>. PJSIP
// prints only the part that is present, and "<unknown>" when the input is empty. Digits in quotes
// stay a name. A bare number loses blanks, brackets and dashes, so "8 (495) 123-45-67" becomes
// 84951234567.
void tst_verify::callerId_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("chanSip");
    QTest::addColumn<QByteArray>("pjsip");
    QTest::newRow("quoted name and number") << QByteArray("\"Ivan Petrov\" <101>")
                                            << QByteArray("\"Ivan Petrov\" <101>")
                                            << QByteArray("\"Ivan Petrov\" <101>");
    QTest::newRow("bare name and number") << QByteArray("Ivan <101>") << QByteArray("\"Ivan\" <101>")
                                          << QByteArray("\"Ivan\" <101>");
    QTest::newRow("number alone, dashes dropped") << QByteArray("8 (495) 123-45-67") << QByteArray("\"\" <84951234567>")
                                                  << QByteArray("84951234567");
    QTest::newRow("name alone") << QByteArray("Reception") << QByteArray("\"Reception\" <>") << QByteArray("Reception");
    QTest::newRow("quoted digits are a name") << QByteArray("\"101\"") << QByteArray("\"101\" <>") << QByteArray("101");
    QTest::newRow("quote inside the name") << QByteArray("\"A \\\"B\\\"\" <7>") << QByteArray("\"A \\\"B\\\"\" <7>")
                                           << QByteArray("\"A \\\"B\\\"\" <7>");
    QTest::newRow("empty") << QByteArray("") << QByteArray("\"\" <>") << QByteArray("<unknown>");
}

void tst_verify::callerId()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, chanSip);
    QFETCH(QByteArray, pjsip);
    QCOMPARE(ExchangeForm::callerId(value, Driver::ChanSip), chanSip);
    QCOMPARE(ExchangeForm::callerId(value, Driver::Pjsip), pjsip);
}

// start is the list the peer begins from. Example: from the chan_sip default (ulaw|alaw|gsm|h263),
// "+ulaw" changes nothing because ulaw is already there, while "+g729" is added at the end. An
// empty printed value means codecs returns nullopt, as it does for "+all".
void tst_verify::codecs_data()
{
    QTest::addColumn<QList<QByteArray>>("start");
    QTest::addColumn<QList<QByteArray>>("lines"); // "+x" allow, "-x" disallow
    QTest::addColumn<QByteArray>("printed");      // empty: cannot be known
    const QList<QByteArray> sip = ExchangeForm::chanSipDefaultCodecs();
    QTest::newRow("nothing said") << sip << QList<QByteArray>() << QByteArray("(ulaw|alaw|gsm|h263)");
    QTest::newRow("disallow all, allow two") << sip << QList<QByteArray>{"-all", "+alaw,ulaw"}
                                             << QByteArray("(alaw|ulaw)");
    QTest::newRow("known codec keeps its place") << sip << QList<QByteArray>{"+ulaw", "+g729"}
                                                 << QByteArray("(ulaw|alaw|gsm|h263|g729)");
    // Blanks, upper case and a ":20" framing suffix are all removed before the names are matched.
    QTest::newRow("framing, case, blanks") << QList<QByteArray>() << QList<QByteArray>{"+ ULAW:20 , alaw"}
                                           << QByteArray("(ulaw|alaw)");
    // '|' separates codecs like ',' does, and a '!' name removes a codec, so alaw is added and
    // then dropped again.
    QTest::newRow("bang and bar") << QList<QByteArray>() << QList<QByteArray>{"+ulaw|alaw|!alaw"}
                                  << QByteArray("(ulaw)");
    // Disallowing everything from an empty start prints "(nothing)", not "()".
    QTest::newRow("empty list") << QList<QByteArray>() << QList<QByteArray>{"-all"} << QByteArray("(nothing)");
    QTest::newRow("allow all is unknown") << sip << QList<QByteArray>{"+all"} << QByteArray();
}

void tst_verify::codecs()
{
    QFETCH(QList<QByteArray>, start);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, printed);
    QList<ExchangeForm::CodecLine> codecLines;
    for (const QByteArray &line : lines)
        codecLines.append({line.startsWith('+'), line.mid(1)});
    // value_or turns nullopt into an empty array, so the unknown row compares equal to its empty
    // printed column.
    QCOMPARE(ExchangeForm::codecs(start, codecLines).value_or(QByteArray()), printed);
}

void tst_verify::chanSipDefaults()
{
    // [general] gives the defaults a peer starts from; the peer's own lines win.
    const Verify::Variables general{{{"context", "incoming"}, {"disallow", "all"}, {"allow", "alaw"}}};
    // With no peer lines, context and codecs come from general. Without host or secret, Dynamic
    // and SecretExist are N, and Callerid takes the empty chan_sip form.
    const Verify::ExpectedNumber plain = Verify::chanSipPeer("101", {}, general);
    QCOMPARE(plain.fields, (Verify::Fields{{"Context", "incoming"}, {"Callerid", "\"\" <>"}, {"Codecs", "(alaw)"},
                                           {"Dynamic", "N"}, {"SecretExist", "N"}}));
    // context appears twice and the later "office" wins. allow=ulaw adds to general's (alaw)
    // instead of replacing it, and "Dynamic" with a capital still counts as dynamic.
    const Verify::Variables peer{{{"host", "Dynamic"}, {"secret", "x"}, {"context", "a"}, {"context", "office"},
                                  {"allow", "ulaw"}, {"callerid", "Ivan <101>"}}};
    QCOMPARE(Verify::chanSipPeer("101", peer, general).fields,
             (Verify::Fields{{"Context", "office"}, {"Callerid", "\"Ivan\" <101>"}, {"Codecs", "(alaw|ulaw)"},
                             {"Dynamic", "Y"}, {"SecretExist", "Y"}}));
}

void tst_verify::dialplanEntries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("entries"); // "context:entry entry;context:..."
    // Worked: "n" after priority 1 gives 2. "same" reuses extension 100. hint is kept as its own
    // entry. "1-01 " becomes 101 once the dash and blank are dropped, and the text after ';' is
    // ignored.
    QTest::newRow("numbers, n, same, hint")
        << QByteArray("[office]\nexten => 100,1,Answer()\n same => n,Dial(SIP/100)\nexten => 100,hint,SIP/100\n"
                      "exten => 1-01 ,1,NoOp ; comment\n")
        << QByteArray("office:100,1 100,2 100,hint 101,1");
    // The label start sits on priority 1, so "start+5" resolves to 1 + 5 = 6.
    QTest::newRow("labels and offsets") << QByteArray("[c]\nexten => s,1(start),NoOp\nexten => s,n,NoOp\n"
                                                      "exten => s,start+5,NoOp\n")
                                        << QByteArray("c:s,1 s,2 s,6");
    // The (!) section is a template and is not listed itself. [a](t) receives t's 1,1 ahead of its
    // own 2,1.
    QTest::newRow("templates, general and globals are no contexts; a template's lines are copied")
        << QByteArray("[general]\nstatic=yes\n[globals]\nX=1\n[t](!)\nexten => 1,1,NoOp\n[a](t)\nexten => 2,1,NoOp\n")
        << QByteArray("a:1,1 2,1");
    // The second [a] adds to the first. [b] has no entries, so it prints as "b:".
    QTest::newRow("a context in two sections is one")
        << QByteArray("[a]\nexten => 1,1,NoOp\n[b]\n[a]\nexten => 1,2,NoOp\n") << QByteArray("a:1,1 1,2;b:");
    // Lines between ";--" and "--;" are skipped, so only the entry after the block is kept.
    QTest::newRow("block comment") << QByteArray("[a]\n;--\nexten => 1,1,NoOp\n--;\nexten => 2,1,NoOp\n")
                                   << QByteArray("a:2,1");
}

void tst_verify::dialplanEntries()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, entries);
    QByteArrayList got;
    // Each context becomes "name:entries" with entries joined by spaces, and contexts are joined
    // by ';' to match the row's string.
    for (const Verify::ExpectedContext &c : Verify::dialplanContexts(file))
        got.append(c.name + ':' + c.entries.join(' '));
    QCOMPARE(got.join(';'), entries);
}

namespace {

// The scripted server with one logged-in session and a run over it.
struct Bench {
    // client keeps a pointer to session and run keeps a pointer to client. Declaring them in this
    // order builds each after what it points to and destroys it first.
    FakeAmiServer server;
    AmiSession session;
    ExchangeClient client{&session};
    VerifyRun run{&client};

    // Starts the run, then turns the event loop in 5 ms steps until finished arrives or 20 s have
    // passed. If it times out, the result is a default-constructed VerifyResult.
    VerifyResult verify(const VerifyRequest &request)
    {
        std::optional<VerifyResult> result;
        // The connection's context is scope. When scope is destroyed at return, the lambda that
        // writes to the local result is disconnected, so a late finished cannot reach it.
        QObject scope;
        QObject::connect(&run, &VerifyRun::finished, &scope, [&result](const VerifyResult &r) { result = r; });
        run.start(request);
        QElapsedTimer clock;
        clock.start();
        while (!result && clock.elapsed() < 20000)
            QTest::qWait(5);
        return result.value_or(VerifyResult());
    }
    void sendCommand(const QByteArray &command) { session.AmiSendCommand(command, AmiSession::kTypedIdRange); }
};

// The expected fields for a dynamic chan_sip peer with a secret, in the given context, with no
// [general] defaults.
Verify::ExpectedNumber sipNumber(const QByteArray &number, const QByteArray &context)
{
    return Verify::chanSipPeer(number, {{{"host", "dynamic"}, {"secret", "s"}, {"context", context}}}, {});
}

} // namespace

void tst_verify::notReloadedThenReloaded()
{
    Bench b;
    FakeAmiServer::Exchange running;
    running.sipPeers = {{"101", sipPeer("office")}, {"102", sipPeer("office")}};
    // setLoaded is what the server reports now. setConfigured is what it takes on after a reload,
    // as the later checks in this test show.
    b.server.setLoaded(running);
    QVERIFY(logIn(&b.session, b.server));

    // The file now says sales for 101; the exchange has not been told.
    FakeAmiServer::Exchange configured = running;
    configured.sipPeers["101"] = sipPeer("sales");
    b.server.setConfigured(configured);
    VerifyRequest request;
    request.numbers = {sipNumber("101", "sales"), sipNumber("102", "office")};
    VerifyResult result = b.verify(request);
    // A Difference reads: number, field, value in the file, value on the exchange.
    QCOMPARE(result.differences, (QList<Difference>{{"101", "Context", "sales", "office"}}));
    QCOMPARE(result.numbersMatching, 1);
    QCOMPARE(result.numbersDiffering, 1);

    // chan_sip answers its reload at once and takes the file later: asked at
    // once it still differs, with polling it matches.
    b.server.setSipReloadDelayMs(1200);
    // The server answers at once but takes on the configured state only after 1200 ms. A run
    // without pollMs compares once and still sees office. With pollMs set to 10000 it keeps asking
    // until both numbers match.
    b.sendCommand("sip reload");
    result = b.verify(request);
    QCOMPARE(result.numbersDiffering, 1);
    request.pollMs = 10000;
    result = b.verify(request);
    QVERIFY(result.matches());
    QCOMPARE(result.numbersMatching, 2);
}

void tst_verify::unknownNumberAndContext()
{
    Bench b;
    FakeAmiServer::Exchange running;
    running.sipPeers = {{"101", sipPeer("office")}};
    running.contexts = {{"office", {"100,1", "100,2"}}};
    b.server.setLoaded(running);
    QVERIFY(logIn(&b.session, b.server));

    VerifyRequest request;
    request.numbers = {sipNumber("101", "office"), sipNumber("199", "office")};
    request.contexts = {{"office", {"100,1", "100,2", "100,3"}}, {"sales", {"200,1"}}};
    const VerifyResult result = b.verify(request);
    // Rows with "есть"/"нет" mark things the exchange lacks: peer 199, entry 100,3 in [office],
    // and the whole [sales] context. That makes two contexts differ.
    QCOMPARE(result.differences, (QList<Difference>{{"199", "номер", "есть", "нет"},
                                                    {"[office]", "100,3", "есть", "нет"},
                                                    {"[sales]", "контекст", "есть", "нет"}}));
    QCOMPARE(result.contextsDiffering, 2);

    // After the dialplan reload the exchange runs what the file says.
    FakeAmiServer::Exchange configured = running;
    configured.contexts = {{"office", {"100,1", "100,2", "100,3"}}, {"sales", {"200,1"}}};
    b.server.setConfigured(configured);
    b.sendCommand("dialplan reload");
    // 199 is removed before the second check because the configured exchange still has no such
    // peer.
    request.numbers.removeLast();
    QVERIFY(b.verify(request).matches());
}

void tst_verify::pjsipObjects()
{
    Bench b;
    FakeAmiServer::Exchange running;
    running.endpoints = {{"101", {{"Context", "office"}, {"Allow", "(ulaw)"}, {"Callerid", "\"Ivan\" <101>"},
                                  {"Aors", "101"}, {"Auth", "101-auth"}}}};
    running.aors = {{"101", {{"MaxContacts", "1"}}}};
    b.server.setLoaded(running);
    QVERIFY(logIn(&b.session, b.server));

    const Verify::Variables endpoint{{{"context", "office"}, {"disallow", "all"}, {"allow", "ulaw"},
                                      {"callerid", "Ivan <101>"}, {"aors", "101"}, {"auth", "101-auth"}}};
    // pjsipEndpoint gets the aor and auth objects that the endpoint names through this lookup. Any
    // other type or name yields nullopt.
    const auto lookup = [](const QByteArray &type, const QByteArray &name) -> std::optional<Verify::Variables> {
        if (type == "aor" && name == "101")
            return Verify::Variables{{{"type", "aor"}, {"max_contacts", "2"}}};
        if (type == "auth" && name == "101-auth")
            return Verify::Variables{{{"type", "auth"}, {"username", "101"}}};
        return std::nullopt;
    };
    VerifyRequest request;
    request.driver = Driver::Pjsip;
    request.numbers = {Verify::pjsipEndpoint("101", endpoint, lookup),
                       Verify::pjsipEndpoint("102", endpoint, lookup)};
    const VerifyResult result = b.verify(request);
    // The aor's max_contacts is 2 in the file but 1 on the exchange. The auth object is missing on
    // the exchange, and so is endpoint 102.
    QCOMPARE(result.differences, (QList<Difference>{{"101", "aor 101 MaxContacts", "2", "1"},
                                                    {"101", "auth 101-auth", "есть", "нет"},
                                                    {"102", "номер", "есть", "нет"}}));
}

void tst_verify::manyInFlight()
{
    Bench b;
    FakeAmiServer::Exchange running;
    VerifyRequest request;
    for (int n = 1000; n < 1200; ++n) {
        running.sipPeers.insert(QByteArray::number(n), sipPeer("office"));
        request.numbers.append(sipNumber(QByteArray::number(n), "office"));
    }
    b.server.setLoaded(running);
    // Each answer is delayed 5 ms so questions pile up. The server should see exactly one question
    // per number, and the most waiting at once must be more than 1 (they overlap) but no more than
    // ExchangeClient::kInFlight.
    b.server.setAnswerDelayMs(5);
    QVERIFY(logIn(&b.session, b.server));
    QVERIFY(b.verify(request).matches());
    QCOMPARE(b.server.questionCount(), 200);
    QVERIFY2(b.server.mostWaiting() > 1 && b.server.mostWaiting() <= ExchangeClient::kInFlight,
             qPrintable(QString::number(b.server.mostWaiting())));
}

// No widgets are used here, so the GUI-less main is enough.
QTEST_GUILESS_MAIN(tst_verify)
#include "tst_verify.moc"
