#pragma once

#include "peers/EffectiveValues.h"
#include "peers/ParsedBase.h"
#include "peers/PeerEdits.h"
#include "peers/PjsipModel.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The number operations on pjsip.conf. Each reads the model and returns the
// edits it would make (or why it makes none); lines outside the number's
// objects stay as they are.
namespace Pjsip {

// A line that stays, with its text.
struct TextLine {
    qsizetype index = 0;
    qsizetype at = 0;
    QByteArrayView text;
    int depthAfter = 0; // block comments open after it
    qsizetype next = 0; // where the line after it begins
};

// The lines of a section after its header that the reader takes (content
// left once comments and blanks are gone), in order.
QList<TextLine> shownLines(const AsteriskConfig::Sections &sections, qsizetype s);

// What the number tab shows of a number.
struct NumberView {
    // Every section of the number's objects in file order: its header line as
    // the file has it, then its shown lines.
    QList<QByteArray> text;
    // The endpoint's context (with its templates and additions); none when it
    // has no context line at all (the exchange then takes "default").
    QByteArray context;
    bool hasContext = false;
    bool found = false; // the number is an endpoint of the file
};
NumberView viewOf(const Model &model, QByteArrayView number);

enum class EditOutcome {
    Changed,
    Unchanged,
    NotFound, // no endpoint of that name
    Refused, // the value would split the line (a line break)
    InComment, // the line to change is cut by a block comment the edit cannot keep
    HeaderChanged, // the text changes a section's header (`header` says which)
    HeaderRemoved,
    HeaderAdded,
    Inherited, // deleting would leave a section that copies one of the number's (`header`)
};
struct Edit {
    EditOutcome outcome = EditOutcome::NotFound;
    PeerBase::LineEdits edits;
    QByteArray header; // the header line concerned, for the refusals
    qsizetype line = -1; // its line index
    qint32 object = -1; // (changeContext) the endpoint's section
};

// The endpoint's own last context line becomes "context = " + context (its
// indentation and trailing comment kept); without one of its own (the value
// comes from a template, or there is none) the line is added right after the
// endpoint's header, so no other number changes. hint: see Model::endpointOf.
// line: contextLine(context), made once by a caller that changes many numbers.
Edit changeContext(const Model &model, QByteArrayView number, const QByteArray &context, qsizetype *hint = nullptr,
                   const QByteArray *line = nullptr);
// The line a context change writes.
QByteArray contextLine(const QByteArray &context);

// The number's edited text (as viewOf shows it) mapped back onto its
// sections: the headers must stand as they are, in the same order; each
// section's lines are matched with the edited ones by a line diff (kept,
// changed in place, added after the line before, removed). Blank lines of the
// text are not written; blank and comment lines of the file stay.
Edit replaceText(const Model &model, QByteArrayView number, const QList<QByteArray> &edited);

// Removes the endpoint, its auth and aor objects unless another endpoint
// names them, the identifies that name it, and the additions to all of
// these; blank and comment lines stay. Refused (Inherited) when a section left
// behind copies one of them.
Edit deleteNumber(const Model &model, QByteArrayView number);

// The endpoint's context as the exchange reads it; none without a context
// line (the exchange then takes "default") or without the endpoint.
// hint: see Model::endpointOf.
std::optional<QByteArray> contextOf(const Model &model, QByteArrayView number, qsizetype *hint = nullptr);

// The new number's endpoint, auth and aor sections (each followed by an empty line).
QList<QByteArray> newNumberLines(const PeerBase::NewPeer &peer);
// Appends them after the last line of the file. Refuses what AppendPeer
// refuses, an endpoint, auth or aor of that name (Duplicate), and a file that
// ends inside a block comment (OpenComment).
PeerBase::PeerAppend appendNumber(const Model &model, const PeerBase::NewPeer &peer);

// Where a line "key = value" goes in an object (its section and additions):
// with replaceInForce, the object's own line that holds the value in force
// is rewritten (indentation and trailing comment kept); otherwise, or
// without such a line, the new line goes after the object's last own line of
// the keys in lastOf, or right after its header. InComment when that place
// is inside a block comment.
struct Placement {
    enum Kind { Replace, Insert, InComment };
    Kind kind = InComment;
    qsizetype line = -1; // the line replaced, or the one the new line follows
    qsizetype at = -1; // where that line begins
    qsizetype next = -1; // where the line after it begins
    QByteArrayView before; // the line replaced (a view into the file)
    QByteArray after; // its new text, or the new line
};
Placement placeOption(const AsteriskConfig::Sections &sections, qint32 object, const Effective::Variables &vars,
                      QByteArrayView key, const QList<QByteArrayView> &lastOf, const QByteArray &line,
                      bool replaceInForce);

// Replaces the content of a line (as the reader takes it) by another, the
// rest of the line (indentation, comments) kept; nothing when the content is
// not a part of the line as written.
std::optional<QByteArray> withContent(QByteArrayView line, QByteArrayView content, QByteArrayView replacement);

// An edit of `count` lines from `first`, which begins at byte `at`.
PeerBase::LineEdit lineEdit(qsizetype first, qsizetype count, const QList<QByteArray> &lines, qsizetype at);

// Edits in file order, insertions at one place merged in the order made.
PeerBase::LineEdits sorted(PeerBase::LineEdits edits);

} // namespace Pjsip
