#include "peers/ParsedBase.h"

#include "peers/ByteMasks.h"
#include "peers/ParsedBaseIndex.h"
#include "peers/SipRules.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace PeerBase {

using namespace ByteMasks;

namespace {

void classifySip(QByteArrayView headerLine, Section *section)
{
    section->reserved = SipRules::isReservedSection(headerLine);
    section->number = !section->reserved && SipRules::passesIntegerTest(section->name);
}

} // namespace

const Dialect &sipDialect()
{
    static const Dialect dialect{"context", classifySip};
    return dialect;
}

ParsedBase::ParsedBase(const QByteArray &data, const Dialect &dialect)
    : m_dialect(&dialect)
{
    auto storage = std::make_shared<Storage>();
    storage->array = data;
    m_begin = storage->array.constData();
    m_size = storage->array.size();
    m_storage = std::move(storage);
    parse();
}

ParsedBase::ParsedBase(ByteBuffer data, const Dialect &dialect)
    : m_dialect(&dialect)
{
    auto storage = std::make_shared<Storage>();
    storage->buffer = std::move(data);
    m_begin = storage->buffer.constData();
    m_size = storage->buffer.size();
    m_storage = std::move(storage);
    parse();
}

ParsedBase ParsedBase::fromLines(const QList<QByteArray> &lines)
{
    return ParsedBase(lines.join('\n') + (lines.isEmpty() ? QByteArray() : QByteArray("\n")));
}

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

void ParsedBase::parse()
{
    auto index = std::make_shared<Index>();
    const char *const data = m_begin;
    const qsizetype size = m_size;
    // Room for a section every 64 bytes; only what is used is ever touched.
    index->sections.reserve(size / 64 + 16);

    qsizetype lines = 0; // line ends before the block
    qsizetype endBytes = 0; // bytes of all line ends
    quint64 startCarry = 1; // the first byte of the next block begins a line
    quint64 crCarry = 0; // the last byte of the block before was a CR
    bool crLf = true;
    FlatArray<Section> &sections = index->sections;
    qsizetype current = -1; // the section the lines belong to
    bool firstBlock = false; // within the current section's first block
    const QByteArrayView notedKey = m_dialect->notedKey;
    const char key = notedKey.front();

    for (qsizetype b = 0; b < size; b += 64) {
        const qsizetype available = size - b;
        const Block block(data + b, available);
        const quint64 lf = block.equal('\n');
        const quint64 cr = block.equal('\r');
        const bool nextIsLf = available > 64 && data[b + 64] == '\n';
        const quint64 ends = lineEnds(lf, cr, nextIsLf);
        const quint64 valid = available >= 64 ? ~quint64(0) : below(int(available));
        const quint64 starts = ((ends << 1) | startCarry) & valid;
        const quint64 loneLf = lf & ~((cr << 1) | crCarry);
        if (loneLf || (ends & cr))
            crLf = false; // a lone LF or a lone CR
        endBytes += bitCount(lf) + bitCount(cr);

        quint64 events = starts & (block.equal('[') | block.equal(key) | lf | cr);
        while (events) {
            const int bit = lowestBit(events);
            events &= events - 1;
            const qsizetype p = b + bit;
            const qsizetype line = lines + bitCount(ends & below(bit));
            const char c = data[p];
            if (c == '[') {
                if (current >= 0) {
                    sections[current].end = line;
                    sections[current].endAt = p;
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
                    textEnd = textEndFrom(data, size, p);
                }
                readHeader(data + p, textEnd - p, *m_dialect, &section);
                current = sections.size();
                sections.append(section);
                firstBlock = true;
            } else if (c == '\n' || c == '\r') {
                firstBlock = false; // an empty line
            } else if (current >= 0 && size - p >= notedKey.size()
                       && std::memcmp(data + p, notedKey.data(), size_t(notedKey.size())) == 0) {
                const NotedLine noted{line, p};
                Section &section = sections[current];
                if (firstBlock && !section.firstNoted.isValid())
                    section.firstNoted = noted;
                section.lastNoted = noted;
            }
        }
        lines += bitCount(ends);
        startCarry = ends >> 63;
        crCarry = cr >> 63;
    }
    if (size > 0 && data[size - 1] != '\n' && data[size - 1] != '\r') {
        ++lines; // the last line has no line end
        crLf = false;
    }
    if (current >= 0) {
        sections[current].end = lines;
        sections[current].endAt = size;
    }
    m_lineCount = lines;
    m_crLfThroughout = crLf;
    index->textBytes = size - endBytes;
    m_index = std::move(index);
}

const FlatArray<Section> &ParsedBase::sections() const
{
    static const FlatArray<Section> none;
    return m_index ? m_index->sections : none;
}

qsizetype ParsedBase::sectionOfLine(qsizetype line) const
{
    const FlatArray<Section> &all = sections();
    const Section *it = std::upper_bound(all.begin(), all.end(), line,
                                         [](qsizetype l, const Section &s) { return l < s.header; });
    return (it - all.begin()) - 1;
}

Line ParsedBase::headerLine(const Section &section) const
{
    Line line;
    LineWalker walker(m_begin, m_size, section.header, section.at, m_size);
    walker.next(&line);
    return line;
}

Line ParsedBase::lineAt(qsizetype i) const
{
    if (i >= m_lineCount)
        return {i, m_size, QByteArrayView(m_begin + m_size, 0), m_size};
    const qsizetype s = sectionOfLine(i);
    qsizetype index = 0;
    qsizetype at = 0;
    if (s >= 0) {
        index = sections()[s].header;
        at = sections()[s].at;
    }
    LineWalker walker(m_begin, m_size, index, at, m_size);
    Line line;
    while (walker.next(&line) && line.index < i) {
    }
    return line;
}

QList<QByteArray> ParsedBase::lines() const
{
    QList<QByteArray> out;
    out.reserve(m_lineCount);
    for (const Line &line : lineRange(0, 0, m_size))
        out.append(line.text.toByteArray());
    return out;
}

const ParsedBase::NameIndex &ParsedBase::names() const
{
    Index::Names &holder = *m_index->names;
    std::call_once(holder.once, [this, &holder] {
        // Open addressing over the section indexes: the names themselves stay
        // in the sections.
        const FlatArray<Section> &all = sections();
        const qsizetype count = all.size();
        qsizetype size = 16;
        while (size < 2 * count)
            size *= 2;
        NameIndex &index = holder.index;
        index.table.resize(size, -1);
        index.next.resize(count, -1);
        const size_t mask = size_t(size - 1);
        for (qsizetype i = count - 1; i >= 0; --i) {
            const QByteArrayView name = all[i].name;
            if (name.isEmpty())
                continue;
            for (size_t slot = qHash(name, 0) & mask;; slot = (slot + 1) & mask) {
                qint32 &entry = index.table[qsizetype(slot)];
                if (entry < 0 || all[entry].name == name) {
                    index.next[i] = entry;
                    entry = qint32(i);
                    break;
                }
            }
        }
        holder.built.store(true, std::memory_order_release);
    });
    return holder.index;
}

namespace {
// Lookups of a name that walk the sections before the index is built: a
// command that looks up one number does not build it.
constexpr int kWalkedLookups = 8;
} // namespace

void ParsedBase::indexNames() const
{
    if (m_index)
        names();
}

qsizetype ParsedBase::firstSectionNamed(QByteArrayView name) const
{
    if (name.isEmpty() || !m_index || sections().isEmpty())
        return -1;
    Index::Names &holder = *m_index->names;
    if (!holder.built.load(std::memory_order_acquire) && holder.lookups.fetch_add(1) < kWalkedLookups) {
        const FlatArray<Section> &all = sections();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].name == name)
                return i;
        }
        return -1;
    }
    const NameIndex &index = names();
    const FlatArray<Section> &all = sections();
    const size_t mask = size_t(index.table.size() - 1);
    for (size_t slot = qHash(name, 0) & mask;; slot = (slot + 1) & mask) {
        const qint32 entry = index.table[qsizetype(slot)];
        if (entry < 0 || all[entry].name == name)
            return entry;
    }
}

qsizetype ParsedBase::nextSectionNamed(qsizetype section) const
{
    Index::Names &holder = *m_index->names;
    if (!holder.built.load(std::memory_order_acquire) && holder.lookups.fetch_add(1) < kWalkedLookups) {
        const FlatArray<Section> &all = sections();
        const QByteArrayView name = all[section].name;
        for (qsizetype i = section + 1; i < all.size(); ++i) {
            if (all[i].name == name)
                return i;
        }
        return -1;
    }
    return names().next[section];
}

QList<qsizetype> ParsedBase::sectionsNamed(QByteArrayView name) const
{
    QList<qsizetype> out;
    for (qsizetype i = firstSectionNamed(name); i >= 0; i = nextSectionNamed(i))
        out.append(i);
    return out;
}

NumberList ParsedBase::numbers() const
{
    NumberList::Builder builder;
    const FlatArray<Section> &all = sections();
    qsizetype bytes = 0;
    qsizetype count = 0;
    for (const Section &section : all) {
        if (section.number) {
            bytes += section.name.size();
            ++count;
        }
    }
    builder.reserve(count, bytes);
    for (const Section &section : all) {
        if (section.number)
            builder.append(section.name);
    }
    return builder.take();
}

} // namespace PeerBase
