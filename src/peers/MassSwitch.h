#pragma once

#include "peers/PeerBase.h"
#include "peers/PeerEdits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Switching the context of many numbers at once, from a list file that holds
// one number a line.
namespace PeerBase {

struct MassSwitch {
    QList<ContextOutcome> outcomes; // one per list line, in the list's order
    LineEdits edits;
};

// ChangePeerContext for every line of the list, in order, as if the file were
// read again and rewritten after each changed number; the result is written
// once. Each line is a number as it stands (no trimming: a blank line or a
// trailing space matches no section).
MassSwitch SwitchContextByList(const ParsedBase &base, const NumberList &numbers, const QByteArray &context,
                               const Progress &progress = {});

// The run log, line by line.
namespace MassSwitchLog {
// "Загружен файл списка: ...", "Замена контекста: ...", the count, "Идет обработка...".
QStringList opening(const QString &listPath, const QString &context, qsizetype count);
// "Номер: " + number + the outcome's text.
QString numberLine(const QString &number, ContextOutcome outcome);
QString closing();
// The line added when the changed base could not be written.
QString writeFailed(const QString &fileName, const QString &reason);
} // namespace MassSwitchLog

} // namespace PeerBase
