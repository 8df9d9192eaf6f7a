/*
 * Works out an undo before anything is written. It loads the recorded change, finds among the
 * given paths the one whose file name is the change's, reads that file's bytes now, and asks
 * ChangeUndo to take the change back out of them. Each step that cannot go on stops with false and
 * a refusal text meant for the user. A plan comes back only when it would really alter the file.
 */
#include "history/UndoPlan.h"

#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "history/ChangeLog.h"

#include <QFileInfo>

bool UndoPlan::make(const HistoryRepo &repo, const QByteArray &id, const QStringList &paths, UndoPlan *plan,
                    QString *refusal)
{
    *plan = {};
    // *plan was reset first, so a refusal never leaves fields of an earlier plan behind; load
    // fills plan->change, or the refusal text when it fails.
    if (!ChangeDiff::load(repo, id, &plan->change, refusal))
        return false;
    const ChangeDiff::Change &change = plan->change;
    const QString &fileName = change.entry.fileName;
    // Matching is by file name alone and the first match wins: with paths {"/a/sip.conf",
    // "/b/ext.conf"} and a change to ext.conf, the second is taken; empty entries are skipped.
    for (const QString &path : paths) {
        if (!path.isEmpty() && QFileInfo(path).fileName() == fileName) {
            plan->path = path;
            break;
        }
    }
    const QString shortId = QString::fromLatin1(ChangeLog::shortId(change.entry.id));
    if (plan->path.isEmpty()) {
        *refusal = QStringLiteral("Изменение %1 сделано в файле %2, а он сейчас не открыт в программе.")
                       .arg(shortId, fileName);
        return false;
    }
    // A change with no earlier version has nothing to go back to, so it is refused before the file
    // is even read.
    if (!change.hadBefore) {
        *refusal = QStringLiteral("Изменение %1 — первая записанная версия файла %2: отменить его нельзя.")
                       .arg(shortId, fileName);
        return false;
    }
    QString reason;
    if (!TextFile::readAll(plan->path, &plan->current, &reason)) {
        *refusal = TextFile::cannotRead(fileName, reason);
        return false;
    }
    ChangeUndo::Result merge;
    // False here means undo itself failed and has filled refusal; a conflict comes back as true
    // with merged false and is handled below.
    if (!ChangeUndo::undo(change.before, change.after, plan->current, &merge, refusal))
        return false;
    if (!merge.merged) {
        // The conflicting line is decoded in the encoding detected from the current file, so the
        // quoted text reads as it does there.
        const DisplayText::Encoding encoding = DisplayText::detect(plan->current);
        *refusal = merge.conflictRemoved
            ? QStringLiteral("Изменение %1 нельзя отменить: его строки в файле %2 удалены позже (строка %3).")
                  .arg(shortId, fileName)
                  .arg(merge.conflictLine)
            : QStringLiteral("Изменение %1 нельзя отменить: строка %2 файла %3 изменена позже:\n%4")
                  .arg(shortId)
                  .arg(merge.conflictLine)
                  .arg(fileName, DisplayText::decode(merge.conflictText, encoding));
        return false;
    }
    // Identical bytes mean the undo would write nothing new, so it is refused rather than recorded
    // as an empty change.
    if (merge.content == plan->current) {
        *refusal = QStringLiteral("Изменение %1 уже отменено: файл %2 такой, каким был до него.").arg(shortId, fileName);
        return false;
    }
    plan->content = std::move(merge.content);
    plan->operation = QStringLiteral("Отмена изменения %1: %2").arg(shortId, change.entry.operation);
    // The change's numbers go with the undo into its record.
    plan->numbers = change.numbers;
    return true;
}
