/*
 * qorch grep: grep's options and meaning over the library's regular
 * expressions.
 *
 * Input is read in blocks (4 MiB by default, on line boundaries), and each
 * read is searched as soon as it arrives, so the lines of a pipe come out as
 * they come in. Three ways to find the matching lines:
 *
 * - Literal search. When every match must hold one of a few literals (a text
 *   analysis of the pattern finds them, through groups that must match and
 *   under case folding), only the lines that hold one are searched on their
 *   own; a pattern that is nothing but such literals needs no search at all.
 * - Block search. The pattern, compiled with the m option so that "^" and
 *   "$" mean line start and line end, is searched once over a window of
 *   whole lines. The line around the match start is then searched on its
 *   own: it matches when that search finds something (a match that crosses
 *   a line end never counts), and the block search goes on after it.
 * - Line search: each line on its own.
 *
 * The block search is used only when it cannot skip a line that matches on
 * its own. That holds when every item of the pattern behaves at a line
 * boundary inside the block as it does at the end of a lone line: "^", "$",
 * "\b" and "\B" do (a line feed is no word character), and text items see
 * the same units. Lookarounds written in the pattern may look past the line
 * end, "\A", "\z", "\Z" and "\G" mean the subject's ends, "(?-m)" takes the
 * line meaning away, and atomic groups and possessive quantifiers may keep a
 * piece of a match that ran past the line end and so reject a start where
 * the lone line matches: any of these, or anything that looks like one,
 * sends the pattern to the line search. So does the s option: a "." that
 * runs to the window's end and back costs time in the square of the window.
 * The lookarounds that -w adds test one unit that is never a line feed,
 * which behaves the same on both sides. A block search that reaches the
 * match limit searches its window line by line instead, so the answer never
 * depends on the limit of a window.
 *
 * The match limit of a line search grows with the line: budget(n) =
 * min(2^31 - 1, 1,000,000 + 1,000 n) node executions for n bytes, unless
 * --match-limit sets one. A line that reaches it (or the nesting bound, told
 * apart below) is reported with its file and number, counts as not
 * matching, and makes the exit status 2.
 *
 * For tests, QORCH_GREP_BLOCK=N sets the block (and window) size in bytes and
 * QORCH_GREP_LINES=1 uses the line search alone.
 */
#include "grep.h"
#include "grep_count.h"

#include "qorch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorchtool {
namespace {

constexpr Qor32s kMaxLen = 0x7FFFFFFF;
constexpr size_t kDefaultBlock = size_t(4) << 20;
constexpr size_t kWindow = size_t(256) << 10;

// The default match limit of a search over n bytes.
Qor32s budget(size_t n)
{
    const unsigned long long b = 1000000ull + 1000ull * static_cast<unsigned long long>(n);
    return b > static_cast<unsigned long long>(kMaxLen) ? kMaxLen : static_cast<Qor32s>(b);
}

// ---- Platform -----------------------------------------------------------

#if defined(_WIN32)
using ReadCount = int;
ReadCount sysRead(int fd, char* p, size_t n) { return _read(fd, p, static_cast<unsigned>(std::min<size_t>(n, 1u << 30))); }
ReadCount sysWrite(int fd, const char* p, size_t n) { return _write(fd, p, static_cast<unsigned>(std::min<size_t>(n, 1u << 30))); }
int sysOpen(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
int sysClose(int fd) { return _close(fd); }
bool isTerminal(int fd) { return _isatty(fd) != 0; }
#else
using ReadCount = ssize_t;
ReadCount sysRead(int fd, char* p, size_t n) { return ::read(fd, p, std::min<size_t>(n, size_t(1) << 30)); }
ReadCount sysWrite(int fd, const char* p, size_t n) { return ::write(fd, p, std::min<size_t>(n, size_t(1) << 30)); }
int sysOpen(const char* path) { return ::open(path, O_RDONLY); }
int sysClose(int fd) { return ::close(fd); }
bool isTerminal(int fd) { return ::isatty(fd) != 0; }
#endif

// ---- Output ---------------------------------------------------------------

// Standard output through one buffer; the first write error stops all
// writing and is kept for the exit status.
class Output {
public:
    void put(std::string_view s)
    {
        if (failed_) return;
        buf_.append(s);
        if (buf_.size() >= (size_t(1) << 16)) flush();
    }
    void put(char c) { put(std::string_view(&c, 1)); }
    void putNumber(unsigned long long v)
    {
        char tmp[24];
        int n = 0;
        do tmp[n++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0);
        std::reverse(tmp, tmp + n);
        put(std::string_view(tmp, static_cast<size_t>(n)));
    }
    void flush()
    {
        size_t at = 0;
        while (!failed_ && at < buf_.size()) {
            const ReadCount w = sysWrite(1, buf_.data() + at, buf_.size() - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                failed_ = true;
                error_ = w < 0 ? errno : EIO;
                break;
            }
            at += static_cast<size_t>(w);
        }
        buf_.clear();
    }
    bool failed() const { return failed_; }
    int error() const { return error_; }

private:
    std::string buf_;
    bool failed_ = false;
    int error_ = 0;
};

// ---- Options --------------------------------------------------------------

struct Options {
    std::vector<std::string> patterns;
    bool patternGiven = false;  // by -e or -f
    bool fixed = false, icase = false, invert = false, word = false, wholeLine = false;
    bool count = false, listMatching = false, listNonMatching = false, quiet = false;
    long long maxCount = -1;
    bool numbers = false, byteOffset = false, only = false, noMessages = false;
    int withName = -1;  // -1: when there is more than one file or -r
    long long after = 0, before = 0;
    bool recursive = false, dereference = false, text = false, color = false, lineBuffered = false;
    bool multiline = false, dotall = false, extended = false, bytes = false;
    long long matchLimit = -1;
    std::vector<std::string> files;
};

const char kUsage[] = "usage: qorch grep [OPTION]... PATTERNS [FILE]...\n";

const char kHelp[] =
    "usage: qorch grep [OPTION]... PATTERNS [FILE]...\n"
    "Prints the lines of each FILE (standard input for none or \"-\") that match\n"
    "PATTERNS, regular expressions of the qorch library, one per line.\n"
    "\n"
    "Patterns:\n"
    "  -E, --extended-regexp     the library's syntax (the default)\n"
    "  -F, --fixed-strings       PATTERNS are plain strings\n"
    "  -e, --regexp=PATTERNS     patterns to search for (repeatable)\n"
    "  -f, --file=FILE           patterns from FILE, one per line\n"
    "  -i, --ignore-case         letters match either case (in UTF-8 text also\n"
    "                            the one-to-one Unicode case pairs)\n"
    "  -w, --word-regexp         matches of whole words only\n"
    "  -x, --line-regexp         matches of whole lines only\n"
    "      --multiline           the m option: ^ and $ at line feeds\n"
    "      --dotall              the s option: . matches a line feed\n"
    "      --extended            the x option: white space and # comments\n"
    "      --bytes               one byte per character instead of UTF-8\n"
    "      --match-limit=N       node executions per line (default grows\n"
    "                            with the line: 1,000,000 + 1,000 per byte)\n"
    "Selection and output:\n"
    "  -v, --invert-match        select the lines that do not match\n"
    "  -c, --count               print the number of selected lines per file\n"
    "  -l, --files-with-matches  print the names of files with a selected line\n"
    "  -L, --files-without-match print the names of files without one\n"
    "  -q, --quiet, --silent     print nothing; status 0 at the first selected line\n"
    "  -m, --max-count=NUM       stop after NUM selected lines\n"
    "  -o, --only-matching       print the matches, one per line\n"
    "  -n, --line-number         prefix line numbers\n"
    "  -b, --byte-offset         prefix byte offsets\n"
    "  -H, --with-filename       prefix file names\n"
    "  -h, --no-filename         no file names\n"
    "  -A, --after-context=NUM   NUM lines after each selected line\n"
    "  -B, --before-context=NUM  NUM lines before each selected line\n"
    "  -C, --context=NUM         NUM lines before and after\n"
    "  -s, --no-messages         no messages about missing or unreadable files\n"
    "  -a, --text                search binary files as text\n"
    "  -r, --recursive           search directories (symbolic links inside not followed)\n"
    "  -R, --dereference-recursive  search directories, following every link\n"
    "      --color[=WHEN]        highlight matches: never, always or auto\n"
    "      --line-buffered       write each line at once\n"
    "  -V, --version             print the version\n"
    "      --help                print this help\n"
    "\n"
    "A file with a zero byte in its first block is binary: its lines are not\n"
    "printed, \"binary file matches\" is said instead. Exit status: 0 when a line\n"
    "was selected, 1 when none was, 2 after an error.\n";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "qorch: %s\n%sTry 'qorch grep --help' for more information.\n", message.c_str(), kUsage);
    return 2;
}

bool parseCount(const std::string& text, long long& out)
{
    if (text.empty()) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        if (v > (0x7FFFFFFFFFFFFFFFLL - 9) / 10) return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Adds the lines of text as patterns (a final line feed ends the last one).
void addPatternLines(std::vector<std::string>& out, std::string_view text, bool fromFile)
{
    if (fromFile && !text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (fromFile && text.empty()) return;  // an empty file holds no pattern
    size_t at = 0;
    for (;;) {
        const size_t lf = text.find('\n', at);
        out.emplace_back(text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at));
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
}

bool readWholeFile(const std::string& path, std::string& out)
{
    const int fd = path == "-" ? 0 : sysOpen(path.c_str());
    if (fd < 0) return false;
    char tmp[1 << 16];
    for (;;) {
        const ReadCount n = sysRead(fd, tmp, sizeof tmp);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            if (fd != 0) sysClose(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        out.append(tmp, static_cast<size_t>(n));
    }
    if (fd != 0) sysClose(fd);
    return true;
}

// Parses the arguments; returns -1 to go on, or the exit status.
int parseOptions(int argc, char** argv, Options& o)
{
    std::vector<std::string> operands;
    bool optionsEnded = false;
    std::string colorWhen = "never";
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        // Takes the value of an option: the rest of the word or the next word.
        auto valueOf = [&](const std::string& name, std::string& value, const std::string* inline_) -> bool {
            if (inline_) {
                value = *inline_;
                return true;
            }
            if (i + 1 >= argc) {
                usageError("option requires an argument -- '" + name + "'");
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto apply = [&](const std::string& name, const std::string* inline_) -> int {
            std::string v;
            long long n = 0;
            if (name == "e" || name == "regexp") {
                if (!valueOf(name, v, inline_)) return 2;
                addPatternLines(o.patterns, v, false);
                o.patternGiven = true;
            } else if (name == "f" || name == "file") {
                if (!valueOf(name, v, inline_)) return 2;
                std::string text;
                if (!readWholeFile(v, text)) {
                    std::fprintf(stderr, "qorch: %s: %s\n", v.c_str(), std::strerror(errno));
                    return 2;
                }
                addPatternLines(o.patterns, text, true);
                o.patternGiven = true;
            } else if (name == "m" || name == "max-count") {
                if (!valueOf(name, v, inline_)) return 2;
                if (!parseCount(v, n)) return usageError("invalid max count");
                o.maxCount = n;
            } else if (name == "A" || name == "after-context" || name == "B" || name == "before-context" ||
                       name == "C" || name == "context") {
                if (!valueOf(name, v, inline_)) return 2;
                if (!parseCount(v, n)) return usageError(v + ": invalid context length argument");
                if (name == "A" || name == "after-context" || name == "C" || name == "context") o.after = n;
                if (name == "B" || name == "before-context" || name == "C" || name == "context") o.before = n;
            } else if (name == "match-limit") {
                if (!valueOf(name, v, inline_)) return 2;
                if (!parseCount(v, n) || n > kMaxLen) return usageError("bad match limit " + v);
                o.matchLimit = n;
            } else if (name == "color" || name == "colour") {
                colorWhen = inline_ ? *inline_ : "auto";
                if (colorWhen != "never" && colorWhen != "always" && colorWhen != "auto" && colorWhen != "yes" &&
                    colorWhen != "no" && colorWhen != "force" && colorWhen != "none" && colorWhen != "tty" &&
                    colorWhen != "if-tty")
                    return usageError("invalid argument '" + colorWhen + "' for '--color'");
            } else if (inline_) {
                return usageError("option '--" + name + "' doesn't allow an argument");
            } else if (name == "E" || name == "extended-regexp") {
            } else if (name == "F" || name == "fixed-strings") o.fixed = true;
            else if (name == "i" || name == "ignore-case") o.icase = true;
            else if (name == "no-ignore-case") o.icase = false;
            else if (name == "v" || name == "invert-match") o.invert = true;
            else if (name == "w" || name == "word-regexp") o.word = true;
            else if (name == "x" || name == "line-regexp") o.wholeLine = true;
            else if (name == "c" || name == "count") o.count = true;
            else if (name == "l" || name == "files-with-matches") o.listMatching = true, o.listNonMatching = false;
            else if (name == "L" || name == "files-without-match") o.listNonMatching = true, o.listMatching = false;
            else if (name == "q" || name == "quiet" || name == "silent") o.quiet = true;
            else if (name == "n" || name == "line-number") o.numbers = true;
            else if (name == "b" || name == "byte-offset") o.byteOffset = true;
            else if (name == "o" || name == "only-matching") o.only = true;
            else if (name == "s" || name == "no-messages") o.noMessages = true;
            else if (name == "H" || name == "with-filename") o.withName = 1;
            else if (name == "h" || name == "no-filename") o.withName = 0;
            else if (name == "a" || name == "text") o.text = true;
            else if (name == "r" || name == "recursive") o.recursive = true, o.dereference = false;
            else if (name == "R" || name == "dereference-recursive") o.recursive = true, o.dereference = true;
            else if (name == "line-buffered") o.lineBuffered = true;
            else if (name == "multiline") o.multiline = true;
            else if (name == "dotall") o.dotall = true;
            else if (name == "extended") o.extended = true;
            else if (name == "bytes") o.bytes = true;
            else if (name == "help") {
                std::fputs(kHelp, stdout);
                return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
            } else if (name == "V" || name == "version") {
                const QorLibraryVersion& ver = qorch::version();
                std::printf("qorch grep %s (%s)\n", ver.versionText, ver.fileName);
                return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
            } else if (name.size() == 1) {
                return usageError("invalid option -- '" + name + "'");
            } else {
                return usageError("unrecognized option '--" + name + "'");
            }
            return -1;
        };
        int st = -1;
        if (a[1] == '-') {
            const size_t eq = a.find('=');
            const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const std::string value = eq == std::string::npos ? std::string() : a.substr(eq + 1);
            st = apply(name, eq == std::string::npos ? nullptr : &value);
        } else {
            for (size_t k = 1; k < a.size() && st < 0; ++k) {
                const std::string letter(1, a[k]);
                if (std::strchr("efmABC", a[k]) && k + 1 < a.size()) {
                    const std::string rest = a.substr(k + 1);
                    st = apply(letter, &rest);
                    break;
                }
                st = apply(letter, nullptr);
            }
        }
        if (st >= 0) return st;
    }
    if (!o.patternGiven) {
        if (operands.empty()) return usageError("no pattern given");
        addPatternLines(o.patterns, operands.front(), false);
        operands.erase(operands.begin());
    }
    o.files = operands;
    if (colorWhen == "always" || colorWhen == "yes" || colorWhen == "force") {
        o.color = true;
    } else if (colorWhen == "auto" || colorWhen == "tty" || colorWhen == "if-tty") {
        const char* term = std::getenv("TERM");
        o.color = isTerminal(1) && term != nullptr && std::strcmp(term, "dumb") != 0;
    }
    return -1;
}

// ---- Patterns -------------------------------------------------------------

std::string escapeLiteral(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c != '\0' && std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
        out += c;
    }
    return out;
}

// True when the pattern holds nothing that could make a block search skip a
// line that matches on its own (see the top of this file). A plain text
// test: whatever looks like one of the items counts as one.
bool blockSearchSafe(std::string_view p)
{
    static const char* const kUnsafe[] = {"\\A", "\\z", "\\Z", "\\G", "(?=", "(?!", "(?<", "(?P", "(?>",
                                          "*+", "++", "?+", "}+"};
    for (const char* u : kUnsafe)
        if (p.find(u) != std::string_view::npos) return false;
    // Inline options that turn m off: "(?" letters "-" letters with an m.
    for (size_t at = p.find("(?"); at != std::string_view::npos; at = p.find("(?", at + 2)) {
        bool off = false;
        for (size_t k = at + 2; k < p.size(); ++k) {
            const char c = p[k];
            if (c == '-') off = true;
            else if ((c == 'm' && off) || (c == 's' && !off)) return false;
            else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) break;
        }
    }
    return true;
}

// Literal analysis: a set of byte strings of which every match of a
// pattern holds at least one, or an empty set when the analysis is not sure
// of any. A plain text scan; whatever it does not know ends a run of
// literal characters, and anything it cannot follow gives up.
using LiteralSet = std::vector<std::string>;

// The better of two sets for a search: longer shortest member, then fewer.
bool betterSet(const LiteralSet& a, const LiteralSet& b)
{
    if (a.empty()) return false;
    if (b.empty()) return true;
    auto shortest = [](const LiteralSet& s) {
        size_t n = s.front().size();
        for (const std::string& l : s) n = std::min(n, l.size());
        return n;
    };
    if (shortest(a) != shortest(b)) return shortest(a) > shortest(b);
    return a.size() < b.size();
}

// The end of the bracket class that opens at p[i], or npos.
size_t classEnd(std::string_view p, size_t i)
{
    size_t k = i + 1;
    if (k < p.size() && p[k] == '^') ++k;
    if (k < p.size() && p[k] == ']') ++k;
    for (; k < p.size() && p[k] != ']'; ++k) {
        if (p[k] == '\\') ++k;
        else if (p[k] == '[' && k + 1 < p.size() && p[k + 1] == ':') {
            const size_t close = p.find(":]", k + 2);
            if (close == std::string_view::npos) return std::string_view::npos;
            k = close + 1;
        }
    }
    return k < p.size() ? k : std::string_view::npos;
}

// The ")" that closes the group opening at p[i], or npos.
size_t groupEnd(std::string_view p, size_t i)
{
    int depth = 0;
    for (size_t k = i; k < p.size(); ++k) {
        const char c = p[k];
        if (c == '\\') ++k;
        else if (c == '[') {
            k = classEnd(p, k);
            if (k == std::string_view::npos) return k;
        } else if (c == '(') ++depth;
        else if (c == ')' && --depth == 0) return k;
    }
    return std::string_view::npos;
}

LiteralSet literalsOfAlternation(std::string_view p);

// One alternative: the best of its runs of plain characters (each not made
// optional by a quantifier) and of its groups that must match.
LiteralSet literalsOfSequence(std::string_view p)
{
    LiteralSet best;
    std::string run;
    bool lastLiteral = false;
    auto endRun = [&] {
        if (run.size() >= 2 && betterSet(LiteralSet{run}, best)) best = LiteralSet{run};
        run.clear();
        lastLiteral = false;
    };
    auto isHex = [](char h) { return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'); };
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size()) return {};
            const char e = p[++i];
            if (e == 'Q' || e == 'E' || e == 'c' || e == 'k' || e == 'g' || e == 'N' || e == 'o') return {};
            const bool alnum = (e >= '0' && e <= '9') || (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z');
            if (!alnum) {
                run += e;
                lastLiteral = true;
                continue;
            }
            endRun();
            if ((e == 'x' || e == 'p' || e == 'P') && i + 1 < p.size() && p[i + 1] == '{') {
                const size_t close = p.find('}', i + 1);  // \x{..}, \p{..}, \P{..}
                if (close == std::string_view::npos) return {};
                i = close;
            } else if (e == 'x') {
                for (int k = 0; k < 2 && i + 1 < p.size() && isHex(p[i + 1]); ++k) ++i;
            } else if (e == 'p' || e == 'P') {
                ++i;  // a one-letter property name
            } else if (e >= '0' && e <= '9') {
                while (i + 1 < p.size() && p[i + 1] >= '0' && p[i + 1] <= '9') ++i;  // back reference or octal
            }
            continue;
        }
        if (c == '[') {
            i = classEnd(p, i);
            if (i == std::string_view::npos) return {};
            endRun();
            continue;
        }
        if (c == '(') {
            endRun();
            const size_t close = groupEnd(p, i);
            if (close == std::string_view::npos) return {};
            const char q = close + 1 < p.size() ? p[close + 1] : '\0';
            const bool optional =
                q == '?' || q == '*' || (q == '{' && close + 2 < p.size() && (p[close + 2] == '0' || p[close + 2] == ','));
            std::string_view body = p.substr(i + 1, close - i - 1);
            bool plain = true;
            if (!body.empty() && body[0] == '?') {
                plain = body.size() >= 2 && body[1] == ':';
                body.remove_prefix(plain ? 2 : 0);
            }
            if (plain && !optional) {
                const LiteralSet inner = literalsOfAlternation(body);
                if (betterSet(inner, best)) best = inner;
            }
            i = close;
            continue;
        }
        if (c == ')' || c == '|') return {};  // not one alternative
        if (c == '*' || c == '?' || c == '{') {
            if (lastLiteral) run.pop_back();
            endRun();
            if (c == '{') {
                const size_t close = p.find('}', i);
                if (close == std::string_view::npos) return {};
                i = close;
            }
            continue;
        }
        if (c == '+' || c == '.' || c == '^' || c == '$') {
            endRun();
            continue;
        }
        run += c;
        lastLiteral = true;
    }
    endRun();
    return best;
}

// Every alternative at this level must give a set; the union is the answer.
LiteralSet literalsOfAlternation(std::string_view p)
{
    LiteralSet out;
    size_t from = 0;
    for (size_t i = 0; i <= p.size(); ++i) {
        const char c = i < p.size() ? p[i] : '|';
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            i = classEnd(p, i);
            if (i == std::string_view::npos) return {};
        } else if (c == '(') {
            i = groupEnd(p, i);
            if (i == std::string_view::npos) return {};
        } else if (c == '|') {
            const LiteralSet s = literalsOfSequence(p.substr(from, i - from));
            if (s.empty()) return {};
            for (const std::string& l : s)
                if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
            from = i + 1;
        }
    }
    return out;
}

// True when the pattern is nothing but ASCII literals between top-level
// bars ("Tom|Finn"): then a line that holds one of them matches, and no
// search needs to confirm it.
bool onlyLiterals(std::string_view p)
{
    bool empty = true;
    for (size_t i = 0; i < p.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c == '|') {
            if (empty) return false;
            empty = true;
            continue;
        }
        if (c >= 0x80 || std::strchr(".^$*+?{}()[]", c) != nullptr || c == '\0') return false;
        if (c == '\\') {
            if (i + 1 >= p.size()) return false;
            const unsigned char e = static_cast<unsigned char>(p[++i]);
            if (e >= 0x80 || (e >= '0' && e <= '9') || (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z')) return false;
        }
        empty = false;
    }
    return !empty;
}

// The literal set of a whole pattern; inline options that fold case or
// allow white space anywhere in it give up.
LiteralSet requiredLiterals(std::string_view p)
{
    for (size_t at = p.find("(?"); at != std::string_view::npos; at = p.find("(?", at + 2))
        for (size_t k = at + 2; k < p.size() && ((p[k] >= 'a' && p[k] <= 'z') || p[k] == '-'); ++k)
            if (p[k] == 'i' || p[k] == 'x') return {};
    return literalsOfAlternation(p);
}

// ---- Search ---------------------------------------------------------------

enum class Hit { No, Yes, Limit };

Hit searchSpan(QorsRegExp* re, const char* p, size_t n, Qor32s limit, size_t* start)
{
    static const char empty = 0;
    if (n > static_cast<size_t>(kMaxLen)) return Hit::Limit;
    qorsRegExpSetMatchLimit(limit, re);
    QorsRegExpMatch m[1];
    Qor32s count = 1;
    const QorStatus st = qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(n ? p : &empty), static_cast<Qor32s>(n), re,
                                           m, &count);
    if (st != qorStsOk) return Hit::Limit;
    if (count == 0) return Hit::No;
    if (start) *start = static_cast<size_t>(m[0].start - reinterpret_cast<const Qor8u*>(n ? p : &empty));
    return Hit::Yes;
}

// The nesting bound. A search that would nest below a floor near the end
// of the thread's stack stops with the match-limit status (see qorch.h:
// the floor lies one eighth of the stack, at least 8 KiB and at most 64 KiB,
// above its end). To tell the two apart, searches run on a stack of our own
// whose band around that floor is filled with a mark: a search that stopped
// with the band written reached the floor. The band starts 16 KiB below the
// floor and ends 16 KiB above it; no search gets that deep without reaching
// the floor but one that came within 16 KiB of it. Elsewhere every stop is
// reported as the match limit.
#if defined(__linux__)
constexpr size_t kSearchStack = size_t(64) << 20;
constexpr size_t kGuard = 4096;
constexpr size_t kBand = 16 << 10;
constexpr Qor32u kMark = 0x5EA4C0DEu;
char* gStackLow = nullptr;  // null: searches run on the first thread's stack

volatile Qor32u* bandStart() { return reinterpret_cast<volatile Qor32u*>(gStackLow + (64 << 10) - kBand); }

void markBand()
{
    if (!gStackLow) return;
    volatile Qor32u* w = bandStart();
    for (size_t k = 0; k < 2 * kBand / sizeof(Qor32u); ++k) w[k] = kMark;
}

// True when a search wrote into the band since it was marked; marks it again.
bool nestingBoundReached()
{
    if (!gStackLow) return false;
    volatile Qor32u* w = bandStart();
    bool written = false;
    for (size_t k = 0; k < 2 * kBand / sizeof(Qor32u) && !written; ++k) written = w[k] != kMark;
    if (written) markBand();
    return written;
}
#else
bool nestingBoundReached() { return false; }
#endif

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A literal that a matching line holds; with fold, in either case of its
// ASCII letters (then it is searched for in a lowercase copy of the text).
struct Literal {
    std::string text;
    bool fold = false;
};

Literal makeLiteral(std::string text, bool fold)
{
    Literal l;
    l.fold = fold && std::any_of(text.begin(), text.end(), asciiLetter);
    if (l.fold)
        for (char& c : text) c = asciiLower(c);
    l.text = std::move(text);
    return l;
}

// The first place of text in [p, end), or null.
const char* findText(const std::string& text, const char* p, const char* end)
{
    const size_t slice = size_t(1) << 30;
    const size_t len = text.size();
    while (static_cast<size_t>(end - p) >= len) {
        const size_t n = std::min(static_cast<size_t>(end - p), slice);
        const size_t at = qorch::find(std::string_view(p, n), text);
        if (at != qorch::npos) return p + at;
        if (n == static_cast<size_t>(end - p)) return nullptr;
        p += n - (len - 1);
    }
    return nullptr;
}

// ---- The searcher ---------------------------------------------------------

const char kColorMatch[] = "\33[01;31m\33[K";
const char kColorName[] = "\33[35m\33[K";
const char kColorNumber[] = "\33[32m\33[K";
const char kColorSep[] = "\33[36m\33[K";
const char kColorEnd[] = "\33[m\33[K";

class Grep {
public:
    explicit Grep(Options& o) : o_(o) {}
    int run();

private:
    struct File {
        std::string name;
        char* buf = nullptr;
        unsigned long long base = 0;           // file offset of buf[0]
        long long selected = 0;
        bool stop = false;
        bool binary = false;
        bool binaryReported = false;
        unsigned long long printedEnd = ~0ull;  // file offset after the last line printed
        long long afterLeft = 0;
        unsigned long long countPos = 0;        // line numbers are counted up to here
        long long countLine = 1;
        unsigned long long windowLimitEnd = 0;  // lines before this offset: line search
    };

    bool compile();
    void searchOperand(const std::string& path);
    void searchTree(const std::string& path, bool top);
    void searchFd(int fd, const std::string& name);
    void region(File& f, const char* rs, const char* re);
    const char* nextMatch(File& f, const char* p, const char* end);
    Hit lineMatches(File& f, const char* ls, const char* le);
    void select(File& f, const char* ls, const char* le);
    void printLine(File& f, const char* ls, const char* le, char sep, long long number);
    void printPrefix(File& f, char sep, long long number, unsigned long long offset);
    void flushAfter(File& f, const char* upto);
    long long lineNumber(File& f, const char* p);
    void reportLimit(File& f, const char* ls, const char* le);
    void message(const std::string& text)
    {
        out_.flush();
        std::fprintf(stderr, "qorch: %s\n", text.c_str());
    }
    unsigned long long offsetOf(const File& f, const char* p) const { return f.base + static_cast<unsigned long long>(p - f.buf); }

    Options& o_;
    qorch::Regex line_;   // one line at a time
    qorch::Regex block_;  // whole windows, with the m option
    bool useBlock_ = false;
    std::vector<Literal> literals_;       // every matching line holds one of them
    std::vector<const char*> litNext_;    // the next place of each in the region, or null
    std::vector<bool> litKnown_;          // whether litNext_ holds a place searched for
    bool literalsDecide_ = false;         // a line that holds one matches
    std::unique_ptr<char[]> lower_;       // the region in lowercase, for folded literals
    size_t lowerSize_ = 0;
    const char* lowerBase_ = nullptr;     // the region's start
    bool noPatterns_ = false;
    bool withName_ = false;
    bool context_ = false;
    size_t blockSize_ = kDefaultBlock;
    size_t window_ = kWindow;
    Output out_;
    bool anySelected_ = false;
    bool errors_ = false;
    bool quit_ = false;
    bool printedAny_ = false;
    std::unique_ptr<char[]> storage_;  // not cleared: read() fills what is used
    size_t storageSize_ = 0;
};

bool Grep::compile()
{
    std::string body;
    const char* close = o_.extended ? "\n)" : ")";
    if (o_.patterns.empty()) {
        noPatterns_ = true;
        return true;
    }
    std::string userText;
    for (size_t k = 0; k < o_.patterns.size(); ++k) {
        const std::string p = o_.fixed ? escapeLiteral(o_.patterns[k]) : o_.patterns[k];
        userText += p;
        userText += '\n';
        if (o_.patterns.size() == 1 && !o_.word && !o_.wholeLine) {
            body = p;
        } else {
            if (k) body += '|';
            body += "(?:" + p + close;
        }
    }
    if (o_.word) body = "(?<![0-9A-Za-z_])(?:" + body + close + "(?![0-9A-Za-z_])";
    if (o_.wholeLine) body = "^(?:" + body + close + "$";
    std::string opts;
    if (o_.icase) opts += 'i';
    if (o_.multiline) opts += 'm';
    if (o_.dotall) opts += 's';
    if (o_.extended) opts += 'x';
    line_ = qorch::Regex(body, opts);
    if (!line_) {
        const qorch::Error e = line_.error();
        std::fprintf(stderr, "qorch: %s at offset %d\n", e.message(), e.offset);
        if (e.offset >= 0 && o_.patterns.size() == 1 && !o_.word && !o_.wholeLine && !o_.fixed)
            std::fprintf(stderr, "  %s\n  %*s^\n", body.c_str(), e.offset, "");
        return false;
    }
    useBlock_ = blockSearchSafe(userText) && !o_.dotall;
    if (o_.patterns.size() == 1 && !o_.extended) {
        // A leading "(?i)" folds case for the whole pattern, as -i does.
        std::string_view p0 = o_.fixed ? std::string_view() : std::string_view(o_.patterns[0]);
        const std::string escaped = o_.fixed ? escapeLiteral(o_.patterns[0]) : std::string();
        if (o_.fixed) p0 = escaped;
        bool fold = o_.icase;
        if (p0.substr(0, 4) == "(?i)") {
            p0.remove_prefix(4);
            fold = true;
        }
        for (std::string& l : requiredLiterals(p0)) literals_.push_back(makeLiteral(std::move(l), fold));
        // Folded UTF-8 text matches other bytes than the literal's own ("é"
        // matches "É"), which a lowercase copy of ASCII letters cannot see.
        if (fold && !o_.bytes &&
            std::any_of(literals_.begin(), literals_.end(), [](const Literal& l) {
                return std::any_of(l.text.begin(), l.text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            }))
            literals_.clear();
        literalsDecide_ = !literals_.empty() && !o_.word && !o_.wholeLine && onlyLiterals(p0);
    }
    if (literals_.size() > 8) {
        literals_.clear();
        literalsDecide_ = false;
    }
    if (const char* forced = std::getenv("QORCH_GREP_LINES"); forced && std::strcmp(forced, "1") == 0) {
        useBlock_ = false;
        literals_.clear();
        literalsDecide_ = false;
    }
    if (useBlock_) {
        block_ = qorch::Regex(body, opts + (o_.multiline ? "" : "m"));
        useBlock_ = static_cast<bool>(block_);
    }
    if (o_.bytes) {
        line_.set_utf8(false);
        if (useBlock_) block_.set_utf8(false);
    }
    return true;
}

long long Grep::lineNumber(File& f, const char* p)
{
    const char* from = f.buf + (f.countPos - f.base);
    if (p > from) {
        f.countLine += static_cast<long long>(countLineFeeds(from, static_cast<size_t>(p - from)));
        f.countPos = offsetOf(f, p);
    }
    return f.countLine;
}

void Grep::reportLimit(File& f, const char* ls, const char* le)
{
    errors_ = true;
    const long long n = lineNumber(f, ls);
    (void)le;
    message((nestingBoundReached() ? "nesting bound reached at " : "match limit reached at ") + f.name + ":" +
            std::to_string(n));
}

Hit Grep::lineMatches(File& f, const char* ls, const char* le)
{
    if (noPatterns_) return Hit::No;
    const size_t n = static_cast<size_t>(le - ls);
    if (n > static_cast<size_t>(kMaxLen)) {
        errors_ = true;
        message(f.name + ":" + std::to_string(lineNumber(f, ls)) + ": line too long");
        return Hit::No;
    }
    const Qor32s limit = o_.matchLimit >= 0 ? static_cast<Qor32s>(o_.matchLimit) : budget(n);
    const Hit h = searchSpan(line_.native(), ls, n, limit, nullptr);
    if (h == Hit::Limit) reportLimit(f, ls, le);
    return h;
}

// The start of the next line in [p, end) that matches, or end.
const char* Grep::nextMatch(File& f, const char* p, const char* end)
{
    if (!literals_.empty()) {
        // Only the lines that hold one of the literals can match. litNext_
        // keeps where each was found last in this region (null: nowhere
        // after that).
        while (p < end && !f.stop) {
            const char* s = end;
            for (size_t k = 0; k < literals_.size(); ++k) {
                const char*& next = litNext_[k];
                if (!litKnown_[k] || (next != nullptr && next < p)) {
                    if (literals_[k].fold) {
                        const char* low = lower_.get() + (p - lowerBase_);
                        const char* at = findText(literals_[k].text, low, low + (end - p));
                        next = at ? p + (at - low) : nullptr;
                    } else {
                        next = findText(literals_[k].text, p, end);
                    }
                    litKnown_[k] = true;
                }
                if (next != nullptr && next < s) s = next;
            }
            if (s == end) return end;
            const char* ls = s;
            while (ls > p && ls[-1] != '\n') --ls;
            const char* le = static_cast<const char*>(std::memchr(s, '\n', static_cast<size_t>(end - s)));
            if (!le) le = end;
            if (literalsDecide_ || lineMatches(f, ls, le) == Hit::Yes) return ls;
            p = le < end ? le + 1 : end;
        }
        return end;
    }
    while (p < end && !f.stop) {
        if (!useBlock_ || offsetOf(f, p) < f.windowLimitEnd) {
            const char* le = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!le) le = end;
            if (lineMatches(f, p, le) == Hit::Yes) return p;
            p = le < end ? le + 1 : end;
            continue;
        }
        // A window of whole lines from p.
        const char* we = end;
        if (static_cast<size_t>(end - p) > window_) {
            const char* lf = static_cast<const char*>(std::memchr(p + window_ - 1, '\n', static_cast<size_t>(end - (p + window_ - 1))));
            we = lf ? lf + 1 : end;
        }
        const size_t n = static_cast<size_t>(we - p);
        size_t at = 0;
        const Hit h = n > static_cast<size_t>(kMaxLen) ? Hit::Limit
                                                        : searchSpan(block_.native(), p, n, budget(n), &at);
        if (h == Hit::Limit) {
            nestingBoundReached();  // the line search tells which stop it was
            f.windowLimitEnd = offsetOf(f, we);
            continue;
        }
        // An empty match at the window's end after a line feed starts no line.
        if (h == Hit::No || (at >= n && we[-1] == '\n')) {
            p = we;
            continue;
        }
        const char* s = p + at;
        const char* ls = s;
        while (ls > p && ls[-1] != '\n') --ls;
        const char* le = static_cast<const char*>(std::memchr(s, '\n', static_cast<size_t>(we - s)));
        if (!le) le = we;
        if (lineMatches(f, ls, le) == Hit::Yes) return ls;
        p = le < we ? le + 1 : we;
    }
    return end;
}

void Grep::printPrefix(File& f, char sep, long long number, unsigned long long offset)
{
    const char sepText[2] = {sep, 0};
    if (withName_) {
        if (o_.color) out_.put(kColorName);
        out_.put(f.name);
        if (o_.color) out_.put(kColorEnd);
        if (o_.color) out_.put(kColorSep);
        out_.put(sepText);
        if (o_.color) out_.put(kColorEnd);
    }
    if (o_.numbers) {
        if (o_.color) out_.put(kColorNumber);
        out_.putNumber(static_cast<unsigned long long>(number));
        if (o_.color) out_.put(kColorEnd);
        if (o_.color) out_.put(kColorSep);
        out_.put(sepText);
        if (o_.color) out_.put(kColorEnd);
    }
    if (o_.byteOffset) {
        if (o_.color) out_.put(kColorNumber);
        out_.putNumber(offset);
        if (o_.color) out_.put(kColorEnd);
        if (o_.color) out_.put(kColorSep);
        out_.put(sepText);
        if (o_.color) out_.put(kColorEnd);
    }
}

void Grep::printLine(File& f, const char* ls, const char* le, char sep, long long number)
{
    const unsigned long long start = offsetOf(f, ls);
    if (context_ && printedAny_ && start != f.printedEnd) {
        if (o_.color) out_.put(kColorSep);
        out_.put("--");
        if (o_.color) out_.put(kColorEnd);
        out_.put('\n');
    }
    printedAny_ = true;
    f.printedEnd = offsetOf(f, le) + 1;
    const std::string_view line(ls, static_cast<size_t>(le - ls));
    const bool wantMatches = sep == ':' && !o_.invert && (o_.only || o_.color);
    if (!wantMatches) {
        printPrefix(f, sep, number, start);
        out_.put(line);
        out_.put('\n');
    } else {
        qorch::Error err;
        line_.set_match_limit(o_.matchLimit >= 0 ? static_cast<Qor32s>(o_.matchLimit) : budget(line.size()));
        const std::vector<qorch::Match> all = line_.find_all(line, &err);
        if (err) {
            reportLimit(f, ls, le);
            if (o_.only) return;
        }
        if (o_.only) {
            for (const qorch::Match& m : all) {
                if (m[0].empty()) continue;
                printPrefix(f, sep, number, start + static_cast<unsigned long long>(m[0].data() - ls));
                if (o_.color) out_.put(kColorMatch);
                out_.put(m[0]);
                if (o_.color) out_.put(kColorEnd);
                out_.put('\n');
            }
        } else {
            printPrefix(f, sep, number, start);
            const char* at = ls;
            for (const qorch::Match& m : err ? std::vector<qorch::Match>() : all) {
                if (m[0].empty()) continue;
                out_.put(std::string_view(at, static_cast<size_t>(m[0].data() - at)));
                out_.put(kColorMatch);
                out_.put(m[0]);
                out_.put(kColorEnd);
                at = m[0].data() + m[0].size();
            }
            out_.put(std::string_view(at, static_cast<size_t>(le - at)));
            out_.put('\n');
        }
    }
    if (o_.lineBuffered) out_.flush();
}

// Prints the after-context lines still owed, up to the line at upto.
void Grep::flushAfter(File& f, const char* upto)
{
    while (f.afterLeft > 0 && f.printedEnd != ~0ull && f.printedEnd >= f.base) {
        const char* ls = f.buf + (f.printedEnd - f.base);
        if (ls >= upto) return;
        const char* le = static_cast<const char*>(std::memchr(ls, '\n', static_cast<size_t>(upto - ls)));
        if (!le) le = upto;
        --f.afterLeft;
        printLine(f, ls, le, '-', o_.numbers ? lineNumber(f, ls) : 0);
    }
}

void Grep::select(File& f, const char* ls, const char* le)
{
    if (o_.maxCount >= 0 && f.selected >= o_.maxCount) {
        f.stop = true;
        return;
    }
    ++f.selected;
    anySelected_ = true;
    if (o_.quiet) {
        f.stop = true;
        quit_ = true;
        return;
    }
    if (o_.listMatching || o_.listNonMatching) {
        f.stop = true;
        return;
    }
    if (o_.maxCount >= 0 && f.selected >= o_.maxCount) f.stop = true;
    if (o_.count) return;
    if (f.binary) {
        if (!f.binaryReported) {
            f.binaryReported = true;
            message(f.name + ": binary file matches");
        }
        f.stop = true;
        return;
    }
    if (o_.only && o_.invert) return;
    flushAfter(f, ls);
    const long long number = o_.numbers ? lineNumber(f, ls) : 0;
    if (context_ && o_.before > 0) {
        // Up to o_.before lines before ls, none printed already.
        const char* low = f.buf;
        if (f.printedEnd != ~0ull && f.printedEnd > f.base) low = f.buf + (f.printedEnd - f.base);
        std::vector<const char*> starts;
        const char* q = ls;
        while (static_cast<long long>(starts.size()) < o_.before && q > low) {
            const char* s = q - 1;  // the line feed of the line before
            while (s > low && s[-1] != '\n') --s;
            starts.push_back(s);
            q = s;
        }
        for (size_t k = starts.size(); k-- > 0;) {
            const char* s = starts[k];
            const char* e = static_cast<const char*>(std::memchr(s, '\n', static_cast<size_t>(ls - s)));
            printLine(f, s, e, '-', number - static_cast<long long>(k) - 1);
        }
    }
    printLine(f, ls, le, ':', number);
    f.afterLeft = context_ ? o_.after : 0;
}

// Selects among the lines of [rs, re), all complete but perhaps the last
// one of the input.
void Grep::region(File& f, const char* rs, const char* re)
{
    // Not yet searched in this region: below any place the search starts from.
    litNext_.assign(literals_.size(), nullptr);
    litKnown_.assign(literals_.size(), false);
    if (std::any_of(literals_.begin(), literals_.end(), [](const Literal& l) { return l.fold; })) {
        const size_t n = static_cast<size_t>(re - rs);
        if (lowerSize_ < n) {
            lower_.reset(new char[n]);
            lowerSize_ = n;
        }
        for (size_t at = 0; at < n;) {
            const size_t piece = std::min(n - at, size_t(1) << 30);
            qorsLowercaseLatin_8u(reinterpret_cast<const Qor8u*>(rs + at), reinterpret_cast<Qor8u*>(lower_.get() + at),
                                  static_cast<Qor32s>(piece));
            at += piece;
        }
        lowerBase_ = rs;
    }
    const char* p = rs;
    while (p < re && !f.stop) {
        const char* m = nextMatch(f, p, re);
        if (!o_.invert) {
            if (m == re) break;
            const char* le = static_cast<const char*>(std::memchr(m, '\n', static_cast<size_t>(re - m)));
            if (!le) le = re;
            select(f, m, le);
            p = le < re ? le + 1 : re;
        } else {
            for (const char* q = p; q < m && !f.stop;) {
                const char* le = static_cast<const char*>(std::memchr(q, '\n', static_cast<size_t>(m - q)));
                if (!le) le = m;
                select(f, q, le);
                q = le + 1;
            }
            if (m == re) break;
            const char* le = static_cast<const char*>(std::memchr(m, '\n', static_cast<size_t>(re - m)));
            p = le ? le + 1 : re;
        }
    }
    if (!quit_) flushAfter(f, re);
}

void Grep::searchFd(int fd, const std::string& name)
{
    File f;
    f.name = name;
    size_t len = 0, done = 0, scanned = 0;
    bool first = true;
    for (;;) {
        if (storageSize_ - len < blockSize_) {
            // Room for a block after what is kept.
            const size_t size = std::max(2 * blockSize_, 2 * len + blockSize_);
            std::unique_ptr<char[]> bigger(new char[size]);
            if (len) std::memcpy(bigger.get(), storage_.get(), len);
            storage_ = std::move(bigger);
            storageSize_ = size;
        }
        f.buf = storage_.get();
        const ReadCount n = sysRead(fd, f.buf + len, blockSize_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            errors_ = true;
            if (!o_.noMessages) message(name + ": " + std::strerror(errno));
            break;
        }
        if (n == 0) {
            if (len > done) region(f, f.buf + done, f.buf + len);
            break;
        }
        if (first) {
            first = false;
            f.binary = !o_.text && std::memchr(f.buf + len, 0, static_cast<size_t>(n)) != nullptr;
        }
        len += static_cast<size_t>(n);
        // The complete lines that have arrived.
        size_t last = 0;
        for (size_t k = len; k > std::max(done, scanned); --k)
            if (f.buf[k - 1] == '\n') {
                last = k;
                break;
            }
        scanned = len;
        if (last == 0) continue;
        region(f, f.buf + done, f.buf + last);
        if (f.stop || quit_) break;
        out_.flush();
        if (out_.failed()) break;
        // Keep the partial line, and the lines that before-context may need.
        size_t keep = last;
        for (long long k = 0; context_ && k < o_.before && keep > 0; ++k) {
            --keep;
            while (keep > 0 && f.buf[keep - 1] != '\n') --keep;
        }
        lineNumber(f, f.buf + keep);
        std::memmove(f.buf, f.buf + keep, len - keep);
        f.base += keep;
        len -= keep;
        done = last - keep;
        scanned = len;
    }
    if (quit_) return;
    if (o_.count && !o_.listMatching && !o_.listNonMatching) {
        if (withName_) {
            if (o_.color) out_.put(kColorName);
            out_.put(name);
            if (o_.color) out_.put(kColorEnd);
            if (o_.color) out_.put(kColorSep);
            out_.put(':');
            if (o_.color) out_.put(kColorEnd);
        }
        out_.putNumber(static_cast<unsigned long long>(f.selected));
        out_.put('\n');
    }
    if ((o_.listMatching && f.selected > 0) || (o_.listNonMatching && f.selected == 0)) {
        if (o_.color) out_.put(kColorName);
        out_.put(name);
        if (o_.color) out_.put(kColorEnd);
        out_.put('\n');
    }
    if (o_.lineBuffered) out_.flush();
}

void Grep::searchOperand(const std::string& path)
{
    if (path == "-") {
#if defined(_WIN32)
        _setmode(0, _O_BINARY);
#endif
        searchFd(0, "(standard input)");
        return;
    }
    searchTree(path, true);
}

void Grep::searchTree(const std::string& path, bool top)
{
    if (quit_ || out_.failed()) return;
    struct stat st {};
    const bool followLinks = top || o_.dereference;
#if defined(_WIN32)
    const int sr = ::stat(path.c_str(), &st);
    (void)followLinks;
#else
    const int sr = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
#endif
    if (sr != 0) {
        errors_ = true;
        if (!o_.noMessages) message(path + ": " + std::strerror(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        if (!o_.recursive) {
            errors_ = true;
            if (!o_.noMessages) message(path + ": Is a directory");
            return;
        }
#if defined(_WIN32)
        errors_ = true;
        if (!o_.noMessages) message(path + ": directories are not searched on this system");
#else
        DIR* d = ::opendir(path.c_str());
        if (!d) {
            errors_ = true;
            if (!o_.noMessages) message(path + ": " + std::strerror(errno));
            return;
        }
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
        std::sort(names.begin(), names.end());
        const std::string prefix = path == "." && !top ? std::string() : path.back() == '/' ? path : path + "/";
        for (const std::string& n : names) searchTree(prefix + n, false);
#endif
        return;
    }
#if !defined(_WIN32)
    if (!top && !S_ISREG(st.st_mode)) return;  // links not followed, devices, pipes
#endif
    const int fd = sysOpen(path.c_str());
    if (fd < 0) {
        errors_ = true;
        if (!o_.noMessages) message(path + ": " + std::strerror(errno));
        return;
    }
    searchFd(fd, path);
    sysClose(fd);
}

int Grep::run()
{
    if (!compile()) return 2;
    if (const char* b = std::getenv("QORCH_GREP_BLOCK")) {
        long long v = 0;
        if (parseCount(b, v) && v >= 1 && v <= (1LL << 30)) blockSize_ = static_cast<size_t>(v);
    }
    window_ = std::min(blockSize_, kWindow);
    context_ = (o_.after > 0 || o_.before > 0) && !o_.only && !o_.count && !o_.quiet && !o_.listMatching &&
               !o_.listNonMatching;
    bool implicitDot = false;
    if (o_.files.empty()) {
        if (o_.recursive) {
            o_.files.push_back(".");
            implicitDot = true;
        } else {
            o_.files.push_back("-");
        }
    }
    withName_ = o_.withName >= 0 ? o_.withName == 1 : (o_.files.size() > 1 || o_.recursive);
    if (o_.maxCount == 0) return 1;
    for (const std::string& path : o_.files) {
        if (implicitDot) {
            // Names under the working directory without "./", as the user wrote none.
            searchTree(".", false);
        } else {
            searchOperand(path);
        }
        if (quit_ || out_.failed()) break;
    }
    if (quit_) return 0;
    out_.flush();
    if (out_.failed()) {
        std::fprintf(stderr, "qorch: write error: %s\n", std::strerror(out_.error()));
        return 2;
    }
    if (errors_) return 2;
    return anySelected_ ? 0 : 1;
}

} // namespace

#if defined(__linux__)
namespace {
struct Job {
    Grep* grep;
    int status;
};
void* runJob(void* arg)
{
    Job* job = static_cast<Job*>(arg);
    markBand();
    job->status = job->grep->run();
    return nullptr;
}
} // namespace
#endif

int grepMain(int argc, char** argv)
{
    Options o;
    const int st = parseOptions(argc, argv, o);
    if (st >= 0) return st;
    Grep g(o);
#if defined(__linux__)
    // The search thread, on a stack with a guard page at its end.
    void* mem = mmap(nullptr, kSearchStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                     -1, 0);
    if (mem != MAP_FAILED) {
        char* base = static_cast<char*>(mem);
        pthread_attr_t attr;
        pthread_t thread;
        Job job{&g, 2};
        bool ran = false;
        if (mprotect(base, kGuard, PROT_NONE) == 0 && pthread_attr_init(&attr) == 0) {
            gStackLow = base + kGuard;
            if (pthread_attr_setstack(&attr, gStackLow, kSearchStack - kGuard) == 0 &&
                pthread_create(&thread, &attr, runJob, &job) == 0) {
                pthread_join(thread, nullptr);
                ran = true;
            }
            pthread_attr_destroy(&attr);
        }
        gStackLow = nullptr;
        munmap(mem, kSearchStack);
        if (ran) return job.status;
    }
#endif
    return g.run();
}

} // namespace qorchtool
