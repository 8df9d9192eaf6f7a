#pragma once

#include <QByteArray>
#include <QList>

// The context headers of extensions.conf. Unlike sip.conf, blanks are removed
// from a line before it is looked at, so an indented header still counts and
// blanks inside the brackets vanish; a tab-indented line is never a header.
namespace DialplanRules {

// The context name of a line, or false when the line is no context header.
bool contextHeader(const QByteArray &line, QByteArray *name);

// Every context name in file order, duplicates and empty names kept.
QList<QByteArray> contextNames(const QList<QByteArray> &lines);

} // namespace DialplanRules
