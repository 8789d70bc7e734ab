/*
 * differential_test.cpp - covers src/regexp/driver.cpp and matcher.cpp
 * against PCRE2 as an independent oracle, and the search with shortcuts
 * against the plain walk, on random patterns and subjects; plus an
 * exhaustive small world.
 *
 * The grammar is limited to constructs whose meaning both engines share:
 * literals over a small alphabet, ".", bracket classes, \d \w \s, greedy
 * and lazy quantifiers, capturing and non-capturing groups, alternation
 * inside groups, "^" and "$". The first match and its captures are
 * compared.
 *
 * A second grammar covers UTF-8 text (PCRE2 in UTF mode): multi-unit
 * literals, alone, in runs and under quantifiers, and bracket classes with
 * non-ASCII members and ranges, with and without option i.
 *
 * Places where our rules deliberately differ from PCRE2, left out of the
 * comparison (the plain/shortcut comparison still covers them):
 * - A group iteration that consumes nothing ends the repetition at once,
 *   even when the minimum count is not reached yet; PCRE2 goes on counting
 *   empty iterations. Patterns with a quantified group whose body can match
 *   the empty text are therefore not compared ("(a?){2}", "(a|)*b").
 * - The subject alphabet has no vertical tab: PCRE2's \s includes it, ours
 *   does not.
 * - Case folding follows the one-to-one lower-case mappings of Unicode 5.1;
 *   PCRE2 folds by the case sets of a later Unicode version, where a few
 *   characters have three members ("σ", "ς", "Σ"; "θ", "ϑ", "Θ") or gained
 *   a partner. The UTF-8 alphabets hold only characters whose case class is
 *   the same in both (Latin-1 letters, Cyrillic, "€", ASCII).
 * - "\xHH" is one byte (a unit) in our patterns and a code point in PCRE2's
 *   UTF mode, so the UTF-8 grammar writes non-ASCII characters as UTF-8 or
 *   as "\x{...}".
 * - A pattern is compiled without regard to the subject format: under
 *   format 0 a quantifier after a literal UTF-8 character still repeats the
 *   whole character ("é{2}" needs C3 A9 C3 A9), where PCRE2 without UTF
 *   repeats its last byte; and "[é]" holds the code point E9, which under
 *   format 0 is the byte E9, where PCRE2 without UTF holds the bytes C3 and
 *   A9. Comparisons without UTF keep non-ASCII characters out of patterns.
 */
#include "match_support.h"
#include "pcre2_oracle.h"

#include "regexp/driver.h"
#include "regexp/matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#ifdef QORCH_HAVE_PCRE2
#include <pcre2.h>
#endif

namespace {

/* A random pattern; nullable bodies under a group quantifier are noted. */
struct Gen {
    std::mt19937& rng;
    int groups = 0;
    bool emptyIterable = false;  /* some quantified group can match empty */

    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::string quant()
    {
        static const char* const q[] = {"*", "+", "?", "{2}", "{1,2}", "{0,3}", "{2,}"};
        std::string s = q[pick(7)];
        if (pick(3) == 0)
            s += "?";
        return s;
    }

    /* An atom; *nullable tells whether it can match the empty text. */
    std::string atom(int depth, bool* nullable)
    {
        *nullable = false;
        switch (pick(depth > 2 ? 8 : 10)) {
        case 0: case 1: case 2: return std::string(1, "abc"[pick(3)]);
        case 3: return ".";
        case 4: {
            static const char* const cls[] = {"[ab]", "[^a]", "[a-c]", "[^\\d]", "[b1 ]", "[\\w]", "[^ab\\n]"};
            return cls[pick(7)];
        }
        case 5: {
            static const char* const esc[] = {"\\d", "\\w", "\\s", "\\D", "\\W", "\\S"};
            return esc[pick(6)];
        }
        case 6: return pick(2) ? "^" : "$";
        case 7: return std::string(1, "ab1"[pick(3)]);
        default: {
            const bool capture = pick(3) != 0;
            if (capture)
                ++groups;
            bool bodyNullable = false;
            std::string body = alternation(depth + 1, &bodyNullable);
            *nullable = bodyNullable;
            return (capture ? "(" : "(?:") + body + ")";
        }
        }
    }

    std::string piece(int depth, bool* nullable)
    {
        bool atomNullable = false;
        const bool isGroupSoon = true;
        (void)isGroupSoon;
        std::string a = atom(depth, &atomNullable);
        *nullable = atomNullable;
        if (a != "^" && a != "$" && pick(3) == 0) {
            const std::string q = quant();
            if (a[0] == '(' && atomNullable)
                emptyIterable = true;
            if (q[0] == '*' || q[0] == '?' || q.rfind("{0", 0) == 0)
                *nullable = true;
            a += q;
        }
        if (a == "^" || a == "$")
            *nullable = true;
        return a;
    }

    std::string sequence(int depth, bool* nullable)
    {
        const int n = 1 + pick(3);
        std::string s;
        *nullable = true;
        for (int i = 0; i < n; ++i) {
            bool pn = false;
            s += piece(depth, &pn);
            *nullable = *nullable && pn;
        }
        return s;
    }

    std::string alternation(int depth, bool* nullable)
    {
        std::string s = sequence(depth, nullable);
        while (pick(3) == 0) {
            bool n2 = false;
            s += "|" + sequence(depth, &n2);
            *nullable = *nullable || n2;
        }
        return s;
    }

    std::string pattern()
    {
        bool nullable = false;
        /* Alternation at the top level lives inside a group of its own. */
        return sequence(0, &nullable);
    }
};

std::string randomSubject(std::mt19937& rng)
{
    static const char alphabet[] = "aabbc1 \n";
    const int n = static_cast<int>(rng() % 9);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += alphabet[rng() % 8];
    return s;
}

#ifdef QORCH_HAVE_PCRE2
/* PCRE2's first match as our record text ("ok N rec...", "ok 0"). */
std::string pcre2First(const std::string& pattern, const std::string& subject, int groupCount, bool* ok)
{
    return qortest::pcre2FirstMatch(pattern, subject, groupCount, 0, ok);
}
#endif

TEST(Differential, RandomPatterns_AgreeWithPcre2AndWithThePlainWalk)
{
#ifndef QORCH_HAVE_PCRE2
    GTEST_SKIP() << "PCRE2 is not available: the comparison with PCRE2 is skipped";
#else
    std::mt19937 rng(20261222);
    int compared = 0, excluded = 0;
    for (int round = 0; round < 4000; ++round) {
        Gen g{rng};
        const std::string pattern = g.pattern();
        auto cp = qortest::compilePattern(pattern, "");
        ASSERT_EQ(cp->status, qorStsOk) << pattern;
        qorsRegExpSetMatchLimit(1000000, cp->re);
        const int groupCount = g.groups + 1;
        for (int k = 0; k < 6; ++k) {
            const std::string subject = randomSubject(rng);
            const auto plain = qortest::runFind(cp->re, subject, groupCount, true);
            const auto fast = qortest::runFind(cp->re, subject, groupCount, false);
            ASSERT_EQ(fast.text(), plain.text()) << "pattern " << pattern << " subject \"" << subject << "\"";
            if (g.emptyIterable) {
                ++excluded;
                continue;
            }
            bool ok = false;
            const std::string theirs = pcre2First(pattern, subject, groupCount, &ok);
            ASSERT_TRUE(ok) << pattern;
            ASSERT_EQ(plain.text(), theirs) << "pattern " << pattern << " subject \"" << subject << "\"";
            ++compared;
        }
    }
    EXPECT_GT(compared, excluded);
#endif
}

TEST(Differential, GlobalSearch_ShortcutsAgreeWithThePlainWalk)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        Gen g{rng};
        const std::string pattern = g.pattern();
        for (const char* opts : {"g", "gi", "gm", "gs"}) {
            auto cp = qortest::compilePattern(pattern, opts);
            ASSERT_EQ(cp->status, qorStsOk) << pattern;
            for (int format : {0, 1}) {
                qorsRegExpSetFormat(format, cp->re);
                std::string subject = randomSubject(rng) + randomSubject(rng);
                if (format == 1 && rng() % 2)
                    subject += "\xC3\xA9" "a\xE2\x88\x9E";
                const auto plain = qortest::runFind(cp->re, subject, 12, true);
                const auto fast = qortest::runFind(cp->re, subject, 12, false);
                ASSERT_EQ(fast.text(), plain.text())
                    << "pattern " << pattern << " /" << opts << " format " << format << " subject \"" << subject << "\"";
            }
        }
    }
}

/* Every pattern of up to three atoms and two operators over a few atoms, on
 * every subject of up to five characters over "ab". */
TEST(Differential, ExhaustiveSmallWorld_AgreesWithPcre2)
{
#ifndef QORCH_HAVE_PCRE2
    GTEST_SKIP() << "PCRE2 is not available: the exhaustive comparison is skipped";
#else
    const std::vector<std::string> atoms = {"a", "b", ".", "[ab]", "(a)", "(?:ab)"};
    const std::vector<std::string> ops = {"", "*", "+", "?", "*?", "+?", "??", "{2}"};
    std::vector<std::string> patterns;
    for (const auto& a1 : atoms)
        for (const auto& o1 : ops)
            for (const auto& a2 : atoms)
                for (const auto& o2 : ops) {
                    patterns.push_back(a1 + o1 + a2 + o2);
                    patterns.push_back("(" + a1 + o1 + "|" + a2 + o2 + ")");
                }
    for (const auto& a1 : atoms)
        for (const auto& a2 : atoms)
            for (const auto& a3 : atoms)
                patterns.push_back(a1 + a2 + "*" + a3);
    std::vector<std::string> subjects = {""};
    for (size_t len = 1, first = 0; len <= 5; ++len) {
        const size_t end = subjects.size();
        for (size_t i = first; i < end; ++i)
            for (char ch : {'a', 'b'})
                subjects.push_back(subjects[i] + ch);
        first = end;
    }
    for (const auto& p : patterns) {
        auto cp = qortest::compilePattern(p, "");
        ASSERT_EQ(cp->status, qorStsOk) << p;
        int groups = 1;
        for (size_t i = 0; i + 1 < p.size(); ++i)
            if (p[i] == '(' && p[i + 1] != '?')
                ++groups;
        for (const auto& s : subjects) {
            bool ok = false;
            const std::string theirs = pcre2First(p, s, groups, &ok);
            ASSERT_TRUE(ok);
            ASSERT_EQ(qortest::runFind(cp->re, s, groups, true).text(), theirs) << p << " on \"" << s << "\"";
            ASSERT_EQ(qortest::runFind(cp->re, s, groups, false).text(), theirs) << p << " on \"" << s << "\"";
        }
    }
#endif
}

#ifdef QORCH_HAVE_PCRE2
/* PCRE2's first match in UTF mode, with option i when caseless. */
std::string pcre2FirstUtf(const std::string& pattern, const std::string& subject, int groupCount, bool caseless,
                          bool* ok)
{
    return qortest::pcre2FirstMatch(pattern, subject, groupCount, PCRE2_UTF | (caseless ? PCRE2_CASELESS : 0), ok);
}
#endif

/* Characters of the UTF-8 grammar and its subjects: ASCII, Latin-1 and
 * Cyrillic letters in both cases, and a three-unit symbol. */
const char* const kUtf8Chars[] = {"a", "A", "b", "\xC3\xA9", "\xC3\x89", "\xC3\xA0", "\xD0\xB6", "\xD0\x96",
                                  "\xD1\x8F", "\xD0\xAF", "\xE2\x82\xAC", "1", " "};
constexpr int kUtf8CharCount = sizeof kUtf8Chars / sizeof kUtf8Chars[0];

/* Random patterns over UTF-8 text: multi-unit literals alone and in runs,
 * under every quantifier; classes with non-ASCII members and ranges
 * (Latin-1, Cyrillic upper and lower case, negated); ".", "\w", groups. */
struct Utf8Gen {
    std::mt19937& rng;
    int groups = 0;
    bool emptyIterable = false;

    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::string atom(int depth, bool* nullable)
    {
        *nullable = false;
        switch (pick(depth > 1 ? 7 : 8)) {
        case 0: case 1: case 2: return kUtf8Chars[pick(kUtf8CharCount - 1)];
        case 3: {
            /* A run ending in a multi-unit character. */
            return std::string(kUtf8Chars[pick(3)]) + kUtf8Chars[3 + pick(8)];
        }
        case 4: {
            static const char* const cls[] = {
                "[\xC3\xA0-\xC3\xBE]", "[\xC3\x80-\xC3\x9E]", "[\\x{410}-\\x{42F}]", "[\\x{430}-\\x{44F}]",
                "[^\\x{430}-\\x{44F}]", "[\\x{400}-\\x{4FF}]", "[\xC3\xA9]", "[\xC3\x89\xD0\xB6]", "[a\xC3\xA9-\xC3\xAB]",
                "[^\xC3\xA9]", "[\\x{E9}\\x{416}]", "[\xE2\x82\xAC\\w]"};
            return cls[pick(12)];
        }
        case 5: return ".";
        case 6: return pick(2) ? "\\w" : "\\W";
        default: {
            const bool capture = pick(2) != 0;
            if (capture)
                ++groups;
            bool bodyNullable = false;
            std::string body = sequence(depth + 1, &bodyNullable);
            if (pick(3) == 0) {
                bool n2 = false;
                body += "|" + sequence(depth + 1, &n2);
                bodyNullable = bodyNullable || n2;
            }
            *nullable = bodyNullable;
            return (capture ? "(" : "(?:") + body + ")";
        }
        }
    }

    std::string sequence(int depth, bool* nullable)
    {
        static const char* const q[] = {"*", "+", "?", "{2}", "{1,2}", "{0,3}", "{0}", "*?", "+?", "??", "{1,2}?"};
        const int n = 1 + pick(3);
        std::string s;
        *nullable = true;
        for (int i = 0; i < n; ++i) {
            bool an = false;
            std::string a = atom(depth, &an);
            if (pick(2) == 0) {
                const std::string quant = q[pick(11)];
                if (a[0] == '(' && an)
                    emptyIterable = true;
                if (quant[0] == '*' || quant[0] == '?' || quant.rfind("{0", 0) == 0)
                    an = true;
                a += quant;
            }
            *nullable = *nullable && an;
            s += a;
        }
        return s;
    }
};

[[maybe_unused]] std::string randomUtf8Subject(std::mt19937& rng)
{
    const int n = static_cast<int>(rng() % 8);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += kUtf8Chars[rng() % kUtf8CharCount];
    return s;
}

TEST(Differential, Utf8LiteralsAndCaseFolding_AgreeWithPcre2AndWithThePlainWalk)
{
#ifndef QORCH_HAVE_PCRE2
    GTEST_SKIP() << "PCRE2 is not available: the comparison with PCRE2 is skipped";
#else
    std::mt19937 rng(20261224);
    int compared = 0, excluded = 0;
    for (int round = 0; round < 3000; ++round) {
        Utf8Gen g{rng};
        bool nullable = false;
        const std::string pattern = g.sequence(0, &nullable);
        for (const bool caseless : {false, true}) {
            auto cp = qortest::compilePattern(pattern, caseless ? "i" : "");
            ASSERT_EQ(cp->status, qorStsOk) << pattern;
            qorsRegExpSetMatchLimit(1000000, cp->re);
            const int groupCount = g.groups + 1;
            for (int k = 0; k < 4; ++k) {
                const std::string subject = randomUtf8Subject(rng);
                const auto plain = qortest::runFind(cp->re, subject, groupCount, true);
                const auto fast = qortest::runFind(cp->re, subject, groupCount, false);
                ASSERT_EQ(fast.text(), plain.text()) << "pattern " << pattern << (caseless ? " /i" : "") << " subject \""
                                                     << subject << "\"";
                if (g.emptyIterable) {
                    ++excluded;
                    continue;
                }
                bool ok = false;
                const std::string theirs = pcre2FirstUtf(pattern, subject, groupCount, caseless, &ok);
                ASSERT_TRUE(ok) << pattern;
                ASSERT_EQ(plain.text(), theirs) << "pattern " << pattern << (caseless ? " /i" : "") << " subject \""
                                                << subject << "\"";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, excluded);
#endif
}

} // namespace
