#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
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
    qsizetype lineCount() const { return m_lines.size(); }
    QByteArrayView line(qsizetype i) const
    {
        const Span &s = m_lines[i];
        return QByteArrayView(m_data.constData() + s.start, s.length);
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
    // True when writing the lines back unchanged would give the same bytes
    // (every line, the last one too, ends with CR LF).
    bool isCrLfThroughout() const { return m_crLfThroughout; }

    // The file's bytes after the edits, every line followed by CR LF.
    QByteArray render(const LineEdits &edits = {}) const;
    // The lines after the edits (for callers that go on working on the result).
    QList<QByteArray> renderLines(const LineEdits &edits) const;

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };
    void buildNameIndex() const;

    QByteArray m_data;
    QList<Span> m_lines;
    // mutable: the name index is built on first use (a listing never needs it).
    mutable QList<Section> m_sections;
    mutable QHash<QByteArrayView, qsizetype> m_firstByName;
    mutable bool m_nameIndexBuilt = false;
    bool m_crLfThroughout = true;
};

} // namespace PeerBase
