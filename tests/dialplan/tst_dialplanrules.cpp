/*
 * Exercises the dialplan parsing rules and the line tokenizer with data-driven Qt tests. Each
 * *_data slot fills a table of rows, and its paired slot reads them back with QFETCH and checks
 * them against DialplanRules or DialplanSyntax. The helper render turns the tokenizer's output for
 * one line into short "text:Kind" text. It also checks that the tokens tile the line with no gap,
 * so a failed comparison shows either the styled tokens or where coverage broke. The block-comment
 * flag is passed from one render call to the next, which is how a comment opened on one line is
 * seen on the following one.
 */
#include "dialplan/DialplanRules.h"
#include "dialplan/DialplanSyntax.h"

#include <QtTest>

namespace {

// The tokens of a line that are not plain text, as "text:Kind" joined by
// blanks; the kinds are written as one letter each.
QByteArray render(const QByteArray &line, bool *inBlockComment)
{
    // Indexed by the token's style value, so the order of these letters must follow the order of
    // the style enumeration.
    static const char kinds[] = {'-', 'C', 'K', 'O', 'N', 'V', 'D'};
    QList<DialplanSyntax::Token> tokens;
    DialplanSyntax::tokenizeLine(line, inBlockComment, &tokens);
    QByteArrayList parts;
    // Counts the bytes accounted for so far; each token must start exactly where the previous one
    // ended, so blanks between words must come back as Default tokens too.
    int covered = 0;
    for (const DialplanSyntax::Token &t : std::as_const(tokens)) {
        // Returning a message instead of the tokens makes the QCOMPARE in the caller print where
        // coverage broke.
        if (t.start != covered)
            return "gap at " + QByteArray::number(covered);
        covered += t.length;
        // Default tokens only advance the coverage; they never appear in the rendered text.
        if (t.style != DialplanSyntax::Default)
            parts << line.mid(t.start, t.length) + ':' + kinds[t.style];
    }
    // Catches tokens that stop short of the line end or run past it.
    if (covered != line.size())
        return "tokens end at " + QByteArray::number(covered);
    // For an empty line there are no tokens and covered stays 0, which equals the size, so the
    // result is empty, as the "empty" row expects.
    return parts.join(' ');
}

} // namespace

// QTest runs the private slots in declaration order and feeds each X_data table to the slot named
// X.
class TestDialplanRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contextHeader_data();
    void contextHeader();
    void contextNamesKeepOrderAndDuplicates();
    void tokenizer_data();
    void tokenizer();
    void blockCommentSpansLines();
    void includeTarget_data();
    void includeTarget();
    void unknownIncludes_data();
    void unknownIncludes();
    void findContextIsExactAndFirst();
};

void TestDialplanRules::contextHeader_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isHeader");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("plain") << QByteArray("[office]") << true << QByteArray("office");
    // "[general]" is rejected even with blanks inside the brackets, but the next row shows the
    // match is case-sensitive.
    QTest::newRow("general") << QByteArray("[general]") << false << QByteArray();
    QTest::newRow("general with blanks") << QByteArray("[ general ]") << false << QByteArray();
    QTest::newRow("General capitalised") << QByteArray("[General]") << true << QByteArray("General");
    QTest::newRow("globals") << QByteArray("[globals]") << true << QByteArray("globals");
    // A trailing "(+)" marker after the closing bracket is not part of the name.
    QTest::newRow("marked") << QByteArray("[default](+)") << true << QByteArray("default");
    QTest::newRow("macro") << QByteArray("[macro-dial]") << true << QByteArray("macro-dial");
    // A missing closing bracket still counts as a header, with an empty name.
    QTest::newRow("no closing bracket") << QByteArray("[broken") << true << QByteArray("");
    QTest::newRow("comment") << QByteArray("; [old]") << false << QByteArray();
    QTest::newRow("comment tight") << QByteArray(";[old]") << false << QByteArray();
    QTest::newRow("include") << QByteArray("#include other.conf") << false << QByteArray();
    QTest::newRow("exten") << QByteArray("exten => 100,1,Dial(SIP/100)") << false << QByteArray();
    QTest::newRow("blank indented") << QByteArray("   [office]") << true << QByteArray("office");
    // Leading blanks are allowed before the bracket, but a leading tab is not.
    QTest::newRow("tab indented") << QByteArray("\t[office]") << false << QByteArray();
    // Blanks inside the brackets are dropped from the name rather than rejecting the line.
    QTest::newRow("blank inside") << QByteArray("[my office]") << true << QByteArray("myoffice");
}

void TestDialplanRules::contextHeader()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isHeader);
    QFETCH(QByteArray, name);
    QByteArray got;
    QCOMPARE(DialplanRules::contextHeader(line, &got), isHeader);
    // The output name is checked only for header lines; for rejected lines its content is not
    // asserted.
    if (isHeader)
        QCOMPARE(got, name);
}

void TestDialplanRules::contextNamesKeepOrderAndDuplicates()
{
    const QList<QByteArray> lines = {"[general]", "[b]", "exten => 1,1,Noop", "[a]", "[b]", "[x"};
    // "[general]" and the exten line add nothing, the repeated "b" stays twice in file order, and
    // the unclosed "[x" contributes an empty name.
    QCOMPARE(DialplanRules::contextNames(lines), (QList<QByteArray>{"b", "a", "b", ""}));
}

void TestDialplanRules::tokenizer_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tokens");

    QTest::newRow("exten line") << QByteArray("exten => 100,1,Dial(SIP/${EXTEN})")
                                << QByteArray("exten:K =>:K 100:N 1:N Dial:O ${EXTEN}:V");
    // Keywords and application names match in any letter case.
    QTest::newRow("any letter case") << QByteArray("EXTEN=>s,n,hangUP()") << QByteArray("EXTEN:K =>:K hangUP:O");
    // "Dialog" is not tagged just because it starts with an application name, and everything after
    // the ';' is one comment token.
    QTest::newRow("whole words only") << QByteArray("exten => 1,1,Dialog(x) ; Dial") << QByteArray(
                                             "exten:K =>:K 1:N 1:N ; Dial:C");
    // In the extension pattern only the dot is styled, and the context and label arguments of Goto
    // get no token.
    QTest::newRow("pattern with dot") << QByteArray("exten => _8XX.,n,Goto(office,s,1)")
                                      << QByteArray("exten:K =>:K .:D Goto:O 1:N");
    // Only the digits shown here are numbered in the time range; the remaining fields stay plain.
    QTest::newRow("include") << QByteArray("include => daytime,9:00-17:00,*,*,*")
                             << QByteArray("include:K =>:K 9:N 00:N");
    QTest::newRow("#include at line start") << QByteArray("#include \"users.conf\"") << QByteArray("#include:K .:D");
    QTest::newRow("#include indented") << QByteArray("  #INCLUDE other.conf") << QByteArray("#INCLUDE:K .:D");
    // Mid-line, only the word "include" is a keyword; the '#' before it stays plain.
    QTest::newRow("#include later in a line") << QByteArray("exten => 1,1,Noop(#include)")
                                              << QByteArray("exten:K =>:K 1:N 1:N include:K");
    QTest::newRow("semicolon comment") << QByteArray("[office] ; the office, 3rd floor")
                                       << QByteArray("; the office, 3rd floor:C");
    // A backslash-escaped ';' does not open a comment.
    QTest::newRow("escaped semicolon") << QByteArray("exten => 1,1,Set(A=a\\;b)")
                                       << QByteArray("exten:K =>:K 1:N 1:N Set:O");
    QTest::newRow("double slash comment") << QByteArray("exten => 1,1,Wait(2) // pause")
                                          << QByteArray("exten:K =>:K 1:N 1:N Wait:O 2:N // pause:C");
    QTest::newRow("address is no comment") << QByteArray("exten => 1,1,AGI(agi://host/x)")
                                           << QByteArray("exten:K =>:K 1:N 1:N AGI:O agi:O");
    QTest::newRow("block comment in a line") << QByteArray("exten => 1,1,/* old */Answer()")
                                             << QByteArray("exten:K =>:K 1:N 1:N /* old */:C Answer:O");
    // A nested ${...} stays one variable token up to its matching closing brace.
    QTest::newRow("nested variable") << QByteArray("same => n,Set(X=${A${B}:1})")
                                     << QByteArray("=>:K Set:O ${A${B}:1}:V");
    QTest::newRow("expression and plain variable") << QByteArray("exten => 1,1,Set(N=$[${N} + 1] $ARG1)")
                                                   << QByteArray("exten:K =>:K 1:N 1:N Set:O $[${N} + 1]:V $ARG1:V");
    // A variable whose brace never closes runs to the end of the line.
    QTest::newRow("unclosed variable runs to the end") << QByteArray("exten => 1,1,Set(A=${B")
                                                       << QByteArray("exten:K =>:K 1:N 1:N Set:O ${B:V");
    QTest::newRow("lone dollar and hash") << QByteArray("exten => $ #,1,Noop") << QByteArray("exten:K =>:K 1:N");
    QTest::newRow("context key word") << QByteArray("context=office") << QByteArray("context:K");
    QTest::newRow("misspelt application kept") << QByteArray("SayAplha(x) SayAlpha(y)")
                                               << QByteArray("SayAplha:O SayAlpha:O");
    // The non-ASCII word inside Noop yields no token.
    QTest::newRow("cyrillic word") << QByteArray("exten => 1,1,Noop(\xd0\x9e\xd1\x84\xd0\xb8\xd1\x81)")
                                   << QByteArray("exten:K =>:K 1:N 1:N");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestDialplanRules::tokenizer()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tokens);
    bool inBlockComment = false;
    QCOMPARE(render(line, &inBlockComment), tokens);
    // Every single-line row must leave the block-comment flag cleared.
    QVERIFY(!inBlockComment);
}

void TestDialplanRules::blockCommentSpansLines()
{
    bool inBlockComment = false;
    QCOMPARE(render("exten => 1,1,Answer() /* start", &inBlockComment),
             QByteArray("exten:K =>:K 1:N 1:N Answer:O /* start:C"));
    QVERIFY(inBlockComment);
    // While the flag is set, a whole line becomes one comment token, even if it holds normal
    // syntax.
    QCOMPARE(render("exten => 2,1,Dial(x)", &inBlockComment), QByteArray("exten => 2,1,Dial(x):C"));
    QVERIFY(inBlockComment);
    QCOMPARE(render("end */ exten", &inBlockComment), QByteArray("end */:C exten:K"));
    QVERIFY(!inBlockComment);
}

void TestDialplanRules::includeTarget_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("plain") << QByteArray("include => office") << QByteArray("office");
    QTest::newRow("time range") << QByteArray("include => daytime,9:00-17:00,*,*,*") << QByteArray("daytime");
    // Leading tab and blanks, upper case, no blanks around "=>", and a ';' ends the name.
    QTest::newRow("tight, any case, indented") << QByteArray("\t  INCLUDE=>night;x") << QByteArray("night");
    QTest::newRow("comment after") << QByteArray("include => a ; b") << QByteArray("a");
    QTest::newRow("no name") << QByteArray("include =>") << QByteArray();
    QTest::newRow("no arrow") << QByteArray("include office") << QByteArray();
    QTest::newRow("commented out") << QByteArray(";include => office") << QByteArray();
    // Only the exact word "include" counts.
    QTest::newRow("other word") << QByteArray("includes => office") << QByteArray();
    // The file directive "#include" is not a context include.
    QTest::newRow("file directive") << QByteArray("#include office.conf") << QByteArray();
}

void TestDialplanRules::includeTarget()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    // Zero-initialised because start and length are read only when the call succeeds.
    DialplanRules::Range r{};
    // The return value must be true exactly when a name is expected, so "include =>" with nothing
    // after it returns false.
    QCOMPARE(DialplanRules::includeTarget(line, &r), !name.isEmpty());
    if (!name.isEmpty())
        QCOMPARE(line.mid(r.start, r.length), name);
}

void TestDialplanRules::unknownIncludes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("unknown");

    QTest::newRow("all defined, later or earlier")
        << QByteArray("[a]\ninclude => b\n[b]\ninclude => a\n") << QByteArrayList{};
    // CRLF line ends; only the misspelt name is reported, not the correct one.
    QTest::newRow("typo") << QByteArray("[office]\r\n[sales]\r\ninclude => ofice\r\ninclude => office\r\n")
                          << QByteArrayList{"ofice"};
    // Lone CR line ends; names compare case-sensitively, so "office" does not match "[Office]".
    QTest::newRow("case matters") << QByteArray("[Office]\rinclude => office\r") << QByteArrayList{"office"};
    // "[general]" does not define a context that an include could name.
    QTest::newRow("general is no context") << QByteArray("[general]\n[a]\ninclude => general")
                                           << QByteArrayList{"general"};
    // The header's blank is dropped, so "myoffice" matches "[my office]".
    QTest::newRow("indented header with blanks") << QByteArray("  [my office]\n[a]\ninclude => myoffice\n")
                                                 << QByteArrayList{};
    // With a #include or #exec directive anywhere in the text, the undefined "b" is not reported.
    QTest::newRow("#include elsewhere") << QByteArray("[a]\ninclude => b\n#include \"more.conf\"\n")
                                        << QByteArrayList{};
    QTest::newRow("#exec") << QByteArray("[a]\ninclude => b\n  #exec /bin/gen\n") << QByteArrayList{};
    QTest::newRow("commented include") << QByteArray("[a]\n; include => b\n") << QByteArrayList{};
}

void TestDialplanRules::unknownIncludes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, unknown);
    QByteArrayList got;
    // The returned ranges index into the text and are mapped back to the names they cover.
    for (const DialplanRules::Range &r : DialplanRules::unknownIncludes(text))
        got << text.mid(r.start, r.length);
    QCOMPARE(got, unknown);
}

void TestDialplanRules::findContextIsExactAndFirst()
{
    // "; see " is 6 bytes, so the commented "[sales]" starts at 6, and the first line plus CRLF is
    // 21 bytes, so "[Sales]" starts at 21.
    const QByteArray text = "; see [sales] below\r\n[Sales]\r\n[sales]\r\n";
    // The first exact-case "[sales]" wins, even inside a comment, before the header further down.
    QCOMPARE(DialplanRules::findContext(text, "sales"), qsizetype(6));
    QCOMPARE(DialplanRules::findContext(text, "Sales"), qsizetype(21));
    // A prefix is not found, because the closing bracket must follow the name directly.
    QCOMPARE(DialplanRules::findContext(text, "sale"), qsizetype(-1));
}

// The rules under test need no widgets, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestDialplanRules)
#include "tst_dialplanrules.moc"
