#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace LineDiff {

// The pairs (i, j) of a longest common subsequence of a and b, with a[i] == b[j],
// in increasing order of both. Beyond a few million line pairs in the part
// that differs, that part is taken as wholly changed instead.
QList<QPair<qsizetype, qsizetype>> commonLines(const QList<QByteArrayView> &a, const QList<QByteArray> &b);

} // namespace LineDiff
