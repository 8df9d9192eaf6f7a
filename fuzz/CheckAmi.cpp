// The AMI stream: the network may cut it anywhere.
#include "FuzzChecks.h"

#include "ami/AmiLineAssembler.h"

namespace FuzzChecks {

namespace {

struct Assembled {
    QList<QByteArray> lines;
    QByteArray tail;
};

Assembled feedAll(const QList<QByteArray> &chunks)
{
    AmiLineAssembler assembler;
    Assembled out;
    for (const QByteArray &chunk : chunks)
        out.lines += assembler.feed(chunk);
    out.tail = assembler.takeTail();
    return out;
}

} // namespace

// The first byte chooses how the rest is cut into chunks.
QString amiLines(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const QByteArray stream = data.mid(1);

    // What the lines must be: the stream cut at each LF, one CR before it dropped.
    Assembled expected;
    QList<QByteArray> pieces = stream.split('\n');
    expected.tail = pieces.takeLast();
    for (QByteArray &piece : pieces) {
        if (piece.endsWith('\r'))
            piece.chop(1);
    }
    expected.lines = pieces;

    quint32 state = quint8(data[0]) * 2654435761u + 1;
    const int largest = 1 + quint8(data[0]) % 32;
    QList<QByteArray> random, single;
    for (qsizetype at = 0; at < stream.size();) {
        state = state * 1664525u + 1013904223u;
        const qsizetype size = 1 + (state >> 16) % largest;
        random.append(stream.mid(at, size));
        at += size;
    }
    for (char c : stream)
        single.append(QByteArray(1, c));

    for (const QList<QByteArray> &chunks : {QList<QByteArray>{stream}, random, single}) {
        const Assembled got = feedAll(chunks);
        FUZZ_EXPECT(got.lines == expected.lines, "the lines depend on where the stream was cut");
        FUZZ_EXPECT(got.tail == expected.tail, "the unfinished line depends on where the stream was cut");
    }
    return {};
}

} // namespace FuzzChecks
