/*
 * match_cases_test.cpp - the table-driven matching cases of
 * the files tests/regexp/data/match/NAME.txt, run through ownRegExpFind_8u (driver.cpp,
 * matcher.cpp, char_tests.cpp) end to end from qorsRegExpInit.
 *
 * File format: cases separated by blank lines; each line "key: value".
 *   name:     unique case name
 *   pattern:  the pattern, taken as written (no escapes)
 *   pattern~: the pattern with the subject escapes
 *   options:  option letters (may be empty)
 *   format:   0 or 1 (default 1)
 *   limit:    match limit (default 10000)
 *   subject:  the subject with escapes \n \r \t \v \f \0 \\ \xHH
 *   repeat:   N - the subject is repeated N times
 *   capacity: records (default 10)
 *   whole:    1 - the internal entry with wholeMatch
 *   modes:    plain - run only without shortcuts (limit-sensitive cases)
 *   expect:   "ok COUNT REC..." with REC = offset+length or "-", or "limit"
 *             (then the records written so far)
 * Every case runs twice, without and with the shortcuts, and both must give
 * the expected result; for cases that succeed, the smallest match limit
 * under which the plain walk succeeds is found, one less must give
 * qorStsRegExpMatchLimit, and the shortcuts must succeed under it as well.
 */
#include "match_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

struct MatchCase {
    std::string file;
    int line = 0;
    std::map<std::string, std::string> f;
    std::string get(const std::string& k, const std::string& def = "") const
    {
        auto it = f.find(k);
        return it == f.end() ? def : it->second;
    }
};

std::vector<MatchCase> loadCases()
{
    std::vector<MatchCase> out;
    const std::filesystem::path dir = std::filesystem::path(QORCH_TEST_DATA_DIR) / "regexp" / "data" / "match";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".txt")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        std::ifstream in(p, std::ios::binary);
        std::string line;
        MatchCase cur;
        int lineNo = 0;
        auto flush = [&] {
            if (!cur.f.empty())
                out.push_back(cur);
            cur = MatchCase{};
        };
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty()) {
                flush();
                continue;
            }
            if (line[0] == '#')
                continue;
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string key = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            if (cur.f.empty()) {
                cur.file = p.filename().string();
                cur.line = lineNo;
            }
            cur.f[key] = value;
        }
        flush();
    }
    return out;
}

std::string caseSubject(const MatchCase& c)
{
    const std::string unit = qortest::unescape(c.get("subject"));
    const int n = std::stoi(c.get("repeat", "1"));
    std::string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

std::unique_ptr<qortest::CompiledPattern> compileCase(const MatchCase& c)
{
    std::string pattern = c.f.count("pattern~") ? qortest::unescape(c.get("pattern~")) : c.get("pattern");
    auto cp = qortest::compilePattern(pattern, c.get("options"));
    if (cp->status == qorStsOk) {
        qorsRegExpSetFormat(std::stoi(c.get("format", "1")), cp->re);
        qorsRegExpSetMatchLimit(std::stoi(c.get("limit", "10000")), cp->re);
    }
    return cp;
}

TEST(MatchCases, DataFilesHaveUniqueNamesAndExpectations)
{
    const auto cases = loadCases();
    ASSERT_FALSE(cases.empty());
    std::set<std::string> names;
    for (const auto& c : cases) {
        EXPECT_TRUE(names.insert(c.get("name")).second) << "duplicate case name " << c.get("name");
        EXPECT_FALSE(c.get("expect").empty()) << c.file << ":" << c.line;
        EXPECT_TRUE(c.f.count("pattern") || c.f.count("pattern~")) << c.file << ":" << c.line;
    }
}

TEST(MatchCases, EveryCaseGivesItsRecordsWithAndWithoutShortcuts)
{
    for (const auto& c : loadCases()) {
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + " " + c.get("name"));
        auto cp = compileCase(c);
        EXPECT_EQ(cp->status, qorStsOk) << "pattern does not compile, offset " << cp->errOffset;
        if (cp->status != qorStsOk)
            continue;
        const std::string subject = caseSubject(c);
        const Qor32s capacity = std::stoi(c.get("capacity", "10"));
        const Qor32s whole = std::stoi(c.get("whole", "0"));
        const std::string expect = c.get("expect");
        EXPECT_EQ(qortest::runFind(cp->re, subject, capacity, true, whole).text(), expect) << "plain";
        if (c.get("modes") != "plain") {
            EXPECT_EQ(qortest::runFind(cp->re, subject, capacity, false, whole).text(), expect) << "shortcuts";
        }
    }
}

TEST(MatchCases, SmallestSucceedingLimitAndOneLess)
{
    for (const auto& c : loadCases()) {
        const std::string expect = c.get("expect");
        if (expect.rfind("ok", 0) != 0 || c.get("modes") == "plain" || c.f.count("limit"))
            continue;
        SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + " " + c.get("name"));
        auto cp = compileCase(c);
        if (cp->status != qorStsOk)
            continue;  /* reported by the test above */
        const std::string subject = caseSubject(c);
        const Qor32s capacity = std::stoi(c.get("capacity", "10"));
        const Qor32s whole = std::stoi(c.get("whole", "0"));
        /* Bisection: the plain walk succeeds from some limit on. */
        Qor32s lo = 0, hi = 10000;
        while (lo < hi) {
            const Qor32s mid = lo + (hi - lo) / 2;
            qorsRegExpSetMatchLimit(mid, cp->re);
            if (qortest::runFind(cp->re, subject, capacity, true, whole).status == qorStsOk)
                hi = mid;
            else
                lo = mid + 1;
        }
        qorsRegExpSetMatchLimit(lo, cp->re);
        EXPECT_EQ(qortest::runFind(cp->re, subject, capacity, true, whole).text(), expect) << "limit " << lo;
        EXPECT_EQ(qortest::runFind(cp->re, subject, capacity, false, whole).text(), expect)
            << "the shortcuts must not need more than the plain walk, limit " << lo;
        if (lo > 0) {
            qorsRegExpSetMatchLimit(lo - 1, cp->re);
            EXPECT_EQ(qortest::runFind(cp->re, subject, capacity, true, whole).status, qorStsRegExpMatchLimit)
                << "limit " << lo - 1;
        }
    }
}

} // namespace
