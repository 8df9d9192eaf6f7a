#pragma once

#include "peers/ParsedBase.h"
#include "validation/ConfigSyntax.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <deque>
#include <memory>
#include <vector>

// A configuration file as Asterisk's reader sees it: its sections, which of
// them are templates, which copy other sections (the list after the header,
// "[name](base)") and which add lines to an earlier section ("[name](+)").
// Both sip.conf and pjsip.conf are read this way by the exchange; the number
// tab's own rules for sip.conf are another matter (SipRules).
namespace AsteriskConfig {

// Lines are the parsed base's (PeerBase::Line: index from 0, where the line
// begins, its text without the line end, where the next one begins).
using PeerBase::Line;

enum SectionFlag : quint8 {
    Template = 1, // "!" among the header's items (or made one by an addition that says "!")
    Addition = 2, // "+": its lines go to an earlier section (target)
};

// A section: a header (a line whose content, without comments and blanks,
// begins with "[") and the lines up to the next header or the end of the file.
struct Section {
    qsizetype header = 0; // line index of the header
    qsizetype end = 0; // line index after the section's last line
    qsizetype at = 0; // where the header line begins
    qsizetype endAt = 0; // where the line after the section's last line begins
    QByteArrayView name; // as the header writes it (into the file's bytes, or the index's own copy)
    qint32 target = -1; // an addition: the section it adds to
    qint32 firstBase = 0; // into the base list: the sections this one copies, in header order
    qint32 baseCount = 0;
    qint32 firstAddition = -1; // the additions to this section, in file order (nextAddition)
    qint32 nextAddition = -1;
    quint8 depth = 0; // block comments open where the header line begins
    quint8 flags = 0; // SectionFlag
    bool isTemplate() const { return flags & Template; }
    bool isAddition() const { return flags & Addition; }
};

// Why Asterisk refuses the whole file (the first reason, with its line).
struct Refusal {
    qsizetype line = -1; // -1: none
    QString text;
    bool refused() const { return line >= 0; }
};

// A line's content as the reader takes it, with the line.
struct ContentLine {
    Line line;
    QByteArrayView content; // comments cut, "\;" unescaped, blanks stripped; empty: nothing to read
    int depthAfter = 0; // block comments open after the line: a line added right after it would be one
};

class Sections
{
public:
    Sections() = default;
    // Reads the file's sections in one pass over its lines; the bytes must
    // outlive the result (its names are views into them). With a noted key,
    // each section notes the value of its own first line of that key
    // (letters in any case), PJSIP's "type".
    static std::shared_ptr<const Sections> read(QByteArrayView data, QByteArrayView notedKey = {});

    QByteArrayView data() const { return m_data; }
    qsizetype lineCount() const { return m_lineCount; }
    qsizetype count() const { return qsizetype(m_sections.size()); }
    const Section &operator[](qsizetype s) const { return m_sections[size_t(s)]; }
    // The sections s copies, in the order the header names them.
    QList<qint32> bases(qsizetype s) const;
    // The i-th of them (i below the section's baseCount).
    qint32 base(qsizetype s, qint32 i) const { return m_baseList[size_t((*this)[s].firstBase + i)]; }
    // The value of the section's own first line of the noted key (null: none).
    QByteArrayView noted(qsizetype s) const { return m_noted.empty() ? QByteArrayView() : m_noted[size_t(s)]; }
    // Some line adds to the noted key with "+=": its values need the full reading.
    bool notedAppended() const { return m_notedAppended; }
    // Lines before the first header (qsizetype: where the first header begins).
    qsizetype preambleEnd() const { return m_sections.empty() ? m_data.size() : m_sections.front().at; }

    // The first section (no addition) whose name is exactly `name`, or -1;
    // then the next ones of that name (nextNamed). PJSIP names objects exactly.
    qint32 firstNamed(QByteArrayView name) const;
    qint32 nextNamed(qint32 s) const;
    // firstNamed of section s's own name, found without hashing the name
    // (s no addition): s itself or a section before it.
    qint32 firstNamedAs(qint32 s) const;

    // Calls f(const ContentLine &) for each line of section s, its header
    // first; with body only, from the line after the header. A content that
    // is not a view into the file's bytes (comments cut out of its middle,
    // "\;") lasts for the call only.
    template <typename F>
    void forEachLine(qsizetype s, F &&f, bool body = false) const;

    // The header line of section s, as forEachLine gives it first.
    ContentLine headerLine(qsizetype s) const;

    const Refusal &refusal() const { return m_refusal; }
    // #include, #tryinclude or #exec: sections may stand in other files.
    bool hasDirectives() const { return m_hasDirectives; }
    // The file ends inside a block comment ";--": lines added at its end
    // would be comments.
    bool endsInComment() const { return m_endsInComment; }
    // Some block comment reaches over a line end: a line then may not read
    // alone as it reads in its section.
    bool blocksReach() const { return m_blocksReach; }

private:
    // From t on along its chain of names that fold alike: the first named exactly `name`, or -1.
    qint32 sameNameFrom(qint32 t, QByteArrayView name) const;
    void resolve();
    qint32 findFolded(QByteArrayView name, qint32 before, bool additionTarget, QByteArrayView filter);
    void refuse(qsizetype line, const QString &text);

    QByteArrayView m_data;
    qsizetype m_lineCount = 0;
    std::vector<Section> m_sections;
    std::vector<qint32> m_baseList;
    // Where each section's header items are (resolved once every section is known).
    std::vector<std::pair<qint32, QByteArrayView>> m_itemLists; // (section, list) of those with one
    // Sections (no additions) by the hash of their name in any letter case;
    // those of one name follow each other through m_nextFolded, in file order.
    std::vector<qint32> m_table;
    std::vector<qint32> m_nextFolded;
    std::vector<qint32> m_firstFolded; // by section (no addition): the first of its name in any letter case
    std::deque<QByteArray> m_names; // names that are not plain views into the file
    std::vector<QByteArrayView> m_noted;
    bool m_notedAppended = false;
    Refusal m_refusal;
    bool m_hasDirectives = false;
    bool m_endsInComment = false;
    bool m_blocksReach = false;
};

// A comment filter that starts inside `depth` open block comments.
ConfigSyntax::CommentFilter filterAtDepth(int depth);

// The content as a view into the line itself where the filter only cut a
// comment off (the usual case), so that it outlives the filter's next line.
QByteArrayView inLine(QByteArrayView content, QByteArrayView line, const QByteArray &scratch);

template <typename F>
void Sections::forEachLine(qsizetype s, F &&f, bool body) const
{
    const Section &section = (*this)[s];
    ConfigSyntax::CommentFilter filter = filterAtDepth(section.depth);
    PeerBase::LineWalker reader(m_data.data(), m_data.size(), section.header, section.at, section.endAt);
    QByteArray scratch;
    Line line;
    bool first = true;
    while (reader.next(&line)) {
        const ConfigSyntax::CommentFilter::Line filtered = filter.filter(line.text, &scratch);
        if (first) {
            first = false;
            if (body)
                continue;
        }
        f(ContentLine{line, inLine(filtered.content, line.text, scratch), filter.depth()});
    }
}

} // namespace AsteriskConfig
