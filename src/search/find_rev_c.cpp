/*
 * find_rev_c.cpp - reverse search for one code unit: qorsFindRevC_8u,
 * qorsFindRevC_16u, and the kernels ownFindRevC_8u_sse2 and
 * ownFindRevC_16u_sse2 with their scalar twins.
 *
 * The mirror image of find_c.cpp: one unaligned block ending at the last
 * unit (8-bit: only when the end is not 16-byte aligned), then aligned
 * blocks downward from the boundary below the end (128, 64 and 16 bytes;
 * 16-bit: 32-unit and 8-unit, unaligned at odd addresses), tested from the
 * highest address down; the units below the last whole block are covered by
 * one block starting at the source's start. Sources shorter than one block
 * go to the scalar twin. Every load lies inside the source.
 */
#include "search/find_c.h"
#include "search/simd_bits.h"
#include "core/internal.h"

using namespace ownsimd;

Qor32s ownFindRevC_8u_scalar(const Qor8u* src, Qor32s len, Qor8u val)
{
    for (Qor32s i = len - 1; i >= 0; --i) {
        if (src[i] == val) return i;
    }
    return -1;
}

Qor32s ownFindRevC_16u_scalar(const Qor16u* src, Qor32s len, Qor16u val)
{
    for (Qor32s i = len - 1; i >= 0; --i) {
        if (unitAt(src, i) == val) return i;
    }
    return -1;
}

Qor32s ownFindRevC_8u_sse2(const Qor8u* src, Qor32s len, Qor8u val)
{
    if (len < 16) return ownFindRevC_8u_scalar(src, len, val);
    const Qor8u* const end = src + len;
    const __m128i v = _mm_set1_epi8(static_cast<char>(val));
    const Qor8u* q = boundaryBelow(end);
    if (q != end) {
        // The last 16 bytes: len >= 16, so all of them are in the source;
        // those between q and end - 16 are in this block as well.
        if (const unsigned m = mask8(_mm_cmpeq_epi8(loadu(end - 16), v)))
            return static_cast<Qor32s>(end - 16 - src) + highestBit(m);
    }
    // Aligned blocks [q - 128, q) (two 64-byte blocks joined into one
    // test), [q - 64, q) and [q - 16, q), wholly at or above src.
    while (q - src >= 128) {
        const __m128i a = _mm_cmpeq_epi8(loada(q - 128), v), b = _mm_cmpeq_epi8(loada(q - 112), v);
        const __m128i c = _mm_cmpeq_epi8(loada(q - 96), v), d = _mm_cmpeq_epi8(loada(q - 80), v);
        const __m128i e = _mm_cmpeq_epi8(loada(q - 64), v), f = _mm_cmpeq_epi8(loada(q - 48), v);
        const __m128i g = _mm_cmpeq_epi8(loada(q - 32), v), h = _mm_cmpeq_epi8(loada(q - 16), v);
        const __m128i lo = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        const __m128i hi = _mm_or_si128(_mm_or_si128(e, f), _mm_or_si128(g, h));
        if (mask8(_mm_or_si128(lo, hi))) break;  // the 64-byte blocks below say where
        q -= 128;
    }
    while (q - src >= 64) {
        const __m128i a = _mm_cmpeq_epi8(loada(q - 64), v);
        const __m128i b = _mm_cmpeq_epi8(loada(q - 48), v);
        const __m128i c = _mm_cmpeq_epi8(loada(q - 32), v);
        const __m128i d = _mm_cmpeq_epi8(loada(q - 16), v);
        if (mask8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            const Qor32s at = static_cast<Qor32s>(q - 64 - src);
            if (const unsigned m = mask8(d)) return at + 48 + highestBit(m);
            if (const unsigned m = mask8(c)) return at + 32 + highestBit(m);
            if (const unsigned m = mask8(b)) return at + 16 + highestBit(m);
            return at + highestBit(mask8(a));
        }
        q -= 64;
    }
    while (q - src >= 16) {
        q -= 16;
        if (const unsigned m = mask8(_mm_cmpeq_epi8(loada(q), v))) return static_cast<Qor32s>(q - src) + highestBit(m);
    }
    if (q == src) return -1;
    // Fewer than 16 bytes left: the block of the first 16 source bytes; the
    // bytes in it from q on hold no hit, so its highest hit is below q.
    if (const unsigned m = mask8(_mm_cmpeq_epi8(loadu(src), v))) return highestBit(m);
    return -1;
}

namespace {

template <bool Aligned>
inline __m128i load16u(const Qor16u* p)
{
    return Aligned ? loada(p) : loadu(p);
}

// 32-unit and then 8-unit blocks ending at q and going down (aligned to 16
// bytes when Aligned), each wholly at or above src; the rest by the twin.
template <bool Aligned>
Qor32s findRevC16Blocks(const Qor16u* src, const Qor16u* q, __m128i v)
{
    while (q - src >= 32) {
        const __m128i a = _mm_cmpeq_epi16(load16u<Aligned>(q - 32), v);
        const __m128i b = _mm_cmpeq_epi16(load16u<Aligned>(q - 24), v);
        const __m128i c = _mm_cmpeq_epi16(load16u<Aligned>(q - 16), v);
        const __m128i d = _mm_cmpeq_epi16(load16u<Aligned>(q - 8), v);
        if (mask8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            const Qor32s at = static_cast<Qor32s>(q - 32 - src);
            if (const unsigned m = mask8(d)) return at + 24 + highestBit(m) / 2;
            if (const unsigned m = mask8(c)) return at + 16 + highestBit(m) / 2;
            if (const unsigned m = mask8(b)) return at + 8 + highestBit(m) / 2;
            return at + highestBit(mask8(a)) / 2;
        }
        q -= 32;
    }
    while (q - src >= 8) {
        q -= 8;
        if (const unsigned m = mask8(_mm_cmpeq_epi16(load16u<Aligned>(q), v)))
            return static_cast<Qor32s>(q - src) + highestBit(m) / 2;
    }
    if (q == src) return -1;
    // Fewer than 8 units left: the block of the first 8 source units (the
    // source has at least 8); those in it from q on hold no hit.
    if (const unsigned m = mask8(_mm_cmpeq_epi16(loadu(src), v))) return highestBit(m) / 2;
    return -1;
}

} // namespace

Qor32s ownFindRevC_16u_sse2(const Qor16u* src, Qor32s len, Qor16u val)
{
    if (len < 8) return ownFindRevC_16u_scalar(src, len, val);
    const Qor16u* const end = src + len;
    const __m128i v = _mm_set1_epi16(static_cast<short>(val));
    // The last 8 units: len >= 8, so all of them are in the source.
    if (const unsigned m = mask8(_mm_cmpeq_epi16(loadu(end - 8), v)))
        return static_cast<Qor32s>(end - 8 - src) + highestBit(m) / 2;
    if (addr(end) & 1) return findRevC16Blocks<false>(src, end - 8, v);
    // An even end: the boundary below end - 1 unit is a whole number of units
    // down and within the last block.
    return findRevC16Blocks<true>(src, boundaryBelow(end - 1), v);
}

// ---- Exported entry points ----------------------------------------------

QORCH_FUNC(QorStatus) qorsFindRevC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = ownFindRevC_8u_sse2(src, len, valFind);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsFindRevC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = ownFindRevC_16u_sse2(src, len, valFind);
    return qorStsOk;
}
