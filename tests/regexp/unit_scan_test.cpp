/*
 * unit_scan_test.cpp - covers src/regexp/unit_scan.cpp: the literal-set
 * scan and the folded literal scans (forward and reverse), each vector form
 * against its scalar form over lengths and alignments, and the unit-pair
 * scan of the search (two prepared byte sets) against the plain rule at
 * each width, with the subject ending at a guard page.
 */
#include "regexp/unit_scan.h"

#include "search/unit_set.h"
#include "support/guard.h"
#include "support/widths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const size_t kLengths[] = {0, 1, 2, 3, 7, 15, 16, 17, 18, 19, 31, 32, 33, 34, 47, 63, 64, 65, 100, 255, 256, 1000};

/* Every length 0 to 300 (blocks of 16 and 32 units meeting the end in
 * every way), then longer ones. */
std::vector<size_t> sweepLengths()
{
    std::vector<size_t> out;
    for (size_t n = 0; n <= 300; ++n)
        out.push_back(n);
    for (size_t n : {511, 1000})
        out.push_back(n);
    return out;
}

/* Random text over an alphabet that makes near misses of the literals
 * frequent: their own units in both cases, and a few others. */
std::string alphabetOf(const std::vector<std::string>& lits)
{
    std::string a = " .\x80\xFF";
    for (const std::string& l : lits)
        for (char ch : l) {
            a += ch;
            if (((ch | 0x20) - 'a') >= 0 && ((ch | 0x20) - 'a') < 26)
                a += static_cast<char>(ch ^ 0x20);
        }
    return a;
}

struct SetCase {
    std::vector<std::string> literals;
    bool fold;
};

const SetCase kSets[] = {
    {{"Tom", "Sawyer", "Huckleberry", "Finn"}, false},
    {{"Tom", "Sawyer", "Huckleberry", "Finn"}, true},
    {{"awyer", "inn"}, false},
    {{"ab"}, false},
    {{"ab"}, true},
    {{"x"}, false},
    {{"a", "b", "c", "d", "e", "f", "g", "h"}, false},
    {{"@[", "`{", "\x80\xFF", "A1"}, true},
    {{"aaaaaaaa", "aaaab", "ba"}, false},
    {{"twain"}, true},
    {{"\xE2\x88\x9E", "\xE2\x9C\x93"}, false},
    {{"Huck", "Saw"}, false},
    {{"tom", "sawyer", "huckleberry", "finn"}, true},
};

TEST(UnitScan, LiteralSet_VectorAgreesWithScalarOverLengthsAndOffsets)
{
    std::mt19937 rng(77);
    qortest::GuardedRegion region(1100);
    for (const SetCase& c : kSets) {
        ReLiteralSet ls;
        ls.clear();
        for (const std::string& l : c.literals)
            ASSERT_TRUE(ls.add(reinterpret_cast<const Qor8u*>(l.data()), static_cast<Qor32s>(l.size()), c.fold));
        ls.prepare();
        const std::string alpha = alphabetOf(c.literals);
        for (size_t len : sweepLengths()) {
            for (size_t off = 0; off < qortest::kAlignments; ++off) {
                if (len > 100 && off % 3 != 0)
                    continue;
                for (int round = 0; round < 4; ++round) {
                    Qor8u* p = region.endAt(len + off) + off;
                    for (size_t i = 0; i < len; ++i)
                        p[i] = static_cast<Qor8u>(alpha[rng() % alpha.size()]);
                    if (round == 3 && len > 0) {
                        /* A literal at the very end. */
                        const std::string& l = c.literals[rng() % c.literals.size()];
                        if (l.size() <= len)
                            std::memcpy(p + len - l.size(), l.data(), l.size());
                    }
                    const Qor32s n = static_cast<Qor32s>(len);
                    const Qor32s want = reScanLiteralSet_scalar(p, n, ls);
                    ASSERT_EQ(reScanLiteralSet_ssse3(p, n, ls), want) << len << " " << off;
                    if (ls.count <= 4 && ls.shortest >= 2) {
                        ASSERT_EQ(reScanLiteralSet_pairs(p, n, ls), want) << len << " " << off;
                    }
                    ASSERT_EQ(reScanLiteralSet(p, n, ls), want) << len << " " << off;
                }
            }
        }
    }
}

TEST(UnitScan, LiteralSet_AddKeepsAtMostEightLiteralsOfEightUnits)
{
    ReLiteralSet ls;
    ls.clear();
    const Qor8u lit[] = "Huckleberry";
    EXPECT_FALSE(ls.add(lit, 0, false));
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(ls.add(lit, 11, false));
    EXPECT_FALSE(ls.add(lit, 3, false));
    EXPECT_EQ(ls.len[0], 8);
    /* Folding, once asked for, covers the literals already there. */
    ls.clear();
    ls.add(reinterpret_cast<const Qor8u*>("AB"), 2, false);
    ls.add(reinterpret_cast<const Qor8u*>("Cd"), 2, true);
    ls.prepare();
    EXPECT_TRUE(ls.matchesAt(reinterpret_cast<const Qor8u*>("aB"), 2));
    EXPECT_TRUE(ls.matchesAt(reinterpret_cast<const Qor8u*>("CD"), 2));
    EXPECT_FALSE(ls.matchesAt(reinterpret_cast<const Qor8u*>("C"), 1));
    EXPECT_EQ(ls.probes, 2);
}

TEST(UnitScan, Folded_ForwardAndReverseAgreeWithScalar)
{
    std::mt19937 rng(78);
    qortest::GuardedRegion region(1100);
    const char* const lits[] = {"twain", "Twain", "ab", "x", "@[", "a`b{", "zzzzzzzzzzzzzzzzzzzz", "q1"};
    for (const char* lit : lits) {
        const Qor8u* L = reinterpret_cast<const Qor8u*>(lit);
        const Qor32s ln = static_cast<Qor32s>(std::strlen(lit));
        Qor32s pa = 0, pb = 0;
        reFoldedProbes(L, ln, &pa, &pb);
        ASSERT_TRUE(pa >= 0 && pa < ln && pb >= 0 && pb < ln);
        const std::string alpha = alphabetOf({lit});
        for (size_t len : kLengths) {
            for (size_t off = 0; off < 16; ++off) {
                for (int round = 0; round < 4; ++round) {
                    Qor8u* p = region.endAt(len + off) + off;
                    for (size_t i = 0; i < len; ++i)
                        p[i] = static_cast<Qor8u>(alpha[rng() % alpha.size()]);
                    if (round >= 2 && len >= static_cast<size_t>(ln)) {
                        /* One occurrence in changed case, at either end. */
                        const size_t at = round == 2 ? 0 : len - static_cast<size_t>(ln);
                        for (Qor32s j = 0; j < ln; ++j)
                            p[at + static_cast<size_t>(j)] = static_cast<Qor8u>(
                                (((lit[j] | 0x20) - 'a') >= 0 && ((lit[j] | 0x20) - 'a') < 26 && (rng() & 1)) ? lit[j] ^ 0x20 : lit[j]);
                    }
                    const Qor32s n = static_cast<Qor32s>(len);
                    ASSERT_EQ(reScanFolded(p, n, L, ln, pa, pb), reScanFolded_scalar(p, n, L, ln)) << lit << " " << len << " " << off;
                    ASSERT_EQ(reScanFoldedRev(p, n, L, ln), reScanFoldedRev_scalar(p, n, L, ln)) << lit << " " << len << " " << off;
                    /* The reverse scan reads downwards: the same text right
                     * after the lower guard page too. */
                    Qor8u* q = region.startAt() + off;
                    std::memmove(q, p, len);
                    ASSERT_EQ(reScanFoldedRev(q, n, L, ln), reScanFoldedRev_scalar(q, n, L, ln)) << lit << " " << len << " " << off;
                }
            }
        }
    }
}

TEST(UnitScan, Folded_OnlyLettersFold)
{
    const Qor8u* text = reinterpret_cast<const Qor8u*>("[`{@ TwAiN");
    const Qor8u* lit = reinterpret_cast<const Qor8u*>("twain");
    EXPECT_EQ(reScanFolded_scalar(text, 10, lit, 5), 5);
    EXPECT_EQ(reScanFolded_scalar(text, 10, reinterpret_cast<const Qor8u*>("{"), 1), 2);
    EXPECT_EQ(reScanFolded_scalar(text, 10, reinterpret_cast<const Qor8u*>("@"), 1), 3);
    EXPECT_EQ(reScanFoldedRev_scalar(text, 10, reinterpret_cast<const Qor8u*>("["), 1), 0);
    EXPECT_EQ(reScanFoldedRev_scalar(text, 4, lit, 5), -1);
}

/* The first-unit pair scan of the search: two ReUnitSets prepared as byte
 * sets, scanned at each width of the build, against the plain rule; every
 * length 0 to 300 and longer ones, every start offset within the widest
 * block, the subject ending at a guard page, and a pair in the last two
 * units. */
TEST(UnitScan, Pair_PreparedSetsAgreeWithThePlainRuleOverLengthsAndOffsets)
{
    std::mt19937 rng(79);
    qortest::GuardedRegion region(1100);
    const std::vector<size_t> lengths = sweepLengths();
    for (int kind = 0; kind < 5; ++kind) {
        ReUnitSet a, b;
        a.clear();
        b.clear();
        for (int i = 0; i < (kind == 4 ? 2 : 1 + kind * 5); ++i) {
            a.add(rng() % 256);
            b.add(rng() % 256);
        }
        if (kind == 3) {
            a.add(0xFF);
            b.add(0x80);
        }
        if (kind == 4)
            b.addAll();
        qorset::PreparedByteSet sa, sb;
        sa.prepare(a.w);
        sb.prepare(b.w);
        auto plain = [&](const Qor8u* p, Qor32s n) {
            for (Qor32s i = 0; i + 1 < n; ++i)
                if (a.has(p[i]) && b.has(p[i + 1]))
                    return i;
            return Qor32s{-1};
        };
        qortest::forEachBuildWidth([&](auto width) {
            constexpr int W = decltype(width)::value;
            for (size_t len : lengths) {
                for (size_t off = 0; off < qortest::kAlignments; ++off) {
                    Qor8u* p = region.endAt(len + off) + off;
                    for (size_t i = 0; i < len; ++i)
                        p[i] = static_cast<Qor8u>(rng() % 8 == 0 ? (rng() & 1 ? 0xFF : 0x80) : rng());
                    const Qor32s n = static_cast<Qor32s>(len);
                    ASSERT_EQ(qorset::firstPairIn<W>(sa, sb, p, n), plain(p, n)) << W << " " << len << " " << off;
                    if (len >= 2) {
                        /* A pair in the last two units. */
                        Qor32u x = 0, y = 0;
                        while (!a.has(x))
                            ++x;
                        while (!b.has(y))
                            ++y;
                        p[len - 2] = static_cast<Qor8u>(x);
                        p[len - 1] = static_cast<Qor8u>(y);
                        ASSERT_EQ(qorset::firstPairIn<W>(sa, sb, p, n), plain(p, n)) << W << " " << len << " " << off;
                    }
                }
            }
        });
    }
}

} // namespace
