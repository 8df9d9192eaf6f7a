#pragma once

#include "app/ByteBuffer.h"
#include "app/ByteSink.h"
#include "app/DisplayText.h"
#include "peers/NumberList.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>

namespace PeerBase {

class BaseParser;

// One change to a file's lines: `count` lines from `first` on are replaced by
// `lines`. A count of 0 inserts before `first`; first == lineCount() appends.
struct LineEdit {
    qsizetype first = 0;
    qsizetype count = 0;
    QList<QByteArray> lines;
    // Where line `first` starts in the base's bytes, when the operation that
    // made the edit walked there and knows it; -1 lets the base find it.
    // Not part of what the edit says (equality ignores it).
    qsizetype at = -1;

    friend bool operator==(const LineEdit &a, const LineEdit &b)
    {
        return a.first == b.first && a.count == b.count && a.lines == b.lines;
    }
};
// In file order: each edit starts at or after the end of the one before it.
using LineEdits = QList<LineEdit>;

// One line of a base: its index, where its bytes begin, its text without the
// line end, and where the line after it begins.
struct Line {
    qsizetype index = 0;
    qsizetype at = 0;
    QByteArrayView text;
    qsizetype next = 0;
};

// A line the parse noted in a section: the index and the place of the line.
struct NotedLine {
    qsizetype index = -1; // -1: none
    qsizetype at = -1;
    bool isValid() const { return index >= 0; }
};

// A section of the file: a line that begins with '[' (its header) and the
// lines after it up to the next such line or the end of the file. Lines
// before the first header belong to no section. Everything a whole-base
// operation needs to find its way is here; the lines inside are walked when
// an operation needs them (ParsedBase::lines).
struct Section {
    qsizetype header = 0; // line index of the header
    qsizetype end = 0; // line index after the section's last line
    qsizetype at = 0; // where the header line begins in the base's bytes
    qsizetype endAt = 0; // where the line after the section's last line begins (the file's size at the end)
    // The header's section name: between its '[' and its first ']' (empty
    // without a ']'). A view into the base's bytes, as are the others.
    QByteArrayView name;
    // What the header holds in parentheses right after the ']': "!" for a
    // template, "a,b" for the templates it takes its values from, "!,a", "+"
    // for an addition to a section of that name. Empty without parentheses.
    // Each dialect reads it its own way (flags below).
    QByteArrayView options;
    // The first line in the section's first block (up to its first empty
    // line) and the last line of the whole section that begin with the
    // base's noted key ("context" in sip.conf), found while parsing.
    NotedLine firstNoted;
    NotedLine lastNoted;
    bool reserved = false; // exactly "[general]" or "[authentication]"
    bool number = false; // a number header: listed in the number list
    quint8 flags = 0; // SectionFlag bits: what the header's options say
};

// What a file's dialect tells the parse: which lines each section notes, and
// what a header makes of its section (reserved, number, flags).
struct Dialect {
    QByteArrayView notedKey; // a noted line begins with it
    // Called for each header once its name and options are read: sets
    // reserved, number and flags.
    void (*classify)(QByteArrayView headerLine, Section *section);
};
// sip.conf: context lines noted; "[general]" and "[authentication]" reserved;
// a number header's name passes the integer test.
const Dialect &sipDialect();

enum SectionFlag : quint8 {
    TemplateSection = 1, // "!" among the options: a template, no peer of its own
    AdditionSection = 2, // the options are "+": lines added to an earlier section of that name
};

// The bytes of sip.conf, held as the file gave them, with an index of its
// sections built in one pass over them: where each section begins and ends (as
// line indexes and byte offsets), its name, header options and noted lines.
// There is no index of every line; a line is found inside its section when an
// operation needs it. Holding a base costs little more than the file itself,
// and copies share the bytes and the index. Operations read a base and return
// the edits they would make; render() writes the bytes with the edits.
class ParsedBase
{
public:
    ParsedBase() = default;
    explicit ParsedBase(const QByteArray &data, const Dialect &dialect = sipDialect());
    explicit ParsedBase(ByteBuffer data, const Dialect &dialect = sipDialect());
    // Reads the file and parses it while reading, each piece while it is
    // fresh in the cache; *encoding is the whole file's (DisplayText::detect).
    static bool read(const QString &path, ParsedBase *base, DisplayText::Encoding *encoding,
                     QString *error = nullptr, const Dialect &dialect = sipDialect());
    // For tests and callers that hold lines already: parses the lines joined by LF.
    static ParsedBase fromLines(const QList<QByteArray> &lines);

    QByteArrayView data() const { return QByteArrayView(m_begin, m_size); }
    const Dialect &dialect() const { return *m_dialect; }
    qsizetype size() const { return m_size; }
    qsizetype lineCount() const { return m_lineCount; }
    // True when writing the lines back unchanged would give the same bytes
    // (every line, the last one too, ends with CR LF).
    bool isCrLfThroughout() const { return m_crLfThroughout; }

    const FlatArray<Section> &sections() const;
    // The index behind sections(), as an identity: copies of a base share it.
    std::shared_ptr<const void> indexIdentity() const { return m_index; }
    qsizetype sectionCount() const { return sections().size(); }
    // The section holding the line (the last section whose header is at or
    // before it), or -1 for a line before the first header.
    qsizetype sectionOfLine(qsizetype line) const;

    // The lines from line `first`, which begins at byte `at`, up to byte
    // `untilAt` (where a line begins), as a range: for (const Line &l : range).
    class LineRange;
    LineRange lineRange(qsizetype first, qsizetype at, qsizetype untilAt) const;
    // The lines of a section after its header.
    LineRange bodyLines(const Section &section) const;
    // The header line of a section.
    Line headerLine(const Section &section) const;
    // Line i, found from the section that holds it (for callers that have only
    // an index; a walk over a section's lines is the fast way).
    Line lineAt(qsizetype i) const;
    QByteArrayView line(qsizetype i) const { return lineAt(i).text; }
    // Every line of the file (for tests and small files).
    QList<QByteArray> lines() const;

    // Index of the first section whose name is exactly `name`, or -1; the rest
    // follow through nextSectionNamed(), in file order. An empty name names no
    // section.
    qsizetype firstSectionNamed(QByteArrayView name) const;
    qsizetype nextSectionNamed(qsizetype section) const;
    QList<qsizetype> sectionsNamed(QByteArrayView name) const;
    // Whether no section before this one has its name.
    bool isFirstOfName(qsizetype section) const;
    // Builds the index of section names now rather than at the first lookup.
    void indexNames() const;

    // Every number header's name, in file order, duplicates kept.
    NumberList numbers() const;

    // The file's bytes after the edits, every line followed by CR LF, handed to
    // the sink in order; callable any number of times.
    void render(const LineEdits &edits, ByteSink &sink) const;
    // The same bytes at once (for tests and small files).
    QByteArray render(const LineEdits &edits = {}) const;
    // The size of what render(edits) gives.
    qsizetype renderedSize(const LineEdits &edits) const;
    // The base the file holds once render(edits) is written: its data() is that
    // text. Where the edits replace lines one for one and leave the headers
    // alone, the index is carried over while rendering instead of parsing the
    // text again.
    ParsedBase afterEdits(const LineEdits &edits) const;
    // The lines after the edits (for tests and callers that go on working on the result).
    QList<QByteArray> renderLines(const LineEdits &edits) const;
    // Where line `first` of the edit begins (its `at`, or found).
    qsizetype editStart(const LineEdit &edit) const;

private:
    friend class BaseParser;
    struct Storage;
    struct Index;
    struct NameIndex;
    void parse();
    void take(BaseParser &parser);
    const NameIndex &names() const;

    const Dialect *m_dialect = &sipDialect();
    std::shared_ptr<const Storage> m_storage;
    const char *m_begin = nullptr;
    qsizetype m_size = 0;
    qsizetype m_lineCount = 0;
    bool m_crLfThroughout = true;
    std::shared_ptr<const Index> m_index;
};

// Walks lines through a run of bytes, several at a time: the line ends of
// each 64 bytes are found together, so a line costs a few instructions
// however long it is.
class LineWalker
{
public:
    // The lines of data[at, untilAt); `at` begins line `index`. data runs
    // to size (bytes past untilAt may be looked at, none past size).
    LineWalker(const char *data, qsizetype size, qsizetype index, qsizetype at, qsizetype untilAt);
    bool next(Line *line);

private:
    void loadBlock(qsizetype from);

    const char *m_data;
    qsizetype m_size;
    qsizetype m_index;
    qsizetype m_at;
    qsizetype m_until;
    qsizetype m_blockAt = 0; // where the block of m_ends begins
    quint64 m_ends = 0; // the line ends not yet taken in the block, one bit a byte
};

class ParsedBase::LineRange
{
public:
    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(const LineWalker &walker)
            : m_walker(walker)
            , m_live(true)
        {
            ++*this;
        }
        const Line &operator*() const { return m_line; }
        const Line *operator->() const { return &m_line; }
        iterator &operator++()
        {
            m_live = m_walker.next(&m_line);
            return *this;
        }
        bool operator!=(const iterator &other) const { return m_live != other.m_live; }
        bool operator==(const iterator &other) const { return m_live == other.m_live; }

    private:
        LineWalker m_walker{nullptr, 0, 0, 0, 0};
        Line m_line;
        bool m_live = false;
    };
    LineRange(const LineWalker &walker)
        : m_walker(walker)
    {
    }
    iterator begin() const { return iterator(m_walker); }
    iterator end() const { return iterator(); }
    LineWalker walker() const { return m_walker; }

private:
    LineWalker m_walker;
};

inline bool LineWalker::next(Line *line)
{
    if (m_at >= m_until)
        return false;
    // The first line end at or after m_at.
    qsizetype end = m_size;
    for (;;) {
        // The line may have begun in a block before this one.
        const qsizetype offset = qMax<qsizetype>(0, m_at - m_blockAt);
        const quint64 pending = offset < 64 ? m_ends & ~((quint64(1) << offset) - 1) : 0;
        if (pending) {
            end = m_blockAt + __builtin_ctzll(pending);
            break;
        }
        if (m_blockAt + 64 >= m_size)
            break; // the last line, without a line end
        loadBlock(qMax(m_blockAt + 64, m_at));
    }
    line->index = m_index++;
    line->at = m_at;
    qsizetype textEnd = end;
    if (end < m_size && m_data[end] == '\n' && end > m_at && m_data[end - 1] == '\r')
        --textEnd;
    line->text = QByteArrayView(m_data + m_at, textEnd - m_at);
    line->next = end < m_size ? end + 1 : m_size;
    m_at = line->next;
    return true;
}

// Finds the first section of each name of a list (firstSectionNamed), fast
// when the list follows the file: each name is first compared with the next
// number section's.
class SectionFinder
{
public:
    explicit SectionFinder(const ParsedBase &base)
        : m_base(base)
    {
        base.indexNames();
    }
    qsizetype first(QByteArrayView name);

private:
    const ParsedBase &m_base;
    qsizetype m_next = 0;
};

// Lines found by their index, mostly in rising order (a diff, a list of
// edits): each is walked to from the one before when it is near.
class LineCursor
{
public:
    explicit LineCursor(const ParsedBase &base)
        : m_base(base)
    {
    }
    Line at(qsizetype i);

private:
    const ParsedBase &m_base;
    LineWalker m_walker{nullptr, 0, 0, 0, 0};
    Line m_line;
    bool m_valid = false;
};

inline ParsedBase::LineRange ParsedBase::lineRange(qsizetype first, qsizetype at, qsizetype untilAt) const
{
    return LineRange(LineWalker(m_begin, m_size, first, at, untilAt));
}

inline ParsedBase::LineRange ParsedBase::bodyLines(const Section &section) const
{
    const Line header = headerLine(section);
    return lineRange(section.header + 1, header.next, section.endAt);
}

} // namespace PeerBase
