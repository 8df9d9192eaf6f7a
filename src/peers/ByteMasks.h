#pragma once

// Finding bytes 64 at a time: for a run of 64 bytes, one bit a byte for each
// byte that equals a given character. SSE2 where the processor has it (every
// x86-64 does), plain loops elsewhere.
#include <QtGlobal>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ByteMasks {

class Block
{
public:
    // The 64 bytes from p; past `available` bytes the block reads as zeros.
    Block(const char *p, qsizetype available)
    {
        const char *from = p;
        if (available < 64) {
            std::memset(m_spare, 0, sizeof m_spare);
            if (available > 0)
                std::memcpy(m_spare, p, size_t(available));
            from = m_spare;
        }
#if defined(__SSE2__)
        for (int i = 0; i < 4; ++i)
            m_parts[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16 * i));
#else
        std::memcpy(m_bytes, from, 64);
#endif
    }

    quint64 equal(char c) const
    {
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi8(c);
        quint64 out = 0;
        for (int i = 0; i < 4; ++i)
            out |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(m_parts[i], v)))) << (16 * i);
        return out;
#else
        quint64 out = 0;
        for (int i = 0; i < 64; ++i)
            out |= quint64(m_bytes[i] == c) << i;
        return out;
#endif
    }

private:
#if defined(__SSE2__)
    __m128i m_parts[4];
#else
    char m_bytes[64];
#endif
    char m_spare[64];
};

inline int lowestBit(quint64 mask)
{
    return __builtin_ctzll(mask);
}

inline int bitCount(quint64 mask)
{
#if defined(__POPCNT__) || !defined(__x86_64__)
    return __builtin_popcountll(mask);
#else
    // Without the instruction the builtin is a library call; this is a few
    // instructions inline.
    mask = mask - ((mask >> 1) & 0x5555555555555555ULL);
    mask = (mask & 0x3333333333333333ULL) + ((mask >> 2) & 0x3333333333333333ULL);
    mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((mask * 0x0101010101010101ULL) >> 56);
#endif
}

// The bits below position n (n in 0..63).
inline quint64 below(int n)
{
    return (quint64(1) << n) - 1;
}

// The line ends of a block: one bit on the last byte of each line end (an LF,
// or a CR not followed by an LF). nextIsLf: the byte after the block is an LF.
inline quint64 lineEnds(quint64 lf, quint64 cr, bool nextIsLf)
{
    const quint64 crBeforeLf = cr & ((lf >> 1) | (quint64(nextIsLf) << 63));
    return lf | (cr & ~crBeforeLf);
}

// The line ends among the 64 bytes of data from b on (size: how many bytes
// data holds; past them nothing ends).
inline quint64 blockLineEnds(const char *data, qsizetype size, qsizetype b)
{
    const qsizetype available = size - b;
    const Block block(data + b, available);
    return lineEnds(block.equal('\n'), block.equal('\r'), available > 64 && data[b + 64] == '\n');
}

// Where the text of a line from lineStart ends, given the byte at end that
// ends it: before a CR LF pair, else at end.
inline qsizetype lineTextEnd(const char *data, qsizetype lineStart, qsizetype end)
{
    return data[end] == '\n' && end > lineStart && data[end - 1] == '\r' ? end - 1 : end;
}

} // namespace ByteMasks
