/*
 * equal.cpp - equality of two strings: qorsEqual_8u, qorsEqual_16u.
 *
 * The result is 1 when all len unit pairs are equal (so always for len 0),
 * else 0. Equality has no order, so the kernel takes whichever string can
 * be read aligned as the aligned one. Blocks as in compare.cpp: one
 * unaligned head block, unrolled 64-byte blocks, single blocks and a final
 * block that ends at the last unit; short strings in overlapping words.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "search/compare.h"
#include "search/compare_kernels.h"

using namespace qorcmp;

namespace {

inline bool sameBlock(__m128i x, __m128i y)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
}

template <bool AlignedA>
bool equalFrom(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t i)
{
    for (; i + 64 <= nbytes; i += 64) {
        const __m128i e0 = _mm_cmpeq_epi8(load<AlignedA>(a + i), loadU(b + i));
        const __m128i e1 = _mm_cmpeq_epi8(load<AlignedA>(a + i + 16), loadU(b + i + 16));
        const __m128i e2 = _mm_cmpeq_epi8(load<AlignedA>(a + i + 32), loadU(b + i + 32));
        const __m128i e3 = _mm_cmpeq_epi8(load<AlignedA>(a + i + 48), loadU(b + i + 48));
        const __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
        if (_mm_movemask_epi8(all) != 0xFFFF) return false;
    }
    for (; i + 16 <= nbytes; i += 16) {
        if (!sameBlock(load<AlignedA>(a + i), loadU(b + i))) return false;
    }
    if (i < nbytes) return sameBlock(loadU(a + nbytes - 16), loadU(b + nbytes - 16));
    return true;
}

/* Equality of two byte ranges; the 16-bit form passes whole units. */
bool equalBytes(const Qor8u* a, const Qor8u* b, size_t nbytes)
{
    if (nbytes < 16) {
        if (nbytes >= 8) return ((load64(a) ^ load64(b)) | (load64(a + nbytes - 8) ^ load64(b + nbytes - 8))) == 0;
        if (nbytes >= 4) return ((load32(a) ^ load32(b)) | (load32(a + nbytes - 4) ^ load32(b + nbytes - 4))) == 0;
        for (size_t i = 0; i < nbytes; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    if (!sameBlock(loadU(a), loadU(b))) return false;
    // When only the second string is 16-byte aligned, read it as the first
    // (aligned) one; the first string's boundary is used otherwise.
    if ((reinterpret_cast<uintptr_t>(a) & 15) != 0 && (reinterpret_cast<uintptr_t>(b) & 15) == 0) {
        const Qor8u* t = a;
        a = b;
        b = t;
    }
    const uintptr_t addr = reinterpret_cast<uintptr_t>(a);
    return equalFrom<true>(a, b, nbytes, 16 - (addr & 15));
}

template <typename T, Qor32s (*Kernel)(const T*, const T*, Qor32s)>
QorStatus equalChecked(const T* src1, const T* src2, Qor32s len, Qor32s* pResult)
{
    if (src1 == nullptr || src2 == nullptr || pResult == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pResult = Kernel(src1, src2, len);
    return qorStsOk;
}

} // namespace

Qor32s ownEqual_8u(const Qor8u* a, const Qor8u* b, Qor32s len)
{
    return equalBytes(a, b, static_cast<size_t>(len)) ? 1 : 0;
}

Qor32s ownEqual_16u(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    return equalBytes(reinterpret_cast<const Qor8u*>(a), reinterpret_cast<const Qor8u*>(b),
                      2 * static_cast<size_t>(len)) ? 1 : 0;
}

Qor32s ownEqual_8u_scalar(const Qor8u* a, const Qor8u* b, Qor32s len)
{
    for (Qor32s i = 0; i < len; ++i) {
        if (a[i] != b[i]) return 0;
    }
    return 1;
}

Qor32s ownEqual_16u_scalar(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    for (Qor32s i = 0; i < len; ++i) {
        if (ownLoadUnit(a + i) != ownLoadUnit(b + i)) return 0;
    }
    return 1;
}

QORCH_FUNC(QorStatus) qorsEqual_8u(const Qor8u* src1, const Qor8u* src2, Qor32s len, Qor32s* pResult)
{
    return equalChecked<Qor8u, ownEqual_8u>(src1, src2, len, pResult);
}

QORCH_FUNC(QorStatus) qorsEqual_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult)
{
    return equalChecked<Qor16u, ownEqual_16u>(src1, src2, len, pResult);
}
