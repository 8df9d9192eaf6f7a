#pragma once

#include "app/DisplayText.h"
#include "peers/PeerBase.h"
#include "peers/PeerEdits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Switching the context of many numbers at once, from a list file that holds
// one number a line.
namespace PeerBase {

struct MassSwitch {
    QList<ContextOutcome> outcomes; // one per list line, in the list's order
    LineEdits edits;
};

// ChangePeerContext for every line of the list, in order, as if the file were
// read again and rewritten after each changed number; the result is written
// once. Each line is trimmed of blanks at both ends; a line that is blank then
// is Skipped.
MassSwitch SwitchContextByList(const ParsedBase &base, const NumberList &numbers, const QByteArray &context,
                               const Progress &progress = {});

// The run log, line by line.
namespace MassSwitchLog {
// "Загружен файл списка: ...", "Замена контекста: ...", the count, "Идет обработка...".
QStringList opening(const QString &listPath, const QString &context, qsizetype count);
// "Номер: " + number + the outcome's text; a change that could not be
// written (saved false) is " не сохранен".
QString numberLine(const QString &number, ContextOutcome outcome, bool saved = true);
// The lines of list lines [from, to): each number trimmed and decoded with
// the list's encoding; blank lines have none.
QStringList numberLines(const NumberList &list, const QList<ContextOutcome> &outcomes,
                        DisplayText::Encoding listEncoding, qsizetype from, qsizetype to, bool saved = true);
QString closing();

// The number lines of a run, made one at a time: list lines with a number
// (blank ones have no line), in the list's order. Nothing is held for a line
// but its place; line(i) is numberLines' i-th line.
class NumberLines
{
public:
    NumberLines() = default;
    NumberLines(const NumberList &list, const QList<ContextOutcome> &outcomes, DisplayText::Encoding listEncoding,
                bool saved = true);

    qsizetype size() const { return m_count; }
    QString line(qsizetype i) const;
    // The first of the longest lines (by length in UTF-16 units); -1 for none.
    qsizetype longest() const { return m_longest; }

private:
    qsizetype listIndex(qsizetype i) const { return m_rows.empty() ? i : m_rows[size_t(i)]; }

    NumberList m_list;
    QList<ContextOutcome> m_outcomes;
    DisplayText::Encoding m_encoding = DisplayText::Encoding::Utf8;
    bool m_saved = true;
    qsizetype m_count = 0;
    std::vector<qint32> m_rows; // the list line of each line; empty when every list line has one
    qsizetype m_longest = -1;
};
// The line added when the changed base could not be written.
QString writeFailed(const QString &fileName, const QString &reason);
} // namespace MassSwitchLog

} // namespace PeerBase
