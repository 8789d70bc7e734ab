/*
 * compare_latin.cpp - ordering comparison with Latin case folding:
 * qorsCompareIgnoreCaseLatin_8u, qorsCompareIgnoreCaseLatin_16u.
 *
 * Folding adds 32 to the units 65..90 ('A'..'Z') and leaves every other
 * unit, 128 and up included, as it is; so the punctuation 91..96 sorts
 * below every letter of either case. The result is the difference of the
 * first pair of folded units that differ.
 *
 * Kernel: 16-byte blocks are compared unfolded first and folded only when
 * the raw compare shows a difference. Strings of fewer than 16 bytes are
 * done unit by unit; longer ones start with one unaligned block, go on from
 * the second string's next 16-byte boundary (a 16-bit second string at an
 * odd address is read unaligned throughout) and end with one block that
 * finishes exactly at the last unit. Nothing outside either string is read.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "search/compare.h"
#include "search/compare_kernels.h"

using namespace qorcmp;

namespace {

/* Fold 'A'..'Z' by +32 in each byte lane. */
inline __m128i fold8(__m128i x)
{
    const __m128i shifted = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(128 - 65)));
    const __m128i upper = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_add_epi8(x, _mm_and_si128(upper, _mm_set1_epi8(32)));
}

/* The same in each 16-bit lane. */
inline __m128i fold16(__m128i x)
{
    const __m128i shifted = _mm_add_epi16(x, _mm_set1_epi16(static_cast<short>(0x8000 - 65)));
    const __m128i upper = _mm_cmplt_epi16(shifted, _mm_set1_epi16(static_cast<short>(-32768 + 26)));
    return _mm_add_epi16(x, _mm_and_si128(upper, _mm_set1_epi16(32)));
}

/* Byte mask of folded differences of one block pair (0 when equal). */
template <int Unit>
inline unsigned blockDiff(__m128i x, __m128i y)
{
    if (Unit == 1) {
        if (diffBytes8(x, y) == 0) return 0;
        return diffBytes8(fold8(x), fold8(y));
    }
    if (diffBytes16(x, y) == 0) return 0;
    return diffBytes16(fold16(x), fold16(y));
}

template <int Unit, bool AlignedB>
size_t blocks(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t i)
{
    for (; i + 32 <= nbytes; i += 32) {
        const __m128i x0 = loadU(a + i), y0 = load<AlignedB>(b + i);
        const __m128i x1 = loadU(a + i + 16), y1 = load<AlignedB>(b + i + 16);
        const __m128i e = Unit == 1 ? _mm_and_si128(_mm_cmpeq_epi8(x0, y0), _mm_cmpeq_epi8(x1, y1))
                                    : _mm_and_si128(_mm_cmpeq_epi16(x0, y0), _mm_cmpeq_epi16(x1, y1));
        if (_mm_movemask_epi8(e) == 0xFFFF) continue;
        // some raw difference: compare both blocks folded at once
        const __m128i f = Unit == 1 ? _mm_and_si128(_mm_cmpeq_epi8(fold8(x0), fold8(y0)), _mm_cmpeq_epi8(fold8(x1), fold8(y1)))
                                    : _mm_and_si128(_mm_cmpeq_epi16(fold16(x0), fold16(y0)),
                                                    _mm_cmpeq_epi16(fold16(x1), fold16(y1)));
        if (_mm_movemask_epi8(f) == 0xFFFF) continue;
        unsigned m = blockDiff<Unit>(x0, y0);
        if (m != 0) return i + lowBit(m);
        m = blockDiff<Unit>(x1, y1);
        if (m != 0) return i + 16 + lowBit(m);
    }
    for (; i + 16 <= nbytes; i += 16) {
        const unsigned m = blockDiff<Unit>(loadU(a + i), load<AlignedB>(b + i));
        if (m != 0) return i + lowBit(m);
    }
    if (i < nbytes) {
        const size_t last = nbytes - 16;
        const unsigned m = blockDiff<Unit>(loadU(a + last), loadU(b + last));
        if (m != 0) return last + lowBit(m);
    }
    return nbytes;
}

/* Byte offset of the first folded difference; nbytes >= 16. */
template <int Unit>
size_t firstDiffLong(const Qor8u* a, const Qor8u* b, size_t nbytes)
{
    const unsigned m = blockDiff<Unit>(loadU(a), loadU(b));
    if (m != 0) return lowBit(m);
    const uintptr_t addr = reinterpret_cast<uintptr_t>(b);
    if (addr % Unit != 0) return blocks<Unit, false>(a, b, nbytes, 16);
    return blocks<Unit, true>(a, b, nbytes, 16 - (addr & 15));
}

template <typename T>
Qor32s firstDiffScalar(const T* a, const T* b, Qor32s len)
{
    Qor32s i = 0;
    while (i < len && ownFoldLatin(ownLoadUnit(a + i)) == ownFoldLatin(ownLoadUnit(b + i))) ++i;
    return i;
}

template <typename T, Qor32s (*Kernel)(const T*, const T*, Qor32s)>
QorStatus compareChecked(const T* src1, const T* src2, Qor32s len, Qor32s* pResult)
{
    if (src1 == nullptr || src2 == nullptr || pResult == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    const Qor32s i = Kernel(src1, src2, len);
    *pResult = i == len ? 0 : ownFoldLatin(ownLoadUnit(src1 + i)) - ownFoldLatin(ownLoadUnit(src2 + i));
    return qorStsOk;
}

} // namespace

Qor32s ownFirstDiffLatin_8u(const Qor8u* a, const Qor8u* b, Qor32s len)
{
    if (len < 16) return firstDiffScalar(a, b, len);
    return static_cast<Qor32s>(firstDiffLong<1>(a, b, static_cast<size_t>(len)));
}

Qor32s ownFirstDiffLatin_16u(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    if (len < 8) return firstDiffScalar(a, b, len);
    const size_t bytes = firstDiffLong<2>(reinterpret_cast<const Qor8u*>(a), reinterpret_cast<const Qor8u*>(b),
                                          2 * static_cast<size_t>(len));
    return static_cast<Qor32s>(bytes / 2);
}

Qor32s ownFirstDiffLatin_8u_scalar(const Qor8u* a, const Qor8u* b, Qor32s len)
{
    return firstDiffScalar(a, b, len);
}

Qor32s ownFirstDiffLatin_16u_scalar(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    return firstDiffScalar(a, b, len);
}

QORCH_FUNC(QorStatus) qorsCompareIgnoreCaseLatin_8u(const Qor8u* src1, const Qor8u* src2, Qor32s len, Qor32s* pResult)
{
    return compareChecked<Qor8u, ownFirstDiffLatin_8u>(src1, src2, len, pResult);
}

QORCH_FUNC(QorStatus) qorsCompareIgnoreCaseLatin_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult)
{
    return compareChecked<Qor16u, ownFirstDiffLatin_16u>(src1, src2, len, pResult);
}
