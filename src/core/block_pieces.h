/*
 * block_pieces.h - the fixed-size loads and stores that the copy, move and
 * zero kernels are built from. Every piece is loaded whole into a register
 * before it is stored, which is what makes the move kernel overlap-safe.
 */
#ifndef QORCH_CORE_BLOCK_PIECES_H
#define QORCH_CORE_BLOCK_PIECES_H

#include "qorch.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace ownblock {

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

inline void copy1(const Qor8u* s, Qor8u* d) { *d = *s; }
inline void copy2(const Qor8u* s, Qor8u* d)
{
    Qor16u v;
    std::memcpy(&v, s, 2);
    std::memcpy(d, &v, 2);
}
inline void copy4(const Qor8u* s, Qor8u* d)
{
    Qor32u v;
    std::memcpy(&v, s, 4);
    std::memcpy(d, &v, 4);
}
inline void copy8(const Qor8u* s, Qor8u* d)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
}
inline __m128i loadu(const Qor8u* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
inline __m128i loada(const Qor8u* s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s)); }
inline void storeu(Qor8u* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }
inline void storea(Qor8u* d, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(d), v); }
inline void copy16u(const Qor8u* s, Qor8u* d) { storeu(d, loadu(s)); }

} // namespace ownblock

#endif /* QORCH_CORE_BLOCK_PIECES_H */
