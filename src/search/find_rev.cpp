/*
 * find_rev.cpp - reverse substring search: qorsFindRev_8u and
 * qorsFindRev_16u, with their kernels (find.h) and scalar twins.
 *
 * Both kernels test candidates from the highest (n - m) down, four
 * blocks at a time and then one block at a time, the lowest block taken
 * again from candidate 0; as many candidates as one 64-bit mask holds are
 * tested at once (in line in the exported functions when they fill more
 * than a block), and sources shorter than a 16-byte block candidate by
 * candidate. The regex match driver uses qorsFindRev_8u as its
 * literal prefilter. See find_blocks.h for the filter and why its loads
 * are safe.
 */
#include "core/internal.h"
#include "search/find.h"
#include "search/find_blocks.h"

#include <cstring>

namespace {

using ownfind::loadUnit;

} // namespace

Qor32s ownFindRev_8u_scalar(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    return ownfind::scalarReverse(src, srcLen, pattern, patternLen);
}

Qor32s ownFindRev_16u_scalar(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen)
{
    return ownfind::scalarReverse(src, srcLen, pattern, patternLen);
}

Qor32s ownFindRev_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    return ownfind::scan<Qor8u, 4, true>(src, srcLen, pattern, patternLen);
}

Qor32s ownFindRev_16u_sse2(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen)
{
    return ownfind::scan<Qor16u, 4, true>(src, srcLen, pattern, patternLen);
}

/* Short sources are scanned in line here (see checkedSearch). */
QORCH_FUNC(QorStatus) qorsFindRev_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen, Qor32s* pIndex)
{
    return ownfind::checkedSearch<Qor8u, true, ownFindRev_8u_sse2>(src, srcLen, pattern, patternLen, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRev_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen, Qor32s* pIndex)
{
    return ownfind::checkedSearch<Qor16u, true, ownFindRev_16u_sse2>(src, srcLen, pattern, patternLen, pIndex);
}
