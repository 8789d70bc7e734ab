// Tests copy.cpp, move.cpp and zero.cpp: the services ownCopy_8u,
// ownCopy_16u, ownMove_8u, ownMove_16u, ownZero_8u and the kernels
// ownCopyBlock, ownMoveBlock, ownZeroBlock (vector forms with cached and
// streaming stores, and their scalar twins), against the models in
// reference/blocks_reference.cpp, with every buffer against a guard page.
#include "core/blocks.h"
#include "core/internal.h"
#include "reference/blocks_reference.h"
#include "support/guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qortest::GuardedRegion;

// Lengths: every one from 1 to 300 (every short size class and its edges),
// then a few long ones, up to past 512 KiB; the streaming path is reached
// at these sizes through the rules with small thresholds. The edges of the
// sizes that go through the string move (2 KiB, 4 KiB, 16 KiB) are there.
std::vector<size_t> sweepLengths()
{
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {1000u, 2047u, 2048u, 2049u, 3001u, 4095u, 4096u, 4097u, 8191u, 16383u, 16384u, 16385u,
                     131072u + 15u, 140000u, 524288u + 31u, 600001u}) {
        lengths.push_back(n);
    }
    return lengths;
}

// Every offset 0..31 (a 32-byte vector's alignments) for short lengths; a
// sample for the long ones, with offsets 32 bytes apart (a source and
// destination that lie alike against 32-byte boundaries but not 64-byte
// ones).
std::vector<size_t> offsetsFor(size_t n)
{
    if (n <= 300) {
        std::vector<size_t> all;
        for (size_t o = 0; o < 32; ++o) all.push_back(o);
        return all;
    }
    return {0, 1, 4, 8, 13, 16, 24, 31, 32, 48, 63};
}

// Bytes that differ from their neighbours and are never 0, so a byte copied
// from the wrong place, or zeroed, shows.
void fillPattern(Qor8u* p, size_t n, unsigned seed)
{
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<Qor8u>((i * 37 + seed * 11) % 255 + 1);
}

enum class Side { AfterLowerGuard, BeforeUpperGuard };
const Side kSides[] = {Side::AfterLowerGuard, Side::BeforeUpperGuard};

// A block of `span` bytes `offset` bytes away from one guard page.
Qor8u* place(const GuardedRegion& r, Side side, size_t span, size_t offset)
{
    return side == Side::AfterLowerGuard ? r.startAt() + offset : r.endAt(span, offset);
}

// The bytes around [p, p + n) that a stray store could reach, clipped to the region.
struct Window {
    Qor8u* begin;
    Qor8u* end;
};
Window windowAround(const GuardedRegion& r, Qor8u* p, size_t n)
{
    Qor8u* lo = std::max(r.startAt(), p - std::min<size_t>(64, p - r.startAt()));
    Qor8u* top = r.startAt() + r.size();
    Qor8u* hi = std::min(top, p + n + std::min<size_t>(64, top - (p + n)));
    return {lo, hi};
}

// First differing index of a window and its expected image, or -1.
long firstDifference(const Window& w, const std::vector<Qor8u>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        if (w.begin[i] != expected[i]) return static_cast<long>(i);
    }
    return -1;
}

using CopyKernel = std::function<void*(const void*, void*, size_t)>;
using ZeroKernel = std::function<void*(void*, size_t)>;

struct CopyVariant {
    const char* name;
    CopyKernel kernel;
};

const std::vector<CopyVariant>& copyVariants()
{
    static const std::vector<CopyVariant> v = {
        {"ownCopyBlock", ownCopyBlock},
        {"cached, no cache size", [](const void* s, void* d, size_t n) {
             return ownCopyBlock_sse2(s, d, n, {ownCopyLargeBlock, 0}); }},
        {"streaming whenever possible", [](const void* s, void* d, size_t n) {
             return ownCopyBlock_sse2(s, d, n, {0, 1}); }},
        {"streaming above 100 bytes", [](const void* s, void* d, size_t n) {
             return ownCopyBlock_sse2(s, d, n, {100, 150}); }},
        {"4 MiB cache: cached", [](const void* s, void* d, size_t n) {
             return ownCopyBlock_sse2(s, d, n, {ownCopyLargeBlock, 4u << 20}); }},
        {"256 KiB cache: streaming past 4 MiB", [](const void* s, void* d, size_t n) {
             return ownCopyBlock_sse2(s, d, n, {ownCopyLargeBlock, 256u << 10}); }},
        {"scalar", ownCopyBlock_scalar},
    };
    return v;
}

struct ZeroVariant {
    const char* name;
    ZeroKernel kernel;
};

const std::vector<ZeroVariant>& zeroVariants()
{
    static const std::vector<ZeroVariant> v = {
        {"ownZeroBlock", ownZeroBlock},
        {"cached, no cache size", [](void* d, size_t n) { return ownZeroBlock_sse2(d, n, {ownZeroLargeBlock, 0}); }},
        {"streaming whenever possible", [](void* d, size_t n) { return ownZeroBlock_sse2(d, n, {0, 1}); }},
        {"streaming from 150 bytes", [](void* d, size_t n) { return ownZeroBlock_sse2(d, n, {130, 150}); }},
        {"1 MiB cache: cached", [](void* d, size_t n) { return ownZeroBlock_sse2(d, n, {ownZeroLargeBlock, 1u << 20}); }},
        {"512 KiB cache: streaming past 4 MiB", [](void* d, size_t n) {
             return ownZeroBlock_sse2(d, n, {ownZeroLargeBlock, 512u << 10}); }},
        {"scalar", ownZeroBlock_scalar},
    };
    return v;
}

constexpr size_t kRegionBytes = 600001 + 2 * 4096;

// Copies n bytes from src into dstRegion, dOff bytes from one of its guards,
// and compares the bytes around the destination with memcpy's result.
void checkCopy(const CopyKernel& kernel, const GuardedRegion& dstRegion, const Qor8u* src, size_t n, Side dstSide,
               size_t dOff)
{
    Qor8u* dst = place(dstRegion, dstSide, n, dOff);
    const Window w = windowAround(dstRegion, dst, n);
    fillPattern(w.begin, w.end - w.begin, 3);
    std::vector<Qor8u> expected(w.begin, w.end);
    std::memcpy(expected.data() + (dst - w.begin), src, n);
    ASSERT_EQ(kernel(src, dst, n), dst);
    ASSERT_EQ(firstDifference(w, expected), -1) << "n=" << n << " dstOffset=" << dOff << " dstSide=" << int(dstSide);
}

} // namespace

TEST(CopyBlock, EveryLengthAndAlignment_CopiesExactlyTheRegion)
{
    GuardedRegion srcRegion(kRegionBytes), dstRegion(kRegionBytes);
    for (const CopyVariant& variant : copyVariants()) {
        SCOPED_TRACE(variant.name);
        for (size_t n : sweepLengths()) {
            for (Side srcSide : kSides) {
                for (Side dstSide : kSides) {
                    for (size_t so : offsetsFor(n)) {
                        const Qor8u* src = place(srcRegion, srcSide, n, so);
                        fillPattern(const_cast<Qor8u*>(src), n, static_cast<unsigned>(n));
                        for (size_t dOff : offsetsFor(n)) {
                            ASSERT_NO_FATAL_FAILURE(checkCopy(variant.kernel, dstRegion, src, n, dstSide, dOff))
                                << "srcOffset=" << so << " srcSide=" << int(srcSide);
                        }
                    }
                }
            }
        }
    }
}

TEST(ZeroBlock, EveryLengthAndAlignment_ZeroesExactlyTheRegion)
{
    GuardedRegion region(kRegionBytes);
    for (const ZeroVariant& variant : zeroVariants()) {
        SCOPED_TRACE(variant.name);
        for (size_t n : sweepLengths()) {
            for (Side side : kSides) {
                for (size_t off : offsetsFor(n)) {
                    Qor8u* dst = place(region, side, n, off);
                    const Window w = windowAround(region, dst, n);
                    fillPattern(w.begin, w.end - w.begin, 5);
                    std::vector<Qor8u> expected(w.begin, w.end);
                    qorref::zeroInWindow(expected, dst - w.begin, n);
                    ASSERT_EQ(variant.kernel(dst, n), dst);
                    ASSERT_EQ(firstDifference(w, expected), -1)
                        << "n=" << n << " offset=" << off << " side=" << int(side);
                }
            }
        }
    }
}

// Where the string store takes over (16 KiB, and 512 KiB in the AVX2
// build, counted from the first vector boundary): every start offset
// against a vector, on both guards.
TEST(ZeroBlock, AroundTheStringStoreSizes_ZeroesExactlyTheRegion)
{
    GuardedRegion region(524288 + 64 + 2 * 4096);
    for (size_t n : {16383u, 16384u, 16385u, 16416u, 16417u, 524287u, 524288u, 524289u, 524320u, 524321u}) {
        for (Side side : kSides) {
            for (size_t off = 0; off < 32; ++off) {
                Qor8u* dst = place(region, side, n, off);
                const Window w = windowAround(region, dst, n);
                fillPattern(w.begin, w.end - w.begin, 7);
                std::vector<Qor8u> expected(w.begin, w.end);
                qorref::zeroInWindow(expected, dst - w.begin, n);
                ASSERT_EQ(ownZeroBlock(dst, n), dst);
                ASSERT_EQ(firstDifference(w, expected), -1) << "n=" << n << " offset=" << off << " side=" << int(side);
            }
        }
    }
}

TEST(ZeroBlock, CountsOneToFifteen_WriteExactlyThatManyZeros)
{
    alignas(16) Qor8u buf[64];
    for (size_t off = 0; off < 16; ++off) {
        for (size_t n = 1; n <= 15; ++n) {
            std::memset(buf, 0x5A, sizeof buf);
            ownZeroBlock(buf + off, n);
            for (size_t i = 0; i < sizeof buf; ++i) {
                const bool inside = i >= off && i < off + n;
                ASSERT_EQ(buf[i], inside ? 0 : 0x5A) << "n=" << n << " offset=" << off << " i=" << i;
            }
        }
    }
}

namespace {

// Signed distances from source to destination for the overlap sweep.
std::vector<long> moveDeltas(size_t n)
{
    std::vector<long> d = {0};
    for (long k : {1L, 2L, 3L, 4L, 5L, 7L, 8L, 9L, 15L, 16L, 17L, 31L, 32L, 33L, 48L, 63L, 64L, 65L, 96L, 127L, 128L, 129L,
                   255L, 256L, 257L,
                   static_cast<long>(n) - 1, static_cast<long>(n), static_cast<long>(n) + 5}) {
        if (k <= 0) continue;
        d.push_back(k);
        d.push_back(-k);
    }
    return d;
}

using MoveKernel = void (*)(const void*, void*, size_t);

// Moves n bytes delta bytes away (a negative delta: to a lower address),
// the lower of source and destination off bytes from one guard of region,
// and compares the bytes around them with the reference move.
void checkMove(MoveKernel kernel, const GuardedRegion& region, size_t n, long delta, Side side, size_t off)
{
    const size_t gap = static_cast<size_t>(delta < 0 ? -delta : delta);
    const size_t span = n + gap;
    Qor8u* lo = place(region, side, span, off);
    Qor8u* src = delta < 0 ? lo + gap : lo;
    Qor8u* dst = delta > 0 ? lo + gap : lo;
    const Window w = windowAround(region, lo, span);
    fillPattern(w.begin, w.end - w.begin, static_cast<unsigned>(n + gap));
    std::vector<Qor8u> expected(w.begin, w.end);
    qorref::moveInWindow(expected, src - w.begin, dst - w.begin, n);
    kernel(src, dst, n);
    ASSERT_EQ(firstDifference(w, expected), -1)
        << "n=" << n << " delta=" << delta << " offset=" << off << " side=" << int(side);
}

void sweepMoves(MoveKernel kernel)
{
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {1000u, 2047u, 2048u, 2049u, 3001u, 4095u, 4096u, 4097u, 16383u, 16384u, 70001u}) {
        lengths.push_back(n);
    }
    GuardedRegion region(2 * 70001 + 4096);
    for (size_t n : lengths) {
        for (long delta : moveDeltas(n)) {
            for (Side side : kSides) {
                for (size_t off : offsetsFor(n)) ASSERT_NO_FATAL_FAILURE(checkMove(kernel, region, n, delta, side, off));
            }
        }
    }
}

} // namespace

TEST(MoveBlock, EveryLengthAlignmentAndOverlap_HoldsTheFormerSourceBytes)
{
    sweepMoves(ownMoveBlock_sse2);
}

TEST(MoveBlock, ScalarTwin_HoldsTheFormerSourceBytes)
{
    sweepMoves(ownMoveBlock_scalar);
}

TEST(MoveBlock, ExportedKernelIsTheVectorOne)
{
    sweepMoves(ownMoveBlock);
}

// Where the string move's size rules end: a copy of the large-block size
// and a byte either side (the string move below, the vector loop or the
// streaming stores above), and moves to a lower destination around 512 KiB,
// where the AVX2 build goes back to the vector loop. Fewer offsets and
// distances than the sweeps above, at these sizes.
TEST(CopyBlock, AroundTheLargeBlockSize_CopiesExactlyTheRegion)
{
    const size_t top = ownCopyLargeBlock + 1;
    GuardedRegion srcRegion(top + 2 * 4096), dstRegion(top + 2 * 4096);
    for (const CopyVariant& variant : copyVariants()) {
        SCOPED_TRACE(variant.name);
        for (size_t n : {ownCopyLargeBlock - 1, ownCopyLargeBlock, ownCopyLargeBlock + 1}) {
            for (Side dstSide : kSides) {
                for (size_t so : {0u, 1u, 31u}) {
                    const Qor8u* src = place(srcRegion, Side::AfterLowerGuard, n, so);
                    fillPattern(const_cast<Qor8u*>(src), n, static_cast<unsigned>(n + so));
                    for (size_t dOff : {0u, 5u, 32u}) {
                        ASSERT_NO_FATAL_FAILURE(checkCopy(variant.kernel, dstRegion, src, n, dstSide, dOff))
                            << "srcOffset=" << so;
                    }
                }
            }
        }
    }
}

TEST(MoveBlock, AroundTheLargestStringMoveDown_HoldsTheFormerSourceBytes)
{
    const size_t edge = 512 * 1024;
    GuardedRegion region(2 * (edge + 1) + 4096);
    for (MoveKernel kernel : {ownMoveBlock_sse2, ownMoveBlock}) {
        for (size_t n : {edge - 1, edge, edge + 1}) {
            const long ln = static_cast<long>(n);
            for (long delta : {1L, 5L, 32L, 64L, 65L, ln - 1, ln + 5, -1L, -5L, -64L, -(ln - 1)}) {
                for (Side side : kSides) {
                    for (size_t off : {0u, 1u, 31u}) ASSERT_NO_FATAL_FAILURE(checkMove(kernel, region, n, delta, side, off));
                }
            }
        }
    }
}

// Forward moves to a lower destination around the large-block size, where
// the AVX2 build's loop stops asking for source lines ahead (and a move
// long enough to run that loop to its end): the bytes stay exact on both
// sides of the edge.
TEST(MoveBlock, AroundTheLargeBlockSizeDown_HoldsTheFormerSourceBytes)
{
    const size_t edge = ownCopyLargeBlock;
    GuardedRegion region(edge + 1 + 65 + 4096);
    for (MoveKernel kernel : {ownMoveBlock_sse2, ownMoveBlock}) {
        for (size_t n : {edge - 1, edge, edge + 1}) {
            for (long delta : {-1L, -5L, -32L, -65L}) {
                for (Side side : kSides) {
                    for (size_t off : {0u, 1u, 31u}) ASSERT_NO_FATAL_FAILURE(checkMove(kernel, region, n, delta, side, off));
                }
            }
        }
    }
}

// ---- The services --------------------------------------------------------

TEST(BlockServices, NullPointerWithAnyLength_GivesNullPtr)
{
    Qor8u b8[4] = {1, 2, 3, 4};
    Qor16u b16[4] = {1, 2, 3, 4};
    for (Qor32s len : {-5, 0, 1, 4}) {
        SCOPED_TRACE(len);
        EXPECT_EQ(ownCopy_8u(nullptr, b8, len), qorStsNullPtr);
        EXPECT_EQ(ownCopy_8u(b8, nullptr, len), qorStsNullPtr);
        EXPECT_EQ(ownCopy_16u(nullptr, b16, len), qorStsNullPtr);
        EXPECT_EQ(ownCopy_16u(b16, nullptr, len), qorStsNullPtr);
        EXPECT_EQ(ownMove_8u(nullptr, b8, len), qorStsNullPtr);
        EXPECT_EQ(ownMove_8u(b8, nullptr, len), qorStsNullPtr);
        EXPECT_EQ(ownMove_16u(nullptr, b16, len), qorStsNullPtr);
        EXPECT_EQ(ownMove_16u(b16, nullptr, len), qorStsNullPtr);
        EXPECT_EQ(ownZero_8u(nullptr, len), qorStsNullPtr);
    }
    const Qor8u want8[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(b8, want8, 4), 0);
}

TEST(BlockServices, ZeroOrNegativeLength_GivesSizeAndTouchesNothing)
{
    Qor8u src8[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    Qor16u src16[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    for (Qor32s len : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(len);
        Qor8u d8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        Qor16u d16[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const Qor8u want8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const Qor16u want16[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(ownCopy_8u(src8, d8, len), qorStsSize);
        EXPECT_EQ(ownMove_8u(src8, d8, len), qorStsSize);
        EXPECT_EQ(ownMove_8u(d8 + 1, d8, len), qorStsSize);
        EXPECT_EQ(ownZero_8u(d8, len), qorStsSize);
        EXPECT_EQ(ownCopy_16u(src16, d16, len), qorStsSize);
        EXPECT_EQ(ownMove_16u(src16, d16, len), qorStsSize);
        EXPECT_EQ(std::memcmp(d8, want8, sizeof d8), 0);
        EXPECT_EQ(std::memcmp(d16, want16, sizeof d16), 0);
    }
}

TEST(BlockServices, SixteenBitServices_CountUnitsNotBytes)
{
    GuardedRegion srcRegion(4096), dstRegion(4096);
    for (Qor32s len = 1; len <= 140; ++len) {
        for (size_t slack : {0u, 1u, 2u, 3u}) {  // odd addresses included
            const size_t bytes = 2 * static_cast<size_t>(len);
            Qor8u* s = srcRegion.endAt(bytes, slack);
            fillPattern(s, bytes, static_cast<unsigned>(len));
            Qor8u* d = dstRegion.endAt(bytes + 2, slack);  // two bytes of canary above
            std::memset(d, 0xEE, bytes + 2);
            ASSERT_EQ(ownCopy_16u(reinterpret_cast<const Qor16u*>(s), reinterpret_cast<Qor16u*>(d), len), qorStsOk);
            ASSERT_EQ(std::memcmp(d, s, bytes), 0) << len;
            ASSERT_TRUE(qortest::allBytesAre(d + bytes, 2, 0xEE)) << len;
            std::memset(d, 0xEE, bytes + 2);
            ASSERT_EQ(ownMove_16u(reinterpret_cast<const Qor16u*>(s), reinterpret_cast<Qor16u*>(d), len), qorStsOk);
            ASSERT_EQ(std::memcmp(d, s, bytes), 0) << len;
            ASSERT_TRUE(qortest::allBytesAre(d + bytes, 2, 0xEE)) << len;
        }
    }
}

TEST(BlockServices, EightBitServices_DoTheirWork)
{
    Qor8u src[300], dst[300];
    fillPattern(src, sizeof src, 1);
    std::memset(dst, 0x77, sizeof dst);
    EXPECT_EQ(ownCopy_8u(src, dst + 1, 298), qorStsOk);
    EXPECT_EQ(std::memcmp(dst + 1, src, 298), 0);
    EXPECT_EQ(dst[0], 0x77);
    EXPECT_EQ(dst[299], 0x77);
    EXPECT_EQ(ownZero_8u(dst + 2, 296), qorStsOk);
    EXPECT_TRUE(qortest::allBytesAre(dst + 2, 296, 0));
    EXPECT_EQ(dst[1], src[0]);
    EXPECT_EQ(dst[298], src[297]);
}

TEST(BlockServices, MoveOneByteUpOver100Bytes_CopiesBackward)
{
    Qor8u buf[102];
    fillPattern(buf, sizeof buf, 2);
    const std::vector<Qor8u> former(buf, buf + 100);
    EXPECT_EQ(ownMove_8u(buf, buf + 1, 100), qorStsOk);
    EXPECT_EQ(std::memcmp(buf + 1, former.data(), 100), 0);
    EXPECT_EQ(buf[0], former[0]);
}

TEST(BlockServices, MoveOneByteDownOver100Bytes_CopiesForward)
{
    Qor8u buf[102];
    fillPattern(buf, sizeof buf, 3);
    const std::vector<Qor8u> former(buf + 1, buf + 101);
    const Qor8u last = buf[101];
    EXPECT_EQ(ownMove_8u(buf + 1, buf, 100), qorStsOk);
    EXPECT_EQ(std::memcmp(buf, former.data(), 100), 0);
    EXPECT_EQ(buf[100], former[99]);
    EXPECT_EQ(buf[101], last);
}

TEST(BlockServices, MoveOntoItself_LeavesTheBytes)
{
    Qor8u buf[200];
    fillPattern(buf, sizeof buf, 4);
    const std::vector<Qor8u> former(buf, buf + 200);
    EXPECT_EQ(ownMove_8u(buf, buf, 200), qorStsOk);
    EXPECT_EQ(std::memcmp(buf, former.data(), 200), 0);
}

TEST(BlockKernels, AboveLargeBlockThresholds_StreamingAndCachedGiveTheSameBytes)
{
    const size_t n = 5u << 20;  // above both thresholds and above a 4 MiB cache's half
    std::vector<Qor8u> src(n + 16), viaCache(n + 16, 0xCC), viaStream(n + 16, 0xCC);
    fillPattern(src.data(), src.size(), 9);
    ownCopyBlock_sse2(src.data() + 3, viaCache.data() + 5, n, {ownCopyLargeBlock, 0});
    ownCopyBlock_sse2(src.data() + 3, viaStream.data() + 5, n, {ownCopyLargeBlock, 4u << 20});
    EXPECT_TRUE(viaCache == viaStream);
    EXPECT_EQ(std::memcmp(viaCache.data() + 5, src.data() + 3, n), 0);
    ownZeroBlock_sse2(viaCache.data() + 1, n, {ownZeroLargeBlock, 0});
    ownZeroBlock_sse2(viaStream.data() + 1, n, {ownZeroLargeBlock, 2u << 20});
    EXPECT_TRUE(viaCache == viaStream);
    EXPECT_TRUE(qortest::allBytesAre(viaCache.data() + 1, n, 0));
}
