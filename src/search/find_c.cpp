/*
 * find_c.cpp - single-unit search: qorsFindC_8u, qorsFindC_16u,
 * qorsFindRevC_8u, qorsFindRevC_16u.
 * (Plain loops for now; the vector kernels come with the search work.)
 */
#include "core/internal.h"

namespace {

template <typename T>
Qor32s findFirst(const T* src, Qor32s len, T val)
{
    for (Qor32s i = 0; i < len; ++i) {
        if (src[i] == val) return i;
    }
    return -1;
}

template <typename T>
Qor32s findLast(const T* src, Qor32s len, T val)
{
    for (Qor32s i = len - 1; i >= 0; --i) {
        if (src[i] == val) return i;
    }
    return -1;
}

template <typename T, Qor32s (*Kernel)(const T*, Qor32s, T)>
QorStatus checked(const T* src, Qor32s len, T val, Qor32s* pIndex)
{
    if (src == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pIndex = Kernel(src, len, val);
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsFindC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex)
{
    return checked<Qor8u, findFirst<Qor8u>>(src, len, valFind, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex)
{
    return checked<Qor16u, findFirst<Qor16u>>(src, len, valFind, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex)
{
    return checked<Qor8u, findLast<Qor8u>>(src, len, valFind, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex)
{
    return checked<Qor16u, findLast<Qor16u>>(src, len, valFind, pIndex);
}
