/*
 * Checks a list of line edits against the file they apply to, in two passes. The first pass checks
 * each edit on its own for order, bounds, the caller's Inside test and stray line ends. The second
 * renders the edits and walks the output beside the original lines. Both passes need the edits
 * sorted and not overlapping.
 */
#include "EditChecks.h"

#include "FuzzChecks.h"

#include "app/TextFile.h"

namespace FuzzChecks {

using namespace PeerBase;

QString checkEdits(const ParsedBase &base, const LineEdits &edits, const Inside &inside)
{
    // next is the first original line after the previous edit; for example, an edit {first 3,
    // count 2} sets next to 5, so a following edit starting at 4 fails.
    qsizetype next = 0;
    for (const LineEdit &edit : edits) {
        FUZZ_EXPECT(edit.first >= next && edit.count >= 0 && edit.first + edit.count <= base.lineCount(),
                    "edits out of order or outside the file");
        // An edit that replaces no lines is a pure insertion before line first, and the caller's
        // test is asked about it as an insertion.
        FUZZ_EXPECT(edit.count > 0 || inside(edit.first, true), "an insertion outside the number's sections");
        for (qsizetype i = edit.first; i < edit.first + edit.count; ++i)
            FUZZ_EXPECT(inside(i, false), "an edit outside the number's sections");
        for (const QByteArray &line : edit.lines)
            FUZZ_EXPECT(!line.contains('\r') && !line.contains('\n'), "an edit writes a line end inside a line");
        next = edit.first + edit.count;
    }

    const QList<QByteArray> out = base.renderLines(edits);
    qsizetype at = 0;
    next = 0;
    // Advances next through the original and at through the output together; it fails as soon as a
    // line differs or the output runs out.
    auto untouchedUpTo = [&](qsizetype end) {
        for (; next < end; ++next, ++at) {
            if (at >= out.size() || out[at] != base.line(next))
                return false;
        }
        return true;
    };
    for (const LineEdit &edit : edits) {
        FUZZ_EXPECT(untouchedUpTo(edit.first), "a line outside the edits changed");
        FUZZ_EXPECT(out.mid(at, edit.lines.size()) == edit.lines, "an edit's lines were not written as given");
        at += edit.lines.size();
        next = edit.first + edit.count;
    }
    // After the last edit the rest of the file must match, and the output must hold nothing beyond
    // it.
    FUZZ_EXPECT(untouchedUpTo(base.lineCount()) && at == out.size(), "a line after the edits changed");
    FUZZ_EXPECT(base.render(edits) == TextFile::joinCrLf(out), "the written bytes are not the edited lines");
    return {};
}

} // namespace FuzzChecks
