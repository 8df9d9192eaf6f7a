#include "history/Adler32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VESTARO_ADLER_VECTOR 1
#endif

namespace Adler32 {

namespace {

constexpr uint32_t kBase = 65521;
// The most bytes whose sums stay within 32 bits before they are reduced.
constexpr size_t kMax = 5552;

#ifdef VESTARO_ADLER_VECTOR
// 32 bytes a step: the first sum gains the bytes, the second the bytes times
// their distance from the block's end, and 32 times the first sum as it stood
// before the step (gathered in `previous` and added once per run).
__attribute__((target("ssse3"))) uint32_t vectorUpdate(uint32_t adler, const unsigned char *data, size_t size)
{
    uint32_t s1 = adler & 0xffff;
    uint32_t s2 = adler >> 16;
    size_t blocks = size / 32;
    size -= blocks * 32;
    const __m128i weightsHigh = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weightsLow = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    while (blocks) {
        size_t n = kMax / 32;
        if (n > blocks)
            n = blocks;
        blocks -= n;
        __m128i previous = _mm_setr_epi32(int(s1 * uint32_t(n)), 0, 0, 0);
        __m128i sum2 = _mm_setr_epi32(int(s2), 0, 0, 0);
        __m128i sum1 = zero;
        do {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16));
            previous = _mm_add_epi32(previous, sum1);
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(a, zero));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(a, weightsHigh), ones));
            sum1 = _mm_add_epi32(sum1, _mm_sad_epu8(b, zero));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(b, weightsLow), ones));
            data += 32;
        } while (--n);
        sum2 = _mm_add_epi32(sum2, _mm_slli_epi32(previous, 5));
        // Horizontal sums of the four lanes.
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(1, 0, 3, 2)));
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(2, 3, 0, 1)));
        s1 += uint32_t(_mm_cvtsi128_si32(sum1));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(1, 0, 3, 2)));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(2, 3, 0, 1)));
        s2 = uint32_t(_mm_cvtsi128_si32(sum2));
        s1 %= kBase;
        s2 %= kBase;
    }
    for (; size > 0; --size) {
        s1 += *data++;
        s2 += s1;
    }
    return (s2 % kBase) << 16 | (s1 % kBase);
}
#endif

} // namespace

uint32_t update(uint32_t adler, const unsigned char *data, size_t size)
{
#ifdef VESTARO_ADLER_VECTOR
    static const bool vector = __builtin_cpu_supports("ssse3");
    if (vector) {
        // The tail loop above adds at most 31 bytes unreduced.
        return vectorUpdate(adler, data, size);
    }
#endif
    uLong sum = adler;
    // zlib takes at most 4 GiB a call.
    constexpr size_t kStep = size_t(1) << 30;
    for (size_t done = 0; done < size; done += kStep)
        sum = ::adler32_z(sum, data + done, size - done < kStep ? size - done : kStep);
    return uint32_t(sum);
}

} // namespace Adler32
