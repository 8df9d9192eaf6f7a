#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The text rules of sip.conf. Every comparison is exact and case-sensitive, and
// a rule looks at the line exactly as it stands (no trimming).
namespace SipRules {

// A text without its space characters (code 32); tabs and line ends stay.
QByteArray RemoveSpaces(QByteArrayView text);

bool isBlankLine(QByteArrayView line); // length zero; a line of blanks is not blank
bool isCommentLine(QByteArrayView line); // starts with ';', '#' or "//"
bool isSectionHeader(QByteArrayView line); // '[' in the first column
// Between the first '[' and the first ']'; empty when the line has no ']'.
QByteArray sectionName(QByteArrayView line);
// The whole line is exactly "[general]" or "[authentication]".
bool isReservedSection(QByteArrayView line);

// Whether a section name reads as a signed 64-bit integer: optional leading
// blanks or tabs, an optional sign, an optional radix prefix ('$', 'x', "0x"
// for hexadecimal, '%' for binary, '&' for octal), digits of that radix and
// nothing after them, the value within the signed 64-bit range.
bool passesIntegerTest(QByteArrayView name);

// A header that is not reserved and whose name passes the integer test.
bool isNumberHeader(QByteArrayView line);

// The first seven characters are exactly "context" (so "contexts=" too).
bool isContextLine(QByteArrayView line);
// After the first '=' (or the whole line without one), up to the first ';',
// with every blank removed.
QByteArray contextValue(QByteArrayView line);
// contextValue(line) == value, without making the value.
bool contextValueIs(QByteArrayView line, QByteArrayView value);
// Whether text up to its first ';', with every blank removed, is exactly value.
bool valueBeforeCommentIs(QByteArrayView text, QByteArrayView value);

} // namespace SipRules
