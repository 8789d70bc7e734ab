// Tests tools/qorch/grep_count.h: the SSE2 line-feed count against the plain
// loop, over lengths and alignments, with buffers against guard pages.
#include "../../tools/qorch/grep_count.h"

#include "support/guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using qorchtool::countLineFeeds;
using qorchtool::countLineFeedsPlain;

TEST(GrepCountLineFeeds, PlainLoopCounts)
{
    EXPECT_EQ(countLineFeedsPlain("", 0), 0u);
    EXPECT_EQ(countLineFeedsPlain("a\nb\n\n", 5), 3u);
    EXPECT_EQ(countLineFeedsPlain("\r\n\n\x8a", 4), 2u);
}

// Every length to 600 bytes and lengths around one and two sums of 255
// blocks, each alignment, ending at the guard and starting at it, on text
// with line feeds at changing places.
TEST(GrepCountLineFeeds, AgreesWithThePlainLoop)
{
    qortest::GuardedRegion region(8192);
    Qor8u* all = region.startAt();
    std::uint32_t x = 12345;
    for (size_t k = 0; k < region.size(); ++k) {
        x = x * 1103515245u + 12345u;
        const unsigned r = (x >> 16) % 7;
        all[k] = static_cast<Qor8u>(r == 0 ? '\n' : r == 1 ? 0x8A : r == 2 ? 0x0B : 'a' + r);
    }
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 600; ++n) lengths.push_back(n);
    for (size_t n : {4079, 4080, 4081, 4095, 4096, 4097, 8159, 8160, 8161, 8176}) lengths.push_back(n);
    for (size_t n : lengths)
        for (size_t slack = 0; slack < 16; ++slack) {
            const char* end = reinterpret_cast<const char*>(region.endAt(n, slack));
            ASSERT_EQ(countLineFeeds(end, n), countLineFeedsPlain(end, n)) << n << " " << slack;
            const char* start = reinterpret_cast<const char*>(region.startAt()) + slack;
            ASSERT_EQ(countLineFeeds(start, n), countLineFeedsPlain(start, n)) << n << " " << slack;
        }
}

// All line feeds: byte lanes reach 255 before they are summed.
TEST(GrepCountLineFeeds, LanesNeverOverflow)
{
    const size_t n = 16 * 255 * 3 + 37;
    qortest::GuardedRegion region(n);
    region.fill('\n');
    const char* p = reinterpret_cast<const char*>(region.endAt(n));
    EXPECT_EQ(countLineFeeds(p, n), n);
    region.fill('a');
    EXPECT_EQ(countLineFeeds(p, n), 0u);
}

} // namespace
