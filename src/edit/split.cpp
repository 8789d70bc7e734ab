/*
 * split.cpp - splitting at a delimiter unit into caller-supplied slots:
 * qorsSplitC_8u_D2L, qorsSplitC_16u_D2L.
 *
 * A token is the run of units before the next delimiter (or before the end
 * of the source); it may be empty. An empty source gives no token, and a
 * delimiter as the last unit ends the split without an empty token after
 * it. Each token goes to the next slot: the slot's capacity on entry is
 * dstLenList[i]; a longer token is cut to it (warning qorStsTruncated) and
 * its rest passed over. When every slot is used and source units remain,
 * the warning is qorStsMoreTokens, which outranks qorStsTruncated.
 *
 * Each slot is checked when it is reached (null pointer, negative
 * capacity); a bad slot returns its error with the slots before it already
 * written and *numDst unchanged. Nothing is ever written past a slot's
 * capacity. The first 64 bytes of each token are searched in line, one
 * vector at a time (the last vector of the source taken from below the
 * cursor, so no load leaves the source), the rest of a longer token with
 * qorsFindC_8u/16u; tokens are copied with copyUnits (in line up to 128
 * bytes).
 */
#include "edit/width.h"

#include "core/simd.h"

namespace {

using qoredit::copyUnits;
using qorsimd::Native;

inline Qor32s findRest(const Qor8u* src, Qor32s len, Qor8u delim)
{
    Qor32s at = -1;
    (void)qorsFindC_8u(src, len, delim, &at);
    return at;
}

inline Qor32s findRest(const Qor16u* src, Qor32s len, Qor16u delim)
{
    Qor32s at = -1;
    (void)qorsFindC_16u(src, len, delim, &at);
    return at;
}

// Units of one vector, and the units searched in line before the rest of a
// token goes to the character search (most tokens, lines of text, end
// within them).
template <typename T>
constexpr Qor32s kVecUnits = Qor32s(Native::kBytes / sizeof(T));
template <typename T>
constexpr Qor32s kInlineUnits = Qor32s(64 / sizeof(T));

// The position of the first delimiter in cursor[0 .. remaining), or -1. The
// source starts at src, and cursor lies in it: a short rest is read
// as the source's last vector, from below the cursor when the source is
// long enough, so no load leaves the source.
template <typename T>
inline Qor32s findDelim(const T* src, const T* cursor, Qor32s remaining, T delim)
{
    constexpr Qor32s U = kVecUnits<T>;
    const auto needle = qorsimd::splat<Native::kBytes>(delim);
    Qor32s i = 0;
    for (; i < kInlineUnits<T> && remaining - i >= U; i += U) {
        const Qor32u m = Native::mask(qorsimd::equal<Native::kBytes, T>(Native::loadu(cursor + i), needle));
        if (m != 0) return i + qorsimd::lowestBit(m) / Qor32s(sizeof(T));
    }
    if (remaining - i >= U) {
        const Qor32s at = findRest(cursor + i, remaining - i, delim);
        return at < 0 ? -1 : i + at;
    }
    if (i == remaining) return -1;
    const T* const end = cursor + remaining;
    if (end - src >= U) {
        // the source's last vector, with the units before cursor + i dropped
        const T* const last = end - U;
        const Qor32s skip = Qor32s(cursor + i - last);
        const Qor32u m = Native::mask(qorsimd::equal<Native::kBytes, T>(Native::loadu(last), needle)) >>
                         (skip * Qor32s(sizeof(T)));
        return m != 0 ? i + qorsimd::lowestBit(m) / Qor32s(sizeof(T)) : -1;
    }
    for (; i < remaining; ++i) {
        if (qoredit::loadUnit(cursor + i) == delim) return i;
    }
    return -1;
}

template <typename T>
QorStatus split(const T* src, Qor32s srcLen, T delim, T* dstList[], Qor32s dstLenList[], Qor32s* numDst)
{
    if (src == nullptr || dstList == nullptr || dstLenList == nullptr || numDst == nullptr) return qorStsNullPtr;
    if (srcLen < 0) return qorStsLength;
    const Qor32s slots = *numDst;
    if (slots < 1) return qorStsSize;

    QorStatus pending = qorStsOk;
    const T* cursor = src;
    // Units not yet split; -1 after a last token that had no delimiter.
    Qor32s remaining = srcLen;
    Qor32s i = 0;
    while (i < slots) {
        if (remaining < 1) break;
        T* slot = dstList[i];
        const Qor32s capacity = dstLenList[i];
        if (slot == nullptr) return qorStsNullPtr;
        if (capacity < 0) return qorStsLength;
        Qor32s p = findDelim(src, cursor, remaining, delim);
        if (p < 0) p = remaining;
        if (capacity >= p) {
            dstLenList[i] = p;
            copyUnits(cursor, slot, p);
        } else {
            copyUnits(cursor, slot, capacity);
            pending = qorStsTruncated;
        }
        ++i;
        // Past the token and its delimiter. After the last token the cursor
        // may point one past the end; it is not used again then.
        remaining -= p;
        if (remaining > 0) {
            cursor += p + 1;
        }
        remaining -= 1;
    }
    *numDst = i;
    if (i == slots && remaining > 0) return qorStsMoreTokens;
    return pending;
}

} // namespace

QORCH_FUNC(QorStatus) qorsSplitC_8u_D2L(const Qor8u* src, Qor32s srcLen, Qor8u delim, Qor8u* dstList[], Qor32s dstLenList[], Qor32s* numDst)
{
    return split(src, srcLen, delim, dstList, dstLenList, numDst);
}

QORCH_FUNC(QorStatus) qorsSplitC_16u_D2L(const Qor16u* src, Qor32s srcLen, Qor16u delim, Qor16u* dstList[], Qor32s dstLenList[], Qor32s* numDst)
{
    return split(src, srcLen, delim, dstList, dstLenList, numDst);
}
