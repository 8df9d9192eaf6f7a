#pragma once

#include <QByteArray>
#include <QString>

// Taking a recorded change back out of a file that may have changed since.
//
// The change turned `before` into `after`; the file is now `current`. The
// undo is a three-way merge with `after` as the common ancestor: the lines
// the change touched go back to what they were, everything changed since
// stays. When a later change touched the same lines (or inserted at the same
// place), nothing is merged and the first such line of the current file is
// named instead. Lines end after each LF, as git counts them; their bytes,
// line ends included, are kept as they are.
namespace ChangeUndo {

struct Result {
    bool merged = false;
    QByteArray content; // the file with the change taken back
    // When not merged: the first line of the current file (from 1) that a
    // later change made where the change's own lines were, and its bytes
    // without the line end; removed when the later change deleted them (the
    // line number is then where they stood).
    qsizetype conflictLine = 0;
    QByteArray conflictText;
    bool conflictRemoved = false;
};

bool undo(const QByteArray &before, const QByteArray &after, const QByteArray &current, Result *result,
          QString *error);

} // namespace ChangeUndo
