#pragma once

#include <QByteArray>
#include <QList>

// Turns the chunks the network delivers into whole lines. The network cuts the
// stream anywhere, also inside a line or inside a multi-byte character, so the
// incomplete tail is kept until its line end arrives.
class AmiLineAssembler
{
public:
    // The lines this chunk completes, without their line ends (LF, or CR LF).
    // Empty lines are kept: an empty line ends every answer of the exchange.
    QList<QByteArray> feed(const QByteArray &chunk);
    // The bytes after the last line end, handed out once (when the stream ends).
    QByteArray takeTail();
    void clear() { m_tail.clear(); }

private:
    QByteArray m_tail;
};
