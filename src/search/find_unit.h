/*
 * find_unit.h - the search for one code unit, forward and backward, written
 * once over the unit type T, the vector width W and the direction. It is
 * the body of the single-unit kernels (find_c.cpp, find_rev_c.cpp) and of
 * the one-unit case of the set searches.
 *
 * Forward: one unaligned block at the source's start, then blocks aligned
 * to W bytes from the next boundary on (16-bit units at an odd address
 * never reach one: unaligned blocks straight after the first), eight
 * blocks a step (128 or 256 bytes) while a whole step lies below the end,
 * then single blocks; fewer
 * units than a block are covered by one last block ending at the source's
 * end, which overlaps units already tested (none of them a hit). Backward
 * is the mirror image, from the end down. A source shorter than one block
 * goes to the next narrower width, and below 16 bytes to a plain loop.
 * Every load lies inside the source.
 */
#ifndef QORCH_SEARCH_FIND_UNIT_H
#define QORCH_SEARCH_FIND_UNIT_H

#include "qorch.h"
#include "core/simd.h"
#include "core/unaligned.h"

namespace ownfindunit {

using namespace qorsimd;

template <bool Forward, typename T>
Qor32s scalar(const T* src, Qor32s len, T val)
{
    if (Forward) {
        for (Qor32s i = 0; i < len; ++i) {
            if (qorunit::loadUnit(src + i) == val) return i;
        }
    } else {
        for (Qor32s i = len - 1; i >= 0; --i) {
            if (qorunit::loadUnit(src + i) == val) return i;
        }
    }
    return -1;
}

// Unit index in a block of bit b of a byte mask.
template <typename T>
inline Qor32s unitOf(int b)
{
    return static_cast<Qor32s>(b) / static_cast<Qor32s>(sizeof(T));
}

template <bool Forward, typename T, int W, bool Aligned>
Qor32s blocks(const T* src, const T* p, const T* end, typename Simd<W>::V v)
{
    using S = Simd<W>;
    using V = typename S::V;
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));  // units per block
    constexpr int kStep = 8;                                    // blocks per step
    auto hits = [&](const T* at) { return equal<W, T>(Aligned ? S::load(at) : S::loadu(at), v); };
    if (Forward) {
        // p: the first unit not yet tested; [src, p) holds no hit.
        while (end - p >= kStep * U) {
            V h[kStep];
            V any = h[0] = hits(p);
            for (int k = 1; k < kStep; ++k) any = S::bitOr(any, h[k] = hits(p + k * U));
            if (S::any(any)) {
                const Qor32s at = static_cast<Qor32s>(p - src);
                for (int k = 0; k < kStep - 1; ++k) {
                    if (const Qor32u m = S::mask(h[k])) return at + k * U + unitOf<T>(lowestBit(m));
                }
                return at + (kStep - 1) * U + unitOf<T>(lowestBit(S::mask(h[kStep - 1])));
            }
            p += kStep * U;
        }
        while (end - p >= U) {
            if (const Qor32u m = S::mask(hits(p))) return static_cast<Qor32s>(p - src) + unitOf<T>(lowestBit(m));
            p += U;
        }
        if (p == end) return -1;
        // The block of the last U units (the source has at least U); those
        // in it below p hold no hit, so its lowest hit is at p or above.
        if (const Qor32u m = S::mask(equal<W, T>(S::loadu(end - U), v)))
            return static_cast<Qor32s>(end - U - src) + unitOf<T>(lowestBit(m));
        return -1;
    }
    // Backward: p is one past the last unit not yet tested; [p, end) holds
    // no hit.
    while (p - src >= kStep * U) {
        const T* const low = p - kStep * U;
        V h[kStep];
        V any = h[0] = hits(low);
        for (int k = 1; k < kStep; ++k) any = S::bitOr(any, h[k] = hits(low + k * U));
        if (S::any(any)) {
            const Qor32s at = static_cast<Qor32s>(low - src);
            for (int k = kStep - 1; k > 0; --k) {
                if (const Qor32u m = S::mask(h[k])) return at + k * U + unitOf<T>(highestBit(m));
            }
            return at + unitOf<T>(highestBit(S::mask(h[0])));
        }
        p = low;
    }
    while (p - src >= U) {
        p -= U;
        if (const Qor32u m = S::mask(hits(p))) return static_cast<Qor32s>(p - src) + unitOf<T>(highestBit(m));
    }
    if (p == src) return -1;
    // The block of the first U units; those in it from p on hold no hit.
    if (const Qor32u m = S::mask(equal<W, T>(S::loadu(src), v))) return unitOf<T>(highestBit(m));
    return -1;
}

// Forward: the smallest i with src[i] == val; backward: the largest; or -1.
template <bool Forward, typename T, int W>
Qor32s find(const T* src, Qor32s len, T val)
{
    using S = Simd<W>;
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));
    if (len < U) {
        if constexpr (W > 16) return find<Forward, T, W / 2>(src, len, val);
        else return scalar<Forward>(src, len, val);
    }
    const T* const end = src + len;
    const auto v = splat<W>(val);
    // The first (backward: last) U units, all inside the source.
    const T* const edge = Forward ? src : end - U;
    if (const Qor32u m = S::mask(equal<W, T>(S::loadu(edge), v)))
        return static_cast<Qor32s>(edge - src) + unitOf<T>(Forward ? lowestBit(m) : highestBit(m));
    if (sizeof(T) > 1 && (addressOf(src) & 1) != 0) {
        // Units at odd addresses never reach a boundary: unaligned blocks.
        return blocks<Forward, T, W, false>(src, Forward ? src + U : end - U, end, v);
    }
    // The boundary above the start (below the end) lies inside the block
    // just tested, a whole number of units away.
    return blocks<Forward, T, W, true>(src, Forward ? nextBoundary<W>(src) : boundaryBelow<W>(end), end, v);
}

} // namespace ownfindunit

#endif /* QORCH_SEARCH_FIND_UNIT_H */
