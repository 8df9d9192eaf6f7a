#pragma once

#include "app/DisplayText.h"
#include "peers/PeerBase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

// Checking and repairing the base: every number's section is brought to the
// standard values (type, host, nat, canreinvite, disallow) and given default
// lines where allow, context, username, dtmfmode, callerid or mailbox are
// empty. An empty secret is counted and left as it is.
namespace PeerBase {

// One line the check looked at and found wanting.
struct CheckFinding {
    qsizetype line = 0; // index into the base's lines
    QByteArray before; // the line as it was
    QByteArray after; // what replaced it; empty for an empty secret, which stays as it is
    bool kept() const { return after.isEmpty(); }
};

// The result row of one number.
struct PeerCheck {
    QByteArray number;
    int errorCount = 0; // wrong values replaced by the standard line
    int emptyCount = 0; // empty values (all replaced by a default line but secret)
    QList<CheckFinding> findings; // in file order
    bool repaired() const { return errorCount != 0 || emptyCount != 0; }
};

// Checks numbers one after the other over one base held in memory, as if the
// file were read again and rewritten after each repaired number: a number
// checked twice sees the lines its first check wrote.
class BaseChecker
{
public:
    explicit BaseChecker(const ParsedBase &base);

    // Examines every section of the number (a header that begins with '[' and
    // names it; the reserved sections never) from the line after its header up
    // to its first line that is empty or begins with '[' once spaces are
    // removed, and repairs what the rules ask for.
    PeerCheck CheckPeer(const QByteArray &number);

    // The replacements made so far, as edits in file order.
    LineEdits edits() const;
    // Whether writing is needed for the file to hold what the rows say: a row
    // says "Исправлен", and the edits or the rewrite with CR LF line ends
    // change the file's bytes.
    bool needsWrite() const;

private:
    QByteArrayView currentLine(qsizetype i) const;

    const ParsedBase &m_base;
    QHash<qsizetype, QByteArray> m_replaced;
    std::vector<bool> m_isReplaced; // by line: a quick look before the hash
    QByteArray m_normal; // the normal form of the line at hand
    bool m_anyRepaired = false;
};

struct BaseCheck {
    QList<PeerCheck> rows; // one per number, in the order given
    LineEdits edits;
    bool needsWrite = false;
};

// Checks the numbers in the order given (the list as shown: duplicates and
// names the base lacks included). progress(p) is called now and then with the
// count of numbers done so far, and at the end.
BaseCheck CheckBase(const ParsedBase &base, const QList<QByteArray> &numbers, const Progress &progress = {});

// "Исправлен" or "В норме"; "Не сохранено" for a repaired number when the
// repaired base could not be written (saved false).
QString checkStateText(const PeerCheck &row, bool saved = true);
// What the check did to the number's lines, for a person: "Было:" with the
// lines it replaced, "Стало:" with what took their place, and the empty
// secrets it left. Empty for a number in order.
QString checkDetails(const PeerCheck &row, DisplayText::Encoding encoding);
// The line above the rows: "Проверено номеров: 100000, исправлено: 12, в
// норме: 99988" ("не сохранено" in place of "исправлено" when the repaired
// base could not be written).
QString checkSummaryText(const QList<PeerCheck> &rows, bool saved = true);
// The row added when the repaired base could not be written.
QString checkWriteFailedText(const QString &fileName, const QString &reason);

} // namespace PeerBase
