// Tests src/regexp/unicode_lookup.cpp: reFoldCase, reCategory, reIsMark,
// reIsListed, reInUniformRange, reCategoryTest and reCategoryAsciiBits,
// against the character data read directly from src/regexp/data/chars.txt
// and against the plain linear-scan reference
// (tests/reference/unicode_reference.cpp).
#include "reference/unicode_reference.h"
#include "regexp/unicode.h"
#include "regexp/unicode_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr Qor32s kLastCodePoint = 0x10FFFF;

// Every category code a pattern can name, "L&" and the seven majors included.
const Qor32s kCodes[] = {
    0x2000, 0x2001, 0x2002, 0x2004, 0x2008, 0x2010, 0x80, 0x87, 0x81, 0x82, 0x84, 0x88, 0x90,
    0x100, 0x101, 0x102, 0x104, 0x200, 0x201, 0x202, 0x204, 0x400, 0x401, 0x402, 0x404, 0x408,
    0x800, 0x801, 0x802, 0x804, 0x1000, 0x1001, 0x1002, 0x1004, 0x1008, 0x1010, 0x1020, 0x1040,
};

Qor32s codeOf(const std::string& gc)
{
    static const std::string minors[] = {"lutmo", "nce", "slp", "mcko", "dlo", "dseifco", "cfosn"};
    static const std::string majors = "LMZSNPC";
    const size_t m = majors.find(gc[0]);
    if (m == std::string::npos || gc.size() != 2)
        return -1;
    const size_t n = minors[m].find(gc[1]);
    if (n == std::string::npos)
        return -1;
    return (0x80 << m) | (1 << n);
}

// What the character data says about every code point, built from the text
// file without the generated tables.
struct DataView {
    std::vector<Qor32s> category;  // per code point, 0 when not listed
    std::vector<Qor32s> lower;
};

const DataView& dataView()
{
    static const DataView view = [] {
        DataView v;
        v.category.assign(kLastCodePoint + 1, 0);
        v.lower.assign(kLastCodePoint + 1, 0);
        std::ifstream in(std::string(QORCH_SOURCE_DIR) + "/src/regexp/data/chars.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            std::string code, gc, upper, lower;
            std::getline(fields, code, ';');
            std::getline(fields, gc, ';');
            std::getline(fields, upper, ';');
            std::getline(fields, lower, ';');
            const Qor32s cp = static_cast<Qor32s>(std::stoul(code, nullptr, 16));
            v.category[cp] = codeOf(gc);
            v.lower[cp] = lower.empty() ? 0 : static_cast<Qor32s>(std::stoul(lower, nullptr, 16));
        }
        return v;
    }();
    return view;
}

struct Range {
    Qor32s first, last, category;
};
const Range kRanges[] = {
    {0x3400, 0x4DB5, 0x90},   {0x4E00, 0x9FC3, 0x90},   {0xAC00, 0xD7A3, 0x90},     {0xD800, 0xDB7F, 0x2008},
    {0xDB80, 0xDBFF, 0x2008}, {0xDC00, 0xDFFF, 0x2008}, {0xE000, 0xF8FF, 0x2004},   {0x20000, 0x2A6D6, 0x90},
    {0xF0000, 0xFFFFD, 0x2004}, {0x100000, 0x10FFFD, 0x2004},
};

const Range* rangeOf(Qor32s cp)
{
    for (const Range& r : kRanges)
        if (cp >= r.first && cp <= r.last)
            return &r;
    return nullptr;
}

TEST(UnicodeLookup, EveryCodePoint_AgreesWithTheCharacterData)
{
    const DataView& data = dataView();
    ASSERT_EQ(data.category[0x41], 0x82) << "chars.txt not read";
    Qor32s listed = 0;
    for (Qor32s cp = 0; cp <= kLastCodePoint; ++cp) {
        const Range* range = rangeOf(cp);
        const Qor32s listedCategory = data.category[cp];
        listed += listedCategory != 0;
        const Qor32s category = range ? range->category : listedCategory ? listedCategory : 0x2010;
        const Qor32s fold = !range && data.lower[cp] ? data.lower[cp] : cp;
        const bool isMark = !range && (listedCategory & ~0x7F) == 0x100;
        if (reCategory(cp) != category || reFoldCase(cp) != fold || reIsMark(cp) != isMark ||
            reIsListed(cp) != (!range && listedCategory != 0) || reInUniformRange(cp) != (range != nullptr)) {
            ADD_FAILURE() << std::hex << "U+" << cp << ": category " << reCategory(cp) << " (want " << category
                          << "), fold " << reFoldCase(cp) << " (want " << fold << "), mark " << reIsMark(cp)
                          << ", listed " << reIsListed(cp) << ", range " << reInUniformRange(cp);
            return;
        }
    }
    EXPECT_EQ(listed, 19316);
}

TEST(UnicodeLookup, CategoryTest_EveryCodePointAndCode_FollowsTheRules)
{
    const DataView& data = dataView();
    for (Qor32s cp = 0; cp <= kLastCodePoint; ++cp) {
        const Range* range = rangeOf(cp);
        const Qor32s g = data.category[cp];
        for (Qor32s code : kCodes) {
            bool want;
            if (range)
                want = (range->category & code) == code;
            else if (g)
                want = (g & ~0x7F) == (code & ~0x7F) && ((code & 0x7F) == 0 || (g & code & 0x7F) != 0);
            else
                want = code == 0x2010;
            const Qor32s got = reCategoryTest(cp, code);
            if ((got >= 0) != want) {
                ADD_FAILURE() << std::hex << "U+" << cp << " code " << code << ": got " << got;
                return;
            }
        }
    }
}

// Code points where a lookup is most likely to go wrong: every listed one and
// its neighbours, the edges of every range and page, a stride through the
// whole code space, and values outside it.
std::vector<Qor32s> samplePoints()
{
    std::vector<Qor32s> points = {-1, -2, -0x7FFFFFFF - 1, 0x110000, 0x110001, 0x7FFFFFFF, 0x10FFFE, 0x10FFFF};
    for (const ReCharRecord& r : reCharTable) {
        const Qor32s cp = static_cast<Qor32s>(r.codePoint);
        points.insert(points.end(), {cp - 1, cp, cp + 1});
    }
    for (const Range& r : kRanges)
        points.insert(points.end(), {r.first - 1, r.first, r.first + 1, r.last - 1, r.last, r.last + 1});
    for (Qor32s page = 0; page <= 0x1100; ++page)
        points.insert(points.end(), {page * 256 - 1, page * 256});
    for (Qor32s cp = 0; cp <= kLastCodePoint; cp += 331)
        points.push_back(cp);
    return points;
}

TEST(UnicodeLookup, CategoryAsciiBits_AreTheCategoryTestOnEveryAsciiCodePoint)
{
    for (Qor32s code : kCodes) {
        Qor32u bits[4] = {0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF};
        reCategoryAsciiBits(code, bits);
        for (Qor32s cp = 0; cp < 128; ++cp)
            ASSERT_EQ((bits[cp >> 5] >> (cp & 31)) & 1, reCategoryTest(cp, code) >= 0 ? 1u : 0u)
                << "code " << code << " cp " << cp;
    }
}

TEST(UnicodeLookup, Samples_AgreeWithTheLinearScanReference)
{
    for (Qor32s cp : samplePoints()) {
        ASSERT_EQ(reCategory(cp), qorref::category(cp)) << std::hex << cp;
        ASSERT_EQ(reFoldCase(cp), qorref::foldCase(cp)) << std::hex << cp;
        ASSERT_EQ(reIsMark(cp), qorref::isMark(cp)) << std::hex << cp;
        ASSERT_EQ(reIsListed(cp), qorref::isListed(cp)) << std::hex << cp;
        ASSERT_EQ(reInUniformRange(cp), qorref::inUniformRange(cp)) << std::hex << cp;
    }
}

TEST(UnicodeLookup, CategoryTestSamples_AgreeWithTheLinearScanReference)
{
    std::vector<Qor32s> points = {-1, 0x110000, 0x378, 0x10FFFF, 0xD800, 0xE000, 0x4E00, 0x2A6D6, 0x2A6D7};
    for (int i = 0; i < reCharCount; i += 7)
        points.push_back(static_cast<Qor32s>(reCharTable[i].codePoint));
    for (Qor32s cp = 0; cp <= kLastCodePoint; cp += 4099)
        points.push_back(cp);
    for (Qor32s cp : points) {
        for (Qor32s code : kCodes)
            ASSERT_EQ(reCategoryTest(cp, code) >= 0, qorref::categoryTest(cp, code) >= 0)
                << std::hex << cp << " code " << code;
    }
}

TEST(UnicodeLookup, FoldCase_Examples)
{
    const std::pair<Qor32s, Qor32s> cases[] = {
        {0x41, 0x61},      // A
        {0x61, 0x61},      // a: an upper-case mapping is not a fold
        {0x5A, 0x7A},      {0x5B, 0x5B},  // Z, [
        {0xC0, 0xE0},      {0xDF, 0xDF},  // sharp s has no lower-case partner
        {0x130, 0x69},     // capital I with dot folds to i
        {0x1C4, 0x1C6},    {0x1C5, 0x1C6},  // title-case DZ caron keeps its lower mapping
        {0x3A3, 0x3C3},    {0x3C2, 0x3C2},  // final sigma stays
        {0x1E9E, 0xDF},    // capital sharp s
        {0x2160, 0x2170},  // Roman numeral one
        {0x24B6, 0x24D0},  // circled A
        {0x10400, 0x10428},  // Deseret
        {0xFF21, 0xFF41},  // fullwidth A
        {0x4E00, 0x4E00},  {0xAC00, 0xAC00}, {0xD800, 0xD800},  // uniform ranges fold to themselves
        {0x378, 0x378},    {0x10FFFF, 0x10FFFF}, {0x110000, 0x110000}, {-1, -1},  // unlisted
    };
    for (const auto& [cp, fold] : cases)
        EXPECT_EQ(reFoldCase(cp), fold) << std::hex << cp;
}

TEST(UnicodeLookup, Category_Examples)
{
    const std::pair<Qor32s, Qor32s> cases[] = {
        {0x41, 0x82}, {0x61, 0x81}, {0x1C5, 0x84}, {0x20, 0x201}, {0x2160, 0x802}, {0x30, 0x801},
        {0x0, 0x2001}, {0xAD, 0x2002}, {0x300, 0x101}, {0x903, 0x102}, {0x20DD, 0x104}, {0x2028, 0x202},
        {0x2029, 0x204}, {0x5F, 0x1020}, {0x2D, 0x1001}, {0x28, 0x1002}, {0x29, 0x1004}, {0xAB, 0x1008},
        {0xBB, 0x1010}, {0x21, 0x1040}, {0x2B, 0x401}, {0x24, 0x402}, {0x5E, 0x404}, {0xA6, 0x408},
        {0x2B0, 0x88}, {0x5D0, 0x90}, {0xB2, 0x804},
        {0x3400, 0x90}, {0x4DB5, 0x90}, {0x4DB6, 0x2010}, {0x9FC3, 0x90}, {0x9FC4, 0x2010},
        {0xD7A3, 0x90}, {0xDB7F, 0x2008}, {0xDFFF, 0x2008}, {0xF8FF, 0x2004}, {0x2A6D6, 0x90},
        {0xFFFFD, 0x2004}, {0xFFFFE, 0x2010}, {0x10FFFD, 0x2004}, {0x10FFFE, 0x2010},
        {0xE01EF, 0x101}, {0xE01F0, 0x2010}, {0x378, 0x2010}, {0x110000, 0x2010}, {-5, 0x2010},
    };
    for (const auto& [cp, cat] : cases)
        EXPECT_EQ(reCategory(cp), cat) << std::hex << cp;
}

TEST(UnicodeLookup, IsMark_ListedMarksOnly)
{
    for (Qor32s cp : {0x300, 0x36F, 0x903, 0x20DD, 0xE0100, 0xE01EF})
        EXPECT_TRUE(reIsMark(cp)) << std::hex << cp;
    for (Qor32s cp : {0x41, 0x20, 0x2FF, 0x378, 0x4E00, 0xAC00, 0xE000, 0x10FFFF, 0x110000, -1})
        EXPECT_FALSE(reIsMark(cp)) << std::hex << cp;
}

TEST(UnicodeLookup, ListedAndUniform_AreDisjoint)
{
    // The matcher treats a uniform-range code point as a base character that
    // is no mark: it is in a range and not listed.
    for (const Range& r : kRanges) {
        for (Qor32s cp : {r.first, (r.first + r.last) / 2, r.last}) {
            EXPECT_TRUE(reInUniformRange(cp)) << std::hex << cp;
            EXPECT_FALSE(reIsListed(cp)) << std::hex << cp;
            EXPECT_FALSE(reIsMark(cp)) << std::hex << cp;
        }
        const bool follows = &r != kRanges && (&r)[-1].last == r.first - 1;  // surrogates and private use touch
        EXPECT_EQ(reInUniformRange(r.first - 1), follows) << std::hex << r.first - 1;
        const bool isFollowed = &r + 1 != std::end(kRanges) && (&r)[1].first == r.last + 1;
        EXPECT_EQ(reInUniformRange(r.last + 1), isFollowed) << std::hex << r.last + 1;
    }
    EXPECT_TRUE(reIsListed(0x41));
    EXPECT_FALSE(reInUniformRange(0x41));
    EXPECT_FALSE(reIsListed(0x378));
    EXPECT_FALSE(reInUniformRange(0x378));
}

struct TestCase {
    Qor32s cp;
    Qor32s code;
    bool matches;
    const char* why;
};

TEST(UnicodeLookup, CategoryTest_Rules)
{
    const TestCase cases[] = {
        // A range matches a code whose every bit its category holds.
        {0x4E00, 0x80, true, "ideograph is a letter"},
        {0x4E00, 0x90, true, "ideograph is Lo"},
        {0x4E00, 0x87, false, "ideograph is not a cased letter"},
        {0x4E00, 0x81, false, "ideograph is not Ll"},
        {0x4E00, 0x2010, false, "a range is never unassigned"},
        {0xE000, 0x2000, true, "private use is other"},
        {0xE000, 0x2004, true, "private use is Co"},
        {0xE000, 0x2008, false, "private use is not Cs"},
        {0xD800, 0x2008, true, "surrogate is Cs"},
        {0xD800, 0x2000, true, "surrogate is other"},
        // A listed code point: same major bits, and a shared minor bit unless
        // the code is a whole class.
        {0x41, 0x80, true, "A is a letter"},
        {0x41, 0x82, true, "A is Lu"},
        {0x41, 0x87, true, "A is a cased letter"},
        {0x41, 0x81, false, "A is not Ll"},
        {0x41, 0x100, false, "A is not a mark"},
        {0x1C5, 0x87, true, "title case is a cased letter"},
        {0x5D0, 0x87, false, "Hebrew alef is not cased"},
        {0x0, 0x2000, true, "NUL is other"},
        {0x0, 0x2001, true, "NUL is Cc"},
        {0x0, 0x2010, false, "NUL is not unassigned: Cn shares no minor bit with Cc"},
        {0x300, 0x100, true, "combining grave is a mark"},
        // An unassigned code point matches only the unassigned code itself.
        {0x378, 0x2010, true, "unassigned is Cn"},
        {0x378, 0x2000, false, "unassigned is not the whole other class"},
        {0x378, 0x80, false, "unassigned is not a letter"},
        {0x10FFFF, 0x2010, true, "last code point is unassigned"},
        {0x110000, 0x2010, true, "beyond the code space is unassigned"},
        {-1, 0x2010, true, "a negative value is unassigned"},
        {-1, 0x80, false, "a negative value is no letter"},
    };
    for (const TestCase& c : cases) {
        const Qor32s r = reCategoryTest(c.cp, c.code);
        EXPECT_TRUE(r == 0 || r == -1) << r;
        EXPECT_EQ(r >= 0, c.matches) << std::hex << c.cp << " " << c.code << ": " << c.why;
    }
}

} // namespace

namespace {

// The range test under case folding, by its rule: some code point of the
// range folds to the same partner as cp.
bool foldInRangeReference(Qor32s cp, Qor32s lo, Qor32s hi)
{
    const Qor32s partner = reFoldCase(cp);
    for (Qor32s y = lo; y <= hi; ++y)
        if (reFoldCase(y) == partner)
            return true;
    return false;
}

} // namespace

TEST(UnicodeLookup, FoldSources_HoldEveryCodePointWithAPartner)
{
    int withPartner = 0;
    for (const ReCharRecord& r : reCharTable) {
        if (r.lower == 0)
            continue;
        ++withPartner;
        bool found = false;
        for (int k = 0; k < reFoldSourceCount && !found; ++k)
            found = reFoldSources[k].partner == r.lower && reFoldSources[k].codePoint == r.codePoint;
        EXPECT_TRUE(found) << std::hex << r.codePoint;
    }
    EXPECT_EQ(withPartner, reFoldSourceCount);
    for (int k = 1; k < reFoldSourceCount; ++k)
        EXPECT_TRUE(reFoldSources[k - 1].partner < reFoldSources[k].partner ||
                    (reFoldSources[k - 1].partner == reFoldSources[k].partner &&
                     reFoldSources[k - 1].codePoint < reFoldSources[k].codePoint))
            << k;
}

TEST(UnicodeLookup, FoldInRange_AgreesWithTheRuleOverSweptRanges)
{
    // Ranges of every width up to 48 starting across the Latin, Greek,
    // Cyrillic, Armenian, letterlike and Deseret blocks, against every code
    // point near them and the partners of theirs.
    const Qor32s starts[] = {0x30, 0x41, 0x5A, 0x61, 0xC0, 0xDE, 0xF8, 0x100, 0x130, 0x17F, 0x1C4, 0x370, 0x3A0,
                             0x3C2, 0x3D0, 0x3F0, 0x400, 0x42F, 0x450, 0x531, 0x1E00, 0x1F80, 0x2126, 0x212A, 0x10400};
    for (Qor32s lo : starts) {
        for (Qor32s width = 0; width < 48; width += 3) {
            const Qor32s hi = lo + width;
            for (Qor32s cp = lo - 0x60 < 0 ? 0 : lo - 0x60; cp <= hi + 0x60; ++cp)
                ASSERT_EQ(reFoldInRange(cp, lo, hi), foldInRangeReference(cp, lo, hi))
                    << std::hex << "cp " << cp << " in " << lo << "-" << hi;
        }
    }
}

TEST(UnicodeLookup, FoldInRange_Examples)
{
    struct Case { Qor32s cp, lo, hi; bool in; };
    const Case cases[] = {
        {0x410, 0x400, 0x4FF, true},    // in the range itself
        {0x430, 0x410, 0x42F, true},    // its upper-case partner is in the range
        {0x410, 0x430, 0x44F, true},    // its lower-case partner is in the range
        {0x451, 0x410, 0x42F, false},   // its partner 0x401 is outside
        {0x3DF, 0x100, 0x3FF, true},    // a member that folds outside stays
        {0x6B, 0x2100, 0x214F, true},   // "k": the Kelvin sign folds to it
        {0x4B, 0x2100, 0x214F, true},   // "K": the same case class
        {0xE5, 0x212B, 0x212B, true},   // the angstrom sign folds to e-ring
        {0x69, 0x130, 0x130, true},     // "i": capital I with dot folds to it
        {0x131, 0x49, 0x49, false},     // dotless i folds to nothing here
        {0x20, 0x41, 0x5A, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reFoldInRange(c.cp, c.lo, c.hi), c.in) << std::hex << c.cp << " " << c.lo << "-" << c.hi;
}
