/*
 * trim_kernels.cpp - the scans of trimming: ownSkipC_8u/16u and
 * ownSkipRevC_8u/16u (one unit), ownTrimCAny_8u/16u (a set), each as a
 * vector kernel beside its scalar twin.
 *
 * The set, or the one unit, is prepared once as a unit set (search/
 * unit_set.h), which tests a block of the build's vector width at a time
 * for membership; the scans stop at the first block that holds a unit that
 * is not trimmed. Loads are unaligned, so a 16-bit string at an odd address
 * is scanned at the same speed as at an even one; a source shorter than one
 * block is scanned unit by unit. Which test the set picks changes the speed
 * only: every one gives the plain result "the unit equals some unit of the
 * set".
 *
 * Trimming usually stops after a few units at each end, and preparing a
 * set costs more than testing those few. So a byte set of up to 16 units
 * (a 16-bit set of up to 8) is first held in one register, loaded by
 * overlapping pieces inside the set, and the 16 bytes at each end of the
 * source (all of a shorter source, gathered into one register) are tested
 * against it at once: by broadcast compares for a few units, and for more
 * by the string-compare instruction in the AVX2 build, then the next
 * blocks up to 64 bytes in. Only a run of members longer than that goes on
 * to the prepared set, from where the register test stopped.
 */
#include "edit/edit_kernels.h"
#include "edit/width.h"
#include "search/unit_set.h"

#include <cstring>
#include <utility>

namespace {

using qoredit::loadUnit;

// The untrimmed run of src under a prepared set: both scans, the backward
// one stopping at the first kept unit.
template <typename T>
void spanOf(const T* src, Qor32s n, const qorset::UnitSet<T>& set, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    Qor32s b = 0, e = n;
    if (ends != ownTrimEnd) {
        const Qor32s i = set.firstNotIn(src, n);
        b = i < 0 ? n : i;
    }
    if (b < n && ends != ownTrimStart) {
        // The unit at b is kept (or b is 0), so the backward scan stops at
        // b at the lowest for the both-ends form.
        e = b + set.lastNotIn(src + b, n - b) + 1;
    }
    if (e <= b) {
        *start = 0;
        *len = 0;
        return;
    }
    *start = b;
    *len = e - b;
}

// ---- sets held in one register

// Bytes: up to 16 units, through the set-search register load (two loads
// that overlap inside the set; a repeated unit changes no set).
inline __m128i probeRegister(const Qor8u* set, Qor32s setLen)
{
    if (setLen == 1) return _mm_set1_epi8(static_cast<char>(set[0]));
    return qorset::setRegister(set, setLen);
}

// 16-bit units: up to 8, by two loads of 4, 2 or 1 units that overlap
// inside the set (which may be at an odd address).
inline __m128i probeRegister(const Qor16u* set, Qor32s setLen)
{
    const auto* b = reinterpret_cast<const Qor8u*>(set);
    if (setLen >= 4) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 2 * (setLen - 4))));
    }
    if (setLen >= 2) {
        Qor32u x, y;
        std::memcpy(&x, b, 4);
        std::memcpy(&y, b + 2 * (setLen - 2), 4);
        return _mm_set_epi32(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x), static_cast<int>(y));
    }
    return _mm_set1_epi16(static_cast<short>(loadUnit(set)));
}

// How far in from either end blocks are tested against the register
// before a run of members goes on with the prepared set, in bytes.
constexpr Qor32s kRegisterReach = 64;

template <typename T>
constexpr Qor32s kProbeSetMax = sizeof(T) == 1 ? 16 : 8;

// The lanes of the set register worth comparing: the register form of a
// set of 1 to kProbeSetMax units holds every unit within its first K
// lanes (the rest repeat them).
template <typename T>
inline int probeLanes(Qor32s setLen)
{
    if (setLen == 1) return 1;
    if (setLen <= 3) return 4;
    if (sizeof(T) == 2 || setLen >= 8) return 16 / static_cast<int>(sizeof(T));
    return 8;
}

// Lane J of u in every lane.
template <typename T, int J>
inline __m128i laneOf(__m128i u)
{
    if constexpr (sizeof(T) == 1) return _mm_shuffle_epi8(u, _mm_set1_epi8(static_cast<char>(J)));
    else return _mm_shuffle_epi8(u, _mm_set1_epi16(static_cast<short>((2 * J + 1) << 8 | 2 * J)));
}

template <typename T>
inline __m128i equalUnits(__m128i a, __m128i b)
{
    if constexpr (sizeof(T) == 1) return _mm_cmpeq_epi8(a, b);
    else return _mm_cmpeq_epi16(a, b);
}

// The bytes of x that belong to member units, one bit a byte, from the
// first K lanes of the set register compared by broadcast.
template <typename T, int K>
inline Qor32u hitsBroadcast(__m128i u, __m128i x)
{
    __m128i m = equalUnits<T>(x, laneOf<T, 0>(u));
    [&]<int... J>(std::integer_sequence<int, J...>) {
        ((m = _mm_or_si128(m, equalUnits<T>(x, laneOf<T, J + 1>(u)))), ...);
    }(std::make_integer_sequence<int, K - 1>{});
    return static_cast<Qor32u>(_mm_movemask_epi8(m));
}

template <typename T>
inline Qor32u hits(__m128i u, int lanes, __m128i x)
{
    if (lanes == 1) return hitsBroadcast<T, 1>(u, x);
    if (lanes == 4) return hitsBroadcast<T, 4>(u, x);
#if defined(__SSE4_2__)
    // The string-compare instruction tests every lane of the register at
    // once (explicit lengths: zero units count as units).
    constexpr int kMode = (sizeof(T) == 1 ? _SIDD_UBYTE_OPS : _SIDD_UWORD_OPS) | _SIDD_CMP_EQUAL_ANY | _SIDD_UNIT_MASK;
    constexpr int kLanes = 16 / static_cast<int>(sizeof(T));
    return static_cast<Qor32u>(_mm_movemask_epi8(_mm_cmpestrm(u, kLanes, x, kLanes, kMode)));
#else
    if (sizeof(T) == 2 || lanes == 8) return hitsBroadcast<T, 8>(u, x);
    return hitsBroadcast<T, 16>(u, x);
#endif
}

// The untrimmed run under a set of 1 to kProbeSetMax units held in one
// register: the 16 bytes at each end of the subject (all of a shorter one)
// are tested at once, with no prepared set; only a run of members longer
// than that goes on with the prepared set.
template <typename T>
void spanProbe(const T* src, Qor32s n, const T* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    const __m128i u = probeRegister(set, setLen);
    const int lanes = probeLanes<T>(setLen);
    const auto* p = reinterpret_cast<const Qor8u*>(src);
    const Qor32s nb = n * static_cast<Qor32s>(sizeof(T));
    Qor32s b = 0, e = n;
    if (n == 0) {
        *start = 0;
        *len = 0;
        return;
    }
    if (nb < 16) {
        int h;
        const __m128i x = qorsimd::headTail(p, nb, h);
        const Qor32u keep = ~hits<T>(u, lanes, x) & ((1u << (2 * h)) - 1);
        if (keep == 0) {
            *start = 0;
            *len = 0;
            return;
        }
        const Qor32s lo = qorsimd::lowestBit(keep), hi = qorsimd::highestBit(keep);
        if (ends != ownTrimEnd) b = qorsimd::headTailByte(lo, h, nb) / static_cast<Qor32s>(sizeof(T));
        if (ends != ownTrimStart) e = qorsimd::headTailByte(hi, h, nb) / static_cast<Qor32s>(sizeof(T)) + 1;
        *start = b;
        *len = e - b;
        return;
    }
    constexpr Qor32s sz = static_cast<Qor32s>(sizeof(T));
    auto keepAt = [&](Qor32s off) {
        return ~hits<T>(u, lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + off))) & 0xFFFFu;
    };
    const Qor32u keepHead = keepAt(0);
    const Qor32u keepTail = keepAt(nb - 16);
    if (ends != ownTrimEnd) {
        if (keepHead != 0) {
            b = qorsimd::lowestBit(keepHead) / sz;
        } else {
            // Further blocks against the register up to kRegisterReach
            // bytes in; the tail block covers what is left short of it.
            Qor32s off = 16;
            Qor32u keep = 0;
            for (; off < kRegisterReach && off < nb - 16; off += 16) {
                if ((keep = keepAt(off)) != 0) break;
            }
            if (keep != 0) {
                b = (off + qorsimd::lowestBit(keep)) / sz;
            } else if (off >= nb - 16) {
                b = keepTail != 0 ? (nb - 16 + qorsimd::lowestBit(keepTail)) / sz : n;
            } else {
                const qorset::UnitSet<T> prepared(set, setLen, n - off / sz, true);
                const Qor32s i = prepared.firstNotIn(src + off / sz, n - off / sz);
                b = i < 0 ? n : off / sz + i;
            }
        }
    }
    if (b < n && ends != ownTrimStart) {
        if (keepTail != 0) {
            e = (nb - 16 + qorsimd::highestBit(keepTail)) / sz + 1;
        } else {
            // Every byte from end on is a member. The unit at b is kept (or
            // b is 0), so the scan stops at b at the lowest for the
            // both-ends form.
            Qor32s end = nb - 16;
            Qor32u keep = 0;
            for (; end > nb - kRegisterReach && end > 16; end -= 16) {
                if ((keep = keepAt(end - 16)) != 0) break;
            }
            if (keep != 0) {
                e = (end - 16 + qorsimd::highestBit(keep)) / sz + 1;
            } else if (end <= 16) {
                e = keepHead != 0 ? qorsimd::highestBit(keepHead) / sz + 1 : 0;
            } else {
                const qorset::UnitSet<T> prepared(set, setLen, end / sz - b, true);
                e = b + prepared.lastNotIn(src + b, end / sz - b) + 1;
            }
        }
    }
    if (e <= b) {
        *start = 0;
        *len = 0;
        return;
    }
    *start = b;
    *len = e - b;
}

template <typename T>
Qor32s skip(const T* src, Qor32s n, T c)
{
    Qor32s b = 0, len = 0;
    spanProbe(src, n, &c, 1, ownTrimStart, &b, &len);
    return len == 0 ? n : b;
}

template <typename T>
Qor32s skipRev(const T* src, Qor32s n, T c)
{
    Qor32s b = 0, len = 0;
    spanProbe(src, n, &c, 1, ownTrimEnd, &b, &len);
    return len;
}

// ---- scalar twins: the plain rule

template <typename T>
bool inSet(T x, const T* set, Qor32s setLen)
{
    for (Qor32s j = 0; j < setLen; ++j) {
        if (loadUnit(set + j) == x) return true;
    }
    return false;
}

template <typename T>
void spanScalar(const T* src, Qor32s n, const T* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    Qor32s b = 0, e = n;
    if (ends != ownTrimEnd) {
        while (b < e && inSet(loadUnit(src + b), set, setLen)) ++b;
    }
    if (ends != ownTrimStart) {
        while (e > b && inSet(loadUnit(src + e - 1), set, setLen)) --e;
    }
    *start = e > b ? b : 0;
    *len = e - b;
}

template <typename T>
Qor32s skipScalar(const T* src, Qor32s n, T c)
{
    Qor32s i = 0;
    while (i < n && loadUnit(src + i) == c) ++i;
    return i;
}

template <typename T>
Qor32s skipRevScalar(const T* src, Qor32s n, T c)
{
    Qor32s e = n;
    while (e > 0 && loadUnit(src + e - 1) == c) --e;
    return e;
}

} // namespace

// ---- one unit

Qor32s ownSkipC_8u_scalar(const Qor8u* src, Qor32s n, Qor8u c) { return skipScalar(src, n, c); }
Qor32s ownSkipRevC_8u_scalar(const Qor8u* src, Qor32s n, Qor8u c) { return skipRevScalar(src, n, c); }
Qor32s ownSkipC_16u_scalar(const Qor16u* src, Qor32s n, Qor16u c) { return skipScalar(src, n, c); }
Qor32s ownSkipRevC_16u_scalar(const Qor16u* src, Qor32s n, Qor16u c) { return skipRevScalar(src, n, c); }

Qor32s ownSkipC_8u_sse2(const Qor8u* src, Qor32s n, Qor8u c) { return skip(src, n, c); }
Qor32s ownSkipRevC_8u_sse2(const Qor8u* src, Qor32s n, Qor8u c) { return skipRev(src, n, c); }
Qor32s ownSkipC_16u_sse2(const Qor16u* src, Qor32s n, Qor16u c) { return skip(src, n, c); }
Qor32s ownSkipRevC_16u_sse2(const Qor16u* src, Qor32s n, Qor16u c) { return skipRev(src, n, c); }

// ---- sets

void ownTrimCAny_8u_scalar(const Qor8u* src, Qor32s n, const Qor8u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    spanScalar(src, n, set, setLen, ends, start, len);
}

void ownTrimCAny_16u_scalar(const Qor16u* src, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    spanScalar(src, n, set, setLen, ends, start, len);
}

void ownTrimCAny_8u_sse2(const Qor8u* src, Qor32s n, const Qor8u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    if (setLen < 1) {
        *start = 0;
        *len = n;
        return;
    }
    if (setLen <= kProbeSetMax<Qor8u>) {
        spanProbe(src, n, set, setLen, ends, start, len);
        return;
    }
    spanOf(src, n, qorset::UnitSet<Qor8u>(set, setLen, n), ends, start, len);
}

void ownTrimCAny_16u_sse2(const Qor16u* src, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    if (setLen < 1) {
        *start = 0;
        *len = n;
        return;
    }
    if (setLen <= kProbeSetMax<Qor16u>) {
        spanProbe(src, n, set, setLen, ends, start, len);
        return;
    }
    spanOf(src, n, qorset::UnitSet<Qor16u>(set, setLen, n, true), ends, start, len);
}
