// The text of FTP: replies, commands, listings and protocol-log entries, as
// plain functions over bytes.
#include "ftp/FtpListing.h"
#include "ftp/FtpLog.h"
#include "ftp/FtpProtocol.h"
#include "ftp/FtpReply.h"

#include <QtTest>

// Lets `FtpReply` be held in a `QVariant`, as Qt's meta-type system requires.
Q_DECLARE_METATYPE(FtpReply)

namespace {

// Feeds a byte stream, cut into the given pieces, through a reader.
QList<FtpReply> readAll(const QList<QByteArray> &pieces, QByteArray *rest)
{
    FtpReplyReader reader;
    QByteArray buffer;
    QList<FtpReply> replies;
    for (const QByteArray &piece : pieces) {
        buffer += piece;
        // The optional in the condition tests as false when no complete line is left, and the
        // unfinished tail stays in the buffer as the remainder.
        while (const std::optional<QByteArray> line = FtpReplyReader::takeLine(&buffer)) {
            if (std::optional<FtpReply> r = reader.feedLine(*line))
                replies.append(*r);
        }
    }
    *rest = buffer;
    return replies;
}

// A one-line reply with the given code, used as input by the parsing tests.
FtpReply reply(int code, const QByteArray &line)
{
    return { code, { line } };
}

} // namespace

class TestFtpProtocol : public QObject
{
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void commandLineRefusesLineEnds();
    void directory_data();
    void directory();
    void passivePorts_data();
    void passivePorts();
    void activeArguments();
    void features();
    void listings_data();
    void listings();
    void logLines_data();
    void logLines();
};

void TestFtpProtocol::replies_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<int>>("lineCounts");
    QTest::addColumn<QByteArray>("rest");

    // Each row gives the stream pieces and then the expected codes, the line count of each reply,
    // and the bytes left unread.
    QTest::newRow("one line") << QList<QByteArray> { "220 ready\r\n" } << QList<int> { 220 } << QList<int> { 1 }
                              << QByteArray();
    QTest::newRow("two replies in one piece") << QList<QByteArray> { "331 password\r\n230 ok\r\n" }
                                              << QList<int> { 331, 230 } << QList<int> { 1, 1 } << QByteArray();
    QTest::newRow("cut inside a line") << QList<QByteArray> { "22", "0 re", "ady\r", "\n" } << QList<int> { 220 }
                                       << QList<int> { 1 } << QByteArray();
    // Without a line end nothing is returned, and the whole text stays as the remainder for the
    // next read.
    QTest::newRow("not yet ended") << QList<QByteArray> { "220 ready" } << QList<int> {} << QList<int> {}
                                   << QByteArray("220 ready");
    QTest::newRow("many lines") << QList<QByteArray> { "211-Features:\r\n EPRT\r\n MLST type*;\r\n211 End\r\n" }
                                << QList<int> { 211 } << QList<int> { 4 } << QByteArray();
    // Inside a reply of many lines, a line that starts with another code, or
    // with the same code and a hyphen, does not end it (RFC 959, 4.2).
    QTest::newRow("inner lines that look like codes")
        << QList<QByteArray> { "230-Welcome\r\n123 not the end\r\n230-still\r\n230 done\r\n" } << QList<int> { 230 }
        << QList<int> { 4 } << QByteArray();
    // A bare LF also ends a line, so this two-line reply completes.
    QTest::newRow("bare LF line ends") << QList<QByteArray> { "220-a\n220 b\n" } << QList<int> { 220 }
                                       << QList<int> { 2 } << QByteArray();
    QTest::newRow("code alone") << QList<QByteArray> { "200\r\n" } << QList<int> { 200 } << QList<int> { 1 }
                                << QByteArray();
    // Lines before the first valid reply produce no reply; only the 220 comes out.
    QTest::newRow("noise before a reply is dropped") << QList<QByteArray> { "hello\r\n999 no\r\n220 ok\r\n" }
                                                     << QList<int> { 220 } << QList<int> { 1 } << QByteArray();
}

void TestFtpProtocol::replies()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, lineCounts);
    QFETCH(QByteArray, rest);
    QByteArray left;
    const QList<FtpReply> got = readAll(pieces, &left);
    QList<int> gotCodes;
    QList<int> gotCounts;
    for (const FtpReply &r : got) {
        gotCodes.append(r.code);
        gotCounts.append(int(r.lines.size()));
    }
    QCOMPARE(gotCodes, codes);
    QCOMPARE(gotCounts, lineCounts);
    QCOMPARE(left, rest);
}

void TestFtpProtocol::commandLineRefusesLineEnds()
{
    // `commandLine` joins the verb and argument with one space and adds CR LF; spaces inside the
    // argument are allowed.
    QCOMPARE(FtpProtocol::commandLine("RETR", "sip.conf"), QByteArray("RETR sip.conf\r\n"));
    QCOMPARE(FtpProtocol::commandLine("PWD"), QByteArray("PWD\r\n"));
    QCOMPARE(FtpProtocol::commandLine("RETR", "a b.conf"), QByteArray("RETR a b.conf\r\n"));
    // A name with a line end would carry a second command to the server.
    QVERIFY(FtpProtocol::commandLine("RETR", "x\r\nDELE sip.conf").isEmpty());
    QVERIFY(FtpProtocol::commandLine("STOR", "x\nDELE y").isEmpty());
    // A NUL byte is refused as well; the size argument is needed because a plain `char*`
    // constructor would stop at the NUL.
    QVERIFY(FtpProtocol::commandLine("CWD", QByteArray("a\0b", 3)).isEmpty());
}

void TestFtpProtocol::directory_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("dir");
    // The path is the quoted text after 257; a doubled quote inside stands for one quote, and a
    // missing or unclosed quote gives no result.
    QTest::newRow("plain") << QByteArray("257 \"/etc/asterisk\" is the current directory") << true
                           << QByteArray("/etc/asterisk");
    QTest::newRow("doubled quote") << QByteArray("257 \"/a \"\"b\"\" c\" is current") << true
                                   << QByteArray("/a \"b\" c");
    QTest::newRow("root") << QByteArray("257 \"/\"") << true << QByteArray("/");
    QTest::newRow("no quotes") << QByteArray("257 /etc") << false << QByteArray();
    QTest::newRow("unclosed") << QByteArray("257 \"/etc") << false << QByteArray();
}

void TestFtpProtocol::directory()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, found);
    QFETCH(QByteArray, dir);
    const std::optional<QByteArray> got = FtpProtocol::directoryOf(reply(257, line));
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, dir);
}

void TestFtpProtocol::passivePorts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("port"); // 0: no port
    // EPSV accepts any delimiter but only the bare port form; a port above 65535 is rejected.
    QTest::newRow("EPSV") << 229 << QByteArray("229 Entering Extended Passive Mode (|||6446|)") << 6446;
    QTest::newRow("EPSV other delimiter") << 229 << QByteArray("229 ok (!!!40000!)") << 40000;
    QTest::newRow("EPSV with a net-prt") << 229 << QByteArray("229 ok (|1|1.2.3.4|6446|)") << 0;
    QTest::newRow("EPSV port too big") << 229 << QByteArray("229 ok (|||70000|)") << 0;
    // The port is the last two numbers as p1*256+p2: 195*256+80 = 50000, and 4*256+1 = 1025
    // without parentheses; a value above 255 gives no port.
    QTest::newRow("PASV") << 227 << QByteArray("227 Entering Passive Mode (127,0,0,1,195,80).") << 50000;
    QTest::newRow("PASV without parentheses") << 227 << QByteArray("227 Passive 10,0,0,5,4,1") << 1025;
    QTest::newRow("PASV bad byte") << 227 << QByteArray("227 (127,0,0,1,300,1)") << 0;
    QTest::newRow("PASV refused") << 500 << QByteArray("500 no") << 0;
}

void TestFtpProtocol::passivePorts()
{
    QFETCH(int, code);
    QFETCH(QByteArray, line);
    QFETCH(int, port);
    const std::optional<quint16> got = code == 229 ? FtpProtocol::extendedPassivePort(reply(code, line))
                                                   : FtpProtocol::passivePort(reply(code, line));
    QCOMPARE(got.value_or(0), port);
}

void TestFtpProtocol::activeArguments()
{
    // EPRT uses protocol 1 for IPv4 and 2 for IPv6. PORT splits the port into bytes: 6275 =
    // 24*256+131.
    QCOMPARE(FtpProtocol::eprtArgument(QHostAddress(QStringLiteral("132.235.1.2")), 6275),
        QByteArray("|1|132.235.1.2|6275|"));
    QCOMPARE(FtpProtocol::eprtArgument(QHostAddress(QStringLiteral("::1")), 5282), QByteArray("|2|::1|5282|"));
    QCOMPARE(
        FtpProtocol::portArgument(QHostAddress(QStringLiteral("132.235.1.2")), 6275), QByteArray("132,235,1,2,24,131"));
}

void TestFtpProtocol::features()
{
    // The first and last lines of the 211 reply are framing; each inner line loses its leading
    // space, and the feature name is upper-cased while its parameters keep their case.
    const FtpReply feat { 211, { "211-Features:", " EPRT", " mlst type*;size*;", " CLNT", " UTF8", "211 End" } };
    const QList<QByteArray> f = FtpProtocol::features(feat);
    QCOMPARE(f, (QList<QByteArray> { "EPRT", "MLST type*;size*;", "CLNT", "UTF8" }));
    QVERIFY(FtpProtocol::hasFeature(f, "MLST"));
    QVERIFY(FtpProtocol::hasFeature(f, "CLNT"));
    // `hasFeature` compares whole names, so "MLS" does not match "MLST".
    QVERIFY(!FtpProtocol::hasFeature(f, "MLS"));
    // A reply other than 211 yields no features.
    QVERIFY(FtpProtocol::features(reply(500, "500 FEAT not understood")).isEmpty());
    QVERIFY(FtpProtocol::clientIdentification().startsWith("Vestaro " VESTARO_VERSION));
    QVERIFY(FtpProtocol::clientIdentification().endsWith(" Linux"));
}

void TestFtpProtocol::listings_data()
{
    QTest::addColumn<bool>("mlsd");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("dir");
    QTest::addColumn<qint64>("size");

    // Rows give the listing type, the line, whether it is an entry, and the expected name,
    // directory flag and size (-1 where the line has none).
    QTest::newRow("unix file") << false
                               << QByteArray("-rw-r--r--    1 0        0            1234 Dec 15 08:33 sip.conf") << true
                               << QByteArray("sip.conf") << false << qint64(1234);
    QTest::newRow("unix with year") << false
                                    << QByteArray("-rw-r--r-- 1 asterisk asterisk 99 Jan  3  2023 extensions.conf")
                                    << true << QByteArray("extensions.conf") << false << qint64(99);
    QTest::newRow("unix dir") << false << QByteArray("drwxr-xr-x 2 root root 4096 Feb 29 10:00 backup") << true
                              << QByteArray("backup") << true << qint64(4096);
    // One space separates the time from the name, so extra spaces belong to the name, here
    // including one leading space.
    QTest::newRow("unix name with spaces") << false << QByteArray("-rw-r--r-- 1 u g 5 Mar  1 12:00  two  spaces.conf")
                                           << true << QByteArray(" two  spaces.conf") << false << qint64(5);
    QTest::newRow("unix without group") << false << QByteArray("-rw-r--r-- 1 ftp 7 Apr 10 09:15 sip.conf") << true
                                        << QByteArray("sip.conf") << false << qint64(7);
    // The owner field looks like a month and the name below holds a date; the parser must take the
    // date after the size and leave later text in the name.
    QTest::newRow("owner named like a month") << false << QByteArray("-rw-r--r-- 1 jan 1000 2048 Jan 15 10:30 sip.conf")
                                              << true << QByteArray("sip.conf") << false << qint64(2048);
    QTest::newRow("name that holds a date") << false << QByteArray("-rw-r--r-- 1 u g 1 May  5 10:00 Jan 15 10:30 copy")
                                            << true << QByteArray("Jan 15 10:30 copy") << false << qint64(1);
    // For a symlink the name stops before " -> ", and the size is that of the link.
    QTest::newRow("unix symlink") << false << QByteArray("lrwxrwxrwx 1 u g 8 Jun  1 10:00 sip.conf -> real.conf")
                                  << true << QByteArray("sip.conf") << false << qint64(8);
    QTest::newRow("unix long-iso date") << false << QByteArray("-rw-r--r-- 1 u g 12 2024-01-15 10:30 sip.conf") << true
                                        << QByteArray("sip.conf") << false << qint64(12);
    QTest::newRow("unix day before month") << false << QByteArray("-rw-r--r-- 1 u g 12 15 Jan 2024 sip.conf") << true
                                           << QByteArray("sip.conf") << false << qint64(12);
    QTest::newRow("dos file") << false << QByteArray("01-15-24  10:30AM                 1234 sip.conf") << true
                              << QByteArray("sip.conf") << false << qint64(1234);
    // A DOS `<DIR>` line has no size, so it reports -1.
    QTest::newRow("dos dir") << false << QByteArray("01-15-2024  22:05       <DIR>          backup") << true
                             << QByteArray("backup") << true << qint64(-1);
    QTest::newRow("dos name with spaces") << false << QByteArray("12-01-23  09:00PM  42 my sip.conf") << true
                                          << QByteArray("my sip.conf") << false << qint64(42);
    // Summary lines, "." and unparseable text are not entries.
    QTest::newRow("total line") << false << QByteArray("total 12") << false << QByteArray() << false << qint64(-1);
    QTest::newRow("dot entry") << false << QByteArray("drwxr-xr-x 2 u g 4096 Jan 1 10:00 .") << false << QByteArray()
                               << false << qint64(-1);
    QTest::newRow("garbage") << false << QByteArray("hello world") << false << QByteArray() << false << qint64(-1);

    // MLSD facts come before the first space and are matched without regard to case; everything
    // after that space is the name, semicolons included.
    QTest::newRow("mlsd file") << true << QByteArray("type=file;size=1234;modify=20240115103000;perm=adfrw; sip.conf")
                               << true << QByteArray("sip.conf") << false << qint64(1234);
    QTest::newRow("mlsd dir, upper-case facts") << true << QByteArray("Type=Dir;Modify=20240115103000; backup") << true
                                                << QByteArray("backup") << true << qint64(-1);
    QTest::newRow("mlsd name with spaces and semicolons")
        << true << QByteArray("type=file;size=1; a; b .conf") << true << QByteArray("a; b .conf") << false << qint64(1);
    // `cdir` and `pdir` entries describe the listed directory and its parent, so they are not
    // returned.
    QTest::newRow("mlsd current dir") << true << QByteArray("type=cdir;modify=20240115103000; /etc") << false
                                      << QByteArray() << false << qint64(-1);
    QTest::newRow("mlsd parent dir") << true << QByteArray("type=pdir; ..") << false << QByteArray() << false
                                     << qint64(-1);
}

void TestFtpProtocol::listings()
{
    QFETCH(bool, mlsd);
    QFETCH(QByteArray, line);
    QFETCH(bool, entry);
    QFETCH(QByteArray, name);
    QFETCH(bool, dir);
    QFETCH(qint64, size);
    const std::optional<FtpEntry> e = mlsd ? FtpListing::parseMlsdLine(line) : FtpListing::parseListLine(line);
    QCOMPARE(e.has_value(), entry);
    if (!entry)
        return;
    QCOMPARE(e->name, name);
    QCOMPARE(e->isDirectory, dir);
    QCOMPARE(e->size, size);
}

void TestFtpProtocol::logLines_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("one line with CR LF") << QStringLiteral("220 ready\r\n")
                                         << QStringList { QStringLiteral("220 ready") };
    QTest::newRow("two lines") << QStringLiteral("211-a\r\n211 b\r\n")
                               << QStringList { QStringLiteral("211-a"), QStringLiteral("211 b") };
    QTest::newRow("no line end") << QStringLiteral("220 rea") << QStringList { QStringLiteral("220 rea") };
    // CR LF and a lone CR each end a log line, a lone LF stays inside the line, empty lines are
    // kept, and trailing text without an end becomes a last line.
    QTest::newRow("empty line between") << QStringLiteral("a\r\n\r\nb")
                                        << QStringList { QStringLiteral("a"), QString(), QStringLiteral("b") };
    QTest::newRow("lone LF stays") << QStringLiteral("a\nb\r\n") << QStringList { QStringLiteral("a\nb") };
    QTest::newRow("lone CR ends") << QStringLiteral("a\rb") << QStringList { QStringLiteral("a"), QStringLiteral("b") };
}

void TestFtpProtocol::logLines()
{
    QFETCH(QString, data);
    QFETCH(QStringList, entries);
    QCOMPARE(FtpLog::splitLines(data), entries);
    const QTime t(8, 5, 9);
    // Both prefixes write the time as zero-padded hh:mm:ss followed by two spaces, the form the
    // end-to-end test's pattern relies on.
    QCOMPARE(FtpLog::receivedPrefix(t), QStringLiteral("Сервер << [08:05:09]  "));
    QCOMPARE(FtpLog::sentPrefix(t), QStringLiteral("Клиент >> [08:05:09]  "));
}

QTEST_GUILESS_MAIN(TestFtpProtocol)
#include "tst_ftp_protocol.moc"
