/*
 * compare.cpp - ordering comparison: qorsCompare_8u, qorsCompare_16u and the
 * first-difference kernels they run on; qorsCompareIgnoreCase_16u, which
 * folds both strings through the lowercase mapping of ownCaseTable (the
 * mapping of qorsLowercase_16u), one pair at a time with three table reads
 * per unit, stopping at the first pair that differs.
 *
 * The result is the difference of the first pair of units that differ,
 * taken as unsigned values, never reduced to -1/0/1; the strings are never
 * swapped, since the sign depends on their order.
 *
 * Kernel: strings of 16 bytes or more start with one unaligned block, go on
 * from the first string's next 16-byte boundary in unrolled 64-byte blocks
 * (aligned loads of the first string, unaligned of the second), then single
 * blocks, and end with one block that finishes exactly at the last unit
 * (it may repeat units already found equal). Shorter strings are compared in
 * two overlapping 8-byte or 4-byte words, so nothing outside either string
 * is read.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "search/compare.h"
#include "search/compare_kernels.h"
#include "text/case_table.h"

using namespace qorcmp;

namespace {

/* Index of the first differing byte of the 64 bytes at a+i, b+i, or -1. */
template <bool AlignedA, typename Mask>
inline int firstIn64(const Qor8u* a, const Qor8u* b, Mask diff)
{
    for (int k = 0; k < 64; k += 16) {
        unsigned m = diff(load<AlignedA>(a + k), loadU(b + k));
        if (m != 0) return k + static_cast<int>(lowBit(m));
    }
    return -1;
}

/* The block loop for a byte count of at least 16; unit = 1 or 2 bytes. */
template <bool AlignedA, int Unit>
size_t firstDiffBytes(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t i)
{
    auto diff = [](__m128i x, __m128i y) { return Unit == 1 ? diffBytes8(x, y) : diffBytes16(x, y); };
    for (; i + 64 <= nbytes; i += 64) {
        __m128i e0, e1, e2, e3;
        if (Unit == 1) {
            e0 = _mm_cmpeq_epi8(load<AlignedA>(a + i), loadU(b + i));
            e1 = _mm_cmpeq_epi8(load<AlignedA>(a + i + 16), loadU(b + i + 16));
            e2 = _mm_cmpeq_epi8(load<AlignedA>(a + i + 32), loadU(b + i + 32));
            e3 = _mm_cmpeq_epi8(load<AlignedA>(a + i + 48), loadU(b + i + 48));
        } else {
            e0 = _mm_cmpeq_epi16(load<AlignedA>(a + i), loadU(b + i));
            e1 = _mm_cmpeq_epi16(load<AlignedA>(a + i + 16), loadU(b + i + 16));
            e2 = _mm_cmpeq_epi16(load<AlignedA>(a + i + 32), loadU(b + i + 32));
            e3 = _mm_cmpeq_epi16(load<AlignedA>(a + i + 48), loadU(b + i + 48));
        }
        __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
        if (_mm_movemask_epi8(all) != 0xFFFF) {
            return i + static_cast<size_t>(firstIn64<AlignedA>(a + i, b + i, diff));
        }
    }
    for (; i + 16 <= nbytes; i += 16) {
        unsigned m = diff(load<AlignedA>(a + i), loadU(b + i));
        if (m != 0) return i + lowBit(m);
    }
    if (i < nbytes) {
        size_t last = nbytes - 16;
        unsigned m = diff(loadU(a + last), loadU(b + last));
        if (m != 0) return last + lowBit(m);
    }
    return nbytes;
}

/* First differing byte offset of two byte ranges of nbytes < 16 (whole
 * units), read as overlapping words. */
size_t firstDiffShort(const Qor8u* a, const Qor8u* b, size_t nbytes)
{
    if (nbytes >= 8) {
        uint64_t x = load64(a) ^ load64(b);
        if (x != 0) return lowBit64(x) / 8;
        x = load64(a + nbytes - 8) ^ load64(b + nbytes - 8);
        if (x != 0) return nbytes - 8 + lowBit64(x) / 8;
        return nbytes;
    }
    if (nbytes >= 4) {
        uint32_t x = load32(a) ^ load32(b);
        if (x != 0) return lowBit(x) / 8;
        x = load32(a + nbytes - 4) ^ load32(b + nbytes - 4);
        if (x != 0) return nbytes - 4 + lowBit(x) / 8;
        return nbytes;
    }
    for (size_t i = 0; i < nbytes; ++i) {
        if (a[i] != b[i]) return i;
    }
    return nbytes;
}

template <int Unit>
size_t firstDiffAny(const Qor8u* a, const Qor8u* b, size_t nbytes)
{
    if (nbytes < 16) return firstDiffShort(a, b, nbytes);
    unsigned m = Unit == 1 ? diffBytes8(loadU(a), loadU(b)) : diffBytes16(loadU(a), loadU(b));
    if (m != 0) return lowBit(m);
    const uintptr_t addr = reinterpret_cast<uintptr_t>(a);
    if (addr % Unit != 0) return firstDiffBytes<false, Unit>(a, b, nbytes, 16);
    return firstDiffBytes<true, Unit>(a, b, nbytes, 16 - (addr & 15));
}

template <typename T, Qor32s (*Kernel)(const T*, const T*, Qor32s)>
QorStatus compareChecked(const T* src1, const T* src2, Qor32s len, Qor32s* pResult)
{
    if (src1 == nullptr || src2 == nullptr || pResult == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    const Qor32s i = Kernel(src1, src2, len);
    *pResult = i == len ? 0 : static_cast<Qor32s>(ownLoadUnit(src1 + i)) - static_cast<Qor32s>(ownLoadUnit(src2 + i));
    return qorStsOk;
}

} // namespace

Qor32s ownFirstDiff_8u(const Qor8u* a, const Qor8u* b, Qor32s len)
{
    return static_cast<Qor32s>(firstDiffAny<1>(a, b, static_cast<size_t>(len)));
}

Qor32s ownFirstDiff_16u(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    const size_t bytes = firstDiffAny<2>(reinterpret_cast<const Qor8u*>(a), reinterpret_cast<const Qor8u*>(b),
                                         2 * static_cast<size_t>(len));
    return static_cast<Qor32s>(bytes / 2);
}

Qor32s ownFirstDiff_8u_scalar(const Qor8u* a, const Qor8u* b, Qor32s len)
{
    Qor32s i = 0;
    while (i < len && a[i] == b[i]) ++i;
    return i;
}

Qor32s ownFirstDiff_16u_scalar(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    Qor32s i = 0;
    while (i < len && ownLoadUnit(a + i) == ownLoadUnit(b + i)) ++i;
    return i;
}

QORCH_FUNC(QorStatus) qorsCompare_8u(const Qor8u* src1, const Qor8u* src2, Qor32s len, Qor32s* pResult)
{
    return compareChecked<Qor8u, ownFirstDiff_8u>(src1, src2, len, pResult);
}

QORCH_FUNC(QorStatus) qorsCompare_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult)
{
    return compareChecked<Qor16u, ownFirstDiff_16u>(src1, src2, len, pResult);
}

Qor32s ownFirstDiffFolded_16u(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    Qor32s i = 0;
    while (i < len && ownLowercaseUnit(ownLoadUnit(a + i)) == ownLowercaseUnit(ownLoadUnit(b + i))) ++i;
    return i;
}

QORCH_FUNC(QorStatus) qorsCompareIgnoreCase_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult)
{
    if (src1 == nullptr || src2 == nullptr || pResult == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    const Qor32s i = ownFirstDiffFolded_16u(src1, src2, len);
    *pResult = i == len ? 0
                        : static_cast<Qor32s>(ownLowercaseUnit(ownLoadUnit(src1 + i))) -
                              static_cast<Qor32s>(ownLowercaseUnit(ownLoadUnit(src2 + i)));
    return qorStsOk;
}
