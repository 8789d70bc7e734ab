/*
 * find_c.cpp - forward search for one code unit: qorsFindC_8u, qorsFindC_16u,
 * qorsFindC_Z_8u, qorsFindC_Z_16u, and the kernels ownFindC_8u_sse2 and
 * ownFindC_16u_sse2 with their scalar twins.
 *
 * The 8-bit kernel compares the first 16 bytes unaligned, then continues from
 * the next 16-byte boundary with aligned 128, 64 and 16-byte blocks; the
 * 16-bit kernel does the same with 8-unit and 32-unit blocks (unaligned
 * throughout when the source sits at an odd address). A remainder shorter
 * than a block is covered by one last block ending at the source's end,
 * which overlaps units already tested (none of them a hit). Sources shorter
 * than one block go to the scalar twin. Every load lies inside the source.
 */
#include "search/find_c.h"
#include "search/simd_bits.h"
#include "core/internal.h"

#include <cstddef>
#include <cstdint>

using namespace ownsimd;

Qor32s ownFindC_8u_scalar(const Qor8u* src, Qor32s len, Qor8u val)
{
    for (Qor32s i = 0; i < len; ++i) {
        if (src[i] == val) return i;
    }
    return -1;
}

Qor32s ownFindC_16u_scalar(const Qor16u* src, Qor32s len, Qor16u val)
{
    for (Qor32s i = 0; i < len; ++i) {
        if (unitAt(src, i) == val) return i;
    }
    return -1;
}

Qor32s ownFindC_8u_sse2(const Qor8u* src, Qor32s len, Qor8u val)
{
    if (len < 16) return ownFindC_8u_scalar(src, len, val);
    const Qor8u* const end = src + len;
    const __m128i v = _mm_set1_epi8(static_cast<char>(val));
    // The first 16 bytes: len >= 16, so all of them are in the source.
    if (const unsigned m = mask8(_mm_cmpeq_epi8(loadu(src), v))) return lowestBit(m);
    // From the next boundary on, aligned blocks wholly below end; the bytes
    // between src + 16 and that boundary were in the first block.
    const Qor8u* p = nextBoundary(src);
    // 128 bytes a step (two 64-byte blocks joined into one test), while the
    // step lies wholly below end.
    while (end - p >= 128) {
        const __m128i a = _mm_cmpeq_epi8(loada(p), v), b = _mm_cmpeq_epi8(loada(p + 16), v);
        const __m128i c = _mm_cmpeq_epi8(loada(p + 32), v), d = _mm_cmpeq_epi8(loada(p + 48), v);
        const __m128i e = _mm_cmpeq_epi8(loada(p + 64), v), f = _mm_cmpeq_epi8(loada(p + 80), v);
        const __m128i g = _mm_cmpeq_epi8(loada(p + 96), v), h = _mm_cmpeq_epi8(loada(p + 112), v);
        const __m128i lo = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        const __m128i hi = _mm_or_si128(_mm_or_si128(e, f), _mm_or_si128(g, h));
        if (mask8(_mm_or_si128(lo, hi))) break;  // the 64-byte blocks below say where
        p += 128;
    }
    while (end - p >= 64) {
        const __m128i a = _mm_cmpeq_epi8(loada(p), v);
        const __m128i b = _mm_cmpeq_epi8(loada(p + 16), v);
        const __m128i c = _mm_cmpeq_epi8(loada(p + 32), v);
        const __m128i d = _mm_cmpeq_epi8(loada(p + 48), v);
        if (mask8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            const Qor32s at = static_cast<Qor32s>(p - src);
            if (const unsigned m = mask8(a)) return at + lowestBit(m);
            if (const unsigned m = mask8(b)) return at + 16 + lowestBit(m);
            if (const unsigned m = mask8(c)) return at + 32 + lowestBit(m);
            return at + 48 + lowestBit(mask8(d));
        }
        p += 64;
    }
    while (end - p >= 16) {  // p + 16 <= end
        if (const unsigned m = mask8(_mm_cmpeq_epi8(loada(p), v))) return static_cast<Qor32s>(p - src) + lowestBit(m);
        p += 16;
    }
    if (p == end) return -1;
    // Fewer than 16 bytes left: the block of the last 16 source bytes. The
    // bytes in it below p hold no hit, so its lowest hit is at p or above.
    if (const unsigned m = mask8(_mm_cmpeq_epi8(loadu(end - 16), v))) return static_cast<Qor32s>(end - 16 - src) + lowestBit(m);
    return -1;
}

namespace {

template <bool Aligned>
inline __m128i load16u(const Qor16u* p)
{
    return Aligned ? loada(p) : loadu(p);
}

// 32-unit and then 8-unit blocks from p (aligned to 16 bytes when Aligned),
// each wholly below end; the rest by the scalar twin.
template <bool Aligned>
Qor32s findC16Blocks(const Qor16u* src, const Qor16u* p, const Qor16u* end, __m128i v)
{
    while (end - p >= 32) {
        const __m128i a = _mm_cmpeq_epi16(load16u<Aligned>(p), v);
        const __m128i b = _mm_cmpeq_epi16(load16u<Aligned>(p + 8), v);
        const __m128i c = _mm_cmpeq_epi16(load16u<Aligned>(p + 16), v);
        const __m128i d = _mm_cmpeq_epi16(load16u<Aligned>(p + 24), v);
        if (mask8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            const Qor32s at = static_cast<Qor32s>(p - src);
            if (const unsigned m = mask8(a)) return at + lowestBit(m) / 2;
            if (const unsigned m = mask8(b)) return at + 8 + lowestBit(m) / 2;
            if (const unsigned m = mask8(c)) return at + 16 + lowestBit(m) / 2;
            return at + 24 + lowestBit(mask8(d)) / 2;
        }
        p += 32;
    }
    while (end - p >= 8) {
        if (const unsigned m = mask8(_mm_cmpeq_epi16(load16u<Aligned>(p), v)))
            return static_cast<Qor32s>(p - src) + lowestBit(m) / 2;
        p += 8;
    }
    if (p == end) return -1;
    // Fewer than 8 units left: the block of the last 8 source units (the
    // source has at least 8); those in it below p hold no hit.
    if (const unsigned m = mask8(_mm_cmpeq_epi16(loadu(end - 8), v))) return static_cast<Qor32s>(end - 8 - src) + lowestBit(m) / 2;
    return -1;
}

} // namespace

Qor32s ownFindC_16u_sse2(const Qor16u* src, Qor32s len, Qor16u val)
{
    if (len < 8) return ownFindC_16u_scalar(src, len, val);
    const Qor16u* const end = src + len;
    const __m128i v = _mm_set1_epi16(static_cast<short>(val));
    // The first 8 units: len >= 8, so all of them are in the source.
    if (const unsigned m = mask8(_mm_cmpeq_epi16(loadu(src), v))) return lowestBit(m) / 2;
    if (addr(src) & 1) {
        // Units at odd addresses never reach a 16-byte boundary: unaligned
        // blocks straight after the first one.
        return findC16Blocks<false>(src, src + 8, end, v);
    }
    // An even address: the next boundary is a whole number of units away
    // and at most 8 units on, inside the first block.
    const Qor16u* p = nextBoundary(src);
    return findC16Blocks<true>(src, p, end, v);
}

// ---- Exported entry points ----------------------------------------------

namespace {

// Units before the first zero unit, as a length (a longer string is
// searched over its first 2^31 - 1 units).
template <typename T>
Qor32s zeroTerminatedLength(const T* s)
{
    size_t n = 0;
    while (n < static_cast<size_t>(INT32_MAX) && unitAt(s, static_cast<ptrdiff_t>(n)) != 0) ++n;
    return static_cast<Qor32s>(n);
}

} // namespace

QORCH_FUNC(QorStatus) qorsFindC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = ownFindC_8u_sse2(src, len, valFind);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsFindC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = ownFindC_16u_sse2(src, len, valFind);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsFindC_Z_8u(const Qor8u* src, Qor8u valFind, Qor32s* pIndex)
{
    if (src == nullptr) return qorStsNullPtr;
    return qorsFindC_8u(src, zeroTerminatedLength(src), valFind, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindC_Z_16u(const Qor16u* src, Qor16u valFind, Qor32s* pIndex)
{
    if (src == nullptr) return qorStsNullPtr;
    return qorsFindC_16u(src, zeroTerminatedLength(src), valFind, pIndex);
}
