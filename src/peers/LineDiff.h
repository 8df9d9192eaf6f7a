#pragma once

#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace LineDiff {

// The pairs (i, j) of a longest common subsequence of a and b, with a[i] == b[j],
// in increasing order of both. Beyond a few million line pairs in the part
// that differs, that part is taken as wholly changed instead.
QList<QPair<qsizetype, qsizetype>> commonLines(const QList<QByteArrayView> &a, const QList<QByteArray> &b);

// Appends the edits that turn a section's shown lines `old` into `edited`:
// common lines stay, lines in their place are replaced pairwise, the rest are
// removed or added right after the line before them (`anchor` at first, the
// section's header). A line type has index, at, text and next. The walk
// stops, returning false, where canAddAfter(line) refuses lines added after it.
template<typename Line, typename CanAddAfter>
bool appendEdits(const QList<Line> &old, Line anchor, const QList<QByteArray> &edited, PeerBase::LineEdits *edits,
                 CanAddAfter canAddAfter)
{
    QList<QByteArrayView> oldText;
    oldText.reserve(old.size());
    for (const Line &line : old)
        oldText.append(line.text);
    QList<QPair<qsizetype, qsizetype>> matches = commonLines(oldText, edited);
    matches.append({old.size(), edited.size()}); // end mark

    qsizetype oi = 0;
    qsizetype ni = 0;
    for (const auto &[mi, mj] : matches) {
        // Between two kept lines: old[oi, mi) gave way to edited[ni, mj).
        const qsizetype removed = mi - oi;
        const qsizetype added = mj - ni;
        const qsizetype paired = qMin(removed, added);
        for (qsizetype k = 0; k < paired; ++k) {
            anchor = old[oi + k];
            if (oldText[oi + k] != edited[ni + k])
                edits->append({anchor.index, 1, {edited[ni + k]}, anchor.at});
        }
        for (qsizetype k = paired; k < removed; ++k)
            edits->append({old[oi + k].index, 1, {}, old[oi + k].at});
        if (added > paired) {
            if (!canAddAfter(anchor))
                return false;
            edits->append({anchor.index + 1, 0, edited.mid(ni + paired, added - paired), anchor.next});
        }
        if (mi < old.size())
            anchor = old[mi];
        oi = mi + 1;
        ni = mj + 1;
    }
    return true;
}

} // namespace LineDiff
