/*
 * search_plan_test.cpp - covers src/regexp/search_plan.cpp (the plan a
 * pattern gets at compilation) and the driver's use of it: a table of
 * pattern -> plan, the plan being a pure function of the program that the
 * object keeps, and searches with the plan against the plain walk, where
 * the literal prefilter's candidates are false positives, at the ends of
 * the subject, under g and with empty matches.
 */
#include "match_support.h"

#include "regexp/driver.h"
#include "regexp/search_plan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string literalText(const ReLiteralSet& ls)
{
    std::string out;
    for (Qor32s k = 0; k < ls.count; ++k) {
        if (k)
            out += ",";
        out.append(reinterpret_cast<const char*>(ls.bytes[k]), ls.len[k]);
    }
    return out;
}

std::string runText(Qor32s v) { return v == SearchPlan::kRunUnbounded ? "inf" : std::to_string(v); }

/* The plan in one line: the mode, the alternatives, then each shortcut
 * that is used. */
std::string describe(const SearchPlan& p)
{
    std::string s = "mode " + std::to_string(p.mode) + " alts " + std::to_string(p.altCount);
    if (p.lineStarts)
        s += " lines";
    if (p.useSet)
        s += " set" + std::to_string(p.first.count());
    if (p.usePairs)
        s += " pairs";
    if (p.anchor)
        s += " anchor" + std::to_string(p.anchor) + "/" + std::to_string(p.anchorWindow);
    if (p.leadItem >= 0)
        s += " leaditem" + std::to_string(p.leadItem);
    if (p.leadNode >= 0)
        s += std::string(" lead") + (p.leadFold ? "/i" : "");
    if (p.tailNode >= 0)
        s += " tail/" + std::to_string(p.window);
    if (p.prefilter == rePrefilterLiteral) {
        s += " lit{" + literalText(p.literals) + "}" + (p.literals.fold ? "/i" : "") + " run " + runText(p.runMin) +
             ".." + runText(p.runMax);
        if (p.skipCut)
            s += " nocut";
    }
    if (p.wholeLiteral)
        s += " whole";
    return s;
}

const SearchPlan& planOf(const qortest::CompiledPattern& cp) { return *reSearchPlan(cp.re); }

struct PlanCase {
    const char* pattern;
    const char* options;
    const char* plan;
};

const PlanCase kPlans[] = {
    /* Start modes. */
    {"", "", "mode 0 alts 1"},
    {"^ab", "", "mode 2 alts 1"},
    {"\\Aab", "", "mode 2 alts 1"},
    {"^ab", "m", "mode 1 alts 1 lines set1 tail/2"},
    {"^*ab", "", "mode 0 alts 1 set1 lit{ab} run 0..0 nocut"},
    {".*x", "", "mode 0 alts 1 lines set255 leaditem1"},
    {"^a|b", "", "mode 0 alts 2 set2"},
    /* First units, pairs, alternatives. */
    {"[ab]c", "", "mode 0 alts 1 set2 pairs tail/7"},
    {"a|bc|d", "", "mode 0 alts 3 set3"},
    {"x*", "", "mode 0 alts 1 leaditem0"},
    {"\\d+\\.", "", "mode 0 alts 1 set10 leaditem0"},
    /* The literal prefilter: a literal every match reaches after a run. */
    {"Twain", "", "mode 0 alts 1 set1 pairs lit{Twain} run 0..0 nocut whole"},
    {"Twain", "g", "mode 0 alts 1 set1 pairs lit{Twain} run 0..0 nocut"},
    {"(Twain)", "", "mode 0 alts 1 set1 pairs lit{Twain} run 0..0"},
    {"(?i)Twain", "", "mode 0 alts 1 set2 pairs lit{twain}/i run 0..0 nocut"},
    {"Twain", "i", "mode 0 alts 1 set2 pairs lit{twain}/i run 0..0 nocut"},
    {"[a-z]shing", "", "mode 0 alts 1 set26 pairs lit{shing} run 1..1 nocut"},
    {"Tom|Sawyer|Huckleberry|Finn", "", "mode 0 alts 4 set4 pairs lit{Tom,Sawyer,Hucklebe,Finn} run 0..0"},
    {"(?i)Tom|Sawyer|Huckleberry|Finn", "", "mode 0 alts 4 set8 pairs lit{tom,sawyer,hucklebe,finn}/i run 0..0"},
    {"([A-Za-z]awyer|[A-Za-z]inn)\\s", "", "mode 0 alts 1 set52 pairs lit{awyer,inn} run 1..1"},
    {"\\b\\w+nn\\b", "", "mode 0 alts 1 set63 leaditem1 lit{nn} run 1..inf"},
    {"[a-zA-Z]+ing", "", "mode 0 alts 1 set52 leaditem0 lit{ing} run 1..inf nocut"},
    {"\\s[a-zA-Z]{0,12}ing\\s", "", "mode 0 alts 1 set5 lit{ing} run 1..13"},
    {".{0,2}(Tom|Sawyer)", "", "mode 0 alts 1 set255 anchor2/12 leaditem0 lit{Tom,Sawyer} run 0..12"},
    {"Tom.{10,25}river|river.{10,25}Tom", "", "mode 0 alts 2 set2 pairs lit{Tom,river} run 0..0"},
    {"\\x{221E}|\\x{2713}", "", "mode 0 alts 2 set1 pairs lit{\xE2\x88\x9E,\xE2\x9C\x93} run 0..0"},
    {"(?i)\\x{221E}|\\x{2713}", "", "mode 0 alts 2 set128"},
    /* UTF-8 literals: a repeated character is one item; under i a string
     * that folds by code point is neither the lead literal nor a literal of
     * the prefilter beyond its ASCII head. */
    {"\xC3\xA9{2}x", "", "mode 0 alts 1 set1 lit{\xC3\xA9} run 0..0"},
    {"\xC3\xA9*x", "", "mode 0 alts 1 set2"},
    {"\xC3\xA9?Tom", "", "mode 0 alts 1 set2 lit{Tom} run 0..2 nocut"},
    {"ab\xC3\xA9+", "", "mode 0 alts 1 set1 pairs lit{ab} run 0..0"},
    {"caf\xC3\xA9", "", "mode 0 alts 1 set1 pairs lit{caf\xC3\xA9} run 0..0 nocut whole"},
    {"caf\xC3\xA9", "i", "mode 0 alts 1 set2 lit{caf}/i run 0..0"},
    {"(?i)\xC3\xA9t\xC3\xA9", "", "mode 0 alts 1 set128"},
    {"(?i)\xC3\xA9{2}x", "", "mode 0 alts 1 set128"},
    {"\\w+\xE2\x84\xAAnn", "i", "mode 0 alts 1 set63 leaditem0"},
    {"[a-z]+(?:\xC3\xA9)*ing", "", "mode 0 alts 1 set26 leaditem0"},
    {"[a-z]+(?i:\xC3\xA9)*ing", "", "mode 0 alts 1 set180 leaditem0"},
    {"[a-z]+\xC3\xA9*ing", "", "mode 0 alts 1 set26 leaditem0 lit{ing} run 1..inf nocut"},
    {"[a-z]+\xC3\xA9*ing", "i", "mode 0 alts 1 set180 leaditem0"},
    {"[a-z]\xC3\xA9{1,3}ing", "", "mode 0 alts 1 set26 pairs lit{\xC3\xA9} run 1..1"},
    /* No prefilter: one-unit literals, no literal, unbounded or unknown items. */
    {"[a-q][^u-z]{13}x", "", "mode 0 alts 1 set17 pairs tail/85"},
    {"a|bc", "", "mode 0 alts 2 set2"},
    {"(a)\\1bc", "", "mode 0 alts 1 set1"},
    {"(?:ab)?cd", "", "mode 0 alts 1 set2 tail/4"},
    {"[\"'][^\"']{0,30}[?!\\.][\"']", "", "mode 0 alts 1 set2"},
};

TEST(SearchPlan, Table_PatternToPlan)
{
    for (const PlanCase& c : kPlans) {
        auto cp = qortest::compilePattern(c.pattern, c.options);
        ASSERT_EQ(cp->status, qorStsOk) << c.pattern;
        EXPECT_EQ(describe(planOf(*cp)), c.plan) << "pattern " << c.pattern << " /" << c.options;
    }
}

/* The plan depends on the program alone: building it again gives the same
 * bytes, the format and match limit (changed after compilation) do not
 * enter it, and a search leaves the object as it was. */
TEST(SearchPlan, PureAndOnlyRead)
{
    /* Objects at every 4-byte alignment: a 32-bit allocator gives 8. */
    for (size_t misalign : {0, 4, 8, 12})
    for (const PlanCase& c : kPlans) {
        SCOPED_TRACE(testing::Message() << "object " << misalign << " bytes past 16");
        auto cp = qortest::compilePattern(c.pattern, c.options, misalign);
        ASSERT_EQ(cp->status, qorStsOk);
        const std::vector<Qor8u> before = cp->storage;
        SearchPlan* again = new SearchPlan;
        std::memset(again, 0xA5, sizeof *again);
        reBuildSearchPlan(*reHeader(cp->re), reProgram(cp->re), *again);
        /* The bytes a search can read: all before the node facts but the
         * entries of alternatives that are not there, and the facts of the
         * program's nodes. */
        const SearchPlan& kept = planOf(*cp);
        const size_t nodes = static_cast<size_t>(kept.facts.nodes);
        const auto* a = reinterpret_cast<const Qor8u*>(again);
        const auto* k = reinterpret_cast<const Qor8u*>(&kept);
        auto same = [&](size_t from, size_t to) { return std::memcmp(a + from, k + from, to - from) == 0; };
        const size_t alts = kept.altCount > 0 ? static_cast<size_t>(kept.altCount) : 0;
        EXPECT_TRUE(same(0, offsetof(SearchPlan, altStart))) << c.pattern;
        EXPECT_EQ(std::memcmp(again->altStart, kept.altStart, alts * sizeof kept.altStart[0]), 0) << c.pattern;
        EXPECT_EQ(std::memcmp(again->altFlags, kept.altFlags, alts * sizeof kept.altFlags[0]), 0) << c.pattern;
        EXPECT_TRUE(same(offsetof(SearchPlan, lineStarts), offsetof(SearchPlan, altNullable))) << c.pattern;
        if (kept.altFilter) {
            EXPECT_EQ(std::memcmp(again->altNullable, kept.altNullable, alts), 0) << c.pattern;
            EXPECT_EQ(std::memcmp(again->altSets, kept.altSets, alts * sizeof kept.altSets[0]), 0) << c.pattern;
        }
        EXPECT_TRUE(same(offsetof(SearchPlan, leadItem), offsetof(SearchPlan, facts.state) + nodes)) << c.pattern;
        EXPECT_EQ(std::memcmp(again->facts.start, kept.facts.start, nodes * sizeof kept.facts.start[0]), 0) << c.pattern;
        EXPECT_EQ(std::memcmp(again->facts.classBits, kept.facts.classBits, nodes * sizeof kept.facts.classBits[0]), 0)
            << c.pattern;
        delete again;
        ASSERT_TRUE(reSearchPlanFits(planOf(*cp), *reHeader(cp->re)));
        qorsRegExpSetFormat(0, cp->re);
        qorsRegExpSetMatchLimit(7, cp->re);
        qortest::runFind(cp->re, "xx Twain Sawyer singing\nab", 4, false);
        qortest::runFind(cp->re, "xx Twain Sawyer singing\nab", 4, true);
        std::vector<Qor8u> after = cp->storage;
        /* Only the two fields the setters changed differ. The object lies
         * where its storage's alignment put it, not always at its start. */
        const size_t at = static_cast<size_t>(reinterpret_cast<const Qor8u*>(cp->re) - cp->storage.data());
        for (size_t field : {offsetof(ReHeader, matchLimit), offsetof(ReHeader, format)})
            std::memcpy(after.data() + at + field, before.data() + at + field, 4);
        EXPECT_TRUE(after == before) << c.pattern;
    }
}

/* An object whose header no longer fits its plan (here: another option
 * word written over it) is searched with a plan built for the call. */
TEST(SearchPlan, StalePlan_IsNotUsed)
{
    auto cp = qortest::compilePattern("Twain", "");
    ASSERT_EQ(cp->status, qorStsOk);
    reHeader(cp->re)->optionBits = reOpt_g;
    EXPECT_FALSE(reSearchPlanFits(planOf(*cp), *reHeader(cp->re)));
    EXPECT_EQ(qortest::runFind(cp->re, "Twain and Twain", 4, false).text(), "ok 2 0+5 10+5");
    EXPECT_EQ(qortest::runFind(cp->re, "Twain and Twain", 4, true).text(), "ok 2 0+5 10+5");
}

struct SearchCase {
    const char* pattern;
    const char* options;
    const char* subject;
    const char* expected;  /* FindResult::text() with capacity 8 (under g with groups: the captures) */
};

/* Subjects where the prefilter's candidates are false positives, where
 * matches touch the subject's ends, under g, with empty matches. */
const SearchCase kSearches[] = {
    /* A whole-pattern literal: the first occurrence that starts a
     * character; under invalid UTF-8 an occurrence may lie inside one. */
    {"Twain", "", "Twai xTwaiTwain Twain", "ok 1 10+5"},
    {"Twain", "", "Twai", "ok 0"},
    {"Twain", "", "", "ok 0"},
    {"Twain", "", "\xC3Twain", "ok 1 1+5"},
    {"Twain", "", "Twain", "ok 1 0+5"},
    {"caf\xC3\xA9", "", "caf\xC3 caf\xC3\xA9", "ok 1 5+5"},
    {"\xA9x", "", "\xC3\xA9x \xA9x", "ok 1 4+2"},
    {"\xA9x", "", "\xA9x", "ok 1 0+2"},
    /* A subject without the required literal, or with it only before a
     * possible start. */
    {"[a-q][^u-z]{13}x", "", "abcdefghijklmnopq", "ok 0"},
    {"[a-q][^u-z]{13}x", "g", "x abcdefghijklmnx", "ok 1 2+15"},
    {"[a-z]+(?=x)y", "", "abcxy", "ok 0"},
    {"(?i)\\w+Y", "", "abc xyz", "ok 1 4+2"},
    {"(?i)\\w+Y", "g", "abc xz", "ok 0"},
    /* Folded literal. */
    {"(?i)Twain", "", "twaiN", "ok 1 0+5"},
    {"(?i)Twain", "", "TWAI twai TWAIX TWAIn", "ok 1 16+5"},
    {"(?i)Twain", "g", "Twain tWaIn twain", "ok 3 0+5 6+5 12+5"},
    {"(?i)Twain", "", "Twai\xC3\xA9n twa!n tw4in", "ok 0"},
    {"(?i)t@in", "g", "T@IN t`in T@in", "ok 2 0+4 10+4"},
    /* Literal sets. */
    {"Tom|Sawyer|Huckleberry|Finn", "g", "Huckleberr Fin Sawye To", "ok 0"},
    {"Tom|Sawyer|Huckleberry|Finn", "g", "TomSawyerHuckleberryFinn", "ok 4 0+3 3+6 9+11 20+4"},
    {"Tom|Sawyer|Huckleberry|Finn", "", "Huckleberrx Huckleberry", "ok 1 12+11"},
    {"(?i)Tom|Sawyer", "g", "tOM sAWYER sawyeR", "ok 3 0+3 4+6 11+6"},
    {"([A-Za-z]awyer|[A-Za-z]inn)\\s", "g", "awyer Sawyer Finn\tginn", "ok 2 6+6 13+4"},
    {"([A-Za-z]awyer|[A-Za-z]inn)\\s", "", " awyer 1inn xinnx yinn", "ok 0"},
    {"([A-Za-z]awyer|[A-Za-z]inn)\\s", "", "Sawyer\n", "ok 2 0+7 0+6"},
    /* Inner literal with the run before it. */
    {"\\b\\w+nn\\b", "g", "nn inn Finny Quinn", "ok 2 3+3 13+5"},
    {"\\b\\w+nn\\b", "", "nnnn", "ok 1 0+4"},
    {"\\b\\w+nn\\b", "", "a nn b", "ok 0"},
    {"[a-zA-Z]+ing", "g", "ing sing singing 1ing thing", "ok 3 4+4 9+7 22+5"},
    {"[a-zA-Z]+ing", "", "ringing", "ok 1 0+7"},
    {"[a-zA-Z]+ing", "", "in ing 9ing", "ok 0"},
    {"\\s[a-zA-Z]{0,12}ing\\s", "g", " ing  abcdefghijklming \tsing\n", "ok 2 0+5 23+6"},
    {"\\s[a-zA-Z]{0,12}ing\\s", "", " abcdefghijklmning ", "ok 0"},
    {"\\s[a-zA-Z]{0,12}ing\\s", "", "x sing", "ok 0"},
    {".{0,2}(Tom|Sawyer)", "g", "Tom\nxTom xyzSawyer", "ok 3 0+3 5+3 12+6"},
    {".{2,4}(Tom|Sawyer)", "g", "Tom xTom abcdefTom", "ok 2 5+3 15+3"},
    {"\xC3\xA9.(Tom)", "g", "\xC3\xA9\xC3\xA9Tom \xC3\xA9" "xTom", "ok 2 4+3 11+3"},
    /* UTF-8 literals: repeated characters, and strings folded by code
     * point, whose partners may have other units (the Kelvin sign folds
     * with "k", capital E-acute with e-acute). */
    {"\xC3\xA9{2}x", "g", "\xC3\xA9x \xC3\xA9\xC3\xA9x", "ok 1 4+5"},
    {"\xC3\xA9?Tom", "g", "Tom \xC3\xA9Tom \xA9Tom", "ok 3 0+3 4+5 11+3"},
    {"[a-z]\xC3\xA9{1,3}ing", "g", "x\xC3\xA9ing \xC3\xA9ing y\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9ing", "ok 1 0+6"},
    {"[a-z]+\xC3\xA9*ing", "g", "sing d\xC3\xA9\xC3\xA9ing \xC3\xA9ing", "ok 2 0+4 5+8"},
    {"(?i)caf\xC3\xA9", "g", "CAF\xC3\x89 caf\xC3\xA9 cafe", "ok 2 0+5 6+5"},
    {"(?i)ab\xE2\x84\xAAnn", "g", "abknn AB\xE2\x84\xAAnn abKNN", "ok 3 0+5 6+7 14+5"},
    {"(?i)\xC3\xA9{2}x", "g", "\xC3\x89\xC3\xA9X \xC3\xA9x", "ok 1 0+5"},
    {"\\w+\xE2\x84\xAAnn", "i", "ab1knn", "ok 1 0+6"},
    /* Code points as their UTF-8 units. */
    {"\\x{221E}|\\x{2713}", "g", "\xE2\x88 \xE2\x88\x9E\xE2\x9C\x93\xE2\x9C", "ok 2 3+3 6+3"},
    {"a\\x{221E}", "", "\xE2\x88\x9E a\xE2\x88\x9E", "ok 1 4+4"},
    /* Empty matches and g. */
    {"(?:Tom)?", "g", "xTom", "ok 3 0+0 1+3 4+0"},
    {"a*|Tom", "g", "Tom", "ok 3 0+0 0+3 3+0"},
};

TEST(SearchPlan, Prefilters_FalsePositivesEndsGlobalAndEmpty)
{
    for (const SearchCase& c : kSearches) {
        auto cp = qortest::compilePattern(c.pattern, c.options);
        ASSERT_EQ(cp->status, qorStsOk) << c.pattern;
        const auto fast = qortest::runFind(cp->re, c.subject, 8, false);
        const auto plain = qortest::runFind(cp->re, c.subject, 8, true);
        EXPECT_EQ(fast.text(), c.expected) << "pattern " << c.pattern << " /" << c.options << " on \"" << c.subject << "\"";
        EXPECT_EQ(plain.text(), c.expected) << "plain, pattern " << c.pattern;
        /* Compiled into a block of 0xA5 bytes: a search reads only what the
         * compilation wrote. */
        std::vector<Qor8u> block(cp->storage.size(), 0xA5);
        auto* re = reinterpret_cast<QorsRegExp*>((reinterpret_cast<uintptr_t>(block.data()) + 15) & ~uintptr_t{15});
        Qor32s off = 0;
        ASSERT_EQ(qorsRegExpInit(c.pattern, c.options, re, &off), qorStsOk);
        EXPECT_EQ(qortest::runFind(re, c.subject, 8, false).text(), c.expected) << "dirty block, pattern " << c.pattern;
    }
}

/* A whole-pattern literal under the settings the search reads: the
 * format (under format 0 every unit starts a character) and the match
 * limit, which the plain walk, trying every start, spends sooner; below 1
 * the walk reports it. */
TEST(SearchPlan, WholeLiteral_FormatAndMatchLimit)
{
    struct Case {
        const char* pattern;
        Qor32s format;
        Qor32s limit;
        const char* subject;
        const char* expected;
        const char* plainExpected;
    };
    const Case cases[] = {
        {"\xA9" "x", 0, 100, "\\xC3\\xA9x \\xA9x", "ok 1 1+2", "ok 1 1+2"},
        {"\xA9" "x", 1, 100, "\\xC3\\xA9x \\xA9x", "ok 1 4+2", "ok 1 4+2"},
        {"Twain", 1, 1, "a Twain", "ok 1 2+5", "limit"},
        {"Twain", 1, 1, "Twain", "ok 1 0+5", "ok 1 0+5"},
        {"Twain", 1, 0, "a Twain", "limit", "limit"},
        {"Twain", 0, 0, "no", "ok 0", "limit"},
    };
    for (const Case& c : cases) {
        auto cp = qortest::compilePattern(c.pattern, "");
        ASSERT_EQ(cp->status, qorStsOk) << c.pattern;
        ASSERT_TRUE(planOf(*cp).wholeLiteral) << c.pattern;
        ASSERT_EQ(qorsRegExpSetFormat(c.format, cp->re), qorStsOk);
        ASSERT_EQ(qorsRegExpSetMatchLimit(c.limit, cp->re), qorStsOk);
        const std::string subject = qortest::unescape(c.subject);
        const auto fast = qortest::runFind(cp->re, subject, 8, false);
        const auto plain = qortest::runFind(cp->re, subject, 8, true);
        EXPECT_EQ(fast.text(), c.expected) << c.pattern << " on " << c.subject;
        EXPECT_EQ(plain.text(), c.plainExpected) << "plain, " << c.pattern << " on " << c.subject;
    }
}

/* The prefilter patterns on random subjects built from pieces of their
 * literals: the plan never changes a result or a status, whatever the
 * format and options. */
TEST(SearchPlan, RandomSubjects_PlanAgreesWithThePlainWalk)
{
    const char* const patterns[] = {
        "(?i)Twain", "Tom|Sawyer|Huckleberry|Finn", "(?i)Tom|Sawyer|Huckleberry|Finn",
        "([A-Za-z]awyer|[A-Za-z]inn)\\s", "\\b\\w+nn\\b", "[a-zA-Z]+ing", "\\s[a-zA-Z]{0,12}ing\\s",
        ".{0,2}(Tom|Sawyer|Huckleberry|Finn)", ".{2,4}(Tom|Sawyer|Huckleberry|Finn)",
        "Tom.{10,25}river|river.{10,25}Tom", "[a-z]shing", "(a|b)?nn", "x(?=ing)\\w*ing", "(?<=s)ing|inn",
        "\\w{2,3}nn", "(?:ab|c)+nn", "[^x]*?ing", "\xC3\xA9?Tom", "[a-z]+\xC3\xA9*ing", "[a-z]\xC3\xA9{1,3}ing",
        "(?i)caf\xC3\xA9", "(?i)ab\xE2\x84\xAAnn", "(?i)\xC3\xA9{2}x",
    };
    const char* const pieces[] = {"Tw", "ain", "tWAIN", "To", "m", "Saw", "yer", "Huck", "leberry", "Fi", "nn",
                                  "ing", "i", "n", "g", " ", "\n", "\t", "s", "river", "x", "ab", "c",
                                  "\xC3\xA9", "\xE2\x88\x9E", "\x80", "1", "_",
                                  "\xC3\x89", "\xE2\x84\xAA", "k", "caf", "AB", "X"};
    std::mt19937 rng(5150);
    for (const char* pattern : patterns) {
        for (const char* opts : {"", "g", "gi", "gm", "gs"}) {
            auto cp = qortest::compilePattern(pattern, opts);
            ASSERT_EQ(cp->status, qorStsOk) << pattern;
            qorsRegExpSetMatchLimit(1000000, cp->re);
            for (int round = 0; round < 150; ++round) {
                qorsRegExpSetFormat(static_cast<QorsRegExpFormat>(round & 1), cp->re);
                std::string subject;
                const int n = static_cast<int>(rng() % 24);
                for (int k = 0; k < n; ++k)
                    subject += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
                const auto fast = qortest::runFind(cp->re, subject, 9, false);
                const auto plain = qortest::runFind(cp->re, subject, 9, true);
                ASSERT_EQ(fast.text(), plain.text()) << "pattern " << pattern << " /" << opts << " subject \"" << subject << "\"";
            }
        }
    }
}

} // namespace

namespace {

/* The smallest match limit with which the search does not run out. */
Qor32s leastLimit(QorsRegExp* re, const std::string& subject, bool plain)
{
    Qor32s lo = 0, hi = 1 << 22;
    while (lo < hi) {
        const Qor32s mid = lo + (hi - lo) / 2;
        qorsRegExpSetMatchLimit(mid, re);
        if (qortest::runFind(re, subject, 8, plain).status == qorStsRegExpMatchLimit)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

/* The plan runs no more nodes than the plain walk: the least limit that
 * lets the search finish is never higher. */
TEST(SearchPlan, Prefilters_RunNoMoreNodesThanThePlainWalk)
{
    for (const SearchCase& c : kSearches) {
        auto cp = qortest::compilePattern(c.pattern, c.options);
        ASSERT_EQ(cp->status, qorStsOk);
        const Qor32s plain = leastLimit(cp->re, c.subject, true);
        const Qor32s fast = leastLimit(cp->re, c.subject, false);
        EXPECT_LE(fast, plain) << "pattern " << c.pattern << " on \"" << c.subject << "\"";
    }
}

} // namespace
