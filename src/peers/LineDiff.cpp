/*
 * Finds a longest common subsequence of two lists of lines. Equal leading and trailing lines are
 * paired directly, and only the middle between them goes through a dynamic-programming table. That
 * table is built only when it fits within kMaxTableCells; otherwise the middle gets no pairs.
 */
#include "peers/LineDiff.h"

#include <vector>

namespace LineDiff {

namespace {
// At four bytes a cell, the table stays within 16 MiB.
constexpr qsizetype kMaxTableCells = 4 * 1024 * 1024;
}

QList<QPair<qsizetype, qsizetype>> commonLines(const QList<QByteArrayView> &a, const QList<QByteArray> &b)
{
    QList<QPair<qsizetype, qsizetype>> out;
    const qsizetype n = a.size();
    const qsizetype m = b.size();

    qsizetype prefix = 0;
    while (prefix < n && prefix < m && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix is bounded by what the prefix left, so no line is counted in both.
    while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix])
        ++suffix;

    for (qsizetype k = 0; k < prefix; ++k)
        out.append({k, k});

    // The differing middle: a[prefix, n - suffix) against b[prefix, m - suffix).
    const qsizetype rows = n - prefix - suffix;
    const qsizetype cols = m - prefix - suffix;
    if (rows > 0 && cols > 0 && (rows + 1) * (cols + 1) <= kMaxTableCells) {
        // len[i][j]: length of the common subsequence of the tails from i and j.
        std::vector<quint32> len(size_t((rows + 1) * (cols + 1)), 0);
        auto at = [&len, cols](qsizetype i, qsizetype j) -> quint32 & { return len[size_t(i * (cols + 1) + j)]; };
        for (qsizetype i = rows - 1; i >= 0; --i) {
            for (qsizetype j = cols - 1; j >= 0; --j) {
                // Example: a = {x, y, z} and b = {x, q, z} pair (0,0) by prefix and (2,2) by
                // suffix, leaving a one-by-one middle with no match.
                at(i, j) = a[prefix + i] == b[prefix + j] ? at(i + 1, j + 1) + 1
                                                          : qMax(at(i + 1, j), at(i, j + 1));
            }
        }
        qsizetype i = 0;
        qsizetype j = 0;
        while (i < rows && j < cols) {
            if (a[prefix + i] == b[prefix + j]) {
                out.append({prefix + i, prefix + j});
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    for (qsizetype k = suffix; k > 0; --k)
        out.append({n - k, m - k});
    return out;
}

} // namespace LineDiff
