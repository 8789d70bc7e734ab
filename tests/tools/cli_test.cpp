// Tests tools/qorch/main.cpp: the command-line tool run on small inputs, its
// output and exit status compared with a table of cases.
#include "qorch.h"

#include "tool_support.h"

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

using qortooltest::quote;
using qortooltest::readFile;
using qortooltest::ToolRun;

// Runs the tool once with input as its standard input and returns what it wrote and its exit
// status. The three files are named after the process and reused, so a call overwrites those of
// the one before and two calls must not overlap.
ToolRun run(const std::vector<std::string>& args, const std::string& input)
{
    // Names of this process alone: several builds may run the suite at once.
    const std::string dir = testing::TempDir() + "/qorch_cli_" + std::to_string(getpid());
    const std::string inPath = dir + "_in";
    const std::string outPath = dir + "_out";
    const std::string errPath = dir + "_err";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it. Binary mode keeps zero bytes and line ends as the case gives
    // them.
    std::ofstream(inPath, std::ios::binary) << input;
    const int status = qortooltest::runShell(quote(QORCH_TOOL_PATH), args, inPath, outPath, errPath);
    return {readFile(outPath), readFile(errPath), status};
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    // In the rows below 0 stands for success, 1 for a search that found nothing and 2 for an
    // error, such as a bad pattern or a file that cannot be read.
    int status;
};

TEST(QorchTool, Cases)
{
    const std::string fruit = "apple\nbanana\ncherry\n";
    // Rows with zero bytes give std::string a length, since a plain literal would end at the first
    // zero. The bytes 3D D8 00 DE are the little-endian units D83D DE00, which stand for U+1F600
    // and come out as F0 9F 98 80. The literals before a and A are split because a hex escape
    // takes in every hex digit after it, and these letters are hex digits. find counts bytes from
    // 0, so na in banana is at 2, or at 4 with -r.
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
        {"hash", {"hash"}, "abc", "00000123  shift:last-32-bytes  -\n", 0},
        {"hash --sj2", {"hash", "--sj2"}, "abc", "00017862  sj2:all-bytes  -\n", 0},
        {"hash --mscs", {"hash", "--mscs"}, "abc", "0b873285  mscs:up-to-first-zero-byte  -\n", 0},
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
    // The second star is the fault, at offset 2. The caret line has four spaces: two for the
    // indent of the echoed pattern and two for the characters before the offset.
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
    EXPECT_EQ(r.out, "1:0:Tom\n2:8:Huckleberry\n1:24:Tom\n");  // in the order of the offsets
}

// ---- The streaming commands: replace, find, split, case, the UTF
// conversions, hash and multigrep ----------------------------------------

// A file of this process with the given bytes; its path.
std::string tempFile(const std::string& tag, const std::string& bytes)
{
    // The tag keeps the files of one process apart; a second call with the same tag overwrites the
    // first file.
    const std::string path = testing::TempDir() + "/qorch_cli_" + tag + "_" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The tool run with environment assignments before it and its standard
// output sent to outTarget (a file of its own when empty).
ToolRun runStream(const std::string& env, const std::vector<std::string>& args, const std::string& input,
                  const std::string& outTarget = "")
{
    const std::string dir = testing::TempDir() + "/qorch_cli_stream_" + std::to_string(getpid());
    const std::string inPath = dir + "_in", outPath = outTarget.empty() ? dir + "_out" : outTarget, errPath = dir + "_err";
    std::ofstream(inPath, std::ios::binary) << input;
    // Leftover output is removed first, so that it cannot pass for this run's. The name is spelled
    // out because outPath may be the caller's target, such as /dev/full, which must not be
    // deleted.
    std::remove((dir + "_out").c_str());
    const int status = qortooltest::runShell(env + " " + quote(QORCH_TOOL_PATH), args, inPath, outPath, errPath);
    // A target given by the caller is not read back, as reading a device such as /dev/full would
    // never end; such tests look at err and status instead.
    return {outTarget.empty() ? readFile(outPath) : "", readFile(errPath), status};
}

// The line that hash prints for the library's hash of s on standard input.
std::string hashLine(QorStatus(QOR_STDCALL* fn)(const Qor8u*, Qor32s, Qor32u*), const std::string& s, const char* kind)
{
    Qor32u h = 0;
    // The expected value comes from the library function, so a row that uses it tests how the tool
    // feeds its blocks to the hash rather than the hash itself.
    fn(reinterpret_cast<const Qor8u*>(s.data()), static_cast<Qor32s>(s.size()), &h);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(h));
    return std::string(hex) + "  " + kind + "  -\n";
}

struct StreamCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int status;
};

// Each case runs with blocks of 1, 2, 3 and 7 bytes and of the default
// size: the answer never depends on where a block ends.
TEST(QorchToolStreams, AnswersDoNotDependOnTheBlockSize)
{
    // The lines end in CR LF and one is empty. Neither the CR nor the empty line may count as
    // pattern text: ^and is on the fourth line but is expected as number 3.
    const std::string patterns = tempFile("crlf_patterns", "Tom\r\nHuck[a-z]*\r\n\r\n^and\r\n");
    const std::string text = "Tom met Huckleberry\nand Tom\n";
    // last32 is exactly 32 bytes long. Its row puts 40 other bytes before it and expects the hash
    // of last32 alone, so the tool has to carry those bytes over block ends.
    const std::string last32 = "The last thirty-two bytes count.", long40 = "forty bytes of text for the hash, in all";
    // aab in aaaab is at 2: after aaa the search must fall back by one a instead of starting over
    // behind them. ED A0 BD and ED B8 80 are the surrogates D83D and DE00 in three bytes each,
    // joined to U+1F600. The cut-off E2 82 is taken byte by byte as U+00E2 and U+0082; upper case
    // makes the first U+00C2, hence C3 82 C2 82. In the last row a pattern with groups gives a
    // line for each group that matched, so xy at 8 yields x at 8 and y at 9.
    const StreamCase cases[] = {
        {"find across blocks", {"find", "needle"}, "hay needle hay needle", "4\n", 0},
        {"find -r across blocks", {"find", "-r", "needle"}, "hay needle hay needle", "15\n", 0},
        {"find a needle that overlaps itself", {"find", "aab"}, "aaaab", "2\n", 0},
        {"find at the very end", {"find", "-r", "xyz"}, "abcxyz", "3\n", 0},
        {"find nothing", {"find", "needle"}, "needl", "", 1},
        {"find an empty needle", {"find", ""}, "abc", "", 1},
        {"find an escaped needle", {"find", "a\\nb"}, "xa\nb", "1\n", 0},
        {"replace -g over lines longer than a block", {"replace", "-g", "o+", "0"}, "foo boo\nxoooo\n", "f0 b0\nx0\n", 0},
        {"replace the first match of the input only", {"replace", "b(.)", "[$1]"}, "abc\nabc\n", "a[c]\nabc\n", 0},
        {"replace anchors at line ends", {"replace", "-g", "^a|c$", "_"}, "abc\nabc", "_b_\n_b_", 0},
        {"replace $$ in the template", {"replace", "-g", "\\d+", "$$$&"}, "1 and 22\n", "$1 and $22\n", 0},
        {"replace keeps a missing last line feed", {"replace", "-g", "x", "y"}, "ax\nx", "ay\ny", 0},
        {"split", {"split", ","}, "a,b,,c", "a\nb\n\nc\n", 0},
        {"split: the final newline is no token", {"split", ","}, "a,b\n", "a\nb\n", 0},
        {"split: nor a final CRLF", {"split", ","}, "a,b\r\n", "a\nb\n", 0},
        {"split: a delimiter before the final newline", {"split", ","}, "a,\n", "a\n", 0},
        {"split: only the last newline is dropped", {"split", ","}, "a\n\n", "a\n\n", 0},
        {"split at line feeds", {"split", "\\n"}, "a\nb\n", "a\nb\n", 0},
        {"split a long token", {"split", ";"}, "abcdefgh;ij", "abcdefgh\nij\n", 0},
        {"case upper across blocks", {"case", "upper"}, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\x89T\xC3\x89 \xF0\x9F\x98\x80", 0},
        {"case lower: surrogate forms pair up across blocks", {"case", "lower"}, "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80", 0},
        {"case keeps a cut-off sequence as bytes", {"case", "upper"}, "a\xE2\x82", "A\xC3\x82\xC2\x82", 0},
        {"utf8to16 across blocks", {"utf8to16"}, "A\xE2\x82\xAC\xF0\x9F\x98\x80", std::string("A\0\xAC\x20\x3D\xD8\x00\xDE", 8), 0},
        {"utf16to8 across blocks", {"utf16to8"}, std::string("A\0\x3D\xD8\x00\xDE", 6), "A\xF0\x9F\x98\x80", 0},
        {"utf16to8 --be across blocks", {"utf16to8", "--be"}, std::string("\xD8\x3D\xDE\x00", 4), "\xF0\x9F\x98\x80", 0},
        {"hash: only the last 32 bytes count", {"hash"}, std::string(40, 'x') + last32, hashLine(qorsHash_8u32u, last32, "shift:last-32-bytes"), 0},
        {"hash --sj2 over blocks", {"hash", "--sj2"}, long40, hashLine(qorsHashSJ2_8u32u, long40, "sj2:all-bytes"), 0},
        {"hash --mscs over blocks", {"hash", "--mscs"}, long40, hashLine(qorsHashMSCS_8u32u, long40, "mscs:up-to-first-zero-byte"), 0},
        {"hash --mscs stops at a zero byte", {"hash", "--mscs"}, std::string("abc\0def", 7), "0b873285  mscs:up-to-first-zero-byte  -\n", 0},
        {"multigrep with CRLF pattern lines", {"multigrep", "-f", patterns}, text, "1:0:Tom\n2:8:Huckleberry\n3:20:and\n1:24:Tom\n", 0},
        {"multigrep: no match holds a line feed", {"multigrep", "-f", tempFile("lf_pattern", "b\\s+c\n")}, "ab\nc b c\n", "1:5:b c\n", 0},
        {"multigrep: a line's own matches after one over a line feed", {"multigrep", "-f", tempFile("ws_pattern", "a\\s*\n(x)\\s*(y)?\n")},
         "a \n a\nx\nxy\n", "1:0:a \n1:4:a\n2:6:x\n2:8:x\n2:9:y\n", 0},
    };
    // Blocks of one byte split every needle, CR LF pair and multi-byte character; the other sizes
    // move the ends to different places. The empty string sets no variable and leaves the default
    // size.
    for (const char* env : {"QORCH_BLOCK_SIZE=1", "QORCH_BLOCK_SIZE=2", "QORCH_BLOCK_SIZE=3", "QORCH_BLOCK_SIZE=7", ""}) {
        for (const StreamCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + (*env ? env : "the default block"));
            const ToolRun r = runStream(env, c.args, c.input);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.status, c.status) << r.err;
        }
    }
}

TEST(QorchToolStreams, EmptyInputs)
{
    const std::string empty = tempFile("empty", "");
    // The hash lines end in the path, not in a dash, because a file is named. Without any bytes
    // two of the hashes are 0, while --mscs gives 00001505. The x* row expects no output although
    // x* can match the empty string. A pattern file of empty lines holds no pattern, which is an
    // error and not a search without a match.
    const StreamCase cases[] = {
        {"find", {"find", "a", empty}, "", "", 1},
        {"replace", {"replace", "-g", "a", "b", empty}, "", "", 0},
        {"replace an empty match", {"replace", "-g", "x*", "-", empty}, "", "", 0},
        {"split", {"split", ",", empty}, "", "", 0},
        {"case", {"case", "upper"}, "", "", 0},
        {"utf8to16", {"utf8to16"}, "", "", 0},
        {"utf16to8", {"utf16to8"}, "", "", 0},
        {"hash", {"hash", empty}, "", "00000000  shift:last-32-bytes  " + empty + "\n", 0},
        {"hash --sj2", {"hash", "--sj2", empty}, "", "00000000  sj2:all-bytes  " + empty + "\n", 0},
        {"hash --mscs", {"hash", "--mscs", empty}, "", "00001505  mscs:up-to-first-zero-byte  " + empty + "\n", 0},
        {"multigrep", {"multigrep", "-f", tempFile("one_pattern", "a\n"), empty}, "", "", 1},
        {"multigrep: a pattern file of empty lines", {"multigrep", "-f", tempFile("blank_patterns", "\r\n\n")}, "a", "", 2},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = runStream("", c.args, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

// A missing file or a directory: its name on standard error, status 2.
TEST(QorchToolStreams, ReadErrorsNameTheFile)
{
    const std::string missing = "/nonexistent/qorch-stream-test";
    const std::string dir = testing::TempDir();
    const std::string patterns = tempFile("patterns_for_errors", "a\n");
    // FILE is a placeholder for the path under test. For multigrep it stands once for the pattern
    // file and once for the searched file, since reading either can fail.
    const std::vector<std::vector<std::string>> commands = {
        {"find", "a", "FILE"},
        {"replace", "a", "b", "FILE"},
        {"split", ",", "FILE"},
        {"hash", "FILE"},
        {"hash", "--sj2", "FILE"},
        {"multigrep", "-f", "FILE"},
        {"multigrep", "-f", patterns, "FILE"},
    };
    for (const std::string& file : {missing, dir}) {
        // args is a copy, so replacing FILE here leaves the placeholder in commands for the next
        // file.
        for (std::vector<std::string> args : commands) {
            for (std::string& a : args)
                if (a == "FILE") a = file;
            SCOPED_TRACE(args[0] + " " + file);
            const ToolRun r = runStream("", args, "a\n");
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("qorch: " + file + ": "), std::string::npos) << r.err;
        }
    }
    // hash goes on with the next file, and still fails.
    const ToolRun r = runStream("", {"hash", missing, "-"}, "abc");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "00000123  shift:last-32-bytes  -\n");
}

// Output to a full device: reported, status 2, even after a match.
TEST(QorchToolStreams, WriteErrorsGiveStatusTwo)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    const std::string patterns = tempFile("patterns_for_full", "a\n");
    const std::vector<std::vector<std::string>> commands = {
        {"find", "a"}, {"replace", "-g", "a", "b"}, {"split", ","}, {"case", "upper"}, {"case", "lower", "--latin"},
        {"utf8to16"}, {"utf16to8"}, {"hash"}, {"multigrep", "-f", patterns},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        // The input holds both an a and a comma, so each command has something to write. Its six
        // bytes are also three whole UTF-16 units for utf16to8.
        const ToolRun r = runStream("", args, "a,b\na\n", "/dev/full");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("(standard output): write error"), std::string::npos) << r.err;
    }
}

// A line whose search reaches the match limit stays as it is, is reported
// with its number, and the status is 2; the next lines are still replaced.
TEST(QorchToolStreams, ReplaceReportsTheMatchLimitPerLine)
{
    // The pattern can split 39 letters into groups in a huge number of ways, and the exclamation
    // mark makes each of them fail at $, so the search reaches the limit.
    const std::string slow = std::string(39, 'a') + "!";
    const ToolRun r = runStream("", {"replace", "-g", "^(\\w+\\s?)+$", "X"}, slow + "\nab cd\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, slow + "\nX\n");
    EXPECT_EQ(r.err, "qorch: (standard input):1: match limit reached\n");
}

// Past 2 GiB, on a sparse file: offsets are 64-bit.
TEST(QorchToolStreams, FindPastTwoGibibytes)
{
    const std::string path = testing::TempDir() + "/qorch_cli_sparse_" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 1LL makes the shift a 64-bit one. The result, 2147483658, is beyond the largest signed
    // 32-bit number, 2147483647, so an offset kept in that type could not give the expected line.
    const long long at = (1LL << 31) + 10;
    // Seeking past the end and writing there leaves a hole that reads as zero bytes, so the file
    // is long but can take little disk space.
    const bool written = fseeko(f, at, SEEK_SET) == 0 && std::fwrite("needle!", 1, 7, f) == 7;
    std::fclose(f);
    if (!written) {
        std::remove(path.c_str());
        GTEST_SKIP() << "no sparse file here";
    }
    const ToolRun r = runStream("", {"find", "needle", path}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(at) + "\n");
    std::remove(path.c_str());
}

TEST(QorchTool, DumpAndVersion)
{
    ToolRun r = run({"dump", "a|b"}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the word Alt is looked for; the layout of the dump is left open.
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
        // n goes in as the room in m and comes back as 0 when nothing matched, so it has to be set
        // again for each line.
        Qor32s n = 1;
        ASSERT_EQ(qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(text.data()) + at, static_cast<Qor32s>(end - at), re,
                                    m, &n),
                  qorStsOk);
        lines += n > 0;
        // Steps over the line feed. A text that ends in one gives at == size and no extra empty
        // line; otherwise at passes size, which ends the loop as well.
        at = end + 1;
    }
    qorsRegExpFree(re);
    const ToolRun r = run({"grep", "-c", "Huck[a-zA-Z]+", path}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(lines) + "\n");
    EXPECT_GT(lines, 0);
}

} // namespace
