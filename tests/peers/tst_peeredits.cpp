/*
 * Unit tests for the peer base layer without a window. ParsedBase splits sip.conf bytes into lines
 * and sections and renders them back with CR LF after each line, NumberScanner lists numbers from
 * bytes fed in pieces, and ChangePeerContext, ReplacePeerSection, DeletePeer and AppendPeer return
 * line edits that render applies. Where a streamed one-pass edit exists, the same input is written
 * to a working directory, and its output must equal the in-memory render. Each data row pairs an
 * input and arguments with an expected outcome and the expected bytes, where an empty expected
 * output means no edits.
 */
#include "app/TextFile.h"
#include "peers/PeerBase.h"
#include "peers/NumberScanner.h"
#include "peers/PeerEdits.h"
#include "peers/PeerStream.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace PeerBase;

// Registering the outcome enums lets them serve as QTest data columns.
Q_DECLARE_METATYPE(PeerBase::ContextOutcome)
Q_DECLARE_METATYPE(PeerBase::SectionOutcome)
Q_DECLARE_METATYPE(PeerBase::NewPeerProblem)

namespace {
// A base with the kinds of line that must come back byte for byte: Windows-1251
// comments, tabs, trailing blanks, CR, LF and CR LF ends, no final line end.
const QByteArray kMixed = "; \xcf\xe5\xf0\xe2\xfb\xe9\r\n" // "; Первый" in Windows-1251
                          "[general]\n"
                          "context=default\n"
                          "\n"
                          "[100](tpl) ; boss\r"
                          "secret=a \t\r"
                          "; \xea\xee\xec\xec\r"
                          "context = office ; old\r"
                          "\r"
                          "[101]\r\n"
                          "context=sales\r\n"
                          "[102]\n"
                          "\tcallerid=x  \n"
                          "[100]\n"
                          "context=second";

// The same lines as written back: CR LF after each.
const QByteArray kMixedCrLf = "; \xcf\xe5\xf0\xe2\xfb\xe9\r\n"
                              "[general]\r\n"
                              "context=default\r\n"
                              "\r\n"
                              "[100](tpl) ; boss\r\n"
                              "secret=a \t\r\n"
                              "; \xea\xee\xec\xec\r\n"
                              "context = office ; old\r\n"
                              "\r\n"
                              "[101]\r\n"
                              "context=sales\r\n"
                              "[102]\r\n"
                              "\tcallerid=x  \r\n"
                              "[100]\r\n"
                              "context=second\r\n";

// Puts CR LF after every line, the last one included, which is the form render writes.
QByteArray crlf(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}
} // namespace

namespace {

// The edit made in one pass over the file as it is read; true when it found the number.
bool streamEdit(const QByteArray &input, StreamedPeerEdit &edit, QByteArray *output)
{
    // The edit reads sip.conf only when produce runs, so the file is written into this working
    // directory first.
    const WorkDir dir;
    TestFiles::write(QStringLiteral("sip.conf"), input);
    ByteBuffer bytes;
    ByteBufferSink sink(&bytes);
    // produce reads the file and pushes the output bytes into the sink; finish flushes the sink
    // before the buffer is read.
    edit.produce(sink);
    sink.finish();
    *output = bytes.toByteArray();
    // A number that was not found leaves changed false, and a failed read sets failed; either one
    // counts as no edit.
    return edit.changed() && !edit.failed();
}

} // namespace

class TestPeerEdits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsedBaseIndex();
    void renderKeepsBytes();
    void splitsLikeTheTextLayer();
    void numberScannerListsLikeTheBase();
    void changePeerContext_data();
    void changePeerContext();
    void replacePeerSection_data();
    void replacePeerSection();
    void deletePeer_data();
    void deletePeer();
    void appendPeer_data();
    void appendPeer();
};

void TestPeerEdits::parsedBaseIndex()
{
    const ParsedBase base(kMixed);
    QCOMPARE(base.lineCount(), 15);
    QCOMPARE(base.line(5), QByteArrayView("secret=a \t"));
    QCOMPARE(base.line(14), QByteArrayView("context=second"));
    QVERIFY(!base.isCrLfThroughout());

    const FlatArray<Section> &sections = base.sections();
    QCOMPARE(sections.size(), 5);
    QCOMPARE(sections[0].name, QByteArrayView("general"));
    // general is a reserved name, so it is no number.
    QVERIFY(sections[0].reserved && !sections[0].number);
    QCOMPARE(sections[0].header, 1);
    QCOMPARE(sections[0].end, 4);
    QCOMPARE(sections[1].name, QByteArrayView("100"));
    QVERIFY(sections[1].number);
    QCOMPARE(sections[1].end, 9);
    QCOMPARE(sections[4].end, 15);
    // numbers keeps file order and duplicates; sectionsNamed returns section indices, here 1 and
    // 4, and matches whole names only, so "10" finds nothing.
    QCOMPARE(base.numbers().toList(), (QList<QByteArray>{"100", "101", "102", "100"}));
    QCOMPARE(base.sectionsNamed("100"), (QList<qsizetype>{1, 4}));
    QCOMPARE(base.sectionsNamed("10"), QList<qsizetype>{});
    QCOMPARE(base.sectionsNamed(""), QList<qsizetype>{});

    // Headers without a name or without a closing bracket name nothing.
    const ParsedBase odd("[]\n[100\n[]x\n[1]\n");
    // Each of the four lines opens a section, but only index 3, [1], has a name.
    QCOMPARE(odd.sections().size(), 4);
    QCOMPARE(odd.firstSectionNamed(""), -1);
    QCOMPARE(odd.sectionsNamed("1"), QList<qsizetype>{3});

    // An empty base has no lines and counts as CR LF throughout, and so does data whose every line
    // ends in CR LF.
    QCOMPARE(ParsedBase(QByteArray()).lineCount(), 0);
    QVERIFY(ParsedBase(QByteArray()).isCrLfThroughout());
    QVERIFY(ParsedBase("a\r\n\r\n").isCrLfThroughout());
}

void TestPeerEdits::renderKeepsBytes()
{
    const ParsedBase base(kMixed);
    // Each line gets CR LF, so kMixed renders as kMixedCrLf.
    QCOMPARE(base.render(), kMixedCrLf);
    // A copy keeps its lines valid after the original is gone.
    ParsedBase copy;
    {
        // An extra CR LF only ends the last line, so the render is the same.
        const ParsedBase original(kMixed + "\r\n");
        copy = original;
    }
    QCOMPARE(copy.render(), kMixedCrLf);

    const LineEdits edits = {{0, 1, {}}, {4, 0, {"x"}}, {14, 1, {"y", "z"}}, {15, 0, {"end"}}};
    QList<QByteArray> expected = ParsedBase(kMixedCrLf).lines();
    expected.replace(14, "y");
    expected.insert(15, "z");
    expected.append("end");
    expected.insert(4, "x");
    expected.removeFirst();
    // renderLines returns the edited list, and render joins the same lines with CR LF.
    QCOMPARE(base.renderLines(edits), expected);
    QCOMPARE(base.render(edits), crlf(expected));
}

void TestPeerEdits::splitsLikeTheTextLayer()
{
    // Every mix of line ends, the ends of the data included, splits as the text layer splits it.
    const char alphabet[] = {'a', '[', '\r', '\n'};
    for (int length = 0; length <= 6; ++length) {
        int combinations = 1;
        for (int k = 0; k < length; ++k)
            combinations *= 4;
        for (int c = 0; c < combinations; ++c) {
            QByteArray data;
            // c is read in base 4, one digit per byte, lowest first: c = 6 at length 2 gives
            // alphabet[2] then alphabet[1], "\r[".
            for (int k = 0, rest = c; k < length; ++k, rest /= 4)
                data += alphabet[rest % 4];
            const ParsedBase base(data);
            QCOMPARE(base.lines(), TextFile::splitLines(data));
            QCOMPARE(base.render(), TextFile::joinCrLf(TextFile::splitLines(data)));
            // The render gives back the exact data only when the data was CR LF throughout.
            QCOMPARE(base.isCrLfThroughout(), base.render() == data);
        }
    }
    // Long files are split and written in pieces, 64 bytes of line ends at a
    // time: lines of every length, a few longer than a piece, every kind of
    // line end, across all those edges, with and without a last line end.
    QRandomGenerator random(7);
    for (const bool lastEnd : {true, false}) {
        QByteArray data;
        // "\r\r\n" puts a CR right before a CR LF, a pair that can fall across the edge of a
        // piece.
        const char *const ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
        while (data.size() < 200000) {
            // About one line in a hundred is up to 40000 bytes long, longer than a piece; the rest
            // are under 90.
            const int length = random.bounded(100) == 0 ? int(random.bounded(40000)) : int(random.bounded(90));
            data += QByteArray(length, char('a' + random.bounded(26)));
            if (random.bounded(50) == 0)
                data += "[" + QByteArray::number(random.bounded(1000)) + "]";
            data += ends[random.bounded(4)];
        }
        // Since the data so far ends with a line end, "last" becomes a final line with no end.
        if (!lastEnd)
            data += "last";
        const ParsedBase base(data);
        QCOMPARE(base.lines(), TextFile::splitLines(data));
        QCOMPARE(base.render(), TextFile::joinCrLf(TextFile::splitLines(data)));
        // Parsing the render again gives the same lines, so nothing is lost in the render.
        QCOMPARE(ParsedBase(base.render()).lines(), base.lines());

        // Parsed while it is read, piece by piece: the same base.
        const WorkDir dir;
        TestFiles::write(QStringLiteral("sip.conf"), data);
        ParsedBase read;
        // The encoding starts as Cp1251, so the check below shows that read set it; the data is
        // plain ASCII.
        DisplayText::Encoding encoding = DisplayText::Encoding::Cp1251;
        QVERIFY(ParsedBase::read(QStringLiteral("sip.conf"), &read, &encoding));
        QCOMPARE(encoding, DisplayText::Encoding::Utf8);
        QCOMPARE(read.lineCount(), base.lineCount());
        QCOMPARE(read.sections().size(), base.sections().size());
        // Each section's line range, at and endAt, name and number flag must match what the parse
        // of the whole data found.
        for (qsizetype s = 0; s < base.sections().size(); ++s) {
            const Section &a = read.sections()[s];
            const Section &b = base.sections()[s];
            QCOMPARE(a.header, b.header);
            QCOMPARE(a.end, b.end);
            QCOMPARE(a.at, b.at);
            QCOMPARE(a.endAt, b.endAt);
            QCOMPARE(a.name, b.name);
            QCOMPARE(a.number, b.number);
        }
        QCOMPARE(read.render(), base.render());
    }
}

void TestPeerEdits::numberScannerListsLikeTheBase()
{
    // Every short mix of headers, other lines and line ends, cut into two
    // pieces anywhere and into single bytes, lists what the parsed base lists.
    const QList<QByteArray> tokens = {"[1]", "[general]", "x", "\r", "\n", "[", "2]"};
    // The first piece runs up to cut, and the rest goes in pieces of size piece; with cut 0 and
    // piece 1 every byte is fed alone.
    auto scan = [](const QByteArray &data, qsizetype cut, qsizetype piece) {
        NumberScanner scanner;
        for (qsizetype at = 0; at < data.size();) {
            const qsizetype size = at < cut ? cut - at : qMin(piece, data.size() - at);
            scanner.feed(data.constData() + at, size);
            at += size;
        }
        scanner.finish();
        return scanner.numbers();
    };
    // Seven tokens at lengths up to four give at most 7^4 = 2401 strings.
    for (int length = 0; length <= 4; ++length) {
        int combinations = 1;
        for (int k = 0; k < length; ++k)
            combinations *= int(tokens.size());
        for (int c = 0; c < combinations; ++c) {
            QByteArray data;
            for (int k = 0, rest = c; k < length; ++k, rest /= int(tokens.size()))
                data += tokens[rest % tokens.size()];
            const QList<QByteArray> expected = ParsedBase(data).numbers().toList();
            // piece equals the data size here, so each cut gives two pieces; cut 0 and cut at the
            // end feed the data whole.
            for (qsizetype cut = 0; cut <= data.size(); ++cut)
                QCOMPARE(scan(data, cut, data.size()), expected);
            QCOMPARE(scan(data, 0, 1), expected);
        }
    }
}

void TestPeerEdits::changePeerContext_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<ContextOutcome>("outcome");
    QTest::addColumn<QByteArray>("output"); // empty: nothing to write

    // Each changed row is kMixedCrLf with one line swapped; the new line is always "context = "
    // followed by the name.
    QByteArray changed = kMixedCrLf;
    changed.replace("context = office ; old", "context = night");
    QTest::newRow("comment and spacing of the old line go") << kMixed << QByteArray("100") << QByteArray("night")
                                                            << ContextOutcome::Changed << changed;
    changed = kMixedCrLf;
    changed.replace("context=sales", "context = \xed\xee\xf7\xfc");
    QTest::newRow("line without blanks; a Windows-1251 name keeps its bytes")
        << kMixed << QByteArray("101") << QByteArray("\xed\xee\xf7\xfc") << ContextOutcome::Changed << changed;
    // The first [5] has no context line, so the change goes to the second.
    QTest::newRow("first section without, second with a context line")
        << QByteArray("[5]\nsecret=a\n[5]\ncontext=a\n") << QByteArray("5") << QByteArray("b")
        << ContextOutcome::Changed << QByteArray("[5]\r\nsecret=a\r\n[5]\r\ncontext = b\r\n");
    QTest::newRow("only the first section that has one")
        << QByteArray("[5]\ncontext=a\n[5]\ncontext=a") << QByteArray("5") << QByteArray("b")
        << ContextOutcome::Changed << QByteArray("[5]\r\ncontext = b\r\n[5]\r\ncontext=a\r\n");
    QTest::newRow("no context line, next section's untouched")
        << kMixed << QByteArray("102") << QByteArray("x") << ContextOutcome::NoContextLine << QByteArray();
    // The search for a context line ends at a blank line, so a context after it does not belong to
    // the number.
    QTest::newRow("scan stops at a blank line")
        << QByteArray("[5]\nsecret=a\n\ncontext=a\n") << QByteArray("5") << QByteArray("b")
        << ContextOutcome::NoContextLine << QByteArray();
    QTest::newRow("indented context line is not one")
        << QByteArray("[5]\n  context=a\n") << QByteArray("5") << QByteArray("b") << ContextOutcome::NoContextLine
        << QByteArray();
    QTest::newRow("comment lines are passed over")
        << QByteArray("[5]\n;note\ncontext=a\n") << QByteArray("5") << QByteArray("b") << ContextOutcome::Changed
        << QByteArray("[5]\r\n;note\r\ncontext = b\r\n");
    QTest::newRow("number not in the base") << kMixed << QByteArray("103") << QByteArray("x")
                                            << ContextOutcome::NotFound << QByteArray();
    // Neither "[]" nor "[" names anything, so the empty number matches neither.
    QTest::newRow("empty number matches nothing")
        << QByteArray("[]\ncontext=a\n[\ncontext=a\n") << QByteArray() << QByteArray("x")
        << ContextOutcome::NotFound << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray("100") << QByteArray("x") << ContextOutcome::EmptyFile
                                << QByteArray();
    // A line break would put new lines, even a header, into the file, so the change is refused and
    // yields no edits.
    QTest::newRow("a line break in the context is refused")
        << kMixed << QByteArray("100") << QByteArray("a\n[evil]") << ContextOutcome::Refused << QByteArray();
}

void TestPeerEdits::changePeerContext()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, context);
    QFETCH(ContextOutcome, outcome);
    QFETCH(QByteArray, output);

    const ParsedBase base(input);
    const ContextChange change = ChangePeerContext(base, number, context);
    QCOMPARE(change.outcome, outcome);
    QCOMPARE(change.edits.isEmpty(), output.isEmpty());
    if (!output.isEmpty())
        QCOMPARE(base.render(change.edits), output);
    // The streamed edit is built only for contexts without line breaks; the refused row is checked
    // in memory only.
    if (!holdsLineBreak(context)) {
        // The same change made in one pass as the file is read (vestaro-cli).
        QByteArray streamed;
        StreamedPeerEdit edit = StreamedPeerEdit::contextChange(QStringLiteral("sip.conf"), number, context);
        // The streamed pass reports an edit only for Changed, and only then are its bytes
        // compared.
        QCOMPARE(streamEdit(input, edit, &streamed), outcome == ContextOutcome::Changed);
        if (outcome == ContextOutcome::Changed)
            QCOMPARE(streamed, output);
        // What the tool says and records besides, read on the same pass.
        QCOMPARE(edit.named(), outcome == ContextOutcome::Changed || outcome == ContextOutcome::NoContextLine);
        const QList<QByteArray> contexts = collectPeer(base, number).contexts;
        // The old context is the last one collectPeer gathers for the number, and an empty array
        // when there is none, since value(-1) gives a default.
        QCOMPARE(edit.oldContext(), contexts.value(contexts.size() - 1));
        QCOMPARE(edit.encoding(), DisplayText::detect(input));
    }
    // EmptyFile alone has no text; each other outcome has a text that follows the number in the
    // message.
    const QString text = contextResultText(outcome);
    QCOMPARE(text.isEmpty(), outcome == ContextOutcome::EmptyFile);
    if (outcome == ContextOutcome::Changed)
        QCOMPARE(text, QStringLiteral(" обработан"));
    if (outcome == ContextOutcome::NotFound)
        QCOMPARE(text, QStringLiteral(" не существует в базе"));
    if (outcome == ContextOutcome::NoContextLine)
        QCOMPARE(text, QStringLiteral(" не обработан: у номера нет строки context"));
}

void TestPeerEdits::replacePeerSection_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("edited"); // the editor's text, LF between lines
    QTest::addColumn<SectionOutcome>("outcome");
    QTest::addColumn<QByteArray>("output"); // empty: nothing to write

    // The editor text holds both 100 sections without their comment and blank lines: the comment
    // and the blank around "context = office ; old" are not shown.
    const QByteArray shown100 = "[100]\nsecret=a \t\ncontext = office ; old\n[100]\ncontext=second";
    QTest::newRow("unchanged") << kMixed << QByteArray("100") << shown100 << SectionOutcome::Unchanged << QByteArray();

    QByteArray out = kMixedCrLf;
    out.replace("secret=a \t\r\n", "secret=b\r\n");
    out.replace("context=second", "context=third");
    // Shown lines are matched to file lines in order; a line that differs is replaced where it
    // stands, and the headers keep their own text.
    QTest::newRow("lines changed in place, header text kept, both sections")
        << kMixed << QByteArray("100")
        << QByteArray("[100]\nsecret=b\ncontext = office ; old\n[100]\ncontext=third") << SectionOutcome::Changed
        << out;

    out = kMixedCrLf;
    out.replace("context = office ; old\r\n", "context = office ; old\r\nnat=yes\r\nqualify=yes\r\n");
    QTest::newRow("added at the end: before the blank line that ends the section")
        << kMixed << QByteArray("100")
        << QByteArray("[100]\nsecret=a \t\ncontext = office ; old\nnat=yes\nqualify=yes\n[100]\ncontext=second")
        << SectionOutcome::Changed << out;

    out = kMixedCrLf;
    out.replace("secret=a \t\r\n", "secret=a \t\r\nhost=dynamic\r\n");
    QTest::newRow("added in the middle: right after the line before it, comments stay")
        << kMixed << QByteArray("100")
        << QByteArray("[100]\nsecret=a \t\nhost=dynamic\ncontext = office ; old\n[100]\ncontext=second")
        << SectionOutcome::Changed << out;

    out = kMixedCrLf;
    out.replace("secret=a \t\r\n", "");
    QTest::newRow("removed line goes, its comment stays")
        << kMixed << QByteArray("100") << QByteArray("[100]\ncontext = office ; old\n[100]\ncontext=second")
        << SectionOutcome::Changed << out;

    QTest::newRow("added at the top: right after the header")
        << QByteArray("[7]\n;c\na=1\n") << QByteArray("7") << QByteArray("[7]\nz=0\na=1") << SectionOutcome::Changed
        << QByteArray("[7]\r\nz=0\r\n;c\r\na=1\r\n");
    // Lines typed above the header are placed after the file's header.
    QTest::newRow("lines above the first header join its section")
        << QByteArray("[7]\na=1\n") << QByteArray("7") << QByteArray("z=0\n[7]\na=1") << SectionOutcome::Changed
        << QByteArray("[7]\r\nz=0\r\na=1\r\n");
    QTest::newRow("more lines than before, changed and added")
        << QByteArray("[7]\na=1\nb=2\n[8]\nc=3") << QByteArray("7") << QByteArray("[7]\na=9\nb=2\nd=4\ne=5")
        << SectionOutcome::Changed << QByteArray("[7]\r\na=9\r\nb=2\r\nd=4\r\ne=5\r\n[8]\r\nc=3\r\n");
    QTest::newRow("changed and extra lines in one gap")
        << QByteArray("[7]\na=1\nb=2\n") << QByteArray("7") << QByteArray("[7]\nx=1\ny=2\nb=2")
        << SectionOutcome::Changed << QByteArray("[7]\r\nx=1\r\ny=2\r\nb=2\r\n");
    QTest::newRow("every shown line removed")
        << QByteArray("[7]\na=1\n;c\nb=2\n[8]\n") << QByteArray("7") << QByteArray("[7]\n")
        << SectionOutcome::Changed << QByteArray("[7]\r\n;c\r\n[8]\r\n");
    // Blank lines of the text are dropped, so the text equals the section and nothing is written.
    QTest::newRow("empty lines of the text are not written")
        << QByteArray("[7]\na=1\n") << QByteArray("7") << QByteArray("[7]\n\na=1\n\n") << SectionOutcome::Unchanged
        << QByteArray();
    // The typed header is ignored and the file's [7](t) stays.
    QTest::newRow("the header as typed does not matter")
        << QByteArray("[7](t)\na=1\n") << QByteArray("7") << QByteArray("[8]\na=2") << SectionOutcome::Changed
        << QByteArray("[7](t)\r\na=2\r\n");
    QTest::newRow("an added '[' line is refused")
        << kMixed << QByteArray("101") << QByteArray("[101]\ncontext=sales\n[999]\ncontext=x")
        << SectionOutcome::SectionLinesRefused << QByteArray();
    QTest::newRow("a removed header is refused")
        << kMixed << QByteArray("100") << QByteArray("[100]\nsecret=a \t\ncontext = office ; old\ncontext=second")
        << SectionOutcome::SectionLinesRefused << QByteArray();
    // An empty text has no header, so it counts as removing the section.
    QTest::newRow("an empty text is refused") << kMixed << QByteArray("101") << QByteArray()
                                              << SectionOutcome::SectionLinesRefused << QByteArray();
    QTest::newRow("number gone from the file") << kMixed << QByteArray("103") << QByteArray("[103]\na=1")
                                               << SectionOutcome::NotFound << QByteArray();
}

void TestPeerEdits::replacePeerSection()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, edited);
    QFETCH(SectionOutcome, outcome);
    QFETCH(QByteArray, output);

    const ParsedBase base(input);
    // An empty text gives no lines at all, where split would give one empty line.
    const QList<QByteArray> editedLines = edited.isEmpty() ? QList<QByteArray>{} : edited.split('\n');
    const SectionChange change = ReplacePeerSection(base, number, editedLines);
    QCOMPARE(change.outcome, outcome);
    QCOMPARE(change.edits.isEmpty(), output.isEmpty());
    if (!output.isEmpty())
        QCOMPARE(base.render(change.edits), output);
}

void TestPeerEdits::deletePeer_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("output"); // empty: nothing to write

    // Both [100] sections go, header and shown lines; the comment and the blank inside the first
    // one stay.
    QTest::newRow("two sections; blank and comment lines stay")
        << kMixed << QByteArray("100")
        << QByteArray("; \xcf\xe5\xf0\xe2\xfb\xe9\r\n[general]\r\ncontext=default\r\n\r\n"
                      "; \xea\xee\xec\xec\r\n\r\n[101]\r\ncontext=sales\r\n[102]\r\n\tcallerid=x  \r\n");
    QTest::newRow("between two sections; blank lines meet")
        << QByteArray("[1]\na=1\n\n[2]\nb=2\n\n[3]\nc=3\n") << QByteArray("2")
        << QByteArray("[1]\r\na=1\r\n\r\n\r\n[3]\r\nc=3\r\n");
    QTest::newRow("header on the first line, section at the end without line end")
        << QByteArray("[1]\na=1\n[2]\nb=2") << QByteArray("1") << QByteArray("[2]\r\nb=2\r\n");
    QTest::newRow("last section without line end")
        << QByteArray("[1]\na=1\n[2]\nb=2") << QByteArray("2") << QByteArray("[1]\r\na=1\r\n");
    // delete_me lines are kept like any other line.
    QTest::newRow("a user's delete_me line stays")
        << QByteArray("delete_me\n[1]\na=1\n[2]\ndelete_me\n") << QByteArray("1")
        << QByteArray("delete_me\r\n[2]\r\ndelete_me\r\n");
    QTest::newRow("number not in the base") << kMixed << QByteArray("103") << QByteArray();
    // [general] is reserved, so deleting it as a number finds nothing.
    QTest::newRow("reserved section of that name is not a number") << QByteArray("[general]\na=1\n")
                                                                    << QByteArray("general") << QByteArray();
}

void TestPeerEdits::deletePeer()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, output);

    const ParsedBase base(input);
    const LineEdits edits = DeletePeer(base, number);
    QCOMPARE(edits.isEmpty(), output.isEmpty());
    if (!output.isEmpty())
        QCOMPARE(base.render(edits), output);
    QByteArray streamed;
    StreamedPeerEdit deletion = StreamedPeerEdit::deletion(QStringLiteral("sip.conf"), number);
    // The streamed deletion reports a change exactly when there are in-memory edits, and it writes
    // the same bytes.
    QCOMPARE(streamEdit(input, deletion, &streamed), !output.isEmpty());
    if (!output.isEmpty())
        QCOMPARE(streamed, output);
    // What vestaro-cli shows of the number, read in one pass.
    const WorkDir dir;
    TestFiles::write(QStringLiteral("sip.conf"), input);
    QByteArray sections;
    DisplayText::Encoding encoding;
    // readNumberSections keeps only the number's sections in one pass; parsing them again must
    // give the same peer text as the whole base.
    QVERIFY(readNumberSections(QStringLiteral("sip.conf"), number, &sections, &encoding));
    QCOMPARE(collectPeer(ParsedBase(sections), number).peerText, collectPeer(base, number).peerText);
    QCOMPARE(encoding, DisplayText::detect(input));
}

void TestPeerEdits::appendPeer_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<NewPeerProblem>("problem");

    QTest::newRow("after a last line without line end") << kMixed << QByteArray("200") << QByteArray("dynamic")
                                                        << NewPeerProblem::None;
    QTest::newRow("empty file") << QByteArray() << QByteArray("200") << QByteArray("dynamic") << NewPeerProblem::None;
    // Numbers compare as text, so 0100 is no duplicate of 100.
    QTest::newRow("leading zero is another number") << QByteArray("[100]\n") << QByteArray("0100")
                                                    << QByteArray("h") << NewPeerProblem::None;
    // Eleven characters are accepted, and twelve are refused as a bad number.
    QTest::newRow("eleven characters") << QByteArray() << QByteArray("79001234567") << QByteArray("h")
                                       << NewPeerProblem::None;
    QTest::newRow("duplicate") << kMixed << QByteArray("102") << QByteArray("h") << NewPeerProblem::Duplicate;
    QTest::newRow("twelve characters") << QByteArray() << QByteArray("790012345678") << QByteArray("h")
                                       << NewPeerProblem::BadNumber;
    QTest::newRow("not an integer") << QByteArray() << QByteArray("10a") << QByteArray("h")
                                    << NewPeerProblem::BadNumber;
    QTest::newRow("trailing blank") << QByteArray() << QByteArray("100 ") << QByteArray("h")
                                    << NewPeerProblem::BadNumber;
    // An empty host is refused as an empty field.
    QTest::newRow("empty value") << QByteArray() << QByteArray("100") << QByteArray() << NewPeerProblem::EmptyField;
    QTest::newRow("line break in a value") << QByteArray() << QByteArray("100") << QByteArray("h\r\n[1]")
                                           << NewPeerProblem::LineBreak;
}

void TestPeerEdits::appendPeer()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, number);
    QFETCH(QByteArray, host);
    QFETCH(NewPeerProblem, problem);

    NewPeer peer;
    peer.number = number;
    peer.user = "\xc8\xe2\xe0\xed"; // bytes as the caller encoded them
    peer.secret = "s3cr3t";
    peer.context = "office";
    peer.codec = "g729";
    peer.host = host;
    peer.nat = true;
    const ParsedBase base(input);
    const PeerAppend result = AppendPeer(base, peer);
    QCOMPARE(result.problem, problem);
    // Any problem gives no edits at all.
    if (problem != NewPeerProblem::None) {
        QVERIFY(result.edits.isEmpty());
        return;
    }
    // The section comes after the base with fixed keys in a fixed order and " = " spacing, nat =
    // yes from the flag, disallow = all before the one codec, and a blank line after it.
    const QByteArray section = "[" + number + "]\r\ntype = friend\r\nhost = " + host
        + "\r\nnat = yes\r\ncontext = office\r\ncanreinvite = no\r\nusername = \xc8\xe2\xe0\xed\r\n"
          "secret = s3cr3t\r\ndisallow = all\r\nallow = g729\r\n\r\n";
    // Appending after a last line with no end first gives that line its CR LF, since the render of
    // the base comes before the section.
    QCOMPARE(base.render(result.edits), ParsedBase(input).render() + section);
}

QTEST_GUILESS_MAIN(TestPeerEdits)
#include "tst_peeredits.moc"
