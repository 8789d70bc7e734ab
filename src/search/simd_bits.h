/*
 * simd_bits.h - small helpers of the search kernels: 16-byte loads and the
 * lowest and highest set bit of a byte mask.
 */
#ifndef QORCH_SEARCH_SIMD_BITS_H
#define QORCH_SEARCH_SIMD_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace ownsimd {

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

template <typename T>
inline __m128i loadu(const T* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
template <typename T>
inline __m128i loada(const T* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// Unit i of p, read without any alignment assumption (16-bit strings may
// sit at odd addresses).
template <typename T>
inline T unitAt(const T* p, ptrdiff_t i)
{
    T u;
    std::memcpy(&u, reinterpret_cast<const unsigned char*>(p) + i * static_cast<ptrdiff_t>(sizeof(T)), sizeof(T));
    return u;
}

inline unsigned mask8(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
inline int lowestBit(unsigned m) { return __builtin_ctz(m); }
inline int highestBit(unsigned m) { return 31 - __builtin_clz(m); }

// The next 16-byte boundary strictly above p.
template <typename T>
inline const T* nextBoundary(const T* p)
{
    return reinterpret_cast<const T*>((addr(p) + 16) & ~static_cast<uintptr_t>(15));
}
// The 16-byte boundary at or below p.
template <typename T>
inline const T* boundaryBelow(const T* p)
{
    return reinterpret_cast<const T*>(addr(p) & ~static_cast<uintptr_t>(15));
}

} // namespace ownsimd

#endif /* QORCH_SEARCH_SIMD_BITS_H */
