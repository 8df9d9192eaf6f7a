/*
 * Finds the number headers of sip.conf in bytes that arrive in pieces cut at any place, and passes
 * each number to the receiver as it is found. feed() looks for '[' only at the start of a line. A
 * header whose line end lies in the same piece is read at once. A header cut by the end of a piece
 * is kept in m_header and completed by the next feed() or by finish(). m_afterLineEnd carries
 * whether the last piece ended a line, so that a '[' at the next piece's first byte can be judged.
 * takeHeader() skips reserved sections and passes the text between '[' and the first ']' when it
 * passes the integer test.
 */
#include "peers/NumberScanner.h"

#include "peers/SipRules.h"

#include <cstring>

namespace PeerBase {

namespace {

// The first CR or LF in [from, end), or end.
const char *lineEnd(const char *from, const char *end)
{
    const size_t size = size_t(end - from);
    const void *lf = std::memchr(from, '\n', size);
    // CR is looked for only before the first LF, so a CR LF pair stops at its CR and a lone LF is
    // still found.
    const void *cr = std::memchr(from, '\r', lf ? size_t(static_cast<const char *>(lf) - from) : size);
    if (cr)
        return static_cast<const char *>(cr);
    return lf ? static_cast<const char *>(lf) : end;
}

} // namespace

NumberScanner::NumberScanner(Found found)
    : m_found(std::move(found))
{
}

NumberScanner::NumberScanner()
    : m_found([this](QByteArrayView number) { m_numbers.append(number.toByteArray()); })
{
}

void NumberScanner::feed(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    const char *const end = data + size;
    const char *at = data;
    if (m_inHeader) {
        const char *stop = lineEnd(at, end);
        m_header.append(at, stop - at);
        // Still no line end in this piece: the header goes on growing until a later piece or
        // finish() ends it.
        if (stop == end)
            return;
        m_inHeader = false;
        takeHeader(m_header.constData(), m_header.size());
        m_header.clear();
        at = stop;
    }
    while (at < end) {
        const void *hit = std::memchr(at, '[', size_t(end - at));
        if (!hit)
            break;
        const char *open = static_cast<const char *>(hit);
        // At the piece's first byte the preceding byte lies in the last piece, so the flag that
        // piece left decides.
        const bool lineStart = open == data ? m_afterLineEnd : (open[-1] == '\n' || open[-1] == '\r');
        if (!lineStart) {
            at = open + 1;
            continue;
        }
        const char *stop = lineEnd(open, end);
        // Header cut by the piece's end: kept so that the next piece continues it (see the
        // m_inHeader branch above).
        if (stop == end) {
            m_header = QByteArray(open, end - open);
            m_inHeader = true;
            break;
        }
        takeHeader(open, stop - open);
        at = stop;
    }
    // size > 0 here, so end[-1] is the piece's last byte.
    m_afterLineEnd = end[-1] == '\n' || end[-1] == '\r';
}

void NumberScanner::finish()
{
    if (m_inHeader)
        takeHeader(m_header.constData(), m_header.size());
    m_inHeader = false;
    m_header.clear();
    m_afterLineEnd = true;
}

void NumberScanner::takeHeader(const char *line, qsizetype size)
{
    const QByteArrayView text(line, size);
    if (SipRules::isReservedSection(text))
        return;
    const void *close = std::memchr(line, ']', size_t(size));
    if (!close)
        return;
    const QByteArrayView name(line + 1, static_cast<const char *>(close) - (line + 1));
    if (SipRules::passesIntegerTest(name))
        m_found(name);
}

} // namespace PeerBase
