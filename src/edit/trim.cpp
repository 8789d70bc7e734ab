/*
 * trim.cpp - trimming: qorsTrimC_8u/16u and qorsTrimC_8u/16u_I (one unit,
 * both ends), qorsTrimCAny_8u/16u (any unit of a set, both ends),
 * qorsTrimStartCAny_8u/16u (start only), qorsTrimEndCAny_8u/16u (end only).
 *
 * The result is the untrimmed run of the source, copied to the start of
 * dst (in place: moved to the start of the buffer), and its length. When
 * every unit is trimmed the length is 0 and nothing is written to the
 * destination; an empty set trims nothing. A failing check returns before
 * anything is written. The scans are the kernels of trim_kernels.cpp.
 */
#include "edit/edit_kernels.h"
#include "edit/width.h"

namespace {

using qoredit::copyUnits;
using qoredit::moveUnits;

inline Qor32s skipC(const Qor8u* s, Qor32s n, Qor8u c) { return ownSkipC_8u_sse2(s, n, c); }
inline Qor32s skipC(const Qor16u* s, Qor32s n, Qor16u c) { return ownSkipC_16u_sse2(s, n, c); }
inline Qor32s skipRevC(const Qor8u* s, Qor32s n, Qor8u c) { return ownSkipRevC_8u_sse2(s, n, c); }
inline Qor32s skipRevC(const Qor16u* s, Qor32s n, Qor16u c) { return ownSkipRevC_16u_sse2(s, n, c); }

inline void spanCAny(const Qor8u* s, Qor32s n, const Qor8u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    ownTrimCAny_8u_sse2(s, n, set, setLen, ends, start, len);
}
inline void spanCAny(const Qor16u* s, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    ownTrimCAny_16u_sse2(s, n, set, setLen, ends, start, len);
}

// The untrimmed run under one unit: start and length (0 when all trimmed).
template <typename T>
void spanC(const T* src, Qor32s n, T c, Qor32s* start, Qor32s* len)
{
    const Qor32s b = skipC(src, n, c);
    if (b == n) {
        *start = 0;
        *len = 0;
        return;
    }
    *start = b;
    *len = skipRevC(src + b, n - b, c);
}

template <typename T>
QorStatus trimC(const T* src, Qor32s srcLen, T trimChar, T* dst, Qor32s* dstLen)
{
    if (src == nullptr || dst == nullptr || dstLen == nullptr) return qorStsNullPtr;
    if (srcLen < 0) return qorStsLength;
    Qor32s start = 0, len = 0;
    spanC(src, srcLen, trimChar, &start, &len);
    copyUnits(src + start, dst, len);
    *dstLen = len;
    return qorStsOk;
}

template <typename T>
QorStatus trimCInPlace(T* srcDst, Qor32s* srcDstLen, T trimChar)
{
    if (srcDst == nullptr || srcDstLen == nullptr) return qorStsNullPtr;
    const Qor32s n = *srcDstLen;
    if (n < 0) return qorStsLength;
    Qor32s start = 0, len = 0;
    spanC(srcDst, n, trimChar, &start, &len);
    // Downward within the buffer: the move is safe for the overlap.
    if (start > 0) moveUnits(srcDst + start, srcDst, len);
    *srcDstLen = len;
    return qorStsOk;
}

template <typename T>
QorStatus trimCAny(const T* src, Qor32s srcLen, const T* trimSet, Qor32s trimSetLen, T* dst, Qor32s* dstLen, OwnTrimEnds ends)
{
    if (src == nullptr || dst == nullptr || trimSet == nullptr || dstLen == nullptr) return qorStsNullPtr;
    if (srcLen < 0 || trimSetLen < 0) return qorStsLength;
    Qor32s start = 0, len = srcLen;
    if (srcLen > 0 && trimSetLen > 0) spanCAny(src, srcLen, trimSet, trimSetLen, ends, &start, &len);
    copyUnits(src + start, dst, len);
    *dstLen = len;
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsTrimC_8u(const Qor8u* src, Qor32s srcLen, Qor8u trimChar, Qor8u* dst, Qor32s* dstLen)
{
    return trimC(src, srcLen, trimChar, dst, dstLen);
}

QORCH_FUNC(QorStatus) qorsTrimC_16u(const Qor16u* src, Qor32s srcLen, Qor16u trimChar, Qor16u* dst, Qor32s* dstLen)
{
    return trimC(src, srcLen, trimChar, dst, dstLen);
}

QORCH_FUNC(QorStatus) qorsTrimC_8u_I(Qor8u* srcDst, Qor32s* srcDstLen, Qor8u trimChar)
{
    return trimCInPlace(srcDst, srcDstLen, trimChar);
}

QORCH_FUNC(QorStatus) qorsTrimC_16u_I(Qor16u* srcDst, Qor32s* srcDstLen, Qor16u trimChar)
{
    return trimCInPlace(srcDst, srcDstLen, trimChar);
}

QORCH_FUNC(QorStatus) qorsTrimCAny_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* trimSet, Qor32s trimSetLen, Qor8u* dst, Qor32s* dstLen)
{
    return trimCAny(src, srcLen, trimSet, trimSetLen, dst, dstLen, ownTrimBoth);
}

QORCH_FUNC(QorStatus) qorsTrimCAny_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* trimSet, Qor32s trimSetLen, Qor16u* dst, Qor32s* dstLen)
{
    return trimCAny(src, srcLen, trimSet, trimSetLen, dst, dstLen, ownTrimBoth);
}

QORCH_FUNC(QorStatus) qorsTrimStartCAny_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* trimSet, Qor32s trimSetLen, Qor8u* dst, Qor32s* dstLen)
{
    return trimCAny(src, srcLen, trimSet, trimSetLen, dst, dstLen, ownTrimStart);
}

QORCH_FUNC(QorStatus) qorsTrimStartCAny_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* trimSet, Qor32s trimSetLen, Qor16u* dst, Qor32s* dstLen)
{
    return trimCAny(src, srcLen, trimSet, trimSetLen, dst, dstLen, ownTrimStart);
}

QORCH_FUNC(QorStatus) qorsTrimEndCAny_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* trimSet, Qor32s trimSetLen, Qor8u* dst, Qor32s* dstLen)
{
    return trimCAny(src, srcLen, trimSet, trimSetLen, dst, dstLen, ownTrimEnd);
}

QORCH_FUNC(QorStatus) qorsTrimEndCAny_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* trimSet, Qor32s trimSetLen, Qor16u* dst, Qor32s* dstLen)
{
    return trimCAny(src, srcLen, trimSet, trimSetLen, dst, dstLen, ownTrimEnd);
}
