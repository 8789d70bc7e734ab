/*
 * Line feeds in a byte range, for qorch grep's line numbers.
 * countLineFeedsPlain is the plain loop that states the result;
 * countLineFeeds gives the same count sixteen bytes at a time (SSE2): each
 * compare adds one to a byte lane per line feed, and the lanes are summed
 * before any of them can pass 255. Reads stay inside [p, p + n).
 */
#ifndef QORCH_TOOL_GREP_COUNT_H
#define QORCH_TOOL_GREP_COUNT_H

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

namespace qorchtool {

inline size_t countLineFeedsPlain(const char* p, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += p[i] == '\n';
    return count;
}

inline size_t countLineFeeds(const char* p, size_t n)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    size_t count = 0;
    while (n >= 16) {
        const size_t blocks = std::min<size_t>(n / 16, 255);
        __m128i lanes = zero;
        for (size_t k = 0; k < blocks; ++k, p += 16)
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        n -= blocks * 16;
    }
    return count + countLineFeedsPlain(p, n);
}

} // namespace qorchtool

#endif
