#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace PeerBase {

// One change to a file's lines: `count` lines from `first` on are replaced by
// `lines`. A count of 0 inserts before `first`; first == lineCount() appends.
struct LineEdit {
    qsizetype first = 0;
    qsizetype count = 0;
    QList<QByteArray> lines;

    friend bool operator==(const LineEdit &a, const LineEdit &b)
    {
        return a.first == b.first && a.count == b.count && a.lines == b.lines;
    }
};
// In file order: each edit starts at or after the end of the one before it.
using LineEdits = QList<LineEdit>;

// A section of sip.conf: a line that begins with '[' and the lines after it up
// to the next such line or the end of the file.
struct Section {
    qsizetype header = 0; // line index of the header
    qsizetype end = 0; // line index after the section's last line
    QByteArrayView name; // the header's section name (a view into the base's bytes)
    bool reserved = false; // exactly "[general]" or "[authentication]"
    bool number = false; // a number header: listed in the number list
    qsizetype nextSameName = -1; // index of the next section of that name (see sectionsNamed)
};

// Where each line of a file starts, then where the file ends. Offsets take 4
// bytes while the file is under 4 GiB (every real base), 8 beyond.
class LineStarts
{
public:
    // Empty, for offsets up to `limit`, with room for `count` of them.
    void reset(qsizetype limit, qsizetype count)
    {
        m_wide = limit > qsizetype(UINT32_MAX);
        m_narrow.clear();
        m_full.clear();
        if (m_wide)
            m_full.reserve(count);
        else
            m_narrow.reserve(count);
    }
    void append(qsizetype offset)
    {
        if (m_wide)
            m_full.append(offset);
        else
            m_narrow.append(quint32(offset));
    }
    qsizetype size() const { return m_wide ? m_full.size() : m_narrow.size(); }
    qsizetype operator[](qsizetype i) const { return m_wide ? m_full[i] : qsizetype(m_narrow[i]); }

private:
    QList<quint32> m_narrow{0};
    QList<qsizetype> m_full;
    bool m_wide = false;
};

// The bytes of sip.conf split into lines, with an index of its sections, built
// in one pass. Lines are views into the file's own bytes, so holding a base
// costs little more than the file itself; operations read it and return the
// edits they would make, and render() produces the bytes to write.
class ParsedBase
{
public:
    ParsedBase() = default;
    explicit ParsedBase(QByteArray data);
    // For tests and callers that hold lines already: parses the lines joined by LF.
    static ParsedBase fromLines(const QList<QByteArray> &lines);

    const QByteArray &data() const { return m_data; }
    qsizetype lineCount() const { return m_starts.size() - 1; }
    QByteArrayView line(qsizetype i) const
    {
        // A line runs to the next line's start, less its line end (LF, CR LF or CR).
        const char *d = m_data.constData();
        const qsizetype start = m_starts[i];
        qsizetype end = m_starts[i + 1];
        if (end > start && d[end - 1] == '\n') {
            --end;
            if (end > start && d[end - 1] == '\r')
                --end;
        } else if (end > start && d[end - 1] == '\r') {
            --end;
        }
        return QByteArrayView(d + start, end - start);
    }
    QList<QByteArray> lines() const;

    const QList<Section> &sections() const { return m_sections; }
    // Index of the first section whose name is exactly `name`, or -1; the rest
    // follow through Section::nextSameName, in file order. An empty name names
    // no section.
    qsizetype firstSectionNamed(QByteArrayView name) const;
    QList<qsizetype> sectionsNamed(QByteArrayView name) const;

    // Every number header's name, in file order, duplicates kept.
    QList<QByteArray> numbers() const;
    // Builds the index of section names now rather than at the first lookup.
    void indexNames() const;
    // True when writing the lines back unchanged would give the same bytes
    // (every line, the last one too, ends with CR LF).
    bool isCrLfThroughout() const { return m_crLfThroughout; }

    // The file's bytes after the edits, every line followed by CR LF.
    QByteArray render(const LineEdits &edits = {}) const;
    // The base the file holds once render(edits) is written: its data() is that
    // text. Where the edits replace lines one for one and leave the headers
    // alone, the index is carried over while rendering instead of parsing the
    // text again.
    ParsedBase afterEdits(const LineEdits &edits) const;
    // The lines after the edits (for callers that go on working on the result).
    QList<QByteArray> renderLines(const LineEdits &edits) const;

private:
    // render(), noting in *starts (when given) where each line begins.
    QByteArray renderTo(const LineEdits &edits, LineStarts *starts) const;

    QByteArray m_data;
    LineStarts m_starts;
    // mutable: the name index is built on first use (a listing never needs it).
    mutable QList<Section> m_sections;
    mutable QList<qint32> m_nameTable; // section index by name hash, -1 where empty
    mutable bool m_nameIndexBuilt = false;
    bool m_crLfThroughout = true;
};

} // namespace PeerBase
