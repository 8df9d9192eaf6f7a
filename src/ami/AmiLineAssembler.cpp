/*
 * Splits incoming chunks at LF. The stored tail is glued onto the first line, and the bytes after
 * the last LF are kept as the next tail.
 */
#include "ami/AmiLineAssembler.h"

#include <utility>

QList<QByteArray> AmiLineAssembler::feed(const QByteArray &chunk)
{
    QList<QByteArray> lines;
    qsizetype end = chunk.indexOf('\n');
    // A chunk without LF only grows the tail; for example, "Resp" and then "onse: X\r\n" give the
    // single line "Response: X".
    if (end < 0) {
        m_tail.append(chunk);
        return lines;
    }

    // Only the first line can continue the tail; the rest come from this chunk alone.
    qsizetype start = 0;
    QByteArray first = std::exchange(m_tail, QByteArray());
    first.append(chunk.constData(), end);
    do {
        QByteArray line = lines.isEmpty() ? std::move(first) : chunk.mid(start, end - start);
        // Only the one CR right before the LF is dropped; a CR anywhere else stays in the line.
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(std::move(line));
        start = end + 1;
        end = chunk.indexOf('\n', start);
    } while (end >= 0);
    m_tail = chunk.mid(start);
    return lines;
}

QByteArray AmiLineAssembler::takeTail()
{
    return std::exchange(m_tail, QByteArray());
}
