/*
 * Line-level tests on config text, plus the integer test that decides whether a section name is a
 * number. isBlankLine treats only an empty view as blank and isCommentLine checks the very first
 * byte, so whitespace before content defeats both.
 */
#include "peers/SipRules.h"

#include <limits>

namespace SipRules {

// Only the space character is removed; tabs stay.
QByteArray RemoveSpaces(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    out.removeIf([](char c) { return c == ' '; });
    return out;
}

bool isBlankLine(QByteArrayView line)
{
    return line.isEmpty();
}

bool isCommentLine(QByteArrayView line)
{
    return line.startsWith(';') || line.startsWith('#') || line.startsWith("//");
}

bool isSectionHeader(QByteArrayView line)
{
    return line.startsWith('[');
}

// Takes the first '[' and the first ']', so "[a]b]" gives "a". A missing or reversed bracket gives
// an empty name.
QByteArray sectionName(QByteArrayView line)
{
    const qsizetype open = line.indexOf('[');
    const qsizetype close = line.indexOf(']');
    if (open < 0 || close < 0 || close < open)
        return {};
    return line.sliced(open + 1, close - open - 1).toByteArray();
}

bool isReservedSection(QByteArrayView line)
{
    // Exact text only: case, spaces or a trailing comment make these headers ordinary sections.
    return line == "[general]" || line == "[authentication]";
}

// Accepts optional leading blanks, a sign, and a radix prefix ($, x or 0x for hex, % for binary, &
// for octal), then digits only. For example, "0x1F" passes, "12a" fails because 'a' is not a
// decimal digit, and "0" passes as decimal.
bool passesIntegerTest(QByteArrayView name)
{
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n && (name[i] == ' ' || name[i] == '\t'))
        ++i;

    bool negative = false;
    if (i < n && (name[i] == '+' || name[i] == '-')) {
        negative = name[i] == '-';
        ++i;
    }

    int radix = 10;
    if (i < n && name[i] == '$') {
        radix = 16;
        ++i;
    } else if (i < n && (name[i] == 'x' || name[i] == 'X')) {
        radix = 16;
        ++i;
    } else if (i + 1 < n && name[i] == '0' && (name[i + 1] == 'x' || name[i + 1] == 'X')) {
        radix = 16;
        i += 2;
    } else if (i < n && name[i] == '%') {
        radix = 2;
        ++i;
    } else if (i < n && name[i] == '&') {
        radix = 8;
        ++i;
    }

    if (i >= n)
        return false; // no digits at all

    // Magnitude limit: 2^63 - 1 for positive values, 2^63 for negative ones.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (; i < n; ++i) {
        const char c = name[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        if (digit >= radix)
            return false;
        // value * radix + digit within the limit, without a division per digit.
        quint64 next;
        // These are GCC and Clang builtins; they report overflow of the unsigned multiply or add.
        if (__builtin_mul_overflow(value, quint64(radix), &next) || __builtin_add_overflow(next, quint64(digit), &next)
            || next > limit)
            return false;
        value = next;
    }
    return true;
}

bool isNumberHeader(QByteArrayView line)
{
    return isSectionHeader(line) && !isReservedSection(line) && passesIntegerTest(sectionName(line));
}

bool isContextLine(QByteArrayView line)
{
    // A prefix test, so "contexts" or "context_x" lines match as well.
    return line.startsWith("context");
}

QByteArray contextValue(QByteArrayView line)
{
    // For example, "context = from-in ; note" gives "from-in". A line without '=' is taken whole.
    const qsizetype eq = line.indexOf('=');
    QByteArrayView rest = eq < 0 ? line : line.sliced(eq + 1);
    const qsizetype semi = rest.indexOf(';');
    if (semi >= 0)
        rest.truncate(semi);
    return RemoveSpaces(rest);
}

bool contextValueIs(QByteArrayView line, QByteArrayView value)
{
    const qsizetype eq = line.indexOf('=');
    return valueBeforeCommentIs(eq < 0 ? line : line.sliced(eq + 1), value);
}

// Skips spaces only, not tabs, and stops at ';'. So "  de fault ;x" matches "default", while a
// longer or shorter value fails.
bool valueBeforeCommentIs(QByteArrayView text, QByteArrayView value)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    qsizetype matched = 0;
    for (; p < end && *p != ';'; ++p) {
        if (*p == ' ')
            continue;
        if (matched == value.size() || *p != value[matched])
            return false;
        ++matched;
    }
    return matched == value.size();
}

} // namespace SipRules
