/*
 * compare_kernels.h - vector building blocks shared by the comparison and
 * equality kernels: unaligned and aligned 16-byte loads, difference masks,
 * and word loads for short strings. Internal to src/search.
 */
#ifndef QORCH_SEARCH_COMPARE_KERNELS_H
#define QORCH_SEARCH_COMPARE_KERNELS_H

#include "qorch.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace qorcmp {

inline __m128i loadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i loadA(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

template <bool Aligned>
inline __m128i load(const void* p) { return Aligned ? loadA(p) : loadU(p); }

/* 16-bit mask with a set bit for every byte position where x and y differ. */
inline unsigned diffBytes8(__m128i x, __m128i y)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
}
inline unsigned diffBytes16(__m128i x, __m128i y)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) ^ 0xFFFFu;
}

inline uint64_t load64(const void* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline uint32_t load32(const void* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

inline unsigned lowBit(unsigned m) { return static_cast<unsigned>(__builtin_ctz(m)); }
inline unsigned lowBit64(uint64_t m) { return static_cast<unsigned>(__builtin_ctzll(m)); }

} // namespace qorcmp

#endif
