/*
 * first_units_test.cpp - covers src/regexp/first_units.cpp where it must
 * agree exactly with the matcher's tests: the word-wise ASCII form of a
 * bracket class against the class test on every ASCII unit, and the
 * literal factor of a few programs.
 */
#include "match_support.h"

#include "regexp/char_tests.h"
#include "regexp/first_units.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each pattern is compiled without and with option i, and the compiled program is then searched
// for class nodes. For every such node, the four-word bitmap from reClassAsciiBits must give the
// same answer as reClassTest on all 128 ASCII units. The fold flag is varied apart from the
// compile option, so both forms are checked on each node.
TEST(FirstUnits, ClassAsciiBits_AgreeWithTheClassTest)
{
    const char* const classes[] = {
        "[a-z]", "[^a-z]", "[A-z]", "[[:^alpha:]]", "[[:punct:][:^digit:]]", "[\\d_]",
        "[^\\W]", "[\\s\\S]", "[\\Dk]", "[a\\x{100}]", "[\\x{100}-\\x{200}a]", "[\\p{Lu}0]", "[^\\p{L}]",
        "[@-`]", "[\\x00-\\x7F]", "[\\xC0-\\xFF]", "[^\\x80-\\xFF]", "[K!]", "[k-m]", "[\\x{41}-\\x{5A}]",
        "[\\p{Greek}a]", "[^]a-]", "[\\w-]",
    };
    for (const char* cls : classes) {
        for (const char* opts : {"", "i"}) {
            auto cp = qortest::compilePattern(cls, opts);
            ASSERT_EQ(cp->status, qorStsOk) << cls;
            const QorsRegExpNode* prog = reProgram(cp->re);
            const Qor32s nodes = reHeader(cp->re)->nodeCount;
            int seen = 0;
            for (Qor32s i = 0; i < nodes; ++i) {
                if (prog[i].w0 != reOpClass)
                    continue;
                ++seen;
                for (bool fold : {false, true}) {
                    Qor32u bits[4];
                    reClassAsciiBits(prog + i, fold, bits);
                    for (Qor32u u = 0; u < 0x80; ++u) {
                        const bool want = reClassTest(prog + i, u, ReChar{static_cast<Qor32s>(u), 1}, fold ? Qor32u{reOpt_i} : 0);
                        // Bit u of the map is bit u & 31 of word u >> 5: unit 0x41 (65) is bit 1
                        // of word 2.
                        ASSERT_EQ(((bits[u >> 5] >> (u & 31)) & 1) != 0, want) << cls << " fold " << fold << " unit " << u;
                    }
                }
                // The w2 nodes after a class node are its data. Skipping them keeps class data
                // from being taken for an opcode.
                i += prog[i].w2;
            }
            // Without this check, a pattern whose program held no class node would pass with
            // nothing compared.
            EXPECT_GT(seen, 0) << cls;
        }
    }
}

// Literals are joined by commas in program order. The run is what may precede a literal, counted
// in units, not characters: ".{1,2}(ab|c)" gives 1 to 12, as one character takes 1 to 6 units.
struct FactorCase {
    const char* pattern;
    bool found;
    const char* literals;
    Qor32s minRun;
    int64_t maxRun;  /* -1: unbounded */
};

const FactorCase kFactors[] = {
    {"abc", true, "abc", 0, 0},
    {"x?abc", true, "abc", 0, 1},
    {"\\w{2,5}?nn", true, "nn", 2, 5},
    {"(?:a|bc)de", true, "a,bc", 0, 0},
    {"\\b(?=x)y+z", true, "y", 0, 0},
    {"\\b(?=x)[xy]+z", true, "z", 1, -1},
    {".{1,2}(ab|c)", true, "ab,c", 1, 12},
    {"(ab)?c", false, "", 0, 0},
    {"a|b*", false, "", 0, 0},
    {"(a)\\1", true, "a", 0, 0},
    {"\\1?(a)", false, "", 0, 0},
    {"a|b|c|d|e|f|g|h|i", false, "", 0, 0},
    {"\\x{221E}|\\x{2713}", true, "\xE2\x88\x9E,\xE2\x9C\x93", 0, 0},
    {"a\\x{E9}", true, "a", 0, 0},
    {"\\x{E9}b", true, "b", 1, 6},
};

TEST(FirstUnits, LiteralFactor_Table)
{
    for (const FactorCase& c : kFactors) {
        auto cp = qortest::compilePattern(c.pattern, "");
        ASSERT_EQ(cp->status, qorStsOk) << c.pattern;
        const ReHeader* h = reHeader(cp->re);
        const ReFirstUnits fu(reProgram(cp->re), h->nodeCount, h->optionBits);
        ReLiteralFactor f;
        // The run bounds start at the neutral values for a minimum and a maximum. No row expects
        // an unbounded minRun, so one left untouched fails the test.
        f.run.clear();
        f.minRun = ReFirstUnits::kUnbounded;
        f.maxRun = 0;
        f.literals.clear();
        const bool found = fu.literalFactor(0, h->nodeCount, 0, f);
        ASSERT_EQ(found, c.found) << c.pattern;
        // Rows with found false end here, so their literals and run bounds are never compared.
        if (!found)
            continue;
        std::string lits;
        for (Qor32s k = 0; k < f.literals.count; ++k)
            lits += (k ? "," : "") + std::string(reinterpret_cast<const char*>(f.literals.bytes[k]), f.literals.len[k]);
        EXPECT_EQ(lits, c.literals) << c.pattern;
        EXPECT_EQ(f.minRun, c.minRun) << c.pattern;
        EXPECT_EQ(f.maxRun, c.maxRun < 0 ? ReFirstUnits::kUnbounded : c.maxRun) << c.pattern;
    }
}

/* The encoding the literal factor uses is the one form that the decoder
 * reads back as the same code point, whole. */
TEST(FirstUnits, EncodeUtf8_RoundTripsThroughTheDecoder)
{
    // The values sit on both sides of each change in encoded length, such as 0x7F and 0x80, up to
    // the six-unit form. A surrogate and values above 0x10FFFF must survive as well.
    const Qor32s cps[] = {0, 0x41, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x221E, 0xD800, 0xFFFF, 0x10000,
                          0x10FFFF, 0x110000, 0x1FFFFF, 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF};
    for (Qor32s cp : cps) {
        Qor8u units[6];
        const Qor32s n = reEncodeUtf8(cp, units);
        ASSERT_GE(n, 1);
        const ReChar c = reDecodeUtf8(units, n);
        EXPECT_EQ(c.cp, cp);
        EXPECT_EQ(c.width, n);
    }
    Qor8u units[6];
    // A negative code point has no encoding, which is reported as length 0.
    EXPECT_EQ(reEncodeUtf8(-1, units), 0);
}

} // namespace
