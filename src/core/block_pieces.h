/*
 * block_pieces.h - the fixed-size loads and stores that the copy, move and
 * zero kernels are built from. Every piece is loaded whole into a register
 * before it is stored, which is what makes the move kernel overlap-safe.
 *
 * Short blocks go as a head and a tail that overlap in the middle: 1 to 128
 * bytes are two to eight loads taken from both ends, all loaded before any
 * is stored, so one branch on the size class replaces one per size bit and
 * the same code serves overlapping moves in either direction.
 */
#ifndef QORCH_CORE_BLOCK_PIECES_H
#define QORCH_CORE_BLOCK_PIECES_H

#include "qorch.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace ownblock {

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The processor's string move (rep movsb): n bytes from s to d, forward,
// byte after byte as far as the result goes.
inline void stringMove(const Qor8u* s, Qor8u* d, size_t n)
{
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}

// Whether the string move beats the vector loop for n bytes, wherever
// they lie: against 16-byte stores from 2 KiB (below that its start-up
// costs more than it gains), against 32-byte stores from 16 KiB.
#ifdef __AVX2__
inline bool stringMovePays(size_t n) { return n >= 16384; }
#else
inline bool stringMovePays(size_t n) { return n >= 2048; }
#endif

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

/* n bytes, 0 <= n <= 128, read whole before any store: head and tail pieces
 * of the largest width that fits twice (1 and 2 to 3 bytes, 4 to 7, 8 to
 * 15, then 16-byte vectors, 2, 4 or 8 of them). Safe for overlapping
 * regions in either direction. */
inline void copyUpTo128(const Qor8u* s, Qor8u* d, size_t n)
{
    if (n <= 16) {
        if (n >= 8) {
            const __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
            const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + n - 8));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), h);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n - 8), t);
        } else if (n >= 4) {
            Qor32u h, t;
            std::memcpy(&h, s, 4);
            std::memcpy(&t, s + n - 4, 4);
            std::memcpy(d, &h, 4);
            std::memcpy(d + n - 4, &t, 4);
        } else if (n >= 2) {
            Qor16u h, t;
            std::memcpy(&h, s, 2);
            std::memcpy(&t, s + n - 2, 2);
            std::memcpy(d, &h, 2);
            std::memcpy(d + n - 2, &t, 2);
        } else if (n == 1) {
            *d = *s;
        }
        return;
    }
    if (n <= 32) {
        const __m128i h = loadu(s), t = loadu(s + n - 16);
        storeu(d, h);
        storeu(d + n - 16, t);
    } else if (n <= 64) {
        const __m128i h0 = loadu(s), h1 = loadu(s + 16), t0 = loadu(s + n - 32), t1 = loadu(s + n - 16);
        storeu(d, h0); storeu(d + 16, h1);
        storeu(d + n - 32, t0); storeu(d + n - 16, t1);
    } else {
        const __m128i h0 = loadu(s), h1 = loadu(s + 16), h2 = loadu(s + 32), h3 = loadu(s + 48);
        const __m128i t0 = loadu(s + n - 64), t1 = loadu(s + n - 48), t2 = loadu(s + n - 32), t3 = loadu(s + n - 16);
        storeu(d, h0); storeu(d + 16, h1); storeu(d + 32, h2); storeu(d + 48, h3);
        storeu(d + n - 64, t0); storeu(d + n - 48, t1); storeu(d + n - 32, t2); storeu(d + n - 16, t3);
    }
}

} // namespace ownblock

#endif /* QORCH_CORE_BLOCK_PIECES_H */
