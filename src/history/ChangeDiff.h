#pragma once

#include "history/ChangeLog.h"

#include <QByteArray>
#include <QList>
#include <QString>

class HistoryRepo;

// One recorded change in full: the file before and after it, and the diff
// between the two as git shows it.
namespace ChangeDiff {

struct Change {
    ChangeLog::Entry entry;
    QList<QByteArray> numbers;
    bool hadBefore = false; // false for the first version of a file
    QByteArray before;
    QByteArray after;
};

// The change an id (whole) names; its file is the one whose bytes differ
// from the change before it.
bool load(const HistoryRepo &repo, const QByteArray &id, Change *change, QString *error);

// The unified diff of two versions of a file (git's "a/NAME" and "b/NAME"
// headers, `context` unchanged lines around each change, the file's own bytes
// on each line). Empty when they are the same.
QByteArray unifiedDiff(const QByteArray &before, const QByteArray &after, const QString &fileName, int context = 3);

// The changed stretches between two versions, without context: lines
// [oldStart, oldStart + oldCount) of old became [newStart, newStart + newCount)
// of new (0-based; a count of 0 marks the place of an insertion or deletion).
// Lines end after each LF, as git counts them.
struct Hunk {
    qsizetype oldStart = 0;
    qsizetype oldCount = 0;
    qsizetype newStart = 0;
    qsizetype newCount = 0;
};
bool hunks(const QByteArray &oldBytes, const QByteArray &newBytes, QList<Hunk> *out, QString *error);

} // namespace ChangeDiff
