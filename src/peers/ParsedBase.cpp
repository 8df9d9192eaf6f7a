/*
 * Holds sip.conf's bytes in a shared Storage, either a QByteArray or a ByteBuffer, with m_begin
 * and m_size pointing into it, and the section Index that BaseParser builds over them. The
 * constructors and read() run the parser, and take() moves its line count, CR LF flag and index
 * into the base. read() feeds the parser each piece as the file is read and starts over when the
 * bytes move. A line is found by walking with LineWalker from its section's header. Name lookups
 * walk the sections for their first few calls, then build an open-addressed table once.
 */
#include "peers/ParsedBase.h"

#include "app/TextFile.h"
#include "peers/BaseParser.h"
#include "peers/ParsedBaseIndex.h"
#include "peers/SipRules.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace PeerBase {

namespace {

void classifySip(QByteArrayView headerLine, Section *section)
{
    section->reserved = SipRules::isReservedSection(headerLine);
    // A reserved header is never a number, even when its name would pass the integer test.
    section->number = !section->reserved && SipRules::passesIntegerTest(section->name);
}

} // namespace

const Dialect &sipDialect()
{
    // Built once, at the first call, and kept until exit: bases store its address in m_dialect.
    static const Dialect dialect{"context", classifySip};
    return dialect;
}

ParsedBase::ParsedBase(const QByteArray &data, const Dialect &dialect)
    : m_dialect(&dialect)
{
    auto storage = std::make_shared<Storage>();
    storage->array = data;
    // The pointer is taken from the array held by the storage, which lives as long as m_storage,
    // and not from the argument.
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
    // Every line, the last one too, ends with LF. An empty list gives no bytes, not a single empty
    // line.
    return ParsedBase(lines.join('\n') + (lines.isEmpty() ? QByteArray() : QByteArray("\n")));
}

void ParsedBase::parse()
{
    BaseParser parser(*m_dialect, m_size);
    // true: these are all the bytes, so a last line without a line end is parsed too.
    parser.advance(m_begin, m_size, true);
    take(parser);
}

bool ParsedBase::read(const QString &path, ParsedBase *base, DisplayText::Encoding *encoding, QString *error,
                      const Dialect &dialect)
{
    std::unique_ptr<BaseParser> parser;
    DisplayText::Utf8Check utf8;
    const char *parsed = nullptr; // where the bytes the parser has seen are
    qsizetype checked = 0;
    // The index is sized for the whole file at once, not for its first piece:
    // each step of growth would touch fresh memory again.
    const qsizetype expected = qsizetype(QFileInfo(path).size());
    auto piece = [&](const char *data, qsizetype size) {
        // Each piece is the whole buffer read so far, so only the bytes past `checked` are new to
        // the UTF-8 check.
        utf8.feed(QByteArrayView(data + checked, size - checked));
        checked = size;
        // The pointer tells whether the parser's earlier bytes are still where they were. If not,
        // its index would point into moved memory.
        if (data != parsed) {
            // The first piece, or the file grew and its bytes moved: from the start.
            parser = std::make_unique<BaseParser>(dialect, std::max(size, expected));
            parsed = data;
        }
        // Up to the last line end: a line is parsed once it is all there.
        qsizetype limit = size;
        // Back to the last CR or LF. For "a\n[1" (size 4) the limit is 2, and "[1" waits for the
        // rest of its line.
        while (limit > 0 && data[limit - 1] != '\n' && data[limit - 1] != '\r')
            --limit;
        // false: more bytes may follow, so the parse is not closed yet.
        parser->advance(data, limit, false);
    };
    ByteBuffer data;
    if (!TextFile::readAll(path, &data, error, piece))
        return false;
    // The final bytes moved since the last piece, or no piece was ever given: the parse starts
    // again on the final buffer.
    if (data.constData() != parsed || !parser)
        parser = std::make_unique<BaseParser>(dialect, data.size());
    // The closing call takes the tail after the last line end, which the pieces held back.
    parser->advance(data.constData(), data.size(), true);
    *encoding = utf8.finish() ? DisplayText::Encoding::Utf8 : DisplayText::Encoding::Cp1251;
    *base = ParsedBase();
    base->m_dialect = &dialect;
    auto storage = std::make_shared<Storage>();
    storage->buffer = std::move(data);
    base->m_begin = storage->buffer.constData();
    base->m_size = storage->buffer.size();
    base->m_storage = std::move(storage);
    base->take(*parser);
    return true;
}

void ParsedBase::take(BaseParser &parser)
{
    m_lineCount = parser.lineCount();
    m_crLfThroughout = parser.isCrLfThroughout();
    m_index = parser.takeIndex();
}

const FlatArray<Section> &ParsedBase::sections() const
{
    static const FlatArray<Section> none;
    // A default-constructed base has no index: an empty static array stands in for its sections.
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
    // Past the last line: an empty line at the end of the bytes, with `at` and `next` both at
    // m_size.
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
    // The walk stops at line i. If the walk ends first, the last line read is returned.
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
    // The holder is shared by copies of the base. std::call_once builds the table once, and
    // concurrent first callers wait for that one build.
    Index::Names &holder = *m_index->names;
    std::call_once(holder.once, [this, &holder] {
        // Open addressing over the section indexes: the names themselves stay
        // in the sections.
        const FlatArray<Section> &all = sections();
        const qsizetype count = all.size();
        qsizetype size = 16;
        // The smallest power of two that is at least 16 and at least twice the count. 20 sections
        // give 64, and mask = 63. Half the slots or more stay empty, so every probe ends.
        while (size < 2 * count)
            size *= 2;
        NameIndex &index = holder.index;
        index.table.resize(size, NameIndex::Slot());
        index.next.resize(count, -1);
        // Every section counts as first of its name until an earlier section of that name is put
        // in.
        index.first.resize(count, 1);
        const size_t mask = size_t(size - 1);
        // The hashes first, in one sweep; then each slot is asked for a few
        // sections ahead of its use, so that the table's memory is on its way
        // while the sections before are put in.
        FlatArray<quint32> hashes;
        hashes.resize(count, 0);
        for (qsizetype i = 0; i < count; ++i)
            hashes[i] = nameHash(all[i].name);
        constexpr qsizetype kAhead = 16;
        // Backwards, so that each slot ends holding the first section of its name, and next[]
        // chains the later ones in file order.
        for (qsizetype i = count - 1; i >= 0; --i) {
            if (i >= kAhead)
                __builtin_prefetch(&index.table[qsizetype(hashes[i - kAhead] & mask)], 1);
            const QByteArrayView name = all[i].name;
            if (name.isEmpty())
                continue;
            const quint32 hash = hashes[i];
            for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
                NameIndex::Slot &entry = index.table[qsizetype(slot)];
                // An empty slot, or the same name: section i becomes the head, the previous head
                // becomes its next and loses its first flag.
                if (entry.section < 0 || (entry.hash == hash && sameName(all[entry.section].name, name))) {
                    index.next[i] = entry.section;
                    if (entry.section >= 0)
                        index.first[entry.section] = 0;
                    entry.section = qint32(i);
                    entry.hash = hash;
                    break;
                }
            }
        }
        // Release pairs with the acquire loads in the lookups: a lookup that sees true finds the
        // table built.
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
    // firstSectionNamed and nextSectionNamed share one counter. The first eight calls walk the
    // sections, and from the ninth on the table is built and used.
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
    const quint32 hash = nameHash(name);
    // An empty slot ends the probe: no section has the name.
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const NameIndex::Slot &entry = index.table[qsizetype(slot)];
        if (entry.section < 0 || (entry.hash == hash && sameName(all[entry.section].name, name)))
            return entry.section;
    }
}

qsizetype ParsedBase::nextSectionNamed(qsizetype section) const
{
    Index::Names &holder = *m_index->names;
    if (!holder.built.load(std::memory_order_acquire) && holder.lookups.fetch_add(1) < kWalkedLookups) {
        const FlatArray<Section> &all = sections();
        const QByteArrayView name = all[section].name;
        // Only the sections after this one are searched, so the chain goes on in file order.
        for (qsizetype i = section + 1; i < all.size(); ++i) {
            if (all[i].name == name)
                return i;
        }
        return -1;
    }
    return names().next[section];
}

bool ParsedBase::isFirstOfName(qsizetype section) const
{
    // Always goes through names(), so this builds the table even on the first call.
    return names().first[section] != 0;
}

qsizetype SectionFinder::first(QByteArrayView name)
{
    // The next number section is the guess; a list in file order (as exported)
    // is found without a lookup.
    const FlatArray<Section> &sections = m_base.sections();
    while (m_next < sections.size() && !sections[m_next].number)
        ++m_next;
    if (m_next < sections.size() && sameName(sections[m_next].name, name)) {
        const qsizetype guess = m_next++;
        // The guess must be the first of its name. A later duplicate matching in file order would
        // be the wrong answer, so the table decides then.
        if (m_base.isFirstOfName(guess))
            return guess;
    }
    return m_base.firstSectionNamed(name);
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
    // The count and byte total are found first, so the builder reserves once.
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
    // Marks the list as made from this index. NumberTools' listsTheBase then knows the list by
    // indexIdentity() without comparing names.
    builder.setOrigin(m_index);
    return builder.take();
}

} // namespace PeerBase
