#include "validation/FilterPattern.h"

#include <QByteArray>

#include <algorithm>
#include <regex.h>

namespace ConfigCheck {

namespace {

// Whether the C library's regcomp and regexec handle pattern in bounded
// memory and time. regcomp copies an atom once per repetition as it reads a
// count "{n}", so stacked counts multiply ("a{255}{255}{255}" takes
// gigabytes, and a "*" before them overflows its stack); what it keeps per
// optional atom grows with their square ("a*{20000}": 3 GB); and a count
// over an atom that already has two quantifiers, or over a group, takes
// time that doubles with each step of the count ("a?+?{50}"). The estimate
// adds up each atom's size times the counts that follow it, and allows two
// quantifiers on an atom and none on a group. Every filter a person writes
// is far within these bounds (a header's filter cannot even hold a ")").
bool compilable(QByteArrayView pattern)
{
    constexpr double kMostCopies = 2000;
    double total = 0; // of the atoms before the current one
    double atom = 0;  // the size of the current atom, copies included
    int quantifiers = 0; // on the current atom
    bool group = false;  // the current atom is a group
    const auto quantified = [&](double factor) {
        atom *= factor;
        return !group && ++quantifiers <= 2 && total + atom <= kMostCopies;
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '{') {
            // "{m}", "{m,}", "{m,n}", "{,n}": the larger number, one more for "{m,}".
            qsizetype j = i + 1;
            double number = 0;
            double most = 0;
            bool openEnd = false;
            for (; j < pattern.size() && ((pattern[j] >= '0' && pattern[j] <= '9') || pattern[j] == ','); ++j) {
                openEnd = pattern[j] == ',';
                number = openEnd ? 0 : std::min(number * 10 + (pattern[j] - '0'), 1e9);
                most = std::max(most, number);
            }
            if (j > i + 1 && j < pattern.size() && pattern[j] == '}') {
                if (!quantified(std::max(most + (openEnd ? 1 : 0), 1.0)))
                    return false;
                i = j + 1;
                continue;
            }
        }
        if (c == '*' || c == '+' || c == '?') {
            if (!quantified(2))
                return false;
            ++i;
            continue;
        }
        if (c == ')') {
            // Everything before it, and the ")" itself (a literal when
            // nothing opened a group), as one atom.
            atom += total + 1;
            total = 0;
            quantifiers = 0;
            group = true;
            ++i;
            continue;
        }
        // A new atom: a bracket expression, an escaped character or one byte.
        qsizetype end = i + 1;
        if (c == '\\' && end < pattern.size()) {
            ++end;
        } else if (c == '[') {
            if (end < pattern.size() && pattern[end] == '^')
                ++end;
            if (end < pattern.size() && pattern[end] == ']')
                ++end;
            while (end < pattern.size() && pattern[end] != ']')
                ++end;
            end = std::min(end + 1, pattern.size());
        }
        total += atom;
        atom = double(end - i);
        quantifiers = 0;
        group = false;
        if (total + atom > kMostCopies)
            return false;
        i = end;
    }
    return true;
}

} // namespace

bool filterMatches(QByteArrayView pattern, QByteArrayView text)
{
    if (!compilable(pattern))
        return false;
    regex_t re;
    if (regcomp(&re, pattern.toByteArray().constData(), REG_EXTENDED | REG_NOSUB) != 0)
        return false;
    const bool matched = regexec(&re, text.toByteArray().constData(), 0, nullptr, 0) == 0;
    regfree(&re);
    return matched;
}

} // namespace ConfigCheck
