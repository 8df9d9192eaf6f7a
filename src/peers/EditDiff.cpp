/*
 * Turns line edits into unified-diff text. realChanges trims from each edit the leading and
 * trailing replacement lines that equal the old lines they cover, and drops edits left empty.
 * unifiedDiff then merges nearby changes into hunks, reading old lines through a LineCursor on the
 * base, and writes each hunk's "@@" ranges and its ' ', '-' and '+' lines. Changes are taken in
 * list order, so they must come by increasing first line without overlapping.
 */
#include "peers/EditDiff.h"

namespace PeerBase {

namespace {

// One change in old-file terms: `count` lines from `first` give way to `lines`.
struct Change {
    qsizetype first;
    qsizetype count;
    QList<QByteArray> lines;
};

// The edits without the lines they leave as they were.
QList<Change> realChanges(const ParsedBase &base, const LineEdits &edits)
{
    LineCursor lines(base);
    QList<Change> changes;
    for (const LineEdit &edit : edits) {
        qsizetype first = edit.first;
        qsizetype count = edit.count;
        qsizetype from = 0;
        qsizetype to = edit.lines.size();
        while (count > 0 && from < to && lines.at(first).text == edit.lines[from]) {
            ++first;
            --count;
            ++from;
        }
        while (count > 0 && from < to && lines.at(first + count - 1).text == edit.lines[to - 1]) {
            --count;
            --to;
        }
        // An edit whose lines all equal the old ones ends with count 0 and from == to, and is
        // dropped.
        if (count > 0 || from < to)
            changes.append({first, count, edit.lines.mid(from, to - from)});
    }
    return changes;
}

// Examples: range(4, 3) is "5,3", range(4, 1) is "5", range(4, 0) is "4,0".
QByteArray range(qsizetype from, qsizetype count)
{
    // An empty range names the line before it, as diff does.
    const QByteArray start = QByteArray::number(count > 0 ? from + 1 : from);
    return count == 1 ? start : start + ',' + QByteArray::number(count);
}

} // namespace

QByteArray unifiedDiff(const ParsedBase &base, const LineEdits &edits, const QByteArray &oldLabel,
                       const QByteArray &newLabel, int context)
{
    const QList<Change> changes = realChanges(base, edits);
    if (changes.isEmpty())
        return {};

    QByteArray out = "--- " + oldLabel + "\n+++ " + newLabel + '\n';
    auto put = [&out](char mark, QByteArrayView line) {
        out.append(mark);
        out.append(line);
        out.append('\n');
    };
    const qsizetype lineCount = base.lineCount();
    LineCursor lines(base);
    qsizetype shift = 0; // new line number minus old line number before the hunk
    for (qsizetype c = 0; c < changes.size();) {
        // Changes whose context lines touch or overlap share a hunk.
        qsizetype last = c;
        while (last + 1 < changes.size()
               && changes[last + 1].first - (changes[last].first + changes[last].count) <= 2 * context)
            ++last;
        const qsizetype from = qMax<qsizetype>(0, changes[c].first - context);
        const qsizetype to = qMin(lineCount, changes[last].first + changes[last].count + context);
        // The net number of lines the hunk's changes add; the hunk's new range length is its old
        // length plus this.
        qsizetype added = 0;
        for (qsizetype k = c; k <= last; ++k)
            added += changes[k].lines.size() - changes[k].count;

        out += "@@ -" + range(from, to - from) + " +" + range(from + shift, to - from + added) + " @@\n";
        qsizetype i = from;
        for (qsizetype k = c; k <= last; ++k) {
            const Change &change = changes[k];
            for (; i < change.first; ++i)
                put(' ', lines.at(i).text);
            for (; i < change.first + change.count; ++i)
                put('-', lines.at(i).text);
            for (const QByteArray &line : change.lines)
                put('+', line);
        }
        for (; i < to; ++i)
            put(' ', lines.at(i).text);
        shift += added;
        c = last + 1;
    }
    return out;
}

} // namespace PeerBase
