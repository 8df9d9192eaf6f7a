#pragma once

#include "app/ByteBuffer.h"
#include "app/DisplayText.h"
#include "peers/NumberList.h"
#include "peers/PeerBase.h"

#include <QByteArray>
#include <QString>

// Checking and repairing the base: every number's section is brought to the
// standard values (type, host, nat, canreinvite, disallow) and given default
// lines where allow, context, username, dtmfmode, callerid or mailbox are
// empty. An empty secret is counted and left as it is.
namespace PeerBase {

// One line the check looked at and found wanting.
struct CheckFinding {
    qsizetype line = 0; // index into the base's lines
    qint32 rule = 0; // the rule it failed
    qint64 beforeAt = 0; // the line as it was, in the check's texts
    qint64 beforeSize = 0;
};

// The result row of one number (the row's index is the number's in the list).
struct PeerCheck {
    int errorCount = 0; // wrong values replaced by the standard line
    int emptyCount = 0; // empty values (all replaced by a default line but secret)
    qint64 firstFinding = 0; // its findings, in file order, from here in the check's findings
    bool repaired() const { return errorCount != 0 || emptyCount != 0; }
};

// The outcome of a check over a list of numbers: one row per number, every
// finding, and the edits that repair them. Held flat: nothing of its own for
// each of 100 000 numbers.
struct BaseCheck {
    NumberList numbers; // as given
    FlatArray<PeerCheck> rows; // one per number, in the order given
    FlatArray<CheckFinding> findings;
    ByteBuffer texts; // the replaced lines as they were
    LineEdits edits;
    bool needsWrite = false;

    qsizetype rowIndex(const PeerCheck &row) const { return &row - rows.data(); }
    QByteArrayView number(const PeerCheck &row) const { return numbers[rowIndex(row)]; }
    qsizetype findingCount(const PeerCheck &row) const
    {
        const qsizetype r = rowIndex(row);
        return (r + 1 < rows.size() ? rows[r + 1].firstFinding : findings.size()) - row.firstFinding;
    }
    const CheckFinding &finding(const PeerCheck &row, qsizetype i) const { return findings[row.firstFinding + i]; }
    QByteArrayView before(const CheckFinding &finding) const
    {
        return QByteArrayView(texts.constData() + finding.beforeAt, finding.beforeSize);
    }
    // What replaced the line; empty for an empty secret, which stays as it is.
    QByteArray after(const PeerCheck &row, const CheckFinding &finding) const;
    bool kept(const CheckFinding &finding) const;
};

// Checks the numbers in the order given (the list as shown: duplicates and
// names the base lacks included) as if the file were read again and rewritten
// after each repaired number: a number checked twice sees the lines its first
// check wrote. A number's sections (every header that names it; the reserved
// sections never) are examined from the line after the header up to the first
// line that is empty or begins with '[' once spaces are removed. Whether
// writing is needed: a row says "Исправлен", and the edits or the rewrite
// with CR LF line ends change the file's bytes. progress(p) is called now and
// then with the count of numbers done so far, and at the end.
BaseCheck CheckBase(const ParsedBase &base, const NumberList &numbers, const Progress &progress = {});

// "Исправлен" or "В норме"; "Не сохранено" for a repaired number when the
// repaired base could not be written (saved false).
QString checkStateText(const PeerCheck &row, bool saved = true);
// What the check did to the number's lines, for a person: "Было:" with the
// lines it replaced, "Стало:" with what took their place, and the empty
// secrets it left. Empty for a number in order.
QString checkDetails(const BaseCheck &check, qsizetype row, DisplayText::Encoding encoding);
// The same as UTF-8, handed to out.
void appendCheckDetails(const BaseCheck &check, qsizetype row, DisplayText::Encoding encoding, ByteSink &out);
// The line above the rows: "Проверено номеров: 100000, исправлено: 12, в
// норме: 99988" ("не сохранено" in place of "исправлено" when the repaired
// base could not be written).
QString checkSummaryText(qsizetype checked, qsizetype repaired, bool saved = true);
// The row added when the repaired base could not be written.
QString checkWriteFailedText(const QString &fileName, const QString &reason);

} // namespace PeerBase
