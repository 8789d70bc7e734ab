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
 * Places where our rules deliberately differ from PCRE2, left out of the
 * comparison (the plain/shortcut comparison still covers them):
 * - A group iteration that consumes nothing ends the repetition at once,
 *   even when the minimum count is not reached yet; PCRE2 goes on counting
 *   empty iterations. Patterns with a quantified group whose body can match
 *   the empty text are therefore not compared ("(a?){2}", "(a|)*b").
 * - The subject alphabet has no vertical tab: PCRE2's \s includes it, ours
 *   does not.
 * - The compiler merges a "." or class escape that directly follows the
 *   same one (alone or quantified) into one greedy repetition, so "..*?"
 *   and ".*?." repeat greedily; patterns with such a pair and a lazy
 *   quantifier are not compared (mergedLazy).
 */
#include "match_support.h"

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

/* Length of the "." or class escape at i, or 0. */
size_t mergeableAt(const std::string& p, size_t i)
{
    if (p[i] == '.' && (i == 0 || p[i - 1] != '\\'))
        return 1;
    if (p[i] == '\\' && i + 1 < p.size() && std::string("dDsSwW").find(p[i + 1]) != std::string::npos &&
        (i == 0 || p[i - 1] != '['))
        return 2;
    return 0;
}

/* True when the pattern has a lazy quantifier and a pair of equal "." or
 * class escapes, the second directly after the first or its quantifier. */
bool mergedLazy(const std::string& p)
{
    bool lazy = false;
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] == '?' && std::string("*+?}").find(p[i - 1]) != std::string::npos)
            lazy = true;
    if (!lazy)
        return false;
    int depth = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '[')
            ++depth;
        else if (p[i] == ']')
            depth = 0;
        if (depth)
            continue;
        const size_t n = mergeableAt(p, i);
        if (!n)
            continue;
        size_t j = i + n;
        while (j < p.size() && std::string("*+?{},0123456789").find(p[j]) != std::string::npos && p[j] != '\\')
            ++j;
        if (j < p.size() && mergeableAt(p, j) == n && p.compare(i, n, p, j, n) == 0)
            return true;
    }
    return false;
}

#ifdef QORCH_HAVE_PCRE2
/* PCRE2's first match as our record text ("ok N rec...", "ok 0"). */
std::string pcre2First(const std::string& pattern, const std::string& subject, int groupCount, bool* ok)
{
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), PCRE2_ZERO_TERMINATED, 0, &err,
                                     &off, nullptr);
    *ok = code != nullptr;
    if (!code)
        return "";
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
    std::string out;
    if (rc == PCRE2_ERROR_NOMATCH) {
        out = "ok 0";
    } else if (rc < 0) {
        *ok = false;
    } else {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        out = "ok " + std::to_string(groupCount);
        for (int i = 0; i < groupCount; ++i) {
            if (i >= rc || ov[2 * i] == PCRE2_UNSET)
                out += " -";
            else
                out += " " + std::to_string(ov[2 * i]) + "+" + std::to_string(ov[2 * i + 1] - ov[2 * i]);
        }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    return out;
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
            if (g.emptyIterable || mergedLazy(pattern)) {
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
            if (mergedLazy(p)) {
                ASSERT_EQ(qortest::runFind(cp->re, s, groups, true).text(), qortest::runFind(cp->re, s, groups, false).text());
                continue;
            }
            bool ok = false;
            const std::string theirs = pcre2First(p, s, groups, &ok);
            ASSERT_TRUE(ok);
            ASSERT_EQ(qortest::runFind(cp->re, s, groups, true).text(), theirs) << p << " on \"" << s << "\"";
            ASSERT_EQ(qortest::runFind(cp->re, s, groups, false).text(), theirs) << p << " on \"" << s << "\"";
        }
    }
#endif
}

} // namespace
