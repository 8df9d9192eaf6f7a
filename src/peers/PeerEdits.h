#pragma once

#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The operations that change sip.conf. Each reads a parsed base and returns
// the edits it would make (or why it makes none); the caller writes
// base.render(edits) through the text layer. Lines outside the edits come back
// byte for byte.
namespace PeerBase {

enum class ContextOutcome {
    Changed, // the context line was replaced
    NotFound, // the number has no section
    NoContextLine, // no section of the number has a context line within its first block of lines
    EmptyFile, // the file has no lines at all
    Refused, // the context holds a line break, which would split the line
    Skipped, // a line of a number list that is blank: nothing to look for
    InComment, // (pjsip.conf) the line to change or add stands in a block comment
};
struct ContextChange {
    ContextOutcome outcome = ContextOutcome::NotFound;
    LineEdits edits;
};
// The first context line of the first section of the number that has one
// becomes "context = " + context. A section is scanned from its header up to
// its first blank line; later sections are not looked at once one changed.
ContextChange ChangePeerContext(const ParsedBase &base, QByteArrayView number, const QByteArray &context);
// The line ChangePeerContext replaces (not valid when there is none).
NotedLine firstContextLine(const ParsedBase &base, QByteArrayView number);
// The same from the first section of the number's name (or -1).
NotedLine firstContextLine(const ParsedBase &base, qsizetype firstSection);
// Why a number has no such line: NotFound or NoContextLine.
ContextOutcome missingContextOutcome(const ParsedBase &base, QByteArrayView number);
// What the mass switch writes after the number: " обработан", " не существует
// в базе", " не обработан: ..." with the reason, or nothing for an empty file
// and a blank list line.
QString contextResultText(ContextOutcome outcome);

enum class SectionOutcome {
    Changed,
    Unchanged, // the text matches the file's sections already
    NotFound, // the number has no section any more
    SectionLinesRefused, // a line beginning with '[' was added or a header removed
    // pjsip.conf, where each header names an object and its templates:
    HeaderChanged, // the text changes a header (`header`)
    HeaderRemoved,
    HeaderAdded,
    InComment, // a line would be added inside a block comment
};
struct SectionChange {
    SectionOutcome outcome = SectionOutcome::NotFound;
    LineEdits edits;
    QByteArray header; // the header line concerned
};
// Applies the number's edited text (as collectPeer shows it: each section's
// header, then its shown lines) to its sections. The k-th line beginning with
// '[' stands for the k-th section, whose header keeps its text in the file.
// Within a section the edited lines are matched to the shown ones by a line
// diff: kept lines stay, a changed line replaces its line in place, an added
// line goes right after the line before it (or after the header), a removed
// line goes; blank and comment lines of the file stay. Empty edited lines are
// not written (the text never shows blank lines).
SectionChange ReplacePeerSection(const ParsedBase &base, QByteArrayView number, const QList<QByteArray> &edited);

// Removes every header of the number and every shown line of its sections;
// blank and comment lines stay. Empty when the number has no section.
LineEdits DeletePeer(const ParsedBase &base, QByteArrayView number);

// The longest number the new-number dialog takes.
constexpr qsizetype kMaxNewNumberLength = 11;
// A name the number list will show: passes the integer test, at most 11 characters.
bool isListableNumber(QByteArrayView number);
// True when the text holds a CR or LF (it would split a line of the file) or
// a NUL (the exchange reads a line only up to it).
bool holdsLineBreak(QByteArrayView text);

struct NewPeer {
    QByteArray number;
    QByteArray user;
    QByteArray secret;
    QByteArray context;
    QByteArray codec;
    QByteArray host;
    bool nat = false;
    bool canreinvite = false;
};
// The eleven lines of a new number's section, the last one empty.
QList<QByteArray> newPeerLines(const NewPeer &peer);

enum class NewPeerProblem { None, EmptyField, LineBreak, BadNumber, Duplicate, OpenComment };
struct PeerAppend {
    NewPeerProblem problem = NewPeerProblem::None;
    LineEdits edits;
};
// Appends the new number's section after the last line of the file. Refuses an
// empty value, a value with a line break, a number the list would not show,
// and a number the base holds already.
PeerAppend AppendPeer(const ParsedBase &base, const NewPeer &peer);
// What the user is told when a new number is refused (empty for None); number
// as it was typed.
QString newPeerProblemText(NewPeerProblem problem, const QString &number);

} // namespace PeerBase
