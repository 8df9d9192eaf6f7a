// extensions.conf as the program reads it: the context names.
#include "FuzzChecks.h"

#include "app/TextFile.h"
#include "dialplan/DialplanRules.h"
#include "dialplan/DialplanSyntax.h"
#include "peers/SipRules.h"

#include <algorithm>

namespace FuzzChecks {

// Checks that the context list matches, header by header, what contextHeader reads from each line,
// using the line with RemoveSpaces applied as an independent reference.
QString dialplanContexts(const QByteArray &data)
{
    const QList<QByteArray> lines = TextFile::splitLines(data);
    const QList<QByteArray> names = DialplanRules::contextNames(lines);

    // One name per header line, in file order, each read from inside that line's brackets.
    qsizetype next = 0;
    for (const QByteArray &line : lines) {
        // In the reference form, a line is a header when it starts with '[' and is not exactly
        // "[general]".
        const QByteArray bare = SipRules::RemoveSpaces(line);
        QByteArray name;
        const bool header = DialplanRules::contextHeader(line, &name);
        FUZZ_EXPECT(header == (bare.startsWith('[') && bare != "[general]"),
                    "a header is missed or a line taken for one");
        if (!header)
            continue;
        // Header detection runs on the raw line, so a line whose first byte is a tab must never
        // count as a header, even if its RemoveSpaces form starts with '['.
        FUZZ_EXPECT(!line.startsWith('\t'), "a tab-indented line taken for a header");
        FUZZ_EXPECT(!name.contains(' ') && !name.contains(']'), "a context name with a blank or a bracket");
        // The name must be a prefix of what follows the '[' in the reference form, so it is read
        // from inside that line's brackets.
        FUZZ_EXPECT(bare.mid(1).startsWith(name), "a context name that is not what the brackets hold");
        // next walks the context list in step with the header lines, so a missing, extra or
        // reordered name fails here or in the final count.
        FUZZ_EXPECT(next < names.size() && names[next] == name, "the context list skips or changes a header");
        ++next;
    }
    FUZZ_EXPECT(next == names.size(), "the context list has names no header gives");
    return {};
}

} // namespace FuzzChecks

namespace FuzzChecks {

// Each line's tokens cover it without gaps, each token is what its style says,
// and a line is coloured the same whatever came before it, but for an open "/*".
QString dialplanTokens(const QByteArray &data)
{
    using namespace DialplanSyntax;
    bool inComment = false;
    QList<Token> tokens;
    QList<Token> alone;
    for (const QByteArray &line : TextFile::splitLines(data)) {
        // carried keeps the comment state this line started with, so the line can be tokenized a
        // second time from the same start.
        const bool carried = inComment;
        tokenizeLine(line, &inComment, &tokens);
        int at = 0;
        for (const Token &token : tokens) {
            // at is where the next token must begin; for example, tokens (0,2) and (2,3) on a
            // five-byte line leave at at 5, which equals the line size.
            FUZZ_EXPECT(token.start == at && token.length > 0, "tokens with a gap, an overlap or no length");
            FUZZ_EXPECT(token.style >= Default && token.style < StyleCount, "a token of no known style");
            const QByteArray text = line.mid(token.start, token.length);
            if (token.style == Number)
                FUZZ_EXPECT(std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }),
                            "a number token with a character that is no digit");
            if (token.style == Dot)
                FUZZ_EXPECT(text == ".", "a dot token that is not one dot");
            if (token.style == Variable)
                FUZZ_EXPECT(text.startsWith('$'), "a variable token that does not start with '$'");
            at += token.length;
        }
        FUZZ_EXPECT(at == line.size(), "the tokens do not reach the end of the line");
        const bool endsInComment = !tokens.isEmpty() && tokens.constLast().style == Comment;
        // A block comment may stay open after this line only if the line ends in a Comment token,
        // or the line is empty and the comment was already open.
        FUZZ_EXPECT(!inComment || endsInComment || (carried && line.isEmpty()),
                    "a comment left open by a line that does not end in one");

        // Tokenizing again from the same carried state must give identical tokens and end state,
        // so a line's colours depend only on its text and that state.
        bool fresh = carried;
        tokenizeLine(line, &fresh, &alone);
        FUZZ_EXPECT(fresh == inComment && alone.size() == tokens.size(), "the same line coloured twice differs");
        for (qsizetype i = 0; i < tokens.size(); ++i)
            FUZZ_EXPECT(alone[i].start == tokens[i].start && alone[i].length == tokens[i].length
                            && alone[i].style == tokens[i].style,
                        "the same line coloured twice differs");
    }
    return {};
}

} // namespace FuzzChecks
