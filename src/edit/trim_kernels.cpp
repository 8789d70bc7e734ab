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
 */
#include "edit/edit_kernels.h"
#include "edit/width.h"
#include "search/unit_set.h"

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

template <typename T>
Qor32s skip(const T* src, Qor32s n, T c)
{
    const qorset::UnitSet<T> set(&c, 1, n);
    const Qor32s i = set.firstNotIn(src, n);
    return i < 0 ? n : i;
}

template <typename T>
Qor32s skipRev(const T* src, Qor32s n, T c)
{
    const qorset::UnitSet<T> set(&c, 1, n);
    return set.lastNotIn(src, n) + 1;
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
    spanOf(src, n, qorset::UnitSet<Qor8u>(set, setLen, n), ends, start, len);
}

void ownTrimCAny_16u_sse2(const Qor16u* src, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    if (setLen < 1) {
        *start = 0;
        *len = n;
        return;
    }
    spanOf(src, n, qorset::UnitSet<Qor16u>(set, setLen, n, true), ends, start, len);
}
