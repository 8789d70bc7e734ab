/*
 * qorch - the library's functions from the shell, in the manner of grep,
 * tr, iconv and sha1sum. Built on the public interface only (qorch.h and the
 * header-only qorch.hpp); `qorch dump` also prints a compiled program with
 * the project's program dumper.
 *
 * Exit status: 0 success (grep: something matched), 1 nothing matched or
 * not found, 2 an error (bad pattern, unreadable file, bad usage).
 * grep reads its input in large blocks (grep.cpp); trim reads it line by
 * line; the other commands that read input stream it in blocks
 * (streams.cpp), so memory stays bounded by the longest line or the block
 * size.
 */
#include "grep.h"
#include "qorch.hpp"
#include "streams.h"

#if defined(QORCH_TOOL_DUMP)
#include "regexp/program_dump.h"
#endif

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kPiece = 1 << 16;

int usage()
{
    std::fputs(
        "usage: qorch COMMAND [ARGS]\n"
        "  grep [OPTION]... PATTERNS [FILE]...   (qorch grep --help)\n"
        "  replace [-g] PATTERN TEMPLATE [FILE]   (line by line; without -g the first match only)\n"
        "  find [-r] NEEDLE [FILE]   (the byte offset of the first or last NEEDLE)\n"
        "  split DELIM [FILE]   (one token per line)\n"
        "  trim SET             (standard input; each line trimmed)\n"
        "  case upper|lower [--latin]\n"
        "  utf8to16 [--be]      utf16to8 [--be]\n"
        "  hash [--sj2|--mscs] [FILE...]   HASH  KIND  FILE; the default hash, (h << 1) ^ byte,\n"
        "                       covers the last 32 bytes only; --sj2 every byte; --mscs the bytes\n"
        "                       before the first zero byte\n"
        "  multigrep -f PATTERNS_FILE [FILE...]   (ID:OFFSET:MATCH; matches inside lines)\n"
        "  dump PATTERN [OPTIONS]\n"
        "  version\n",
        stderr);
    return 2;
}

// An input: a named file or standard input ("-" or no name).
struct Input {
    std::FILE* f = nullptr;
    std::string name;
    bool owned = false;
    explicit Input(const char* path)
    {
        if (path == nullptr || std::strcmp(path, "-") == 0) {
            f = stdin;
            name = "(standard input)";
            qorchtool::binaryMode(stdin);
        } else {
            f = std::fopen(path, "rb");
            name = path;
            owned = true;
            if (f == nullptr) std::fprintf(stderr, "qorch: %s: %s\n", path, std::strerror(errno));
        }
    }
    ~Input()
    {
        if (owned && f) std::fclose(f);
    }
    bool ok() const { return f != nullptr; }
    bool readAll(std::string& out)
    {
        out.clear();
        char buf[kPiece];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        if (std::ferror(f)) {
            std::fprintf(stderr, "qorch: %s: read error\n", name.c_str());
            return false;
        }
        return true;
    }
    // Next line without its line feed; false at the end. endedByLf tells
    // whether a line feed ended it. Reads in pieces of kPiece bytes.
    bool readLine(std::string& line, bool& endedByLf)
    {
        line.clear();
        endedByLf = false;
        for (;;) {
            if (pos_ == len_) {
                if (eof_) return !line.empty();
                len_ = std::fread(buf_.data(), 1, buf_.size(), f);
                pos_ = 0;
                if (len_ == 0) {
                    eof_ = true;
                    return !line.empty();
                }
            }
            const std::string_view rest(buf_.data() + pos_, len_ - pos_);
            const size_t lf = qorch::find(rest, '\n');
            if (lf != qorch::npos) {
                line.append(rest.substr(0, lf));
                pos_ += lf + 1;
                endedByLf = true;
                return true;
            }
            line.append(rest);
            pos_ = len_;
        }
    }

private:
    std::vector<char> buf_ = std::vector<char>(kPiece);
    size_t pos_ = 0;
    size_t len_ = 0;
    bool eof_ = false;
};

void writeAll(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void reportPatternError(const char* pattern, const qorch::Error& e)
{
    std::fprintf(stderr, "qorch: %s at offset %d\n", e.message(), e.offset);
    if (e.offset >= 0) {
        std::fprintf(stderr, "  %s\n  %*s^\n", pattern, e.offset, "");
    }
}

// ---- trim --------------------------------------------------------------

int cmdTrim(int argc, char** argv)
{
    if (argc != 1) return usage();
    const std::string set = qorchtool::unescape(argv[0]);
    Input in(nullptr);
    std::string line;
    bool lf = false;
    qorchtool::binaryMode(stdout);
    while (in.readLine(line, lf)) {
        writeAll(qorch::trim(line, set));
        if (lf) writeAll("\n");
    }
    return 0;
}

// ---- dump, version ------------------------------------

int cmdDump(int argc, char** argv)
{
    if (argc < 1 || argc > 2) return usage();
#if defined(QORCH_TOOL_DUMP)
    Qor32s size = 0;
    QorStatus st = qorsRegExpGetSize(argv[0], &size);
    if (st != qorStsOk) {
        std::fprintf(stderr, "qorch: %s\n", qorch::status_message(st));
        return 2;
    }
    std::vector<Qor8u> block(static_cast<size_t>(size));
    Qor32s off = -1;
    auto* re = reinterpret_cast<QorsRegExp*>(block.data());
    st = qorsRegExpInit(argv[0], argc > 1 ? argv[1] : nullptr, re, &off);
    if (st != qorStsOk) {
        reportPatternError(argv[0], qorch::Error{st, off});
        return 2;
    }
    std::fputs(reDumpProgram(re).c_str(), stdout);
    return 0;
#else
    std::fprintf(stderr, "qorch: this build has no program dumper\n");
    return 2;
#endif
}

int cmdVersion()
{
    const QorLibraryVersion& v = qorch::version();
    std::printf("qorch %s (%s, %d.%d.%d.%d, %s)\n", v.versionText, v.fileName, v.major, v.minor, v.build, v.revision,
                v.buildDate);
    return 0;
}

} // namespace

using qorchtool::cmdCase;
using qorchtool::cmdFind;
using qorchtool::cmdHash;
using qorchtool::cmdMultigrep;
using qorchtool::cmdReplace;
using qorchtool::cmdSplit;
using qorchtool::cmdUtf16To8;
using qorchtool::cmdUtf8To16;

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    int n = argc - 2;
    char** a = argv + 2;
    if (cmd == "grep") return qorchtool::grepMain(n, a);
    if (cmd == "replace") return cmdReplace(n, a);
    if (cmd == "find") return cmdFind(n, a);
    if (cmd == "split") return cmdSplit(n, a);
    if (cmd == "trim") return cmdTrim(n, a);
    if (cmd == "case") return cmdCase(n, a);
    if (cmd == "utf8to16") return cmdUtf8To16(n, a);
    if (cmd == "utf16to8") return cmdUtf16To8(n, a);
    if (cmd == "hash") return cmdHash(n, a);
    if (cmd == "multigrep") return cmdMultigrep(n, a);
    if (cmd == "dump") return cmdDump(n, a);
    if (cmd == "version" || cmd == "--version") return cmdVersion();
    return usage();
}
