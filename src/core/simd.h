/*
 * simd.h - the vector layer every kernel is written over: Simd<16> holds
 * 16-byte vectors (SSE2, SSSE3), Simd<32> 32-byte vectors (AVX2). Both
 * offer the same operations, so a kernel is a template over the width and
 * the build picks one: kSimdWidth is 32 in the AVX2 build (QORCH_ISA=avx2)
 * and 16 in every other. There is no run-time dispatch.
 *
 * Masks are Qor32u with one bit per byte lane (bit i for byte i of the
 * vector); a 16-bit lane sets two neighbouring bits.
 *
 * Shuffles look up within each 16-byte half, as the instructions do: a
 * 16-byte table is made a vector with table(), which repeats it in both
 * halves of a 32-byte vector.
 *
 * Constants that a block loop reuses at every step come from splat.h, which
 * keeps the compiler from rebuilding them at each use in the AVX2 build.
 */
#ifndef QORCH_CORE_SIMD_H
#define QORCH_CORE_SIMD_H

#include "qorch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>
#include <tmmintrin.h>
#if defined(__SSE4_2__)
#include <nmmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace qorsimd {

#if defined(QORCH_ISA_AVX2)
#if !defined(__AVX2__)
#error "the AVX2 build needs a compiler targeting AVX2"
#endif
inline constexpr int kSimdWidth = 32;
#else
inline constexpr int kSimdWidth = 16;
#endif

// ---- bits of a mask ------------------------------------------------------

inline int lowestBit(Qor32u m) { return __builtin_ctz(m); }
inline int highestBit(Qor32u m) { return 31 - __builtin_clz(m); }
inline int lowestBit64(uint64_t m) { return __builtin_ctzll(m); }
inline int highestBit64(uint64_t m) { return 63 - __builtin_clzll(m); }

// Bits [0, n) of a mask, for 0 <= n <= 32.
inline Qor32u lowBits(int n) { return n >= 32 ? ~0u : (1u << n) - 1; }

inline uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// ---- the two widths --------------------------------------------------------

template <int W>
struct Simd;

template <>
struct Simd<16> {
    using V = __m128i;
    static constexpr int kBytes = 16;
    static constexpr Qor32u kFull = 0xFFFFu;

    static V loadu(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static V load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
    static void storeu(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static void store(void* p, V v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
    // Two 16-byte halves: lo at bytes 0-15 and, in a 32-byte vector, hi at
    // 16-31; here only lo is read.
    static V loadHalves(const void* lo, const void*) { return loadu(lo); }

    static V zero() { return _mm_setzero_si128(); }
    static V splat8(Qor8u v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static V splat16(Qor16u v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V table(__m128i t) { return t; }

    static V eq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
    static V bitAnd(V a, V b) { return _mm_and_si128(a, b); }
    static V bitXor(V a, V b) { return _mm_xor_si128(a, b); }
    static V andNot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
    template <int N>
    static V shiftRight16(V a) { return _mm_srli_epi16(a, N); }
    static V shuffle(V t, V idx) { return _mm_shuffle_epi8(t, idx); }
    // The 16-bit lanes of a then b narrowed to bytes with unsigned
    // saturation, in their order.
    static V narrow16(V a, V b) { return _mm_packus_epi16(a, b); }

    static Qor32u mask(V v) { return static_cast<Qor32u>(_mm_movemask_epi8(v)); }
    static bool any(V v) { return mask(v) != 0; }
};

#if defined(__AVX2__)
template <>
struct Simd<32> {
    using V = __m256i;
    static constexpr int kBytes = 32;
    static constexpr Qor32u kFull = 0xFFFFFFFFu;

    static V loadu(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static V load(const void* p) { return _mm256_load_si256(static_cast<const __m256i*>(p)); }
    static void storeu(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static void store(void* p, V v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }
    static V loadHalves(const void* lo, const void* hi)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
                                       _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
    }

    static V zero() { return _mm256_setzero_si256(); }
    static V splat8(Qor8u v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static V splat16(Qor16u v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V table(__m128i t) { return _mm256_broadcastsi128_si256(t); }

    static V eq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V eq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    static V bitAnd(V a, V b) { return _mm256_and_si256(a, b); }
    static V bitXor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V andNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    template <int N>
    static V shiftRight16(V a) { return _mm256_srli_epi16(a, N); }
    static V shuffle(V t, V idx) { return _mm256_shuffle_epi8(t, idx); }
    // The instruction narrows within 16-byte halves; the permute puts the
    // four 8-byte quarters back in the order of a then b.
    static V narrow16(V a, V b) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8); }

    static Qor32u mask(V v) { return static_cast<Qor32u>(_mm256_movemask_epi8(v)); }
    static bool any(V v) { return !_mm256_testz_si256(v, v); }
};
#endif

using Native = Simd<kSimdWidth>;

// ---- by unit width -----------------------------------------------------------

template <int W, typename T>
inline typename Simd<W>::V splat(T v)
{
    if constexpr (sizeof(T) == 1) return Simd<W>::splat8(static_cast<Qor8u>(v));
    else return Simd<W>::splat16(static_cast<Qor16u>(v));
}

template <int W, typename T>
inline typename Simd<W>::V equal(typename Simd<W>::V a, typename Simd<W>::V b)
{
    if constexpr (sizeof(T) == 1) return Simd<W>::eq8(a, b);
    else return Simd<W>::eq16(a, b);
}

// The W-byte boundary strictly above p, and the one at or below p.
template <int W, typename T>
inline const T* nextBoundary(const T* p)
{
    return reinterpret_cast<const T*>((addressOf(p) + W) & ~static_cast<uintptr_t>(W - 1));
}
template <int W, typename T>
inline const T* boundaryBelow(const T* p)
{
    return reinterpret_cast<const T*>(addressOf(p) & ~static_cast<uintptr_t>(W - 1));
}

// A source of 1 to 15 bytes in one 16-byte vector: its first h bytes in
// lanes [0, h) and its last h in [h, 2h), h the largest of 8, 4, 2 and 1
// that fits twice over (the two pieces overlap or meet, so a byte may stand
// in two lanes). Lane i stands for byte headTailByte(i, h, nb).
inline __m128i headTail(const Qor8u* p, int nb, int& h)
{
    if (nb >= 8) {
        h = 8;
        uint64_t lo, hi;
        std::memcpy(&lo, p, 8);
        std::memcpy(&hi, p + nb - 8, 8);
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lo)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&hi)));
    }
    Qor32u lo = 0, hi = 0;
    if (nb >= 4) {
        h = 4;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + nb - 4, 4);
    } else if (nb >= 2) {
        h = 2;
        Qor16u a, b;
        std::memcpy(&a, p, 2);
        std::memcpy(&b, p + nb - 2, 2);
        lo = static_cast<Qor32u>(a) | static_cast<Qor32u>(b) << 16;
    } else {
        h = 1;
        lo = static_cast<Qor32u>(p[0]) * 0x101u;
    }
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(lo)), _mm_cvtsi32_si128(static_cast<int>(hi)));
}

inline int headTailByte(int lane, int h, int nb) { return lane < h ? lane : nb - 2 * h + lane; }

} // namespace qorsimd

#endif /* QORCH_CORE_SIMD_H */
