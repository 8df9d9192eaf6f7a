// Walking the lines of a base, and writing it with edits.
#include "peers/ParsedBase.h"

#include "peers/ByteMasks.h"
#include "peers/ParsedBaseIndex.h"

#include <cstring>

namespace PeerBase {

using namespace ByteMasks;

LineWalker::LineWalker(const char *data, qsizetype size, qsizetype index, qsizetype at, qsizetype untilAt)
    : m_data(data)
    , m_size(size)
    , m_index(index)
    , m_at(at)
    , m_until(qMin(untilAt, size))
    , m_blockAt(at)
{
    if (m_at < m_until)
        loadBlock(m_at);
}

void LineWalker::loadBlock(qsizetype from)
{
    m_blockAt = from;
    m_ends = blockLineEnds(m_data, m_size, from);
}

Line LineCursor::at(qsizetype i)
{
    if (!m_valid || i < m_line.index || i > m_line.index + 64) {
        m_line = m_base.lineAt(i);
        m_walker = LineWalker(m_base.data().data(), m_base.size(), i + 1, m_line.next, m_base.size());
        m_valid = true;
    }
    while (m_line.index < i && m_walker.next(&m_line)) {
    }
    return m_line;
}

qsizetype ParsedBase::editStart(const LineEdit &edit) const
{
    if (edit.at >= 0) {
        Q_ASSERT(edit.at == lineAt(edit.first).at);
        return edit.at;
    }
    return lineAt(edit.first).at;
}

namespace {

// The line that begins at `at`.
QByteArrayView lineFrom(const char *data, qsizetype size, qsizetype at)
{
    LineWalker walker(data, size, 0, at, size);
    Line line;
    walker.next(&line);
    return line.text;
}

// Where the line `count` lines after the one at `at` begins.
qsizetype skipLines(const char *data, qsizetype size, qsizetype at, qsizetype count)
{
    LineWalker walker(data, size, 0, at, size);
    Line line;
    for (qsizetype i = 0; i < count && walker.next(&line); ++i)
        at = line.next;
    return at;
}

} // namespace

namespace {

// The lines of data[from, until) (from and until where lines begin), each
// followed by CR LF. A piece of the input at a time, its line ends found 64
// bytes at a time and each line copied in 16-byte steps: a short line costs
// a few instructions, not a call.
void putLinesCrLf(const char *data, qsizetype size, qsizetype from, qsizetype until, ByteSink &sink)
{
    constexpr qsizetype kPiece = 16 * 1024; // twice this and a little fits ByteSink::kLeastRoom
    qsizetype lineStart = from;
    while (lineStart < until) {
        const qsizetype pieceEnd = qMin(until, lineStart + kPiece);
        // Each byte of input gives at most two of output; 16 to spare for
        // the last step of a copy.
        char *const begin = sink.room(2 * (pieceEnd - lineStart) + 2 + 16);
        char *out = begin;
        qsizetype b = lineStart;
        bool lineCut = false; // a line runs past the piece
        while (b < pieceEnd) {
            quint64 ends = blockLineEnds(data, size, b);
            if (b + 64 > pieceEnd)
                ends &= below(int(pieceEnd - b));
            while (ends) {
                const qsizetype end = b + lowestBit(ends);
                ends &= ends - 1;
                const qsizetype textEnd = lineTextEnd(data, lineStart, end);
                const qsizetype length = textEnd - lineStart;
                if (textEnd + 16 <= size) {
                    for (qsizetype k = 0; k < length; k += 16)
                        std::memcpy(out + k, data + lineStart + k, 16);
                } else {
                    std::memcpy(out, data + lineStart, size_t(length));
                }
                out += length;
                out[0] = '\r';
                out[1] = '\n';
                out += 2;
                lineStart = end + 1;
            }
            b += 64;
        }
        if (lineStart < pieceEnd) {
            if (pieceEnd == size) {
                // The last line of the file, without a line end.
                std::memcpy(out, data + lineStart, size_t(size - lineStart));
                out += size - lineStart;
                out[0] = '\r';
                out[1] = '\n';
                out += 2;
                lineStart = size;
            } else {
                lineCut = true;
            }
        }
        sink.advance(out - begin);
        if (lineCut) {
            // A line longer than what is left of the piece: as a line of its own.
            LineWalker walker(data, size, 0, lineStart, until);
            Line line;
            walker.next(&line);
            sink.putLine(line.text.data(), line.text.size());
            lineStart = line.next;
        }
    }
}

} // namespace

void ParsedBase::render(const LineEdits &edits, ByteSink &sink) const
{
    // The lines in [from, until): as they are when every line ends with CR LF
    // already, else each with CR LF.
    auto copy = [this, &sink](qsizetype from, qsizetype until) {
        if (m_crLfThroughout)
            sink.put(m_begin + from, until - from);
        else
            putLinesCrLf(m_begin, m_size, from, until, sink);
    };
    qsizetype next = 0; // the first line not yet written
    qsizetype nextAt = 0;
    for (const LineEdit &edit : edits) {
        Q_ASSERT(edit.first >= next && edit.first + edit.count <= lineCount());
        const qsizetype at = editStart(edit);
        copy(nextAt, at);
        for (const QByteArray &l : edit.lines)
            sink.putLine(l.constData(), l.size());
        nextAt = edit.count == 0 ? at : skipLines(m_begin, m_size, at, edit.count);
        next = edit.first + edit.count;
    }
    copy(nextAt, m_size);
}

QByteArray ParsedBase::render(const LineEdits &edits) const
{
    ByteBuffer out;
    ByteBufferSink sink(&out, renderedSize(edits));
    render(edits, sink);
    sink.finish();
    return out.toByteArray();
}

qsizetype ParsedBase::renderedSize(const LineEdits &edits) const
{
    qsizetype total = m_index ? m_index->textBytes + 2 * m_lineCount : 0;
    for (const LineEdit &edit : edits) {
        if (edit.count > 0) {
            LineWalker walker(m_begin, m_size, edit.first, editStart(edit), m_size);
            Line line;
            for (qsizetype i = 0; i < edit.count && walker.next(&line); ++i)
                total -= line.text.size() + 2;
        }
        for (const QByteArray &l : edit.lines)
            total += l.size() + 2;
    }
    return total;
}

QList<QByteArray> ParsedBase::renderLines(const LineEdits &edits) const
{
    QList<QByteArray> out;
    out.reserve(lineCount());
    LineWalker walker(m_begin, m_size, 0, 0, m_size);
    Line line;
    qsizetype next = 0;
    auto copyUntil = [&](qsizetype index) {
        for (; next < index && walker.next(&line); ++next)
            out.append(line.text.toByteArray());
    };
    for (const LineEdit &edit : edits) {
        copyUntil(edit.first);
        out.append(edit.lines);
        for (qsizetype i = 0; i < edit.count && walker.next(&line); ++i)
            ++next;
    }
    copyUntil(lineCount());
    return out;
}

ParsedBase ParsedBase::afterEdits(const LineEdits &edits) const
{
    ByteBuffer bytes(renderedSize(edits));
    {
        ByteBufferSink sink(&bytes, bytes.capacity());
        render(edits, sink);
        sink.finish();
    }
    // The index carries over when every line stays where it was and ends with
    // CR LF already, and no edit changes what the index notes: a header, an
    // empty line, a noted line.
    bool carry = m_crLfThroughout && m_index;
    for (qsizetype i = 0; carry && i < edits.size(); ++i) {
        const LineEdit &edit = edits[i];
        if (edit.count != 1 || edit.lines.size() != 1) {
            carry = false;
            break;
        }
        const QByteArrayView before = lineFrom(m_begin, m_size, editStart(edit));
        const QByteArray &after = edit.lines.first();
        carry = !before.startsWith('[') && !after.startsWith('[') && before.isEmpty() == after.isEmpty()
            && before.startsWith(m_dialect->notedKey) == after.startsWith(m_dialect->notedKey)
            && !after.contains('\n') && !after.contains('\r');
    }
    if (!carry)
        return ParsedBase(std::move(bytes), *m_dialect);

    ParsedBase out;
    out.m_dialect = m_dialect;
    auto storage = std::make_shared<Storage>();
    storage->buffer = std::move(bytes);
    out.m_begin = storage->buffer.constData();
    out.m_size = storage->buffer.size();
    out.m_storage = std::move(storage);
    out.m_lineCount = m_lineCount;
    out.m_crLfThroughout = true;

    auto index = std::make_shared<Index>();
    index->names = m_index->names; // the same names
    index->textBytes = out.m_size - 2 * m_lineCount;
    const FlatArray<Section> &old = sections();
    FlatArray<Section> &fresh = index->sections;
    fresh.reserve(old.size());
    // What each position moves by: the size changes of the edits before it.
    qsizetype edit = 0;
    qsizetype shift = 0;
    auto moved = [&](qsizetype at) {
        for (; edit < edits.size(); ++edit) {
            const qsizetype start = editStart(edits[edit]);
            if (start >= at)
                break;
            shift += edits[edit].lines.first().size() - lineFrom(m_begin, m_size, start).size();
        }
        return at + shift;
    };
    const char *const oldData = m_begin;
    const char *const newData = out.m_begin;
    for (const Section &section : old) {
        Section s = section;
        s.at = moved(section.at);
        auto rebase = [&](QByteArrayView view) {
            return view.isNull() ? view : QByteArrayView(newData + s.at + (view.data() - (oldData + section.at)), view.size());
        };
        s.name = rebase(section.name);
        s.options = rebase(section.options);
        if (section.firstNoted.isValid())
            s.firstNoted.at = moved(section.firstNoted.at);
        if (section.lastNoted.isValid())
            s.lastNoted.at = moved(section.lastNoted.at);
        fresh.append(s);
    }
    // Each section ends where the next begins.
    for (qsizetype i = 0; i + 1 < fresh.size(); ++i)
        fresh[i].endAt = fresh[i + 1].at;
    if (!fresh.isEmpty())
        fresh.last().endAt = out.m_size;
    out.m_index = std::move(index);
    return out;
}

} // namespace PeerBase
