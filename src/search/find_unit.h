/*
 * find_unit.h - the search for one code unit, forward and backward, written
 * once over the unit type T, the vector width W and the direction. It is
 * the body of the single-unit kernels (find_c.cpp, find_rev_c.cpp) and of
 * the one-unit case of the set searches.
 *
 * Forward, for a source of more than four blocks: one unaligned block at
 * the source's start unless it starts on a W-byte boundary, then blocks
 * aligned to W bytes from the boundary on (16-bit units at an odd address
 * never reach one: unaligned blocks straight after the first), 32 blocks a
 * step at 16 bytes (512 bytes) and 8 at 32 (256 bytes) while more than a
 * whole step is left, then one step of each smaller power of two down to
 * four blocks while more than it is left, and the 1 to 4 blocks left are
 * covered by the last four blocks of the source, unaligned, which may
 * overlap units already tested (none of them a hit). So a source of whole
 * steps on a boundary, 4 KiB at an aligned address say, is read once,
 * block by block, and a hit in its last four blocks is found without a
 * second read. A step only tells
 * whether it holds a hit, its compares combined in a tree and read in the
 * direction of the search; the block that holds it is found again out of
 * line, by halves, so the step keeps no compare live (with legacy SSE
 * encodings each block then costs a copy of the sought vector, one compare
 * with the block in memory and one OR). Backward is the mirror image, from
 * the end down.
 *
 * A source of one to four blocks is read as two or four blocks that start
 * at 0, one and two blocks in (clamped) and end at its end; one shorter than
 * a block goes to the next narrower width, and below 16 bytes it is read as
 * two overlapping 8-byte or 4-byte words (a plain loop below 4 bytes).
 * Every load lies inside the source.
 */
#ifndef QORCH_SEARCH_FIND_UNIT_H
#define QORCH_SEARCH_FIND_UNIT_H

#include "qorch.h"
#include "core/simd.h"
#include "core/unaligned.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// The lowest (backward: highest) set bit of a non-zero mask.
template <bool Forward>
inline int edgeBit(Qor32u m)
{
    return Forward ? lowestBit(m) : highestBit(m);
}

// The masks of two blocks b bytes apart (0 <= b <= W) as one mask of the
// bytes from the lower block's start: a byte in both sets its bit twice.
template <int W>
using PairMask = std::conditional_t<W == 16, Qor32u, uint64_t>;

template <int W>
inline PairMask<W> pairMask(typename Simd<W>::V lower, typename Simd<W>::V upper, unsigned b)
{
    return PairMask<W>{Simd<W>::mask(lower)} | PairMask<W>{Simd<W>::mask(upper)} << b;
}

// The lowest (backward: highest) set bit of a non-zero mask of 32 or 64
// bits.
template <bool Forward, typename M>
inline int edgeBitOf(M m)
{
    if constexpr (sizeof(M) == 8) return Forward ? lowestBit64(m) : highestBit64(m);
    else return edgeBit<Forward>(m);
}

template <int W, typename T, bool Aligned>
inline typename Simd<W>::V hits(const T* at, typename Simd<W>::V v)
{
    return equal<W, T>(Aligned ? Simd<W>::load(at) : Simd<W>::loadu(at), v);
}

// The compares of the K blocks from q combined in a tree, none of them kept.
// The blocks are read in the direction of the search (forward: from q up;
// backward: from the top down), so that the reads of a long source run one
// way, as the hardware prefetchers expect.
template <bool Forward, int K, typename T, int W, bool Aligned>
inline typename Simd<W>::V hitsIn(const T* q, typename Simd<W>::V v)
{
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));
    if constexpr (K == 1) {
        return hits<W, T, Aligned>(q, v);
    } else if constexpr (Forward) {
        const auto lower = hitsIn<Forward, K / 2, T, W, Aligned>(q, v);
        return Simd<W>::bitOr(lower, hitsIn<Forward, K / 2, T, W, Aligned>(q + K / 2 * U, v));
    } else {
        const auto upper = hitsIn<Forward, K / 2, T, W, Aligned>(q + K / 2 * U, v);
        return Simd<W>::bitOr(upper, hitsIn<Forward, K / 2, T, W, Aligned>(q, v));
    }
}

// Whether any of the K blocks from q holds the unit.
template <bool Forward, int K, typename T, int W, bool Aligned>
inline bool anyIn(const T* q, typename Simd<W>::V v)
{
    return Simd<W>::any(hitsIn<Forward, K, T, W, Aligned>(q, v));
}

// The first (backward: last) hit in four blocks at first, first + U, third
// and last, or -1. The blocks lie in order of their start, each starting at
// most a block after the one before (they may overlap), so they span at
// most four blocks from first. With 16-byte blocks on a 64-bit target their
// masks shifted to their offsets from first make one word, a mask of those
// bytes, which gives the answer without a branch per block; elsewhere the
// first block with a hit holds the first hit, and the last block the last.
template <bool Forward, typename T, int W>
[[gnu::always_inline]] inline Qor32s fourAt(const T* src, const T* first, const T* third, const T* last, typename Simd<W>::V v)
{
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));
    const auto e0 = hits<W, T, false>(first, v), e1 = hits<W, T, false>(first + U, v);
    const auto e2 = hits<W, T, false>(third, v), e3 = hits<W, T, false>(last, v);
    if constexpr (W == 16 && sizeof(void*) == 8) {
        auto bytesFrom = [](const T* from, const T* q) { return static_cast<unsigned>(q - from) * static_cast<unsigned>(sizeof(T)); };
        const uint64_t m = uint64_t{pairMask<W>(e0, e1, W)} | uint64_t{pairMask<W>(e2, e3, bytesFrom(third, last))}
                                                                  << bytesFrom(first, third);
        if (m == 0) return -1;
        return static_cast<Qor32s>(first - src) + unitOf<T>(edgeBitOf<Forward>(m));
    } else {
        using S = Simd<W>;
        if (!S::any(S::bitOr(S::bitOr(e0, e1), S::bitOr(e2, e3)))) return -1;
        auto hitIn = [&](const T* at, Qor32u m) { return static_cast<Qor32s>(at - src) + unitOf<T>(edgeBit<Forward>(m)); };
        if (Forward) {
            if (const Qor32u m = S::mask(e0)) return hitIn(first, m);
            if (const Qor32u m = S::mask(e1)) return hitIn(first + U, m);
            if (const Qor32u m = S::mask(e2)) return hitIn(third, m);
            return hitIn(last, S::mask(e3));
        }
        if (const Qor32u m = S::mask(e3)) return hitIn(last, m);
        if (const Qor32u m = S::mask(e2)) return hitIn(third, m);
        if (const Qor32u m = S::mask(e1)) return hitIn(first + U, m);
        return hitIn(first, S::mask(e0));
    }
}

// The first (backward: last) hit among the K blocks from q, which hold at
// least one: the half that holds it is found by halves, down to four
// blocks.
template <bool Forward, int K, typename T, int W>
inline Qor32s locateIn(const T* src, const T* q, typename Simd<W>::V v)
{
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));
    if constexpr (K == 4) {
        return fourAt<Forward, T, W>(src, q, q + 2 * U, q + 3 * U, v);
    } else {
        const T* const upper = q + K / 2 * U;
        if (Forward) {
            if (anyIn<Forward, K / 2, T, W, false>(q, v)) return locateIn<Forward, K / 2, T, W>(src, q, v);
            return locateIn<Forward, K / 2, T, W>(src, upper, v);
        }
        if (anyIn<Forward, K / 2, T, W, false>(upper, v)) return locateIn<Forward, K / 2, T, W>(src, upper, v);
        return locateIn<Forward, K / 2, T, W>(src, q, v);
    }
}

// The same out of line, so that the scan keeps nothing for it (it takes
// the unit, not its vector, so no caller needs a frame aligned for one).
template <bool Forward, int K, typename T, int W>
[[gnu::noinline]] Qor32s locate(const T* src, const T* q, T val)
{
    return locateIn<Forward, K, T, W>(src, q, splat<W>(val));
}

// Blocks a step of the main loop: 32 at 16 bytes (512 bytes), 8 at 32
// (256 bytes; the three-operand encodings need no copies, and longer steps
// gained nothing).
template <int W>
inline constexpr int kStepBlocks = W == 16 ? 32 : 8;

// More than four blocks, from p (forward) or down from p (backward), p on a
// W-byte boundary when Aligned.
template <bool Forward, typename T, int W, bool Aligned>
[[gnu::always_inline]] inline Qor32s blocks(const T* src, const T* p, const T* end, T val)
{
    const auto v = splat<W>(val);
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));  // units per block
    constexpr int K = kStepBlocks<W>;
    constexpr Qor32s kStep = K * U;                             // units per step
    if (Forward) {
        // p: the first unit not yet tested; [src, p) holds no hit. Whole
        // steps while more than a step is left, then a smaller step of each
        // size while more than it is left: what remains, 1 to 4 blocks, is
        // covered by the last four blocks. So a source of whole steps ends
        // with four blocks read once, and a hit in its last 64 bytes (or
        // 128) is found without a second read.
        const T* const stop = p + (static_cast<size_t>(end - p) - 1) / kStep * kStep;
        for (; p != stop; p += kStep) {
            if (anyIn<true, K, T, W, Aligned>(p, v)) return locate<true, K, T, W>(src, p, val);
        }
        if (K > 16 && end - p > 16 * U) {
            if (anyIn<true, 16, T, W, Aligned>(p, v)) return locate<true, 16, T, W>(src, p, val);
            p += 16 * U;
        }
        if (K > 8 && end - p > 8 * U) {
            if (anyIn<true, 8, T, W, Aligned>(p, v)) return locate<true, 8, T, W>(src, p, val);
            p += 8 * U;
        }
        if (end - p > 4 * U) {
            if (anyIn<true, 4, T, W, Aligned>(p, v)) return locate<true, 4, T, W>(src, p, val);
            p += 4 * U;
        }
        // The last four blocks (the source has more than four); those of
        // their units below p hold no hit, so their lowest hit is at p or
        // above.
        return fourAt<true, T, W>(src, end - 4 * U, end - 2 * U, end - U, v);
    }
    // Backward: p is one past the last unit not yet tested; [p, end) holds
    // no hit.
    const T* const stop = p - (static_cast<size_t>(p - src) - 1) / kStep * kStep;
    while (p != stop) {
        p -= kStep;
        if (anyIn<false, K, T, W, Aligned>(p, v)) return locate<false, K, T, W>(src, p, val);
    }
    if (K > 16 && p - src > 16 * U) {
        p -= 16 * U;
        if (anyIn<false, 16, T, W, Aligned>(p, v)) return locate<false, 16, T, W>(src, p, val);
    }
    if (K > 8 && p - src > 8 * U) {
        p -= 8 * U;
        if (anyIn<false, 8, T, W, Aligned>(p, v)) return locate<false, 8, T, W>(src, p, val);
    }
    if (p - src > 4 * U) {
        p -= 4 * U;
        if (anyIn<false, 4, T, W, Aligned>(p, v)) return locate<false, 4, T, W>(src, p, val);
    }
    // The first four blocks; those of their units from p on hold no hit.
    return fourAt<false, T, W>(src, src, src + 2 * U, src + 3 * U, v);
}

// Sources of 4 to 15 bytes (whole units): the first and the last 8 (or 4)
// bytes side by side in one 16-byte vector. Bit b of its mask stands for
// byte b when b is in the first half, else for byte nbytes - 16 + b (or
// nbytes - 8 + b); the overlap counts twice, which leaves the first and the
// last hit where they are.
template <bool Forward, typename T>
[[gnu::always_inline]] inline Qor32s shortFind(const T* src, Qor32s len, T val)
{
    const Qor8u* const s = reinterpret_cast<const Qor8u*>(src);
    const int nbytes = len * static_cast<int>(sizeof(T));
    if (nbytes < 4) return scalar<Forward>(src, len, val);
    int half;
    const __m128i x = qorsimd::headTail(s, nbytes, half);
    const Qor32u m = Simd<16>::mask(equal<16, T>(x, splat<16>(val))) & lowBits(2 * half);
    if (m == 0) return -1;
    return unitOf<T>(qorsimd::headTailByte(edgeBit<Forward>(m), half, nbytes));
}

// One to four blocks: at 0 and len - U, and for more than two blocks at U
// and min(2U, len - U) as well.
template <bool Forward, typename T, int W>
[[gnu::always_inline]] inline Qor32s few(const T* src, Qor32s len, T val)
{
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));
    const auto v = splat<W>(val);
    const T* const last = src + len - U;
    if (len <= 2 * U) {
        const auto m = pairMask<W>(hits<W, T, false>(src, v), hits<W, T, false>(last, v),
                                   static_cast<unsigned>(len - U) * static_cast<unsigned>(sizeof(T)));
        return m != 0 ? unitOf<T>(edgeBitOf<Forward>(m)) : -1;
    }
    const Qor32s third = len - U < 2 * U ? len - U : 2 * U;
    return fourAt<Forward, T, W>(src, src, src + third, last, v);
}

// Forward: the smallest i with src[i] == val; backward: the largest; or -1.
// All of it is inlined into the caller but the search again by halves of
// a step that holds a hit: a call to the block loop, its arguments and a
// second splat of the unit cost more than a 1 KiB search takes in the AVX2
// build.
template <bool Forward, typename T, int W>
[[gnu::always_inline]] inline Qor32s find(const T* src, Qor32s len, T val)
{
    using S = Simd<W>;
    constexpr Qor32s U = W / static_cast<Qor32s>(sizeof(T));
    if (len < U) [[unlikely]] {
        if constexpr (W > 16) return find<Forward, T, W / 2>(src, len, val);
        else return shortFind<Forward>(src, len, val);
    }
    // Laid out straight after the entry: the block loop is long, and a
    // short source would otherwise jump around it.
    if (len <= 4 * U) [[likely]] return few<Forward, T, W>(src, len, val);
    const T* const end = src + len;
    // A start (backward: an end) on a W-byte boundary needs no first block.
    if ((addressOf(Forward ? src : end) & (W - 1)) == 0) return blocks<Forward, T, W, true>(src, Forward ? src : end, end, val);
    const auto v = splat<W>(val);
    // The first (backward: last) U units, all inside the source.
    const T* const edge = Forward ? src : end - U;
    if (const Qor32u m = S::mask(hits<W, T, false>(edge, v)))
        return static_cast<Qor32s>(edge - src) + unitOf<T>(edgeBit<Forward>(m));
    if (sizeof(T) > 1 && (addressOf(src) & 1) != 0) {
        // Units at odd addresses never reach a boundary: unaligned blocks.
        return blocks<Forward, T, W, false>(src, Forward ? src + U : end - U, end, val);
    }
    // The boundary above the start (the lowest one at or above end - U)
    // lies inside the block just tested, a whole number of units away.
    const T* const p = Forward ? nextBoundary<W>(src) : reinterpret_cast<const T*>((addressOf(end) - 1) & ~static_cast<uintptr_t>(W - 1));
    return blocks<Forward, T, W, true>(src, p, end, val);
}

} // namespace ownfindunit

#endif /* QORCH_SEARCH_FIND_UNIT_H */
