// Tests src/regexp/prescan.cpp and parser.cpp at their limits: group
// serials (999), nesting depth (999 levels), capturing groups, and deeply
// nested lookbehind bodies; patterns are generated, each compiled into a
// block of exactly its size that ends against a guard page.
#include "qorch.h"
#include "regexp/program.h"
#include "support/guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Result {
    QorStatus status;
    Qor32s offset;
    Qor32s groupCount;
    Qor32s nodeCount;
};

Result compile(const std::string& pattern, const char* options = nullptr)
{
    Qor32s size = 0;
    EXPECT_EQ(qorsRegExpGetSize(pattern.c_str(), &size), qorStsOk);
    qortest::GuardedRegion region(static_cast<size_t>(size));
    auto* re = reinterpret_cast<QorsRegExp*>(region.endAt(static_cast<size_t>(size)));
    Result r{0, -1, 0, 0};
    r.status = qorsRegExpInit(pattern.c_str(), options, re, &r.offset);
    if (r.status == qorStsOk) {
        r.groupCount = reHeader(re)->groupCount;
        r.nodeCount = reHeader(re)->nodeCount;
    }
    return r;
}

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(RegExpCompileLimits, NineHundredNinetyNineGroups_Compile)
{
    const Result r = compile(repeat("(a)", 999));
    ASSERT_EQ(r.status, qorStsOk);
    EXPECT_EQ(r.groupCount, 1000);
    EXPECT_EQ(r.nodeCount, 999 * 3);
}

TEST(RegExpCompileLimits, TheThousandthGroup_FailsAtItsParenthesis)
{
    const Result r = compile(repeat("(a)", 1000));
    EXPECT_EQ(r.status, qorStsRegExpBadSyntax);
    EXPECT_EQ(r.offset, 999 * 3);
}

// Every "(" checks the serial first, whatever form follows.
TEST(RegExpCompileLimits, CommentAndOptionSettingAtSerialThousand_Fail)
{
    for (const char* tail : {"(?#c)", "(?i)", "(?)", "(?:ab)"}) {
        const Result r = compile(repeat("(?:a|b)", 999) + tail);
        EXPECT_EQ(r.status, qorStsRegExpBadSyntax) << tail;
        EXPECT_EQ(r.offset, 999 * 7) << tail;
    }
}

// Comments, option settings and removed groups give their serial back.
TEST(RegExpCompileLimits, GivenBackSerials_AreTakenAgain)
{
    const Result r = compile(repeat("(?:ab)x(?#c)(?i)(?:y)", 1500) + repeat("(a)", 999));
    ASSERT_EQ(r.status, qorStsOk);
    EXPECT_EQ(r.groupCount, 1000);
}

TEST(RegExpCompileLimits, NestingOf999Levels_Compiles)
{
    const Result r = compile(repeat("(", 999) + "a" + repeat(")", 999));
    ASSERT_EQ(r.status, qorStsOk);
    EXPECT_EQ(r.groupCount, 1000);
}

TEST(RegExpCompileLimits, NestingDepth1000_FailsInThePrescanAtTheParenthesis)
{
    Result r = compile(repeat("(?:", 1000) + "a" + repeat(")", 1000));
    EXPECT_EQ(r.status, qorStsRegExpBadSyntax);
    EXPECT_EQ(r.offset, 999 * 3);
    // The conditional counts two levels: its condition's "(" is the 1000th.
    r = compile(repeat("(", 998) + "(?(1)a)" + repeat(")", 998));
    EXPECT_EQ(r.status, qorStsRegExpBadSyntax);
    EXPECT_EQ(r.offset, 998 + 2);
}

TEST(RegExpCompileLimits, MoreThan1000CapturingGroups_FailInThePrescan)
{
    Result r = compile(repeat("()", 1001));
    EXPECT_EQ(r.status, qorStsRegExpBadSyntax);
    EXPECT_EQ(r.offset, 2000);
    // 1000 capturing groups pass the pre-scan and fail at serial 1000.
    r = compile(repeat("()", 1000));
    EXPECT_EQ(r.status, qorStsRegExpBadSyntax);
    EXPECT_EQ(r.offset, 1998);
}

// The fixed-width analysis recurses once per nested group.
TEST(RegExpCompileLimits, DeeplyNestedLookbehindBody_HasItsWidth)
{
    const std::string pattern = "(?<=" + repeat("(?:", 998) + "ab|cd" + repeat(")", 998) + ")x";
    Qor32s size = 0;
    ASSERT_EQ(qorsRegExpGetSize(pattern.c_str(), &size), qorStsOk);
    qortest::GuardedRegion region(static_cast<size_t>(size));
    auto* re = reinterpret_cast<QorsRegExp*>(region.endAt(static_cast<size_t>(size)));
    Qor32s offset = -1;
    ASSERT_EQ(qorsRegExpInit(pattern.c_str(), nullptr, re, &offset), qorStsOk) << offset;
    const QorsRegExpNode* prog = reProgram(re);
    EXPECT_EQ(prog[0].w0, reOpLookBehind);
    EXPECT_EQ(prog[0].w3, 2);
}

// A quantifier repeated until its bounds reach the cap stays at the cap.
TEST(RegExpCompileLimits, FoldedBounds_AreCappedAtNoMaximum)
{
    std::string pattern = "a";
    for (int i = 0; i < 20000; ++i)
        pattern += "{65535}(?#)";
    Qor32s size = 0;
    ASSERT_EQ(qorsRegExpGetSize(pattern.c_str(), &size), qorStsOk);
    qortest::GuardedRegion region(static_cast<size_t>(size));
    auto* re = reinterpret_cast<QorsRegExp*>(region.endAt(static_cast<size_t>(size)));
    Qor32s offset = -1;
    ASSERT_EQ(qorsRegExpInit(pattern.c_str(), nullptr, re, &offset), qorStsOk) << offset;
    const QorsRegExpNode* prog = reProgram(re);
    ASSERT_EQ(reHeader(re)->nodeCount, 2);
    EXPECT_EQ(prog[1].w1, reRepeatInfinite);
    EXPECT_EQ(prog[1].w2, reRepeatInfinite);
}

// Long patterns of the densest constructs still fit their object.
TEST(RegExpCompileLimits, DenseConstructs_FitTheProgramArea)
{
    const char* units[] = {"..", "\\d\\d", "[[:^punct:]]", "(?:.*)", "(?(1))", "a|", "\\pL", "(?=)", "[a]"};
    for (const char* u : units) {
        for (int n : {1, 2, 3, 50, 333}) {
            const std::string pattern = (std::string(u) == "(?(1))" ? "()" : "") + repeat(u, n);
            const Result r = compile(pattern);
            EXPECT_EQ(r.status, qorStsOk) << pattern.substr(0, 40) << " offset " << r.offset;
        }
    }
}

} // namespace
