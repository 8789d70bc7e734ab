/*
 * replace_c.cpp - replacement of one code unit by another: qorsReplaceC_8u,
 * qorsReplaceC_16u, over the kernels ownReplaceC_8u/16u_sse2 and their
 * scalar twins.
 *
 * dst may be src itself (in place); any other overlap is not supported.
 * The vector kernels compare and blend one vector of the build's width per
 * step: one unaligned block at the start, then blocks stored from the
 * destination's next boundary, and one last unaligned block ending at the
 * last unit.
 * Units covered twice are replaced twice, which is harmless also in place:
 * a replaced unit is compared again and stays as it is.
 */
#include "core/internal.h"
#include "core/simd.h"
#include "edit/edit_kernels.h"
#include "edit/width.h"

#include <cstdint>

namespace {

using qoredit::loadUnit;
using qoredit::storeUnit;
using qorsimd::Simd;

template <typename T>
void replaceScalar(const T* src, T* dst, Qor32s len, T oldVal, T newVal)
{
    for (Qor32s i = 0; i < len; ++i) {
        const T v = loadUnit(src + i);
        storeUnit(dst + i, v == oldVal ? newVal : v);
    }
}

// The block of W bytes at src, replaced.
template <int W, typename T>
inline typename Simd<W>::V replacedBlock(const T* src, typename Simd<W>::V vOld, typename Simd<W>::V vNew)
{
    using S = Simd<W>;
    const typename S::V x = S::loadu(src);
    const typename S::V hit = qorsimd::equal<W, T>(x, vOld);
    return S::bitOr(S::andNot(hit, x), S::bitAnd(hit, vNew));
}

// Any n: below one block of W bytes the next narrower width, below 16
// bytes the scalar twin. Every load lies in [src, src + n).
template <int W, typename T>
void replaceVector(const T* src, T* dst, size_t n, T oldVal, T newVal)
{
    using S = Simd<W>;
    constexpr size_t kUnits = W / sizeof(T);
    if (n < kUnits) {
        if constexpr (W > 16) return replaceVector<W / 2>(src, dst, n, oldVal, newVal);
        else return replaceScalar(src, dst, static_cast<Qor32s>(n), oldVal, newVal);
    }
    const typename S::V vOld = qorsimd::splat<W>(oldVal), vNew = qorsimd::splat<W>(newVal);
    S::storeu(dst, replacedBlock<W>(src, vOld, vNew));
    const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) & (W - 1);
    size_t i = kUnits;
    if (mis % sizeof(T) == 0) {
        // The destination reaches a W-byte boundary at a whole unit:
        // aligned stores from there, two blocks per pass.
        i = (W - mis) / sizeof(T);
        for (; i + 2 * kUnits <= n; i += 2 * kUnits) {
            const typename S::V a = replacedBlock<W>(src + i, vOld, vNew);
            const typename S::V b = replacedBlock<W>(src + i + kUnits, vOld, vNew);
            S::store(dst + i, a);
            S::store(dst + i + kUnits, b);
        }
        for (; i + kUnits <= n; i += kUnits) S::store(dst + i, replacedBlock<W>(src + i, vOld, vNew));
    } else {
        // A 16-bit destination at an odd address never reaches a boundary
        // at a unit: unaligned stores throughout, at the same speed class.
        for (; i + kUnits <= n; i += kUnits) S::storeu(dst + i, replacedBlock<W>(src + i, vOld, vNew));
    }
    if (i < n) {
        // The last block ends at the last unit; n >= kUnits, so it starts
        // inside the source.
        S::storeu(dst + n - kUnits, replacedBlock<W>(src + n - kUnits, vOld, vNew));
    }
}

template <typename T>
QorStatus replaceChecked(const T* src, T* dst, Qor32s len, T oldVal, T newVal,
                         void (*kernel)(const T*, T*, Qor32s, T, T))
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    kernel(src, dst, len, oldVal, newVal);
    return qorStsOk;
}

} // namespace

void ownReplaceC_8u_scalar(const Qor8u* src, Qor8u* dst, Qor32s len, Qor8u oldVal, Qor8u newVal)
{
    replaceScalar(src, dst, len, oldVal, newVal);
}

void ownReplaceC_8u_sse2(const Qor8u* src, Qor8u* dst, Qor32s len, Qor8u oldVal, Qor8u newVal)
{
    replaceVector<qorsimd::kSimdWidth>(src, dst, static_cast<size_t>(len), oldVal, newVal);
}

void ownReplaceC_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal)
{
    replaceScalar(src, dst, len, oldVal, newVal);
}

void ownReplaceC_16u_sse2(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal)
{
    replaceVector<qorsimd::kSimdWidth>(src, dst, static_cast<size_t>(len), oldVal, newVal);
}

QORCH_FUNC(QorStatus) qorsReplaceC_8u(const Qor8u* src, Qor8u* dst, Qor32s len, Qor8u oldVal, Qor8u newVal)
{
    return replaceChecked(src, dst, len, oldVal, newVal, ownReplaceC_8u_sse2);
}

QORCH_FUNC(QorStatus) qorsReplaceC_16u(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal)
{
    return replaceChecked(src, dst, len, oldVal, newVal, ownReplaceC_16u_sse2);
}
