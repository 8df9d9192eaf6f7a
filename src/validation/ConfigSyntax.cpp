#include "validation/ConfigSyntax.h"

#include <cstring>

namespace ConfigSyntax {

namespace {
constexpr int kMaxNestedComments = 128;
} // namespace

QList<QByteArrayView> split(QByteArrayView text, char separator)
{
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (qsizetype at; (at = indexOf(text, separator, start)) >= 0; start = at + 1)
        parts.append(text.sliced(start, at - start));
    parts.append(text.sliced(start));
    return parts;
}

QList<HeaderItem> Header::items() const
{
    QList<HeaderItem> out;
    if (hasList)
        forEachItem(list, [&out](const HeaderItem &item) { out.append(item); });
    return out;
}

bool Header::isTemplate() const
{
    bool found = false;
    if (hasList)
        forEachItem(list, [&found](const HeaderItem &item) { found |= item.kind == HeaderItem::Template; });
    return found;
}

bool Header::isAppend() const
{
    bool found = false;
    if (hasList)
        forEachItem(list, [&found](const HeaderItem &item) { found |= item.kind == HeaderItem::Append; });
    return found;
}

Directive parseDirective(QByteArrayView line)
{
    Directive d;
    qsizetype end = 1;
    // The reader compares a plain char: bytes from 0x80 end the word too.
    while (end < line.size() && static_cast<signed char>(line[end]) > 32)
        ++end;
    d.word = line.sliced(1, end - 1);
    if (equalsNoCase(d.word, "include"))
        d.kind = Directive::Include;
    else if (equalsNoCase(d.word, "tryinclude"))
        d.kind = Directive::TryInclude;
    else if (equalsNoCase(d.word, "exec"))
        d.kind = Directive::Exec;
    QByteArrayView argument = end < line.size() ? strip(line.sliced(end + 1)) : QByteArrayView();
    if (!argument.isEmpty() && (argument[0] == '"' || argument[0] == '<')) {
        const char closing = argument[0] == '<' ? '>' : '"';
        // The reader drops the pair only when the last character closes it;
        // a lone quote is dropped with nothing left.
        if (argument.back() == closing)
            argument = argument.size() > 1 ? argument.sliced(1, argument.size() - 2) : QByteArrayView();
    }
    d.argument = argument;
    return d;
}

Assignment parseAssignment(QByteArrayView line, qsizetype known)
{
    Assignment a;
    const bool escaped = !line.isEmpty() && line[0] == '\\';
    // As the reader compares a plain char, a byte from 0x80 after "\" is
    // refused as well.
    if (escaped && (line.size() < 2 || static_cast<signed char>(line[1]) < 33)) {
        a.badEscape = true;
        return a;
    }
    // The escaped character itself is never the "=".
    const qsizetype from = escaped ? 1 : 0;
    const qsizetype eq = known >= from + from ? known : indexOf(line, '=', from + from);
    if (eq < 0)
        return a;
    if (eq > from + from && line[eq - 1] == '+') {
        a.kind = Assignment::Append;
        a.name = strip(line.sliced(from, eq - 1 - from));
        a.value = strip(line.sliced(eq + 1));
        return a;
    }
    qsizetype valueStart = eq + 1;
    a.kind = Assignment::Set;
    if (valueStart < line.size() && line[valueStart] == '>') {
        a.kind = Assignment::Object;
        ++valueStart;
    }
    a.name = strip(line.sliced(from, eq - from));
    a.value = strip(line.sliced(valueStart));
    return a;
}

CommentFilter::Line CommentFilter::filter(QByteArrayView line, QByteArray *scratch)
{
    Line out;
    if (m_depth == 0) {
        const qsizetype semicolon = indexOf(line, ';');
        if (semicolon < 0) {
            out.content = strip(line);
            return out;
        }
        // A plain ";" (not escaped, no "-" beside it, no NUL before it) ends
        // the line's content, as the loop below would: nothing to copy.
        if ((semicolon == 0 || (line[semicolon - 1] != '\\' && line[semicolon - 1] != '-'))
            && (semicolon + 1 == line.size() || line[semicolon + 1] != '-')
            && !std::memchr(line.data(), 0, size_t(semicolon))) {
            out.content = strip(line.first(semicolon));
            return out;
        }
    }
    // The reader's own loop, on a NUL-terminated copy: it cuts and joins the
    // line in place.
    scratch->resize(0);
    scratch->append(line.data(), line.size());
    char *buf = scratch->data();
    char *newBuf = buf;
    char *processBuf = m_depth ? nullptr : buf;
    char *p;
    while ((p = std::strchr(newBuf, ';'))) {
        if (p > newBuf && p[-1] == '\\') {
            // An escaped ";" is text: drop the backslash.
            newBuf = p;
            std::memmove(p - 1, p, std::strlen(p) + 1);
        } else if (p[1] == '-' && p[2] == '-' && p[3] != '-') {
            if (m_depth >= kMaxNestedComments)
                break; // the reader stops making progress here; so does the check
            *p = '\0';
            newBuf = p + 3;
            ++m_depth;
            out.opensBlock = true;
        } else if (p >= newBuf + 2 && p[-1] == '-' && p[-2] == '-') {
            if (m_depth == 0)
                out.strayEnd = true;
            --m_depth;
            newBuf = p + 1;
            if (m_depth == 0) {
                if (processBuf) {
                    char *end = processBuf + std::strlen(processBuf);
                    std::memmove(end, newBuf, std::strlen(newBuf) + 1);
                    newBuf = end;
                } else {
                    processBuf = newBuf;
                }
            }
        } else if (m_depth == 0) {
            *p = '\0';
            newBuf = p;
        } else {
            newBuf = p + 1;
        }
    }
    if (m_depth <= 0)
        out.opensBlock = false;
    if (processBuf)
        out.content = strip(QByteArrayView(processBuf, qsizetype(std::strlen(processBuf))));
    return out;
}

} // namespace ConfigSyntax
