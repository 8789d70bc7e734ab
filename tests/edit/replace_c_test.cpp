/*
 * Tests src/edit/replace_c.cpp: qorsReplaceC_8u/16u and the kernels
 * ownReplaceC_8u/16u_sse2 against their scalar twins and the reference.
 */
#include "edit/edit_test_util.h"
#include "support/guard.h"
#include "support/widths.h"

#include <random>

using namespace edittest;

namespace {

// Checks the replace-one-unit call against fixed tables and against a reference model, for the
// unit types in Widths. Api<T> selects the functions for the width under test, so one test body
// serves each type. The exported call is checked for results, status codes and writes outside the
// destination; the kernel and its scalar twin are then called directly on guarded buffers.
// Expected output comes from qorref::replaceC and is computed before an in-place call overwrites
// its input.
template <typename T>
class ReplaceTest : public ::testing::Test {};
TYPED_TEST_SUITE(ReplaceTest, Widths);

struct ReplaceCase {
    const char* src;
    char oldVal;
    char newVal;
    const char* want;
};

TYPED_TEST(ReplaceTest, Table_OutOfPlaceAndInPlace)
{
    using T = TypeParam;
    const ReplaceCase cases[] = {
        {"banana", 'a', 'b', "bbnbnb"},
        {"banana", 'a', 'a', "banana"},   // a unit by itself: unchanged
        {"banana", 'x', 'y', "banana"},   // not present
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 'a', '-', "---------------------------------"},
        {"a", 'a', 'z', "z"},
        {"the quick brown fox jumps over the lazy dog", ' ', '_', "the_quick_brown_fox_jumps_over_the_lazy_dog"},
        {"", 'a', 'b', ""},
    };
    for (const auto& c : cases) {
        const auto src = u<T>(c.src), want = u<T>(c.want);
        Canvas<T> d(src.size());
        ASSERT_EQ(Api<T>::replaceC(src.data(), d.data(), Qor32s(src.size()), unitOf<T>(c.oldVal), unitOf<T>(c.newVal)), qorStsOk);
        EXPECT_EQ(d.head(src.size()), want) << c.src;
        EXPECT_TRUE(d.untouchedExceptHead(src.size())) << c.src;

        // The in-place call overwrites its input, so it works on a copy and src stays intact for
        // the length and the comparison.
        Canvas<T> b(src.size());
        putUnits(b.data(), src);
        ASSERT_EQ(Api<T>::replaceC(b.data(), b.data(), Qor32s(src.size()), unitOf<T>(c.oldVal), unitOf<T>(c.newVal)), qorStsOk);
        EXPECT_EQ(b.head(src.size()), want) << c.src;
        EXPECT_TRUE(b.untouchedExceptHead(src.size())) << c.src;
    }
}

TYPED_TEST(ReplaceTest, BadArguments_CheckOrder_NothingWritten)
{
    using T = TypeParam;
    const auto src = u<T>("abc");
    // One canvas serves all the calls below, so the single check at the end covers every one of
    // them.
    Canvas<T> d(3);
    EXPECT_EQ(Api<T>::replaceC(nullptr, d.data(), 3, 1, 2), qorStsNullPtr);
    EXPECT_EQ(Api<T>::replaceC(src.data(), nullptr, 3, 1, 2), qorStsNullPtr);
    // With a null pointer and a negative length together, the null pointer is reported.
    EXPECT_EQ(Api<T>::replaceC(nullptr, d.data(), -1, 1, 2), qorStsNullPtr);
    // A length of zero does not excuse a null pointer.
    EXPECT_EQ(Api<T>::replaceC(src.data(), nullptr, 0, 1, 2), qorStsNullPtr);
    EXPECT_EQ(Api<T>::replaceC(src.data(), d.data(), -1, 1, 2), qorStsLength);
    EXPECT_EQ(Api<T>::replaceC(src.data(), d.data(), INT32_MIN, 1, 2), qorStsLength);
    EXPECT_EQ(Api<T>::replaceC(src.data(), d.data(), 0, 1, 2), qorStsOk);  // writes nothing
    EXPECT_TRUE(d.untouched());
}

// The 16-bit forms compare whole units: a unit sharing only its low or
// high byte with oldVal stays.
TEST(ReplaceWide, Unit16_PartialByteMatches_Untouched)
{
    std::vector<Qor16u> src(40);
    // Indexes 0, 3, up to 39 match, 14 units of 40. 0x3412 has the same two bytes swapped and
    // 0x12FF shares the high byte.
    for (size_t i = 0; i < src.size(); ++i) src[i] = (i % 3 == 0) ? 0x1234 : (i % 3 == 1) ? 0x3412 : 0x12FF;
    std::vector<Qor16u> dst(src.size());
    ASSERT_EQ(qorsReplaceC_16u(src.data(), dst.data(), Qor32s(src.size()), 0x1234, 0xBEEF), qorStsOk);
    EXPECT_EQ(dst, qorref::replaceC<Qor16u>(src, 0x1234, 0xBEEF));
}

// The kernel against its scalar twin and the reference: lengths 0 to 300
// and a few long ones, source and destination at every byte offset within
// the widest block
// (16-bit units at odd addresses included), out of place and in place, the
// buffers against guard pages and the destination inside canaries.
TYPED_TEST(ReplaceTest, Kernel_SweepLengthsAndOffsets_MatchesScalarAndReference)
{
    using T = TypeParam;
    std::mt19937 rng(1);
    std::vector<size_t> lens;
    for (size_t n = 0; n <= 300; ++n) lens.push_back(n);
    for (size_t n : {1000u, 4095u, 4096u, 4097u, 65537u}) lens.push_back(n);
    // Room for the longest source plus its byte offset. The destination region gets 64 bytes more
    // because the canary check reads 32 bytes below the output.
    const size_t maxBytes = 65537 * sizeof(T) + 64;
    qortest::GuardedRegion rs(maxBytes), rd(maxBytes + 64), rscalar(maxBytes);
    const T oldVal = static_cast<T>(sizeof(T) == 1 ? 'e' : 0x0165);
    const T newVal = static_cast<T>(sizeof(T) == 1 ? '#' : 0x6501);
    // Near misses of oldVal. For 16-bit units 0x0165 + 0x100 is 0x0265, with the same low byte;
    // for bytes the sum wraps back to oldVal, which is then listed twice.
    const Units<T> alphabet = {oldVal, newVal, static_cast<T>(oldVal ^ 1), static_cast<T>(oldVal + 0x100), 'x', 0};
    for (size_t n : lens) {
        const auto src = randomUnits<T>(rng, n, alphabet);
        const auto want = qorref::replaceC<T>(src, oldVal, newVal);
        const size_t step = n > 300 ? 5 : 1;
        for (size_t so = 0; so < qortest::kAlignments; so += step) {
            T* ps = rs.endAtAs<T>(n, so);
            putUnits(ps, src);
            for (size_t dOff = 0; dOff < qortest::kAlignments; dOff += step) {
                // Earlier rounds and the in-place calls leave output here, so without a refill the
                // canary checks would meet stale bytes.
                rd.fill(0x5C);
                T* pd = rd.endAtAs<T>(n, dOff);
                Api<T>::replaceKernel(ps, pd, Qor32s(n), oldVal, newVal);
                ASSERT_EQ(getUnits<T>(pd, n), want) << n << " " << so << " " << dOff;
                // The dOff bytes between the output's end and the guard page must keep the fill;
                // at offset 0 there are none, and the guard page itself catches an overrun.
                const Qor8u* endByte = reinterpret_cast<const Qor8u*>(pd) + n * sizeof(T);
                ASSERT_TRUE(qortest::allBytesAre(endByte, dOff, 0x5C));
                ASSERT_TRUE(qortest::allBytesAre(reinterpret_cast<const Qor8u*>(pd) - 32, 32, 0x5C));
            }
            // In place, flush against the guard page and at the lower guard.
            for (T* pb : {rd.endAtAs<T>(n, so), rd.startAtAs<T>(so)}) {
                // Each placement needs a fresh copy, since the kernel replaces the units it reads.
                putUnits(pb, src);
                Api<T>::replaceKernel(pb, pb, Qor32s(n), oldVal, newVal);
                ASSERT_EQ(getUnits<T>(pb, n), want) << "in place " << n << " " << so;
            }
            T* pr = rscalar.endAtAs<T>(n, so);
            Api<T>::replaceScalar(ps, pr, Qor32s(n), oldVal, newVal);
            ASSERT_EQ(getUnits<T>(pr, n), want);
        }
    }
}

TYPED_TEST(ReplaceTest, Exported_LongInPlace_MatchesReference)
{
    using T = TypeParam;
    std::mt19937 rng(2);
    auto src = randomUnits<T>(rng, 1 << 20, Units<T>{1, 2, 3});
    const auto want = qorref::replaceC<T>(src, 2, 7);
    ASSERT_EQ(Api<T>::replaceC(src.data() + 1, src.data() + 1, Qor32s(src.size() - 1), 2, 7), qorStsOk);
    // Unit 0 lies outside the call and must keep its value. The source held only 1, 2 and 3, so a
    // 7 in want[0] means it was 2.
    EXPECT_EQ(src[0], want[0] == 7 ? 2 : want[0]);
    EXPECT_TRUE(std::equal(src.begin() + 1, src.end(), want.begin() + 1));
}

} // namespace
