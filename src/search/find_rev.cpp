/*
 * find_rev.cpp - reverse substring search: qorsFindRev_8u and
 * qorsFindRev_16u, with their kernels (find.h) and scalar twins.
 *
 * Both kernels test candidates from the highest (n - m) down, four
 * 16-byte blocks at a time and then one block at a time, and hand the
 * lowest candidates that do not fill a block to the scalar twin. The regex
 * match driver uses qorsFindRev_8u as its literal prefilter. See
 * find_blocks.h for the filter and why its loads are safe.
 */
#include "core/internal.h"
#include "search/find.h"
#include "search/find_blocks.h"

#include <cstring>

namespace {

using ownfind::loadUnit;

template <typename T>
Qor32s findRevScalar(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    if (m < 1 || m > n) return -1; /* an empty pattern is never found */
    const T first = loadUnit(pattern);
    const size_t restBytes = static_cast<size_t>(m - 1) * sizeof(T);
    for (Qor32s p = n - m; p >= 0; --p) {
        if (loadUnit(src + p) == first && std::memcmp(src + p + 1, pattern + 1, restBytes) == 0) return p;
    }
    return -1;
}

template <typename T, Qor32s (*Kernel)(const T*, Qor32s, const T*, Qor32s)>
QorStatus checkedFindRev(const T* src, Qor32s srcLen, const T* pattern, Qor32s patternLen, Qor32s* pIndex)
{
    if (src == nullptr || pattern == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (srcLen < 0 || patternLen < 0) return qorStsLength;
    *pIndex = Kernel(src, srcLen, pattern, patternLen);
    return qorStsOk;
}

} // namespace

Qor32s ownFindRev_8u_scalar(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    return findRevScalar(src, srcLen, pattern, patternLen);
}

Qor32s ownFindRev_16u_scalar(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen)
{
    return findRevScalar(src, srcLen, pattern, patternLen);
}

Qor32s ownFindRev_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen)
{
    return ownfind::scan<Qor8u, 4, true>(src, srcLen, pattern, patternLen, ownFindRev_8u_scalar);
}

Qor32s ownFindRev_16u_sse2(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen)
{
    return ownfind::scan<Qor16u, 4, true>(src, srcLen, pattern, patternLen, ownFindRev_16u_scalar);
}

QORCH_FUNC(QorStatus) qorsFindRev_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen, Qor32s* pIndex)
{
    return checkedFindRev<Qor8u, ownFindRev_8u_sse2>(src, srcLen, pattern, patternLen, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRev_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen, Qor32s* pIndex)
{
    return checkedFindRev<Qor16u, ownFindRev_16u_sse2>(src, srcLen, pattern, patternLen, pIndex);
}
