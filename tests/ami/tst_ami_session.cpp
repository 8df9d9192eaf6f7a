// The manager-interface protocol: wire bytes, line assembly, and the session
// against a local server that answers as the exchange does.
#include "FakeAmiServer.h"

#include "ami/AmiLineAssembler.h"
#include "ami/AmiProtocol.h"
#include "ami/AmiSession.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Builds settings for a session against the given local server: loopback host, the server's
// listening port as decimal text, the server's user, and by default the secret it expects, so a
// wrong password can be passed to make the login fail.
AmiSettings settingsFor(const FakeAmiServer &server, const QByteArray &password = FakeAmiServer::kSecret)
{
    return {"127.0.0.1", QByteArray::number(server.port()), FakeAmiServer::kUser, password};
}

// A session and the server it talks to, with the session's signals recorded.
struct Link {
    // Declared before the session, so the server is built first and destroyed last, after the
    // session has been torn down.
    FakeAmiServer server;
    AmiSession session;
    // The spies attach as the Link is built, so every emission from the first login on is
    // recorded; each one is destroyed before the session it watches.
    QSignalSpy lines{&session, &AmiSession::linesReceived};
    QSignalSpy accepted{&session, &AmiSession::loginAccepted};
    QSignalSpy failed{&session, &AmiSession::loginFailed};
    QSignalSpy lost{&session, &AmiSession::connectionLost};

    // Returns only what AmiLogin returns at once; the outcome arrives later through the accepted
    // or failed spy, so callers wait on those with QTRY.
    bool login(bool md5 = false, const QByteArray &password = FakeAmiServer::kSecret)
    {
        return session.AmiLogin(settingsFor(server, password), md5);
    }
    // Every line the session has handed out so far, in order.
    QList<QByteArray> received() const
    {
        // Each linesReceived emission carries one list as its first argument; joining them in
        // emission order gives the full line sequence, however the bytes were chunked.
        QList<QByteArray> all;
        for (const QList<QVariant> &call : lines)
            all += call.at(0).value<QList<QByteArray>>();
        return all;
    }
};

// The greeting the server sends on connect; the tests expect it as the very first line the session
// hands out.
const QByteArray kBanner = "Asterisk Call Manager/9.0.0";

} // namespace

class TestAmiSession : public QObject
{
    Q_OBJECT

private slots:
    void wireLine_data();
    void wireLine();
    void assembler_data();
    void assembler();
    void classify_data();
    void classify();

    void plainLoginBytes();
    void md5LoginSendsKeyWhenChallengeArrives();
    void commandsCarryIdsOfTheirRange();
    void logoffSendsAndClosesQuietly();
    void failedLoginClosesQuietly();
    void loginAnswerCutAnywhere_data();
    void loginAnswerCutAnywhere();
    void exchangeClosingIsReported();
    void missingChallengeIsReported();
    void connectFailuresAreReported_data();
    void connectFailuresAreReported();
};

// The rows fix the wire rules: every line gets CR LF appended, a bare CR inside becomes CR LF, a
// bare LF is left alone, and the line is cut to 255 bytes before the line end is added.
void TestAmiSession::wireLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("plain") << QByteArray("Action: logoff") << QByteArray("Action: logoff\r\n");
    QTest::newRow("empty line is the end marker") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("CR inside goes out as CR LF") << QByteArray("a\rb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF inside goes out unchanged") << QByteArray("a\nb") << QByteArray("a\nb\r\n");
    // 9 bytes of "Command: " plus 246 x's is exactly 255, so the remaining 54 x's are dropped.
    QTest::newRow("cut to 255 bytes, then line end")
        << QByteArray("Command: " + QByteArray(300, 'x')) << QByteArray("Command: " + QByteArray(246, 'x') + "\r\n");
    // The CR is byte 256, so the cut removes it before any CR conversion could turn it into an
    // extra line end.
    QTest::newRow("CR past the cut is gone") << QByteArray(QByteArray(255, 'y') + "\r") << QByteArray(QByteArray(255, 'y') + "\r\n");
}

void TestAmiSession::wireLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, wire);
    QCOMPARE(AmiProtocol::wireLine(line), wire);
}

void TestAmiSession::assembler_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("tail");

    // The same login answer is fed in several splits; every split must yield these three lines,
    // the last one empty as the end marker.
    const QByteArray answer = "Response: Success\r\nMessage: Authentication accepted\r\n\r\n";
    const QList<QByteArray> answerLines{"Response: Success", "Message: Authentication accepted", ""};
    QList<QByteArray> bytes;
    // One-byte chunks show that a line comes out only once its end has arrived.
    for (char c : answer)
        bytes << QByteArray(1, c);

    QTest::newRow("one chunk") << QList<QByteArray>{answer} << answerLines << QByteArray();
    // "Response: Success\r\n" is 19 bytes, so byte 30 falls 11 bytes into the Message line.
    QTest::newRow("cut inside a line") << QList<QByteArray>{answer.left(30), answer.mid(30)} << answerLines
                                       << QByteArray();
    // The first line's CR is byte 17, so left(18) ends on the CR and the next chunk starts with
    // the LF; the line must still come out once and without a trailing CR.
    QTest::newRow("cut between CR and LF") << QList<QByteArray>{answer.left(18), answer.mid(18)} << answerLines
                                           << QByteArray();
    QTest::newRow("one byte a chunk") << bytes << answerLines << QByteArray();
    QTest::newRow("LF line ends") << QList<QByteArray>{"a\nb\n\n"} << QList<QByteArray>{"a", "b", ""}
                                  << QByteArray();
    // A line with no LF yet is kept, trailing CR included, and is returned by takeTail rather than
    // by feed.
    QTest::newRow("incomplete tail is held") << QList<QByteArray>{"Output: 1\r\nOutp", "ut: 2\r"}
                                             << QList<QByteArray>{"Output: 1"} << QByteArray("Output: 2\r");
    // The two bytes of one letter arrive in separate chunks and must come out together as one
    // unchanged line.
    QTest::newRow("letter cut between its bytes") << QList<QByteArray>{"\xd0", "\xb6\r\n"}
                                                  << QList<QByteArray>{"\xd0\xb6"} << QByteArray();
}

void TestAmiSession::assembler()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, tail);
    AmiLineAssembler assembler;
    QList<QByteArray> got;
    for (const QByteArray &chunk : chunks)
        got += assembler.feed(chunk);
    QCOMPARE(got, lines);
    // takeTail hands over the held bytes once; the second call finds nothing left.
    QCOMPARE(assembler.takeTail(), tail);
    QCOMPARE(assembler.takeTail(), QByteArray());
}

// Matching is exact and case-sensitive, so a trailing blank or lower case gives Other; a Challenge
// line counts only at the line start, and its value is taken with or without a blank after the
// colon.
void TestAmiSession::classify_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<AmiProtocol::Reply>("reply");
    QTest::addColumn<QByteArray>("challenge");

    using R = AmiProtocol::Reply;
    QTest::newRow("accepted") << QByteArray("Message: Authentication accepted") << R::Accepted << QByteArray();
    QTest::newRow("failed") << QByteArray("Message: Authentication failed") << R::Failed << QByteArray();
    QTest::newRow("trailing blank is another line") << QByteArray("Message: Authentication accepted ") << R::Other
                                                    << QByteArray();
    QTest::newRow("letter case counts") << QByteArray("message: authentication accepted") << R::Other << QByteArray();
    QTest::newRow("challenge without the blank") << QByteArray("Challenge: 840188390") << R::Challenge
                                                 << QByteArray("840188390");
    QTest::newRow("challenge with no blank") << QByteArray("Challenge:12") << R::Challenge << QByteArray("12");
    QTest::newRow("challenge not at line start") << QByteArray("Output: Challenge: 1") << R::Other << QByteArray();
}

void TestAmiSession::classify()
{
    QFETCH(QByteArray, line);
    QFETCH(AmiProtocol::Reply, reply);
    QFETCH(QByteArray, challenge);
    QCOMPARE(AmiProtocol::classify(line), reply);
    // challengeValue is checked only on lines classified as a challenge.
    if (reply == AmiProtocol::Reply::Challenge)
        QCOMPARE(AmiProtocol::challengeValue(line), challenge);
}

void TestAmiSession::plainLoginBytes()
{
    Link link;
    QVERIFY(link.login());
    QTRY_COMPARE(link.accepted.count(), 1);

    // The whole plain login goes out as one blank-line-ended message; comparing the raw bytes with
    // that message shows nothing else was written.
    QCOMPARE(link.server.messages(), QList<QByteArray>{"Action: login\r\nUsername: admin\r\nSecret: s3cret\r\n\r\n"});
    QCOMPARE(link.server.received(), link.server.messages().constFirst());
    const QList<QByteArray> got = link.received();
    QCOMPARE(got.constFirst(), kBanner);
    QVERIFY(got.contains("Message: Authentication accepted"));
    // This line comes after acceptance, so its presence shows lines keep flowing once the login is
    // done.
    QVERIFY(got.contains("Event: FullyBooted"));
    QVERIFY(link.session.isConnected());
}

// With md5 the session first asks for a challenge and sends the login only once the challenge
// arrives, carrying a 32-digit lowercase hex key in place of the secret.
void TestAmiSession::md5LoginSendsKeyWhenChallengeArrives()
{
    Link link;
    QVERIFY(link.login(true));
    QTRY_COMPARE(link.accepted.count(), 1);

    const AmiSession &session = link.session;
    QCOMPARE(session.AmiChallenge(), QByteArray(FakeAmiServer::kChallenge));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(QString::fromLatin1(session.AmiKey())).hasMatch());
    const QList<QByteArray> expected{"Action: Challenge\r\nAuthType: md5\r\n\r\n",
                                     "Action: login\r\nAuthType: MD5\r\nUsername: admin\r\nKey: " + session.AmiKey()
                                         + "\r\n\r\n"};
    QCOMPARE(link.server.messages(), expected);
    QCOMPARE(link.server.received(), expected.join());
    // No reply naming a missing action came back, so neither request was rejected.
    QVERIFY(!link.received().contains("Message: Missing action in request"));
}

void TestAmiSession::commandsCarryIdsOfTheirRange()
{
    Link link;
    link.login();
    QTRY_COMPARE(link.accepted.count(), 1);

    // Twenty of each: a typed command drawing from the reload range would
    // show an id of 10000 or more almost surely.
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        link.session.AmiSendCommand("sip reload", AmiSession::kReloadIdRange);
        link.session.AmiSendCommand("core show version", AmiSession::kTypedIdRange);
    }
    const QList<QByteArray> &messages = link.server.messages();
    // One login message plus two commands per round.
    QTRY_COMPARE(messages.size(), 1 + 2 * rounds);

    const QRegularExpression form(
        QStringLiteral("^Action: Command\r\nCommand: (sip reload|core show version)\r\nActionID: (0|[1-9][0-9]*)\r\n\r\n$"));
    for (int i = 1; i < messages.size(); ++i) {
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(messages[i]));
        QVERIFY2(m.hasMatch(), messages[i].constData());
        // Reload commands must carry ids below 100000 and typed commands ids below 10000; the
        // pattern also rules out leading zeros and signs.
        const int range = m.captured(1) == QLatin1String("sip reload") ? 100000 : 10000;
        QVERIFY(m.captured(2).toInt() < range);
    }
    // The typed command is answered, so commands sent after login reach the server and its output
    // comes back.
    QTRY_VERIFY(link.received().contains("Output: ran core show version"));
}

void TestAmiSession::logoffSendsAndClosesQuietly()
{
    Link link;
    link.login();
    QTRY_COMPARE(link.accepted.count(), 1);

    // Disconnection is immediate: isConnected is false right after the call, before the server
    // sees the close.
    link.session.AmiLogoff();
    QVERIFY(!link.session.isConnected());
    QTRY_COMPARE(link.server.closedCount(), 1);
    QCOMPARE(link.server.messages().constLast(), QByteArray("Action: logoff\r\n\r\n"));
    // Sending after logoff fails, and because the close was asked for, no connectionLost is
    // emitted.
    QVERIFY(!link.session.AmiSendLine("Action: Ping"));
    QCOMPARE(link.lost.count(), 0);

    // Not connected: nothing is written.
    const QByteArray before = link.server.received();
    link.session.AmiLogoff();
    QCOMPARE(link.server.received(), before);
}

void TestAmiSession::failedLoginClosesQuietly()
{
    Link link;
    link.login(false, "wrong");
    QTRY_COMPARE(link.failed.count(), 1); // the server answers after about a second
    // A refused login disconnects and closes the socket without counting as a lost connection.
    QVERIFY(!link.session.isConnected());
    QVERIFY(link.received().contains("Message: Authentication failed"));
    QTRY_COMPARE(link.server.closedCount(), 1);
    QCOMPARE(link.lost.count(), 0);
}

void TestAmiSession::loginAnswerCutAnywhere_data()
{
    QTest::addColumn<FakeAmiServer::Cut>("cut");
    QTest::newRow("whole") << FakeAmiServer::Cut::Whole;
    QTest::newRow("in two inside the result line") << FakeAmiServer::Cut::InTwo;
    QTest::newRow("one byte at a time") << FakeAmiServer::Cut::Bytes;
}

// The same login answer arrives whole, split inside the result line, or one byte per write; the
// session must see the same lines and accept exactly once.
void TestAmiSession::loginAnswerCutAnywhere()
{
    QFETCH(FakeAmiServer::Cut, cut);
    Link link;
    link.server.setCut(cut);
    link.login();
    // One byte at a time takes a few seconds on a loaded machine or under the sanitizers.
    QTRY_COMPARE_WITH_TIMEOUT(link.accepted.count(), 1, 30000);
    // Waits for a line that comes later in the server's output, so every line of the answer has
    // been delivered before the counts are checked.
    QTRY_VERIFY_WITH_TIMEOUT(link.received().contains("SessionTV: 2024-05-02T10:11:12.000+0300"), 30000);

    const QList<QByteArray> got = link.received();
    QCOMPARE(got.mid(0, 4), (QList<QByteArray>{kBanner, "Response: Success", "Message: Authentication accepted", ""}));
    // The accepted line appears once, so a partly received line is never handed out twice.
    QCOMPARE(got.count("Message: Authentication accepted"), 1);
    QCOMPARE(link.accepted.count(), 1);
}

void TestAmiSession::exchangeClosingIsReported()
{
    Link link;
    link.login();
    QTRY_COMPARE(link.accepted.count(), 1);

    link.server.closeClients("Event: Shutdown\r\nShutdown: Cleanly\r\nRestart: True"); // no line end
    QTRY_COMPARE(link.lost.count(), 1);
    // A close by the server reports connectionLost with this fixed reason text.
    QCOMPARE(link.lost.constFirst().constFirst().toString(), QStringLiteral("сервер закрыл соединение"));
    // The last line had no line end, yet it is still handed out when the connection closes.
    QCOMPARE(link.received().constLast(), QByteArray("Restart: True"));
    QVERIFY(!link.session.isConnected());
    QVERIFY(!link.session.AmiSendLine("Action: Ping"));
}

void TestAmiSession::missingChallengeIsReported()
{
    Link link;
    link.server.setAnswerChallenge(false);
    // The second timeout is cut to 50 ms while the first keeps its default, so the missing
    // challenge is given up on quickly.
    link.session.setTimeouts(AmiSession::kDefaultTimeoutMs, 50);
    link.login(true);
    QTRY_COMPARE(link.lost.count(), 1);
    // The reason names the challenge that never came, and the session closes its side.
    QVERIFY(link.lost.constFirst().constFirst().toString().contains(QStringLiteral("Challenge")));
    QVERIFY(!link.session.isConnected());
    QTRY_COMPARE(link.server.closedCount(), 1);
    QCOMPARE(link.server.messages().size(), 1); // the request, never a login
}

void TestAmiSession::connectFailuresAreReported_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QString>("reason");
    // unusedPort supplies a port nobody listens on; the second row uses a port that is not a
    // number at all.
    const QByteArray closed = QByteArray::number(FakeAmiServer::unusedPort());
    QTest::newRow("nobody listens") << closed
                                    << QStringLiteral("не удалось подключиться к 127.0.0.1:%1: в соединении отказано")
                                           .arg(QString::fromLatin1(closed));
    QTest::newRow("port with a letter") << QByteArray("50a8") << QStringLiteral("порт «50a8» не является числом");
}

void TestAmiSession::connectFailuresAreReported()
{
    QFETCH(QByteArray, port);
    QFETCH(QString, reason);
    AmiSession session;
    QSignalSpy connected(&session, &AmiSession::connected);
    QSignalSpy lost(&session, &AmiSession::connectionLost);
    QSignalSpy failed(&session, &AmiSession::connectFailed);

    // Only the non-numeric port makes AmiLogin return false at once; a refused port passes at
    // first and fails later through connectFailed.
    QCOMPARE(session.AmiLogin({"127.0.0.1", port, "u", "p"}, false), port != "50a8");
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.constFirst().constFirst().toString(), reason);
    // The attempt is over: its socket is gone.
    QTRY_VERIFY(session.findChildren<QTcpSocket *>().isEmpty());
    // A failed attempt never reports connected or connectionLost.
    QCOMPARE(connected.count(), 0);
    QCOMPARE(lost.count(), 0);
    QVERIFY(!session.isConnected());
}

QTEST_MAIN(TestAmiSession)
#include "tst_ami_session.moc"
