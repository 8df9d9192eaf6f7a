#pragma once

#include "peers/CheckReport.h"
#include "peers/ParsedBase.h"
#include "peers/PjsipModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Checking and repairing the numbers of pjsip.conf, one number after the
// other as if the file were written after each: what a registering phone
// needs (an auth it names, an aor that takes a contact, codecs, a context,
// the auth's user name) is repaired where a default does no harm, and reported
// where only the admin can say (no auth, no password, a context the dialplan
// lacks).
namespace Pjsip {

// A line the check replaced (before, after) or added (no before).
struct CheckChange {
    qsizetype line = 0; // the line replaced, or the line the new one stands before
    QByteArray before;
    QByteArray after;
    bool added() const { return before.isNull(); }
};

struct NumberCheck {
    QByteArray number;
    int errorCount = 0; // wrong or missing values (repaired or reported)
    int emptyCount = 0; // empty values (repaired or reported)
    QList<CheckChange> changes; // in the order made
    QStringList reported; // what the check does not repair, for a person
    bool changed() const { return !changes.isEmpty(); }
    bool inOrder() const { return errorCount == 0 && emptyCount == 0; }
};

struct Check {
    QList<NumberCheck> rows; // one per number, in the order given
    PeerBase::LineEdits edits;
    bool needsWrite = false;
};

using Progress = std::function<void(qsizetype done)>;

Check checkBase(const Model &model, const QList<QByteArray> &numbers, const PeerBase::CheckOptions &options = {},
                const Progress &progress = {});
// The file as a whole: two objects of one name and type (the exchange then
// takes no object of that type), sections without a type (skipped).
QStringList fileFindings(const Model &model);

// "Исправлен", "Исправлен частично", "Не исправлен" or "В норме"; "Не
// сохранено" for a changed number when the repaired base could not be written.
QString checkStateText(const NumberCheck &row, bool saved = true);
// "Было:"/"Стало:" with the lines replaced, "Добавлено:" with the lines
// added, "Не исправлено:" with what is reported; empty for a number in order.
QString checkDetails(const NumberCheck &row, const std::function<QString(const QByteArray &)> &decode);

} // namespace Pjsip
