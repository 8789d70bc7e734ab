/*
 * case_latin.cpp - ASCII-only case mapping: qorsLowercaseLatin_8u/16u,
 * qorsUppercaseLatin_8u/16u and their in-place _I forms.
 *
 * Lowercase adds 0x20 to 0x41..0x5A, uppercase subtracts it from
 * 0x61..0x7A; every other unit, 0x80 and up included, is copied unchanged.
 *
 * One kernel per width, parameterised by the range and the difference,
 * maps 16 bytes (or 8 16-bit units) per step: two compares for the range
 * test (a biased signed compare), the difference added under the mask.
 * When the destination is not 16-byte aligned, one unaligned block is done
 * first and the rest goes on from the destination's next 16-byte boundary;
 * the last block ends exactly at the last unit. Units in the overlaps are
 * mapped twice, which is harmless in place because no mapped unit falls
 * back into the range. Strings shorter than a block go in overlapping 8- and
 * 4-byte pieces and then singly. The 16-bit kernel takes the vector path
 * only for an even destination address and at least 8 units.
 */
#include "core/internal.h"
#include "text/case_latin.h"
#include "core/unaligned.h"

#include <emmintrin.h>

#include <cstdint>

namespace {

struct Range8 {
    __m128i bias, limit, diff;
    Range8(Qor32u lo, Qor32u hi, Qor32s d)
        : bias(_mm_set1_epi8(static_cast<char>(0x80 - lo))),
          limit(_mm_set1_epi8(static_cast<char>(-128 + static_cast<int>(hi - lo + 1)))),
          diff(_mm_set1_epi8(static_cast<char>(d)))
    {
    }
    __m128i map(__m128i x) const
    {
        const __m128i in = _mm_cmplt_epi8(_mm_add_epi8(x, bias), limit);
        return _mm_add_epi8(x, _mm_and_si128(in, diff));
    }
};

struct Range16 {
    __m128i bias, limit, diff;
    Range16(Qor32u lo, Qor32u hi, Qor32s d)
        : bias(_mm_set1_epi16(static_cast<short>(0x8000 - lo))),
          limit(_mm_set1_epi16(static_cast<short>(-32768 + static_cast<int>(hi - lo + 1)))),
          diff(_mm_set1_epi16(static_cast<short>(d)))
    {
    }
    __m128i map(__m128i x) const
    {
        const __m128i in = _mm_cmplt_epi16(_mm_add_epi16(x, bias), limit);
        return _mm_add_epi16(x, _mm_and_si128(in, diff));
    }
};

inline __m128i loadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void storeU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline void storeA(void* p, __m128i v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
inline __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline void store8(void* p, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
inline __m128i load4(const void* p)
{
    Qor32u v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}
inline void store4(void* p, __m128i x)
{
    const Qor32u v = static_cast<Qor32u>(_mm_cvtsi128_si32(x));
    std::memcpy(p, &v, 4);
}

/* The block walk over nbytes >= 16 bytes, for either width. */
template <typename Range>
void mapBlocks(const Qor8u* src, Qor8u* dst, size_t nbytes, const Range& r)
{
    storeU(dst, r.map(loadU(src)));
    size_t i = 16 - (reinterpret_cast<uintptr_t>(dst) & 15);
    for (; i + 32 <= nbytes; i += 32) {
        const __m128i a = r.map(loadU(src + i));
        const __m128i b = r.map(loadU(src + i + 16));
        storeA(dst + i, a);
        storeA(dst + i + 16, b);
    }
    for (; i + 16 <= nbytes; i += 16) storeA(dst + i, r.map(loadU(src + i)));
    if (i < nbytes) storeU(dst + nbytes - 16, r.map(loadU(src + nbytes - 16)));
}

/* Fewer than 16 bytes (whole units, at least 4). */
template <typename Range>
void mapShort(const Qor8u* src, Qor8u* dst, size_t nbytes, const Range& r)
{
    if (nbytes >= 8) {
        store8(dst, r.map(load8(src)));
        store8(dst + nbytes - 8, r.map(load8(src + nbytes - 8)));
    } else {
        store4(dst, r.map(load4(src)));
        store4(dst + nbytes - 4, r.map(load4(src + nbytes - 4)));
    }
}

template <typename T>
void mapScalar(const T* src, T* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff)
{
    const Qor32u mod = sizeof(T) == 1 ? 0xFFu : 0xFFFFu;
    for (Qor32s i = 0; i < len; ++i) {
        const Qor32u u = ownLoadUnit(src + i);
        ownStoreUnit(dst + i, u - lo <= hi - lo ? (u + static_cast<Qor32u>(diff)) & mod : u);
    }
}

template <typename T>
QorStatus mapChecked(const T* src, T* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    if (sizeof(T) == 1)
        ownMapRange_8u(reinterpret_cast<const Qor8u*>(src), reinterpret_cast<Qor8u*>(dst), len, lo, hi, diff);
    else
        ownMapRange_16u(reinterpret_cast<const Qor16u*>(src), reinterpret_cast<Qor16u*>(dst), len, lo, hi, diff);
    return qorStsOk;
}

} // namespace

void ownMapRange_8u(const Qor8u* src, Qor8u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff)
{
    const size_t n = static_cast<size_t>(len);
    if (n >= 16) {
        mapBlocks(src, dst, n, Range8(lo, hi, diff));
    } else if (n >= 4) {
        mapShort(src, dst, n, Range8(lo, hi, diff));
    } else {
        mapScalar(src, dst, len, lo, hi, diff);
    }
}

void ownMapRange_16u(const Qor16u* src, Qor16u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff)
{
    if (len < 8 || (reinterpret_cast<uintptr_t>(dst) & 1) != 0) {
        mapScalar(src, dst, len, lo, hi, diff);
        return;
    }
    mapBlocks(reinterpret_cast<const Qor8u*>(src), reinterpret_cast<Qor8u*>(dst), 2 * static_cast<size_t>(len),
              Range16(lo, hi, diff));
}

void ownMapRange_8u_scalar(const Qor8u* src, Qor8u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff)
{
    mapScalar(src, dst, len, lo, hi, diff);
}

void ownMapRange_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff)
{
    mapScalar(src, dst, len, lo, hi, diff);
}

QORCH_FUNC(QorStatus) qorsLowercaseLatin_8u(const Qor8u* src, Qor8u* dst, Qor32s len)
{
    return mapChecked(src, dst, len, 0x41, 0x5A, 0x20);
}

QORCH_FUNC(QorStatus) qorsLowercaseLatin_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    return mapChecked(src, dst, len, 0x41, 0x5A, 0x20);
}

QORCH_FUNC(QorStatus) qorsUppercaseLatin_8u(const Qor8u* src, Qor8u* dst, Qor32s len)
{
    return mapChecked(src, dst, len, 0x61, 0x7A, -0x20);
}

QORCH_FUNC(QorStatus) qorsUppercaseLatin_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    return mapChecked(src, dst, len, 0x61, 0x7A, -0x20);
}

QORCH_FUNC(QorStatus) qorsLowercaseLatin_8u_I(Qor8u* srcDst, Qor32s len)
{
    return mapChecked<Qor8u>(srcDst, srcDst, len, 0x41, 0x5A, 0x20);
}

QORCH_FUNC(QorStatus) qorsLowercaseLatin_16u_I(Qor16u* srcDst, Qor32s len)
{
    return mapChecked<Qor16u>(srcDst, srcDst, len, 0x41, 0x5A, 0x20);
}

QORCH_FUNC(QorStatus) qorsUppercaseLatin_8u_I(Qor8u* srcDst, Qor32s len)
{
    return mapChecked<Qor8u>(srcDst, srcDst, len, 0x61, 0x7A, -0x20);
}

QORCH_FUNC(QorStatus) qorsUppercaseLatin_16u_I(Qor16u* srcDst, Qor32s len)
{
    return mapChecked<Qor16u>(srcDst, srcDst, len, 0x61, 0x7A, -0x20);
}
