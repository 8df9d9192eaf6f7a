/*
 * Finds dialplan structure in raw bytes: context headers, the file directives #include,
 * #tryinclude and #exec in any letter case, and "include =>" lines. contextHeader judges a line
 * after SipRules::RemoveSpaces, while the directive and include checks skip blanks on views of the
 * line. unknownIncludes joins them in one pass over the text. It records defined context names and
 * include targets, then returns the targets no context defines, or nothing at all when a directive
 * could bring contexts from elsewhere.
 */
#include "dialplan/DialplanRules.h"

#include "peers/SipRules.h"

#include <QSet>

namespace DialplanRules {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

qsizetype skipBlanks(QByteArrayView line, qsizetype at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return at;
}

bool startsWithNoCase(QByteArrayView line, qsizetype at, QByteArrayView lowerWord)
{
    if (line.size() - at < lowerWord.size())
        return false;
    for (qsizetype i = 0; i < lowerWord.size(); ++i) {
        const char c = line[at + i];
        // Only ASCII letters are lowered, so lowerWord must be given in lower case.
        if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != lowerWord[i])
            return false;
    }
    return true;
}

bool isFileDirective(QByteArrayView line)
{
    const qsizetype at = skipBlanks(line, 0);
    if (at >= line.size() || line[at] != '#')
        return false;
    // Matches by prefix: "#include" followed directly by a name or quote still counts.
    return startsWithNoCase(line, at + 1, "include") || startsWithNoCase(line, at + 1, "tryinclude")
           || startsWithNoCase(line, at + 1, "exec");
}

// Calls f(start, length) for every line of the text (ends: LF, CR LF, CR).
template <typename F>
void forEachLine(QByteArrayView text, F &&f)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r')
            continue;
        f(start, i - start);
        // CR LF counts as one line end, and a lone CR ends a line too.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without an end is still reported. Nothing is reported after a final line end.
    if (start < n)
        f(start, n - start);
}

} // namespace

bool contextHeader(const QByteArray &line, QByteArray *name)
{
    const QByteArray s = SipRules::RemoveSpaces(line);
    // Comment lines, non-bracket lines and exactly "[general]" (after space removal, in that case)
    // are not headers.
    if (s.startsWith(';') || s == "[general]" || !s.startsWith('['))
        return false;
    const qsizetype close = s.indexOf(']');
    *name = close < 0 ? QByteArray() : s.mid(1, close - 1);
    return true;
}

QList<QByteArray> contextNames(const QList<QByteArray> &lines)
{
    QList<QByteArray> names;
    QByteArray name;
    for (const QByteArray &line : lines) {
        if (contextHeader(line, &name))
            names.append(name);
    }
    return names;
}

// Only spaces are skipped here: a line starting with a tab is not a section.
bool opensSection(QByteArrayView line)
{
    for (const char c : line) {
        if (c != ' ')
            return c == '[';
    }
    return false;
}

// A plain byte search: the first "[name]" anywhere in the text, not only at a line start.
qsizetype findContext(QByteArrayView text, QByteArrayView name)
{
    QByteArray pattern;
    pattern.reserve(name.size() + 2);
    pattern.append('[').append(name).append(']');
    return text.indexOf(pattern);
}

bool includeTarget(QByteArrayView line, Range *name)
{
    qsizetype at = skipBlanks(line, 0);
    if (!startsWithNoCase(line, at, "include"))
        return false;
    // 7 is the length of "include". For "  include => sales ; x" the name starts at 13, and the
    // loop below stops at the blank, giving Range{13, 5}.
    at = skipBlanks(line, at + 7);
    if (!line.sliced(at).startsWith("=>"))
        return false;
    at = skipBlanks(line, at + 2);
    qsizetype end = at;
    // The name ends at a comma, a semicolon or a blank, so "include => ctx,1" yields ctx.
    while (end < line.size() && line[end] != ',' && line[end] != ';' && !isBlank(line[end]))
        ++end;
    if (end == at)
        return false;
    *name = Range{at, end - at};
    return true;
}

bool hasFileDirectives(QByteArrayView text)
{
    bool directives = false;
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        // Once a directive is found, the short-circuit skips checking the remaining lines.
        directives = directives || isFileDirective(text.sliced(start, length));
    });
    return directives;
}

QList<Range> unknownIncludes(QByteArrayView text)
{
    QSet<QByteArray> defined;
    QList<Range> includes;
    bool directives = false;
    QByteArray name;
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        const QByteArrayView line = text.sliced(start, length);
        Range target{};
        // Section lines are tested first, so a line opening with '[' is never taken as an include.
        if (opensSection(line)) {
            if (contextHeader(QByteArray::fromRawData(line.data(), line.size()), &name))
                defined.insert(name);
        } else if (includeTarget(line, &target)) {
            // The target's offset within its line becomes an offset into the whole text.
            includes.append(Range{start + target.start, target.length});
        } else if (!directives && isFileDirective(line)) {
            directives = true;
        }
    });
    // Undefined targets could be defined in a file a directive brings in, so none is reported.
    if (directives)
        return {};

    QList<Range> unknown;
    for (const Range &r : std::as_const(includes)) {
        // Compared as exact bytes with the defined names.
        if (!defined.contains(QByteArray::fromRawData(text.data() + r.start, r.length)))
            unknown.append(r);
    }
    return unknown;
}

} // namespace DialplanRules
