/*
 * insert_remove.cpp - insertion of a string at a position and removal of a
 * run of units, out of place and in place: qorsInsert_8u, qorsInsert_16u,
 * qorsInsert_8u_I, qorsInsert_16u_I, qorsRemove_8u, qorsRemove_16u,
 * qorsRemove_8u_I, qorsRemove_16u_I.
 *
 * Checks: pointers, then lengths and the position. The bound
 * startIndex + len is formed in 64 bits, so no pair of large values wraps
 * past it; a negative source length fails that same bound. An in-place
 * insertion whose result would be longer than a Qor32s can count is
 * refused with qorStsLength, since its length could not be reported.
 * Nothing is written, and no length changed, unless every check passes.
 */
#include "edit/width.h"

#include <cstdint>

namespace {

using qoredit::copyUnits;
using qoredit::moveUnits;

// startIndex + len > limit, for startIndex and len already known to be >= 0.
inline bool runPastEnd(Qor32s startIndex, Qor32s len, Qor32s limit)
{
    return static_cast<int64_t>(startIndex) + len > limit;
}

template <typename T>
QorStatus insertOut(const T* src, Qor32s srcLen, const T* insert, Qor32s insertLen, T* dst, Qor32s startIndex)
{
    if (src == nullptr || insert == nullptr || dst == nullptr) return qorStsNullPtr;
    if (srcLen < 0 || insertLen < 0 || startIndex < 0 || startIndex > srcLen) return qorStsLength;
    copyUnits(src, dst, startIndex);
    moveUnits(src + startIndex, dst + startIndex + insertLen, srcLen - startIndex);
    copyUnits(insert, dst + startIndex, insertLen);
    return qorStsOk;
}

template <typename T>
QorStatus insertInPlace(const T* insert, Qor32s insertLen, T* srcDst, Qor32s* srcDstLen, Qor32s startIndex)
{
    if (insert == nullptr || srcDst == nullptr || srcDstLen == nullptr) return qorStsNullPtr;
    if (insertLen < 0) return qorStsLength;
    const Qor32s curLen = *srcDstLen;
    if (curLen < 0 || startIndex < 0 || startIndex > curLen) return qorStsLength;
    if (runPastEnd(curLen, insertLen, INT32_MAX)) return qorStsLength;
    if (insertLen == 0) return qorStsOk;
    moveUnits(srcDst + startIndex, srcDst + startIndex + insertLen, curLen - startIndex);
    copyUnits(insert, srcDst + startIndex, insertLen);
    *srcDstLen = curLen + insertLen;
    return qorStsOk;
}

template <typename T>
QorStatus removeOut(const T* src, Qor32s srcLen, T* dst, Qor32s startIndex, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 0 || startIndex < 0 || runPastEnd(startIndex, len, srcLen)) return qorStsLength;
    copyUnits(src, dst, startIndex);
    copyUnits(src + startIndex + len, dst + startIndex, srcLen - startIndex - len);
    return qorStsOk;
}

template <typename T>
QorStatus removeInPlace(T* srcDst, Qor32s* srcDstLen, Qor32s startIndex, Qor32s len)
{
    if (srcDst == nullptr || srcDstLen == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    const Qor32s curLen = *srcDstLen;
    if (curLen < 0 || startIndex < 0 || runPastEnd(startIndex, len, curLen)) return qorStsLength;
    moveUnits(srcDst + startIndex + len, srcDst + startIndex, curLen - startIndex - len);
    *srcDstLen = curLen - len;
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsInsert_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* insert, Qor32s insertLen, Qor8u* dst, Qor32s startIndex)
{
    return insertOut(src, srcLen, insert, insertLen, dst, startIndex);
}

QORCH_FUNC(QorStatus) qorsInsert_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* insert, Qor32s insertLen, Qor16u* dst, Qor32s startIndex)
{
    return insertOut(src, srcLen, insert, insertLen, dst, startIndex);
}

QORCH_FUNC(QorStatus) qorsInsert_8u_I(const Qor8u* insert, Qor32s insertLen, Qor8u* srcDst, Qor32s* srcDstLen, Qor32s startIndex)
{
    return insertInPlace(insert, insertLen, srcDst, srcDstLen, startIndex);
}

QORCH_FUNC(QorStatus) qorsInsert_16u_I(const Qor16u* insert, Qor32s insertLen, Qor16u* srcDst, Qor32s* srcDstLen, Qor32s startIndex)
{
    return insertInPlace(insert, insertLen, srcDst, srcDstLen, startIndex);
}

QORCH_FUNC(QorStatus) qorsRemove_8u(const Qor8u* src, Qor32s srcLen, Qor8u* dst, Qor32s startIndex, Qor32s len)
{
    return removeOut(src, srcLen, dst, startIndex, len);
}

QORCH_FUNC(QorStatus) qorsRemove_16u(const Qor16u* src, Qor32s srcLen, Qor16u* dst, Qor32s startIndex, Qor32s len)
{
    return removeOut(src, srcLen, dst, startIndex, len);
}

QORCH_FUNC(QorStatus) qorsRemove_8u_I(Qor8u* srcDst, Qor32s* srcDstLen, Qor32s startIndex, Qor32s len)
{
    return removeInPlace(srcDst, srcDstLen, startIndex, len);
}

QORCH_FUNC(QorStatus) qorsRemove_16u_I(Qor16u* srcDst, Qor32s* srcDstLen, Qor32s startIndex, Qor32s len)
{
    return removeInPlace(srcDst, srcDstLen, startIndex, len);
}
