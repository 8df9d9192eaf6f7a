/*
 * Checks the SIP peer-file rules and the dialect guess with QtTest data-driven slots. Each _data
 * slot fills named columns row by row, and its partner fetches one row per run and compares it
 * with the free functions of SipRules, DialectGuess and PeerBase. The line-level rules (integer
 * names, number headers, context lines, comment and blank lines) are tested on their own.
 * PeerBase::ParsedBase::fromLines and collectPeer are then tested on whole line lists built from
 * those kinds of lines. No state is shared between slots, and each test builds its own input.
 */
#include "peers/DialectGuess.h"
#include "peers/PeerBase.h"
#include "peers/SipRules.h"

#include <QtTest>

using namespace SipRules;

// QtTest runs every private slot as a test, and a slot named X_data supplies the rows for slot X.
class TestSipRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void integerTest_data();
    void integerTest();
    void numberHeaders_data();
    void numberHeaders();
    void contextLines_data();
    void contextLines();
    void lineKinds();
    void collectPeerDuplicatesAndFiltering();
    void collectPeerEdgeSections();
    void dialectGuess_data();
    void dialectGuess();
};

void TestSipRules::dialectGuess_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("looksLike"); // "pjsip", "chan_sip" or empty

    QTest::newRow("pjsip endpoint") << QByteArray("[101]\r\ntype=endpoint\r\ncontext=office\r\n") << "pjsip";
    // Keys are matched after leading blanks and regardless of letter case, and a trailing ;
    // comment does not hide the value. A type set in a (!) template counts too.
    QTest::newRow("blanks, comment, key case")
        << QByteArray("[t](!)\n  Type = endpoint ; phones\n[101](t)\n") << "pjsip";
    // Text after ; is not read, so the only evidence left is host inside number section [101].
    QTest::newRow("endpoint in a comment only")
        << QByteArray("[101]\nhost=dynamic\n; type=endpoint\n") << "chan_sip";
    // endpoint used as a key, or in a section whose name is not a number, gives no pjsip evidence,
    // and no host or secret appears, so there is no guess.
    QTest::newRow("endpoint as a value elsewhere")
        << QByteArray("[101-id]\ntype=identify\nendpoint=101\n") << QString();
    QTest::newRow("chan_sip secret") << QByteArray("[general]\nhost=x\n[101]\nsecret = s\n") << "chan_sip";
    QTest::newRow("chan_sip host") << QByteArray("[101](phones)\r\nHOST=dynamic\r\n") << "chan_sip";
    // chan_sip evidence counts only inside a section whose name passes the number test, and
    // [general] and [trunk] do not.
    QTest::newRow("host outside a number") << QByteArray("[general]\nhost=x\n[trunk]\nsecret=s\n") << QString();
    QTest::newRow("both: pjsip wins")
        << QByteArray("[101]\nsecret=s\n[102]\ntype=endpoint\n") << "pjsip";
    QTest::newRow("empty") << QByteArray() << QString();
    // The word is looked for 64 bytes at a time: across a block's end, as the
    // file's last bytes, and words that only begin and end like it.
    const QByteArray filler = "[t](!)\n; " + QByteArray(45, 'x') + "\ntype="; // the word from byte 60 on
    QTest::newRow("endpoint across a block") << filler + "endpoint\n" << "pjsip";
    // With 64 blanks added, the word starts at byte 124 and ends the 132-byte content with no line
    // end after it.
    QTest::newRow("endpoint at the very end") << filler + QByteArray(64, ' ') + "endpoint" << "pjsip";
    // Value matching is exact: a changed letter case or a missing last letter is not endpoint, so
    // only the host line of [101] decides the guess.
    QTest::newRow("look-alike words")
        << filler + "endpoinT\ntype=eNdpoint\ntype=endpoin\n[101]\nhost=dynamic\n" << "chan_sip";
}

void TestSipRules::dialectGuess()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, looksLike);
    const std::optional<SipDriver> seen = DialectGuess::looksLike(content);
    // The guess is compared as its driver key in text, so an empty column stands for no guess at
    // all.
    QCOMPARE(seen ? QString::fromLatin1(SipDrivers::key(*seen)) : QString(), looksLike);
    // A mismatch only against the other driver.
    for (const SipDriver chosen : {SipDriver::ChanSip, SipDriver::Pjsip})
        QCOMPARE(DialectGuess::mismatch(content, chosen).has_value(), seen.has_value() && *seen != chosen);
}

void TestSipRules::integerTest_data()
{
    // The rows fix the accepted form. It is optional leading blanks or tabs, then an optional sign
    // right before the digits. The digits are decimal, or hex after $, x, X, 0x or 0X, binary
    // after % or octal after &, and nothing may follow them.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("passes");

    QTest::newRow("plain") << QByteArray("100") << true;
    QTest::newRow("leading zero kept") << QByteArray("0100") << true;
    QTest::newRow("plus sign") << QByteArray("+100") << true;
    QTest::newRow("minus sign") << QByteArray("-5") << true;
    QTest::newRow("leading blank") << QByteArray(" 100") << true;
    QTest::newRow("leading tab") << QByteArray("\t100") << true;
    QTest::newRow("trailing blank") << QByteArray("100 ") << false;
    QTest::newRow("letters after digits") << QByteArray("100a") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("sign only") << QByteArray("-") << false;
    QTest::newRow("blank between sign and digits") << QByteArray("- 5") << false;
    QTest::newRow("dollar hex") << QByteArray("$1F") << true;
    QTest::newRow("x hex") << QByteArray("x1f") << true;
    QTest::newRow("X hex") << QByteArray("X1F") << true;
    QTest::newRow("0x hex") << QByteArray("0x1F") << true;
    QTest::newRow("0X hex") << QByteArray("0XfF") << true;
    QTest::newRow("sign then radix") << QByteArray("-$10") << true;
    QTest::newRow("binary") << QByteArray("%1010") << true;
    QTest::newRow("binary with 2") << QByteArray("%102") << false;
    QTest::newRow("octal") << QByteArray("&17") << true;
    QTest::newRow("octal with 8") << QByteArray("&18") << false;
    QTest::newRow("hex digit in decimal") << QByteArray("1F") << false;
    QTest::newRow("prefix only") << QByteArray("$") << false;
    QTest::newRow("0x only") << QByteArray("0x") << false;
    // The value must fit a signed 64-bit integer, so the negative side reaches one further:
    // 9223372036854775808 fails but -9223372036854775808 passes.
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true;
    QTest::newRow("int64 max + 1") << QByteArray("9223372036854775808") << false;
    QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << true;
    QTest::newRow("int64 min - 1") << QByteArray("-9223372036854775809") << false;
    // Hex is held to the same limit: $7FFFFFFFFFFFFFFF is the largest accepted, and
    // $8000000000000000 is out of range.
    QTest::newRow("hex max") << QByteArray("$7FFFFFFFFFFFFFFF") << true;
    QTest::newRow("hex over max") << QByteArray("$8000000000000000") << false;
    // 4000 nines far exceed the 64-bit range, so the name fails.
    QTest::newRow("very long") << QByteArray(4000, '9') << false;
    QTest::newRow("word") << QByteArray("trunk") << false;
}

void TestSipRules::integerTest()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, passes);
    QCOMPARE(passesIntegerTest(name), passes);
}

void TestSipRules::numberHeaders_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<QByteArray>("name");

    // A header is a number only when the line starts with [, has a ], and the text between them
    // passes the integer test. Whatever follows ], such as a template list or a comment, is
    // ignored.
    QTest::newRow("number") << QByteArray("[100]") << true << QByteArray("100");
    QTest::newRow("with template") << QByteArray("[100](template)") << true << QByteArray("100");
    QTest::newRow("with comment") << QByteArray("[100] ; boss") << true << QByteArray("100");
    QTest::newRow("leading zero") << QByteArray("[0100]") << true << QByteArray("0100");
    QTest::newRow("blank inside before") << QByteArray("[ 100]") << true << QByteArray(" 100");
    // The trailing blank makes the name fail the integer test, though sectionName still returns it
    // with the blank.
    QTest::newRow("blank inside after") << QByteArray("[100 ]") << false << QByteArray("100 ");
    QTest::newRow("general") << QByteArray("[general]") << false << QByteArray("general");
    QTest::newRow("authentication") << QByteArray("[authentication]") << false << QByteArray("authentication");
    QTest::newRow("general with blank") << QByteArray("[ general]") << false << QByteArray(" general");
    QTest::newRow("general marked") << QByteArray("[general](+)") << false << QByteArray("general");
    QTest::newRow("trunk") << QByteArray("[trunk]") << false << QByteArray("trunk");
    QTest::newRow("letters") << QByteArray("[100a]") << false << QByteArray("100a");
    QTest::newRow("empty name") << QByteArray("[]") << false << QByteArray("");
    // Without ], sectionName gives an empty name.
    QTest::newRow("no closing bracket") << QByteArray("[100") << false << QByteArray("");
    // An indented line is never a number header, yet sectionName still finds the name inside the
    // brackets.
    QTest::newRow("indented") << QByteArray(" [100]") << false << QByteArray("100");
    QTest::newRow("template definition") << QByteArray("[office-phone](!)") << false << QByteArray("office-phone");
}

void TestSipRules::numberHeaders()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isNumber);
    QFETCH(QByteArray, name);
    QCOMPARE(isNumberHeader(line), isNumber);
    QCOMPARE(sectionName(line), name);
}

void TestSipRules::contextLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isContext");
    QTest::addColumn<QByteArray>("value");

    // A context line must begin in the first column with lower-case context. The key is matched as
    // a prefix, so contexts= and context2= also count.
    QTest::newRow("plain") << QByteArray("context=office") << true << QByteArray("office");
    // contextValue drops everything from ; on, removes spaces (not tabs) anywhere, and keeps what
    // follows the first =.
    QTest::newRow("blanks and comment") << QByteArray("context = office ; comment") << true << QByteArray("office");
    // Spaces inside the value vanish too, so "my office" becomes myoffice.
    QTest::newRow("blank inside value") << QByteArray("context = my office") << true << QByteArray("myoffice");
    QTest::newRow("tab stays") << QByteArray("context=\toffice") << true << QByteArray("\toffice");
    QTest::newRow("indented") << QByteArray("  context=office") << false << QByteArray("");
    QTest::newRow("contexts key") << QByteArray("contexts=a") << true << QByteArray("a");
    QTest::newRow("context2 key") << QByteArray("context2=b") << true << QByteArray("b");
    // Without =, the whole de-spaced text before ; is the value, here contextoffice.
    QTest::newRow("no equals") << QByteArray("context office;x") << true << QByteArray("contextoffice");
    QTest::newRow("second equals kept") << QByteArray("context=a=b") << true << QByteArray("a=b");
    QTest::newRow("empty value") << QByteArray("context=") << true << QByteArray("");
    QTest::newRow("capitalised") << QByteArray("Context=office") << false << QByteArray("");
}

void TestSipRules::contextLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isContext);
    QFETCH(QByteArray, value);
    QCOMPARE(isContextLine(line), isContext);
    // contextValue is checked only on lines that pass isContextLine, and its result on other lines
    // is not fixed here.
    if (isContext)
        QCOMPARE(contextValue(line), value);
}

void TestSipRules::lineKinds()
{
    // A comment starts in the first column with ;, # or //, so a single / or an indented ; is not
    // one. Only the empty line is blank, so a line of spaces counts as content. RemoveSpaces
    // strips only the space character and keeps tabs and line ends.
    QVERIFY(isCommentLine(";x"));
    QVERIFY(isCommentLine("#include"));
    QVERIFY(isCommentLine("//x"));
    QVERIFY(!isCommentLine("/x"));
    QVERIFY(!isCommentLine(" ;x"));
    QVERIFY(isBlankLine(""));
    QVERIFY(!isBlankLine("  "));
    QCOMPARE(RemoveSpaces(" a b\tc \r\n"), QByteArray("ab\tc\r\n"));
}

void TestSipRules::collectPeerDuplicatesAndFiltering()
{
    // Mixes every kind of line. Comment lines and the empty line are dropped from a peer, while
    // the line of two spaces is kept because isBlankLine does not treat it as blank.
    const QList<QByteArray> lines = {
        "[general]",       "context=default", "[100](office)", "; comment",   "",
        "secret=x",        "  ",              "# note",        "// note",     "context = office ; c",
        "[200]",           "context=sales",   "[100]",         "context=old", "[trunk]",
        "context=trunk",
    };
    // numbers() lists every number header in file order and keeps repeats, so 100 appears twice,
    // while [general] and [trunk] are not numbers.
    QCOMPARE(PeerBase::ParsedBase::fromLines(lines).numbers().toList(), (QList<QByteArray>{"100", "200", "100"}));

    // collectPeer joins every section of the number. The header is written back as bare [100]
    // without its (office) list, and each section ends at the next header of another name. Kept
    // lines stay as written, spacing and trailing comments included.
    const PeerBase::PeerSections peer = PeerBase::collectPeer(PeerBase::ParsedBase::fromLines(lines), "100");
    QCOMPARE(peer.peerText, (QList<QByteArray>{"[100]", "secret=x", "  ", "context = office ; c", "[100]",
                                               "context=old"}));
    // Contexts come from the context lines of those sections in order, and the [general] default
    // is not taken.
    QCOMPARE(peer.contexts, (QList<QByteArray>{"office", "old"}));

    // A number with no section gives empty text.
    QVERIFY(PeerBase::collectPeer(PeerBase::ParsedBase::fromLines(lines), "300").peerText.isEmpty());
}

void TestSipRules::collectPeerEdgeSections()
{
    // A number right behind another section of itself, and a header alone at the end.
    const QList<QByteArray> lines = {"[5]", "a=1", "[5]", "b=2", ";[6]", "c=3", "[6]"};
    // For 5 the two sections join. ";[6]" is a comment, not a header, so it is dropped and c=3
    // still belongs to the second [5].
    QCOMPARE(PeerBase::collectPeer(PeerBase::ParsedBase::fromLines(lines), "5").peerText,
             (QList<QByteArray>{"[5]", "a=1", "[5]", "b=2", "c=3"}));
    // A header on the last line yields only itself.
    QCOMPARE(PeerBase::collectPeer(PeerBase::ParsedBase::fromLines(lines), "6").peerText, (QList<QByteArray>{"[6]"}));
    // A reserved section ends a number's section.
    const QList<QByteArray> reserved = {"[7]", "x=1", "[general]", "y=2"};
    // [general] ends section 7, so y=2 is left out.
    QCOMPARE(PeerBase::collectPeer(PeerBase::ParsedBase::fromLines(reserved), "7").peerText, (QList<QByteArray>{"[7]", "x=1"}));
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application, and the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSipRules)
#include "tst_siprules.moc"
