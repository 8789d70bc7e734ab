/*
 * find_rev_c.cpp - reverse search for one code unit: qorsFindRevC_8u,
 * qorsFindRevC_16u, and the kernels ownFindRevC_8u_sse2 and
 * ownFindRevC_16u_sse2 (vectors of the build's width, see find_unit.h) with
 * their scalar twins.
 */
#include "search/find_c.h"
#include "search/find_unit.h"
#include "core/internal.h"

using ownfindunit::find;
using qorsimd::kSimdWidth;

Qor32s ownFindRevC_8u_scalar(const Qor8u* src, Qor32s len, Qor8u val) { return ownfindunit::scalar<false>(src, len, val); }
Qor32s ownFindRevC_16u_scalar(const Qor16u* src, Qor32s len, Qor16u val) { return ownfindunit::scalar<false>(src, len, val); }
Qor32s ownFindRevC_8u_sse2(const Qor8u* src, Qor32s len, Qor8u val) { return find<false, Qor8u, kSimdWidth>(src, len, val); }
Qor32s ownFindRevC_16u_sse2(const Qor16u* src, Qor32s len, Qor16u val) { return find<false, Qor16u, kSimdWidth>(src, len, val); }

// ---- Exported entry points ----------------------------------------------

QORCH_FUNC(QorStatus) qorsFindRevC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = find<false, Qor8u, kSimdWidth>(src, len, valFind);  // inlined: no call on short sources
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsFindRevC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = find<false, Qor16u, kSimdWidth>(src, len, valFind);
    return qorStsOk;
}
