/*
 * Splits one dialplan line into styled tokens for the editor's colouring. tokenizeLine walks the
 * line once, left to right, and at each position takes the first case that matches: blank run,
 * line comment, block comment, "=>", variable, "#include", dot, separator or word. It hands each
 * piece to a Builder, which appends it to the caller's list and merges neighbouring Default pieces
 * into one. Words are styled by wordStyle from a fixed table. The only state kept between calls is
 * the caller's block-comment flag.
 */
#include "dialplan/DialplanSyntax.h"

#include <array>
#include <string_view>

namespace DialplanSyntax {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Characters that end a word. "$", "#" and "." are no word characters either;
// they start tokens of their own.
constexpr std::array<bool, 256> kBreaks = [] {
    // Indexed by the byte as unsigned char, so bytes above 127, such as the UTF-8 parts of
    // Cyrillic text, are never breaks and stay inside words.
    std::array<bool, 256> table{};
    for (const char c : std::string_view(" \t,()/|=>:;\"[].$#"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isBreak(char c)
{
    return kBreaks[static_cast<unsigned char>(c)];
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A table entry: the word in upper case and the style it gets.
struct Word {
    std::string_view upper;
    Style style;
};

// "SAYAPLHA" is kept beside "SAYALPHA": the misspelling does no harm, and the
// application's real name must match.
constexpr Word kWords[] = {
    {"CONTEXT", Keyword},    {"EXTEN", Keyword},       {"INCLUDE", Keyword},       {"AGI", Object},
    {"ANSWER", Object},      {"BACKGROUND", Object},   {"DIAL", Object},           {"EAGI", Object},
    {"ECHO", Object},        {"GOTO", Object},         {"HANGUP", Object},         {"MP3PLAYER", Object},
    {"MUSICONHOLD", Object}, {"PLAYBACK", Object},     {"SAYALPHA", Object},       {"SAYAPLHA", Object},
    {"SAYDIGITS", Object},   {"SAYNUMBER", Object},    {"SAYPHONETIC", Object},    {"SAYUNIXTIME", Object},
    {"SET", Object},         {"VOICEMAIL", Object},    {"VOICEMAILMAIN", Object},  {"WAIT", Object},
    {"WAITEXTEN", Object},
};
// Length of "VOICEMAILMAIN", the longest entry, with "AGI" and "SET" as the shortest; the size
// check in wordStyle lets only words of 3 to 13 bytes reach the fixed buffer, so it is never
// overrun.
constexpr qsizetype kLongestWord = 13;

// A word of digits is a Number before the table is consulted, so "100" is a Number at any length;
// any other word is upper-cased into the buffer and compared whole with every entry: "Dial"
// becomes "DIAL" and gets Object, while "Dialer" matches none and stays Default.
Style wordStyle(QByteArrayView word)
{
    bool digits = true;
    for (const char c : word) {
        if (!isDigit(c)) {
            digits = false;
            break;
        }
    }
    if (digits)
        return Number;
    if (word.size() > kLongestWord || word.size() < 3)
        return Default;
    char buffer[kLongestWord];
    for (qsizetype i = 0; i < word.size(); ++i)
        buffer[i] = upper(word[i]);
    const std::string_view key(buffer, size_t(word.size()));
    for (const Word &w : kWords) {
        if (w.upper == key)
            return w.style;
    }
    return Default;
}

// Compares without regard to case by setting bit 0x20 on each text byte, which turns an upper-case
// ASCII letter into its lower-case form, so lowerWord must be all lower case; a text that ends
// before the word does gives false.
bool startsWithNoCase(QByteArrayView text, qsizetype at, const char *lowerWord)
{
    for (qsizetype i = 0; lowerWord[i]; ++i) {
        if (at + i >= text.size() || (text[at + i] | 0x20) != lowerWord[i])
            return false;
    }
    return true;
}

// End of a bracketed variable such as ${A${B}} or $[${X}+1]: just past the
// bracket that closes the first one, or the line's end.
qsizetype bracketEnd(QByteArrayView line, qsizetype open)
{
    // Only the bracket kind that opened is counted, so in "${A[1]}" the square brackets leave the
    // depth alone; for "${A${B}}" the depth goes 1, 2, 1, 0 and the result is just past the last
    // "}".
    const char opening = line[open];
    const char closing = opening == '{' ? '}' : ']';
    int depth = 0;
    for (qsizetype i = open; i < line.size(); ++i) {
        if (line[i] == opening) {
            ++depth;
        } else if (line[i] == closing && --depth == 0) {
            return i + 1;
        }
    }
    return line.size();
}

// Appends to the caller's list and owns nothing; lengths of zero or less are dropped, and a
// Default piece that touches a Default token before it is merged into it, so a blank run followed
// by "," becomes one token.
class Builder
{
public:
    explicit Builder(QList<Token> *tokens)
        : m_tokens(tokens)
    {
    }

    void add(qsizetype start, qsizetype length, Style style)
    {
        if (length <= 0)
            return;
        if (style == Default && !m_tokens->isEmpty()) {
            Token &last = m_tokens->last();
            if (last.style == Default && last.start + last.length == start) {
                last.length += int(length);
                return;
            }
        }
        m_tokens->append(Token{int(start), int(length), style});
    }

private:
    QList<Token> *m_tokens;
};

} // namespace

// Branch order matters: comments come before the "$" and word cases so that "; ${X}" stays all
// Comment, and "=>" comes before the separator case so that it is one Keyword rather than two
// Default characters.
void tokenizeLine(QByteArrayView line, bool *inBlockComment, QList<Token> *tokens)
{
    tokens->clear();
    Builder out(tokens);
    const qsizetype n = line.size();
    qsizetype i = 0;

    if (*inBlockComment) {
        const qsizetype close = line.indexOf(QByteArrayView("*/"));
        if (close < 0) {
            out.add(0, n, Comment);
            return;
        }
        i = close + 2;
        out.add(0, i, Comment);
        *inBlockComment = false;
    }

    // Used only by the "#include" test, so an indented "#include" counts but one after other text
    // does not.
    qsizetype firstNonBlank = 0;
    while (firstNonBlank < n && isBlank(line[firstNonBlank]))
        ++firstNonBlank;

    while (i < n) {
        const char c = line[i];
        // '\0' past the end matches no test below, so a final "/" or "$" falls through to the
        // later cases.
        const char next = i + 1 < n ? line[i + 1] : '\0';

        if (isBlank(c)) {
            qsizetype end = i + 1;
            while (end < n && isBlank(line[end]))
                ++end;
            out.add(i, end - i, Default);
            i = end;
        } else if ((c == ';' && (i == 0 || line[i - 1] != '\\'))
                   || (c == '/' && next == '/' && (i == 0 || line[i - 1] != ':'))) {
            // "\;" is a literal semicolon; "agi://host" is an address.
            out.add(i, n - i, Comment);
            i = n;
        } else if (c == '/' && next == '*') {
            const qsizetype close = line.indexOf(QByteArrayView("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            *inBlockComment = close < 0;
            out.add(i, end - i, Comment);
            i = end;
        } else if (c == '=' && next == '>') {
            out.add(i, 2, Keyword);
            i += 2;
        } else if (c == '$' && (next == '{' || next == '[')) {
            const qsizetype end = bracketEnd(line, i + 1);
            out.add(i, end - i, Variable);
            i = end;
        } else if (c == '$' && i + 1 < n && !isBreak(next)) {
            qsizetype end = i + 1;
            while (end < n && !isBreak(line[end]))
                ++end;
            out.add(i, end - i, Variable);
            i = end;
        } else if (c == '#' && i == firstNonBlank && startsWithNoCase(line, i + 1, "include")
                   && (i + 8 >= n || isBreak(line[i + 8]))) {
            // 8 is the length of "#include", and the following byte must be a break or the line's
            // end, so "#includes" gets no Keyword; "#tryinclude" and "#exec" get none either.
            out.add(i, 8, Keyword);
            i += 8;
        } else if (c == '.') {
            out.add(i, 1, Dot);
            ++i;
        } else if (isBreak(c)) {
            out.add(i, 1, Default);
            ++i;
        } else {
            // A word runs to the next break: in "SIP/${EXTEN}" the word "SIP" stops at "/".
            qsizetype end = i + 1;
            while (end < n && !isBreak(line[end]))
                ++end;
            out.add(i, end - i, wordStyle(line.sliced(i, end - i)));
            i = end;
        }
    }
}

} // namespace DialplanSyntax
