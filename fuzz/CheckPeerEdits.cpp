// The operations that change sip.conf, on any file: each touches only the
// lines of the numbers it names, the file reads back as the operation says,
// and the whole-base runs give what running them number by number gives.
#include "EditChecks.h"
#include "FuzzChecks.h"

#include "peers/ParsedBase.h"
#include "peers/MassSwitch.h"
#include "peers/PeerBase.h"
#include "peers/PeerCheck.h"
#include "peers/PeerEdits.h"
#include "peers/SipRules.h"

#include <QHash>

namespace FuzzChecks {

namespace {

using namespace PeerBase;

// Inside: a line of one of the sections given, or an insertion right after one's last line.
QString checkEdits(const ParsedBase &base, const LineEdits &edits, const QList<qsizetype> &sections)
{
    return FuzzChecks::checkEdits(base, edits, [&](qsizetype line, bool insertion) {
        for (const qsizetype s : sections) {
            const Section &section = base.sections()[s];
            if (line >= section.header && (insertion ? line <= section.end : line < section.end))
                return true;
        }
        return false;
    });
}

QList<QByteArray> without(QList<QByteArray> numbers, const QByteArray &number)
{
    numbers.removeAll(number);
    return numbers;
}

// The whole-base operations, checked against doing them number by number with
// a read and a write of the file after each change, as the one write stands for.
QString wholeBaseOperations(const ParsedBase &base, const QByteArray &text)
{
    const QList<QByteArray> numbers = base.numbers().toList();
    QString broken;

    // The check over the number list, duplicates included.
    const BaseCheck check = CheckBase(base, numbers);
    FUZZ_EXPECT(check.rows.size() == numbers.size(), "check: not one row per number");
    QList<qsizetype> numbered;
    for (qsizetype i = 0; i < base.sections().size(); ++i) {
        if (!base.sections()[i].reserved)
            numbered.append(i);
    }
    if (!(broken = checkEdits(base, check.edits, numbered)).isEmpty())
        return QStringLiteral("check: ") + broken;
    QByteArray stepwise = base.data().toByteArray();
    bool written = false;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const ParsedBase now(stepwise);
        const BaseCheck one = CheckBase(now, {numbers[i]});
        FUZZ_EXPECT(one.rows[0].errorCount == check.rows[i].errorCount
                        && one.rows[0].emptyCount == check.rows[i].emptyCount,
                    "check: a row differs from checking that number alone on the file as it then was");
        if (one.needsWrite) {
            stepwise = now.render(one.edits);
            written = true;
        }
    }
    FUZZ_EXPECT(written == check.needsWrite, "check: writes when the stepwise check would not, or the other way");
    if (check.needsWrite) {
        const ParsedBase after(base.render(check.edits));
        FUZZ_EXPECT(after.data() == stepwise, "check: the one write differs from the stepwise writes");
        FUZZ_EXPECT(after.numbers() == numbers, "check: the number list changed");
        for (const PeerCheck &row : CheckBase(after, numbers).rows)
            FUZZ_EXPECT(row.errorCount == 0, "check: a repaired base still has wrong values");
    }

    // The mass switch over a list made of the text's lines and a few numbers.
    QList<QByteArray> list = text.split('\n').mid(0, 8);
    for (qsizetype i = 0; i < numbers.size() && i < 8; i += 2)
        list.append(numbers[i]);
    const QByteArray context = "office";
    const MassSwitch mass = SwitchContextByList(base, list, context);
    FUZZ_EXPECT(mass.outcomes.size() == list.size(), "mass switch: not one outcome per list line");
    QList<qsizetype> listed;
    for (const QByteArray &number : list)
        listed += base.sectionsNamed(number.trimmed());
    if (!(broken = checkEdits(base, mass.edits, listed)).isEmpty())
        return QStringLiteral("mass switch: ") + broken;
    stepwise = base.data().toByteArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Each line trimmed; a blank one looks for nothing.
        const QByteArray number = list[i].trimmed();
        if (number.isEmpty()) {
            FUZZ_EXPECT(mass.outcomes[i] == ContextOutcome::Skipped, "mass switch: a blank line not skipped");
            continue;
        }
        const ParsedBase now(stepwise);
        const ContextChange one = ChangePeerContext(now, number, context);
        FUZZ_EXPECT(one.outcome == mass.outcomes[i], "mass switch: an outcome differs from the number alone");
        if (!one.edits.isEmpty())
            stepwise = now.render(one.edits);
    }
    const QByteArray massBytes = mass.edits.isEmpty() ? base.data().toByteArray() : base.render(mass.edits);
    FUZZ_EXPECT(massBytes == stepwise, "mass switch: the one write differs from the stepwise writes");
    return {};
}

} // namespace

// The input is a file, optionally followed by a NUL and a text that serves as
// the new context, an added line and the new number's context.
QString sipOperations(const QByteArray &data)
{
    const qsizetype cut = data.indexOf('\0');
    const ParsedBase base(cut < 0 ? data : data.left(cut));
    const QByteArray text = cut < 0 ? QByteArray("office") : data.mid(cut + 1);
    const QList<QByteArray> numbers = base.numbers().toList();
    QString broken;

    if (!numbers.isEmpty()) {
        const QByteArray number = numbers[qHash(data) % size_t(numbers.size())];

        const ContextChange change = ChangePeerContext(base, number, text);
        if (!(broken = checkEdits(base, change.edits, base.sectionsNamed(number))).isEmpty())
            return QStringLiteral("context change: ") + broken;
        FUZZ_EXPECT((change.outcome == ContextOutcome::Changed) == !change.edits.isEmpty(),
                    "context change: edits that do not match the outcome");
        FUZZ_EXPECT(ParsedBase(base.render(change.edits)).numbers() == numbers,
                    "context change: the number list changed");

        const QList<qsizetype> own = peerSections(base, number);
        const LineEdits deletion = DeletePeer(base, number);
        if (!(broken = checkEdits(base, deletion, own)).isEmpty())
            return QStringLiteral("deletion: ") + broken;
        FUZZ_EXPECT(ParsedBase(base.render(deletion)).numbers() == without(numbers, number),
                    "deletion: the number list lost other numbers or kept this one");

        // The number's text as shown, unchanged, then with its first shown line
        // dropped and a line added at the end: the file then shows just that.
        const QList<QByteArray> shown = collectPeer(base, number).peerText;
        const SectionChange same = ReplacePeerSection(base, number, shown);
        FUZZ_EXPECT(same.edits.isEmpty(), "section replace: the unchanged text changes the file");
        QList<QByteArray> edited = shown;
        if (edited.size() > 1 && !edited[1].startsWith('['))
            edited.removeAt(1);
        const bool plain = !text.isEmpty() && !SipRules::isCommentLine(text) && !text.startsWith('[')
            && !holdsLineBreak(text);
        edited.append(plain ? text : QByteArray("fuzz=1"));
        const SectionChange replaced = ReplacePeerSection(base, number, edited);
        if (!(broken = checkEdits(base, replaced.edits, own)).isEmpty())
            return QStringLiteral("section replace: ") + broken;
        FUZZ_EXPECT(replaced.outcome == SectionOutcome::Changed, "section replace: a changed text was not applied");
        const ParsedBase after(base.render(replaced.edits));
        FUZZ_EXPECT(after.numbers() == numbers, "section replace: the number list changed");
        FUZZ_EXPECT(collectPeer(after, number).peerText == edited, "section replace: the file does not show the text");
    }

    if (!(broken = wholeBaseOperations(base, text)).isEmpty())
        return broken;

    NewPeer peer;
    peer.number = QByteArray::number(numbers.size() + 7000);
    peer.user = peer.number;
    peer.secret = "secret";
    peer.context = text;
    peer.codec = "alaw";
    peer.host = "dynamic";
    const PeerAppend append = AppendPeer(base, peer);
    if (append.problem == NewPeerProblem::None) {
        FUZZ_EXPECT(append.edits.size() == 1 && append.edits[0].first == base.lineCount() && append.edits[0].count == 0,
                    "new number: not added after the last line");
        FUZZ_EXPECT(ParsedBase(base.render(append.edits)).numbers() == numbers + QList<QByteArray>{peer.number},
                    "new number: the number list is not the old one and the new number");
    } else {
        FUZZ_EXPECT(append.edits.isEmpty(), "new number: refused, but with edits");
        FUZZ_EXPECT(append.problem != NewPeerProblem::Duplicate || numbers.contains(peer.number),
                    "new number: refused as a duplicate of a number the list does not have");
    }
    return {};
}

} // namespace FuzzChecks
