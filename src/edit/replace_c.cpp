/*
 * replace_c.cpp - replacement of one code unit by another: qorsReplaceC_8u,
 * qorsReplaceC_16u, over the kernels ownReplaceC_8u/16u_sse2 and their
 * scalar twins.
 *
 * dst may be src itself (in place); any other overlap is not supported.
 * The vector kernels compare and blend 16 bytes per step: one unaligned
 * block at the start, then blocks stored from the destination's next
 * 16-byte boundary, and one last unaligned block ending at the last unit.
 * Units covered twice are replaced twice, which is harmless also in place:
 * a replaced unit is compared again and stays as it is.
 */
#include "core/internal.h"
#include "edit/edit_kernels.h"
#include "edit/width.h"

#include <emmintrin.h>

#include <cstdint>

namespace {

using qoredit::loadUnit;
using qoredit::storeUnit;

template <typename T>
void replaceScalar(const T* src, T* dst, Qor32s len, T oldVal, T newVal)
{
    for (Qor32s i = 0; i < len; ++i) {
        const T v = loadUnit(src + i);
        storeUnit(dst + i, v == oldVal ? newVal : v);
    }
}

template <typename T>
inline __m128i broadcast(T v)
{
    if constexpr (sizeof(T) == 1) return _mm_set1_epi8(static_cast<char>(v));
    else return _mm_set1_epi16(static_cast<short>(v));
}

template <typename T>
inline __m128i equalLanes(__m128i a, __m128i b)
{
    if constexpr (sizeof(T) == 1) return _mm_cmpeq_epi8(a, b);
    else return _mm_cmpeq_epi16(a, b);
}

// The block of 16 bytes at src, replaced.
template <typename T>
inline __m128i replacedBlock(const T* src, __m128i vOld, __m128i vNew)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i hit = equalLanes<T>(x, vOld);
    return _mm_or_si128(_mm_andnot_si128(hit, x), _mm_and_si128(hit, vNew));
}

// n >= 16 / sizeof(T) units. Every load lies in [src, src + n).
template <typename T>
void replaceVector(const T* src, T* dst, size_t n, T oldVal, T newVal)
{
    constexpr size_t kUnits = 16 / sizeof(T);
    const __m128i vOld = broadcast(oldVal), vNew = broadcast(newVal);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), replacedBlock(src, vOld, vNew));
    const uintptr_t mis = reinterpret_cast<uintptr_t>(dst) & 15;
    size_t i = kUnits;
    if (mis % sizeof(T) == 0) {
        // The destination reaches a 16-byte boundary at a whole unit:
        // aligned stores from there, two blocks per pass for bytes.
        i = (16 - mis) / sizeof(T);
        if constexpr (sizeof(T) == 1) {
            for (; i + 2 * kUnits <= n; i += 2 * kUnits) {
                const __m128i a = replacedBlock(src + i, vOld, vNew);
                const __m128i b = replacedBlock(src + i + kUnits, vOld, vNew);
                _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), a);
                _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + kUnits), b);
            }
        }
        for (; i + kUnits <= n; i += kUnits) {
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), replacedBlock(src + i, vOld, vNew));
        }
    } else {
        // A 16-bit destination at an odd address never reaches a boundary
        // at a unit: unaligned stores throughout, at the same speed class.
        for (; i + kUnits <= n; i += kUnits) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), replacedBlock(src + i, vOld, vNew));
        }
    }
    if (i < n) {
        // The last block ends at the last unit; n >= kUnits, so it starts
        // inside the source.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - kUnits), replacedBlock(src + n - kUnits, vOld, vNew));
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
    if (len < 16) return replaceScalar(src, dst, len, oldVal, newVal);
    replaceVector(src, dst, static_cast<size_t>(len), oldVal, newVal);
}

void ownReplaceC_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal)
{
    replaceScalar(src, dst, len, oldVal, newVal);
}

void ownReplaceC_16u_sse2(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal)
{
    if (len < 8) return replaceScalar(src, dst, len, oldVal, newVal);
    replaceVector(src, dst, static_cast<size_t>(len), oldVal, newVal);
}

QORCH_FUNC(QorStatus) qorsReplaceC_8u(const Qor8u* src, Qor8u* dst, Qor32s len, Qor8u oldVal, Qor8u newVal)
{
    return replaceChecked(src, dst, len, oldVal, newVal, ownReplaceC_8u_sse2);
}

QORCH_FUNC(QorStatus) qorsReplaceC_16u(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal)
{
    return replaceChecked(src, dst, len, oldVal, newVal, ownReplaceC_16u_sse2);
}
