#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstring>

// How Asterisk's configuration reader sees the lines of sip.conf, pjsip.conf
// and extensions.conf: comments, the section header with its template list,
// directives and "name = value" lines. Each function takes a line as the
// reader holds it after removing comments and surrounding blanks (see
// CommentFilter and strip()), unless it says otherwise. Names are compared by
// the callers; the reader compares section names in any letter case.
namespace ConfigSyntax {

// The longest line the reader takes; a longer one is skipped whole.
constexpr qsizetype kMaxLineLength = 8190;
// How deep #include may nest below the file itself.
constexpr int kMaxIncludeDepth = 10;

// Blanks as the reader strips them: space, tab, CR, LF, vertical tab, form feed.
// Where c first stands in text from from on, or -1: memchr, without the
// call into the general search of Qt's byte arrays. Most texts searched are a
// few bytes of a line (a header, a list of names), shorter than the call is
// worth: those are searched a word at a time.
inline qsizetype indexOf(QByteArrayView text, char c, qsizetype from = 0)
{
    const qsizetype size = text.size();
    if (from >= size)
        return -1;
    const char *p = text.data();
    if (size - from > 32) {
        const void *at = std::memchr(p + from, c, size_t(size - from));
        return at ? static_cast<const char *>(at) - p : -1;
    }
    // Eight bytes at a time: 0x80 in each byte of the word that equals c.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the lowest bit found is the first byte");
    constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7Full;
    const quint64 pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
    const auto matches = [&](qsizetype at) {
        quint64 word;
        std::memcpy(&word, p + at, 8);
        const quint64 x = word ^ pattern;
        return ~(((x & kLow) + kLow) | x | kLow);
    };
    qsizetype i = from;
    for (; i + 8 <= size; i += 8) {
        if (const quint64 found = matches(i))
            return i + __builtin_ctzll(found) / 8;
    }
    if (i == size)
        return -1;
    if (size >= 8) {
        // The last eight bytes of the text, without those before i.
        const quint64 found = matches(size - 8) & (~quint64(0) << (8 * (i - (size - 8))));
        return found ? size - 8 + __builtin_ctzll(found) / 8 : -1;
    }
    for (; i < size; ++i) {
        if (p[i] == c)
            return i;
    }
    return -1;
}

inline bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline QByteArrayView strip(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

// One item of a header's parenthesised list.
struct HeaderItem {
    enum Kind { Template, Base, Append };
    Kind kind;
    // Base: the section to copy (exactly as written: "(a, b)" names " b").
    // Append: the filter after "+" ("type=aor"), empty for a plain "+".
    QByteArrayView text;
};

// "[name]", "[name](!)", "[name](base1,base2)", "[name](+)", "[name](+type=aor)"
// and combinations inside the parentheses, separated by commas.
struct Header {
    enum Problem { None, NoClosingBracket, NoClosingParenthesis };
    Problem problem = None;
    QByteArrayView name;
    // Between "(" and ")" when "(" follows "]" directly; otherwise empty and
    // hasList is false.
    QByteArrayView list;
    bool hasList = false;
    // What stands after "]" (or after ")"): the reader ignores it. A "(" after
    // blanks here is a template list the reader does not see.
    QByteArrayView ignored;

    // The list's items in order ("!" in any letter case is Template).
    QList<HeaderItem> items() const;
    bool isTemplate() const;
    bool isAppend() const;
};

// A line that starts with "[". Sets problem when the line would make the
// reader refuse the file. Inline: a large file is mostly headers and a few
// lines under each.
inline Header parseHeader(QByteArrayView line)
{
    // The reader: the name runs to the first "]"; a "(" right after it opens
    // the list, which runs to the first ")" after it; anything else after "]"
    // (or after ")") is not looked at.
    Header header;
    const qsizetype close = indexOf(line, ']');
    if (close < 0) {
        header.problem = Header::NoClosingBracket;
        header.name = line.sliced(1);
        return header;
    }
    header.name = line.sliced(1, close - 1);
    const qsizetype after = close + 1;
    if (after < line.size() && line[after] == '(') {
        const qsizetype end = indexOf(line, ')', after + 1);
        if (end < 0) {
            header.problem = Header::NoClosingParenthesis;
            header.list = line.sliced(after + 1);
            return header;
        }
        header.hasList = true;
        header.list = line.sliced(after + 1, end - after - 1);
        header.ignored = line.sliced(end + 1);
    } else {
        header.ignored = line.sliced(after);
    }
    return header;
}

// Calls f(HeaderItem) for each item of a header list without allocating.
template <typename F>
void forEachItem(QByteArrayView list, F &&f)
{
    qsizetype start = 0;
    while (true) {
        qsizetype comma = indexOf(list, ',', start);
        const qsizetype end = comma < 0 ? list.size() : comma;
        const QByteArrayView item = list.sliced(start, end - start);
        if (item.size() == 1 && item[0] == '!')
            f(HeaderItem{HeaderItem::Template, {}});
        else if (!item.isEmpty() && item[0] == '+')
            f(HeaderItem{HeaderItem::Append, item.sliced(1)});
        else
            f(HeaderItem{HeaderItem::Base, item});
        if (comma < 0)
            break;
        start = comma + 1;
    }
}

// "#include file", "#tryinclude file", "#exec program" and unknown words.
struct Directive {
    enum Kind { Include, TryInclude, Exec, Unknown };
    Kind kind = Unknown;
    QByteArrayView word;     // after "#", up to the first blank or control character
    QByteArrayView argument; // stripped, without one pair of "" or <>; empty when missing
};
// A line that starts with "#".
Directive parseDirective(QByteArrayView line);

// "name = value", "name => value" (object) and "name += value" (appends to
// the last value of that name in the section).
struct Assignment {
    enum Kind { Set, Object, Append, NoEquals };
    Kind kind = NoEquals;
    QByteArrayView name;  // stripped; may be empty ("= value")
    QByteArrayView value; // stripped
    // A line that starts with "\" followed by a blank or control character:
    // the reader refuses the file.
    bool badEscape = false;
};
// equals: the first "=" of line when the caller knows it (-1: look for it).
Assignment parseAssignment(QByteArrayView line, qsizetype equals = -1);

// Comments over the lines of one file, in order: ";" to the end of the line
// ("\;" is a plain ";"), and ";--" ... "--;" across lines, nested. The state
// carries from line to line; each file has its own.
class CommentFilter
{
public:
    struct Line {
        // The content to read, stripped; empty when the line is all comment.
        QByteArrayView content;
        // "--;" without an open ";--": from here on the reader takes every
        // line for a comment until a ";--" evens the count.
        bool strayEnd = false;
        // The line opened a block comment that is still open at its end.
        bool opensBlock = false;
    };
    // line: one line of the file without its line end. The content may point
    // into *scratch (used when "\;" has to be unescaped or comments cut out of
    // the middle).
    Line filter(QByteArrayView line, QByteArray *scratch);
    // Above zero: inside a block comment; below zero: after a stray "--;".
    int depth() const { return m_depth; }

private:
    int m_depth = 0;
};

// The parts of text between separators (one empty part for an empty text).
QList<QByteArrayView> split(QByteArrayView text, char separator);

// Comparison in any letter case of ASCII letters, as the reader's strcasecmp.
inline bool equalsNoCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char x = a[i];
        const char y = b[i];
        if (x != y && ((x | 0x20) != (y | 0x20) || unsigned((x | 0x20) - 'a') > 'z' - 'a'))
            return false;
    }
    return true;
}

} // namespace ConfigSyntax
