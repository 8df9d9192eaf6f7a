#pragma once

#include <QByteArrayView>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One pass over a block of lines that finds, for every line, where it ends,
// its first "=", and whether it holds anything that needs a closer look
// (";", a CR that does not end the line, a NUL byte, a byte above 0x7F).
// Sixty-four bytes at a time where the processor allows: the check of a large
// file costs little more than reading it.
namespace LineScan {

struct Line {
    const char *data;
    qsizetype size;    // without the LF
    qsizetype equals;  // the first "=", or -1
    bool special;      // ";", CR before the last byte, NUL
    bool high;         // a byte from 0x80
};

namespace Detail {

inline int lowestBit64(quint64 mask)
{
    return __builtin_ctzll(mask);
}

} // namespace Detail

// Calls f(const Line &) for each line of block; every line but the last ends
// with LF in block, the last one may lack it (an empty last piece after the
// final LF is no line).
template <typename F>
void scan(QByteArrayView block, F &&f)
{
    const char *const base = block.data();
    const qsizetype size = block.size();
    qsizetype start = 0;
    qsizetype equals = -1;
    bool special = false;
    bool high = false;
    qsizetype at = 0;
    const auto endLine = [&](qsizetype end) __attribute__((always_inline)) {
        Line line{base + start, end - start, equals, special, high};
        // A CR right before the end is the line end's own (the chunks above
        // cannot tell when the LF begins the next chunk).
        if (line.special && line.size > 0 && base[end - 1] == '\r') {
            const char *p = base + start;
            bool other = false;
            for (qsizetype i = 0; i + 1 < line.size && !other; ++i)
                other = p[i] == '\r' || p[i] == ';' || p[i] == '\0';
            line.special = other;
        }
        f(line);
        start = end + 1;
        equals = -1;
        special = false;
        high = false;
    };
#if defined(__SSE2__)
    // 64 bytes at a time: one bit a byte for each kind of byte that matters,
    // then one step per line end instead of one per byte.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    for (; at + 64 <= size; at += 64) {
        quint64 lines = 0, equalSigns = 0, returns = 0, others = 0, highs = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + at + 16 * part));
            const int shift = 16 * part;
            lines |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << shift;
            equalSigns |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, eq)))) << shift;
            returns |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << shift;
            others |= quint64(quint16(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, semicolon),
                                                                      _mm_cmpeq_epi8(v, zero)))))
                << shift;
            highs |= quint64(quint16(_mm_movemask_epi8(v))) << shift;
        }
        // A CR right before a LF of the block is a line end's own.
        const quint64 specials = others | (returns & ~(lines >> 1));
        quint64 open = ~quint64(0); // bits of this block not given to a line yet
        while (lines) {
            const int end = Detail::lowestBit64(lines);
            const quint64 mine = open & ((quint64(1) << end) - 1);
            if (equals < 0 && (equalSigns & mine))
                equals = at + Detail::lowestBit64(equalSigns & mine) - start;
            special |= (specials & mine) != 0;
            high |= (highs & mine) != 0;
            endLine(at + end);
            open = ~((quint64(2) << end) - 1);
            lines &= lines - 1;
        }
        if (equals < 0 && (equalSigns & open))
            equals = at + Detail::lowestBit64(equalSigns & open) - start;
        special |= (specials & open) != 0;
        high |= (highs & open) != 0;
    }
#endif
    for (; at < size; ++at) {
        const char c = base[at];
        if (c == '\n')
            endLine(at);
        else if (c == '=' && equals < 0)
            equals = at - start;
        else if (c == ';' || c == '\0' || (c == '\r' && (at + 1 == size || base[at + 1] != '\n')))
            special = true;
        else if (static_cast<unsigned char>(c) >= 0x80)
            high = true;
    }
    if (start < size)
        endLine(size);
}

} // namespace LineScan
