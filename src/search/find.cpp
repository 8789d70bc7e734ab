/*
 * find.cpp - forward substring search: qorsFind_8u, qorsFind_16u,
 * qorsFind_Z_8u, qorsFind_Z_16u, with their kernels (find.h) and scalar
 * twins.
 *
 * The 8-bit search has two kernels that give the same result: sources
 * shorter than kFindLongSource_8u bytes are scanned one block of candidates
 * at a time (all candidates in one mask, with nothing prepared, when they
 * fit in one); longer ones four blocks at a time with a single branch per
 * run when none of them passes the probes. The 16-bit search has one
 * kernel. The exported functions scan sources of a few blocks of
 * candidates in line and call a kernel for the others. See find_blocks.h
 * for the filter and why its loads are safe.
 */
#include "core/internal.h"
#include "search/find.h"
#include "search/find_blocks.h"

#include <cstring>

namespace {

using ownfind::loadUnit;

/* Units before the first zero unit. A count beyond the range of Qor32s is
 * passed on as -1, which the length-based function reports as a bad
 * length. */
Qor32s countZ(const Qor8u* s)
{
    const size_t n = std::strlen(reinterpret_cast<const char*>(s));
    return n > 0x7FFFFFFFu ? -1 : static_cast<Qor32s>(n);
}

Qor32s countZ(const Qor16u* s)
{
    size_t n = 0;
    while (loadUnit(s + n) != 0) ++n;
    return n > 0x7FFFFFFFu ? -1 : static_cast<Qor32s>(n);
}

} // namespace

Qor32s ownFind_8u_scalar(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    return ownfind::scalarForward(src, srcLen, pattern, patternLen);
}

Qor32s ownFind_16u_scalar(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen)
{
    return ownfind::scalarForward(src, srcLen, pattern, patternLen);
}

Qor32s ownFindShort_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    return ownfind::scan<Qor8u, 1, false>(src, srcLen, pattern, patternLen);
}

Qor32s ownFindLong_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    return ownfind::scan<Qor8u, 4, false>(src, srcLen, pattern, patternLen);
}

Qor32s ownFind_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    if (srcLen < kFindLongSource_8u) return ownFindShort_8u_sse2(src, srcLen, pattern, patternLen);
    return ownFindLong_8u_sse2(src, srcLen, pattern, patternLen);
}

Qor32s ownFind_16u_sse2(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen)
{
    return ownfind::scan<Qor16u, 4, false>(src, srcLen, pattern, patternLen);
}

/* Short sources are scanned in line here (see checkedSearch). */
QORCH_FUNC(QorStatus) qorsFind_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen, Qor32s* pIndex)
{
    return ownfind::checkedSearch<Qor8u, false, ownFind_8u_sse2>(src, srcLen, pattern, patternLen, pIndex);
}

QORCH_FUNC(QorStatus) qorsFind_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen, Qor32s* pIndex)
{
    return ownfind::checkedSearch<Qor16u, false, ownFind_16u_sse2>(src, srcLen, pattern, patternLen, pIndex);
}

/* Only the strings are checked here; the out-pointer and the lengths are
 * checked by the length-based function. */
QORCH_FUNC(QorStatus) qorsFind_Z_8u(const Qor8u* src, const Qor8u* pattern, Qor32s* pIndex)
{
    if (src == nullptr || pattern == nullptr) return qorStsNullPtr;
    return qorsFind_8u(src, countZ(src), pattern, countZ(pattern), pIndex);
}

QORCH_FUNC(QorStatus) qorsFind_Z_16u(const Qor16u* src, const Qor16u* pattern, Qor32s* pIndex)
{
    if (src == nullptr || pattern == nullptr) return qorStsNullPtr;
    return qorsFind_16u(src, countZ(src), pattern, countZ(pattern), pIndex);
}
