// sip.conf as the program reads it: the lines of a file and the numbers in them.
#include "FuzzChecks.h"

#include "app/TextFile.h"
#include "peers/ParsedBase.h"
#include "peers/PeerBase.h"
#include "peers/SipRules.h"

namespace FuzzChecks {

namespace {

QByteArray withoutLineEnds(QByteArray data)
{
    data.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return data;
}

// LF, CR LF and a lone CR each end one line.
qsizetype lineEnds(const QByteArray &data)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n')))
            ++count;
    }
    return count;
}

// Decimal names only, compared as digit strings with the limits instead of
// guarding each step against overflow: a second way to the same answer.
bool isDecimal(const QByteArray &name)
{
    qsizetype i = 0;
    while (i < name.size() && (name[i] == ' ' || name[i] == '\t'))
        ++i;
    if (i < name.size() && (name[i] == '+' || name[i] == '-'))
        ++i;
    if (i == name.size())
        return false;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

bool decimalFits(const QByteArray &name)
{
    QByteArray digits = name.trimmed();
    const bool negative = digits.startsWith('-');
    if (digits.startsWith('-') || digits.startsWith('+'))
        digits.remove(0, 1);
    while (digits.size() > 1 && digits.startsWith('0'))
        digits.remove(0, 1);
    const QByteArray limit = negative ? "9223372036854775808" : "9223372036854775807";
    return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

} // namespace

QString sipRules(const QByteArray &data)
{
    using namespace SipRules;
    const QList<QByteArray> lines = TextFile::splitLines(data);

    // Splitting loses no byte but the line ends, and makes one line per line end.
    FUZZ_EXPECT(lines.join() == withoutLineEnds(data), "the lines do not hold every byte of the file");
    const bool openLast = !data.isEmpty() && !data.endsWith('\n') && !data.endsWith('\r');
    FUZZ_EXPECT(lines.size() == lineEnds(data) + (openLast ? 1 : 0), "wrong number of lines");
    FUZZ_EXPECT(TextFile::splitLines(TextFile::joinCrLf(lines)) == lines, "writing the lines back changes them");

    // The parsed base splits as the text layer does and writes the same bytes back.
    const PeerBase::ParsedBase base(data);
    FUZZ_EXPECT(base.lines() == lines, "the parsed base splits the lines otherwise than the text layer");
    FUZZ_EXPECT(base.render() == TextFile::joinCrLf(lines), "the parsed base writes other bytes than the text layer");
    FUZZ_EXPECT(base.isCrLfThroughout() == (base.render() == data), "the parsed base misjudges its line ends");

    // Every number comes from a number header, in file order, and every such header gives one.
    const QList<QByteArray> numbers = base.numbers().toList();
    qsizetype next = 0;
    for (const QByteArray &line : lines) {
        const QByteArray name = sectionName(line);
        if (isDecimal(name) && line.startsWith('[') && !isReservedSection(line))
            FUZZ_EXPECT(isNumberHeader(line) == decimalFits(name), "the integer test is wrong at the 64-bit limits");
        if (!isNumberHeader(line))
            continue;
        FUZZ_EXPECT(line.startsWith('['), "a number from a line that does not start with '['");
        FUZZ_EXPECT(next < numbers.size() && numbers[next] == name, "the number list skips or changes a header");
        ++next;
    }
    FUZZ_EXPECT(next == numbers.size(), "the number list has numbers no header gives");
    if (numbers.isEmpty())
        return {};

    // The first number's sections: its headers and, in order, lines of the file
    // that are neither blank nor comments; one context value per context line.
    const QByteArray number = numbers.first();
    const PeerBase::PeerSections peer = PeerBase::collectPeer(base, number);
    FUZZ_EXPECT(!peer.peerText.isEmpty() && peer.peerText.first() == '[' + number + ']',
                "the number's text does not start with its header");
    qsizetype at = 0;
    qsizetype contextLines = 0;
    for (const QByteArray &shown : peer.peerText) {
        if (shown == '[' + number + ']')
            continue;
        FUZZ_EXPECT(!isBlankLine(shown) && !isCommentLine(shown), "a blank or comment line in the number's text");
        while (at < lines.size() && lines[at] != shown)
            ++at;
        FUZZ_EXPECT(at < lines.size(), "the number's text holds a line the file does not, or out of order");
        ++at;
        if (isContextLine(shown)) {
            FUZZ_EXPECT(contextLines < peer.contexts.size() && peer.contexts[contextLines] == contextValue(shown),
                        "a context value does not match its line");
            ++contextLines;
        }
    }
    FUZZ_EXPECT(contextLines == peer.contexts.size(), "more context values than context lines");
    for (const QByteArray &context : peer.contexts)
        FUZZ_EXPECT(!context.contains(' ') && !context.contains(';'), "a context value keeps a blank or a comment");
    return {};
}

} // namespace FuzzChecks
