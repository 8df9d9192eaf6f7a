#include "history/ChangeUndo.h"

#include "history/ChangeDiff.h"

#include <algorithm>
#include <cstring>

namespace ChangeUndo {

namespace {

using ChangeDiff::Hunk;

// Walks a file's lines forward only; every lookup of the merge moves on.
class LineCursor
{
public:
    explicit LineCursor(const QByteArray &data)
        : m_data(data)
    {
    }
    // The offset where line `line` starts (the file's size past its last line).
    qsizetype offsetOf(qsizetype line)
    {
        while (m_line < line && m_pos < m_data.size()) {
            const void *lf = std::memchr(m_data.constData() + m_pos, '\n', size_t(m_data.size() - m_pos));
            m_pos = lf ? static_cast<const char *>(lf) - m_data.constData() + 1 : m_data.size();
            ++m_line;
        }
        return m_pos;
    }
    QByteArrayView lines(qsizetype first, qsizetype count)
    {
        const qsizetype start = offsetOf(first);
        const qsizetype end = offsetOf(first + count);
        return QByteArrayView(m_data.constData() + start, end - start);
    }

private:
    const QByteArray &m_data;
    qsizetype m_line = 0;
    qsizetype m_pos = 0;
};

qsizetype endOf(const Hunk &h)
{
    return h.oldStart + h.oldCount;
}

// Whether the undo's hunk r and the later change's hunk o (both over the
// changed file) cannot both be applied.
bool meet(const Hunk &r, const Hunk &o)
{
    if (r.oldCount > 0 && o.oldCount > 0)
        return o.oldStart < endOf(r) && r.oldStart < endOf(o);
    if (r.oldCount == 0 && o.oldCount == 0)
        return r.oldStart == o.oldStart;
    if (r.oldCount == 0)
        return o.oldStart < r.oldStart && r.oldStart < endOf(o);
    return r.oldStart < o.oldStart && o.oldStart < endOf(r);
}

struct Piece {
    qsizetype start;
    qsizetype count;
    QByteArrayView lines;
};

} // namespace

bool undo(const QByteArray &before, const QByteArray &after, const QByteArray &current, Result *result,
          QString *error)
{
    *result = {};
    QList<Hunk> back; // after -> before: what the undo does
    QList<Hunk> since; // after -> current: what happened since
    if (!ChangeDiff::hunks(after, before, &back, error) || !ChangeDiff::hunks(after, current, &since, error))
        return false;

    LineCursor beforeLines(before);
    LineCursor currentLines(current);
    QList<Piece> pieces;
    pieces.reserve(back.size() + since.size());
    for (const Hunk &o : since)
        pieces.append({o.oldStart, o.oldCount, currentLines.lines(o.newStart, o.newCount)});

    qsizetype first = 0; // the first later hunk that can still meet the next undo hunk
    for (const Hunk &r : back) {
        const QByteArrayView restored = beforeLines.lines(r.newStart, r.newCount);
        while (first < since.size() && endOf(since[first]) < r.oldStart)
            ++first;
        bool done = false; // the file already has this hunk's old lines back
        for (qsizetype j = first; j < since.size() && since[j].oldStart <= endOf(r); ++j) {
            const Hunk &o = since[j];
            if (!meet(r, o))
                continue;
            if (o.oldStart == r.oldStart && o.oldCount == r.oldCount && pieces[j].lines == restored) {
                done = true;
                continue;
            }
            LineCursor find(current);
            result->conflictLine = o.newStart + 1;
            result->conflictRemoved = o.newCount == 0;
            if (!result->conflictRemoved) {
                QByteArrayView line = find.lines(o.newStart, 1);
                while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
                    line.chop(1);
                result->conflictText = line.toByteArray();
            }
            return true;
        }
        if (!done)
            pieces.append({r.oldStart, r.oldCount, restored});
    }

    // Insertions go before a replacement that starts at the same line.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) {
        if (a.start != b.start)
            return a.start < b.start;
        return (a.count > 0) < (b.count > 0);
    });
    LineCursor base(after);
    QByteArray &out = result->content;
    out.reserve(current.size() + before.size() - after.size() + 64);
    qsizetype at = 0;
    for (const Piece &p : pieces) {
        out.append(base.lines(at, p.start - at));
        out.append(p.lines);
        at = p.start + p.count;
    }
    out.append(QByteArrayView(after).sliced(base.offsetOf(at)));
    result->merged = true;
    return true;
}

} // namespace ChangeUndo
