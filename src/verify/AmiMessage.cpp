/*
 * Splits received manager-interface lines into messages and reads their fields by name. The reader
 * keeps a partial message in m_current across feed calls, so lines may arrive split over any
 * number of calls.
 */
#include "verify/AmiMessage.h"

QByteArray AmiMessage::value(const QByteArray &name) const
{
    for (const auto &field : fields) {
        // First match wins, so a repeated name gives its first value; a missing name gives an
        // empty array, the same as an empty value, which has() tells apart.
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return {};
}

bool AmiMessage::has(const QByteArray &name) const
{
    for (const auto &field : fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<AmiMessage> AmiMessageReader::feed(const QList<QByteArray> &lines)
{
    QList<AmiMessage> done;
    for (const QByteArray &line : lines) {
        if (line.isEmpty()) {
            // Extra empty lines add nothing, since the current message is still empty.
            if (!m_current.fields.isEmpty())
                done.append(std::exchange(m_current, {}));
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 counts as no name too.
        if (colon <= 0) {
            // The greeting line and raw command output carry no name; kept
            // whole so nothing a caller might look at is lost.
            m_current.fields.append({QByteArray(), line});
            continue;
        }
        // For "Peer:  100" the name is "Peer" and the value "100": only spaces and tabs after the
        // colon are skipped, trailing blanks stay.
        qsizetype start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        m_current.fields.append({line.left(colon), line.mid(start)});
    }
    return done;
}
