/*
 * char_tests_test.cpp - covers src/regexp/char_tests.cpp (UTF-8 reading,
 * stepping back over characters, class-type tests, literal comparison) and
 * the first-unit scan of the search (a prepared byte set from a ReUnitSet,
 * against the plain rule).
 */
#include "regexp/char_tests.h"
#include "regexp/first_units.h"
#include "search/unit_set.h"
#include "support/guard.h"
#include "support/widths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

ReChar decode(std::initializer_list<int> units)
{
    std::vector<Qor8u> v;
    for (int u : units)
        v.push_back(static_cast<Qor8u>(u));
    return reDecodeUtf8(v.data(), static_cast<Qor32s>(v.size()));
}

TEST(CharTests, Decode_WellFormedAndInvalidForms)
{
    struct Case {
        std::initializer_list<int> units;
        Qor32s cp, width;
    };
    const Case cases[] = {
        {{0x41}, 0x41, 1},
        {{0xC3, 0xA9}, 0xE9, 2},
        {{0xC3, 0x41}, 0xC3, 1},          /* foreign continuation */
        {{0xC0, 0x80}, 0xC0, 1},          /* over-long */
        {{0xE0, 0x80, 0x80}, 0xE0, 1},    /* over-long three-unit form */
        {{0xA9}, 0xA9, 1},                /* lone continuation */
        {{0xC3}, 0xC3, 1},                /* second unit past the end */
        {{0xE2, 0x88, 0x9E}, 0x221E, 3},
        {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
        {{0xED, 0xA0, 0x80}, 0xD800, 3},  /* surrogates are taken as they are */
        {{0xF4, 0x90, 0x80, 0x80}, 0x110000, 4},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 0x200000, 5},
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 0x4000000, 6},
        {{0xFE}, 0xFE, 1},
        {{0xFF, 0x80}, 0xFF, 1},
        {{0xE2, 0x88}, 0xE2, 1},          /* truncated */
    };
    for (const auto& c : cases) {
        const ReChar r = decode(c.units);
        EXPECT_EQ(r.cp, c.cp) << std::hex << *c.units.begin();
        EXPECT_EQ(r.width, c.width) << std::hex << *c.units.begin();
    }
}

TEST(CharTests, Decode_NeverReadsPastRemaining)
{
    qortest::GuardedRegion region(16);
    const Qor8u lead[] = {0xC3, 0xE2, 0xF0, 0xF8, 0xFC};
    for (Qor8u l : lead) {
        Qor8u* p = region.endAt(1);
        *p = l;
        EXPECT_EQ(reDecodeUtf8(p, 1).width, 1);
    }
}

/* The forward reading from the start of v: the start offsets of its characters. */
std::vector<size_t> boundaries(const std::vector<Qor8u>& v)
{
    std::vector<size_t> b;
    size_t i = 0;
    while (i < v.size()) {
        b.push_back(i);
        i += static_cast<size_t>(reDecodeUtf8(v.data() + i, static_cast<Qor32s>(v.size() - i)).width);
    }
    b.push_back(v.size());
    return b;
}

TEST(CharTests, WidthBeforeAndInsideChar_AgreeWithTheForwardReading)
{
    std::mt19937 rng(7);
    const Qor8u alphabet[] = {0x41, 0x80, 0xA9, 0xBF, 0xC3, 0xC0, 0xE2, 0x88, 0xF0, 0x9F, 0xF8, 0xFC, 0xFE};
    for (int round = 0; round < 20000; ++round) {
        std::vector<Qor8u> v(1 + rng() % 12);
        for (auto& u : v)
            u = alphabet[rng() % sizeof alphabet];
        const auto b = boundaries(v);
        std::vector<bool> isBoundary(v.size() + 1, false);
        for (size_t x : b)
            isBoundary[x] = true;
        for (size_t k = 1; k < b.size(); ++k)
            ASSERT_EQ(reWidthBefore(v.data(), v.data() + b[k]), static_cast<Qor32s>(b[k] - b[k - 1]));
        for (size_t x = 0; x < v.size(); ++x)
            ASSERT_EQ(reInsideChar(v.data(), v.data() + x, v.data() + v.size()), !isBoundary[x]) << x;
    }
}

TEST(CharTests, TypeTests_OnEveryUnit)
{
    for (Qor32u u = 0; u < 256; ++u) {
        const bool digit = u >= '0' && u <= '9';
        const bool space = u == 9 || u == 10 || u == 12 || u == 13 || u == 32;
        const bool word = digit || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
        EXPECT_EQ(reTypeTest('d', u, false) >= 0, digit) << u;
        EXPECT_EQ(reTypeTest('D', u, false) >= 0, !digit) << u;
        EXPECT_EQ(reTypeTest('s', u, false) >= 0, space) << u;
        EXPECT_EQ(reTypeTest('S', u, false) >= 0, !space) << u;
        EXPECT_EQ(reTypeTest('w', u, false) >= 0, word) << u;
        EXPECT_EQ(reTypeTest('W', u, false) >= 0, !word) << u;
        EXPECT_EQ(reTypeTest('.', u, false) >= 0, u != 10) << u;
        EXPECT_TRUE(reTypeTest('.', u, true) >= 0) << u;
        EXPECT_LT(reTypeTest('x', u, true), 0) << u;
    }
    EXPECT_LT(reTypeTest('s', 11, false), 0);  /* vertical tab */
}

TEST(CharTests, UnitComparison_FoldsOnlyLetters)
{
    for (Qor32u s = 0; s < 256; ++s)
        for (Qor32u p = 0; p < 256; ++p) {
            const bool letter = (s >= 'A' && s <= 'Z') || (s >= 'a' && s <= 'z');
            const bool expected = s == p || (letter && (s ^ p) == 0x20);
            ASSERT_EQ(reUnitEq(s, p, true), expected) << s << " " << p;
            ASSERT_EQ(reUnitEq(s, p, false), s == p);
        }
    EXPECT_FALSE(reUnitEq('{', '[', true));
    EXPECT_TRUE(reUnitEq('A', 'a', true));
}

TEST(CharTests, FoldedText_ComparesMultiUnitCharactersByPartner)
{
    struct Case { const char* pattern; const char* subject; Qor32s width; };
    const Case cases[] = {
        {"\xC3\xA9", "\xC3\x89", 2},                 // e-acute matches its capital
        {"\xC3\x89", "\xC3\xA9", 2},
        {"a\xC3\xA9" "b", "A\xC3\x89" "B", 4},       // ASCII by the ASCII rule, the rest by partner
        {"\xC3\xA9", "\xC3\xA8", -1},                // another letter
        {"\xE2\x84\xAA", "k", 1},                    // the Kelvin sign folds to "k": widths differ
        {"\xE2\x84\xAA", "K", 1},
        {"k", "\xE2\x84\xAA", -1},                   // an ASCII pattern letter keeps the ASCII rule
        {"\xC8\xBA", "\xE2\xB1\xA5", 3},             // capital A with stroke and its three-unit partner
        {"\xC3\xA9", "\xC9", -1},                    // a lone byte is not the character
        {"\xC3\xA9", "\xC3", -1},                    // a sequence cut by the end of the subject
        {"\xC3\xA9\xC3\xA9", "\xC3\x89", -1},        // the subject ends first
        {"a\xA9", "A\xA9", 2},                       // an invalid pattern byte compares as a unit
    };
    for (const Case& c : cases) {
        const Qor32s n = static_cast<Qor32s>(std::strlen(c.pattern));
        const Qor32s len = static_cast<Qor32s>(std::strlen(c.subject));
        qortest::GuardedRegion region(static_cast<size_t>(len) + 1);
        Qor8u* subject = region.endAt(static_cast<size_t>(len));  // against the guard page
        std::memcpy(subject, c.subject, static_cast<size_t>(len));
        EXPECT_EQ(reFoldedTextWidth(subject, len, reinterpret_cast<const Qor8u*>(c.pattern), n), c.width)
            << c.pattern << " / " << c.subject;
    }
}

/* The first-unit scan of the search: a ReUnitSet prepared as a byte set,
 * scanned at each width of the build, against the plain rule; every length
 * 0 to 300 and longer ones, every start offset within the widest block, the
 * subject ending at a guard page, with no member, and with one member at
 * the start, the middle or the end. */
TEST(FirstUnits, Scan_PreparedSetAgreesWithThePlainRuleOverLengthsAndOffsets)
{
    std::mt19937 rng(11);
    qortest::GuardedRegion region(4200);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (size_t n : {511, 1000, 4095, 4096})
        lengths.push_back(n);
    for (int setKind = 0; setKind < 7; ++setKind) {
        ReUnitSet set;
        set.clear();
        const int members = setKind == 0 ? 1 : setKind == 6 ? 3 : setKind * 7;
        for (int i = 0; i < members; ++i)
            set.add(rng() % 256);
        if (setKind == 5)
            set.add(0xFF);
        qorset::PreparedByteSet sc;
        sc.prepare(set.w);
        auto plain = [&](const Qor8u* p, Qor32s n) {
            for (Qor32s i = 0; i < n; ++i)
                if (set.has(p[i]))
                    return i;
            return Qor32s{-1};
        };
        for (Qor32u b = 0; b < 256; ++b)
            ASSERT_EQ(sc.has(static_cast<Qor8u>(b)), set.has(b)) << b;
        qortest::forEachBuildWidth([&](auto width) {
            constexpr int W = decltype(width)::value;
            for (size_t len : lengths) {
                for (size_t off = 0; off < qortest::kAlignments; ++off) {
                    if (len > 300 && off % 5 != 0)
                        continue;
                    Qor8u* p = region.endAt(len + off) + off;
                    for (size_t i = 0; i < len; ++i) {
                        Qor8u b;
                        do
                            b = static_cast<Qor8u>(rng());
                        while (set.has(b));
                        p[i] = b;
                    }
                    const Qor32s n = static_cast<Qor32s>(len);
                    ASSERT_EQ(sc.firstIn<W>(p, n), -1) << W << " " << len << " " << off;
                    if (len == 0)
                        continue;
                    for (size_t at : {size_t{0}, len / 2, len - 1}) {
                        Qor32u b;
                        do
                            b = rng() % 256;
                        while (!set.has(b));
                        const Qor8u old = p[at];
                        p[at] = static_cast<Qor8u>(b);
                        ASSERT_EQ(plain(p, n), static_cast<Qor32s>(at));
                        ASSERT_EQ(sc.firstIn<W>(p, n), static_cast<Qor32s>(at)) << W << " " << len << " " << off;
                        p[at] = old;
                    }
                }
            }
        });
    }
}

} // namespace
