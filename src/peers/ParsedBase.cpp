#include "peers/ParsedBase.h"

#include "peers/SipRules.h"

#include <cstring>

namespace PeerBase {

ParsedBase::ParsedBase(QByteArray data)
    : m_data(std::move(data))
{
    const char *const begin = m_data.constData();
    const qsizetype size = m_data.size();
    m_lines.reserve(size / 24 + 1);

    auto addLine = [this, begin](qsizetype start, qsizetype length) {
        const qsizetype index = m_lines.size();
        m_lines.append({start, length});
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
    if (!m_sections.isEmpty())
        m_sections.last().end = m_lines.size();
}

ParsedBase ParsedBase::fromLines(const QList<QByteArray> &lines)
{
    return ParsedBase(lines.join('\n') + (lines.isEmpty() ? QByteArray() : QByteArray("\n")));
}

QList<QByteArray> ParsedBase::lines() const
{
    QList<QByteArray> out;
    out.reserve(m_lines.size());
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        out.append(line(i).toByteArray());
    return out;
}

void ParsedBase::buildNameIndex() const
{
    if (m_nameIndexBuilt)
        return;
    m_nameIndexBuilt = true;
    m_firstByName.reserve(m_sections.size());
    for (qsizetype i = m_sections.size() - 1; i >= 0; --i) {
        Section &section = m_sections[i];
        if (section.name.isEmpty())
            continue;
        const auto it = m_firstByName.find(section.name);
        if (it == m_firstByName.end()) {
            section.nextSameName = -1;
            m_firstByName.insert(section.name, i);
        } else {
            section.nextSameName = it.value();
            it.value() = i;
        }
    }
}

qsizetype ParsedBase::firstSectionNamed(QByteArrayView name) const
{
    if (name.isEmpty())
        return -1;
    buildNameIndex();
    return m_firstByName.value(name, -1);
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
    qsizetype total = 2 * m_lines.size();
    for (const Span &span : m_lines)
        total += span.length;
    for (const LineEdit &edit : edits) {
        for (qsizetype i = edit.first; i < edit.first + edit.count; ++i)
            total -= m_lines[i].length + 2;
        for (const QByteArray &l : edit.lines)
            total += l.size() + 2;
    }
    QByteArray out(total, Qt::Uninitialized);
    char *to = out.data();
    auto put = [&to](const char *from, qsizetype length) {
        std::memcpy(to, from, size_t(length));
        to += length;
        *to++ = '\r';
        *to++ = '\n';
    };
    auto copyLines = [this, &put](qsizetype from, qsizetype until) {
        for (qsizetype i = from; i < until; ++i)
            put(m_data.constData() + m_lines[i].start, m_lines[i].length);
    };
    qsizetype next = 0;
    for (const LineEdit &edit : edits) {
        Q_ASSERT(edit.first >= next && edit.first + edit.count <= m_lines.size());
        copyLines(next, edit.first);
        for (const QByteArray &l : edit.lines)
            put(l.constData(), l.size());
        next = edit.first + edit.count;
    }
    copyLines(next, m_lines.size());
    Q_ASSERT(to == out.constData() + out.size());
    return out;
}

QList<QByteArray> ParsedBase::renderLines(const LineEdits &edits) const
{
    QList<QByteArray> out;
    out.reserve(m_lines.size());
    qsizetype next = 0;
    for (const LineEdit &edit : edits) {
        for (qsizetype i = next; i < edit.first; ++i)
            out.append(line(i).toByteArray());
        out.append(edit.lines);
        next = edit.first + edit.count;
    }
    for (qsizetype i = next; i < m_lines.size(); ++i)
        out.append(line(i).toByteArray());
    return out;
}

} // namespace PeerBase
