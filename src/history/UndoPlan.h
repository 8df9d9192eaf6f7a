#pragma once

#include "history/ChangeDiff.h"
#include "history/ChangeUndo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class HistoryRepo;

// What undoing a recorded change would write, worked out before anything is
// written; the window and vestaro-cli write it through the one entry point
// of data-file writes, which validates and records it as any other change.
struct UndoPlan {
    ChangeDiff::Change change;
    QString path; // the data file the change was made to
    QByteArray current; // its bytes now
    QByteArray content; // its bytes with the change taken back
    // For the record of the undo: "Отмена изменения 1a2b3c4d5e: OPERATION".
    QString operation;
    QList<QByteArray> numbers;

    // Works out the undo of change id (whole) for the one of paths whose file
    // name is the change's. False with the text to show when it cannot be
    // undone: an unknown change, a file not worked on now, the first version
    // of a file, the change's lines changed since (the first such line is
    // named), or a file that already is as before the change.
    static bool make(const HistoryRepo &repo, const QByteArray &id, const QStringList &paths, UndoPlan *plan,
                     QString *refusal);
};
