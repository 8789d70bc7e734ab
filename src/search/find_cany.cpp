/*
 * find_cany.cpp - search for any unit of a set: qorsFindCAny_8u,
 * qorsFindCAny_16u, qorsFindRevCAny_8u, qorsFindRevCAny_16u, and their
 * kernels with scalar twins.
 *
 * A set of one unit goes to the single-unit search; any other is prepared
 * once as a unit set (unit_set.h), which picks its membership test from the
 * set and the source length and scans the source in blocks of the build's
 * vector width.
 */
#include "search/find_c.h"
#include "search/find_unit.h"
#include "search/unit_set.h"
#include "core/internal.h"

#include <cstdint>

// ---- Scalar twins: each position in order, each set unit in order -------

namespace {

using qorunit::loadUnit;

template <typename T>
inline bool inSet(T u, const T* set, Qor32s setLen)
{
    for (Qor32s j = 0; j < setLen; ++j) {
        if (u == loadUnit(set + j)) return true;
    }
    return false;
}

template <bool Forward, typename T>
Qor32s findAnyScalar(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    if (Forward) {
        for (Qor32s i = 0; i < len; ++i) {
            if (inSet(loadUnit(src + i), set, setLen)) return i;
        }
    } else {
        for (Qor32s i = len - 1; i >= 0; --i) {
            if (inSet(loadUnit(src + i), set, setLen)) return i;
        }
    }
    return -1;
}

template <bool Forward, typename T>
Qor32s findAny(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    if (setLen == 0 || len == 0) return -1;
    if (setLen == 1) return ownfindunit::find<Forward, T, qorsimd::kSimdWidth>(src, len, loadUnit(set));
    const qorset::UnitSet<T> s(set, setLen, len);
    return Forward ? s.firstIn(src, len) : s.lastIn(src, len);
}

} // namespace

Qor32s ownFindCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAnyScalar<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAnyScalar<false>(src, len, set, setLen);
}
Qor32s ownFindCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAnyScalar<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAnyScalar<false>(src, len, set, setLen);
}

Qor32s ownFindCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAny<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAny<false>(src, len, set, setLen);
}
Qor32s ownFindCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny<false>(src, len, set, setLen);
}

// ---- Exported entry points ----------------------------------------------

namespace {

template <typename T, Qor32s (*Kernel)(const T*, Qor32s, const T*, Qor32s)>
QorStatus checkedAny(const T* src, Qor32s len, const T* set, Qor32s setLen, Qor32s* pIndex)
{
    if (src == nullptr || set == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0 || setLen < 0) return qorStsLength;
    *pIndex = Kernel(src, len, set, setLen);
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsFindCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor8u, ownFindCAny_8u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor16u, ownFindCAny_16u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor8u, ownFindRevCAny_8u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor16u, ownFindRevCAny_16u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}
