#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The context headers of extensions.conf. Unlike sip.conf, blanks are removed
// from a line before it is looked at, so an indented header still counts and
// blanks inside the brackets vanish; a tab-indented line is never a header.
namespace DialplanRules {

// The context name of a line, or false when the line is no context header.
bool contextHeader(const QByteArray &line, QByteArray *name);

// Every context name in file order, duplicates and empty names kept.
QList<QByteArray> contextNames(const QList<QByteArray> &lines);

// A line that opens a section: its first character after blanks is "[".
// "[general]" opens one too, though it is no context.
bool opensSection(QByteArrayView line);

// Where the header of a context is: the first "[name]" anywhere in the text
// (comments included, exact case), or -1.
qsizetype findContext(QByteArrayView text, QByteArrayView name);

struct Range {
    qsizetype start;
    qsizetype length;
    friend bool operator==(const Range &a, const Range &b) { return a.start == b.start && a.length == b.length; }
};

// The context an "include => name" line names: "include" in any letter case
// after blanks, "=>" with or without blanks, then the name up to the first
// ",", blank or ";". False for other lines and for an empty name.
bool includeTarget(QByteArrayView line, Range *name);

// The names of include lines that no context header of the text defines, as
// ranges of the text, in text order. None at all when the text has a
// "#include", "#tryinclude" or "#exec" line: contexts may then live in other
// files. One pass over the text.
QList<Range> unknownIncludes(QByteArrayView text);
// Whether the text has a "#include", "#tryinclude" or "#exec" line: its
// contexts are then not all in it.
bool hasFileDirectives(QByteArrayView text);

} // namespace DialplanRules
