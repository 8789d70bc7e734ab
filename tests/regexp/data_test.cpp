// Tests src/regexp/parser.cpp, parser_class.cpp, prescan.cpp, emitter.cpp and
// fixed_width.cpp through the compile cases in tests/regexp/data/*.txt.
//
// File format, one case after another:
//   pattern TEXT        the pattern, the rest of the line as it stands
//   epattern TEXT       the same with %HH for the byte HH (and %% for %)
//   options TEXT        the options string ("options" alone: empty; absent: null)
//   error NAME OFFSET   the compilation fails with qorStsRegExpNAME at OFFSET
//   any other line      one expected line of the dump (nodes, then header)
// Blank lines and lines starting with "# " separate and annotate cases.
//
// Every case is compiled into a block of exactly qorsRegExpGetSize bytes
// placed against a guard page, so a write past the object crashes the test.
#include "qorch.h"
#include "support/guard.h"
#include "regexp/program_dump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct CompileCase {
    std::string where;
    std::string pattern;
    bool haveOptions = false;
    std::string options;
    bool expectError = false;
    std::string errorName;
    Qor32s errorOffset = 0;
    std::vector<std::string> dump;
};

std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<CompileCase> loadCases()
{
    std::vector<CompileCase> cases;
    const std::filesystem::path dir = std::filesystem::path(QORCH_TEST_DATA_DIR) / "regexp" / "data";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (line.empty() || line.rfind("# ", 0) == 0 || line == "#")
                continue;
            const std::string where = file.filename().string() + ":" + std::to_string(lineNo);
            if (line == "pattern" || line.rfind("pattern ", 0) == 0) {
                cases.push_back(CompileCase{});
                cases.back().where = where;
                cases.back().pattern = line.size() > 8 ? line.substr(8) : "";
                continue;
            }
            if (line.rfind("epattern ", 0) == 0) {
                cases.push_back(CompileCase{});
                cases.back().where = where;
                cases.back().pattern = unescape(line.substr(9));
                continue;
            }
            if (cases.empty()) {
                ADD_FAILURE() << where << ": line before the first pattern";
                continue;
            }
            CompileCase& c = cases.back();
            if (line == "options" || line.rfind("options ", 0) == 0) {
                c.haveOptions = true;
                c.options = line.size() > 8 ? line.substr(8) : "";
            } else if (line.rfind("error ", 0) == 0) {
                c.expectError = true;
                const size_t sp = line.find(' ', 6);
                c.errorName = line.substr(6, sp - 6);
                c.errorOffset = sp == std::string::npos ? -1 : std::stoi(line.substr(sp + 1));
            } else {
                c.dump.push_back(line);
            }
        }
    }
    return cases;
}

const std::map<std::string, QorStatus>& statusNames()
{
    static const std::map<std::string, QorStatus> names = {
        {"BadEscape", qorStsRegExpBadEscape}, {"BadClass", qorStsRegExpBadClass},
        {"BadBackRef", qorStsRegExpBadBackRef}, {"BadSyntax", qorStsRegExpBadSyntax},
        {"BadQuantifier", qorStsRegExpBadQuantifier}, {"BadOptions", qorStsRegExpBadOptions},
    };
    return names;
}

std::vector<std::string> splitLines(const std::string& s)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
        const size_t end = s.find('\n', start);
        lines.push_back(s.substr(start, end - start));
        start = end == std::string::npos ? s.size() : end + 1;
    }
    return lines;
}

TEST(RegExpCompileData, EveryCaseCompilesToItsProgramOrItsError)
{
    const std::vector<CompileCase> cases = loadCases();
    ASSERT_GT(cases.size(), 0u);
    for (const CompileCase& c : cases) {
        SCOPED_TRACE(c.where + ": pattern \"" + c.pattern + "\"");
        Qor32s size = 0;
        ASSERT_EQ(qorsRegExpGetSize(c.pattern.c_str(), &size), qorStsOk);
        ASSERT_EQ(static_cast<size_t>(size), 40052 + 20 * c.pattern.size());
        qortest::GuardedRegion region(static_cast<size_t>(size));
        auto* re = reinterpret_cast<QorsRegExp*>(region.endAt(static_cast<size_t>(size)));
        Qor32s offset = -12345;
        const QorStatus st = qorsRegExpInit(c.pattern.c_str(), c.haveOptions ? c.options.c_str() : nullptr, re, &offset);
        if (c.expectError) {
            const auto it = statusNames().find(c.errorName);
            ASSERT_NE(it, statusNames().end()) << "unknown status name " << c.errorName;
            EXPECT_EQ(st, it->second);
            EXPECT_EQ(offset, c.errorOffset);
            continue;
        }
        ASSERT_EQ(st, qorStsOk) << "offset " << offset;
        EXPECT_EQ(offset, -12345) << "a successful compilation leaves the offset alone";
        const std::vector<std::string> got = splitLines(reDumpProgram(re));
        std::string gotText, wantText;
        for (const auto& l : got)
            gotText += l + "\n";
        for (const auto& l : c.dump)
            wantText += l + "\n";
        EXPECT_EQ(gotText, wantText);
    }
}

} // namespace
