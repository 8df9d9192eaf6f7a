#include "peers/BaseParser.h"

#include "peers/ByteMasks.h"

#include <cstring>

namespace PeerBase {

using namespace ByteMasks;

namespace {

// Reads the header line at p (a '[' that begins a line) into the section.
void readHeader(const char *p, qsizetype length, const Dialect &dialect, Section *section)
{
    const QByteArrayView text(p, length);
    const void *close = std::memchr(p, ']', size_t(length));
    if (close) {
        const char *c = static_cast<const char *>(close);
        section->name = QByteArrayView(p + 1, c - (p + 1));
        const char *end = p + length;
        if (c + 1 < end && c[1] == '(') {
            const void *shut = std::memchr(c + 2, ')', size_t(end - (c + 2)));
            if (shut) {
                section->options = QByteArrayView(c + 2, static_cast<const char *>(shut) - (c + 2));
                if (section->options == "+")
                    section->flags |= AdditionSection;
                QByteArrayView rest = section->options;
                while (!rest.isEmpty()) {
                    const qsizetype comma = rest.indexOf(',');
                    if ((comma < 0 ? rest : rest.first(comma)) == "!")
                        section->flags |= TemplateSection;
                    rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
                }
            }
        }
    }
    dialect.classify(text, section);
}

// Where the text of the line that begins at p ends: before its line end, or at size.
qsizetype textEndFrom(const char *data, qsizetype size, qsizetype p)
{
    qsizetype i = p;
    while (i < size && data[i] != '\n' && data[i] != '\r')
        ++i;
    return i;
}

} // namespace

BaseParser::BaseParser(const Dialect &dialect, qsizetype expectedSize)
    : m_dialect(dialect)
    , m_index(std::make_shared<ParsedBase::Index>())
{
    // Room for a section every 64 bytes; only what is used is ever touched.
    m_index->sections.reserve(expectedSize / 64 + 16);
}

void BaseParser::advance(const char *data, qsizetype limit, bool end)
{
    // A block needs the byte after it (a CR before an LF is no line end of its
    // own): until the end, the last block waits for more.
    while (end ? m_next < limit : m_next + 64 < limit) {
        block(data, m_next, limit - m_next);
        m_next += 64;
    }
    if (end)
        finish(data, limit);
}

#if defined(__x86_64__) && !defined(__POPCNT__) && defined(__GNUC__) && !defined(__clang__)
// With the processor's own bit count where it has one (every x86-64 from 2008 on).
// GCC only: clang refuses clones of a member called before its definition.
__attribute__((target_clones("popcnt", "default")))
#endif
void BaseParser::block(const char *data, qsizetype b, qsizetype available)
{
    FlatArray<Section> &sections = m_index->sections;
    const QByteArrayView notedKey = m_dialect.notedKey;
    const Block bytes(data + b, available);
    const quint64 lf = bytes.equal('\n');
    const quint64 cr = bytes.equal('\r');
    const bool nextIsLf = available > 64 && data[b + 64] == '\n';
    const quint64 ends = lineEnds(lf, cr, nextIsLf);
    const quint64 valid = available >= 64 ? ~quint64(0) : below(int(available));
    const quint64 starts = ((ends << 1) | m_startCarry) & valid;
    const quint64 loneLf = lf & ~((cr << 1) | m_crCarry);
    if (loneLf || (ends & cr))
        m_crLf = false; // a lone LF or a lone CR
    m_endBytes += __builtin_popcountll(lf | cr);

    quint64 events = starts & (bytes.equal('[') | bytes.equal(notedKey.front()) | lf | cr);
    while (events) {
        const int bit = lowestBit(events);
        events &= events - 1;
        const qsizetype p = b + bit;
        const qsizetype line = m_lines + __builtin_popcountll(ends & below(bit));
        const char c = data[p];
        if (c == '[') {
            if (m_current >= 0) {
                sections[m_current].end = line;
                sections[m_current].endAt = p;
            }
            Section section;
            section.header = line;
            section.at = p;
            // The header's line end is in this block most of the time.
            const quint64 later = ends & ~below(bit);
            qsizetype textEnd;
            if (later) {
                textEnd = b + lowestBit(later);
                if (data[textEnd] == '\n' && textEnd > p && data[textEnd - 1] == '\r')
                    --textEnd;
            } else {
                textEnd = textEndFrom(data, b + available, p);
            }
            readHeader(data + p, textEnd - p, m_dialect, &section);
            m_current = sections.size();
            sections.append(section);
            m_firstBlock = true;
        } else if (c == '\n' || c == '\r') {
            m_firstBlock = false; // an empty line
        } else if (m_current >= 0 && available - bit >= notedKey.size()
                   && std::memcmp(data + p, notedKey.data(), size_t(notedKey.size())) == 0) {
            const NotedLine noted{line, p};
            Section &section = sections[m_current];
            if (m_firstBlock && !section.firstNoted.isValid())
                section.firstNoted = noted;
            section.lastNoted = noted;
        }
    }
    m_lines += __builtin_popcountll(ends);
    m_startCarry = ends >> 63;
    m_crCarry = cr >> 63;
}

void BaseParser::finish(const char *data, qsizetype size)
{
    if (size > 0 && data[size - 1] != '\n' && data[size - 1] != '\r') {
        ++m_lines; // the last line has no line end
        m_crLf = false;
    }
    if (m_current >= 0) {
        m_index->sections[m_current].end = m_lines;
        m_index->sections[m_current].endAt = size;
    }
    m_index->textBytes = size - m_endBytes;
}

} // namespace PeerBase
