// Tests src/regexp/unicode_props.cpp: ownRegExpProperty and ownRegExpScript
// on pattern text, the node each property becomes and the offsets of every
// failure.
#include "reference/unicode_reference.h"
#include "regexp/unicode.h"
#include "regexp/unicode_tables.h"
#include "support/guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Feeds property text such as "p{Lu}" to the pattern parser and checks three things: the result,
// where the cursor stops, and the one node appended on success. Most tests go through property(),
// which surrounds the target node with sentinels; the guard-page, random and script tests call the
// parser directly to control the buffer. Expected nodes come from hand-written lists, from the
// block and script tables, from the character data or from the plain reference parser. The
// constant here is the negation mark a node carries for "P" or a caret, with 0 for the plain form.
constexpr Qor32s kNot = -1;

// Which word holds the negation mark depends on the kind of node. A property node has the category
// code in w1 and the mark in w2. A range node has its first and last code points in w1 and w2, and
// the mark in w3. A range set has 1 in w1, the mark in w2, the pair count in w3 and a reference to
// its pairs in w4.
struct Parsed {
    Qor32s result;
    ptrdiff_t offset;  // cursor after the call, from the "p"/"P"
    Qor32s nodes;      // nodes appended
    QorsRegExpNode node;
};

// Runs ownRegExpProperty on text, which starts at the "p" or "P"; the nodes
// land in a small array with a sentinel node after the first.
Parsed property(const std::string& text)
{
    // Only the letter's case is turned into a flag here. A caret stays in the text, so "p{^L}"
    // enters with 0 and must still come out negated.
    const Qor32s negated = text[0] == 'P' ? -1 : 0;
    QorsRegExpNode program[3];
    // A recognisable fill makes stray writes visible, and it also shows whether the parser sets
    // every word of its node instead of relying on zeroed memory.
    std::memset(program, 0xCD, sizeof program);
    Qor32s next = 1;  // append after an existing node
    const char* cursor = text.c_str();
    Parsed p{};
    p.result = ownRegExpProperty(&cursor, program, &next, negated);
    p.offset = cursor - text.c_str();
    p.nodes = next - 1;
    // After a failure this copies the 0xCD fill, so callers must check result, or a word that
    // cannot match the fill, before they use the node.
    p.node = program[1];
    QorsRegExpNode untouched;
    std::memset(&untouched, 0xCD, sizeof untouched);
    // These two checks run for failed parses too, so every text passed to this helper also proves
    // that its neighbours stay untouched. They are EXPECT, not ASSERT, because a fatal assertion
    // cannot be used in a function that returns a value.
    EXPECT_EQ(std::memcmp(&program[0], &untouched, sizeof untouched), 0) << text << ": node before *pNext written";
    EXPECT_EQ(std::memcmp(&program[2], &untouched, sizeof untouched), 0) << text << ": node after the appended one written";
    return p;
}

// Looks for an exact, case-sensitive match on the bare name without its brace, and returns null
// when no script has it. Being a plain scan of the table, it gives an answer independent of the
// parser's own search.
const ReScript* scriptNamed(const char* name)
{
    for (const ReScript& s : reScripts)
        if (std::strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

// The node stores a reference relative to reScriptRangePairs, not a plain pointer, so it must be
// loaded against that same base. The result is a flat array: pair i has its first code point at
// index 2*i and its last, inclusive, at 2*i+1. Use it only on a node from a successful script
// parse.
const Qor32u* pairsOf(const QorsRegExpNode& node)
{
    return reinterpret_cast<const Qor32u*>(reLoadRef(reScriptRangePairs, node.w4));
}

// One name as written between the braces and the value expected in w1. For example, "Lu" is 0x82:
// the major bit 0x80 of "L" plus the minor bit 0x02.
struct CategoryCase {
    const char* name;
    Qor32s code;
};

// Every category name with its code (one major bit and at most one minor
// bit, "L&" the three cased-letter bits).
const CategoryCase kCategories[] = {
    {"C", 0x2000}, {"Cc", 0x2001}, {"Cf", 0x2002}, {"Cn", 0x2010}, {"Co", 0x2004}, {"Cs", 0x2008},
    {"L", 0x80}, {"L&", 0x87}, {"Ll", 0x81}, {"Lm", 0x88}, {"Lo", 0x90}, {"Lt", 0x84}, {"Lu", 0x82},
    {"M", 0x100}, {"Mc", 0x102}, {"Me", 0x104}, {"Mn", 0x101},
    {"N", 0x800}, {"Nd", 0x801}, {"Nl", 0x802}, {"No", 0x804},
    {"P", 0x1000}, {"Pc", 0x1020}, {"Pd", 0x1001}, {"Pe", 0x1004}, {"Pf", 0x1010}, {"Pi", 0x1008},
    {"Po", 0x1040}, {"Ps", 0x1002},
    {"S", 0x400}, {"Sc", 0x402}, {"Sk", 0x404}, {"Sm", 0x401}, {"So", 0x408},
    {"Z", 0x200}, {"Zl", 0x202}, {"Zp", 0x204}, {"Zs", 0x201},
};

TEST(RegExpProperty, EveryCategoryName_BracedPlainNegatedAndUpperP)
{
    for (const CategoryCase& c : kCategories) {
        const std::string name = c.name;
        for (const auto& [text, neg] : {std::pair{"p{" + name + "}", 0}, std::pair{"p{^" + name + "}", kNot},
                                        std::pair{"P{" + name + "}", kNot}}) {
            // The extra "x" shows that the parser stops right after the closing brace and ignores
            // what follows. For "p{Lu}x" the offset must be 5, the length of "p{Lu}".
            const Parsed p = property(text + "x");
            ASSERT_EQ(p.result, 0) << text;
            EXPECT_EQ(p.offset, static_cast<ptrdiff_t>(text.size())) << text;
            EXPECT_EQ(p.nodes, 1) << text;
            EXPECT_EQ(p.node.w0, reOpProperty) << text;
            EXPECT_EQ(p.node.w1, c.code) << text;
            EXPECT_EQ(p.node.w2, neg) << text;
        }
    }
}

// Links two sources that could drift apart: the code the parser gives a name, and the code the
// lookup tables give a character listed under that name.
TEST(RegExpProperty, EveryTwoLetterCategory_IsTheCodeOfItsCharacters)
{
    // The node of "\p{Xy}" must carry the code the tables give the
    // characters that the character data lists as Xy.
    std::map<std::string, Qor32s> firstOf;  // category name -> first code point listed with it
    std::ifstream in(std::string(QORCH_SOURCE_DIR) + "/src/regexp/data/chars.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find(';');
        const std::string gc = line.substr(a + 1, 2);
        // Keeps the first line seen for each category; later characters of the same category add
        // nothing to this test.
        if (!firstOf.count(gc))
            firstOf[gc] = static_cast<Qor32s>(std::stoul(line.substr(0, a), nullptr, 16));
    }
    // The name list has 30 two-letter categories besides "L&"; without Cn, Co and Cs that leaves
    // 27. A missing or unreadable data file gives 0 and stops the test here.
    ASSERT_EQ(firstOf.size(), 27u) << "every assigned category but Cn, Co and Cs is listed";
    // These three have no line in the data, so they get representatives by hand: an unassigned
    // code point, the start of a private use range and the start of the surrogates.
    firstOf["Cn"] = 0x378;
    firstOf["Co"] = 0xE000;
    firstOf["Cs"] = 0xD800;
    for (const CategoryCase& c : kCategories) {
        const std::string name = c.name;
        // One-letter classes and "L&" cover several categories, so no character has exactly their
        // code and the equality check below would not hold.
        if (name.size() != 2 || name == "L&")
            continue;
        ASSERT_TRUE(firstOf.count(name)) << name;
        const Parsed p = property("p{" + name + "}");
        ASSERT_EQ(p.result, 0) << name;
        const Qor32s cp = firstOf[name];
        EXPECT_EQ(reCategory(cp), p.node.w1) << name << " at U+" << std::hex << cp;
        EXPECT_GE(reCategoryTest(cp, p.node.w1), 0) << name;
        // Builds the unbraced form from the first letter, so "Lu" is also checked against the node
        // of "pL".
        const Parsed major = property(std::string("p") + name[0]);
        // An unassigned code point matches only "Cn", not "\pC".
        EXPECT_EQ(reCategoryTest(cp, major.node.w1) >= 0, name != "Cn") << name << " and its major class";
    }
}

TEST(RegExpProperty, OneLetterForms_NameTheMajorClasses)
{
    const std::pair<char, Qor32s> majors[] = {{'C', 0x2000}, {'L', 0x80}, {'M', 0x100}, {'N', 0x800},
                                              {'P', 0x1000}, {'S', 0x400}, {'Z', 0x200}};
    for (const auto& [letter, code] : majors) {
        for (const char* prefix : {"p", "P"}) {
            // With the unbraced form the parser must take one letter and stop, hence the offset of
            // 2 for "pL}" although a brace follows.
            const std::string text = std::string(prefix) + letter + "}";  // the "}" is not part of it
            const Parsed p = property(text);
            ASSERT_EQ(p.result, 0) << text;
            EXPECT_EQ(p.offset, 2) << text;
            EXPECT_EQ(p.node.w0, reOpProperty);
            EXPECT_EQ(p.node.w1, code);
            EXPECT_EQ(p.node.w2, prefix[0] == 'P' ? kNot : 0);
        }
    }
}

TEST(RegExpProperty, LetterForms_GiveTheSameNodes)
{
    // \pL and \p{L} are the same node; \p{^L} and \PL are its negation.
    const char* texts[] = {"pL", "p{L}", "p{^L}", "PL"};
    const Qor32s neg[] = {0, 0, kNot, kNot};
    for (int i = 0; i < 4; ++i) {
        const Parsed p = property(texts[i]);
        ASSERT_EQ(p.result, 0) << texts[i];
        EXPECT_EQ(p.offset, static_cast<ptrdiff_t>(std::strlen(texts[i])));
        EXPECT_EQ(p.node.w0, reOpProperty);
        EXPECT_EQ(p.node.w1, 0x80);
        EXPECT_EQ(p.node.w2, neg[i]);
        // The node was filled with 0xCD before the call, so zeros here mean that the parser
        // cleared the words a property node does not use.
        EXPECT_EQ(p.node.w3, 0);
        EXPECT_EQ(p.node.w4, 0u);
    }
}

// "Any" has no opcode of its own: it becomes an ordinary range over 0 to 0x10FFFF, so its negation
// matches no code point inside the code space.
TEST(RegExpProperty, Any_IsTheWholeCodeSpace)
{
    for (const auto& [text, neg] : {std::pair{"p{Any}", 0}, std::pair{"P{Any}", kNot}, std::pair{"p{^Any}", kNot}}) {
        const Parsed p = property(text);
        ASSERT_EQ(p.result, 0) << text;
        EXPECT_EQ(p.offset, static_cast<ptrdiff_t>(std::strlen(text)));
        EXPECT_EQ(p.node.w0, reOpRange);
        EXPECT_EQ(p.node.w1, 0);
        EXPECT_EQ(p.node.w2, 0x10FFFF);
        EXPECT_EQ(p.node.w3, neg);
    }
}

TEST(RegExpProperty, EveryBlockName_GivesItsRange)
{
    // A full name must select its own block even when an earlier block's name begins with the same
    // letters, so this loop also checks that an exact match wins over a prefix.
    for (const ReBlock& b : reBlocks) {
        const std::string text = std::string("p{") + b.name + "}";
        const Parsed p = property(text);
        ASSERT_EQ(p.result, 0) << text;
        EXPECT_EQ(p.offset, static_cast<ptrdiff_t>(text.size()));
        EXPECT_EQ(p.node.w0, reOpRange) << text;
        EXPECT_EQ(p.node.w1, static_cast<Qor32s>(b.first)) << text;
        EXPECT_EQ(p.node.w2, static_cast<Qor32s>(b.last)) << text;
        EXPECT_EQ(p.node.w3, 0);
        // Swaps only the leading letter, so "p{InGreekandCoptic}" becomes "P{InGreekandCoptic}";
        // for a range node the mark is expected in w3.
        const Parsed n = property("P" + text.substr(1));
        ASSERT_EQ(n.result, 0);
        EXPECT_EQ(n.node.w3, kNot) << text;
    }
}

TEST(RegExpProperty, BlockPrefix_TakesTheFirstBlockInTableOrder)
{
    const struct {
        const char* text;
        Qor32s first, last;
    } cases[] = {
        {"p{InGreek}", 0x370, 0x3FF},             // InGreekandCoptic, before InGreekExtended
        {"p{In}", 0x0, 0x7F},                     // InBasicLatin
        {"p{I}", 0x0, 0x7F},                      // every block name begins with "I"
        {"p{InBasicLatin}", 0x0, 0x7F},
        {"p{InLatin}", 0x0080, 0x00FF},           // InLatin1Supplement
        {"p{InLatinExtended}", 0x0100, 0x017F},   // InLatinExtendedA
        {"p{InCJK}", 0x2E80, 0x2EFF},             // InCJKRadicalsSupplement
        {"p{InCJKUnifiedIdeographs}", 0x4E00, 0x9FFF},  // a whole name beats the earlier ExtensionA
        {"p{InCJKUnifiedIdeographsExt}", 0x3400, 0x4DBF},
        {"p{InCJKUnified}", 0x3400, 0x4DBF},        // a prefix takes the first block: ExtensionA
        {"p{InCJKCompatibility}", 0x3300, 0x33FF},
        {"p{InCJKCompatibilityI}", 0xF900, 0xFAFF},
        {"p{InMiscellaneousSymbols}", 0x2600, 0x26FF},
        {"p{InMiscellaneousSymbolsand}", 0x2B00, 0x2BFF},
        {"p{InCham}", 0xAA00, 0xAA5F},
        {"p{InSpecials}", 0xFFF0, 0xFFFF},
        {"p{InMahjong}", 0x1F000, 0x1F02F},
        {"p{InSupplementaryPrivateUseAreaB}", 0x100000, 0x10FFFF},
        {"p{^InGreek}", 0x370, 0x3FF},
    };
    for (const auto& c : cases) {
        const Parsed p = property(c.text);
        ASSERT_EQ(p.result, 0) << c.text;
        EXPECT_EQ(p.offset, static_cast<ptrdiff_t>(std::strlen(c.text))) << c.text;
        EXPECT_EQ(p.node.w0, reOpRange) << c.text;
        EXPECT_EQ(p.node.w1, c.first) << c.text;
        EXPECT_EQ(p.node.w2, c.last) << c.text;
        // Index 2 is the character right after "p{", the only place where a caret negates. Every
        // text in the list is long enough for this index.
        EXPECT_EQ(p.node.w3, c.text[2] == '^' ? kNot : 0) << c.text;
    }
}

TEST(RegExpProperty, EveryScript_GivesItsPairList)
{
    Qor32s total = 0;
    for (const ReScript& s : reScripts) {
        for (const char* prefix : {"p{", "P{", "p{^"}) {
            const std::string text = std::string(prefix) + s.name + "}";
            const Parsed p = property(text);
            ASSERT_EQ(p.result, 0) << text;
            EXPECT_EQ(p.offset, static_cast<ptrdiff_t>(text.size())) << text;
            EXPECT_EQ(p.node.w0, reOpRangeSet) << text;
            EXPECT_EQ(p.node.w1, 1);
            // For the prefix "p{" index 2 is the string's terminator, so the read stays in bounds
            // and gives no negation.
            EXPECT_EQ(p.node.w2, prefix[0] == 'P' || prefix[2] == '^' ? kNot : 0) << text;
            EXPECT_EQ(p.node.w3, s.pairCount) << text;
            // Compares addresses, not contents: the node must refer into the shared pair table,
            // not to a copy. The index is doubled because each pair takes two elements.
            EXPECT_EQ(pairsOf(p.node), reScriptRangePairs + 2 * s.firstPair) << text;
        }
        // Sits outside the prefix loop so that each script is counted once, not three times.
        total += s.pairCount;
    }
    // Equals the sum of the counts listed in the next test, so a change to the script data means
    // updating both.
    EXPECT_EQ(total, 1344);
}

TEST(RegExpProperty, ScriptPairCounts_AsDocumented)
{
    const std::pair<const char*, Qor32s> counts[] = {
        {"Common", 530}, {"Latin", 42}, {"Greek", 51}, {"Cyrillic", 18}, {"Armenian", 6}, {"Hebrew", 22},
        {"Arabic", 36}, {"Syriac", 7}, {"Thaana", 3}, {"Devanagari", 17}, {"Bengali", 25}, {"Gurmukhi", 21},
        {"Gujarati", 21}, {"Oriya", 25}, {"Tamil", 24}, {"Telugu", 18}, {"Kannada", 20}, {"Malayalam", 18},
        {"Sinhala", 13}, {"Thai", 10}, {"Lao", 22}, {"Tibetan", 34}, {"Myanmar", 33}, {"Georgian", 4},
        {"Hangul", 12}, {"Ethiopic", 31}, {"Cherokee", 1}, {"Canadian_Aboriginal", 3}, {"Ogham", 4},
        {"Runic", 2}, {"Khmer", 17}, {"Mongolian", 13}, {"Hiragana", 3}, {"Katakana", 8}, {"Bopomofo", 2},
        {"Han", 15}, {"Yi", 4}, {"Old_Italic", 2}, {"Gothic", 4}, {"Deseret", 1}, {"Inherited", 22},
        {"Tagalog", 3}, {"Hanunoo", 2}, {"Buhid", 2}, {"Tagbanwa", 3}, {"Limbu", 12}, {"Tai_Le", 2},
        {"Linear_B", 7}, {"Ugaritic", 2}, {"Shavian", 1}, {"Osmanya", 2}, {"Cypriot", 6}, {"Braille", 1},
        {"Buginese", 4}, {"Coptic", 6}, {"New_Tai_Lue", 6}, {"Glagolitic", 2}, {"Tifinagh", 2},
        {"Syloti_Nagri", 11}, {"Old_Persian", 4}, {"Kharoshthi", 11}, {"Balinese", 17}, {"Cuneiform", 3},
        {"Phoenician", 3}, {"Phags_Pa", 2}, {"Nko", 7}, {"Sundanese", 10}, {"Lepcha", 8}, {"Ol_Chiki", 4},
        {"Vai", 6}, {"Saurashtra", 6}, {"Kayah_Li", 4}, {"Rejang", 4}, {"Lycian", 1}, {"Carian", 1},
        {"Lydian", 2}, {"Cham", 13},
    };
    // Must be fatal: the loop below indexes reScripts with the same i, and a longer list would run
    // past the table.
    ASSERT_EQ(std::size(counts), static_cast<size_t>(reScriptCount));
    for (size_t i = 0; i < std::size(counts); ++i) {
        // Ties the list to table order as well as to names, so an inserted or moved script is
        // reported at its position.
        EXPECT_STREQ(reScripts[i].name, counts[i].first) << "script order at " << i;
        const Parsed p = property(std::string("p{") + counts[i].first + "}");
        ASSERT_EQ(p.result, 0) << counts[i].first;
        EXPECT_EQ(p.node.w3, counts[i].second) << counts[i].first;
    }
}

TEST(RegExpProperty, ScriptsThatLookLikeCategoriesOrBlocks)
{
    // "Co" is compared with its brace, so Common and Coptic are scripts;
    // no block name begins with "Inherited".
    for (const char* name : {"Common", "Coptic", "Inherited", "Cherokee", "Lao", "Latin", "Nko", "Syriac",
                             "Phags_Pa", "Malayalam", "Arabic", "Armenian", "Zz" /* fails */}) {
        const Parsed p = property(std::string("p{") + name + "}");
        const ReScript* s = scriptNamed(name);
        // Only "Zz" is expected to come here. The parser must then leave the cursor at the start
        // of the name and append nothing.
        if (!s) {
            EXPECT_EQ(p.result, -1) << name;
            EXPECT_EQ(p.offset, 2) << name;
            EXPECT_EQ(p.nodes, 0) << name;
            continue;
        }
        ASSERT_EQ(p.result, 0) << name;
        EXPECT_EQ(p.node.w0, reOpRangeSet) << name;
        EXPECT_EQ(p.node.w3, s->pairCount) << name;
    }
    const Parsed common = property("p{Common}");
    EXPECT_EQ(common.node.w3, 530);
}

TEST(RegExpProperty, TellingScriptPairs)
{
    const Parsed cherokee = property("p{Cherokee}");
    ASSERT_EQ(cherokee.result, 0);
    ASSERT_EQ(cherokee.node.w3, 1);
    EXPECT_EQ(pairsOf(cherokee.node)[0], 0x13A0u);
    EXPECT_EQ(pairsOf(cherokee.node)[1], 0x13F4u);

    const Qor32u han[][2] = {{0x2E80, 0x2E99}, {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5}, {0x3005, 0x3005},
                             {0x3007, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303A}, {0x303B, 0x303B},
                             {0x3400, 0x4DB5}, {0x4E00, 0x9FC3}, {0xF900, 0xFA2D}, {0xFA30, 0xFA6A},
                             {0xFA70, 0xFAD9}, {0x20000, 0x2A6D6}, {0x2F800, 0x2FA1D}};
    const Parsed h = property("p{Han}");
    // Also protects the loop: a failed parse leaves the 0xCD fill in w3, which is not 15, so the
    // test stops before pairsOf follows a meaningless reference.
    ASSERT_EQ(h.node.w3, 15);
    // Neighbouring ranges are kept as separate pairs: 0x3038-0x303A is followed directly by
    // 0x303B-0x303B. Merging them would keep the same characters but change the count.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(pairsOf(h.node)[2 * i], han[i][0]) << i;
        EXPECT_EQ(pairsOf(h.node)[2 * i + 1], han[i][1]) << i;
    }

    const Qor32u latinHead[][2] = {{0x41, 0x5A}, {0x61, 0x7A}, {0xAA, 0xAA}, {0xBA, 0xBA},
                                   {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x1BA}, {0x1BB, 0x1BB}};
    const Parsed l = property("p{Latin}");
    ASSERT_EQ(l.node.w3, 42);
    const Qor32u* lp = pairsOf(l.node);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lp[2 * i], latinHead[i][0]) << i;
        EXPECT_EQ(lp[2 * i + 1], latinHead[i][1]) << i;
    }
    // Pairs 40 and 41 are the last two of the 42, at elements 80 to 83. Together with the first
    // eight they pin down both ends of the list.
    EXPECT_EQ(lp[2 * 40], 0xFF21u);
    EXPECT_EQ(lp[2 * 40 + 1], 0xFF3Au);
    EXPECT_EQ(lp[2 * 41], 0xFF41u);
    EXPECT_EQ(lp[2 * 41 + 1], 0xFF5Au);
}

struct FailureCase {
    const char* text;
    ptrdiff_t offset;  // from the "p"/"P"
    const char* why;
};

// The offset tells how far the parser had committed. An unknown name points back to its start, 2
// after "p{" or 3 after "p{^". Once a two-letter category or "Any" is accepted, the cursor stays
// behind it: in "p{Lux}" it is at 4, on the "x" where the brace should be.
TEST(RegExpProperty, Failures_ReportTheirOffsets)
{
    const FailureCase cases[] = {
        {"pX", 1, "not a major letter nor a brace"},
        {"pl", 1, "letters are case-sensitive"},
        {"p", 1, "end of pattern after \\p"},
        {"P", 1, "end of pattern after \\P"},
        {"p}", 1, "a brace that does not open"},
        {"P{^L}", 2, "\\P{^ is refused at the caret"},
        {"P{^Greek}", 2, "\\P{^ is refused before the name is read"},
        {"p{latin}", 2, "unknown name: its first character"},
        {"p{Latin", 2, "script with no closing brace"},
        {"p{L", 2, "a lone letter is compared with its brace: no name"},
        {"p{Lux}", 4, "category followed by more letters"},
        {"p{Lu", 4, "two-letter category at the end"},
        {"p{L&x}", 4, "L& followed by a letter"},
        {"p{Anyx}", 5, "Any followed by a letter"},
        {"p{Any", 5, "Any at the end of the pattern"},
        {"p{An}", 2, "neither Any nor a script"},
        {"p{A}", 2, "A alone"},
        {"p{Cox}", 2, "Co is only taken with its brace"},
        {"p{Co", 2, "Co at the end of the pattern is no category"},
        {"p{}", 2, "empty name"},
        {"p{^}", 3, "empty negated name"},
        {"p{^^L}", 3, "a second caret"},
        {"p{", 2, "end of pattern after the brace"},
        {"p{^", 3, "end of pattern after the caret"},
        {"p{Inx}", 2, "no block begins with Inx and no such script"},
        {"p{InGreek", 2, "block with no closing brace"},
        {"p{Ingreek}", 2, "block names are case-sensitive"},
        {"p{In Greek}", 2, "spaces are not ignored"},
        {"p{InGreekandCopticX}", 2, "longer than every block name"},
        {"p{Old Italic}", 2, "script names keep their underscores"},
        {"p{OldItalic}", 2, "script names keep their underscores"},
        {"p{Greek", 2, "script at the end of the pattern"},
        {"p{Greekx}", 2, "script name followed by more letters"},
        {"p{ L}", 2, "a space before the name"},
        {"p{L }", 2, "a space after a one-letter category: no name"},
        {"P{Lu x}", 4, "a space after a two-letter category"},
    };
    for (const FailureCase& c : cases) {
        const Parsed p = property(c.text);
        EXPECT_EQ(p.result, -1) << c.text << " (" << c.why << ")";
        EXPECT_EQ(p.offset, c.offset) << c.text << " (" << c.why << ")";
        EXPECT_EQ(p.nodes, 0) << c.text << ": a failed property appends no node";
    }
}

TEST(RegExpProperty, LongBlockLikeName_IsReadOnlyToItsEnd)
{
    // A name longer than a block record, then the terminator against a guard
    // page: nothing past the zero is read.
    for (size_t len : {1u, 2u, 126u, 127u, 128u, 129u, 300u}) {
        // The name is one character longer than len because of the leading "I", so the four middle
        // lengths give names of 127 to 130 characters.
        std::string text = "p{I" + std::string(len, 'n');
        for (const char* tail : {"", "}"}) {
            const std::string full = text + tail;
            qortest::GuardedRegion region(full.size() + 1);
            // The text is placed so that its terminator is the last accessible byte. Reading one
            // byte further faults instead of passing unnoticed.
            char* buf = reinterpret_cast<char*>(region.endAt(full.size() + 1));
            std::memcpy(buf, full.c_str(), full.size() + 1);
            QorsRegExpNode program[2];
            Qor32s next = 0;
            const char* cursor = buf;
            const Qor32s r = ownRegExpProperty(&cursor, program, &next, 0);
            // The single success among these texts: "In" is a prefix of real block names and the
            // first block in table order wins. Without its brace, the same name fails like the
            // others.
            if (len == 1 && tail[0] == '}') {  // "In": InBasicLatin
                EXPECT_EQ(r, 0);
                EXPECT_EQ(program[0].w2, 0x7F);
            } else {
                EXPECT_EQ(r, -1) << full;
                EXPECT_EQ(cursor - buf, 2) << full;
            }
        }
    }
}

TEST(RegExpProperty, EveryPrefixOfEveryName_StopsAtTheTerminator)
{
    // Every prefix of every accepted property, ending against a guard page.
    std::vector<std::string> names = {"Any"};
    for (const CategoryCase& c : kCategories)
        names.push_back(c.name);
    for (const ReScript& s : reScripts)
        names.push_back(s.name);
    for (const ReBlock& b : reBlocks)
        names.push_back(b.name);
    for (const std::string& name : names) {
        // Cuts the text at every length. For "p{Lu}" the prefixes "p", "p{", "p{L" and "p{Lu" must
        // fail, and only all five characters succeed.
        const std::string whole = "p{" + name + "}";
        for (size_t n = 1; n <= whole.size(); ++n) {
            // A new region for each prefix keeps the terminator against the guard page, whatever
            // the length.
            qortest::GuardedRegion region(n + 1);
            char* buf = reinterpret_cast<char*>(region.endAt(n + 1));
            std::memcpy(buf, whole.data(), n);
            buf[n] = '\0';
            QorsRegExpNode program[2];
            Qor32s next = 0;
            const char* cursor = buf;
            const Qor32s r = ownRegExpProperty(&cursor, program, &next, 0);
            EXPECT_EQ(r == 0, n == whole.size()) << std::string(buf, n);
            // The cursor may rest on the terminator, at offset n, but not beyond it.
            EXPECT_LE(cursor - buf, static_cast<ptrdiff_t>(n)) << std::string(buf, n);
        }
    }
}

TEST(RegExpProperty, RandomTexts_AgreeWithThePlainReference)
{
    // Texts stitched from the pieces names are made of, compared with the
    // plain reading of tests/reference/unicode_reference.cpp.
    std::vector<std::string> pieces = {"{", "}", "^", "{^", "A", "Any", "An", "I", "In", "Co", "Com", "L&", "&",
                                       "_", " ", "x", "}}", "Lu", "Cn", "C", "L", "Zs", "Gree", "Greek", "Old_"};
    for (const CategoryCase& c : kCategories)
        pieces.push_back(c.name);
    for (const ReScript& sc : reScripts) {
        pieces.push_back(sc.name);
        pieces.push_back(std::string(sc.name).substr(0, 3));
    }
    for (const ReBlock& b : reBlocks) {
        pieces.push_back(b.name);
        pieces.push_back(std::string(b.name).substr(0, 6));
    }
    // The fixed seed makes every run produce the same texts, so a failure can be repeated. Adding
    // pieces or changing the order of the draws changes all later texts.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low 8 bits because the low bits of such a generator repeat after very few
        // steps; the lowest one simply alternates. The result lies in 0 to n-1, so n must not be
        // 0.
        return (seed >> 8) % n;
    };
    int successes = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string text = next(2) ? "p" : "P";
        // Three texts in four get an opening brace, and a third of those a caret too. The rest
        // exercise the unbraced forms and missing braces.
        if (next(4) != 0)
            text += next(3) ? "{" : "{^";
        const uint32_t count = next(4);
        for (uint32_t k = 0; k < count; ++k)
            text += pieces[next(static_cast<uint32_t>(pieces.size()))];
        if (next(2))
            text += "}";
        QorsRegExpNode want{};
        size_t wantOffset = 0;
        const Qor32s wantResult = qorref::property(text, &want, &wantOffset);
        QorsRegExpNode got[1];
        // Filled with a different pattern from the zeroed reference node, so the byte comparison
        // below fails if the parser leaves a word unset.
        std::memset(got, 0xCD, sizeof got);
        Qor32s n = 0;
        const char* cursor = text.c_str();
        const Qor32s result = ownRegExpProperty(&cursor, got, &n, text[0] == 'P' ? -1 : 0);
        ASSERT_EQ(result, wantResult) << text;
        ASSERT_EQ(static_cast<size_t>(cursor - text.c_str()), wantOffset) << text;
        ASSERT_EQ(n, result == 0 ? 1 : 0) << text;
        if (result == 0) {
            ++successes;
            ASSERT_EQ(std::memcmp(&got[0], &want, sizeof want), 0) << text;
        }
    }
    // Guards against a run that compares little but failures: at least one text in twenty must
    // parse, or the pieces no longer form enough valid names.
    EXPECT_GT(successes, 10000) << "the texts should often be properties";
}

// The script parser starts at the name, without "p{", and only checks for the closing brace; it
// does not consume it. The caller has to step over it. "Greek" has five letters, so the cursor
// must end at index 5.
TEST(RegExpScript, LeavesTheCursorAtTheBrace)
{
    const char* text = "Greek}abc";
    const char* cursor = text;
    QorsRegExpNode program[1];
    Qor32s next = 0;
    ASSERT_EQ(ownRegExpScript(&cursor, program, &next, kNot), 0);
    EXPECT_EQ(cursor, text + 5);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(program[0].w0, reOpRangeSet);
    EXPECT_EQ(program[0].w1, 1);
    EXPECT_EQ(program[0].w2, kNot);
    EXPECT_EQ(program[0].w3, 51);
}

// Failure here differs from a failed property: the cursor does not move at all, so a caller can
// report the start of the name. "Gree}" is in the list because scripts, unlike blocks, do not
// accept a prefix.
TEST(RegExpScript, Failures_LeaveTheCursorAndProgramAlone)
{
    for (const char* text : {"Greek", "Greekx}", "greek}", "Gree}", "", "}", "Old_Italic", "Yi ", "Y}"}) {
        const char* cursor = text;
        QorsRegExpNode program[1];
        std::memset(program, 0xCD, sizeof program);
        Qor32s next = 0;
        EXPECT_EQ(ownRegExpScript(&cursor, program, &next, 0), -1) << text;
        EXPECT_EQ(cursor, text) << text;
        EXPECT_EQ(next, 0) << text;
        // Four untouched fill bytes read as one word, which shows that no opcode was written
        // before the name was rejected.
        EXPECT_EQ(program[0].w0, 0xCDCDCDCDu) << text;
    }
}

TEST(RegExpScript, ShortestNames_AreNotTakenForLongerOnes)
{
    // "Yi" and "Han" are whole names; "Hangul" and "Hanunoo" are not "Han".
    const std::pair<const char*, Qor32s> cases[] = {{"Yi}", 4}, {"Han}", 15}, {"Hangul}", 12}, {"Hanunoo}", 2},
                                                    {"Tai_Le}", 2}, {"Thai}", 10}, {"Old_Persian}", 4}};
    // The pair count identifies the script that was chosen. Hangul comes before Han in table
    // order, so a first-prefix rule like the one for blocks would give 12 for "Han}" instead of
    // 15; stopping at "Han" inside "Hanunoo}" would give 15 instead of 2.
    for (const auto& [text, count] : cases) {
        const char* cursor = text;
        QorsRegExpNode program[1];
        Qor32s next = 0;
        ASSERT_EQ(ownRegExpScript(&cursor, program, &next, 0), 0) << text;
        EXPECT_EQ(program[0].w3, count) << text;
        EXPECT_EQ(*cursor, '}');
    }
}

} // namespace
