/*
 * compare_kernels.h - building blocks shared by the comparison and equality
 * kernels: 16-byte difference masks over the vector layer, and word loads
 * for short strings. Internal to src/search.
 */
#ifndef QORCH_SEARCH_COMPARE_KERNELS_H
#define QORCH_SEARCH_COMPARE_KERNELS_H

#include "qorch.h"
#include "core/simd.h"

#include <cstdint>
#include <cstring>

namespace qorcmp {

using qorsimd::Simd;

inline __m128i loadU(const void* p) { return Simd<16>::loadu(p); }
inline __m128i loadA(const void* p) { return Simd<16>::load(p); }
template <bool Aligned>
inline __m128i load(const void* p) { return Aligned ? loadA(p) : loadU(p); }

/* Mask with a set bit for every byte position where x and y differ (W-byte
 * vectors; 16-bit units set both bits of the unit). */
template <int W>
inline unsigned diffBytes8(typename Simd<W>::V x, typename Simd<W>::V y)
{
    return Simd<W>::mask(Simd<W>::eq8(x, y)) ^ Simd<W>::kFull;
}
template <int W>
inline unsigned diffBytes16(typename Simd<W>::V x, typename Simd<W>::V y)
{
    return Simd<W>::mask(Simd<W>::eq16(x, y)) ^ Simd<W>::kFull;
}
inline unsigned diffBytes8(__m128i x, __m128i y) { return diffBytes8<16>(x, y); }
inline unsigned diffBytes16(__m128i x, __m128i y) { return diffBytes16<16>(x, y); }

inline uint64_t load64(const void* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline uint32_t load32(const void* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

inline unsigned lowBit(unsigned m) { return static_cast<unsigned>(qorsimd::lowestBit(m)); }
inline unsigned lowBit64(uint64_t m) { return static_cast<unsigned>(qorsimd::lowestBit64(m)); }

} // namespace qorcmp

#endif
