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
 * capacity. Delimiters are found with qorsFindC_8u/16u, tokens copied with
 * the block copy.
 */
#include "edit/width.h"

namespace {

using qoredit::copyUnits;

inline Qor32s findDelim(const Qor8u* src, Qor32s len, Qor8u delim)
{
    Qor32s at = -1;
    (void)qorsFindC_8u(src, len, delim, &at);
    return at;
}

inline Qor32s findDelim(const Qor16u* src, Qor32s len, Qor16u delim)
{
    Qor32s at = -1;
    (void)qorsFindC_16u(src, len, delim, &at);
    return at;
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
        Qor32s p = findDelim(cursor, remaining, delim);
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
