/*
 * Tests the PeerBase tools that work on a parsed sip.conf. CheckBase walks the listed numbers'
 * sections, counts wrong and empty values and produces edits that render applies; checkDetails and
 * the state texts describe a row. SwitchContextByList rewrites context lines in memory, and
 * StreamedPeerEdit must give the same outcomes and bytes in one streamed pass. FindNumber,
 * FilterByContext and exportNumberList cover searching and filtering, and BaseCache is checked to
 * reread the file only when it may have changed.
 */
#include "app/TextFile.h"
#include "peers/BaseCache.h"
#include "peers/MassSwitch.h"
#include "peers/NumberTools.h"
#include "peers/PeerCheck.h"
#include "peers/PeerStream.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QtTest>

using namespace PeerBase;

namespace {

QByteArray crlf(const QList<QByteArray> &lines)
{
    // Each line gets CR LF, the last one too; an empty list gives empty bytes.
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// Makes a file look as if it was written an hour ago.
void age(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Backdating the modification time keeps the cache from treating the file as just written, as
    // cacheFollowsTheFile relies on.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

} // namespace

class TestBaseTools : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkLine_data();
    void checkLine();
    void checkSections_data();
    void checkSections();
    void checkRewritesOnlyWhenNeeded();
    void checkDetails();
    void massSwitch_data();
    void massSwitch();
    void findNumber_data();
    void findNumber();
    void filterAndExport();
    void cacheFollowsTheFile();
};

// One line of number 101's section and what the check makes of it.
void TestBaseTools::checkLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("after"); // empty: the line stays as it is
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("empties");

    QTest::newRow("wrong type") << QByteArray("type = peer") << QByteArray("type = friend") << 1 << 0;
    QTest::newRow("value before a comment") << QByteArray("type = friend ; office") << QByteArray() << 0 << 0;
    QTest::newRow("no spaces") << QByteArray("type=friend") << QByteArray() << 0 << 0;
    QTest::newRow("static host") << QByteArray("host = 10.0.0.5") << QByteArray("host = dynamic") << 1 << 0;
    QTest::newRow("nat yes") << QByteArray("nat = yes") << QByteArray() << 0 << 0;
    QTest::newRow("nat no") << QByteArray("nat=no") << QByteArray() << 0 << 0;
    QTest::newRow("nat never") << QByteArray("nat = never") << QByteArray("nat = no") << 1 << 0;
    QTest::newRow("canreinvite") << QByteArray("canreinvite=maybe") << QByteArray("canreinvite = no") << 1 << 0;
    QTest::newRow("disallow") << QByteArray("disallow = ulaw") << QByteArray("disallow = all") << 1 << 0;
    QTest::newRow("indented") << QByteArray("  type = peer") << QByteArray("type = friend") << 1 << 0;
    // Empty values count as empties, not errors, and are filled with a default tagged "; Set is a
    // default". For username, callerid and mailbox, the default is the number.
    QTest::newRow("empty allow") << QByteArray("allow =") << QByteArray("allow = alaw ; Set is a default") << 0 << 1;
    // A line without '=' that starts with allow counts as an empty allow; allowguest with a value
    // is its own key and left alone.
    QTest::newRow("longer key, empty") << QByteArray("allowx") << QByteArray("allow = alaw ; Set is a default") << 0
                                       << 1;
    QTest::newRow("longer key, text") << QByteArray("allowguest = no") << QByteArray() << 0 << 0;
    QTest::newRow("empty context") << QByteArray("context = ")
                                   << QByteArray("context = default ; Set is a default") << 0 << 1;
    QTest::newRow("empty username") << QByteArray("username=") << QByteArray("username = 101 ; Set is a default")
                                    << 0 << 1;
    // An empty secret is counted but left as it is.
    QTest::newRow("empty secret") << QByteArray("secret = ") << QByteArray() << 0 << 1;
    QTest::newRow("empty dtmfmode") << QByteArray("dtmfmode =")
                                    << QByteArray("dtmfmode = rfc2833 ; Set is a default") << 0 << 1;
    QTest::newRow("empty callerid") << QByteArray("callerid = ") << QByteArray("callerid = 101 ; Set is a default")
                                    << 0 << 1;
    // A value made of a comment alone counts as empty.
    QTest::newRow("only a comment") << QByteArray("callerid = ; old")
                                    << QByteArray("callerid = 101 ; Set is a default") << 0 << 1;
    QTest::newRow("empty mailbox") << QByteArray("mailbox=") << QByteArray("mailbox = 101 ; Set is a default") << 0
                                   << 1;
}

void TestBaseTools::checkLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, after);
    QFETCH(int, errors);
    QFETCH(int, empties);

    // The tested line is index 4, inside [101], whose header carries a comment; [general] before
    // it and [102] after it must stay untouched.
    const QList<QByteArray> lines = {"[general]", "type=peer", "", "[101] ; desk", line, "username=u", "[102]"};
    const ParsedBase base(crlf(lines));
    const BaseCheck check = CheckBase(base, {"101"});
    QCOMPARE(check.rows.size(), 1);
    const PeerCheck &row = check.rows.first();
    // number() resolves the row back to the listed number.
    QCOMPARE(check.number(row), QByteArrayView("101"));
    QCOMPARE(row.errorCount, errors);
    QCOMPARE(row.emptyCount, empties);
    // Any error or empty makes the state Исправлен, even when the line itself is left unchanged,
    // as with an empty secret.
    QCOMPARE(checkStateText(row), errors + empties ? QStringLiteral("Исправлен") : QStringLiteral("В норме"));

    QList<QByteArray> expected = lines;
    if (!after.isEmpty())
        expected[4] = after;
    // The expected bytes are the same CR LF lines with only index 4 replaced.
    QCOMPARE(base.render(check.edits), crlf(expected));
    // A write is needed exactly when a line was replaced, since the input already ends every line
    // with CR LF.
    QCOMPARE(check.needsWrite, !after.isEmpty());
}

// How the check finds a number's sections and where it stops examining them.
void TestBaseTools::checkSections_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("numbers");
    QTest::addColumn<QList<int>>("counts"); // errors and empties of each row
    QTest::addColumn<QByteArray>("written");

    // host=static after the blank line is never examined, so only the type error counts.
    QTest::newRow("a blank line ends the examination")
        << QByteArray("[101]\r\ntype=peer\r\n\r\nhost=static\r\n") << QList<QByteArray>{"101"} << QList<int>{1, 0}
        << QByteArray("[101]\r\ntype = friend\r\n\r\nhost=static\r\n");
    QTest::newRow("so does a line of spaces")
        << QByteArray("[101]\r\n   \r\nhost=static\r\n") << QList<QByteArray>{"101"} << QList<int>{0, 0}
        << QByteArray();
    // The unterminated last line is still examined, and the rendered file gains a final CR LF.
    QTest::newRow("last section without a line end")
        << QByteArray("[100]\r\ntype=friend\r\n[101]\r\nnat=never") << QList<QByteArray>{"101"} << QList<int>{1, 0}
        << QByteArray("[100]\r\ntype=friend\r\n[101]\r\nnat = no\r\n");
    // Only a line that begins with '[' is a header: "1011]" does not head a section of 101.
    QTest::newRow("a bracket inside a line is no header")
        << QByteArray("[100]\r\n1011]\r\ntype=peer\r\n") << QList<QByteArray>{"101", "100"}
        << QList<int>{0, 0, 1, 0} << QByteArray("[100]\r\n1011]\r\ntype = friend\r\n");
    // Listing reserved names still gives rows, each with zero counts and no edits.
    QTest::newRow("reserved sections are never examined")
        << QByteArray("[general]\r\ntype=peer\r\n[authentication]\r\nhost=x\r\n")
        << QList<QByteArray>{"general", "authentication"} << QList<int>{0, 0, 0, 0} << QByteArray();
    // Both [101] sections are examined, the one with a (tpl) suffix too, so counts add up to 2
    // errors and 1 empty; [102] in between is skipped.
    QTest::newRow("two sections add up")
        << QByteArray("[101]\r\ntype=peer\r\n[102]\r\nhost=x\r\n[101](tpl)\r\nhost=x\r\nsecret=\r\n")
        << QList<QByteArray>{"101"} << QList<int>{2, 1}
        << QByteArray("[101]\r\ntype = friend\r\n[102]\r\nhost=x\r\n[101](tpl)\r\nhost = dynamic\r\nsecret=\r\n");
    // Checked a second time, the number is found as the first check left it.
    QTest::newRow("a number listed twice")
        << QByteArray("[101]\r\ntype=peer\r\nsecret=\r\n") << QList<QByteArray>{"101", "101"}
        << QList<int>{1, 1, 0, 1} << QByteArray("[101]\r\ntype = friend\r\nsecret=\r\n");
    // A number the base lacks still gets a row, with zero counts.
    QTest::newRow("a number the base lacks")
        << QByteArray("[100]\r\ntype=peer\r\n") << QList<QByteArray>{"999"} << QList<int>{0, 0} << QByteArray();
    QTest::newRow("an empty list") << QByteArray("[100]\r\ntype=peer\r\n") << QList<QByteArray>{} << QList<int>{}
                                   << QByteArray();
}

void TestBaseTools::checkSections()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, numbers);
    QFETCH(QList<int>, counts);
    QFETCH(QByteArray, written);

    const ParsedBase base(file);
    const BaseCheck check = CheckBase(base, numbers);
    QList<int> got;
    for (const PeerCheck &row : check.rows)
        got << row.errorCount << row.emptyCount;
    QCOMPARE(got, counts);
    QCOMPARE(check.needsWrite, !written.isEmpty());
    if (!written.isEmpty())
        QCOMPARE(base.render(check.edits), written);
}

void TestBaseTools::checkRewritesOnlyWhenNeeded()
{
    // An empty secret alone: "Исправлен", and the file is rewritten only when
    // that changes its bytes (line ends other than CR LF).
    for (const QByteArray &file : {QByteArray("[101]\r\nsecret=\r\n"), QByteArray("[101]\nsecret=\n")}) {
        const BaseCheck check = CheckBase(ParsedBase(file), {"101"});
        QCOMPARE(checkStateText(check.rows.first()), QStringLiteral("Исправлен"));
        // The empty secret yields no edit.
        QVERIFY(check.edits.isEmpty());
        // Only the LF file needs a write, though it has no edits, because rendering it would
        // change its line ends.
        QCOMPARE(check.needsWrite, !file.contains("\r\n"));
    }
    // Nothing wrong: no write, whatever the line ends.
    const BaseCheck fine = CheckBase(ParsedBase("[101]\ntype=friend\n"), {"101"});
    QCOMPARE(checkStateText(fine.rows.first()), QStringLiteral("В норме"));
    QVERIFY(!fine.needsWrite);

    // Progress reaches the end.
    QList<qsizetype> steps;
    // With kProgressStep + 1 numbers, the callback fires once after kProgressStep numbers and once
    // more at the end.
    const QList<QByteArray> many(kProgressStep + 1, "101");
    CheckBase(ParsedBase("[101]\n"), many, [&steps](qsizetype done) { steps << done; });
    QCOMPARE(steps, (QList<qsizetype>{kProgressStep, kProgressStep + 1}));
}

void TestBaseTools::checkDetails()
{
    // "; Офис" in Windows-1251 makes the file Windows-1251.
    const ParsedBase base("[101]\r\ntype = peer ; \xce\xf4\xe8\xf1\r\nsecret =\r\ncallerid=\r\n");
    // Details for row 0 show each changed line before and after with its 1-based line number, then
    // the empty secrets left alone; the bytes are decoded with the given encoding.
    QCOMPARE(PeerBase::checkDetails(CheckBase(base, {"101"}), 0, DisplayText::Encoding::Cp1251),
             QStringLiteral("Было:\n"
                            "  стр. 2: type = peer ; Офис\n"
                            "  стр. 4: callerid=\n"
                            "Стало:\n"
                            "  стр. 2: type = friend\n"
                            "  стр. 4: callerid = 101 ; Set is a default\n"
                            "Пустой secret оставлен как есть:\n"
                            "  стр. 3: secret ="));
    // A number the base lacks has no details.
    QCOMPARE(PeerBase::checkDetails(CheckBase(base, {"999"}), 0, DisplayText::Encoding::Utf8), QString());
    QCOMPARE(checkWriteFailedText(QStringLiteral("sip.conf"), QStringLiteral("нет доступа")),
             QStringLiteral("Не удается записать файл sip.conf: нет доступа. Исправления не сохранены: файл остался "
                            "прежним."));
}

void TestBaseTools::massSwitch_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("list");
    QTest::addColumn<QStringList>("log"); // the number lines
    QTest::addColumn<QByteArray>("written"); // empty: nothing to write

    // [100] has a plain context line, and [102] has one with spaces and a comment, after another
    // key; 101 is absent.
    const QByteArray three = "[100]\r\ncontext=a\r\n[102]\r\nsecret=x\r\ncontext = b ; old\r\n";
    // Each switched line is written as context = night, dropping any old comment.
    QTest::newRow("three numbers, the second missing")
        << three << QList<QByteArray>{"100", "101", "102"}
        << QStringList{QStringLiteral("Номер: 100 обработан"), QStringLiteral("Номер: 101 не существует в базе"),
                       QStringLiteral("Номер: 102 обработан")}
        << QByteArray("[100]\r\ncontext = night\r\n[102]\r\nsecret=x\r\ncontext = night\r\n");
    // Entries are trimmed of spaces and tabs, and empty ones give no log line: four entries give
    // two lines.
    QTest::newRow("blanks trimmed, blank lines skipped")
        << three << QList<QByteArray>{"100 ", "", " \t", "\t102"}
        << QStringList{QStringLiteral("Номер: 100 обработан"), QStringLiteral("Номер: 102 обработан")}
        << QByteArray("[100]\r\ncontext = night\r\n[102]\r\nsecret=x\r\ncontext = night\r\n");
    // A line is as long as its characters, not its bytes.
    QTest::newRow("a number in Cyrillic letters")
        << three << QList<QByteArray>{"1000000000000", "ЖЖЖЖЖЖЖЖ"}
        << QStringList{QStringLiteral("Номер: 1000000000000 не существует в базе"),
                       QStringLiteral("Номер: ЖЖЖЖЖЖЖЖ не существует в базе")}
        << QByteArray();
    // A section without any context line is reported and left unchanged.
    QTest::newRow("a number without a context line")
        << QByteArray("[100]\r\nsecret=x\r\n") << QList<QByteArray>{"100"}
        << QStringList{QStringLiteral("Номер: 100 не обработан: у номера нет строки context")} << QByteArray();
    // Only the first [100] section that has a context line is switched. Listing 100 again switches
    // that same line, and the third section keeps context=c.
    QTest::newRow("only the first section with a context line")
        << QByteArray("[100]\r\nsecret=x\r\n[100]\r\ncontext=a\r\n[100]\r\ncontext=c\r\n")
        << QList<QByteArray>{"100", "100"}
        << QStringList{QStringLiteral("Номер: 100 обработан"), QStringLiteral("Номер: 100 обработан")}
        << QByteArray("[100]\r\nsecret=x\r\n[100]\r\ncontext = night\r\n[100]\r\ncontext=c\r\n");
    // The blank line ends the search, so the context line after it is not seen.
    QTest::newRow("a context line after a blank line is not found")
        << QByteArray("[100]\r\n\r\ncontext=a\r\n") << QList<QByteArray>{"100"}
        << QStringList{QStringLiteral("Номер: 100 не обработан: у номера нет строки context")} << QByteArray();
    // Unlike the check, the switch handles general as a number. Log lines follow list order, and
    // the LF file is written back with CR LF.
    QTest::newRow("list out of file order, a reserved name, a repeat")
        << QByteArray("[general]\ncontext=x\n[100]\ncontext=a\n[101]\ncontext=b\n")
        << QList<QByteArray>{"101", "general", "101", "100"}
        << QStringList{QStringLiteral("Номер: 101 обработан"), QStringLiteral("Номер: general обработан"),
                       QStringLiteral("Номер: 101 обработан"), QStringLiteral("Номер: 100 обработан")}
        << QByteArray("[general]\r\ncontext = night\r\n[100]\r\ncontext = night\r\n[101]\r\ncontext = night\r\n");
    // "[100" is no header, so 100 is absent. [101](t) has no context line before its blank line,
    // so the later [101] section is switched, and its unterminated last line gains CR LF.
    QTest::newRow("a header without its bracket, a section after the number's")
        << QByteArray("[100\ncontext=a\n[101](t)\nsecret=x\n\n[101]\ncontext=b") << QList<QByteArray>{"100", "101"}
        << QStringList{QStringLiteral("Номер: 100 не существует в базе"), QStringLiteral("Номер: 101 обработан")}
        << QByteArray("[100\r\ncontext=a\r\n[101](t)\r\nsecret=x\r\n\r\n[101]\r\ncontext = night\r\n");
    QTest::newRow("empty list") << three << QList<QByteArray>{} << QStringList{} << QByteArray();
    // An empty file gives a bare "Номер: 100" line and nothing to write.
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{"100"}
                                << QStringList{QStringLiteral("Номер: 100")} << QByteArray();
}

void TestBaseTools::massSwitch()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, list);
    QFETCH(QStringList, log);
    QFETCH(QByteArray, written);

    const ParsedBase base(file);
    const MassSwitch result = SwitchContextByList(base, list, "night");
    // numberLines builds the log for the entries from 0 up to the list's size.
    QCOMPARE(MassSwitchLog::numberLines(list, result.outcomes, DisplayText::Encoding::Utf8, 0, list.size()), log);
    // The window's log makes the same lines one at a time.
    const MassSwitchLog::NumberLines lines(list, result.outcomes, DisplayText::Encoding::Utf8);
    QStringList made;
    for (qsizetype i = 0; i < lines.size(); ++i)
        made.append(lines.line(i));
    QCOMPARE(made, log);
    // longest() must give the index of the longest line, the first one on a tie as max_element
    // returns, or -1 for an empty log.
    const auto longest = std::max_element(log.cbegin(), log.cend(),
                                          [](const QString &a, const QString &b) { return a.size() < b.size(); });
    QCOMPARE(lines.longest(), log.isEmpty() ? -1 : longest - log.cbegin());
    // Edits are empty exactly when the row expects nothing written.
    QCOMPARE(result.edits.isEmpty(), written.isEmpty());
    if (!written.isEmpty())
        QCOMPARE(base.render(result.edits), written);

    // The same switch in one pass as the file is read (vestaro-cli).
    const WorkDir dir;
    // The streamed edit reads the file by name and writes through the sink into bytes; finish()
    // comes before the bytes are compared.
    TestFiles::write(QStringLiteral("sip.conf"), file);
    StreamedPeerEdit edit = StreamedPeerEdit::contextSwitch(QStringLiteral("sip.conf"), list, "night");
    ByteBuffer bytes;
    ByteBufferSink sink(&bytes);
    edit.produce(sink);
    sink.finish();
    QVERIFY(!edit.failed());
    QList<ContextOutcome> streamed;
    for (qsizetype i = 0; i < list.size(); ++i)
        streamed.append(edit.outcome(i));
    // Outcomes must match the in-memory switch entry by entry, and changed() must agree with
    // whether anything was written.
    QCOMPARE(streamed, result.outcomes);
    QCOMPARE(edit.changed(), !written.isEmpty());
    if (!written.isEmpty())
        QCOMPARE(bytes.toByteArray(), written);
    // The streamed pass must detect the same encoding as DisplayText::detect on the whole file.
    QCOMPARE(edit.encoding(), DisplayText::detect(file));
}

void TestBaseTools::findNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("found");
    // FindNumber returns the index of the first number containing the text anywhere: "10" is found
    // in 210 at index 0 before 100, and 7, found in none, gives -1.
    QTest::newRow("first that holds it, not the one that starts with it") << QByteArray("10") << 0;
    QTest::newRow("anywhere in the number") << QByteArray("31") << 1;
    QTest::newRow("a single digit") << QByteArray("2") << 0;
    QTest::newRow("whole number") << QByteArray("100") << 2;
    QTest::newRow("none") << QByteArray("7") << -1;
}

void TestBaseTools::findNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(int, found);
    QCOMPARE(FindNumber({"210", "310", "100"}, text), found);
}

void TestBaseTools::filterAndExport()
{
    // [103] sets context twice around a blank line and a comment, [104] appears twice with
    // different contexts, and [105]'s context line is indented.
    const ParsedBase base("[general]\r\ncontext=office\r\n"
                          "[100]\r\ncontext = office ; main desk\r\n"
                          "[101]\r\ncontext=sales\r\n"
                          "[102]\r\nsecret=x\r\n"
                          "[103]\r\ncontext=sales\r\n\r\n; moved\r\ncontext=office\r\n"
                          "[104]\r\ncontext=office\r\n[104]\r\ncontext=sales\r\n"
                          "[105]\r\n  context=office\r\n");
    const NumberList numbers = base.numbers();
    // numbers() lists section names in file order without general, keeping the repeated 104.
    QCOMPARE(numbers.toList(), (QList<QByteArray>{"100", "101", "102", "103", "104", "104", "105"}));
    // Spaces around '=' and a comment after the value; the last context line
    // decides, also across a blank line and in a second section; an indented
    // line is no context line.
    const NumberList office = FilterByContext(base, numbers, "office");
    QCOMPARE(office.toList(), (QList<QByteArray>{"100", "103"}));
    // 104 appears twice because the base lists it twice.
    QCOMPARE(FilterByContext(base, numbers, "sales").toList(), (QList<QByteArray>{"101", "104", "104"}));
    // The one pass over the sections and the list number by number agree,
    // also for a list that is not the base's own.
    QCOMPARE(FilterByContext(base, "sales"), FilterByContext(base, numbers, "sales"));
    // The base's own list is known as such; a copy of it is compared number by number.
    QVERIFY(numbers.isAllOf(base.indexIdentity()));
    // A copy holds the same numbers but is not the base's own list, so it is compared number by
    // number and must give the same result.
    const NumberList copy(numbers.toList());
    QVERIFY(!copy.isAllOf(base.indexIdentity()));
    QCOMPARE(FilterByContext(base, copy, "sales"), FilterByContext(base, numbers, "sales"));
    // A foreign list keeps its order and repeats, and 999, missing from the base, is dropped.
    QCOMPARE(FilterByContext(base, NumberList{"104", "999", "101", "104"}, "sales").toList(),
             (QList<QByteArray>{"104", "101", "104"}));
    // There is no match with an empty context for a number lacking a context line, for the
    // reserved general section, or for a missing number.
    QVERIFY(!PeerHasContext(base, "102", ""));
    QVERIFY(!PeerHasContext(base, "general", "office"));
    QVERIFY(!PeerHasContext(base, "999", "office"));

    // Each number is written on a CR LF-ended line; an empty list gives empty bytes.
    QCOMPARE(exportNumberList(office), QByteArray("100\r\n103\r\n"));
    QCOMPARE(exportNumberList({}), QByteArray());
}

void TestBaseTools::cacheFollowsTheFile()
{
    const WorkDir dir;
    const QString path = QStringLiteral("sip.conf");
    TestFiles::write(path, "[100]\ncontext=a\n");
    age(path);

    BaseCache cache;
    LoadedBasePtr first = cache.read(path, SipDriver::ChanSip);
    QVERIFY(first);
    // A second read of an unchanged, old file returns the same loaded base without touching the
    // disk.
    QCOMPARE(cache.read(path, SipDriver::ChanSip), first);
    QCOMPARE(cache.diskReads(), 1);

    // Changed from outside, same size and in place: read again.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Offset 14 is the 'a' of context=a: [100] with its line feed takes 6 bytes and context=
        // takes 8, so the file stays 16 bytes.
        file.seek(14);
        file.write("b");
    }
    age(path);
    // Though the size is unchanged and the file is aged again, the cache reads it a second time.
    LoadedBasePtr second = cache.read(path, SipDriver::ChanSip);
    QCOMPARE(cache.diskReads(), 2);
    QCOMPARE(second->base.data(), QByteArray("[100]\ncontext=b\n"));

    // Our own write is kept as the file's content.
    QVERIFY(cache.write(path, second->base, {{1, 1, {"context=\xc1"}}}));
    LoadedBasePtr written = cache.read(path, SipDriver::ChanSip);
    QCOMPARE(cache.diskReads(), 2);
    QCOMPARE(written->base.data(), QByteArray("[100]\r\ncontext=\xc1\r\n"));
    // The kept base carries the encoding detected for the new bytes, and the disk holds the same
    // bytes.
    QCOMPARE(written->encoding, DisplayText::Encoding::Cp1251);
    QCOMPARE(TestFiles::read(path), written->base.data());

    // A file written just now may change again within the same clock tick:
    // it is not trusted until it is older.
    TestFiles::write(path, "[100]\r\ncontext=c\r\n");
    // Written just now and not aged, the file is read from disk on both reads: the count goes from
    // 2 to 4.
    QCOMPARE(cache.read(path, SipDriver::ChanSip)->base.data(), QByteArray("[100]\r\ncontext=c\r\n"));
    cache.read(path, SipDriver::ChanSip);
    QCOMPARE(cache.diskReads(), 4);

    // Gone: the reason, and nothing kept.
    QVERIFY(QFile::remove(path));
    QString error;
    // A missing file gives a null result and the reason in error.
    QVERIFY(!cache.read(path, SipDriver::ChanSip, &error));
    QCOMPARE(error, QStringLiteral("файл не найден"));
}

QTEST_GUILESS_MAIN(TestBaseTools)
#include "tst_basetools.moc"
