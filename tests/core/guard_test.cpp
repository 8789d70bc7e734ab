// Tests support/guard.cpp: the pages around a GuardedRegion stop any access
// one byte outside it, on every build (mmap and mprotect on Linux,
// VirtualAlloc and VirtualProtect on Windows), so that the sweeps which
// place buffers against them do catch reads outside the caller's buffers.
#include "support/guard.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

Qor8u readByte(const Qor8u* p)
{
    // The volatile access keeps the compiler from dropping a load whose result goes unused, as in
    // the death tests, where the read itself has to fault.
    return *static_cast<const volatile Qor8u*>(p);
}

void writeByte(Qor8u* p, Qor8u v)
{
    *static_cast<volatile Qor8u*>(p) = v;
}

TEST(GuardedRegion, SpanIsWholePagesFilledAndWritable)
{
    const size_t page = qortest::pageSize();
    ASSERT_GE(page, 4096u);
    ASSERT_EQ(page & (page - 1), 0u);
    // A request of 0 must still give one page, and page + 1 must round up to at least two.
    for (size_t request : {size_t{0}, size_t{1}, page - 1, page, page + 1, 3 * page}) {
        SCOPED_TRACE(request);
        qortest::GuardedRegion r(request);
        EXPECT_GE(r.size(), request);
        EXPECT_GE(r.size(), page);
        EXPECT_EQ(r.size() % page, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.startAt()) % page, 0u);
        EXPECT_TRUE(qortest::allBytesAre(r.startAt(), r.size(), 0xA5));
        EXPECT_EQ(r.endAt(r.size()), r.startAt());
        // With a length of 0, endAt gives the first address past the region, which is compared
        // here and not dereferenced.
        EXPECT_EQ(r.endAt(0), r.startAt() + r.size());
        r.fill(0x3C);
        EXPECT_TRUE(qortest::allBytesAre(r.startAt(), r.size(), 0x3C));
        writeByte(r.startAt(), 1);
        writeByte(r.endAt(1), 2);
        EXPECT_EQ(readByte(r.startAt()), 1);
        EXPECT_EQ(readByte(r.endAt(1)), 2);
    }
}

TEST(GuardedRegion, TypedPlacementsEndAtTheGuard)
{
    qortest::GuardedRegion r(256);
    Qor16u* w = r.endAtAs<Qor16u>(10);
    EXPECT_EQ(reinterpret_cast<Qor8u*>(w + 10), r.startAt() + r.size());
    // Ten units take 20 bytes; the second argument leaves one byte before the guard, so this
    // pointer is odd and only its address is checked.
    Qor16u* odd = r.endAtAs<Qor16u>(10, 1);
    EXPECT_EQ(reinterpret_cast<Qor8u*>(odd + 10) + 1, r.startAt() + r.size());
    EXPECT_EQ(reinterpret_cast<Qor8u*>(r.startAtAs<Qor16u>(1)), r.startAt() + 1);
}

TEST(GuardedRegion, AllBytesAreSeesEveryByte)
{
    Qor8u b[5] = {7, 7, 7, 7, 7};
    EXPECT_TRUE(qortest::allBytesAre(b, 5, 7));
    // A length of 0 holds for whatever value is asked, even though these bytes are 7.
    EXPECT_TRUE(qortest::allBytesAre(b, 0, 9));
    b[4] = 8;
    EXPECT_FALSE(qortest::allBytesAre(b, 5, 7));
    EXPECT_TRUE(qortest::allBytesAre(b, 4, 7));
}

class GuardedRegionDeathTest : public ::testing::Test {
protected:
    // The threadsafe style runs the test binary afresh for each death check instead of continuing
    // from a bare fork, so it must be set before the first EXPECT_DEATH.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GuardedRegionDeathTest, ReadOnePastTheEndCrashes)
{
    qortest::GuardedRegion r(100);
    Qor8u* p = r.endAt(100);
    // Reading the last byte inside first shows that the crash below comes from crossing the
    // boundary, not from a bad pointer.
    EXPECT_EQ(readByte(p + 99), 0xA5);
    EXPECT_DEATH(readByte(p + 100), "");
}

TEST_F(GuardedRegionDeathTest, ReadOneBeforeTheStartCrashes)
{
    qortest::GuardedRegion r(100);
    EXPECT_EQ(readByte(r.startAt()), 0xA5);
    EXPECT_DEATH(readByte(r.startAt() - 1), "");
}

TEST_F(GuardedRegionDeathTest, WriteOnePastTheEndCrashes)
{
    qortest::GuardedRegion r(1);
    // The one-byte request is rounded up to whole pages, so the guard begins at endAt(0), not one
    // byte after the start.
    EXPECT_DEATH(writeByte(r.endAt(0), 0), "");
}

} // namespace
