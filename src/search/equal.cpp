/*
 * equal.cpp - equality of two strings: qorsEqual_8u, qorsEqual_16u.
 *
 * The result is 1 when all len unit pairs are equal (so always for len 0),
 * else 0. Equality has no order, so the kernel takes whichever string can
 * be read aligned as the aligned one. Blocks as in compare.cpp, of the
 * build's vector width: one unaligned head block, runs of four blocks and
 * the four blocks that end at the last unit; one to four blocks as two or
 * four overlapping blocks; short strings in overlapping words.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "search/compare.h"
#include "search/compare_kernels.h"

using namespace qorcmp;

namespace {

using qorsimd::Simd;

template <int W>
inline bool sameBlock(typename Simd<W>::V x, typename Simd<W>::V y)
{
    return Simd<W>::mask(Simd<W>::eq8(x, y)) == Simd<W>::kFull;
}

// Whether four blocks at p, p + W, third and last are equal in both.
template <int W>
inline bool sameFour(const Qor8u* a, const Qor8u* b, size_t p, size_t third, size_t last)
{
    using S = Simd<W>;
    auto same = [&](size_t at) { return S::eq8(S::loadu(a + at), S::loadu(b + at)); };
    return S::mask(S::bitAnd(S::bitAnd(same(p), same(p + W)), S::bitAnd(same(third), same(last)))) == S::kFull;
}

// From byte i on (all bytes below it equal), for more than 4W bytes: runs
// of four blocks, then the last four blocks, which may repeat bytes found
// equal.
template <int W, bool AlignedA>
[[gnu::noinline]] bool equalFrom(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t i)
{
    using S = Simd<W>;
    using V = typename S::V;
    auto same = [](const Qor8u* x, const Qor8u* y) { return S::eq8(AlignedA ? S::load(x) : S::loadu(x), S::loadu(y)); };
    for (; i + 4 * W <= nbytes; i += 4 * W) {
        const V e0 = same(a + i, b + i), e1 = same(a + i + W, b + i + W);
        const V e2 = same(a + i + 2 * W, b + i + 2 * W), e3 = same(a + i + 3 * W, b + i + 3 * W);
        if (S::mask(S::bitAnd(S::bitAnd(e0, e1), S::bitAnd(e2, e3))) != S::kFull) return false;
    }
    if (i == nbytes) return true;
    const size_t last = nbytes - W;
    return sameFour<W>(a, b, last - 3 * W, last - W, last);
}

/* Equality of two byte ranges; the 16-bit form passes whole units. */
template <int W = qorsimd::kSimdWidth>
[[gnu::always_inline]] inline bool equalBytes(const Qor8u* a, const Qor8u* b, size_t nbytes)
{
    using S = Simd<W>;
    if (nbytes < static_cast<size_t>(W)) {
        if constexpr (W > 16) {
            return equalBytes<W / 2>(a, b, nbytes);
        } else {
            if (nbytes >= 8) return ((load64(a) ^ load64(b)) | (load64(a + nbytes - 8) ^ load64(b + nbytes - 8))) == 0;
            if (nbytes >= 4) return ((load32(a) ^ load32(b)) | (load32(a + nbytes - 4) ^ load32(b + nbytes - 4))) == 0;
            for (size_t i = 0; i < nbytes; ++i) {
                if (a[i] != b[i]) return false;
            }
            return true;
        }
    }
    const size_t last = nbytes - W;
    if (nbytes <= 2 * static_cast<size_t>(W)) {
        // Two blocks, at 0 and at the end.
        return S::mask(S::bitAnd(S::eq8(S::loadu(a), S::loadu(b)), S::eq8(S::loadu(a + last), S::loadu(b + last)))) == S::kFull;
    }
    if (nbytes <= 4 * static_cast<size_t>(W)) return sameFour<W>(a, b, 0, last < 2 * static_cast<size_t>(W) ? last : 2 * W, last);
    if (!sameBlock<W>(S::loadu(a), S::loadu(b))) return false;
    // When only the second string is W-byte aligned, read it as the first
    // (aligned) one; the first string's boundary is used otherwise.
    if ((reinterpret_cast<uintptr_t>(a) & (W - 1)) != 0 && (reinterpret_cast<uintptr_t>(b) & (W - 1)) == 0) {
        const Qor8u* t = a;
        a = b;
        b = t;
    }
    const uintptr_t addr = reinterpret_cast<uintptr_t>(a);
    return equalFrom<W, true>(a, b, nbytes, W - (addr & (W - 1)));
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
