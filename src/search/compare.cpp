/*
 * compare.cpp - ordering comparison: qorsCompare_8u, qorsCompare_16u and the
 * first-difference kernels they run on.
 *
 * The result is the difference of the first pair of units that differ,
 * taken as unsigned values, never reduced to -1/0/1; the strings are never
 * swapped, since the sign depends on their order. (The comparison through
 * the Unicode case table lives with the table, in text/compare_unicode.cpp.)
 *
 * Kernel, over vectors of W bytes (the build's width): strings of more
 * than four blocks start with one unaligned block, go on from the first
 * string's next W-byte boundary in runs of four blocks (aligned loads of
 * the first string, unaligned of the second), and end with the four blocks
 * that finish exactly at the last unit (they may repeat units already found
 * equal). One to four blocks are read as two or four overlapping blocks at
 * 0, W, min(2W, n - W) and n - W. Shorter strings go to the next narrower
 * width, and below 16 bytes are compared in two overlapping 8-byte or
 * 4-byte words, so nothing outside either string is read.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "search/compare.h"
#include "search/compare_kernels.h"

using namespace qorcmp;

namespace {

/* Offset of the first byte that differs in the block at `at` of both
 * strings, or -1; Unit = 1 or 2 bytes. */
template <int W, int Unit>
inline int diffAt(const Qor8u* a, const Qor8u* b, size_t at)
{
    using S = Simd<W>;
    const unsigned m = Unit == 1 ? diffBytes8<W>(S::loadu(a + at), S::loadu(b + at))
                                 : diffBytes16<W>(S::loadu(a + at), S::loadu(b + at));
    return m != 0 ? static_cast<int>(lowBit(m)) : -1;
}

/* The first difference in four blocks at first, first + W, third and last
 * (in that order, each starting at most W bytes after the one before, so
 * the first block that differs holds the first difference), or nbytes. */
template <int W, int Unit>
size_t firstDiffFour(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t first, size_t third, size_t last)
{
    using S = Simd<W>;
    using V = typename S::V;
    auto same = [&](size_t at) {
        const V x = S::loadu(a + at), y = S::loadu(b + at);
        return Unit == 1 ? S::eq8(x, y) : S::eq16(x, y);
    };
    const V e0 = same(first), e1 = same(first + W), e2 = same(third), e3 = same(last);
    if (S::mask(S::bitAnd(S::bitAnd(e0, e1), S::bitAnd(e2, e3))) == S::kFull) return nbytes;
    if (const unsigned m = S::mask(e0) ^ S::kFull) return first + lowBit(m);
    if (const unsigned m = S::mask(e1) ^ S::kFull) return first + W + lowBit(m);
    if (const unsigned m = S::mask(e2) ^ S::kFull) return third + lowBit(m);
    return last + lowBit(S::mask(e3) ^ S::kFull);
}

/* The block loop from byte i (all bytes below it equal) for a byte count
 * of more than 4W; unit = 1 or 2 bytes. Blocks of the first string are
 * aligned when AlignedA. What is left after the runs of four blocks is
 * covered by the last four blocks, which may repeat bytes found equal. */
template <int W, bool AlignedA, int Unit>
[[gnu::noinline]] size_t firstDiffBytes(const Qor8u* a, const Qor8u* b, size_t nbytes, size_t i)
{
    using S = Simd<W>;
    using V = typename S::V;
    auto same = [](const Qor8u* x, const Qor8u* y) {
        const V vx = AlignedA ? S::load(x) : S::loadu(x), vy = S::loadu(y);
        return Unit == 1 ? S::eq8(vx, vy) : S::eq16(vx, vy);
    };
    for (; i + 4 * W <= nbytes; i += 4 * W) {
        const V e0 = same(a + i, b + i), e1 = same(a + i + W, b + i + W);
        const V e2 = same(a + i + 2 * W, b + i + 2 * W), e3 = same(a + i + 3 * W, b + i + 3 * W);
        if (S::mask(S::bitAnd(S::bitAnd(e0, e1), S::bitAnd(e2, e3))) != S::kFull) {
            if (const unsigned m = S::mask(e0) ^ S::kFull) return i + lowBit(m);
            if (const unsigned m = S::mask(e1) ^ S::kFull) return i + W + lowBit(m);
            if (const unsigned m = S::mask(e2) ^ S::kFull) return i + 2 * W + lowBit(m);
            return i + 3 * W + lowBit(S::mask(e3) ^ S::kFull);
        }
    }
    if (i == nbytes) return nbytes;
    const size_t last = nbytes - W;
    return firstDiffFour<W, Unit>(a, b, nbytes, last - 3 * W, last - W, last);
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

template <int Unit, int W = qorsimd::kSimdWidth>
[[gnu::always_inline]] inline size_t firstDiffAny(const Qor8u* a, const Qor8u* b, size_t nbytes)
{
    if (nbytes < static_cast<size_t>(W)) {
        if constexpr (W > 16) return firstDiffAny<Unit, W / 2>(a, b, nbytes);
        else return firstDiffShort(a, b, nbytes);
    }
    const size_t last = nbytes - W;
    if (nbytes <= 2 * static_cast<size_t>(W)) {
        // Two blocks, at 0 and at the end, tested together.
        using S = Simd<W>;
        const auto x0 = S::loadu(a), y0 = S::loadu(b), x1 = S::loadu(a + last), y1 = S::loadu(b + last);
        const auto e0 = Unit == 1 ? S::eq8(x0, y0) : S::eq16(x0, y0), e1 = Unit == 1 ? S::eq8(x1, y1) : S::eq16(x1, y1);
        if (S::mask(S::bitAnd(e0, e1)) == S::kFull) return nbytes;
        if (const unsigned m = S::mask(e0) ^ S::kFull) return lowBit(m);
        return last + lowBit(S::mask(e1) ^ S::kFull);
    }
    if (nbytes <= 4 * static_cast<size_t>(W)) {
        // Four blocks, one after the other: a short string that differs
        // mostly does so early.
        const size_t third = last < 2 * static_cast<size_t>(W) ? last : 2 * W;
        if (const int d = diffAt<W, Unit>(a, b, 0); d >= 0) return static_cast<size_t>(d);
        if (const int d = diffAt<W, Unit>(a, b, W); d >= 0) return W + static_cast<size_t>(d);
        if (const int d = diffAt<W, Unit>(a, b, third); d >= 0) return third + static_cast<size_t>(d);
        if (const int d = diffAt<W, Unit>(a, b, last); d >= 0) return last + static_cast<size_t>(d);
        return nbytes;
    }
    if (const int d = diffAt<W, Unit>(a, b, 0); d >= 0) return static_cast<size_t>(d);
    const uintptr_t addr = reinterpret_cast<uintptr_t>(a);
    if (addr % Unit != 0) return firstDiffBytes<W, false, Unit>(a, b, nbytes, W);
    return firstDiffBytes<W, true, Unit>(a, b, nbytes, W - (addr & (W - 1)));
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
