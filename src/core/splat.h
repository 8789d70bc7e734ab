/*
 * splat.h - constant vectors of one repeated 8- or 16-bit value for any
 * kernel whose loop keeps many constants live: k8<V>() and k16<V>() (16
 * bytes), k16x<V>() and k32x<V>() (32 bytes, of 16- and 32-bit values, AVX2
 * build only). Simd<W>::splat8/splat16 in simd.h build a vector of a value
 * known only at run time.
 *
 * In the AVX2 build they are read from memory. GCC otherwise builds each
 * such constant from an immediate (a 64-bit move, a move to a vector
 * register and a broadcast: three instructions) and, in a block loop where
 * the vector registers run out, does so again at every use; a variable
 * whose value it cannot see is instead read by the instruction that uses it,
 * at no cost. The tables are variables for that reason alone: nothing
 * writes them. In the default build (legacy SSE encoding, where a memory
 * operand must be aligned and the loops measured slower with them) they
 * stay immediates.
 */
#ifndef QORCH_CORE_SPLAT_H
#define QORCH_CORE_SPLAT_H

#include "qorch.h"

#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace qorsplat {

#ifdef __AVX2__
template <Qor16u V>
struct Splat16 {
    alignas(32) static Qor16u value[16];
};
template <Qor16u V>
alignas(32) Qor16u Splat16<V>::value[16] = {V, V, V, V, V, V, V, V, V, V, V, V, V, V, V, V};

template <Qor32u V>
struct Splat32 {
    alignas(32) static Qor32u value[8];
};
template <Qor32u V>
alignas(32) Qor32u Splat32<V>::value[8] = {V, V, V, V, V, V, V, V};

template <Qor8u V>
struct Splat8 {
    alignas(16) static Qor8u value[16];
};
template <Qor8u V>
alignas(16) Qor8u Splat8<V>::value[16] = {V, V, V, V, V, V, V, V, V, V, V, V, V, V, V, V};

template <Qor16u V>
inline __m128i k16()
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(Splat16<V>::value));
}

template <Qor16u V>
inline __m256i k16x()
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(Splat16<V>::value));
}

template <Qor32u V>
inline __m256i k32x()
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(Splat32<V>::value));
}

template <Qor8u V>
inline __m128i k8()
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(Splat8<V>::value));
}
#else
template <Qor16u V>
inline __m128i k16()
{
    return _mm_set1_epi16(static_cast<short>(V));
}

template <Qor8u V>
inline __m128i k8()
{
    return _mm_set1_epi8(static_cast<char>(V));
}
#endif

} // namespace qorsplat

#endif
