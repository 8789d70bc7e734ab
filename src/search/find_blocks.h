/*
 * find_blocks.h - the candidate filter shared by the forward and reverse
 * substring kernels (find.cpp, find_rev.cpp), for 8-bit and 16-bit units.
 *
 * A block is the run of Lanes<T>::kUnits consecutive candidate positions
 * (16 for bytes, 8 for 16-bit units) that one 16-byte register covers. The
 * filter compares up to three probe units of the pattern (its first, its
 * middle and its last unit) with the source units at the same offsets from
 * every candidate of the block at once; only candidates that agree at every
 * probe are compared in full.
 *
 * Invariant: a block is loaded only when all kUnits of its candidates are
 * real candidates (candidate + m <= n). The load for probe offset d then
 * covers units candidate + d for those candidates, and d <= m - 1, so the
 * last unit it reads is the last unit of the last candidate's occurrence,
 * which lies inside the source. Candidates that do not fill a block are left
 * to the scalar twins.
 */
#ifndef QORCH_SEARCH_FIND_BLOCKS_H
#define QORCH_SEARCH_FIND_BLOCKS_H

#include "qorch.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace ownfind {

/* One unit read without any alignment assumption (16-bit strings may sit at
 * odd addresses). */
template <typename T>
inline T loadUnit(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline const Qor8u* bytes(const T* p)
{
    return reinterpret_cast<const Qor8u*>(p);
}

/* True when the len bytes at a and at b are equal. Both ranges lie inside
 * the callers' strings; every load below covers bytes of [a, a + len) and
 * [b, b + len) only (the last loads of each size overlap the earlier ones
 * instead of running past the end). */
inline bool equalBytes(const Qor8u* a, const Qor8u* b, size_t len)
{
    if (len >= 16) {
        const size_t last = len - 16;
        for (size_t i = 0; i < last; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) return false;
        }
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + last));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + last));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
    }
    if (len >= 8) {
        Qor8u x[16], y[16];
        std::memcpy(x, a, 8);
        std::memcpy(x + 8, a + len - 8, 8);
        std::memcpy(y, b, 8);
        std::memcpy(y + 8, b + len - 8, 8);
        return std::memcmp(x, y, 16) == 0;
    }
    if (len >= 4) {
        Qor32u x0, x1, y0, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&x1, a + len - 4, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&y1, b + len - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    for (size_t i = 0; i < len; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

template <typename T>
struct Lanes;

template <>
struct Lanes<Qor8u> {
    static constexpr Qor32s kUnits = 16;
    static constexpr unsigned kMaskBits = 0xFFFFu; /* one mask bit per byte */
    static constexpr int kShift = 0;
    static __m128i splat(Qor8u v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
};

template <>
struct Lanes<Qor16u> {
    static constexpr Qor32s kUnits = 8;
    static constexpr unsigned kMaskBits = 0x5555u; /* the low bit of each unit's pair */
    static constexpr int kShift = 1;
    static __m128i splat(Qor16u v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
};

template <typename T>
inline unsigned maskOf(__m128i v)
{
    return static_cast<unsigned>(_mm_movemask_epi8(v)) & Lanes<T>::kMaskBits;
}

/* Candidate index within a block of the lowest / highest bit of a mask. */
template <typename T>
inline Qor32s lowestLane(unsigned mask)
{
    return static_cast<Qor32s>(__builtin_ctz(mask)) >> Lanes<T>::kShift;
}

template <typename T>
inline int highestBit(unsigned mask)
{
    return 31 - __builtin_clz(mask);
}

/* The probe filter for a pattern of m units. kProbes is 1 for m = 1 (the one
 * unit), 2 for m = 2 (both units) and 3 from m = 3 on (first, middle and
 * last unit). */
template <typename T, int kProbes>
class Probes {
public:
    Probes(const T* pattern, Qor32s m)
        : pattern_(pattern), m_(m), mid_(m / 2), last_(m - 1)
    {
        first_v_ = Lanes<T>::splat(loadUnit(pattern));
        if (kProbes >= 2) last_v_ = Lanes<T>::splat(loadUnit(pattern + last_));
        if (kProbes >= 3) mid_v_ = Lanes<T>::splat(loadUnit(pattern + mid_));
    }

    /* Lane i is all ones when candidate s + i agrees at every probe. Only
     * issued for a full block of real candidates (see the file comment):
     * the loads at s + mid_ and s + last_ end at the last unit of the last
     * candidate's occurrence. */
    __m128i block(const T* s) const
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i r = Lanes<T>::equal(a, first_v_);
        if (kProbes >= 2) {
            const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + last_));
            r = _mm_and_si128(r, Lanes<T>::equal(z, last_v_));
        }
        if (kProbes >= 3) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + mid_));
            r = _mm_and_si128(r, Lanes<T>::equal(c, mid_v_));
        }
        return r;
    }

    /* Full comparison of a candidate that passed the probes: the units
     * between the first and the last (the middle probe again included). */
    bool matches(const T* s) const
    {
        if (kProbes < 3 || m_ <= 3) return true;
        return equalBytes(bytes(s + 1), bytes(pattern_ + 1), static_cast<size_t>(m_ - 2) * sizeof(T));
    }

private:
    const T* pattern_;
    Qor32s m_, mid_, last_;
    __m128i first_v_, mid_v_, last_v_;
};

/* Smallest matching candidate in [0, n - m], or -1. Runs of kUnroll blocks,
 * then single blocks, then the scalar twin on the candidates left over. */
template <typename T, int kProbes, int kUnroll>
Qor32s scanForward(const T* src, Qor32s n, const T* pattern, Qor32s m,
                   Qor32s (*scalar)(const T*, Qor32s, const T*, Qor32s))
{
    constexpr Qor32s kUnits = Lanes<T>::kUnits;
    const Probes<T, kProbes> probes(pattern, m);
    const Qor32s candidates = n - m + 1;
    Qor32s p = 0;
    if (kUnroll > 1) {
        while (candidates - p >= kUnroll * kUnits) {
            __m128i r[kUnroll];
            __m128i any = _mm_setzero_si128();
            for (int k = 0; k < kUnroll; ++k) {
                r[k] = probes.block(src + p + k * kUnits);
                any = _mm_or_si128(any, r[k]);
            }
            if (maskOf<T>(any) != 0) {
                for (int k = 0; k < kUnroll; ++k) {
                    for (unsigned mask = maskOf<T>(r[k]); mask != 0; mask &= mask - 1) {
                        const Qor32s i = p + k * kUnits + lowestLane<T>(mask);
                        if (probes.matches(src + i)) return i;
                    }
                }
            }
            p += kUnroll * kUnits;
        }
    }
    while (candidates - p >= kUnits) {
        for (unsigned mask = maskOf<T>(probes.block(src + p)); mask != 0; mask &= mask - 1) {
            const Qor32s i = p + lowestLane<T>(mask);
            if (probes.matches(src + i)) return i;
        }
        p += kUnits;
    }
    const Qor32s rest = scalar(src + p, n - p, pattern, m);
    return rest < 0 ? -1 : p + rest;
}

/* Largest matching candidate in [0, n - m], or -1: blocks from the top
 * down, then the scalar twin on the lowest candidates left over. */
template <typename T, int kProbes, int kUnroll>
Qor32s scanReverse(const T* src, Qor32s n, const T* pattern, Qor32s m,
                   Qor32s (*scalar)(const T*, Qor32s, const T*, Qor32s))
{
    constexpr Qor32s kUnits = Lanes<T>::kUnits;
    const Probes<T, kProbes> probes(pattern, m);
    Qor32s top = n - m + 1; /* candidates [0, top) are still to be tested */
    if (kUnroll > 1) {
        while (top >= kUnroll * kUnits) {
            __m128i r[kUnroll];
            __m128i any = _mm_setzero_si128();
            for (int k = 0; k < kUnroll; ++k) {
                r[k] = probes.block(src + top - (k + 1) * kUnits);
                any = _mm_or_si128(any, r[k]);
            }
            if (maskOf<T>(any) != 0) {
                for (int k = 0; k < kUnroll; ++k) {
                    const Qor32s base = top - (k + 1) * kUnits;
                    for (unsigned mask = maskOf<T>(r[k]); mask != 0;) {
                        const int bit = highestBit<T>(mask);
                        const Qor32s i = base + (bit >> Lanes<T>::kShift);
                        if (probes.matches(src + i)) return i;
                        mask &= ~(1u << bit);
                    }
                }
            }
            top -= kUnroll * kUnits;
        }
    }
    while (top >= kUnits) {
        const Qor32s base = top - kUnits;
        for (unsigned mask = maskOf<T>(probes.block(src + base)); mask != 0;) {
            const int bit = highestBit<T>(mask);
            const Qor32s i = base + (bit >> Lanes<T>::kShift);
            if (probes.matches(src + i)) return i;
            mask &= ~(1u << bit);
        }
        top = base;
    }
    /* Candidates [0, top) occupy the first top + m - 1 units. */
    return scalar(src, top + m - 1, pattern, m);
}

/* The kernel for one pattern length class. */
template <typename T, int kUnroll, bool kReverse>
Qor32s scan(const T* src, Qor32s n, const T* pattern, Qor32s m,
            Qor32s (*scalar)(const T*, Qor32s, const T*, Qor32s))
{
    if (m < 1 || m > n) return -1; /* an empty pattern is never found */
    if (kReverse) {
        if (m == 1) return scanReverse<T, 1, kUnroll>(src, n, pattern, m, scalar);
        if (m == 2) return scanReverse<T, 2, kUnroll>(src, n, pattern, m, scalar);
        return scanReverse<T, 3, kUnroll>(src, n, pattern, m, scalar);
    }
    if (m == 1) return scanForward<T, 1, kUnroll>(src, n, pattern, m, scalar);
    if (m == 2) return scanForward<T, 2, kUnroll>(src, n, pattern, m, scalar);
    return scanForward<T, 3, kUnroll>(src, n, pattern, m, scalar);
}

} // namespace ownfind

#endif /* QORCH_SEARCH_FIND_BLOCKS_H */
