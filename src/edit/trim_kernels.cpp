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
 * set costs more than testing those few. So the first kProbe units at each
 * end are tested one at a time first, with no prepared set: a byte set of
 * up to 16 units (a 16-bit set of up to 8) is held in one register, loaded
 * by overlapping pieces inside the set, and a unit is compared with all of
 * it at once; a single unit is compared directly. Only a run of members
 * longer than the probe goes on to the prepared set, from where the probe
 * stopped.
 */
#include "edit/edit_kernels.h"
#include "edit/width.h"
#include "search/unit_set.h"

#include <cstring>
#include <optional>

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

// Units tested one at a time at each end before a prepared set is built.
constexpr Qor32s kProbe = 8;

template <typename T>
Qor32s skip(const T* src, Qor32s n, T c)
{
    const Qor32s probe = n < kProbe ? n : kProbe;
    for (Qor32s i = 0; i < probe; ++i) {
        if (loadUnit(src + i) != c) return i;
    }
    if (probe == n) return n;
    const qorset::UnitSet<T> set(&c, 1, n - probe);
    const Qor32s i = set.firstNotIn(src + probe, n - probe);
    return i < 0 ? n : probe + i;
}

template <typename T>
Qor32s skipRev(const T* src, Qor32s n, T c)
{
    const Qor32s probe = n < kProbe ? n : kProbe;
    for (Qor32s i = 1; i <= probe; ++i) {
        if (loadUnit(src + n - i) != c) return n - i + 1;
    }
    if (probe == n) return 0;
    const qorset::UnitSet<T> set(&c, 1, n - probe);
    return set.lastNotIn(src, n - probe) + 1;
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

inline bool probeHas(__m128i u, Qor8u x)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(u, _mm_set1_epi8(static_cast<char>(x)))) != 0;
}
inline bool probeHas(__m128i u, Qor16u x)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi16(u, _mm_set1_epi16(static_cast<short>(x)))) != 0;
}

template <typename T>
constexpr Qor32s kProbeSetMax = sizeof(T) == 1 ? 16 : 8;

// The untrimmed run under a set of 1 to kProbeSetMax units: up to kProbe
// units at each end tested against the register, then, only for a longer
// run of members, the prepared set from where the probe stopped.
template <typename T>
void spanProbe(const T* src, Qor32s n, const T* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    const __m128i u = probeRegister(set, setLen);
    std::optional<qorset::UnitSet<T>> prepared;
    auto preparedSet = [&]() -> const qorset::UnitSet<T>& {
        if (!prepared) prepared.emplace(set, setLen, n, true);
        return *prepared;
    };
    Qor32s b = 0, e = n;
    if (ends != ownTrimEnd) {
        const Qor32s probe = n < kProbe ? n : kProbe;
        while (b < probe && probeHas(u, loadUnit(src + b))) ++b;
        if (b == kProbe && b < n) {
            const Qor32s i = preparedSet().firstNotIn(src + b, n - b);
            b = i < 0 ? n : b + i;
        }
    }
    if (b < n && ends != ownTrimStart) {
        // The unit at b is kept (or b is 0), so the backward scan stops at
        // b at the lowest for the both-ends form.
        const Qor32s probe = e - b < kProbe ? e - b : kProbe;
        const Qor32s stop = e - probe;
        while (e > stop && probeHas(u, loadUnit(src + e - 1))) --e;
        if (e == stop && e > b) e = b + preparedSet().lastNotIn(src + b, e - b) + 1;
    }
    if (e <= b) {
        *start = 0;
        *len = 0;
        return;
    }
    *start = b;
    *len = e - b;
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
