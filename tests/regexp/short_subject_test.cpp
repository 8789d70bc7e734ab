/*
 * short_subject_test.cpp - covers the driver on short subjects, the way
 * programs call it: every line of a real text (Tom Sawyer, in bench/data)
 * is one subject. For each of the benchmark patterns and a few more, the
 * search of the line in a buffer of its own (ending at a guard page) must
 * give the records of the search of the same line as a piece of the whole
 * text, and those of the plain walk.
 */
#include "match_support.h"

#include "regexp/driver.h"
#include "regexp/matcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* The records of a search of text[from, from + len), as the test helpers
 * print them (offsets from `from`). */
std::string searchPiece(QorsRegExp* re, const std::string& text, size_t from, size_t len, Qor32s capacity)
{
    std::vector<QorsRegExpMatch> recs(static_cast<size_t>(capacity));
    Qor32s n = capacity;
    const Qor8u* base = reinterpret_cast<const Qor8u*>(text.data()) + from;
    const QorStatus st = ownRegExpFind_8u(base, static_cast<Qor32s>(len), re, recs.data(), &n, 0);
    std::string out = qortest::statusName(st) + " " + std::to_string(n);
    for (Qor32s i = 0; st == qorStsOk && i < n; ++i) {
        const QorsRegExpMatch& m = recs[static_cast<size_t>(i)];
        if (m.length < 0)
            out += " -";
        else
            out += " " + std::to_string(m.start - base) + "+" + std::to_string(m.length);
    }
    return out;
}

TEST(ShortSubjects, EveryLineOfARealText_AgreesWithThePieceOfTheWholeTextAndThePlainWalk)
{
    const std::string text = readText(std::string(QORCH_SOURCE_DIR) + "/bench/data/twain-tom-sawyer.txt");
    ASSERT_GT(text.size(), 100000u);
    struct Line {
        size_t from, len;
    };
    std::vector<Line> lines;
    for (size_t a = 0; a < text.size();) {
        size_t b = text.find('\n', a);
        if (b == std::string::npos)
            b = text.size();
        size_t e = b;
        if (e > a && text[e - 1] == '\r')
            --e;
        if (e > a)
            lines.push_back({a, e - a});
        a = b + 1;
    }
    const char* const patterns[] = {
        "Twain", "(?i)Twain", "[a-z]shing", "Huck[a-zA-Z]+|Saw[a-zA-Z]+", "\\b\\w+nn\\b", "[a-q][^u-z]{13}x",
        "Tom|Sawyer|Huckleberry|Finn", "(?i)Tom|Sawyer|Huckleberry|Finn", ".{0,2}(Tom|Sawyer|Huckleberry|Finn)",
        ".{2,4}(Tom|Sawyer|Huckleberry|Finn)", "Tom.{10,25}river|river.{10,25}Tom", "[a-zA-Z]+ing",
        "\\s[a-zA-Z]{0,12}ing\\s", "([A-Za-z]awyer|[A-Za-z]inn)\\s", "[\"'][^\"']{0,30}[?!\\.][\"']",
        "\\x{221E}|\\x{2713}", "\\p{Sm}",
        /* More of the plan's shortcuts: line starts, a lead item, pairs, an empty match. */
        "^[A-Z]", "(?m)^\\s*\"", "\\w+ed\\b", "(?i)the\\s+\\w+", "x*",
    };
    size_t matched = 0;
    for (const char* pattern : patterns) {
        for (const char* opts : {"", "g"}) {
            auto cp = qortest::compilePattern(pattern, opts);
            ASSERT_EQ(cp->status, qorStsOk) << pattern;
            qorsRegExpSetMatchLimit(0x7FFFFFFF, cp->re);
            for (const Line& l : lines) {
                const std::string line = text.substr(l.from, l.len);
                const auto own = qortest::runFind(cp->re, line, 8, false);
                ASSERT_EQ(own.text(), searchPiece(cp->re, text, l.from, l.len, 8))
                    << "pattern " << pattern << " /" << opts << " line \"" << line << "\"";
                const auto plain = qortest::runFind(cp->re, line, 8, true);
                ASSERT_EQ(own.text(), plain.text()) << "pattern " << pattern << " /" << opts << " line \"" << line << "\"";
                matched += own.count > 0;
            }
        }
    }
    EXPECT_GT(matched, lines.size());
}

} // namespace
