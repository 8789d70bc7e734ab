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
 * units are the two cases of a letter (then x | 0x20, the same for either
 * side, is 'a'..'z'), is 0 in the lanes that agree.
 * The main loop first compares the bytes as they stand (64 a step, 128
 * with AVX2); from a step that differs it goes on with folded steps (256
 * bytes, 64 as two 32-byte halves with AVX2) for a run of 4 KiB, doubling
 * up to 64 KiB at each later run, and then tries the plain compare again.
 * In the 16-byte build the last 1 to 255 bytes are one folded step of 128
 * or 256 that ends at the last byte; the folded step's four constants are
 * read once, before the loop, from variables (see FoldKeys), and it is
 * nine instructions a block: x ^ y, and "not a letter" on y | 0x20 (add,
 * signed compare), OR 0xDF, AND, join, in two chains.
 * Strings of fewer than 16 bytes are done unit by unit; longer ones start
 * with one unaligned block, go on from the second string's next 16-byte
 * boundary (a 16-bit second string at an odd address is read unaligned
 * throughout), and the block that holds the first difference is found
 * again 16 bytes at a time. Nothing outside either string is read.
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
 * exactly when x ^ y is 0, or is 0x20 and y | 0x20 is a letter 'a'..'z'
 * (then one unit is the other's other case; x | 0x20 is the same unit). So
 * the block's difference is x ^ y with bit 5 forgiven in the lanes where
 * y | 0x20 is a letter; a lane is equal when nothing is left. The letter
 * test is a "not a letter" compare (letters moved to the bottom of the
 * signed range, so the block stays in its register and no constant is
 * copied), kept as a mask of every bit but bit 5 or of all bits. */
inline __m128i residue8(__m128i x, __m128i y)
{
    const __m128i shifted = _mm_add_epi8(_mm_or_si128(y, _mm_set1_epi8(0x20)), _mm_set1_epi8(static_cast<char>(128 - 97)));
    const __m128i notLetter = _mm_cmpgt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 25)));
    return _mm_and_si128(_mm_xor_si128(x, y), _mm_or_si128(notLetter, _mm_set1_epi8(static_cast<char>(0xDF))));
}

/* The same in each 16-bit lane (the high byte must be 0 for a letter). */
inline __m128i residue16(__m128i x, __m128i y)
{
    const __m128i shifted =
        _mm_add_epi16(_mm_or_si128(y, _mm_set1_epi16(0x20)), _mm_set1_epi16(static_cast<short>(0x8000 - 97)));
    const __m128i notLetter = _mm_cmpgt_epi16(shifted, _mm_set1_epi16(static_cast<short>(-32768 + 25)));
    return _mm_and_si128(_mm_xor_si128(x, y), _mm_or_si128(notLetter, _mm_set1_epi16(static_cast<short>(0xFFDF))));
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

inline bool allZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

/* Whether the 64 bytes at a and b are equal as they stand: one compare a
 * block, the four joined before one mask. */
template <bool AlignedB>
inline bool same64(const Qor8u* a, const Qor8u* b)
{
    const __m128i e0 = _mm_cmpeq_epi8(loadU(a), load<AlignedB>(b));
    const __m128i e1 = _mm_cmpeq_epi8(loadU(a + 16), load<AlignedB>(b + 16));
    const __m128i e2 = _mm_cmpeq_epi8(loadU(a + 32), load<AlignedB>(b + 32));
    const __m128i e3 = _mm_cmpeq_epi8(loadU(a + 48), load<AlignedB>(b + 48));
    return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) == 0xFFFF;
}

/* The four constants of the folded step in the 16-byte build, read once
 * into registers before a loop. They are variables, and nothing writes
 * them, for one reason: with constants whose values it can see, GCC turns
 * the signed compare against the last letter into the reversed compare, a
 * negation and a copy of the constant (three operations where one does). */
struct FoldKeys {
    __m128i bit5, toBottom, last, notBit5;
};

} // namespace

namespace qorcmp {
/* Per unit width (bytes, then 16-bit units): bit 5; the add that moves
 * 'a'..'z' to the bottom of the signed range; the last letter moved there;
 * every bit but bit 5. */
alignas(16) Qor16u latinFoldKeys[2][4][8] = {
    {{0x2020, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020},
     {0x1F1F, 0x1F1F, 0x1F1F, 0x1F1F, 0x1F1F, 0x1F1F, 0x1F1F, 0x1F1F},
     {0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999},
     {0xDFDF, 0xDFDF, 0xDFDF, 0xDFDF, 0xDFDF, 0xDFDF, 0xDFDF, 0xDFDF}},
    {{0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020},
     {0x7F9F, 0x7F9F, 0x7F9F, 0x7F9F, 0x7F9F, 0x7F9F, 0x7F9F, 0x7F9F},
     {0x8019, 0x8019, 0x8019, 0x8019, 0x8019, 0x8019, 0x8019, 0x8019},
     {0xFFDF, 0xFFDF, 0xFFDF, 0xFFDF, 0xFFDF, 0xFFDF, 0xFFDF, 0xFFDF}},
};
} // namespace qorcmp

namespace {

template <int Unit>
inline FoldKeys foldKeys()
{
    const Qor16u(*k)[8] = latinFoldKeys[Unit - 1];
    return {loadA(k[0]), loadA(k[1]), loadA(k[2]), loadA(k[3])};
}

/* The residue of one block pair with the constants in registers. */
template <int Unit>
inline __m128i residueKeys(__m128i x, __m128i y, const FoldKeys& k)
{
    const __m128i d = _mm_xor_si128(x, y);
    const __m128i lower = _mm_or_si128(y, k.bit5);
    const __m128i shifted = Unit == 1 ? _mm_add_epi8(lower, k.toBottom) : _mm_add_epi16(lower, k.toBottom);
    const __m128i notLetter = Unit == 1 ? _mm_cmpgt_epi8(shifted, k.last) : _mm_cmpgt_epi16(shifted, k.last);
    return _mm_and_si128(d, _mm_or_si128(notLetter, k.notBit5));
}

/* Whether the Bytes bytes at a and b (128 or 256) are equal ignoring case:
 * the folded blocks joined before one test, in two chains. Per block the
 * compiler makes nine instructions of it, no register copies: the loads of
 * both blocks, the exclusive or (where the second string is aligned it
 * reads the second block again, from memory), the letter test's or, add
 * and compare, the mask's or, the and and the join. */
template <int Unit, bool AlignedB, int Bytes = 128>
inline bool folded(const Qor8u* a, const Qor8u* b, const FoldKeys& k)
{
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
    for (int j = 0; j < Bytes / 16; j += 2) {
        acc0 = _mm_or_si128(acc0, residueKeys<Unit>(loadU(a + 16 * j), load<AlignedB>(b + 16 * j), k));
        acc1 = _mm_or_si128(acc1, residueKeys<Unit>(loadU(a + 16 * j + 16), load<AlignedB>(b + 16 * j + 16), k));
    }
    return allZero(_mm_or_si128(acc0, acc1));
}

/* The folded loop runs this many bytes after the plain compare first finds
 * a difference, twice as many after each later one (up to kFoldedMost), and
 * the plain compare is tried again after each run: text that differs in
 * case all along pays for one plain step now and then, text equal as it
 * stands runs at the plain compare's speed. */
constexpr size_t kFoldedFirst = 4096;
constexpr size_t kFoldedMost = size_t{1} << 16;

template <int Unit, bool AlignedB>
size_t blocks(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t i)
{
#ifdef __AVX2__
    size_t run = kFoldedFirst;
    while (i + 64 <= nbytes) {
        // as they stand, 128 bytes a step
        while (i + 128 <= nbytes) {
            const __m256i e0 = _mm256_cmpeq_epi8(loadU32(a + i), loadU32(b + i));
            const __m256i e1 = _mm256_cmpeq_epi8(loadU32(a + i + 32), loadU32(b + i + 32));
            const __m256i e2 = _mm256_cmpeq_epi8(loadU32(a + i + 64), loadU32(b + i + 64));
            const __m256i e3 = _mm256_cmpeq_epi8(loadU32(a + i + 96), loadU32(b + i + 96));
            const __m256i all = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
            if (static_cast<unsigned>(_mm256_movemask_epi8(all)) != 0xFFFFFFFFu) break;
            i += 128;
        }
        const size_t stop = nbytes - i > run ? i + run : nbytes;
        bool differs = false;
        for (; i + 64 <= stop; i += 64) {
            const __m256i r0 = residue32<Unit>(loadU32(a + i), loadU32(b + i));
            const __m256i r1 = residue32<Unit>(loadU32(a + i + 32), loadU32(b + i + 32));
            if (!_mm256_testz_si256(_mm256_or_si256(r0, r1), _mm256_or_si256(r0, r1))) {
                differs = true;
                break;
            }
        }
        if (differs || stop == nbytes) break;  // the 16-byte steps below find the first difference
        if (run < kFoldedMost) run *= 2;
    }
#else
    const FoldKeys keys = foldKeys<Unit>();
    size_t run = kFoldedFirst;
    while (i + 256 <= nbytes) {
        while (i + 64 <= nbytes && same64<AlignedB>(a + i, b + i)) i += 64;
        // the folded steps, from the block pair that differs as it stands
        const size_t stop = nbytes - i > run ? i + run : nbytes;
        while (i + 256 <= stop && folded<Unit, AlignedB, 256>(a + i, b + i, keys)) i += 256;
        if (i + 256 <= stop) break;  // a folded difference: the steps below find it
        if (stop == nbytes) break;    // fewer than 256 bytes left
        if (run < kFoldedMost) run *= 2;
    }
    // Fewer than 256 bytes left: the last 256 or 128 of the string,
    // overlapping bytes already found equal, as one folded step (one branch
    // where the single blocks below take one each).
    if (i < nbytes && nbytes - i < 256) {
        const size_t left = nbytes - i;
        if (left > 128 && nbytes >= 256) {
            if (folded<Unit, false, 256>(a + nbytes - 256, b + nbytes - 256, keys)) return nbytes;
        } else if (left > 128) {
            // the string is shorter than 256 bytes: 128 from here, then the last 128
            if (folded<Unit, AlignedB>(a + i, b + i, keys) && folded<Unit, false>(a + nbytes - 128, b + nbytes - 128, keys))
                return nbytes;
        } else if (nbytes >= 128) {
            if (folded<Unit, false>(a + nbytes - 128, b + nbytes - 128, keys)) return nbytes;
        }
    }
#endif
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
