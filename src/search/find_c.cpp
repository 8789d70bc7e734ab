/*
 * find_c.cpp - forward search for one code unit: qorsFindC_8u, qorsFindC_16u,
 * qorsFindC_Z_8u, qorsFindC_Z_16u, and the kernels ownFindC_8u_sse2 and
 * ownFindC_16u_sse2 (vectors of the build's width, see find_unit.h) with
 * their scalar twins.
 */
#include "search/find_c.h"
#include "search/find_unit.h"
#include "core/internal.h"

#include <cstddef>
#include <cstdint>

using ownfindunit::find;
using qorsimd::kSimdWidth;

Qor32s ownFindC_8u_scalar(const Qor8u* src, Qor32s len, Qor8u val) { return ownfindunit::scalar<true>(src, len, val); }
Qor32s ownFindC_16u_scalar(const Qor16u* src, Qor32s len, Qor16u val) { return ownfindunit::scalar<true>(src, len, val); }
Qor32s ownFindC_8u_sse2(const Qor8u* src, Qor32s len, Qor8u val) { return find<true, Qor8u, kSimdWidth>(src, len, val); }
Qor32s ownFindC_16u_sse2(const Qor16u* src, Qor32s len, Qor16u val) { return find<true, Qor16u, kSimdWidth>(src, len, val); }

// ---- Exported entry points ----------------------------------------------

namespace {

// Units before the first zero unit, as a length (a longer string is
// searched over its first 2^31 - 1 units).
template <typename T>
Qor32s zeroTerminatedLength(const T* s)
{
    size_t n = 0;
    while (n < static_cast<size_t>(INT32_MAX) && qorunit::loadUnit(s + n) != 0) ++n;
    return static_cast<Qor32s>(n);
}

} // namespace

QORCH_FUNC(QorStatus) qorsFindC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = find<true, Qor8u, kSimdWidth>(src, len, valFind);  // inlined: no call on short sources
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsFindC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = find<true, Qor16u, kSimdWidth>(src, len, valFind);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsFindC_Z_8u(const Qor8u* src, Qor8u valFind, Qor32s* pIndex)
{
    if (src == nullptr) return qorStsNullPtr;
    return qorsFindC_8u(src, zeroTerminatedLength(src), valFind, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindC_Z_16u(const Qor16u* src, Qor16u valFind, Qor32s* pIndex)
{
    if (src == nullptr) return qorStsNullPtr;
    return qorsFindC_16u(src, zeroTerminatedLength(src), valFind, pIndex);
}
