/*
 * Builds the key by which two extensions are compared. A plain extension keeps every byte but
 * blanks and '-'. A pattern keeps '_' and upper-cases x, z and n. Each [...] becomes the set of
 * bytes it takes, written as X, Z or N when it is exactly the digits from 0, 1 or 2, as its one
 * byte, or as a bracket listing its bytes in order.
 */
#include "validation/DialplanKeys.h"

#include <bitset>

namespace ConfigCheck {

namespace {

// Gives 255 also when no lower byte is set; it is called only on a set of one member.
unsigned first(const std::bitset<256> &set)
{
    unsigned v = 0;
    while (v < 255 && !set.test(v))
        ++v;
    return v;
}

} // namespace

void normalise(QByteArrayView ext, KeyBytes *out)
{
    const bool pattern = ext.startsWith('_');
    if (!pattern) {
        for (const char c : ext) {
            if (c != ' ' && c != '-')
                out->append(c);
        }
        return;
    }
    out->append('_');
    for (qsizetype i = 1; i < ext.size(); ++i) {
        const char c = ext[i];
        switch (c) {
        case ' ':
        case '-':
            continue;
        case 'x':
        case 'X':
            out->append('X');
            continue;
        case 'z':
        case 'Z':
            out->append('Z');
            continue;
        case 'n':
        case 'N':
            out->append('N');
            continue;
        case '[':
            break;
        default:
            out->append(c);
            continue;
        }
        std::bitset<256> set;
        qsizetype j = i + 1;
        for (; j < ext.size() && ext[j] != ']'; ++j) {
            const unsigned char from = static_cast<unsigned char>(ext[j]);
            // A '-' just before ']' or at the end stands for itself: "[1-]" holds '1' and '-',
            // while "[1-3]" holds 1, 2 and 3.
            if (j + 2 < ext.size() && ext[j + 1] == '-' && ext[j + 2] != ']') {
                for (unsigned v = from; v <= static_cast<unsigned char>(ext[j + 2]); ++v)
                    set.set(v);
                j += 2;
            } else {
                set.set(from);
            }
        }
        // i stays on ']', which the outer loop's ++i steps past.
        i = j;
        const auto digitsFrom = [&set](char first) {
            std::bitset<256> digits;
            for (char d = first; d <= '9'; ++d)
                digits.set(static_cast<unsigned char>(d));
            return set == digits;
        };
        if (digitsFrom('0')) {
            out->append('X');
        } else if (digitsFrom('1')) {
            out->append('Z');
        } else if (digitsFrom('2')) {
            out->append('N');
        } else if (set.count() == 1 && !std::strchr("XZNxzn.![", char(first(set)))) {
            out->append(char(first(set)));
        } else {
            out->append('[');
            for (unsigned v = 0; v < 256; ++v) {
                if (set.test(v))
                    out->append(char(v));
            }
            out->append(']');
        }
    }
}

} // namespace ConfigCheck
