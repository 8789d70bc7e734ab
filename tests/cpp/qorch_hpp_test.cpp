// Tests include/qorch.hpp, the C++ layer over the C interface: the same cases
// as the C functions (search, comparison, hashes, editing, trimming,
// splitting, case mapping, UTF conversion, regex search, replacement and
// pattern sets), and what the layer adds: npos, three-way comparison of
// unequal lengths, empty views with a null data(), move-only owners, errors
// as values, and the record arrays that grow until every match is reported,
// checked against the C interface's own records.
#include "qorch.hpp"

#include "regexp/program.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Views that are empty and have no storage at all.
constexpr std::string_view kNull8{};
// A default-constructed view has a null data(), while ""sv has size zero but a valid pointer. The
// tests feed both kinds, because code that hands data() straight to a C function or does pointer
// arithmetic on it can treat them differently.
constexpr std::u16string_view kNull16{};

// Taking ints lets the callers list values such as 0xC3 without a narrowing error in the braces.
// It also avoids the greedy hex escapes of string literals, where a following hex digit would join
// the escape. The cast keeps the low eight bits, so values must lie in 0..255.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}
std::u16string units(std::initializer_list<int> list)
{
    std::u16string s;
    for (int u : list) s += static_cast<char16_t>(u);
    return s;
}

// ---- Search -----------------------------------------------------------------

TEST(HppSearch, FindsFirstAndLastOccurrence)
{
    // The offsets count units, not bytes, so one expected pair serves both the 8-bit call and its
    // widened 16-bit copy.
    struct Case {
        std::string_view s, needle;
        std::size_t first, last;
    };
    // The rows with zero units need the sv suffix: a plain literal converts through its terminator
    // and would end at the first zero. In "a\0b\0b" the units are a, 0, b, 0, b, so "\0b" starts
    // at 1 and again at 3.
    const Case cases[] = {
        {"xxabcabcyy", "abc", 2, 5},
        {"aaaa", "aaa", 0, 1},  // overlapping occurrences
        {"abc", "abc", 0, 0},
        {"ab", "abc", qorch::npos, qorch::npos},
        {"abc", "", qorch::npos, qorch::npos},  // an empty needle is never found
        {"", "", qorch::npos, qorch::npos},
        {"abc", "xyz", qorch::npos, qorch::npos},
        {"a\0b\0b"sv, "\0b"sv, 1, 3},  // zero units are ordinary units
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qorch::find(c.s, c.needle), c.first) << c.s << " / " << c.needle;
        EXPECT_EQ(qorch::rfind(c.s, c.needle), c.last) << c.s << " / " << c.needle;
        // Widening unit by unit keeps every offset the same. All subjects here are below 128, so
        // the sign of char plays no part in the conversion.
        std::u16string s16(c.s.begin(), c.s.end()), n16(c.needle.begin(), c.needle.end());
        EXPECT_EQ(qorch::find(std::u16string_view(s16), std::u16string_view(n16)), c.first);
        EXPECT_EQ(qorch::rfind(std::u16string_view(s16), std::u16string_view(n16)), c.last);
    }
    // Both kernels of the 8-bit forward search.
    std::string longer(200, 'x');
    // Replacing four units by four keeps the length at 200, with the needle at 150 to 153 in a run
    // of x.
    longer.replace(150, 4, "abcd");
    EXPECT_EQ(qorch::find(longer, "abcd"), 150u);
    // The view ends at 143, before the needle, yet the bytes behind it are still in the same
    // buffer. A search that read past the view's end would report 150 instead of npos.
    EXPECT_EQ(qorch::find(std::string_view(longer).substr(0, 143), "abcd"), qorch::npos);
}

TEST(HppSearch, FindsUnitsAndSets)
{
    EXPECT_EQ(qorch::find("banana"sv, 'n'), 2u);
    EXPECT_EQ(qorch::rfind("banana"sv, 'n'), 4u);
    EXPECT_EQ(qorch::find("banana"sv, 'z'), qorch::npos);
    EXPECT_EQ(qorch::find(u"banana"sv, u'a'), 1u);
    EXPECT_EQ(qorch::rfind(u"banana"sv, u'b'), 0u);
    // A lone high surrogate is searched for like any other unit; nothing here asks for well-formed
    // UTF-16.
    EXPECT_EQ(qorch::find(u"\xD800x"sv, u'\xD800'), 0u);
    EXPECT_EQ(qorch::find("a\xFFz"sv, '\xFF'), 1u);  // units are unsigned

    // The second argument is a set, not a substring. In "hello, world" the comma sits at 5 and w
    // at 7, so the earlier one wins; backwards, the last unit that is l or o is the l at 10.
    EXPECT_EQ(qorch::find_first_of("hello, world", ",w"), 5u);
    EXPECT_EQ(qorch::find_last_of("hello, world", "lo"), 10u);
    EXPECT_EQ(qorch::find_first_of("hello", ""), qorch::npos);  // an empty set finds nothing
    EXPECT_EQ(qorch::find_first_of("hello", "xyz"), qorch::npos);
    EXPECT_EQ(qorch::find_first_of(u"abc"sv, u"cb"sv), 1u);
    EXPECT_EQ(qorch::find_last_of(u"abc"sv, u"ab"sv), 1u);
    // Longer than a vector block, with the sizes of both set strategies.
    std::string s(100, '.');
    // The set "rq" names r first, but q comes earlier in the subject, so 70 shows that the
    // position in the subject decides and not the order of the set. The second set has 18 units
    // and contains both letters, so the backward search must stop at 80.
    s[70] = 'q';
    s[80] = 'r';
    EXPECT_EQ(qorch::find_first_of(s, "rq"), 70u);
    EXPECT_EQ(qorch::find_last_of(s, "abcdefghijklmnopqr"), 80u);
}

// Each function gets the view without storage as subject, as needle or set, or as both. The answer
// must be npos in every combination, the same as for an empty literal.
TEST(HppSearch, EmptyViewsWithoutStorageFindNothing)
{
    EXPECT_EQ(qorch::find(kNull8, "a"), qorch::npos);
    EXPECT_EQ(qorch::find("abc", kNull8), qorch::npos);
    EXPECT_EQ(qorch::rfind(kNull8, kNull8), qorch::npos);
    EXPECT_EQ(qorch::find(kNull16, u"a"sv), qorch::npos);
    EXPECT_EQ(qorch::rfind(u"a"sv, kNull16), qorch::npos);
    EXPECT_EQ(qorch::find(kNull8, 'a'), qorch::npos);
    EXPECT_EQ(qorch::rfind(kNull8, 'a'), qorch::npos);
    EXPECT_EQ(qorch::find(kNull16, u'a'), qorch::npos);
    EXPECT_EQ(qorch::rfind(kNull16, u'a'), qorch::npos);
    EXPECT_EQ(qorch::find_first_of(kNull8, "a"), qorch::npos);
    EXPECT_EQ(qorch::find_first_of("a", kNull8), qorch::npos);
    EXPECT_EQ(qorch::find_last_of(kNull8, kNull8), qorch::npos);
    EXPECT_EQ(qorch::find_first_of(kNull16, u"a"sv), qorch::npos);
    EXPECT_EQ(qorch::find_last_of(u"a"sv, kNull16), qorch::npos);
}

// ---- Comparison -------------------------------------------------------------

TEST(HppCompare, GivesTheDifferenceOfTheFirstDifferingUnits)
{
    // The result is the numeric difference of unsigned units, not just a sign: 1 - 255 = -254 for
    // bytes and 1 - 65535 = -65534 for 16-bit units. Signed bytes would give 1 - (-1) = 2 and turn
    // the order round.
    EXPECT_EQ(qorch::compare("\x01"sv, "\xFF"sv), -254);
    EXPECT_EQ(qorch::compare(u"\x0001"sv, u"\xFFFF"sv), -65534);
    EXPECT_EQ(qorch::compare("abc"sv, "abc"sv), 0);
    EXPECT_EQ(qorch::compare("abd"sv, "abc"sv), 1);
    EXPECT_EQ(qorch::compare_ignore_case_latin("HeLLo"sv, "hEllO"sv), 0);
    // Shows the direction of folding. A becomes a (97) and the underscore is 95, so the difference
    // is 2; folding to upper case would give 65 - 95 = -30 and the opposite order.
    EXPECT_EQ(qorch::compare_ignore_case_latin("A"sv, "_"sv), 2);
    EXPECT_EQ(qorch::compare_ignore_case_latin("\xC0"sv, "\xE0"sv), -32);  // no folding above 127
    EXPECT_EQ(qorch::compare_ignore_case(u"\x0410"sv, u"\x0430"sv), 0);
    EXPECT_EQ(qorch::compare_ignore_case(u"\x00C0"sv, u"\x00E0"sv), 0);
    // U+0130 folds to a plain i, in agreement with the lower-case mapping that the case table test
    // expects for the same unit.
    EXPECT_EQ(qorch::compare_ignore_case(u"\x0130"sv, u"i"sv), 0);
    // The Latin comparison folds only A to Z even on 16-bit units, so this pair, equal under the
    // full comparison above, keeps its raw difference 0x410 - 0x430 = -32.
    EXPECT_EQ(qorch::compare_ignore_case_latin(u"\x0410"sv, u"\x0430"sv), -32);
    EXPECT_EQ(qorch::compare_ignore_case_latin(u"\x00C0"sv, u"\x00E0"sv), -32);
    EXPECT_EQ(qorch::compare_ignore_case_latin(u"ABC"sv, u"abc"sv), 0);
}

TEST(HppCompare, UnequalLengthsCompareLikeStringViews)
{
    // Only the sign is given, since std::string_view::compare promises no more than that and is
    // used below as the reference.
    struct Case {
        std::string_view a, b;
        int sign;
    };
    // The rows come in mirrored pairs, so swapping the arguments must flip the sign. In the last
    // one the zero unit counts towards the length: three units against two, hence greater.
    const Case cases[] = {
        {"ab", "abc", -1}, {"abc", "ab", 1}, {"b", "abc", 1}, {"abc", "b", -1},
        {"a", "", 1},      {"", "a", -1},    {"", "", 0},     {"ab\0"sv, "ab", 1},
    };
    // Reduces a result to -1, 0 or 1 without a branch: for 5 it is 1 - 0, for -5 it is 0 - 1.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(qorch::compare(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(qorch::compare(c.a, c.b)), sign(c.a.compare(c.b)));
        std::u16string a16(c.a.begin(), c.a.end()), b16(c.b.begin(), c.b.end());
        EXPECT_EQ(sign(qorch::compare(std::u16string_view(a16), std::u16string_view(b16))), c.sign);
        EXPECT_EQ(sign(qorch::compare_ignore_case(std::u16string_view(a16), std::u16string_view(b16))), c.sign);
        EXPECT_EQ(sign(qorch::compare_ignore_case_latin(c.a, c.b)), c.sign);
    }
    // A prefix that differs in case only: the shorter string is less.
    EXPECT_EQ(qorch::compare_ignore_case_latin("AB"sv, "abc"sv), -1);
    // The common part AB and ab is equal after folding, so the lengths 3 and 2 decide. Without
    // folding, A - a would give -32 and the wrong order.
    EXPECT_EQ(qorch::compare_ignore_case(u"ABC"sv, u"ab"sv), 1);
    // A difference inside the common part decides, whatever the lengths.
    EXPECT_EQ(qorch::compare("az"sv, "b"sv), -1);
    // b - a is 1, and the four units against one do not matter. A comparison that looked at the
    // lengths first would call the shorter string less.
    EXPECT_EQ(qorch::compare("b"sv, "azzz"sv), 1);
}

TEST(HppCompare, EqualAndEmptyViews)
{
    EXPECT_TRUE(qorch::equal("abc"sv, "abc"sv));
    EXPECT_FALSE(qorch::equal("abc"sv, "abd"sv));
    EXPECT_FALSE(qorch::equal("abc"sv, "ab"sv));
    EXPECT_TRUE(qorch::equal(u"abc"sv, u"abc"sv));
    EXPECT_FALSE(qorch::equal(u"abc"sv, u"abC"sv));
    // A null data() and an empty literal must be equal: the size decides, and the pointers do not
    // take part.
    EXPECT_TRUE(qorch::equal(kNull8, ""sv));
    EXPECT_TRUE(qorch::equal(kNull8, kNull8));
    EXPECT_TRUE(qorch::equal(kNull16, kNull16));
    EXPECT_FALSE(qorch::equal(kNull8, "a"sv));
    EXPECT_EQ(qorch::compare(kNull8, kNull8), 0);
    EXPECT_EQ(qorch::compare(kNull8, "a"sv), -1);
    EXPECT_EQ(qorch::compare("a"sv, kNull8), 1);
    EXPECT_EQ(qorch::compare(kNull16, u"a"sv), -1);
    EXPECT_EQ(qorch::compare_ignore_case(kNull16, kNull16), 0);
    EXPECT_EQ(qorch::compare_ignore_case_latin(kNull8, kNull8), 0);
    EXPECT_EQ(qorch::compare_ignore_case_latin(kNull16, u"x"sv), -1);
}

// ---- Hashes -----------------------------------------------------------------

TEST(HppHash, GivesTheLibraryValues)
{
    // The value fits doubling and then xor with the unit: 97, then 194 xor 98 = 160, then 320 xor
    // 99 = 291. Adding in place of the xor would give 683.
    EXPECT_EQ(qorch::hash("abc"sv), 291u);
    EXPECT_EQ(qorch::hash_mscs("abc"sv), 193409669u);
    // Fits multiplying by 31 and adding the unit: 97 * 31 + 98 = 3105, and 3105 * 31 + 99 = 96354.
    EXPECT_EQ(qorch::hash_sj2("abc"sv), 96354u);
    EXPECT_EQ(qorch::hash(u"abc"sv), 291u);
    EXPECT_EQ(qorch::hash_mscs(u"abc"sv), 193409669u);
    EXPECT_EQ(qorch::hash_sj2(u"abc"sv), 96354u);
    // Starts from 5381: 5381 * 33 = 177573, and 177573 xor 97 = 177604. The same start value is
    // what remains when the string begins with a zero unit, as in the next line.
    EXPECT_EQ(qorch::hash_mscs("a"sv), 177604u);
    EXPECT_EQ(qorch::hash_mscs("\0abc"sv), 5381u);  // up to the first zero unit
    // The hash ends at the zero, so x and y are not read and the values agree. The two lines after
    // it check that the other hashes do run on past a zero.
    EXPECT_EQ(qorch::hash_mscs("ab\0x"sv), qorch::hash_mscs("ab\0y"sv));
    EXPECT_NE(qorch::hash("ab\0x"sv), qorch::hash("ab\0y"sv));
    EXPECT_NE(qorch::hash_sj2("ab\0x"sv), qorch::hash_sj2("ab\0y"sv));
    // Only the last 32 units count for the shift hash.
    const std::string tail(32, 'q');
    // The first unit is shifted left 32 times by the tail that follows, which pushes it out of a
    // 32-bit value. A tail of 31 would still leave part of it in.
    EXPECT_EQ(qorch::hash("x" + tail), qorch::hash("y" + tail));
    EXPECT_EQ(qorch::hash("\xFF"sv), 255u);  // units are unsigned
    EXPECT_EQ(qorch::hash_sj2("\xFF\x01"sv), 255u * 31u + 1u);
}

TEST(HppHash, EmptyViews)
{
    // An empty string hashes to the start value of each function, 0 or 5381, whether or not the
    // view has storage.
    for (std::string_view s : {kNull8, ""sv}) {
        EXPECT_EQ(qorch::hash(s), 0u);
        EXPECT_EQ(qorch::hash_mscs(s), 5381u);
        EXPECT_EQ(qorch::hash_sj2(s), 0u);
    }
    EXPECT_EQ(qorch::hash(kNull16), 0u);
    EXPECT_EQ(qorch::hash_mscs(kNull16), 5381u);
    EXPECT_EQ(qorch::hash_sj2(kNull16), 0u);
}

// ---- Editing ----------------------------------------------------------------

TEST(HppEdit, ConcatenatesAndJoins)
{
    EXPECT_EQ(qorch::concat("ab", "cd"), "abcd");
    EXPECT_EQ(qorch::concat("", "cd"), "cd");
    EXPECT_EQ(qorch::concat(kNull8, kNull8), "");
    EXPECT_EQ(qorch::concat(kNull8, "x"), "x");

    // The empty middle element still gets its delimiters, so a,,b is expected; with no delimiter
    // argument the pieces simply run together.
    const std::string_view three[] = {"a", "", "b"};
    EXPECT_EQ(qorch::join(three, ','), "a,,b");
    EXPECT_EQ(qorch::join(three), "ab");
    const std::string_view one[] = {"ab"};
    EXPECT_EQ(qorch::join(one, ','), "ab");
    const std::string_view empties[] = {kNull8, kNull8};
    EXPECT_EQ(qorch::join(empties), "");
    // Two elements make one delimiter even when both are empty, so the number of delimiters
    // depends on the count of elements and not on their contents. An empty list gives none.
    EXPECT_EQ(qorch::join(empties, '-'), "-");
    EXPECT_EQ(qorch::join({}, ','), "");
}

TEST(HppEdit, InsertsAndRemoves)
{
    EXPECT_EQ(qorch::insert("world", 0, "hello "), "hello world");
    EXPECT_EQ(qorch::insert("hello", 5, "!"), "hello!");
    EXPECT_EQ(qorch::insert("hello", 2, "--"), "he--llo");
    EXPECT_EQ(qorch::insert("hello", 99, "!"), "hello!");  // clamped to the end
    EXPECT_EQ(qorch::insert("abc", 1, ""), "abc");
    EXPECT_EQ(qorch::insert(kNull8, 0, kNull8), "");
    // The position 3 is clamped to the length 0 of a view without storage, so the inserted text is
    // the whole result.
    EXPECT_EQ(qorch::insert(kNull8, 3, "x"), "x");
    EXPECT_EQ(qorch::insert("x", 0, kNull8), "x");

    EXPECT_EQ(qorch::remove("hello", 1, 3), "ho");
    EXPECT_EQ(qorch::remove("hello", 0, 5), "");
    EXPECT_EQ(qorch::remove("hello", 2, 0), "hello");
    // Start 3 leaves two units to remove, so the count 99 is cut to 2. In the next line the start
    // itself lies past the end and nothing is removed.
    EXPECT_EQ(qorch::remove("hello", 3, 99), "hel");  // clamped to the string
    EXPECT_EQ(qorch::remove("hello", 9, 1), "hello");
    EXPECT_EQ(qorch::remove(kNull8, 0, 1), "");
}

TEST(HppEdit, ReplacesUnits)
{
    EXPECT_EQ(qorch::replace("banana", 'a', 'b'), "bbnbnb");
    EXPECT_EQ(qorch::replace("banana", 'a', 'a'), "banana");
    EXPECT_EQ(qorch::replace("a\xFF", '\xFF', '!'), "a!");
    EXPECT_EQ(qorch::replace(kNull8, 'a', 'b'), "");
}

TEST(HppEdit, SplitsByTheLibraryTokenRules)
{
    using V = std::vector<std::string_view>;
    // The expected tokens are views of literals, compared by content; the loop below checks
    // separately where the returned views point.
    struct Case {
        std::string_view s;
        V tokens;
    };
    // Each delimiter closes a token, and what follows the last one counts only if it is not empty.
    // So "a,," gives a and an empty token, "," gives one empty token, and an empty subject gives
    // none. Joining the tokens again therefore does not always restore the source.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {"a,,", {"a", ""}},
        {",", {""}},
        {"abc", {"abc"}},
        {"", {}},
        {kNull8, {}},
    };
    for (const Case& c : cases) {
        const V got = qorch::split(c.s, ',');
        EXPECT_EQ(got, c.tokens) << c.s;
        for (std::string_view t : got)  // the tokens are views into the source
            EXPECT_TRUE(t.data() >= c.s.data() && t.data() + t.size() <= c.s.data() + c.s.size());
    }
}

TEST(HppEdit, SplitGivesTheTokensOfTheCInterface)
{
    // The subjects put delimiters at the start, at the end, doubled and alone, and one holds a
    // zero unit as a token. The longest has eleven units, so 16 slots are enough for any split of
    // these.
    for (std::string_view s : {"a,b,c"sv, "a,,b"sv, ",a"sv, "a,"sv, "a,,"sv, ",,,"sv, "abc"sv, "x,\0,y"sv, ",a,bb,,ccc,"sv}) {
        // The slots are filled with # so that a length that is too long shows as foreign text. The
        // vector must not change size after the loop below takes the pointers, or they would
        // dangle.
        std::vector<std::string> slots(16, std::string(16, '#'));
        std::vector<Qor8u*> ptrs;
        std::vector<Qor32s> lens;
        for (std::string& slot : slots) {
            ptrs.push_back(reinterpret_cast<Qor8u*>(slot.data()));
            lens.push_back(16);
        }
        // num goes in as the number of slots and comes back as the number of tokens. The lens
        // entries work the same way: 16 units of room before the call, the token length after it.
        Qor32s num = 16;
        ASSERT_EQ(qorsSplitC_8u_D2L(reinterpret_cast<const Qor8u*>(s.data()), static_cast<Qor32s>(s.size()), ',', ptrs.data(), lens.data(), &num), qorStsOk);
        const std::vector<std::string_view> got = qorch::split(s, ',');
        ASSERT_EQ(got.size(), static_cast<std::size_t>(num)) << s;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], std::string_view(slots[i]).substr(0, lens[i])) << s;
    }
}

TEST(HppEdit, Trims)
{
    EXPECT_EQ(qorch::trim("  a b  ", " "), "a b");
    EXPECT_EQ(qorch::trim_start("  a b  ", " "), "a b  ");
    EXPECT_EQ(qorch::trim_end("  a b  ", " "), "  a b");
    EXPECT_EQ(qorch::trim(" \t\r\nx\n"), "x");  // white space by default
    // The second argument is a set of units to strip, not a prefix, so its order is irrelevant: x,
    // y, x go at the front and x, y at the end, and the scan stops at a on both sides.
    EXPECT_EQ(qorch::trim("xyxaxy", "yx"), "a");
    EXPECT_EQ(qorch::trim("xyxaxy", "xyyxxy"), "a");  // repeated set units
    EXPECT_EQ(qorch::trim("    ", " "), "");
    EXPECT_EQ(qorch::trim_start("    ", " "), "");
    EXPECT_EQ(qorch::trim_end("    ", " "), "");
    EXPECT_EQ(qorch::trim("  a  ", ""), "  a  ");  // an empty set trims nothing
    EXPECT_EQ(qorch::trim("  a  ", kNull8), "  a  ");
    EXPECT_EQ(qorch::trim(kNull8, " "), "");
    EXPECT_EQ(qorch::trim_start(kNull8, kNull8), "");
    EXPECT_EQ(qorch::trim_end("", " "), "");
}

// ---- Case mapping -----------------------------------------------------------

TEST(HppCase, MapsLatinLetters)
{
    // The characters @ and [ are the direct neighbours of A and Z and catch an off-by-one range.
    // The bytes 0xC0 and 0xDE stay as they are, since only ASCII letters are mapped.
    EXPECT_EQ(qorch::to_lower_latin("AbC@[\xC0\xDE"), "abc@[\xC0\xDE");
    EXPECT_EQ(qorch::to_upper_latin("aBc{\xE9"), "ABC{\xE9");
    EXPECT_EQ(qorch::to_lower_latin(qorch::to_lower_latin("MiXeD")), "mixed");
    EXPECT_EQ(qorch::to_lower_latin(kNull8), "");
    EXPECT_EQ(qorch::to_upper_latin(kNull8), "");
}

TEST(HppCase, MapsUnitsThroughTheCaseTable)
{
    // One unit always maps to one unit in these rows, so the length never changes. Units without
    // an entry, such as 0x2126, a lone surrogate or 0xFFFF, pass through.
    EXPECT_EQ(qorch::to_lower(units({0x41, 0x130, 0x178, 0x1C5, 0x10A0, 0x2126, 0x212A, 0xD800, 0xFFFF})),
              units({0x61, 0x69, 0xFF, 0x1C6, 0x10D0, 0x2126, 0x212A, 0xD800, 0xFFFF}));
    // The two mappings are not inverses: 0x10A0 lowers to 0x10D0, but 0x10D0 stays put here, and
    // both 0x131 and 0x17F rise to plain ASCII letters. 0xDF is kept because its upper form would
    // need two units.
    EXPECT_EQ(qorch::to_upper(units({0xFF, 0x131, 0x17F, 0x1C5, 0x3D0, 0xDF, 0xB5, 0x3C2, 0x10D0})),
              units({0x178, 0x49, 0x53, 0x1C4, 0x392, 0xDF, 0xB5, 0x3C2, 0x10D0}));
    EXPECT_EQ(qorch::to_lower(kNull16), u"");
    EXPECT_EQ(qorch::to_upper(kNull16), u"");
}

// ---- UTF conversion ---------------------------------------------------------

TEST(HppUtf, ConvertsBothWays)
{
    // One character for each UTF-8 length from one to four bytes. The last, U+1F600, needs a
    // surrogate pair, so ten bytes become five units.
    const std::string utf8 = bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    const std::u16string utf16 = units({0x0041, 0x00E9, 0x20AC, 0xD83D, 0xDE00});
    EXPECT_EQ(qorch::utf8_to_utf16(utf8), utf16);
    EXPECT_EQ(qorch::utf16_to_utf8(utf16), utf8);
    EXPECT_EQ(qorch::utf8_to_utf16(kNull8), u"");
    EXPECT_EQ(qorch::utf16_to_utf8(kNull16), "");
}

TEST(HppUtf, CarriesMalformedInputOver)
{
    // Holds strings rather than views because both sides are built at run time by bytes() and
    // units(), whose results would otherwise be destroyed before the loop reads them.
    struct Case8 {
        std::string in;
        std::u16string out;
    };
    // A byte that starts no valid sequence becomes the unit of the same value, with no replacement
    // character. The overlong C0 80 therefore gives two units and not a zero. ED A0 80 is the
    // exception: it is decoded as a three-byte form and gives the lone surrogate 0xD800.
    const Case8 from8[] = {
        {bytes({0xC0, 0x80}), units({0xC0, 0x80})},
        {bytes({0xFF}), units({0xFF})},
        {bytes({0xE2, 0x41}), units({0xE2, 0x41})},
        {bytes({0xED, 0xA0, 0x80}), units({0xD800})},
        {bytes({0x41, 0xE2, 0x82}), units({0x41, 0xE2, 0x82})},  // cut off by the end
        {bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), units({0xF8, 0x88, 0x80, 0x80, 0x80})},  // five bytes
        {bytes({0x80, 0x80, 0x80, 0x80}), units({0x80, 0x80, 0x80, 0x80})},  // as many units as bytes
    };
    for (const Case8& c : from8) EXPECT_EQ(qorch::utf8_to_utf16(c.in), c.out);
    struct Case16 {
        std::u16string in;
        std::string out;
    };
    // The opposite direction writes a lone surrogate as its three-byte form. In the third row the
    // first 0xDC00 has no high half before it and becomes ED B0 80, while the next two units form
    // a pair, U+10000, and become F0 90 80 80.
    const Case16 from16[] = {
        {units({0xD800}), bytes({0xED, 0xA0, 0x80})},
        {units({0xD800, 0x41}), bytes({0xED, 0xA0, 0x80, 0x41})},
        {units({0xDC00, 0xD800, 0xDC00}), bytes({0xED, 0xB0, 0x80, 0xF0, 0x90, 0x80, 0x80})},
        {units({0xFFFF, 0xFFFF}), bytes({0xEF, 0xBF, 0xBF, 0xEF, 0xBF, 0xBF})},  // three bytes per unit
    };
    for (const Case16& c : from16) EXPECT_EQ(qorch::utf16_to_utf8(c.in), c.out);
}

TEST(HppUtf, BigEndianUnits)
{
    // The units as stored in memory: each one's bytes swapped.
    std::u16string be(3, u'\0');
    const unsigned char raw[] = {0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00};
    // Copying raw bytes fixes the layout in memory whatever the byte order of the host. The same
    // units written as numbers would be stored in the host's order and would test something else.
    std::memcpy(be.data(), raw, sizeof raw);
    EXPECT_EQ(qorch::utf16_to_utf8(be, true), bytes({0x41, 0xF0, 0x9F, 0x98, 0x80}));
    const std::u16string out = qorch::utf8_to_utf16(bytes({0xE2, 0x82, 0xAC}), true);
    ASSERT_EQ(out.size(), 1u);
    // Reads the result back as bytes for the same reason: U+20AC must be stored with 0x20 first.
    unsigned char stored[2];
    std::memcpy(stored, out.data(), 2);
    EXPECT_EQ(stored[0], 0x20);
    EXPECT_EQ(stored[1], 0xAC);
}

TEST(HppUtf, RoundTripsEveryScalarValueRange)
{
    std::u16string all;
    // The values are the first and last of each UTF-8 length, plus 0xD7FF and 0xE000 on either
    // side of the surrogates, so a wrong limit in either direction breaks the round trip.
    for (char32_t c : {U'\x01', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xD7FF', U'\xE000', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        if (c < 0x10000) all += static_cast<char16_t>(c);
        else {
            // Splits the value above 0x10000 into two halves of ten bits. For 0x10FFFF the rest is
            // 0xFFFFF, which gives 0xDBFF and 0xDFFF; for 0x10000 it is 0, which gives 0xD800 and
            // 0xDC00.
            all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    std::u16string big;
    // One pass is twelve units, eight single ones and two pairs, so the round trip runs over 6000
    // units with every sequence length mixed.
    for (int i = 0; i < 500; ++i) big += all;
    EXPECT_EQ(qorch::utf8_to_utf16(qorch::utf16_to_utf8(big)), big);
}

// The stream gives what one conversion of the whole input gives, wherever
// the pieces end: at every cut of one and of two, and in one-byte pieces.
TEST(HppUtf, StreamEqualsOneConversionWhereverThePiecesEnd)
{
    const std::string inputs[] = {
        "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",   // one, two, three and four bytes
        "\xE2\x82\xF0\x9F\x98\xC3",                 // cut-off sequences inside and at the end
        "\xC0\x80\xFF\x80\xBF\xED\xA0\x80\xF4\x90\x80\x80\xF8\x88\x80\x80\x80",  // invalid forms
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98",
        "",
    };
    for (const std::string& in : inputs)
        for (bool be : {false, true}) {
            // The one-shot conversion is the reference, so the stream is held to the same
            // treatment of malformed bytes and to the same byte order.
            const std::u16string want = qorch::utf8_to_utf16(in, be);
            for (std::size_t i = 0; i <= in.size(); ++i)
                for (std::size_t j = i; j <= in.size(); ++j) {
                    // A new stream for each pair of cuts, since the held bytes are state that must
                    // not leak into the next run. When i equals j, or a cut lies at either end,
                    // one of the pieces is empty, and an empty piece must not disturb what is
                    // held.
                    qorch::Utf8ToUtf16Stream st(be);
                    std::u16string got;
                    st.convert(std::string_view(in).substr(0, i), got);
                    st.convert(std::string_view(in).substr(i, j - i), got);
                    st.convert(std::string_view(in).substr(j), got);
                    // Must follow the last piece: bytes of a cut-off sequence are still inside the
                    // stream, and without this call they would be lost for inputs that end in one.
                    st.finish(got);
                    ASSERT_EQ(got, want) << "cuts " << i << " " << j << " of " << in.size();
                    EXPECT_EQ(st.pending(), 0u);
                }
            // With one-byte pieces a four-byte sequence has to be carried over three calls before
            // it yields anything. This run also uses the forms that return a string, where the
            // loop above appends to one.
            qorch::Utf8ToUtf16Stream one(be);
            std::u16string got;
            for (char c : in) got += one.convert(std::string_view(&c, 1));
            got += one.finish();
            EXPECT_EQ(got, want);
        }
}

TEST(HppUtf, StreamHoldsBackOnlyACutOffSequence)
{
    // held is the number of bytes the stream keeps after the piece, and out is what it has given
    // by then.
    struct Case {
        std::string piece;
        std::size_t held;
        std::u16string out;
    };
    // Bytes are held only while more input could still complete a sequence. E2 82 lacks one byte,
    // so two are kept; in E2 41 the second byte cannot continue the first, so both come out at
    // once.
    const Case cases[] = {
        {"ab\xE2\x82", 2, u"ab"},
        {"ab\xF0", 1, u"ab"},
        {"\xF0\x9F\x98", 3, u""},
        {"\xC3", 1, u""},
        {"a\xC3\xA9", 0, u"a\u00E9"},
        {"a\x80", 0, u"a\u0080"},       // a stray continuation byte cannot be completed
        {"a\xF8\x88", 0, u"a\u00F8\u0088"},  // nor a five-byte form
        {"\xE2\x41", 0, u"\u00E2A"},
    };
    for (const Case& c : cases) {
        qorch::Utf8ToUtf16Stream st;
        EXPECT_EQ(st.convert(c.piece), c.out) << c.piece;
        EXPECT_EQ(st.pending(), c.held) << c.piece;
    }
    // What is held at the end is converted as invalid bytes, as by the C function.
    qorch::Utf8ToUtf16Stream st;
    // The two held bytes give no output yet. finish() then turns each into a unit of its own
    // value, the treatment a cut-off sequence gets in a whole conversion, and leaves the stream
    // empty.
    EXPECT_EQ(st.convert("\xE2\x82"), u"");
    EXPECT_EQ(st.finish(), u"\u00E2\u0082");
    EXPECT_EQ(st.pending(), 0u);
}

// ---- Status values ----------------------------------------------------------

TEST(HppError, EveryStatusHasADistinctNameAndMessage)
{
    // The name must be the code's own identifier in qorch.h.
#define QORCH_CODE(c) {c, #c}
    // The macro pairs each code with its spelling taken from the source text, so the expected name
    // cannot drift from the identifier through a typing slip in a string.
    struct Case {
        QorStatus status;
        const char* identifier;
    };
    const Case cases[] = {
        QORCH_CODE(qorStsOk), QORCH_CODE(qorStsBadIndex), QORCH_CODE(qorStsBadId), QORCH_CODE(qorStsSize),
        QORCH_CODE(qorStsBadArg), QORCH_CODE(qorStsNullPtr), QORCH_CODE(qorStsFull), QORCH_CODE(qorStsLength),
        QORCH_CODE(qorStsRegExpBadEscape), QORCH_CODE(qorStsRegExpBadClass), QORCH_CODE(qorStsRegExpBadBackRef),
        QORCH_CODE(qorStsRegExpBadSyntax), QORCH_CODE(qorStsRegExpBadQuantifier), QORCH_CODE(qorStsRegExpMatchLimit),
        QORCH_CODE(qorStsRegExpBadObject), QORCH_CODE(qorStsRegExpBadOptions), QORCH_CODE(qorStsMoreTokens),
        QORCH_CODE(qorStsTruncated),
    };
#undef QORCH_CODE
    std::vector<std::string> names, messages;
    for (const Case& c : cases) {
        const std::string name = qorch::status_name(c.status), message = qorch::status_message(c.status);
        EXPECT_EQ(name, c.identifier);
        EXPECT_FALSE(message.empty()) << c.identifier;
        names.push_back(name);
        messages.push_back(message);
        // An Error tests true only for a negative status. Code that checks if (err) therefore goes
        // on after a warning and has to look at status itself to notice it.
        const qorch::Error e{c.status, -1};
        EXPECT_EQ(static_cast<bool>(e), c.status < 0) << c.identifier;  // warnings are not errors
        EXPECT_STREQ(e.name(), qorch::status_name(c.status));
    }
    // An unknown code has a name and a message too, unlike any known one.
    for (QorStatus unknown : {-1, 1, 12345, -188 + 100, INT32_MIN}) {
        const std::string name = qorch::status_name(unknown), message = qorch::status_message(unknown);
        EXPECT_FALSE(name.empty()) << unknown;
        EXPECT_FALSE(message.empty()) << unknown;
        names.push_back(name);
        messages.push_back(message);
    }
    // The outer loop runs over the known codes only, while the inner one runs to the end of the
    // list. Unknown codes are thus compared with each known one but not with each other, as they
    // may share a name.
    const std::size_t known = std::size(cases);
    for (std::size_t i = 0; i < known; ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            EXPECT_NE(names[i], names[j]) << i << " " << j;
            EXPECT_NE(messages[i], messages[j]) << names[i] << " " << names[j];
        }
    static_assert(qorch::status_name(qorStsFull)[0] == 'q', "names are constant expressions");
}

// ---- Regular expressions: compilation ----------------------------------------

TEST(HppRegex, CompileErrorsAreValuesWithTheirOffset)
{
    // The offset points at the unit that could not be accepted: a is at 0, the first star at 1 and
    // the second at 2.
    const qorch::Regex re("a**");
    EXPECT_FALSE(re);
    EXPECT_EQ(re.native(), nullptr);
    EXPECT_EQ(re.native_global(), nullptr);
    EXPECT_TRUE(re.error());
    EXPECT_EQ(re.error().status, qorStsRegExpBadQuantifier);
    EXPECT_EQ(re.error().offset, 2);
    EXPECT_STREQ(re.error().name(), "qorStsRegExpBadQuantifier");
    EXPECT_STREQ(re.error().message(), "bad quantifier");

    // An offset of -2 marks a row whose expected value comes from the C interface at run time; the
    // other rows state it outright.
    struct Case {
        std::string_view pattern, options;
        QorStatus status;
        Qor32s offset;
    };
    // Options are case sensitive, and a single unknown letter spoils the whole set, even next to a
    // valid g. The row "i\0" needs sv to keep its zero unit, which must be refused and not taken
    // as the end of the options.
    const Case cases[] = {
        {"(ab", "", qorStsRegExpBadSyntax, -2},  // offset as the compiler reports it
        {"[b-a]", "", qorStsRegExpBadClass, -2},
        {"(a)\\2", "", qorStsRegExpBadBackRef, -2},
        {"\\p{Nope}", "", qorStsRegExpBadEscape, -2},
        {"abc", "k", qorStsRegExpBadOptions, 0},
        {"abc", "gk", qorStsRegExpBadOptions, 0},
        {"abc", "G", qorStsRegExpBadOptions, 0},
        {"abc", "i\0"sv, qorStsRegExpBadOptions, 0},
        {"ab\0c"sv, "", qorStsBadArg, 2},  // the C interface would stop at the zero byte
    };
    for (const Case& c : cases) {
        const qorch::Regex r(c.pattern, c.options);
        EXPECT_FALSE(r) << c.pattern;
        EXPECT_EQ(r.error().status, c.status) << c.pattern;
        if (c.offset != -2) {
            EXPECT_EQ(r.error().offset, c.offset) << c.pattern;
        } else {
            // The same offset as the C interface gives.
            const std::string p(c.pattern);
            // Starts as null and has to stay null after the failure, so there is no object to
            // release here.
            QorsRegExp* raw = nullptr;
            Qor32s off = -1;
            EXPECT_EQ(qorsRegExpInitAlloc(p.c_str(), std::string(c.options).c_str(), &raw, &off), c.status);
            EXPECT_EQ(raw, nullptr);
            EXPECT_EQ(r.error().offset, off) << c.pattern;
            EXPECT_GE(off, 0);
        }
        EXPECT_FALSE(r.search("abc").has_value());
        // The same err is reused for both calls. Each must write the compile status into it, so
        // that a caller can tell a broken pattern from one that found nothing.
        qorch::Error err;
        EXPECT_TRUE(r.find_all("abc", &err).empty());
        EXPECT_EQ(err.status, c.status);
        r.search("abc", &err);
        EXPECT_EQ(err.status, c.status);
    }
    // Accepted: g among the options, an empty pattern, a zero byte written as an escape.
    EXPECT_TRUE(qorch::Regex("abc", "gx"));
    // g changes nothing for the single-match calls: search gives the first a and replace_first
    // changes only that one, while find_all sees both.
    const qorch::Regex withG("a", "g");
    EXPECT_EQ(withG.search("baa")->position("baa"), 1u);  // search still gives the first match
    EXPECT_EQ(withG.find_all("baa").size(), 2u);
    EXPECT_EQ(qorch::replace_first(withG, qorch::Template("x"), "baa"), "bxa");
    EXPECT_TRUE(qorch::Regex(""));
    EXPECT_TRUE(qorch::Regex(kNull8, kNull8));
    // The pattern text holds a backslash, x and two digits, so it has no zero byte and passes the
    // check that refuses "ab\0c" above. The compiled pattern still matches a real zero in the
    // subject.
    const qorch::Regex zero("b\\x00");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero.search("ab\0c"sv).value().position("ab\0c"sv), 1u);
}

TEST(HppRegex, GroupCountReadsTheObjectHeader)
{
    // groups counts the whole match as well as the capturing groups, so a pattern without any has
    // 1. A (?:...) adds nothing.
    struct Case {
        std::string_view pattern;
        Qor32s groups;
    };
    const Case cases[] = {{"", 1}, {"abc", 1}, {"(a)(b)?", 3}, {"(?:a)(b(c))", 3}, {"((((((((((x))))))))))", 11}};
    for (const Case& c : cases) {
        const qorch::Regex re(c.pattern);
        ASSERT_TRUE(re) << c.pattern;
        EXPECT_EQ(re.group_count(), c.groups) << c.pattern;
        // The same word the matcher reads: a first match has that many records.
        QorsRegExpMatch rec[16];
        // Goes in as the room and comes back as the number of records. Optional groups that took
        // no part are counted too: (a)(b)? gives 3 whatever the subject. Sixteen covers the
        // largest case, eleven.
        Qor32s n = 16;
        ASSERT_EQ(qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>("abcx"), 4, re.native(), rec, &n), qorStsOk);
        EXPECT_EQ(n, c.groups) << c.pattern;
    }
    EXPECT_EQ(qorch::Regex().group_count(), 0);
    EXPECT_EQ(qorch::Regex("(").group_count(), 0);
}

TEST(HppRegex, DefaultConstructedHasNoPattern)
{
    const qorch::Regex re;
    EXPECT_FALSE(re);
    // Invalid and failed are separate states: the object tests false, but there is no error to
    // report until a call is made on it.
    EXPECT_FALSE(re.error());  // nothing failed to compile
    qorch::Error err;
    EXPECT_FALSE(re.search("a", &err).has_value());
    EXPECT_EQ(err.status, qorStsNullPtr);  // a missing object is not "no match"
    EXPECT_TRUE(re.find_all("a", &err).empty());
    EXPECT_EQ(err.status, qorStsNullPtr);
    qorch::Regex other;
    EXPECT_EQ(other.set_match_limit(5).status, qorStsNullPtr);
    EXPECT_EQ(other.set_utf8(false).status, qorStsNullPtr);
}

// ---- Regular expressions: search ---------------------------------------------

TEST(HppRegex, SearchGivesTheFirstMatchAndItsCaptures)
{
    // On "xa" the match starts at 1 and the optional second group is skipped, which gives one
    // group of each kind to check.
    const qorch::Regex re("(a)(b)?");
    const std::string_view s = "xa";
    const auto m = re.search(s);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->size(), 3u);
    EXPECT_EQ((*m)[0], "a");
    EXPECT_EQ((*m)[1], "a");
    EXPECT_TRUE(m->matched(1));
    EXPECT_FALSE(m->matched(2));  // did not take part
    // A group that took no part is a view with null data(). That is how it is told from a group
    // that matched an empty string, since both have size 0.
    EXPECT_EQ((*m)[2].data(), nullptr);
    EXPECT_EQ(m->position(s), 1u);
    EXPECT_EQ(m->position(s, 1), 1u);
    EXPECT_EQ(m->position(s, 2), qorch::npos);
    // An index past the last group is not a fault here: it gives npos, and the operator below
    // gives an empty view.
    EXPECT_EQ(m->position(s, 7), qorch::npos);
    EXPECT_EQ((*m)[7], "");
    std::vector<std::string_view> all(m->begin(), m->end());
    EXPECT_EQ(all.size(), 3u);

    EXPECT_FALSE(re.search("xyz").has_value());
    // Finding nothing leaves the verdict's error clear, so matched == false has to be read
    // together with error to know which of the two happened.
    EXPECT_TRUE(re.matches("ab").matched);
    EXPECT_FALSE(re.matches("b").matched);
    EXPECT_FALSE(re.matches("b").error);

    const qorch::Regex abc("abc");
    EXPECT_EQ(abc.search("xxabcabcyy")->position("xxabcabcyy"), 2u);
    const qorch::Regex caseless("hello", "i");
    EXPECT_EQ(caseless.search("say HeLLo")->position("say HeLLo"), 4u);
    const qorch::Regex lineStart("^b", "m");
    EXPECT_EQ(lineStart.search("a\nb")->position("a\nb"), 2u);
    EXPECT_FALSE(qorch::Regex("^b").search("a\nb").has_value());
}

TEST(HppRegex, EmptySubjects)
{
    // Even a subject without storage has one empty match at 0. It must count as taking part, so
    // the null data() of the subject may not show through as the null that marks a skipped group.
    for (std::string_view s : {kNull8, ""sv}) {
        const qorch::Regex any("x*");
        const auto m = any.search(s);
        ASSERT_TRUE(m.has_value());
        EXPECT_TRUE(m->matched(0));
        EXPECT_EQ((*m)[0].size(), 0u);
        EXPECT_EQ(m->position(s), 0u);
        const auto all = any.find_all(s);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].position(s), 0u);
        EXPECT_FALSE(qorch::Regex("a").search(s).has_value());
        EXPECT_TRUE(qorch::Regex("a").find_all(s).empty());
    }
}

TEST(HppRegex, SubjectFormatAndMatchLimit)
{
    // Byte subjects let a match start inside a UTF-8 character.
    qorch::Regex tail("\\xA9");
    // The byte 0xA9 stands at 1 and 3, each time as the second byte of a character. With UTF-8
    // subjects no match may start there; with byte subjects both are found.
    const std::string e = "\xC3\xA9\xC3\xA9";  // two UTF-8 characters, four bytes
    EXPECT_FALSE(tail.matches(e).matched);
    EXPECT_TRUE(tail.find_all(e).empty());
    // The setters return an Error, so false means that the change was accepted.
    EXPECT_FALSE(tail.set_utf8(false));
    ASSERT_TRUE(tail.matches(e).matched);
    EXPECT_EQ(tail.search(e)->position(e), 1u);
    const auto both = tail.find_all(e);  // the global object follows the setting too
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].position(e), 3u);
    EXPECT_FALSE(tail.set_utf8(true));
    EXPECT_TRUE(tail.find_all(e).empty());

    qorch::Regex re("(a|b)*c");
    EXPECT_FALSE(re.set_match_limit(0));
    qorch::Error err;
    // With a limit of 0 the matcher may not even begin, and the status must say so. An empty
    // result alone would look like a subject without a match.
    EXPECT_FALSE(re.search("ababac", &err).has_value());
    EXPECT_EQ(err.status, qorStsRegExpMatchLimit);
    EXPECT_STREQ(err.name(), "qorStsRegExpMatchLimit");
    // The retry loop of the global search ends on the status.
    EXPECT_TRUE(re.find_all("ababac", &err).empty());
    EXPECT_EQ(err.status, qorStsRegExpMatchLimit);
    // A negative limit is refused with a status, and the object stays usable, as the next calls
    // show.
    EXPECT_EQ(re.set_match_limit(-1).status, qorStsLength);
    EXPECT_FALSE(re.set_match_limit(10000));
    EXPECT_TRUE(re.search("ababc", &err).has_value());
    EXPECT_FALSE(err);
}

// The header fields that qorch.h declares are the library's own.
static_assert(sizeof(QorsRegExpHeader) == sizeof(ReHeader));
// headerOf copies the start of a compiled object into the public struct. If the two layouts
// drifted apart, it would still compile and read the wrong words, so size and offsets are checked
// at compile time.
static_assert(offsetof(QorsRegExpHeader, groupCount) == offsetof(ReHeader, groupCount));
static_assert(offsetof(QorsRegExpHeader, matchLimit) == offsetof(ReHeader, matchLimit));
static_assert(offsetof(QorsRegExpHeader, format) == offsetof(ReHeader, format));

// Copies the bytes instead of casting the pointer, which avoids reading an opaque object through
// an unrelated type. The pointer must not be null.
QorsRegExpHeader headerOf(const QorsRegExp* re)
{
    QorsRegExpHeader h;
    std::memcpy(&h, re, sizeof h);
    return h;
}

TEST(HppRegex, HeaderFieldsFollowTheSetters)
{
    qorch::Regex re("(a)(b)");
    ASSERT_TRUE(re);
    EXPECT_EQ(headerOf(re.native()).groupCount, 3);
    // The header keeps a fixed default, although the layer works with a budget that grows with the
    // subject as long as no limit has been set; match_limit() gives that one.
    EXPECT_EQ(headerOf(re.native()).matchLimit, 10000);
    EXPECT_EQ(headerOf(re.native()).format, 1);
    EXPECT_FALSE(re.set_match_limit(77));
    EXPECT_FALSE(re.set_utf8(false));
    // Single matches and global searches use two compiled objects. A setter that changed only one
    // would make search and find_all disagree on the same regex.
    for (const QorsRegExp* o : {re.native(), re.native_global()}) {
        EXPECT_EQ(headerOf(o).matchLimit, 77);
        EXPECT_EQ(headerOf(o).format, 0);
    }
}

TEST(HppRegex, MatchBudgetGrowsWithTheSubject)
{
    struct Case {
        std::size_t n;
        Qor32s budget;
    };
    // The rows follow 1000000 + 1000 * n with a cap at the largest Qor32s. 2146483 gives
    // 2147483000, which fits; one more gives 2147484000, which does not. For size_t(-1) the
    // product itself would wrap, so the cap has to be decided before multiplying.
    const Case cases[] = {
        {0, 1000000},
        {1, 1001000},
        {40, 1040000},
        {2146483, 2147483000},  // the largest that does not reach the cap
        {2146484, 0x7FFFFFFF},
        {std::size_t(-1), 0x7FFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(qorch::match_budget(c.n), c.budget) << c.n;
    static_assert(qorch::match_budget(0) == 1000000, "a constant expression");

    qorch::Regex re("a");
    EXPECT_EQ(re.match_limit(5000), qorch::match_budget(5000));
    // Once a limit is set it holds for every subject length and replaces the growing budget, so
    // 5000 units get 12 steps and not 6000000.
    re.set_match_limit(12);
    EXPECT_EQ(re.match_limit(5000), 12);
    EXPECT_EQ(qorch::Regex().match_limit(5), 0);
}

TEST(HppRegex, EveryCallReportsTheMatchLimit)
{
    // Exponential backtracking on a 40-byte line: the default budget cuts it.
    const qorch::Regex re("^(\\w+\\s?)+$");
    // The space is optional, so a run of n letters can be divided among the repeats in 2^(n-1)
    // ways, and the final ! makes every one of them fail. The budget for 40 bytes is 1040000, far
    // below that.
    const std::string line = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!";
    const qorch::Verdict v = re.matches(line);
    EXPECT_FALSE(v.matched);
    EXPECT_EQ(v.error.status, qorStsRegExpMatchLimit);
    qorch::Error err;
    // The status is given twice, in the returned value and through the pointer, and both have to
    // agree.
    const qorch::Found f = re.search(line, &err);
    EXPECT_FALSE(f.has_value());
    EXPECT_EQ(f.error.status, qorStsRegExpMatchLimit);
    EXPECT_EQ(err.status, qorStsRegExpMatchLimit);
    EXPECT_EQ(re.find_all(line).error.status, qorStsRegExpMatchLimit);
    const qorch::Replaced r = qorch::replace_all(re, qorch::Template("x"), line);
    EXPECT_EQ(r.error.status, qorStsRegExpMatchLimit);
    // On an error the result is the source unchanged, so a caller that ignores the error loses no
    // text.
    EXPECT_EQ(r, line);
    EXPECT_EQ(qorch::replace_first(re, qorch::Template("x"), line).error.status, qorStsRegExpMatchLimit);
    // The same pattern answers where it does not backtrack.
    const qorch::Verdict yes = re.matches("ab cd");
    EXPECT_TRUE(yes.matched);
    EXPECT_FALSE(yes.error);
    EXPECT_FALSE(re.search("ab cd").error);
}

TEST(HppRegex, FindAllKeepsTheMatchesBeforeAStop)
{
    const std::string s(200, 'b');
    const qorch::Regex all("(b)");
    const qorch::MatchList full = all.find_all(s);
    ASSERT_FALSE(full.error);
    ASSERT_EQ(full.size(), s.size());
    // One limit is shared by all matches of a call, so each of these runs out somewhere before the
    // 200th match.
    for (Qor32s limit : {1, 5, 40, 150}) {
        qorch::Regex re("(b)");
        re.set_match_limit(limit);
        const qorch::MatchList part = re.find_all(s);
        EXPECT_EQ(part.error.status, qorStsRegExpMatchLimit) << limit;
        ASSERT_LT(part.size(), full.size()) << limit;
        // The partial list must be a prefix of the full one. Comparing data() checks the place of
        // each match; comparing text would prove nothing, as every match is the same letter.
        for (std::size_t i = 0; i < part.size(); ++i) {
            ASSERT_EQ(part[i].size(), 2u);
            EXPECT_EQ(part[i][0].data(), full[i][0].data()) << limit << " match " << i;
            EXPECT_EQ(part[i][1].data(), full[i][1].data()) << limit << " match " << i;
        }
        // The smallest limits may end before the first match is complete, so something is demanded
        // only from 40 up.
        if (limit >= 40) {
            EXPECT_GT(part.size(), 0u) << limit;
        }
    }
}

TEST(HppRegex, OneRegexSearchedFromManyThreads)
{
    std::ifstream in(std::string(QORCH_SOURCE_DIR) + "/samples/huckleberry-finn.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // Stops the test when the sample cannot be read. It also ensures at least one line, without
    // which the remainder by lines.size() below would divide by zero.
    ASSERT_FALSE(text.empty());
    std::vector<std::string_view> lines;
    // Cuts at each newline and leaves it out of the line. The last line may lack one, in which
    // case the end of the text closes it and at moves past the size, ending the loop.
    for (std::size_t at = 0; at < text.size() && lines.size() < 2000;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
    const qorch::Regex re("([A-Z][a-z]+) ([a-z]+)");
    ASSERT_TRUE(re);
    // One thread's answers first; then many threads at once, every line of
    // lines of different lengths (so of different match limits).
    struct Answer {
        std::vector<const char*> first;
        std::size_t count;
    };
    // Keeps the addresses of the captures and not their text, so an answer equals another only if
    // it found the same places. The lines are views into text, which outlives the threads.
    auto answer = [&](std::string_view line) {
        Answer a{{}, 0};
        if (const qorch::Found f = re.search(line))
            for (std::string_view g : *f) a.first.push_back(g.data());
        a.count = re.find_all(line).size();
        return a;
    };
    std::vector<Answer> want;
    for (std::string_view l : lines) want.push_back(answer(l));
    // Each thread counts in its own element, so no lock or atomic is needed, and the totals are
    // read only after every join. The vector must keep its size while the threads run.
    std::vector<std::size_t> wrong(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            // Every thread visits all lines three times, starting 131 lines after its neighbour,
            // so at one moment the shared regex is used on different lines.
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = (t * 131) % lines.size(), k = 0; k < lines.size(); ++k, i = (i + 1) % lines.size()) {
                    const Answer a = answer(lines[i]);
                    if (a.first != want[i].first || a.count != want[i].count) ++wrong[t];
                }
        });
    for (std::thread& th : threads) th.join();
    for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0u) << "thread " << t;
}

// The records of the C interface's own global search, as views.
std::vector<std::string_view> cGlobalRecords(QorsRegExp* global, std::string_view s)
{
    // A subject of n units has at most n + 1 matches, and the patterns used with this helper give
    // at most three records for each, so 4n + 8 is enough. A pattern with more captures would need
    // more room here.
    std::vector<QorsRegExpMatch> rec(4 * s.size() + 8);
    Qor32s n = static_cast<Qor32s>(rec.size());
    // Stands in for a null data(), so the C function gets a valid pointer together with length 0.
    static const Qor8u empty = 0;
    const Qor8u* p = s.data() ? reinterpret_cast<const Qor8u*>(s.data()) : &empty;
    EXPECT_EQ(qorsRegExpFind_8u(p, static_cast<Qor32s>(s.size()), global, rec.data(), &n), qorStsOk);
    std::vector<std::string_view> out;
    for (Qor32s i = 0; i < n; ++i)
        out.push_back(rec[i].length < 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(rec[i].start), rec[i].length));
    return out;
}

// Same view: the same place and length (or both not taking part).
void expectSameRecords(const std::vector<std::string_view>& got, const std::vector<std::string_view>& want, std::string_view what)
{
    // The assertion leaves only this helper when the sizes differ, and the caller goes on. It has
    // to come first, because the loop indexes both lists with one counter.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Equal addresses mean the same place in the subject. A null address on one side only
        // shows a group that took part in one result and not in the other.
        EXPECT_EQ(got[i].data(), want[i].data()) << what << " record " << i;
        EXPECT_EQ(got[i].size(), want[i].size()) << what << " record " << i;
    }
}

// The subject is an owning string because some are generated and one holds zero units. The pattern
// is a plain C string, so a zero in it has to be written as an escape.
struct GlobalCase {
    const char* pattern;
    std::string subject;
};

std::vector<GlobalCase> globalCases()
{
    std::string many;
    // Every third piece is a lone a, which gives 150 matches in 250 units: 100 with the second
    // group and 50 without it.
    for (int i = 0; i < 150; ++i) many += i % 3 ? "ab" : "a";
    return {
        {"a", "aaa"},
        {"(a)", "aa"},
        {"x*", "ab"},
        {"(a)(b)?", "abaab"},
        {"(a)|(b)", "abba"},
        {"b*", "abbbcbb"},
        {"(x)?y*", "yxyyzz"},
        {"\\w+", "the quick  brown fox"},
        {"(\\w)(\\w*)", "the quick  brown fox"},
        {"$", "ab"},
        {"^", "a\nb"},
        {"a", std::string(1000, 'a')},                 // more matches than the first record array
        {"(a)(b)?", many},                             // the same with groups
        {"", std::string(300, 'z')},                   // empty matches everywhere
        {"(?=(a))", std::string(100, 'a')},            // empty matches with a capture
        {"z", std::string(500, '.')},                  // none
        {"b\\x00?", std::string("ab\0b\0\0b", 7)},          // zero units in the subject
    };
}

TEST(HppRegex, FindAllEqualsTheCGlobalSearch)
{
    for (const GlobalCase& c : globalCases()) {
        const qorch::Regex re(c.pattern);
        ASSERT_TRUE(re) << c.pattern;
        qorch::Error err;
        const std::vector<qorch::Match> all = re.find_all(c.subject, &err);
        EXPECT_FALSE(err) << c.pattern;
        const std::size_t groups = static_cast<std::size_t>(re.group_count());
        // The C records: the captures of each match, or the whole match
        // when the pattern has no groups.
        std::vector<std::string_view> flat;
        // Flattens the matches into the order of the C records. A global search gives only the
        // captures of each match, so the whole match at index 0 is left out, except for a pattern
        // without groups, where it is the only record.
        for (const qorch::Match& m : all) {
            ASSERT_EQ(m.size(), groups) << c.pattern;
            if (groups == 1) flat.push_back(m[0]);
            else
                for (std::size_t k = 1; k < groups; ++k) flat.push_back(m[k]);
        }
        expectSameRecords(flat, cGlobalRecords(re.native_global(), c.subject), c.pattern);
        // The whole matches: the same pattern inside one more group.
        const qorch::Regex wrapped(std::string("(") + c.pattern + ")", "g");
        ASSERT_TRUE(wrapped);
        // With the pattern inside one more group, the first capture is the whole match. Each match
        // then has as many records as the plain pattern has groups, so match m starts at m *
        // groups; for (a)(b)? that is 0, 3, 6 and so on.
        const std::vector<std::string_view> outer = cGlobalRecords(wrapped.native_global(), c.subject);
        ASSERT_EQ(outer.size(), all.size() * groups) << c.pattern;
        for (std::size_t m = 0; m < all.size(); ++m) {
            EXPECT_EQ(all[m][0].data(), outer[m * groups].data()) << c.pattern << " match " << m;
            EXPECT_EQ(all[m][0].size(), outer[m * groups].size()) << c.pattern << " match " << m;
            EXPECT_TRUE(all[m].matched(0));
        }
    }
}

TEST(HppRegex, FindAllEqualsRepeatedFirstMatches)
{
    // Patterns that never match empty: the global search is a first-match
    // search again from the end of each match.
    for (const GlobalCase& c : globalCases()) {
        const qorch::Regex re(c.pattern);
        ASSERT_TRUE(re);
        const std::vector<qorch::Match> all = re.find_all(c.subject);
        // An empty match would leave the loop below at the same place for ever, so such cases are
        // skipped. Patterns with ^ are skipped as well: each restart passes a shorter subject, and
        // its beginning would count as a start of the text.
        bool nonEmpty = true;
        for (const qorch::Match& m : all) nonEmpty &= !m[0].empty();
        if (!nonEmpty || std::string_view(c.pattern).find('^') != std::string_view::npos) continue;
        std::size_t at = 0, k = 0;
        const std::size_t groups = static_cast<std::size_t>(re.group_count());
        std::vector<QorsRegExpMatch> rec(groups);
        for (;;) {
            // Set again on every turn, because the call overwrites it with the count it found. A
            // count of 0 with an ok status means no further match and ends the loop.
            Qor32s n = static_cast<Qor32s>(groups);
            ASSERT_EQ(qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(c.subject.data()) + at, static_cast<Qor32s>(c.subject.size() - at),
                                        re.native(), rec.data(), &n),
                      qorStsOk);
            if (n == 0) break;
            ASSERT_LT(k, all.size()) << c.pattern;
            for (std::size_t g = 0; g < groups; ++g) {
                EXPECT_EQ(all[k][g].data(), rec[g].length < 0 ? nullptr : reinterpret_cast<const char*>(rec[g].start)) << c.pattern;
                EXPECT_EQ(static_cast<Qor32s>(all[k][g].size()), rec[g].length < 0 ? 0 : rec[g].length) << c.pattern;
            }
            // The record's pointer is absolute, so its distance from the start of the subject plus
            // the length gives the end of the match, where the next search begins.
            at = static_cast<std::size_t>(reinterpret_cast<const char*>(rec[0].start) - c.subject.data()) + static_cast<std::size_t>(rec[0].length);
            ++k;
        }
        EXPECT_EQ(k, all.size()) << c.pattern;
    }
}

TEST(HppRegex, FindAllExamples)
{
    const std::string s = "ab";
    const auto empties = qorch::Regex("x*").find_all(s);
    ASSERT_EQ(empties.size(), 3u);
    // In a subject of two units x* matches empty at 0, at 1 and at the very end, 2. After an empty
    // match the search steps on by one unit instead of stopping.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(empties[i].position(s), i);
        EXPECT_EQ(empties[i][0].size(), 0u);
    }
    const std::string aa = "aa";
    const auto caps = qorch::Regex("(a)").find_all(aa);
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[1].position(aa, 0), 1u);
    EXPECT_EQ(caps[1].position(aa, 1), 1u);
    const std::string words = "one two  three";
    std::vector<std::string_view> got;
    // The subject is a named string because the results are views into it. The temporary Regex is
    // not kept for the loop, so the matches may not depend on it.
    for (const qorch::Match& m : qorch::Regex("[a-z]+").find_all(words)) got.push_back(m[0]);
    EXPECT_EQ(got, (std::vector<std::string_view>{"one", "two", "three"}));
}

// ---- Regular expressions: replacement ----------------------------------------

TEST(HppReplace, TemplateErrors)
{
    // A $ must be followed by & or another $, or by a group number from 1 up; $0 is not a name for
    // the whole match. A $ at the very end has nothing to refer to.
    for (std::string_view bad : {"$0"sv, "$x"sv, "a$"sv, "$"sv}) {
        const qorch::Template t(bad);
        EXPECT_FALSE(t) << bad;
        EXPECT_EQ(t.error().status, qorStsRegExpBadBackRef) << bad;
        EXPECT_EQ(t.native(), nullptr);
        qorch::Error err;
        // A replacement with a broken template gives the subject back unchanged, together with the
        // template's own status.
        EXPECT_EQ(qorch::replace_all(qorch::Regex("a"), t, "bab", &err), "bab");
        EXPECT_EQ(err.status, qorStsRegExpBadBackRef);
    }
    const qorch::Template zero("a\0b"sv);
    EXPECT_FALSE(zero);
    EXPECT_EQ(zero.error().status, qorStsBadArg);
    EXPECT_EQ(zero.error().offset, 1);
    EXPECT_TRUE(qorch::Template(""));
    EXPECT_TRUE(qorch::Template(kNull8));

    qorch::Error err;
    EXPECT_EQ(qorch::replace_all(qorch::Regex("a"), qorch::Template(), "bab", &err), "bab");
    EXPECT_EQ(err.status, qorStsNullPtr);
    // Here the template is good and the pattern is not, so the pattern's compile status is the one
    // reported.
    EXPECT_EQ(qorch::replace_all(qorch::Regex("a**"), qorch::Template("x"), "bab", &err), "bab");
    EXPECT_EQ(err.status, qorStsRegExpBadQuantifier);
    EXPECT_EQ(qorch::replace_first(qorch::Regex(), qorch::Template("x"), "bab", &err), "bab");
    EXPECT_EQ(err.status, qorStsNullPtr);
}

TEST(HppReplace, ExpandsTemplates)
{
    // first is the result of replace_first and all that of replace_all, for the same pattern and
    // template.
    struct Case {
        const char* pattern;
        const char* tmpl;
        std::string_view subject;
        const char* first;
        const char* all;
    };
    // In the third row the matches of abaab are ab, a and ab. Group 2 is empty in the middle one,
    // so it expands to <a>. In the last row a is matched at 0, then the empty alternative at 1 and
    // at 2, which gives __b_.
    const Case cases[] = {
        {"b", "[$&]", "abc", "a[b]c", "a[b]c"},
        {"o", "0", "foo", "f0o", "f00"},
        {"(a)(b)?", "<$2$1>", "abaab", "<ba>aab", "<ba><a><ba>"},
        {"(x)", "$12", "axa", "aa", "aa"},  // capture 12, not 1 followed by "2"
        {"x", "a\\b", "xyx", "abyx", "abyab"},  // the backslash is dropped
        {"x", "\\$&", "x", "x", "x"},          // and protects nothing
        {"z", "Q", "abc", "abc", "abc"},
        {"x*", "-", "ab", "-ab", "-a-b-"},
        {"$", "!", "ab", "ab!", "ab!"},
        {"^", "> ", "a\nb", "> a\nb", "> a\nb"},
        {"a|", "_", "ab", "_b", "__b_"},
    };
    for (const Case& c : cases) {
        const qorch::Regex re(c.pattern);
        const qorch::Template t(c.tmpl);
        ASSERT_TRUE(re) << c.pattern;
        ASSERT_TRUE(t) << c.tmpl;
        qorch::Error err;
        EXPECT_EQ(qorch::replace_first(re, t, c.subject, &err), c.first) << c.pattern << " / " << c.tmpl;
        EXPECT_FALSE(err);
        EXPECT_EQ(qorch::replace_all(re, t, c.subject, &err), c.all) << c.pattern << " / " << c.tmpl;
        EXPECT_FALSE(err);
    }
}

TEST(HppReplace, DoubleDollarIsOneDollar)
{
    const qorch::Regex b("(b)");
    // Read from the left, the template is [, an escaped $, group 1, another escaped $ and ].
    // Pairing the dollars in any other way would lose the reference.
    EXPECT_EQ(qorch::replace_all(b, qorch::Template("[$$$1$$]"), "abcb"), "a[$b$]c[$b$]");
    // The layer's own reading of a template (an empty subject, and an empty
    // match at the end whose expansion decides whether the result is whole).
    EXPECT_EQ(qorch::replace_all(qorch::Regex("x*"), qorch::Template("$$"), ""), "$");
    EXPECT_EQ(qorch::replace_all(qorch::Regex("$"), qorch::Template("$$$$$$"), "ab"), "ab$$$");
    // The first two make one dollar, and the third is left alone at the end.
    EXPECT_EQ(qorch::Template("$$$").error().status, qorStsRegExpBadBackRef);
}

TEST(HppReplace, EmptySubjects)
{
    for (std::string_view s : {kNull8, ""sv}) {
        // The only match of an empty subject is empty; its references insert nothing.
        EXPECT_EQ(qorch::replace_all(qorch::Regex("x*"), qorch::Template("<$&|$1>"), s), "<|>");
        EXPECT_EQ(qorch::replace_first(qorch::Regex("(y)?"), qorch::Template("a\\b$1"), s), "ab");
        EXPECT_EQ(qorch::replace_all(qorch::Regex("^$"), qorch::Template("(empty)"), s), "(empty)");
        EXPECT_EQ(qorch::replace_all(qorch::Regex("a"), qorch::Template("b"), s), "");
        // An empty subject must not bypass the limit: even this one empty match has to report that
        // the budget ran out.
        qorch::Regex limited("x*");
        limited.set_match_limit(0);
        qorch::Error err;
        qorch::replace_all(limited, qorch::Template("-"), s, &err);
        EXPECT_EQ(err.status, qorStsRegExpMatchLimit);
    }
}

TEST(HppReplace, GrowsItsBuffers)
{
    // Results much longer than the source.
    const std::string as(100, 'a');
    // Each of the 100 units grows to five, so the result is five times the source and a buffer
    // sized by the source would not hold it.
    std::string want;
    for (int i = 0; i < 100; ++i) want += "[aaa]";
    EXPECT_EQ(qorch::replace_all(qorch::Regex("a"), qorch::Template("[$&$&$&]"), as), want);
    const std::string big(5000, 'x');
    EXPECT_EQ(qorch::replace_first(qorch::Regex("^"), qorch::Template(big), "ab"), big + "ab");
    // More matches than the first record array holds, with and without groups.
    const std::string many(3000, 'b');
    EXPECT_EQ(qorch::replace_all(qorch::Regex("b"), qorch::Template("c"), many), std::string(3000, 'c'));
    qorch::Regex groups("(b)(x)?(y)?");
    groups.set_match_limit(1000000);  // the budget is shared by all 3000 matches
    EXPECT_EQ(qorch::replace_all(groups, qorch::Template("$1$1"), many), std::string(6000, 'b'));
    // Both at once.
    std::string words, wantWords;
    // 700 matches of two captures each, and a result twice as long as the source, so the records
    // and the output have to grow in the same call.
    for (int i = 0; i < 700; ++i) {
        words += "ab ";
        wantWords += "<b|a> ";
    }
    EXPECT_EQ(qorch::replace_all(qorch::Regex("(a)(b)"), qorch::Template("<$2|$1>"), words), wantWords);
}

TEST(HppReplace, EmptyMatchAtTheEndWithALongExpansion)
{
    // The last piece belongs to an empty match at the very end: cut or not,
    // the whole source counts as consumed, so only the room left tells.
    const std::string tail(100, 't');
    EXPECT_EQ(qorch::replace_all(qorch::Regex("$"), qorch::Template(tail), "ab"), "ab" + tail);
    // x* matches empty before a, before b and at the end, so the long text goes in three times,
    // and the last copy is the one at the end of the source.
    EXPECT_EQ(qorch::replace_all(qorch::Regex("x*"), qorch::Template(tail), "ab"), tail + "a" + tail + "b" + tail);
    const std::string s = "abc";
    // The capture is made by the lookbehind and lies before the empty match, so the expansion is
    // 24 units long although the match itself has none.
    EXPECT_EQ(qorch::replace_all(qorch::Regex("(?<=(c))$"), qorch::Template("$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1"), s),
              s + std::string(24, 'c'));
}

TEST(HppReplace, MatchesARecordByRecordExpansion)
{
    // The same result built from find_all and the template text by hand.
    const struct {
        const char* pattern;
        const char* tmpl;
    } cases[] = {{"(\\w)(\\w*)", "$2$1ay"}, {"\\s+", " "}, {"(o)|(e)", "[$1|$2]"}, {"", "."}};
    const std::string text = "the quick brown fox jumps over the lazy dog  ";
    for (const auto& c : cases) {
        const qorch::Regex re(c.pattern);
        std::string want;
        std::size_t at = 0;
        // A small expander for this test alone. It knows $&, group numbers and plain text, but
        // neither $$ nor the backslash, so the templates above must keep to those forms.
        for (const qorch::Match& m : re.find_all(text)) {
            const std::size_t p = m.position(text);
            want.append(text, at, p - at);
            for (const char* q = c.tmpl; *q;) {
                if (*q == '$') {
                    ++q;
                    std::size_t n = 0;
                    if (*q == '&') {
                        ++q;
                    } else {
                        while (*q >= '0' && *q <= '9') n = n * 10 + static_cast<std::size_t>(*q++ - '0');
                    }
                    // n is still 0 after $&, which selects the whole match. A group that took no
                    // part is an empty view and adds nothing, as in [$1|$2], where one side is
                    // always empty.
                    want += m[n];
                } else {
                    want += *q++;
                }
            }
            at = p + m[0].size();
        }
        // Adds what follows the last match. When nothing matched, at is still 0 and the whole text
        // is copied.
        want.append(text, at);
        EXPECT_EQ(qorch::replace_all(re, qorch::Template(c.tmpl), text), want) << c.pattern;
    }
}

TEST(HppReplace, MatchLimitEndsTheRetries)
{
    qorch::Regex re("(a|b)*c");
    re.set_match_limit(3);
    qorch::Error err;
    // The subject does contain a match, but the limit ends the search before it is reached, so the
    // source must come back together with the status and not silently.
    EXPECT_EQ(qorch::replace_all(re, qorch::Template("x"), "ababababc", &err), "ababababc");
    EXPECT_EQ(err.status, qorStsRegExpMatchLimit);
    EXPECT_EQ(qorch::replace_first(re, qorch::Template("x"), "ababababc", &err), "ababababc");
    EXPECT_EQ(err.status, qorStsRegExpMatchLimit);
    // The budget is shared by every match of one call.
    qorch::Regex each("b");
    each.set_match_limit(5);
    EXPECT_EQ(qorch::replace_all(each, qorch::Template("c"), "bbb", &err), "ccc");
    EXPECT_FALSE(err);
    // Three matches fit in a limit of 5, fifty do not. The result is then the whole source and not
    // a text with the first few letters changed.
    EXPECT_EQ(qorch::replace_all(each, qorch::Template("c"), std::string(50, 'b'), &err), std::string(50, 'b'));
    EXPECT_EQ(err.status, qorStsRegExpMatchLimit);
}

// ---- Ownership -----------------------------------------------------------------

static_assert(!std::is_copy_constructible_v<qorch::Regex> && std::is_nothrow_move_constructible_v<qorch::Regex>);
// Each object is the only owner of its native memory, so a copy would release it twice. Moves that
// cannot throw let a vector of these grow without the risk of ending half moved.
static_assert(!std::is_copy_assignable_v<qorch::Regex> && std::is_nothrow_move_assignable_v<qorch::Regex>);
static_assert(!std::is_copy_constructible_v<qorch::Template> && std::is_nothrow_move_constructible_v<qorch::Template>);
static_assert(!std::is_copy_assignable_v<qorch::Template> && std::is_nothrow_move_assignable_v<qorch::Template>);
static_assert(!std::is_copy_constructible_v<qorch::PatternSet> && std::is_nothrow_move_constructible_v<qorch::PatternSet>);
static_assert(!std::is_copy_assignable_v<qorch::PatternSet> && std::is_nothrow_move_assignable_v<qorch::PatternSet>);

TEST(HppOwnership, MovingARegexLeavesTheSourceEmpty)
{
    qorch::Regex a("(b)+");
    // Both addresses are kept to show that a move only hands the pointers over. Native pointers
    // taken before the move therefore stay valid in the new owner.
    QorsRegExp* first = a.native();
    QorsRegExp* global = a.native_global();
    qorch::Regex b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(a.native(), nullptr);
    EXPECT_EQ(a.native_global(), nullptr);
    EXPECT_FALSE(a.search("abb").has_value());
    ASSERT_TRUE(b);
    EXPECT_EQ(b.native(), first);  // the object itself does not move
    EXPECT_EQ(b.native_global(), global);
    EXPECT_EQ((*b.search("abb"))[0], "bb");
    EXPECT_EQ(b.find_all("abxb").size(), 2u);

    qorch::Regex c("z");
    c = std::move(b);  // the old pattern of c is released
    EXPECT_FALSE(b);
    EXPECT_EQ(c.native(), first);
    EXPECT_EQ(c.group_count(), 2);
    // Moving an object onto itself must not release the pattern it is about to take over, so c has
    // to be usable afterwards.
    auto& self = c;
    c = std::move(self);
    EXPECT_TRUE(c);

    // An error moves with the object.
    qorch::Regex bad("a**");
    qorch::Regex moved(std::move(bad));
    EXPECT_EQ(moved.error().status, qorStsRegExpBadQuantifier);
    EXPECT_EQ(moved.error().offset, 2);
    // The source ends up like a default-constructed Regex: no pattern and no error.
    EXPECT_FALSE(bad.error());

    std::vector<qorch::Regex> many;
    for (int i = 0; i < 40; ++i) many.emplace_back("x" + std::to_string(i));  // moved as the vector grows
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(many[static_cast<std::size_t>(i)].matches("ax" + std::to_string(i) + "b").matched);
}

TEST(HppOwnership, AMovedTemplateKeepsItsLiteralItems)
{
    const qorch::Regex re("(b)");
    std::string text = "<lit-$1-eral>";
    qorch::Template a(text);
    // Overwrites the string with the same length, so its buffer stays where it is. A template that
    // still pointed into it would insert # instead of its literals.
    text.assign(text.size(), '#');  // the template keeps its own copy
    QorsRegExpReplace* obj = a.native();
    qorch::Template b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(a.native(), nullptr);
    ASSERT_TRUE(b);
    EXPECT_EQ(b.native(), obj);
    EXPECT_EQ(qorch::replace_all(re, b, "abcb"), "a<lit-b-eral>c<lit-b-eral>");
    qorch::Template c("zz");
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(qorch::replace_first(re, c, "ab"), "a<lit-b-eral>");
    std::vector<qorch::Template> many;
    for (int i = 0; i < 30; ++i) many.emplace_back("[" + std::to_string(i) + "]");
    for (int i = 0; i < 30; ++i) EXPECT_EQ(qorch::replace_all(re, many[static_cast<std::size_t>(i)], "b"), "[" + std::to_string(i) + "]");
    qorch::Error err;
    // A template that was moved from reports the same status as one that was never given a text.
    qorch::replace_all(re, a, "b", &err);
    EXPECT_EQ(err.status, qorStsNullPtr);
}

// ---- Pattern sets ----------------------------------------------------------------

// What one slot's hit should hold: the C-style records of find_all.
std::vector<std::string_view> slotRecords(const qorch::Regex& re, std::string_view s)
{
    // Follows the record order of the C global search: the captures of each match, or the whole
    // match when the pattern has no groups. The lists of a pattern set can thus be compared with
    // find_all directly.
    std::vector<std::string_view> out;
    for (const qorch::Match& m : re.find_all(s)) {
        if (m.size() == 1) out.push_back(m[0]);
        else
            for (std::size_t k = 1; k < m.size(); ++k) out.push_back(m[k]);
    }
    return out;
}

TEST(HppPatternSet, SearchEqualsFindAllPerPattern)
{
    std::string text;
    for (int i = 0; i < 40; ++i) text += "the quick brown fox " + std::to_string(i) + " jumps\n";
    const char* patterns[] = {"\\d+", "(qu)(i)", "o", "(x)?y*", "^\\w", "zzz", "(\\w+) (\\d)", "\\bf", "", "(o)|(u)"};
    std::vector<qorch::Regex> res;
    for (const char* p : patterns) {
        res.emplace_back(p, "m");
        ASSERT_TRUE(res.back()) << p;
    }
    // Fewer slots than threads (searched in turn) and more (in parallel).
    for (std::size_t copies : {1u, 8u}) {
        // Separate compiled objects for each copy, so with 8 copies the set holds 80 slots and no
        // two of them share a regex.
        std::vector<qorch::Regex> own;
        for (std::size_t k = 0; k < copies; ++k)
            for (const char* p : patterns) own.emplace_back(p, "m");
        qorch::PatternSet set(static_cast<Qor32s>(own.size()));
        ASSERT_TRUE(set);
        EXPECT_EQ(set.capacity(), static_cast<Qor32s>(own.size()));
        for (std::size_t k = 0; k < own.size(); ++k) ASSERT_FALSE(set.add(own[k], static_cast<Qor32s>(100 + k)));
        // room is the number of records a slot may start with, not a limit on the result, so 1, 7
        // and 1024 must all give the same lists.
        for (Qor32s room : {1, 7, 1024}) {
            qorch::Error err;
            const auto hits = set.search(text, room, &err);
            EXPECT_FALSE(err);
            ASSERT_EQ(hits.size(), own.size());
            for (std::size_t k = 0; k < hits.size(); ++k) {
                // Hits come in slot order, which for a new set is the order of the add calls. k
                // modulo the number of patterns gives the text of the pattern back for the
                // message.
                EXPECT_EQ(hits[k].id, static_cast<Qor32s>(100 + k));
                EXPECT_EQ(hits[k].status, qorStsOk);
                expectSameRecords(hits[k].records, slotRecords(own[k], text), patterns[k % std::size(patterns)]);
            }
        }
    }
}

TEST(HppPatternSet, SlotsAddRemoveModify)
{
    const qorch::Regex a("a"), b("b"), c("(c)");
    qorch::PatternSet set(2);
    EXPECT_FALSE(set.add(a, 7));
    // Identifiers need not be unique: both slots now carry 7.
    EXPECT_FALSE(set.add(b, 7));
    EXPECT_EQ(set.add(c, 9).status, qorStsFull);
    // The set is still full here, yet the bad identifier is what gets reported, and two lines on
    // so is the missing pattern. Arguments are checked before the room.
    EXPECT_EQ(set.add(c, 0).status, qorStsBadId);
    EXPECT_EQ(set.modify(c, 8).status, qorStsBadIndex);
    EXPECT_EQ(set.add(qorch::Regex(), 3).status, qorStsNullPtr);
    const std::string s = "abcabc";
    auto hits = set.search(s);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].records.size(), 2u);
    EXPECT_EQ(hits[0].records[0].data(), s.data());
    EXPECT_EQ(hits[1].records[0].data(), s.data() + 1);

    // Removes one slot, not all with this identifier: the pattern b stays under 7 and is what the
    // next search finds.
    EXPECT_FALSE(set.remove(7));  // the lower slot first
    hits = set.search(s);
    ASSERT_EQ(hits.size(), 1u);  // a free slot gives no hit
    EXPECT_EQ(hits[0].records[0], "b");
    EXPECT_FALSE(set.add(c, 5));  // fills the freed lower slot
    hits = set.search(s);
    ASSERT_EQ(hits.size(), 2u);
    // The hits follow the slots and not the age of the entries, so the newer entry 5 in the lower
    // slot comes before 7.
    EXPECT_EQ(hits[0].id, 5);
    expectSameRecords(hits[0].records, slotRecords(c, s), "(c)");
    EXPECT_EQ(hits[1].id, 7);

    EXPECT_FALSE(set.modify(a, 5));  // same slot and identifier, another pattern
    hits = set.search(s);
    EXPECT_EQ(hits[0].id, 5);
    EXPECT_EQ(hits[0].records[0].data(), s.data());
    EXPECT_FALSE(set.remove(7));
    EXPECT_FALSE(set.remove(5));
    // An identifier that is valid but not in the set gives a different status from 0, which is not
    // a valid identifier at all.
    EXPECT_EQ(set.remove(5).status, qorStsBadIndex);
    EXPECT_EQ(set.remove(0).status, qorStsBadId);
    EXPECT_TRUE(set.search(s).empty());
}

TEST(HppPatternSet, SlotStatusesAndErrors)
{
    qorch::Regex slow("(a|b)*c"), quick("a");
    // Set before the regex is added. The set's search must respect the limit of each pattern, so
    // only this slot fails.
    slow.set_match_limit(2);
    qorch::PatternSet set(3);
    set.add(slow, 1);
    set.add(quick, 2);
    const auto hits = set.search("ababac");
    // Three slots and two entries: the unused one does not appear among the hits.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].status, qorStsRegExpMatchLimit);  // one failing slot does not stop the others
    EXPECT_TRUE(hits[0].records.empty());
    EXPECT_EQ(hits[1].status, qorStsOk);
    EXPECT_EQ(hits[1].records.size(), 3u);

    qorch::Error err;
    // With room for no records the call as a whole fails, so the error goes through err and there
    // are no hits to carry a status.
    EXPECT_TRUE(set.search("ab", 0, &err).empty());
    EXPECT_EQ(err.status, qorStsSize);
    for (Qor32s capacity : {0, -1}) {
        const qorch::PatternSet bad(capacity);
        EXPECT_FALSE(bad);
        EXPECT_TRUE(bad.error());
        EXPECT_EQ(bad.capacity(), 0);
        EXPECT_TRUE(bad.search("ab", 8, &err).empty());
        EXPECT_TRUE(err);
    }
    const qorch::PatternSet none;
    EXPECT_TRUE(none.search("ab", 8, &err).empty());
    EXPECT_EQ(err.status, qorStsNullPtr);
}

TEST(HppPatternSet, EmptySubjects)
{
    // The three patterns cover the three outcomes on an empty subject: an empty match, a match
    // whose only capture is skipped, and no match. The last still gives a hit, with an empty list.
    const qorch::Regex any("x*"), groups("(y)?"), letter("a");
    qorch::PatternSet set(4);
    set.add(any, 1);
    set.add(groups, 2);
    set.add(letter, 3);
    for (std::string_view s : {kNull8, ""sv}) {
        qorch::Error err;
        const auto hits = set.search(s, 1, &err);
        EXPECT_FALSE(err);
        ASSERT_EQ(hits.size(), 3u);
        EXPECT_EQ(hits[0].id, 1);
        EXPECT_EQ(hits[0].status, qorStsOk);
        ASSERT_EQ(hits[0].records.size(), 1u);
        EXPECT_NE(hits[0].records[0].data(), nullptr);  // an empty match takes part
        EXPECT_EQ(hits[0].records[0].size(), 0u);
        ASSERT_EQ(hits[1].records.size(), 1u);
        EXPECT_EQ(hits[1].records[0].data(), nullptr);  // its capture does not
        EXPECT_TRUE(hits[2].records.empty());
    }
}

TEST(HppPatternSet, ReportsEveryMatchWhateverTheRoom)
{
    const std::string s(500, 'a');
    // The optional last group takes the following a when there is one, so each match of the second
    // pattern covers two units and 500 units make 250 matches.
    const qorch::Regex one("a"), three("(a)(b)?(a)?");
    qorch::PatternSet set(2);
    set.add(one, 1);
    set.add(three, 2);
    // 499, 500 and 501 lie around the exact number of records of the first pattern, where a full
    // array could be mistaken for a cut one or the reverse.
    for (Qor32s room : {1, 2, 3, 499, 500, 501}) {
        const auto hits = set.search(s, room);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].records.size(), 500u) << room;
        EXPECT_EQ(hits[1].records.size(), 750u) << room;  // 250 matches of three captures
        expectSameRecords(hits[1].records, slotRecords(three, s), "(a)(b)?(a)?");
    }
}

TEST(HppPatternSet, MovingLeavesTheSourceEmpty)
{
    const qorch::Regex re("b");
    qorch::PatternSet a(1);
    a.add(re, 4);
    QorsRegExpMulti* raw = a.native();
    qorch::PatternSet b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(a.native(), nullptr);
    EXPECT_EQ(a.capacity(), 0);
    qorch::Error err;
    EXPECT_TRUE(a.search("abc", 8, &err).empty());
    EXPECT_TRUE(err);
    ASSERT_TRUE(b);
    EXPECT_EQ(b.native(), raw);
    EXPECT_EQ(b.capacity(), 1);
    auto hits = b.search("abcb");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].id, 4);
    EXPECT_EQ(hits[0].records.size(), 2u);

    qorch::PatternSet c(3);
    c = std::move(b);
    EXPECT_FALSE(b);
    // The capacity comes with the moved set and the old value 3 is gone. Its one slot is still
    // taken, so the add below has to fail.
    EXPECT_EQ(c.capacity(), 1);
    EXPECT_EQ(c.search("b").size(), 1u);
    EXPECT_EQ(c.add(re, 5).status, qorStsFull);
}

// ---- The sample text ----------------------------------------------------------

std::string sampleText()
{
    // Opened in binary mode so that line ends are not translated and the sizes and offsets are
    // those of the file. If it cannot be opened the result is empty, which the caller's size check
    // catches.
    std::ifstream in(std::string(QORCH_SOURCE_DIR) + "/samples/huckleberry-finn.txt", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(HppSample, WholeTextSearchesAgreeWithTheCInterface)
{
    const std::string text = sampleText();
    ASSERT_GT(text.size(), 100000u);
    const char* patterns[] = {"Huck[a-zA-Z]*", "(\\w+) (\\w+)", "\\n\\r?\\n", "(?i)(t)(h)(e)", "[.!?]\"?\\r?$"};
    std::vector<qorch::Regex> res;
    for (const char* p : patterns) {
        res.emplace_back(p, "m");
        ASSERT_TRUE(res.back()) << p;
        res.back().set_match_limit(0x7FFFFFFF);  // one budget for every match of the text
    }
    qorch::PatternSet set(static_cast<Qor32s>(res.size()));
    // Identifiers start at 1, as 0 is refused by add.
    for (std::size_t k = 0; k < res.size(); ++k) set.add(res[k], static_cast<Qor32s>(k + 1));
    const auto hits = set.search(text, 16);
    ASSERT_EQ(hits.size(), res.size());
    for (std::size_t k = 0; k < res.size(); ++k) {
        const std::vector<std::string_view> records = slotRecords(res[k], text);
        // Two empty lists would compare equal, so a minimum shows that each pattern really finds
        // something in the text.
        EXPECT_GT(records.size(), 50u) << patterns[k];
        expectSameRecords(records, cGlobalRecords(res[k].native_global(), text), patterns[k]);
        expectSameRecords(hits[k].records, records, patterns[k]);
    }
    // One match for each occurrence of the name.
    std::size_t names = 0;
    // p is relative to the shortened view, so at + p is the real place and the next search begins
    // one unit after it.
    for (std::size_t at = 0, p; (p = qorch::find(std::string_view(text).substr(at), "Huck")) != qorch::npos; at += p + 1) ++names;
    EXPECT_EQ(names, 98u);
    EXPECT_EQ(res[0].find_all(text).size(), names);
    // Swapping two words everywhere, checked against the matches.
    const std::string swapped = qorch::replace_all(res[1], qorch::Template("$2 $1"), text);
    // The pattern has exactly one space between its words, so swapping them keeps the length of
    // each match. That is why offsets in the source can be used in the result below.
    EXPECT_EQ(swapped.size(), text.size());
    std::size_t at = 0;
    for (const qorch::Match& m : res[1].find_all(text)) {
        const std::size_t p = m.position(text);
        ASSERT_EQ(std::string_view(swapped).substr(p, m[0].size()), std::string(m[2]) + " " + std::string(m[1]));
        // The text between two matches has to be untouched; at is the end of the match before.
        ASSERT_EQ(std::string_view(swapped).substr(at, p - at), std::string_view(text).substr(at, p - at));
        at = p + m[0].size();
    }
}

// ---- Version -----------------------------------------------------------------------

TEST(HppVersion, TextsAgreeWithTheNumbers)
{
    const QorLibraryVersion& v = qorch::version();
    ASSERT_NE(v.fileName, nullptr);
    ASSERT_NE(v.versionText, nullptr);
    ASSERT_NE(v.buildDate, nullptr);
    std::size_t targetLen = 0;
    while (targetLen < sizeof v.targetCode && v.targetCode[targetLen] != '\0') ++targetLen;
    // targetCode may fill its array without a terminating zero, so the loop above stops at the
    // array's size and the string is built with an explicit length.
    const std::string target(v.targetCode, targetLen);
    const std::string majorMinor = std::to_string(v.major) + "." + std::to_string(v.minor);
    EXPECT_EQ(v.fileName, "qorch" + target + "-" + majorMinor + ".dll");
    const std::string text = v.versionText;
    // Goes up to and including the dot after the build number. The exact sub-build is left open,
    // and only its presence is checked.
    const std::string head = majorMinor + " build " + std::to_string(v.build) + ".";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_GT(text.size(), head.size());  // the sub-build number
    // "Mmm d yyyy" with an English month.
    const std::string date = v.buildDate;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(0, 3)), std::string::npos) << date;
    // The shortest form, "Mmm d yyyy", has ten units, and the fifth from the end is the space
    // before the year. A shorter text gives an empty string here and fails instead of making
    // substr start out of range.
    EXPECT_EQ(date.size() >= 10 ? date.substr(date.size() - 5, 1) : "", " ") << date;
}

} // namespace
