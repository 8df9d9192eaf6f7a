#include "peers/ParsedBase.h"

#include "peers/SipRules.h"

#include <algorithm>
#include <cstring>

namespace PeerBase {

ParsedBase::ParsedBase(QByteArray data)
    : m_data(std::move(data))
{
    const char *const begin = m_data.constData();
    const qsizetype size = m_data.size();
    // One span per line: counting the line feeds first saves growing the list
    // (and copying it) a dozen times on a large file.
    m_starts.reset(size, std::count(begin, begin + size, '\n') + 2);

    auto addLine = [this, begin](qsizetype start, qsizetype length) {
        const qsizetype index = m_starts.size();
        m_starts.append(start);
        if (length == 0 || begin[start] != '[')
            return;
        if (!m_sections.isEmpty())
            m_sections.last().end = index;
        const QByteArrayView text(begin + start, length);
        Section section;
        section.header = index;
        section.end = index + 1;
        const void *close = std::memchr(begin + start, ']', size_t(length));
        if (close)
            section.name = QByteArrayView(begin + start + 1, static_cast<const char *>(close) - (begin + start + 1));
        section.reserved = SipRules::isReservedSection(text);
        section.number = !section.reserved && SipRules::passesIntegerTest(section.name);
        m_sections.append(section);
    };

    // Lines end at LF, CR LF or a lone CR. memchr finds the LFs, then the CRs
    // within each; in the usual CR LF file that is one CR right before the LF.
    auto find = [begin](qsizetype from, qsizetype to, char c) {
        const void *hit = std::memchr(begin + from, c, size_t(to - from));
        return hit ? static_cast<const char *>(hit) - begin : to;
    };
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype lf = find(pos, size, '\n');
        qsizetype start = pos;
        bool crLf = false;
        for (qsizetype cr = find(start, lf, '\r'); cr < lf; cr = find(start, lf, '\r')) {
            if (cr + 1 == lf && lf < size) {
                addLine(start, cr - start);
                crLf = true;
                break;
            }
            addLine(start, cr - start); // a lone CR
            m_crLfThroughout = false;
            start = cr + 1;
        }
        if (!crLf && (start < lf || lf < size)) {
            addLine(start, lf - start); // ended by a lone LF, or the last line without a line end
            m_crLfThroughout = false;
        }
        pos = lf + 1;
    }
    m_starts.append(size);
    if (!m_sections.isEmpty())
        m_sections.last().end = lineCount();
}

ParsedBase ParsedBase::fromLines(const QList<QByteArray> &lines)
{
    return ParsedBase(lines.join('\n') + (lines.isEmpty() ? QByteArray() : QByteArray("\n")));
}

QList<QByteArray> ParsedBase::lines() const
{
    QList<QByteArray> out;
    out.reserve(lineCount());
    for (qsizetype i = 0; i < lineCount(); ++i)
        out.append(line(i).toByteArray());
    return out;
}

namespace {
size_t nameHash(QByteArrayView name)
{
    return qHash(name, 0);
}
} // namespace

void ParsedBase::indexNames() const
{
    if (m_nameIndexBuilt)
        return;
    m_nameIndexBuilt = true;
    // Open addressing over the section indexes: the names themselves stay in
    // the sections, so a base derived from this one can share the table.
    qsizetype size = 16;
    while (size < 2 * m_sections.size())
        size *= 2;
    m_nameTable = QList<qint32>(size, -1);
    const size_t mask = size_t(size - 1);
    for (qsizetype i = m_sections.size() - 1; i >= 0; --i) {
        Section &section = m_sections[i];
        section.nextSameName = -1;
        if (section.name.isEmpty())
            continue;
        for (size_t slot = nameHash(section.name) & mask;; slot = (slot + 1) & mask) {
            qint32 &entry = m_nameTable[qsizetype(slot)];
            if (entry < 0 || m_sections[entry].name == section.name) {
                section.nextSameName = entry;
                entry = qint32(i);
                break;
            }
        }
    }
}

qsizetype ParsedBase::firstSectionNamed(QByteArrayView name) const
{
    if (name.isEmpty())
        return -1;
    indexNames();
    const size_t mask = size_t(m_nameTable.size() - 1);
    for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        const qint32 entry = m_nameTable[qsizetype(slot)];
        if (entry < 0 || m_sections[entry].name == name)
            return entry;
    }
}

QList<qsizetype> ParsedBase::sectionsNamed(QByteArrayView name) const
{
    QList<qsizetype> out;
    for (qsizetype i = firstSectionNamed(name); i >= 0; i = m_sections[i].nextSameName)
        out.append(i);
    return out;
}

QList<QByteArray> ParsedBase::numbers() const
{
    QList<QByteArray> out;
    out.reserve(m_sections.size());
    for (const Section &section : m_sections) {
        if (section.number)
            out.append(section.name.toByteArray());
    }
    return out;
}

QByteArray ParsedBase::render(const LineEdits &edits) const
{
    return renderTo(edits, nullptr);
}

QByteArray ParsedBase::renderTo(const LineEdits &edits, LineStarts *starts) const
{
    qsizetype total = m_data.size();
    if (!m_crLfThroughout) {
        total = 2 * lineCount();
        for (qsizetype i = 0; i < lineCount(); ++i)
            total += line(i).size();
    }
    for (const LineEdit &edit : edits) {
        for (qsizetype i = edit.first; i < edit.first + edit.count; ++i)
            total -= line(i).size() + 2;
        for (const QByteArray &l : edit.lines)
            total += l.size() + 2;
    }
    QByteArray out(total, Qt::Uninitialized);
    char *to = out.data();
    const char *const first = out.constData();
    auto put = [&to, starts, first](const char *from, qsizetype length) {
        if (starts)
            starts->append(to - first);
        std::memcpy(to, from, size_t(length));
        to += length;
        *to++ = '\r';
        *to++ = '\n';
    };
    auto copyLines = [this, &put, &to, starts, first](qsizetype from, qsizetype until) {
        if (m_crLfThroughout) {
            // Already as they are to be written: one copy for the whole run.
            if (starts) {
                const qsizetype shift = (to - first) - m_starts[from];
                for (qsizetype i = from; i < until; ++i)
                    starts->append(m_starts[i] + shift);
            }
            const qsizetype length = m_starts[until] - m_starts[from];
            std::memcpy(to, m_data.constData() + m_starts[from], size_t(length));
            to += length;
            return;
        }
        for (qsizetype i = from; i < until; ++i) {
            const QByteArrayView l = line(i);
            put(l.data(), l.size());
        }
    };
    qsizetype next = 0;
    for (const LineEdit &edit : edits) {
        Q_ASSERT(edit.first >= next && edit.first + edit.count <= lineCount());
        copyLines(next, edit.first);
        for (const QByteArray &l : edit.lines)
            put(l.constData(), l.size());
        next = edit.first + edit.count;
    }
    copyLines(next, lineCount());
    Q_ASSERT(to == out.constData() + out.size());
    if (starts)
        starts->append(out.size());
    return out;
}

QList<QByteArray> ParsedBase::renderLines(const LineEdits &edits) const
{
    QList<QByteArray> out;
    out.reserve(lineCount());
    qsizetype next = 0;
    for (const LineEdit &edit : edits) {
        for (qsizetype i = next; i < edit.first; ++i)
            out.append(line(i).toByteArray());
        out.append(edit.lines);
        next = edit.first + edit.count;
    }
    for (qsizetype i = next; i < lineCount(); ++i)
        out.append(line(i).toByteArray());
    return out;
}

} // namespace PeerBase

namespace PeerBase {

ParsedBase ParsedBase::afterEdits(const LineEdits &edits) const
{
    // Only lines replaced one for one, none of them a header before or after:
    // the lines and sections stay where they were, only their bytes move.
    for (const LineEdit &edit : edits) {
        if (edit.count != 1 || edit.lines.size() != 1 || line(edit.first).startsWith('[')
            || edit.lines.first().startsWith('[') || edit.lines.first().contains('\n')
            || edit.lines.first().contains('\r'))
            return ParsedBase(render(edits));
    }
    ParsedBase out;
    qsizetype most = m_data.size() + 2 * lineCount(); // the rendered size at most
    for (const LineEdit &edit : edits)
        most += edit.lines.first().size();
    out.m_starts.reset(most, m_starts.size());
    out.m_data = renderTo(edits, &out.m_starts);
    Q_ASSERT(out.m_starts.size() == m_starts.size());

    out.m_sections = m_sections;
    const char *oldData = m_data.constData();
    const char *newData = out.m_data.constData();
    for (Section &section : out.m_sections) {
        if (!section.name.isEmpty()) {
            const qsizetype offset = section.name.data() - (oldData + m_starts[section.header]);
            section.name = QByteArrayView(newData + out.m_starts[section.header] + offset, section.name.size());
        }
    }
    out.m_nameTable = m_nameTable;
    out.m_nameIndexBuilt = m_nameIndexBuilt;
    out.m_crLfThroughout = true;
    return out;
}

} // namespace PeerBase
