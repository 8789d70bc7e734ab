/*
 * differential_matcher_test.cpp - covers the matcher (src/regexp/matcher.cpp)
 * against PCRE2 where the plain grammar of differential_test.cpp does not
 * reach: lookbehind on UTF-8 subjects, captures inside lookarounds and
 * once-only groups, back references under case folding on UTF-8 text, and
 * the byte format (format 0) against PCRE2 without UTF. The first match
 * and every capture are compared, and the search with shortcuts against
 * the plain walk.
 *
 * Differences that the design intends, kept out of the comparison:
 * - "\xHH" is one byte, not the character U+00HH: the generators write
 *   non-ASCII characters as UTF-8 text or as "\x{...}".
 * - A group iteration that consumes nothing ends the repetition at once;
 *   PCRE2 goes on counting empty iterations. No generated group body under
 *   a quantifier can match the empty text.
 * - A quantifier after a lookaround is dropped by the compiler; PCRE2 reads
 *   it as "at most once". Lookarounds are never quantified here.
 * - Case folding of a back reference uses the one-to-one table of
 *   code-point items; PCRE2 also joins characters with several case
 *   partners (final sigma, the Kelvin sign, long s). The folded alphabet
 *   holds only characters with exactly one partner.
 * - \s leaves out the vertical tab: no subject holds one.
 * - The compiler merges an item that directly follows the same item into
 *   one greedy repetition ("\W\W*?"): no generated lazy quantifier follows
 *   a copy of its own item.
 * - Non-ASCII literals fold under i only when written as "\x{...}": the
 *   folded patterns write them so.
 * - The compiler weighs a literal character of a lookbehind body by its
 *   bytes when it checks that the alternatives share one width, so it may
 *   refuse a body whose alternatives have the same number of characters;
 *   such patterns are counted and not compared.
 */
#include "match_support.h"
#include "pcre2_oracle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#ifdef QORCH_HAVE_PCRE2
#include <pcre2.h>
#endif

namespace {

/* PCRE2's compile options (without PCRE2 only the shortcuts are compared). */
#ifdef QORCH_HAVE_PCRE2
constexpr uint32_t kUtf = PCRE2_UTF;
constexpr uint32_t kCaseless = PCRE2_CASELESS;
#else
constexpr uint32_t kUtf = 0;
constexpr uint32_t kCaseless = 0;
#endif

#ifdef QORCH_HAVE_PCRE2
/* PCRE2's first match as our record text ("ok N rec...", "ok 0"). */
std::string pcre2Match(const std::string& pattern, const std::string& subject, int groupCount, uint32_t options,
                       bool* ok)
{
    /* (PCRE2's start-of-match optimisation passes over positions where a
     * lookbehind inside a lookahead holds: "(?=(?<=a)b)(?>(a)|b)??b" on "ab"
     * finds nothing with it and [1,1] without it. It is off.) */
    return qortest::pcre2FirstMatch(pattern, subject, groupCount, options | PCRE2_NO_START_OPTIMIZE, ok);
}
#endif

int pick(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

std::string subjectOf(std::mt19937& rng, const std::vector<std::string>& alphabet, int maxChars)
{
    const int n = pick(rng, maxChars + 1);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += alphabet[static_cast<size_t>(pick(rng, static_cast<int>(alphabet.size())))];
    return s;
}

struct Generated {
    std::string pattern;
    int groups = 0;
};

/* Compares one pattern on the subjects with PCRE2 (options as given) and
 * the shortcuts with the plain walk. With refused set, a pattern that does
 * not compile with qorStsRegExpBadSyntax is counted there and passed over. */
void compare(const Generated& g, const std::string& ourOptions, Qor32s format, uint32_t pcreOptions,
             const std::vector<std::string>& subjects, int* compared, int* refused = nullptr)
{
    auto cp = qortest::compilePattern(g.pattern, ourOptions);
    if (refused && cp->status == qorStsRegExpBadSyntax) {
        ++*refused;
        return;
    }
    ASSERT_EQ(cp->status, qorStsOk) << g.pattern;
    qorsRegExpSetMatchLimit(1000000, cp->re);
    qorsRegExpSetFormat(format, cp->re);
    const int groupCount = g.groups + 1;
    for (const std::string& subject : subjects) {
        const auto plain = qortest::runFind(cp->re, subject, groupCount, true);
        const auto fast = qortest::runFind(cp->re, subject, groupCount, false);
        ASSERT_EQ(fast.text(), plain.text()) << "pattern " << g.pattern << " subject \"" << subject << "\"";
#ifdef QORCH_HAVE_PCRE2
        bool ok = false;
        const std::string theirs = pcre2Match(g.pattern, subject, groupCount, pcreOptions, &ok);
        ASSERT_TRUE(ok) << g.pattern << " on \"" << subject << "\"";
        ASSERT_EQ(plain.text(), theirs) << "pattern " << g.pattern << " /" << ourOptions << " format " << format
                                        << " subject \"" << subject << "\"";
        ++*compared;
#else
        (void)pcreOptions;
        (void)compared;
#endif
    }
}

/* Lookbehind of fixed width on UTF-8 text: one- to four-unit characters,
 * assertions near the subject start with fewer characters than the width. */
Generated lookbehindPattern(std::mt19937& rng)
{
    static const char* const unit[] = {"a", "é", "€", ".", "[^a]", "\\x{e9}", "[a\\x{e9}]", "\\w", "\\W", "😀", "\\p{L}"};
    auto body = [&](int width) {
        std::string s;
        for (int i = 0; i < width; ++i)
            s += unit[pick(rng, 11)];
        return s;
    };
    Generated g;
    const int parts = 1 + pick(rng, 2);
    for (int k = 0; k < parts; ++k) {
        const int width = 1 + pick(rng, 3);
        std::string alt = body(width);
        if (pick(rng, 3) == 0)
            alt += "|" + body(width);
        if (pick(rng, 4) == 0) {
            alt = "(" + alt + ")";
            ++g.groups;
        }
        g.pattern += (pick(rng, 2) ? "(?<=" : "(?<!") + alt + ")";
        static const char* const after[] = {"x", ".", "", "a", "\\x{e9}?x", "[^x]"};
        g.pattern += after[pick(rng, 6)];
    }
    return g;
}

TEST(DifferentialMatcher, LookbehindOnUtf8Text_AgreesWithPcre2)
{
    std::mt19937 rng(15001);
    const std::vector<std::string> alphabet = {"a", "x", "é", "€", "😀", "b", "\xC3\x89"};
    int compared = 0;
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        const Generated g = lookbehindPattern(rng);
        std::vector<std::string> subjects;
        for (int k = 0; k < 6; ++k)
            subjects.push_back(subjectOf(rng, alphabet, 6));
        compare(g, "", 1, kUtf, subjects, &compared, &refused);
        if (HasFatalFailure())
            return;
    }
    EXPECT_LT(refused, 500);
#ifdef QORCH_HAVE_PCRE2
    EXPECT_GT(compared, 5000);
#endif
}

/* Captures inside lookarounds, once-only groups and given-up alternatives. */
struct CaptureGen {
    std::mt19937& rng;
    int groups = 0;

    std::string atom(int depth)
    {
        switch (pick(rng, depth > 2 ? 5 : 11)) {
        case 0: case 1: return std::string(1, "abc"[pick(rng, 3)]);
        case 2: return ".";
        case 3: return "[ab]";
        case 4: return pick(rng, 2) ? "^" : "$";
        case 5: case 6: {
            ++groups;
            return "(" + alternation(depth + 1) + ")";
        }
        case 7: {
            static const char* const open[] = {"(?=", "(?!"};
            return open[pick(rng, 2)] + alternation(depth + 1) + ")";
        }
        case 8: {
            /* Lookbehind bodies of one fixed width. */
            static const char* const body[] = {"a", "(a)", "(b)|a", "(.)", "ab", "(a|b)", "(?:(a)|b)"};
            const char* b = body[pick(rng, 7)];
            for (const char* q = b; *q; ++q)
                if (*q == '(' && q[1] != '?')
                    ++groups;
            return std::string(pick(rng, 2) ? "(?<=" : "(?<!") + b + ")";
        }
        case 9: return "(?>" + alternation(depth + 1) + ")";
        default: return "(?:" + alternation(depth + 1) + ")";
        }
    }

    /* Quantifiers only on atoms that consume at least one unit in every
     * way they match: plain letters, classes and groups of such. */
    std::string piece(int depth)
    {
        if (pick(rng, 4) == 0) {
            static const char* const q[] = {"*", "+", "?", "{2}", "{1,2}", "*?", "+?", "??"};
            std::string a;
            switch (pick(rng, 4)) {
            case 0: a = std::string(1, "ab"[pick(rng, 2)]); break;
            case 1: a = "[ab]"; break;
            case 2: ++groups; a = "(" + std::string(1, "ab"[pick(rng, 2)]) + (pick(rng, 2) ? "|c)" : ")"); break;
            default: a = pick(rng, 2) ? "(?>(a)|b)" : "(?:(?=(a))a|b)"; ++groups; break;
            }
            return a + q[pick(rng, 8)];
        }
        return atom(depth);
    }

    std::string sequence(int depth)
    {
        std::string s;
        const int n = 1 + pick(rng, 3);
        for (int i = 0; i < n; ++i)
            s += piece(depth);
        return s;
    }

    std::string alternation(int depth)
    {
        std::string s = sequence(depth);
        while (pick(rng, 3) == 0)
            s += "|" + sequence(depth);
        return s;
    }
};

TEST(DifferentialMatcher, CapturesInLookaroundsAndOnceOnlyGroups_AgreeWithPcre2)
{
    std::mt19937 rng(15004);
    const std::vector<std::string> alphabet = {"a", "a", "b", "c", "x"};
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        CaptureGen cg{rng};
        Generated g;
        g.pattern = cg.alternation(0);
        g.groups = cg.groups;
        std::vector<std::string> subjects;
        for (int k = 0; k < 5; ++k)
            subjects.push_back(subjectOf(rng, alphabet, 6));
        compare(g, "", 1, 0, subjects, &compared);
        if (HasFatalFailure())
            return;
    }
#ifdef QORCH_HAVE_PCRE2
    EXPECT_GT(compared, 10000);
#endif
}

/* Format 0: every byte one character, against PCRE2 without UTF, on
 * subjects full of bytes of UTF-8 sequences and stray continuation units. */
Generated bytePattern(std::mt19937& rng)
{
    static const char* const atoms[] = {".", "\\W", "\\D", "\\S", "[^a]", "a", "\\w", "\\C", "[^\\x{80}]", "\\x{c3}",
                                        "(.)", "(\\W)", "(?:..)", "\\1"};
    Generated g;
    const int n = 1 + pick(rng, 4);
    if (pick(rng, 2))
        g.pattern += "^";
    std::string previous;
    bool previousLazy = false;
    for (int i = 0; i < n; ++i) {
        std::string a = atoms[pick(rng, 14)];
        if (a == "\\1" && g.groups == 0)
            a = ".";
        if (a == previous && previousLazy)
            a = "b";  /* (no copy of an item right after its lazy repetition) */
        if (a[0] == '(' && a[1] != '?')
            ++g.groups;
        const std::string item = a;
        bool lazy = false;
        if (a != "\\1" && pick(rng, 3) == 0) {
            static const char* const q[] = {"*", "+", "?", "{2}", "{1,3}", "*?", "+?"};
            /* (No lazy quantifier after a copy of the same item.) */
            const int k = pick(rng, item == previous ? 5 : 7);
            lazy = k >= 5;
            a += q[k];
        }
        previous = item;
        previousLazy = lazy;
        g.pattern += a;
    }
    if (pick(rng, 2))
        g.pattern += "$";
    return g;
}

TEST(DifferentialMatcher, ByteFormat_AgreesWithPcre2WithoutUtf)
{
    std::mt19937 rng(15006);
    const std::vector<std::string> alphabet = {"a", "b", "\xC3", "\xA9", "\xE2", "\x82", "\xAC", "\xDF", "\xFF", " "};
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        const Generated g = bytePattern(rng);
        std::vector<std::string> subjects;
        for (int k = 0; k < 6; ++k)
            subjects.push_back(subjectOf(rng, alphabet, 7));
        compare(g, "", 0, 0, subjects, &compared);
        if (HasFatalFailure())
            return;
    }
#ifdef QORCH_HAVE_PCRE2
    EXPECT_GT(compared, 10000);
#endif
}

/* Back references under case folding on UTF-8 text: characters with one
 * case partner each, in both cases, and ASCII letters. */
TEST(DifferentialMatcher, FoldedBackReferencesOnUtf8Text_AgreeWithPcre2)
{
    std::mt19937 rng(15009);
    const std::vector<std::string> alphabet = {"a", "A", "é", "É", "Ċ", "ċ", "ж", "Ж", "b"};
    static const char* const patterns[] = {"(.)\\1",        "(..)\\1",        "(.+)\\1",       "(.)\\1+",
                                           "(.)\\1*?$",     "(?:(.)\\1)+",    "(\\w)\\1",      "(.)(.)\\2\\1",
                                           "(.)\\1{2}",     "^(.*)\\1$",      "(\\p{L})x?\\1", "(a|\\x{e9})\\1"};
    int compared = 0;
    for (const char* p : patterns) {
        Generated g;
        g.pattern = p;
        for (const char* q = p; *q; ++q)
            if (*q == '(' && q[1] != '?')
                ++g.groups;
        std::vector<std::string> subjects;
        for (int k = 0; k < 300; ++k)
            subjects.push_back(subjectOf(rng, alphabet, 6));
        compare(g, "i", 1, kUtf | kCaseless, subjects, &compared);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
