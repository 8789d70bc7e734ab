// Tests the typed node access of src/regexp/program.h on compiled programs:
// the end of a construct, the quantifier after an item (a bracket class
// with its members, a group's end node), string bytes, serials and bounds.
#include "match_support.h"

#include "regexp/program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AccessCase {
    const char* pattern;
    Qor32s node;       // an item, a class or a group opener
    Qor32s end;        // for an opener: the index of its end node; else -1
    Qor32s quantMin;   // the quantifier after the item (after the end node of a group), or -1 for none
    Qor32s quantMax;
    bool lazy;
};

TEST(RegExpProgram, Accessors_FindEndsAndQuantifiers)
{
    const AccessCase cases[] = {
        {"a*", 0, -1, 0, reRepeatInfinite, false},
        {"ab", 0, -1, -1, -1, false},
        {"[abc]{2,3}?x", 0, -1, 2, 3, true},         // the quantifier after the members
        {"[abc]x", 0, -1, -1, -1, false},
        {"(ab)+", 0, 2, 1, reRepeatInfinite, false},  // opener, string, end node, quantifier
        {"(?:a|b){2}c", 0, 4, 2, 2, false},
        {"x(?=ab)y", 1, 3, -1, -1, false},
        {"(?<=a(b))c", 0, 5, -1, -1, false},         // the nested group lies inside
        {"\xC3\xA9{3}", 0, -1, 3, 3, false},          // a multi-unit character is one item
    };
    for (const AccessCase& c : cases) {
        auto cp = qortest::compilePattern(c.pattern, "");
        ASSERT_EQ(cp->status, qorStsOk) << c.pattern;
        const QorsRegExpNode* prog = reProgram(cp->re);
        const Qor32s count = reHeader(cp->re)->nodeCount;
        const QorsRegExpNode& n = prog[c.node];
        Qor32s item = c.node;
        if (c.end >= 0) {
            ASSERT_TRUE(reIsOpenerOp(reOpOf(n))) << c.pattern;
            EXPECT_EQ(reEndOf(c.node, n), c.end) << c.pattern;
            EXPECT_EQ(reOpOf(prog[c.end]), reOpGroupEnd) << c.pattern;
            EXPECT_EQ(reSerialOf(prog[c.end]), reSerialOf(n)) << c.pattern;
            EXPECT_EQ(reBodyLength(n), c.end - c.node - 1) << c.pattern;
            item = c.end;
        }
        const QorsRegExpNode* q = reQuantifierAfter(prog, count, item);
        if (c.quantMin < 0) {
            EXPECT_EQ(q, nullptr) << c.pattern;
            continue;
        }
        ASSERT_NE(q, nullptr) << c.pattern;
        EXPECT_TRUE(reIsQuantifier(*q));
        EXPECT_EQ(reQuantMin(*q), c.quantMin) << c.pattern;
        EXPECT_EQ(reQuantMax(*q), c.quantMax) << c.pattern;
        EXPECT_EQ(reQuantLazy(*q), c.lazy) << c.pattern;
    }
}

TEST(RegExpProgram, StringBytes_AreTheLiteralAfterTheNodes)
{
    auto cp = qortest::compilePattern("ab\xC3\xA9x*", "");
    ASSERT_EQ(cp->status, qorStsOk);
    const QorsRegExpNode* prog = reProgram(cp->re);
    ASSERT_EQ(reOpOf(prog[0]), reOpString);
    ASSERT_EQ(reStringLength(prog[0]), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reStringBytes(prog, prog[0])), 4), "ab\xC3\xA9");
    EXPECT_EQ(prog[0].w1, reStringMultiUnit);
    // The bytes lie right after the last node.
    EXPECT_EQ(reStringBytes(prog, prog[0]), reinterpret_cast<const Qor8u*>(prog + reHeader(cp->re)->nodeCount));
    auto start = qortest::compilePattern(".*a", "");
    ASSERT_EQ(start->status, qorStsOk);
    EXPECT_EQ(reOpOf(reProgram(start->re)[0]), reOpAssert);
    EXPECT_EQ(reProgram(start->re)[0].w1, reAssertLineStart);
}

} // namespace
