/*
 * compare_latin.cpp - ordering comparison with Latin case folding:
 * qorsCompareIgnoreCaseLatin_8u, qorsCompareIgnoreCaseLatin_16u.
 *
 * Folding adds 32 to the units 65..90 ('A'..'Z') and leaves every other
 * unit, 128 and up included, as it is; so the punctuation 91..96 sorts
 * below every letter of either case. The result is the difference of the
 * first pair of folded units that differ.
 *
 * Kernel: both strings are folded and compared in one pass: per 16-byte
 * block the exclusive or of the two sides, with bit 5 forgiven where the
 * first side is a letter of either case, is 0 in the lanes that agree
 * (64-byte blocks in the main loop, tested together; with AVX2, as two
 * 32-byte halves). Strings of fewer than 16 bytes are
 * done unit by unit; longer ones start with one unaligned block, go on from
 * the second string's next 16-byte boundary (a 16-bit second string at an
 * odd address is read unaligned throughout) and end with one block that
 * finishes exactly at the last unit. Nothing outside either string is read.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "search/compare.h"
#include "search/compare_kernels.h"

#ifdef __AVX2__
#include <immintrin.h>
#endif

using namespace qorcmp;

namespace {

/* Both sides folded in one pass: the folded units of x and y are equal
 * exactly when x ^ y is 0, or is 0x20 and x | 0x20 is a letter 'a'..'z'
 * (then one unit is the other's other case). So the block's difference is
 * x ^ y with bit 5 forgiven in the lanes where x | 0x20 is a letter; a
 * lane is equal when nothing is left. */
inline __m128i residue8(__m128i x, __m128i y)
{
    const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const __m128i shifted = _mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(128 - 97)));
    const __m128i letter = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_andnot_si128(_mm_and_si128(letter, _mm_set1_epi8(0x20)), _mm_xor_si128(x, y));
}

/* The same in each 16-bit lane (the high byte must be 0 for a letter). */
inline __m128i residue16(__m128i x, __m128i y)
{
    const __m128i lower = _mm_or_si128(x, _mm_set1_epi16(0x20));
    const __m128i shifted = _mm_add_epi16(lower, _mm_set1_epi16(static_cast<short>(0x8000 - 97)));
    const __m128i letter = _mm_cmplt_epi16(shifted, _mm_set1_epi16(static_cast<short>(-32768 + 26)));
    return _mm_andnot_si128(_mm_and_si128(letter, _mm_set1_epi16(0x20)), _mm_xor_si128(x, y));
}

#ifdef __AVX2__
/* The same over 32 bytes, for builds with AVX2. */
template <int Unit>
inline __m256i residue32(__m256i x, __m256i y)
{
    if (Unit == 1) {
        const __m256i lower = _mm256_or_si256(x, _mm256_set1_epi8(0x20));
        const __m256i shifted = _mm256_add_epi8(lower, _mm256_set1_epi8(static_cast<char>(128 - 97)));
        const __m256i letter = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + 26)), shifted);
        return _mm256_andnot_si256(_mm256_and_si256(letter, _mm256_set1_epi8(0x20)), _mm256_xor_si256(x, y));
    }
    const __m256i lower = _mm256_or_si256(x, _mm256_set1_epi16(0x20));
    const __m256i shifted = _mm256_add_epi16(lower, _mm256_set1_epi16(static_cast<short>(0x8000 - 97)));
    const __m256i letter = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(-32768 + 26)), shifted);
    return _mm256_andnot_si256(_mm256_and_si256(letter, _mm256_set1_epi16(0x20)), _mm256_xor_si256(x, y));
}

inline __m256i loadU32(const Qor8u* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
#endif

template <int Unit>
inline __m128i residue(__m128i x, __m128i y)
{
    return Unit == 1 ? residue8(x, y) : residue16(x, y);
}

/* Byte mask of the lanes whose residue is not 0. */
template <int Unit>
inline unsigned differing(__m128i r)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i eq = Unit == 1 ? _mm_cmpeq_epi8(r, zero) : _mm_cmpeq_epi16(r, zero);
    return static_cast<unsigned>(_mm_movemask_epi8(eq)) ^ 0xFFFFu;
}

/* Byte mask of folded differences of one block pair (0 when equal). */
template <int Unit>
inline unsigned blockDiff(__m128i x, __m128i y)
{
    return differing<Unit>(residue<Unit>(x, y));
}

template <int Unit, bool AlignedB>
size_t blocks(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t i)
{
#ifdef __AVX2__
    for (; i + 64 <= nbytes; i += 64) {
        const __m256i r0 = residue32<Unit>(loadU32(a + i), loadU32(b + i));
        const __m256i r1 = residue32<Unit>(loadU32(a + i + 32), loadU32(b + i + 32));
        if (_mm256_testz_si256(_mm256_or_si256(r0, r1), _mm256_or_si256(r0, r1))) continue;
        break;  // the 16-byte steps below find the first difference
    }
#endif
    for (; i + 64 <= nbytes; i += 64) {
        const __m128i r0 = residue<Unit>(loadU(a + i), load<AlignedB>(b + i));
        const __m128i r1 = residue<Unit>(loadU(a + i + 16), load<AlignedB>(b + i + 16));
        const __m128i r2 = residue<Unit>(loadU(a + i + 32), load<AlignedB>(b + i + 32));
        const __m128i r3 = residue<Unit>(loadU(a + i + 48), load<AlignedB>(b + i + 48));
        const __m128i any = _mm_or_si128(_mm_or_si128(r0, r1), _mm_or_si128(r2, r3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) continue;
        unsigned m = differing<Unit>(r0);
        if (m != 0) return i + lowBit(m);
        m = differing<Unit>(r1);
        if (m != 0) return i + 16 + lowBit(m);
        m = differing<Unit>(r2);
        if (m != 0) return i + 32 + lowBit(m);
        return i + 48 + lowBit(differing<Unit>(r3));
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
