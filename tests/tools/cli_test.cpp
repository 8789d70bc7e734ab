// Tests tools/qorch/main.cpp: the command-line tool run on small inputs, its
// output and exit status compared with a table of cases.
#include "qorch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    std::string out;
    std::string err;
    int status;
};

std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ToolRun run(const std::vector<std::string>& args, const std::string& input)
{
    // Names of this process alone: several builds may run the suite at once.
    const std::string dir = testing::TempDir() + "/qorch_cli_" + std::to_string(getpid());
    const std::string inPath = dir + "_in";
    const std::string outPath = dir + "_out";
    const std::string errPath = dir + "_err";
    std::ofstream(inPath, std::ios::binary) << input;
    std::string cmd = quote(QORCH_TOOL_PATH);
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " < " + quote(inPath) + " > " + quote(outPath) + " 2> " + quote(errPath);
    const int raw = std::system(cmd.c_str());
    ToolRun r{readFile(outPath), readFile(errPath), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    return r;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int status;
};

TEST(QorchTool, Cases)
{
    const std::string fruit = "apple\nbanana\ncherry\n";
    const Case cases[] = {
        {"grep prints matching lines", {"grep", "an"}, fruit, "banana\n", 0},
        {"grep -c counts lines", {"grep", "-c", "a"}, fruit, "2\n", 0},
        {"grep without a match", {"grep", "zzz"}, fruit, "", 1},
        {"grep -o -n prints each match", {"grep", "-o", "-n", "a."}, "banana\nxyz\n", "1:an\n1:an\n", 0},
        {"grep -i", {"grep", "-i", "APPLE"}, fruit, "apple\n", 0},
        {"grep on empty input", {"grep", "a"}, "", "", 1},
        {"grep -c on empty input", {"grep", "-c", "a"}, "", "0\n", 1},
        {"grep last line without a line feed", {"grep", "rr"}, "cherry", "cherry\n", 0},
        {"grep a bad pattern", {"grep", "a**"}, fruit, "", 2},
        {"grep an unreadable file", {"grep", "a", "/nonexistent/qorch-test"}, "", "", 2},
        {"replace -g", {"replace", "-g", "o", "0"}, "foo boo", "f00 b00", 0},
        {"replace the first match with captures", {"replace", "(\\w+)@(\\w+)", "$2 at $1"}, "me@home, you@work",
         "home at me, you@work", 0},
        {"replace a bad template", {"replace", "a", "$x"}, "a", "", 2},
        {"find", {"find", "na"}, "banana", "2\n", 0},
        {"find -r", {"find", "-r", "na"}, "banana", "4\n", 0},
        {"find nothing", {"find", "xy"}, "banana", "", 1},
        {"split", {"split", ","}, "a,b,,c", "a\nb\n\nc\n", 0},
        {"split with a trailing delimiter", {"split", ","}, "a,", "a\n", 0},
        {"trim each line", {"trim", " -"}, "  -ab- \n-x\n", "ab\nx\n", 0},
        {"case upper --latin", {"case", "upper", "--latin"}, "abc \xC3\xA9\n", "ABC \xC3\xA9\n", 0},
        {"case upper", {"case", "upper"}, "\xC3\xA9" "a\n", "\xC3\x89" "A\n", 0},
        {"case lower", {"case", "lower"}, "\xD0\x90Z\n", "\xD0\xB0z\n", 0},
        {"utf8to16", {"utf8to16"}, "A\xE2\x82\xAC", std::string("A\0\xAC\x20", 4), 0},
        {"utf8to16 --be", {"utf8to16", "--be"}, "A\xE2\x82\xAC", std::string("\0A\x20\xAC", 4), 0},
        {"utf16to8", {"utf16to8"}, std::string("A\0\x3D\xD8\x00\xDE", 6), "A\xF0\x9F\x98\x80", 0},
        {"utf16to8 --be", {"utf16to8", "--be"}, std::string("\0A", 2), "A", 0},
        {"hash", {"hash"}, "abc", "00000123  -\n", 0},
        {"hash --sj2", {"hash", "--sj2"}, "abc", "00017862  -\n", 0},
        {"hash --mscs", {"hash", "--mscs"}, "abc", "0b873285  -\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = run(c.args, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

TEST(QorchTool, BadPatternNamesTheStatusAndPointsAtTheOffset)
{
    const ToolRun r = run({"grep", "a**"}, "a\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qorch: bad quantifier at offset 2\n  a**\n    ^\n");
}

TEST(QorchTool, UnreadableFileIsReported)
{
    const ToolRun r = run({"grep", "a", "/nonexistent/qorch-test"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("/nonexistent/qorch-test"), std::string::npos);
}

TEST(QorchTool, MultigrepReportsEachPatternsMatches)
{
    const std::string patterns = testing::TempDir() + "/qorch_cli_patterns_" + std::to_string(getpid());
    std::ofstream(patterns) << "Tom\nHuck[a-z]*\n";
    const ToolRun r = run({"multigrep", "-f", patterns}, "Tom met Huckleberry and Tom");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1:0:Tom\n1:24:Tom\n2:8:Huckleberry\n");
}

TEST(QorchTool, DumpAndVersion)
{
    ToolRun r = run({"dump", "a|b"}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Alt"), std::string::npos) << r.out;
    r = run({"dump", "(a"}, "");
    EXPECT_EQ(r.status, 2);
    r = run({"version"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("6.1 build 137.20"), std::string::npos) << r.out;
}

// grep -c on the sample text gives the library's own count of matching lines.
TEST(QorchTool, GrepCountEqualsTheLibrarysCount)
{
    const std::string path = std::string(QORCH_SOURCE_DIR) + "/samples/huckleberry-finn.txt";
    const std::string text = readFile(path);
    ASSERT_FALSE(text.empty());
    QorsRegExp* re = nullptr;
    Qor32s err = 0;
    ASSERT_EQ(qorsRegExpInitAlloc("Huck[a-zA-Z]+", "", &re, &err), qorStsOk);
    long long lines = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        QorsRegExpMatch m[1];
        Qor32s n = 1;
        ASSERT_EQ(qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(text.data()) + at, static_cast<Qor32s>(end - at), re,
                                    m, &n),
                  qorStsOk);
        lines += n > 0;
        at = end + 1;
    }
    qorsRegExpFree(re);
    const ToolRun r = run({"grep", "-c", "Huck[a-zA-Z]+", path}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(lines) + "\n");
    EXPECT_GT(lines, 0);
}

} // namespace
