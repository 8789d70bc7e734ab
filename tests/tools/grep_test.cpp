// Tests tools/qorch/grep.cpp: qorch grep run as users run it, on files made
// for each case, compared with a table of expected output, messages and
// exit status; the block search compared with the line search.
#include "qorch.h"

#include "tool_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using qortooltest::quote;
using qortooltest::readFile;
using GrepRun = qortooltest::ToolRun;

// Writes one case file, making its folders first so that a name such as d/sub/g works. The unnamed
// stream closes the file at the end of its statement, before the tool runs.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder of this process for one case.
fs::path freshDir(const std::string& tag)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("qorch_grep_" + std::to_string(getpid()) + "_" + tag);
    // Leftovers of an earlier process with the same number would otherwise add files to the case;
    // remove_all does not fail when dir is missing.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs "qorch grep ARGS" in dir with input on standard input; env is put
// before the command ("NAME=VALUE ..."); stdoutTo replaces the output file.
GrepRun grep(const fs::path& dir, const std::vector<std::string>& args, const std::string& input,
         const std::string& env = "", const std::string& stdoutTo = "")
{
    // The three files live in the case's own folder and are deleted before the return, so a later
    // run in the same folder, such as one with -r, does not meet the files of this one.
    const std::string in = (dir / ".in").string(), out = (dir / ".out").string(), err = (dir / ".err").string();
    std::ofstream(in, std::ios::binary) << input;
    // cd runs in the same shell as the tool, so operands and messages can use short names such as
    // f. With && the tool does not start if cd fails, and env sets the variables for this one
    // command.
    const std::string prefix = "cd " + quote(dir.string()) + " && " + (env.empty() ? "" : "env " + env + " ") +
                               quote(QORCH_TOOL_PATH) + " grep";
    const int status = qortooltest::runShell(prefix, args, in, stdoutTo.empty() ? out : stdoutTo, err);
    // When stdoutTo is given the output goes there and r.out says nothing about it; such callers
    // check err and status.
    GrepRun r{readFile(out), readFile(err), status};
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return r;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// One run of grep: files are written under a fresh folder by their relative names, then args run
// there. out and err are both compared in full.
struct Case {
    const char* name;
    std::vector<std::string> args;
    Files files;
    std::string input;  // standard input
    std::string out;
    std::string err;
    int status;
    std::string env = "";
};

const std::string kFruit = "apple\nbanana\ncherry\n";
// Three lines lie between a1 and a2, so one line of context leaves a gap and the groups are parted
// by a line of two dashes.
const std::string kRuns = "a1\nb\nc\nd\na2\ne\n";
// The length 10 keeps the zero byte, at which a plain literal would end; that byte makes the tool
// treat the file as binary. The second line, apple, is what the binary rows search for.
const std::string kBinary = std::string("x\0y\napple\n", 10);
// The terminal sequences around a match: bold red before it, a reset after it, each followed by a
// clear to the end of the line.
const std::string kRed = "\33[01;31m\33[K", kEnd = "\33[m\33[K";

// The string constants must stay above this table: objects of one file are set up in the order of
// their definitions, and the rows copy them. banana starts at byte 6, after apple and its line
// feed, so -b gives 6, and -o -b gives 7 and 9 for its two matches. A colon follows the name or
// number of a selected line, a dash that of a context line. With -m1 -A2 on a1, b, a2, c the line
// a2 is printed as context, not as a second match.
const Case kCases[] = {
    // Patterns and their syntax options.
    {"plain", {"an", "f"}, {{"f", kFruit}}, "", "banana\n", "", 0},
    {"standard input", {"an"}, {}, kFruit, "banana\n", "", 0},
    {"standard input as -", {"an", "-"}, {}, kFruit, "banana\n", "", 0},
    {"-E is the default syntax", {"-E", "an|rr", "f"}, {{"f", kFruit}}, "", "banana\ncherry\n", "", 0},
    {"-F takes the pattern literally", {"-F", "a.c", "f"}, {{"f", "abc\na.c\n"}}, "", "a.c\n", "", 0},
    {"-F with several strings", {"-F", "-e", "(x", "-e", "b$", "f"}, {{"f", "a(x\nb$c\nb\n"}}, "", "a(x\nb$c\n", "", 0},
    {"-i", {"-i", "APPLE", "f"}, {{"f", kFruit}}, "", "apple\n", "", 0},
    {"-i folds a non-ASCII literal in UTF-8 text", {"-i", "\xC3\xA9", "f"}, {{"f", "\xC3\x89\ncaf\xC3\xA9\nCAF\xC3\x89\ncafe\n"}}, "",
     "\xC3\x89\ncaf\xC3\xA9\nCAF\xC3\x89\n", "", 0},
    {"(?i) folds a non-ASCII literal with ASCII beside it", {"-c", "(?i)caf\xC3\xA9", "f"}, {{"f", "CAF\xC3\x89\ncaf\xC3\xA9\ncafe\n"}}, "", "2\n", "", 0},
    {"-i with --bytes folds ASCII letters only", {"-i", "--bytes", "\xC3\xA9", "f"}, {{"f", "\xC3\x89\ncaf\xC3\xA9\n"}}, "",
     "caf\xC3\xA9\n", "", 0},
    {"-w keeps whole words", {"-w", "an", "f"}, {{"f", "an apple\nbanana\nman\n"}}, "", "an apple\n", "", 0},
    {"-w tries a later match", {"-w", "ab", "f"}, {{"f", "abc ab\n"}}, "", "abc ab\n", "", 0},
    {"-x keeps whole lines", {"-x", "apple", "f"}, {{"f", "apple\napple pie\n"}}, "", "apple\n", "", 0},
    {"-x with an alternation", {"-x", "a|apple", "f"}, {{"f", "apple\napple pie\na\n"}}, "", "apple\na\n", "", 0},
    {"-e repeated", {"-e", "apple", "-e", "cherry", "f"}, {{"f", kFruit}}, "", "apple\ncherry\n", "", 0},
    {"-e with a line feed holds two patterns", {"-e", "apple\ncherry", "f"}, {{"f", kFruit}}, "", "apple\ncherry\n", "", 0},
    {"-eVALUE in one word", {"-ean", "f"}, {{"f", kFruit}}, "", "banana\n", "", 0},
    {"-f reads patterns", {"-f", "p", "f"}, {{"p", "apple\ncherry\n"}, {"f", kFruit}}, "", "apple\ncherry\n", "", 0},
    {"-f with an empty file matches nothing", {"-f", "p", "f"}, {{"p", ""}, {"f", kFruit}}, "", "", "", 1},
    {"-f with an empty line matches everything", {"-f", "p", "f"}, {{"p", "zz\n\n"}, {"f", kFruit}}, "", kFruit, "", 0},
    {"-f with a missing file", {"-f", "nope", "f"}, {{"f", kFruit}}, "", "", "qorch: nope: No such file or directory\n", 2},
    {"--extended ignores white space", {"--extended", "a p p", "f"}, {{"f", kFruit}}, "", "apple\n", "", 0},
    {"inline x", {"(?x) ch e", "f"}, {{"f", kFruit}}, "", "cherry\n", "", 0},
    {"--dotall", {"--dotall", "ch.rry", "f"}, {{"f", kFruit}}, "", "cherry\n", "", 0},
    {"--multiline", {"--multiline", "^b", "f"}, {{"f", kFruit}}, "", "banana\n", "", 0},
    {"a bad pattern", {"a**", "f"}, {{"f", kFruit}}, "", "", "qorch: bad quantifier at offset 2\n  a**\n    ^\n", 2},
    // Selection.
    {"-v", {"-v", "an", "f"}, {{"f", kFruit}}, "", "apple\ncherry\n", "", 0},
    {"-v selecting nothing", {"-v", "a|e", "f"}, {{"f", kFruit}}, "", "", "", 1},
    {"-c", {"-c", "a", "f"}, {{"f", kFruit}}, "", "2\n", "", 0},
    {"-c -v", {"-c", "-v", "an", "f"}, {{"f", kFruit}}, "", "2\n", "", 0},
    {"-c with two files", {"-c", "an", "f", "g"}, {{"f", kFruit}, {"g", "x\n"}}, "", "f:1\ng:0\n", "", 0},
    {"-c -h", {"-c", "-h", "an", "f", "g"}, {{"f", kFruit}, {"g", "x\n"}}, "", "1\n0\n", "", 0},
    {"-l", {"-l", "an", "f", "g"}, {{"f", kFruit}, {"g", "x\n"}}, "", "f\n", "", 0},
    {"-L", {"-L", "an", "f", "g"}, {{"f", kFruit}, {"g", "x\n"}}, "", "g\n", "", 0},
    {"-L listing a file, no line selected", {"-L", "zz", "f"}, {{"f", kFruit}}, "", "f\n", "", 1},
    {"-q with a match", {"-q", "an", "f"}, {{"f", kFruit}}, "", "", "", 0},
    {"-q without a match", {"-q", "zz", "f"}, {{"f", kFruit}}, "", "", "", 1},
    {"-q: a match wins over an error", {"-q", "an", "nope", "f"}, {{"f", kFruit}}, "", "",
     "qorch: nope: No such file or directory\n", 0},
    {"-m 1", {"-m", "1", "a", "f"}, {{"f", kFruit}}, "", "apple\n", "", 0},
    {"-m1 -c", {"-m1", "-c", "a", "f"}, {{"f", kFruit}}, "", "1\n", "", 0},
    {"-m 0", {"-m", "0", "a", "f"}, {{"f", kFruit}}, "", "", "", 1},
    {"-m with trailing context", {"-m1", "-A2", "a", "f"}, {{"f", "a1\nb\na2\nc\n"}}, "", "a1\nb\na2\n", "", 0},
    {"-m -v", {"-m1", "-v", "an", "f"}, {{"f", kFruit}}, "", "apple\n", "", 0},
    // Output.
    {"-n", {"-n", "an|rr", "f"}, {{"f", kFruit}}, "", "2:banana\n3:cherry\n", "", 0},
    {"-b", {"-b", "an", "f"}, {{"f", kFruit}}, "", "6:banana\n", "", 0},
    {"-o", {"-o", "a.", "f"}, {{"f", "banana\nxyz\n"}}, "", "an\nan\n", "", 0},
    {"-o -n -b", {"-o", "-n", "-b", "an", "f"}, {{"f", kFruit}}, "", "2:7:an\n2:9:an\n", "", 0},
    {"-o -i", {"-o", "-i", "A", "f"}, {{"f", "xAa\n"}}, "", "A\na\n", "", 0},
    {"-o -v prints nothing", {"-o", "-v", "an", "f"}, {{"f", kFruit}}, "", "", "", 0},
    {"-H", {"-H", "an", "f"}, {{"f", kFruit}}, "", "f:banana\n", "", 0},
    {"-h", {"-h", "an", "f", "g"}, {{"f", kFruit}, {"g", "an\n"}}, "", "banana\nan\n", "", 0},
    {"names with two files", {"an", "f", "g"}, {{"f", kFruit}, {"g", "an\n"}}, "", "f:banana\ng:an\n", "", 0},
    {"-A", {"-A1", "a", "f"}, {{"f", kRuns}}, "", "a1\nb\n--\na2\ne\n", "", 0},
    {"-B -n", {"-n", "-B", "1", "a", "f"}, {{"f", kRuns}}, "", "1:a1\n--\n4-d\n5:a2\n", "", 0},
    {"-C merges touching groups", {"-C1", "c", "f"}, {{"f", kRuns}}, "", "b\nc\nd\n", "", 0},
    {"-C with two groups", {"-C", "1", "-e", "b", "-e", "e", "f"}, {{"f", kRuns}}, "", "a1\nb\nc\n--\na2\ne\n", "", 0},
    {"-A across files", {"-A1", "a1", "f", "g"}, {{"f", kRuns}, {"g", kRuns}}, "", "f:a1\nf-b\n--\ng:a1\ng-b\n", "", 0},
    {"--color=always", {"--color=always", "an", "f"}, {{"f", kFruit}}, "", "b" + kRed + "an" + kEnd + kRed + "an" + kEnd + "a\n", "", 0},
    {"--color=always -n", {"--color=always", "-n", "rr", "f"}, {{"f", kFruit}}, "",
     "\33[32m\33[K3\33[m\33[K\33[36m\33[K:\33[m\33[Kche" + kRed + "rr" + kEnd + "y\n", "", 0},
    {"--color (auto) off a terminal", {"--color", "an", "f"}, {{"f", kFruit}}, "", "banana\n", "", 0},
    {"--color=never", {"--color=never", "an", "f"}, {{"f", kFruit}}, "", "banana\n", "", 0},
    {"--line-buffered", {"--line-buffered", "a", "f"}, {{"f", kFruit}}, "", "apple\nbanana\n", "", 0},
    // Options anywhere, and their end.
    {"options after operands", {"an", "f", "-n"}, {{"f", kFruit}}, "", "2:banana\n", "", 0},
    {"-- ends the options", {"-c", "--", "-v", "f"}, {{"f", "a-v\nb\n"}}, "", "1\n", "", 0},
    {"an unknown option", {"-Z", "a", "f"}, {{"f", kFruit}}, "", "",
     "qorch: invalid option -- 'Z'\nusage: qorch grep [OPTION]... PATTERNS [FILE]...\nTry 'qorch grep --help' for more "
     "information.\n", 2},
    {"a bad count", {"-m", "x", "a", "f"}, {{"f", kFruit}}, "", "",
     "qorch: invalid max count\nusage: qorch grep [OPTION]... PATTERNS [FILE]...\nTry 'qorch grep --help' for more "
     "information.\n", 2},
    {"a missing option value", {"a", "-A"}, {}, "", "",
     "qorch: option requires an argument -- 'A'\nusage: qorch grep [OPTION]... PATTERNS [FILE]...\nTry 'qorch grep "
     "--help' for more information.\n", 2},
    {"no pattern", {}, {}, "", "",
     "qorch: no pattern given\nusage: qorch grep [OPTION]... PATTERNS [FILE]...\nTry 'qorch grep --help' for more "
     "information.\n", 2},
    // Files.
    {"a missing file", {"an", "nope", "f"}, {{"f", kFruit}}, "", "f:banana\n", "qorch: nope: No such file or directory\n", 2},
    {"-s hides it", {"-s", "an", "nope", "f"}, {{"f", kFruit}}, "", "f:banana\n", "", 2},
    {"a directory", {"an", "d"}, {{"d/f", kFruit}}, "", "", "qorch: d: Is a directory\n", 2},
    {"-r", {"-r", "apple", "d"}, {{"d/f", kFruit}, {"d/sub/g", "apple pie\n"}}, "", "d/f:apple\nd/sub/g:apple pie\n", "", 0},
    {"-r without a file: the working folder", {"-r", "pie"}, {{"d/f", kFruit}, {"d/sub/g", "apple pie\n"}}, "",
     "d/sub/g:apple pie\n", "", 0},
    {"-R", {"-R", "-c", "pie", "d"}, {{"d/f", kFruit}, {"d/sub/g", "apple pie\n"}}, "", "d/f:0\nd/sub/g:1\n", "", 0},
    {"-r -h", {"-r", "-h", "pie", "d"}, {{"d/sub/g", "apple pie\n"}}, "", "apple pie\n", "", 0},
    {"a binary file", {"apple", "b"}, {{"b", kBinary}}, "", "", "qorch: b: binary file matches\n", 0},
    {"a binary file without a match", {"zz", "b"}, {{"b", kBinary}}, "", "", "", 1},
    {"a binary file counted", {"-c", "apple|x", "b"}, {{"b", kBinary}}, "", "2\n", "", 0},
    {"a binary file listed", {"-l", "apple", "b"}, {{"b", kBinary}}, "", "b\n", "", 0},
    {"-a searches it as text", {"-a", "apple", "b"}, {{"b", kBinary}}, "", "apple\n", "", 0},
    {"an empty file", {"a", "e"}, {{"e", ""}}, "", "", "", 1},
    {"an empty file counted", {"-c", "a", "e"}, {{"e", ""}}, "", "0\n", "", 1},
    {"an empty file inverted", {"-v", "a", "e"}, {{"e", ""}}, "", "", "", 1},
    {"the last line without a line feed", {"rr"}, {}, "cherry", "cherry\n", "", 0},
    {"empty lines", {"-n", "^$"}, {}, "a\n\nb\n\n", "2:\n4:\n", "", 0},
    // Line ends: a carriage return is part of the line.
    {"CRLF lines keep their CR", {"an"}, {}, "apple\r\nbanana\r\n", "banana\r\n", "", 0},
    {"CRLF: $ comes after the CR", {"-c", "a$"}, {}, "banana\r\nbanana\n", "1\n", "", 0},
    {"CRLF: -x", {"-c", "-x", "banana"}, {}, "banana\r\nbanana\n", "1\n", "", 0},
    {"CRLF: \\s$ finds the CR", {"-c", "a\\s$"}, {}, "banana\r\nbanana\n", "1\n", "", 0},
    // A match never crosses a line end.
    {"no match across a line end", {"-c", "a\\nb"}, {}, "xa\nbx\n", "0\n", "", 1},
    {"no match across a line end, \\s", {"-c", "a\\s+b"}, {}, "a\nb\na b\n", "1\n", "", 0},
    {"lookahead past the line end", {"-c", "a(?=\\n)"}, {}, "a\nb\n", "0\n", "", 1},
    {"\\A and \\z mean the line's ends", {"-n", "\\Ab|a\\z"}, {}, "ba\nab\nxbx\n", "1:ba\n", "", 0},
    // Blocks smaller than the lines, and matches on every side of a block end.
    {"tiny blocks", {"-n", "needle"}, {}, "a long line with a needle in it\nshort\nneedle\nno\n",
     "1:a long line with a needle in it\n3:needle\n", "", 0, "QORCH_GREP_BLOCK=5"},
    {"tiny blocks, -c -v", {"-c", "-v", "e"}, {}, "a long line with a needle in it\nshort\nneedle\nno\n", "2\n", "", 0,
     "QORCH_GREP_BLOCK=3"},
    {"tiny blocks, -B", {"-B2", "x"}, {}, "aaaa\nbbbb\ncccc\nx\n", "bbbb\ncccc\nx\n", "", 0, "QORCH_GREP_BLOCK=4"},
    {"tiny blocks, -b", {"-b", "x"}, {}, "aaaa\nbbbb\ncccc\nx\n", "15:x\n", "", 0, "QORCH_GREP_BLOCK=2"},
    // The match limit.
    {"the match limit", {"^(\\w+\\s?)+$", "f"}, {{"f", std::string(40, 'a') + "!\nok\n"}}, "", "ok\n",
     "qorch: match limit reached at f:1\n", 2},
    {"--match-limit", {"--match-limit", "3", "(b|c)+d", "f"}, {{"f", "abbbbbbbbd\nd\n"}}, "", "",
     "qorch: match limit reached at f:1\n", 2},
    {"--match-limit=N lifts it", {"--match-limit=2147483647", "-c", "^(a|b)+c", "f"}, {{"f", "ababc\n"}}, "", "1\n", "", 0},
    {"the nesting bound", {"-c", "(a|b)*[cd]", "f"}, {{"f", std::string(2500000, 'a') + "\n" + "ab\nac\n"}}, "",
     "1\n", "qorch: nesting bound reached at f:1\n", 2},
    {"a bad match limit", {"--match-limit", "-1", "a"}, {}, "", "",
     "qorch: bad match limit -1\nusage: qorch grep [OPTION]... PATTERNS [FILE]...\nTry 'qorch grep --help' for more "
     "information.\n", 2},
};

// Each row gets a folder of its own, so the files of one row cannot be found by the next, which
// matters for -r without an operand. Some rows set QORCH_GREP_BLOCK to force blocks shorter than a
// line: with 5 bytes, the first line of 31 bytes must be put together from several blocks and
// still come out whole as number 1.
TEST(QorchGrep, Cases)
{
    int k = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = freshDir(std::to_string(k++));
        for (const auto& [name, text] : c.files) writeFile(dir / name, text);
        const GrepRun r = grep(dir, c.args, c.input, c.env);
        EXPECT_EQ(r.out, c.out);
        // The whole of standard error is compared, so a row with an empty err also fails on an
        // unexpected warning.
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        fs::remove_all(dir);
    }
}

TEST(QorchGrep, HelpAndVersionGoToStandardOutput)
{
    const fs::path dir = freshDir("help");
    GrepRun r = grep(dir, {"--help"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: qorch grep", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--match-limit"), std::string::npos);
    EXPECT_EQ(r.err, "");
    r = grep(dir, {"-V"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("qorch grep 6.1", 0), 0u) << r.out;
    fs::remove_all(dir);
}

TEST(QorchGrep, WriteErrorGivesStatusTwo)
{
    const fs::path dir = freshDir("full");
    writeFile(dir / "f", kFruit);
    GrepRun r = grep(dir, {"an", "f"}, "", "", "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qorch: write error: No space left on device\n");
    // -c writes its count of 0 even without a match, so the write fails and status 2 takes the
    // place of 1.
    r = grep(dir, {"-c", "zz", "f"}, "", "", "/dev/full");
    EXPECT_EQ(r.status, 2);
    r = grep(dir, {"-q", "an", "f"}, "", "", "/dev/full");  // writes nothing
    EXPECT_EQ(r.status, 0);
    fs::remove_all(dir);
}

// A matching line comes out while the writer still holds the pipe open: the
// writer closes it only after reading that line (or after a long wait,
// which fails the test).
TEST(QorchGrep, PipeLinesComeOutAsTheyArrive)
{
    for (const char* extra : {"", "--line-buffered"}) {
        SCOPED_TRACE(extra);
        // toTool carries the tool's standard input and fromTool its standard output; in each,
        // index 0 is the end to read and 1 the end to write.
        int toTool[2], fromTool[2];
        ASSERT_EQ(pipe(toTool), 0);
        ASSERT_EQ(pipe(fromTool), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(toTool[0], 0);
            dup2(fromTool[1], 1);
            // The tool must not keep its copy of toTool[1]: as long as a write end is open, its
            // own standard input never ends. The copies made by dup2 stay open across exec.
            close(toTool[0]), close(toTool[1]), close(fromTool[0]), close(fromTool[1]);
            if (*extra)
                execl(QORCH_TOOL_PATH, QORCH_TOOL_PATH, "grep", extra, "hit", static_cast<char*>(nullptr));
            else
                execl(QORCH_TOOL_PATH, QORCH_TOOL_PATH, "grep", "hit", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves out the exit handlers and the buffers
            // copied from the test process, and 127 fails the status check below.
            _exit(127);
        }
        close(toTool[0]);
        // With this copy of the write end left open, the last read loop would never see the end of
        // the tool's output.
        close(fromTool[1]);
        // partial has no line feed yet, so the tool has to hold it back as an unfinished line
        // while it prints the first one.
        const char first[] = "a hit\nmiss\npartial";
        ASSERT_EQ(write(toTool[1], first, sizeof first - 1), static_cast<ssize_t>(sizeof first - 1));
        std::string got;
        pollfd p{fromTool[0], POLLIN, 0};
        // Each wait lasts at most 20 seconds, so a tool that holds its output until the input ends
        // fails the test instead of blocking it for good. A poll result of 0 is the timeout.
        while (got.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char buf[256];
            const ssize_t n = read(fromTool[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        // At this point toTool[1] is still open, so the line cannot owe its appearance to the end
        // of the input.
        EXPECT_EQ(got, "a hit\n");
        const char rest[] = " hit\n";
        ASSERT_EQ(write(toTool[1], rest, sizeof rest - 1), static_cast<ssize_t>(sizeof rest - 1));
        // The tool sees the end of its input here and can finish; the loop below reads until it
        // has closed its output.
        close(toTool[1]);
        char buf[256];
        ssize_t n;
        while ((n = read(fromTool[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        close(fromTool[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(got, "a hit\npartial hit\n");
        // WEXITSTATUS means something only for a normal exit, so WIFEXITED is tested first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// "" when a and b are equal, else the first line where they differ.
std::string firstDifference(const std::string& a, const std::string& b)
{
    if (a == b) return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // The search starts before at, because a difference at a line feed belongs to the line which
    // that line feed ends. For x, line feed, ab against x, line feed, ac the first difference is
    // at 3, the line feed is at 1 and the excerpts start at 2: ab and ac.
    const size_t start = a.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return "got \"" + a.substr(from, 80) + "\"\nwant \"" + b.substr(from, 80) + "\"";
}

// Lines made to catch a block search that skips, splits or joins lines.
std::string craftedLines()
{
    std::string s;
    // Besides short words there are empty and blank lines, lines ending in CR, and bytes that are
    // not valid UTF-8, such as E2 and E2 88, the cut-off starts of E2 88 9E. Several lines differ
    // only in what stands next to a or the, which tries the patterns with anchors and word
    // boundaries.
    const char* const lines[] = {"", "a", "ab", "b", "a b", "xa", "bx", "the end", "The Thing", "athe", "the",
                                 "ing", "sing ing", "  ", "\t", "z", "zz z", "a\r", "\r", "ba\r", "aab", "abab",
                                 "\xE2", "\xE2\x88", "\xE2\x88\x9E", "caf\xC3\xA9", "\xC3", "x\xFFy", "Tom", "Finn.",
                                 "river Tom river", "Tom went down to the river", "1234", "_a_", "a_b b_a"};
    // Repeating the list lets the last line be followed by the first, the empty one, and puts the
    // same lines at new offsets, where block ends can fall differently.
    for (int round = 0; round < 3; ++round)
        for (const char* l : lines) {
            s += l;
            s += '\n';
        }
    s += "last line without a line feed a";
    return s;
}

// The block search gives the line search's answer on real text and on the
// crafted lines, whatever the block size, for every way of printing.
TEST(QorchGrep, BlockSearchAgreesWithLineSearch)
{
    const fs::path dir = freshDir("diff");
    const std::string text = readFile(std::string(QORCH_SOURCE_DIR) + "/bench/data/twain-tom-sawyer.txt");
    // Stops the test when the text is missing or short, since the real file is meant to hold
    // exactly 100000 bytes.
    ASSERT_GT(text.size(), 100000u);
    writeFile(dir / "real", text.substr(0, 100000));
    writeFile(dir / "crafted", craftedLines());
    // Many of these can match a line feed, such as \s\s, a\nb, [^a]*z and \W\n\w. With them a
    // search over a whole block could run from one line into the next, which the line search
    // cannot do. Others, such as x* and ab|, can match the empty string and so find something even
    // in an empty line.
    const char* const patterns[] = {
        "Twain", "(?i)Twain", "[a-z]shing", "Huck[a-zA-Z]+|Saw[a-zA-Z]+", "\\b\\w+nn\\b", "[a-q][^u-z]{13}x",
        "Tom|Sawyer|Huckleberry|Finn", "(?i)Tom|Sawyer|Huckleberry|Finn", ".{0,2}(Tom|Sawyer|Huckleberry|Finn)",
        ".{2,4}(Tom|Sawyer|Huckleberry|Finn)", "Tom.{10,25}river|river.{10,25}Tom", "[a-zA-Z]+ing",
        "\\s[a-zA-Z]{0,12}ing\\s", "([A-Za-z]awyer|[A-Za-z]inn)\\s", "[\"'][^\"']{0,30}[?!\\.][\"']",
        "\\x{221E}|\\x{2713}", "\\p{Sm}", "^", "$", "^$", "x*", "a$", "^a", "\\s+$", "\\s\\s", "a\\nb", "a\\s+b",
        "[^a]*z", "(?s)a.b", "(?s).*z$", "\\bthe\\b", "\\Bhe", "^The", "ing$", "\\w+\\s\\w+$", "(a|b)\\1", "(?i)^the",
        "\\r$", ".\\r", "[^\\n]+", "\\W\\n\\w", "e\\W*$", "(?m)^b", "(?-m)^b", "\\Ab", "b\\z", "b\\Z", "a(?=\\s)",
        "(?<=\\s)a", "(?>\\s*)z", "\\xE2", ".", "(?i)tom sawyer", "(?i)THE|ING", "(?i)a_B", "(?i)\\bab\\b",
        "1234|_a_", "ab(?i)AB", "a(bc|de)?fg", "(ab)*cd|x(yz)", "(Tom|Finn){0,1}x", "(?:the|a) (boy|girl)",
        "(Tom|Finn){,2}\\.", "(Tom|)Finn", "([Tt]om|Sid)\\b", "Tom|Finn|river", "the\\.|a\\ b", "ab|", "caf\xC3\xA9|z"};
    struct Way {
        std::vector<std::string> args;
    };
    // The order counts: w < 2 below picks the first two ways for the real text as well. With -F
    // the patterns are taken as literal text, so the last two ways search for their very
    // characters.
    const Way ways[] = {{{"-n"}}, {{"-c", "-v"}}, {{"-o", "-b"}}, {{"-n", "-C1"}}, {{"-w", "-c"}}, {{"-x", "-n"}}, {{"-i", "-n"}},
                        {{"-F", "-n"}}, {{"-F", "-i", "-c"}}};
    for (const char* pattern : patterns)
        for (size_t w = 0; w < std::size(ways); ++w) {
            // The real text with the first two ways and the default block, the
            // crafted lines with every way and block size.
            std::vector<std::string> args = ways[w].args;
            for (const char* a : {"-a", "-e"}) args.push_back(a);
            args.push_back(pattern);
            if (w < 2) args.push_back("real");
            args.push_back("crafted");
            SCOPED_TRACE(std::string(pattern) + " " + ways[w].args[0]);
            // The reference: the same command with the line search, run once and compared with the
            // run for each block size.
            const GrepRun lines = grep(dir, args, "", "QORCH_GREP_LINES=1");
            for (const char* block : {"", "QORCH_GREP_BLOCK=1", "QORCH_GREP_BLOCK=7"}) {
                // The first two ways also name real, so they run with the default block only; tiny
                // blocks over 100000 bytes would take far more steps.
                if (w < 2 && *block) continue;  // tiny blocks on the crafted lines alone
                const GrepRun r = grep(dir, args, "", block);
                EXPECT_EQ(firstDifference(r.out, lines.out), "") << block;
                EXPECT_EQ(r.status, lines.status) << block;
            }
        }
    fs::remove_all(dir);
}

// A file of several blocks, with matches on both sides of each block end
// and lines that straddle it: every block size gives the same lines.
TEST(QorchGrep, MatchesAcrossBlockEnds)
{
    const fs::path dir = freshDir("blocks");
    // text and expected grow together, so the expected lines come from how the file was built and
    // not from a run of the tool.
    std::string text, expected;
    for (int k = 0; k < 400; ++k) {
        const std::string line = std::string(static_cast<size_t>(k % 37), 'x') + (k % 3 == 0 ? "hit" : "miss") +
                                 std::string(static_cast<size_t>(k % 11), 'y');
        text += line + "\n";
        if (k % 3 == 0) expected += std::to_string(k + 1) + ":" + line + "\n";
    }
    writeFile(dir / "f", text);
    // The file has 10947 bytes, so even 4096 gives more than one block. With 16 many lines are
    // longer than a block, while 61 is more than the longest line.
    for (const char* block : {"16", "61", "100", "4096"}) {
        SCOPED_TRACE(block);
        const GrepRun r = grep(dir, {"-n", "hit", "f"}, "", std::string("QORCH_GREP_BLOCK=") + block);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.status, 0);
    }
    fs::remove_all(dir);
}

} // namespace
