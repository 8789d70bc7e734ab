/*
 * streams.cpp - the subcommands of qorch that stream their input: replace,
 * find, split, case, utf8to16, utf16to8, hash and multigrep.
 *
 * Every input is read in blocks of 4 MiB (QORCH_BLOCK_SIZE in the
 * environment sets another size, from 1 byte to 16 MiB: the tests use tiny
 * blocks to put block ends everywhere). Memory stays bounded by the block
 * size, or by the longest line for the line-oriented commands, and positions
 * are 64-bit, so inputs over 2 GiB get the answers small ones get. What a
 * command carries from one block to the next:
 *   find       the last (needle length - 1) bytes, where a needle may begin;
 *   replace    the line not yet ended: it works line by line, as sed does;
 *   multigrep  the line not yet ended: it searches whole lines, block by block;
 *   split      the two bytes that may be the input's final line end (the rest
 *              of a token is written as it comes);
 *   case, utf8to16  a UTF-8 sequence cut off by the block's end, and a high
 *              surrogate waiting for its partner;
 *   utf16to8   an odd byte and a high surrogate at the block's end;
 *   hash       the hash so far (the default hash: the last 32 bytes).
 * A read or write error is reported with the file's name, and the command
 * ends with status 2.
 */
#include "streams.h"

#include "qorch.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace qorchtool {

void binaryMode(std::FILE* f)
{
#if defined(_WIN32)
    _setmode(_fileno(f), _O_BINARY);
#else
    (void)f;
#endif
}

namespace {

int usage()
{
    std::fputs("qorch: bad arguments; run qorch without arguments for the usage\n", stderr);
    return 2;
}

std::size_t blockSize()
{
    static const std::size_t size = [] {
        const char* e = std::getenv("QORCH_BLOCK_SIZE");
        if (e != nullptr && *e != '\0') {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(e, &end, 10);
            if (*end == '\0' && v >= 1 && v <= (16u << 20)) return static_cast<std::size_t>(v);
        }
        return std::size_t{4} << 20;
    }();
    return size;
}

// Standard output, which keeps its first write error.
class Output {
public:
    Output() { binaryMode(stdout); }
    void write(std::string_view s)
    {
        if (failed_ || s.empty()) return;
        if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) fail();
    }
    void write(const std::u16string& u) { write(std::string_view(reinterpret_cast<const char*>(u.data()), 2 * u.size())); }
    bool failed() const { return failed_; }
    // The command's status: 2 when a write failed (reported here).
    int finish(int status)
    {
        if (!failed_ && std::fflush(stdout) != 0) fail();
        if (failed_) {
            std::fprintf(stderr, "qorch: (standard output): write error: %s\n", std::strerror(error_));
            return 2;
        }
        return status;
    }

private:
    void fail()
    {
        failed_ = true;
        error_ = errno;
    }
    bool failed_ = false;
    int error_ = 0;
};

// A named file or standard input ("-" or no name), read block by block.
class Input {
public:
    explicit Input(const char* path)
    {
        if (path == nullptr || std::strcmp(path, "-") == 0) {
            f_ = stdin;
            name_ = "(standard input)";
            binaryMode(stdin);
            return;
        }
        name_ = path;
        f_ = std::fopen(path, "rb");
        owned_ = f_ != nullptr;
        if (f_ == nullptr) std::fprintf(stderr, "qorch: %s: %s\n", path, std::strerror(errno));
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input()
    {
        if (owned_) std::fclose(f_);
    }
    bool ok() const { return f_ != nullptr && !failed_; }
    bool failed() const { return failed_; }
    const std::string& name() const { return name_; }
    // Appends the next block to buf: its size, or 0 at the end of the input
    // and after a read error (reported here; failed() tells).
    std::size_t read(std::string& buf)
    {
        if (f_ == nullptr || failed_) return 0;
        const std::size_t old = buf.size(), n = blockSize();
        buf.resize(old + n);
        const std::size_t got = std::fread(buf.data() + old, 1, n, f_);
        buf.resize(old + got);
        if (got == 0 && std::ferror(f_)) {
            failed_ = true;
            std::fprintf(stderr, "qorch: %s: read error: %s\n", name_.c_str(), std::strerror(errno));
        }
        return got;
    }

private:
    std::FILE* f_ = nullptr;
    std::string name_;
    bool owned_ = false;
    bool failed_ = false;
};

// The lines of an input without their line feeds; lf tells whether a line
// feed ended the line. A line longer than a block is gathered.
class Lines {
public:
    explicit Lines(Input& in) : in_(in) {}
    bool next(std::string_view& line, bool& lf)
    {
        if (gathered_) {
            long_.clear();
            gathered_ = false;
        }
        for (;;) {
            if (pos_ < buf_.size()) {
                const std::string_view rest = std::string_view(buf_).substr(pos_);
                const std::size_t nl = qorch::find(rest, '\n');
                if (nl != qorch::npos) {
                    pos_ += nl + 1;
                    lf = true;
                    if (long_.empty()) {
                        line = rest.substr(0, nl);
                    } else {
                        long_.append(rest.substr(0, nl));
                        line = long_;
                        gathered_ = true;
                    }
                    return true;
                }
                long_.append(rest);
            }
            buf_.clear();
            pos_ = 0;
            if (in_.read(buf_) == 0) {
                if (long_.empty()) return false;
                line = long_;
                lf = false;
                gathered_ = true;
                return true;
            }
        }
    }

private:
    Input& in_;
    std::string buf_, long_;
    std::size_t pos_ = 0;
    bool gathered_ = false;
};

void reportPatternError(const std::string& pattern, const qorch::Error& e)
{
    std::fprintf(stderr, "qorch: %s at offset %d\n", e.message(), e.offset);
    if (e.offset >= 0) std::fprintf(stderr, "  %s\n  %*s^\n", pattern.c_str(), e.offset, "");
}

} // namespace

// "\n", "\t", "\r", "\0", "\\", "\xHH" and plain characters.
std::string unescape(const char* s)
{
    std::string out;
    for (; *s; ++s) {
        if (*s != '\\' || s[1] == '\0') {
            out += *s;
            continue;
        }
        ++s;
        switch (*s) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (std::isxdigit(static_cast<unsigned char>(s[1])) && std::isxdigit(static_cast<unsigned char>(s[2]))) {
                out += static_cast<char>(std::strtol(std::string(s + 1, 2).c_str(), nullptr, 16));
                s += 2;
            } else {
                out += 'x';
            }
            break;
        default: out += *s;
        }
    }
    return out;
}

// ---- replace -------------------------------------------------------------
// Line by line: each line without its line feed is the subject, so a match
// never holds a line feed and "^" and "$" are the line's ends. Without -g
// only the input's first match is replaced. A line whose search reaches the
// match limit stays as it is, is reported, and the status is 2.

int cmdReplace(int argc, char** argv)
{
    bool global = false;
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "-g") == 0) {
        global = true;
        ++i;
    }
    if (argc - i < 2 || argc - i > 3) return usage();
    const std::string pattern = argv[i];
    const qorch::Regex re(pattern);
    if (!re) {
        reportPatternError(pattern, re.error());
        return 2;
    }
    const qorch::Template tmpl(argv[i + 1]);
    if (!tmpl) {
        std::fprintf(stderr, "qorch: bad template: %s\n", tmpl.error().message());
        return 2;
    }
    Input in(argc - i == 3 ? argv[i + 2] : nullptr);
    if (!in.ok()) return 2;
    Output out;
    Lines lines(in);
    std::string_view line;
    bool lf = false, done = false;
    int status = 0;
    unsigned long long lineNo = 0;
    while (!out.failed() && lines.next(line, lf)) {
        ++lineNo;
        qorch::Error err;
        if (done) {
            out.write(line);
        } else if (global) {
            // Most lines hold no match: one search tells, before the replacement.
            if (re.search(line, &err)) out.write(qorch::replace_all(re, tmpl, line, &err));
            else out.write(line);
        } else if (const qorch::Found f = re.search(line, &err); f) {
            out.write(qorch::replace_first(re, tmpl, line, &err));
            done = true;
        } else {
            out.write(line);
        }
        if (err) {
            std::fprintf(stderr, "qorch: %s:%llu: %s\n", in.name().c_str(), lineNo, err.message());
            status = 2;
        }
        if (lf) out.write("\n");
    }
    if (in.failed()) status = 2;
    return out.finish(status);
}

// ---- find ----------------------------------------------------------------

int cmdFind(int argc, char** argv)
{
    bool reverse = false;
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "-r") == 0) {
        reverse = true;
        ++i;
    }
    if (argc - i < 1 || argc - i > 2) return usage();
    const std::string needle = unescape(argv[i]);
    Input in(argc - i == 2 ? argv[i + 1] : nullptr);
    if (!in.ok()) return 2;
    Output out;
    if (needle.empty()) return out.finish(1);  // an empty needle is never found
    // The window: the bytes where a needle may still begin, then a block.
    const std::size_t keep = needle.size() - 1;
    std::string window;
    std::uint64_t base = 0;  // the input offset of window[0]
    std::uint64_t found = UINT64_MAX;
    while (in.read(window) > 0) {
        const std::size_t p = reverse ? qorch::rfind(window, needle) : qorch::find(window, needle);
        if (p != qorch::npos) {
            found = base + p;
            if (!reverse) break;
        }
        if (window.size() > keep) {
            const std::size_t drop = window.size() - keep;
            window.erase(0, drop);
            base += drop;
        }
    }
    if (in.failed()) return out.finish(2);
    if (found == UINT64_MAX) return out.finish(1);
    out.write(std::to_string(found) + "\n");
    return out.finish(0);
}

// ---- split ---------------------------------------------------------------
// One token a line, by the library's token rules: an empty input gives none,
// a delimiter at the end adds no empty token. The input's final line end
// ("\n" or "\r\n") belongs to no token, unless the delimiter is that byte.

int cmdSplit(int argc, char** argv)
{
    if (argc < 1 || argc > 2) return usage();
    const std::string delim = unescape(argv[0]);
    if (delim.size() != 1) {
        std::fprintf(stderr, "qorch: the delimiter is one byte\n");
        return 2;
    }
    const char d = delim[0];
    Input in(argc == 2 ? argv[1] : nullptr);
    if (!in.ok()) return 2;
    Output out;
    std::string buf, held;  // held: the current token's last bytes, not yet written
    bool started = false;   // some of the current token is written
    while (!out.failed() && (buf.clear(), in.read(buf) > 0)) {
        std::string_view rest = buf;
        for (;;) {
            const std::size_t p = qorch::find(rest, d);
            if (p != qorch::npos) {
                out.write(held);
                out.write(rest.substr(0, p));
                out.write("\n");
                held.clear();
                started = false;
                rest.remove_prefix(p + 1);
                continue;
            }
            held.append(rest);
            if (held.size() > 2) {
                out.write(std::string_view(held).substr(0, held.size() - 2));
                held.erase(0, held.size() - 2);
                started = true;
            }
            break;
        }
    }
    if (in.failed()) return out.finish(2);
    if (d != '\n' && !held.empty() && held.back() == '\n') {
        held.pop_back();
        if (d != '\r' && !held.empty() && held.back() == '\r') held.pop_back();
    }
    if (started || !held.empty()) {
        out.write(held);
        out.write("\n");
    }
    return out.finish(0);
}

// ---- case, utf8to16, utf16to8 ----------------------------------------------

namespace {

bool highSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// UTF-8 in blocks to UTF-16 units; a high surrogate at the end of a block's
// units waits for the next block, where its partner may be.
class Utf8Units {
public:
    explicit Utf8Units(bool bigEndian) : stream_(bigEndian), be_(bigEndian) {}
    // The units of one block (or of the end of the input, for last).
    const std::u16string& next(std::string_view block, bool last)
    {
        units_.clear();
        if (carry_) units_ += *carry_;
        carry_.reset();
        stream_.convert(block, units_);
        if (last) {
            stream_.finish(units_);
        } else if (!units_.empty()) {
            char16_t u = units_.back();
            if (be_) u = static_cast<char16_t>((u >> 8) | (u << 8));
            if (highSurrogate(u)) {
                carry_ = units_.back();
                units_.pop_back();
            }
        }
        return units_;
    }

private:
    qorch::Utf8ToUtf16Stream stream_;
    bool be_;
    std::u16string units_;
    std::optional<char16_t> carry_;
};

} // namespace

int cmdCase(int argc, char** argv)
{
    if (argc < 1 || argc > 2) return usage();
    const std::string which = argv[0];
    const bool latin = argc == 2 && std::strcmp(argv[1], "--latin") == 0;
    if ((which != "upper" && which != "lower") || (argc == 2 && !latin)) return usage();
    const bool upper = which == "upper";
    Input in(nullptr);
    Output out;
    std::string buf;
    Utf8Units units(false);
    for (bool last = false; !last && !out.failed();) {
        buf.clear();
        last = in.read(buf) == 0;
        if (latin) {
            out.write(upper ? qorch::to_upper_latin(buf) : qorch::to_lower_latin(buf));
        } else {
            const std::u16string& u = units.next(buf, last);
            out.write(qorch::utf16_to_utf8(upper ? qorch::to_upper(u) : qorch::to_lower(u)));
        }
    }
    return out.finish(in.failed() ? 2 : 0);
}

int cmdUtf8To16(int argc, char** argv)
{
    const bool be = argc == 1 && std::strcmp(argv[0], "--be") == 0;
    if (argc > 1 || (argc == 1 && !be)) return usage();
    Input in(nullptr);
    Output out;
    qorch::Utf8ToUtf16Stream stream(be);
    std::string buf;
    std::u16string units;
    for (bool last = false; !last && !out.failed();) {
        buf.clear();
        units.clear();
        last = in.read(buf) == 0;
        stream.convert(buf, units);
        if (last) stream.finish(units);
        out.write(units);
    }
    return out.finish(in.failed() ? 2 : 0);
}

int cmdUtf16To8(int argc, char** argv)
{
    const bool be = argc == 1 && std::strcmp(argv[0], "--be") == 0;
    if (argc > 1 || (argc == 1 && !be)) return usage();
    Input in(nullptr);
    Output out;
    std::string bytes;  // what is left of the input: an odd byte, a waiting high surrogate
    std::u16string units;
    for (bool last = false; !last && !out.failed();) {
        last = in.read(bytes) == 0;
        units.resize(bytes.size() / 2);
        std::memcpy(units.data(), bytes.data(), 2 * units.size());
        std::size_t use = units.size();
        if (!last && use > 0) {
            char16_t u = units.back();
            if (be) u = static_cast<char16_t>((u >> 8) | (u << 8));
            if (highSurrogate(u)) --use;  // it waits for its partner
        }
        out.write(qorch::utf16_to_utf8(std::u16string_view(units).substr(0, use), be));
        bytes.erase(0, 2 * use);
    }
    if (in.failed()) return out.finish(2);
    if (!bytes.empty()) {
        std::fprintf(stderr, "qorch: odd number of input bytes; the last byte was left out\n");
        return out.finish(2);
    }
    return out.finish(0);
}

// ---- hash ------------------------------------------------------------------
// The three hashes of the library, over whole files, block by block:
//   shift  h = (h << 1) ^ byte: only the last 32 bytes count;
//   sj2    h = h * 31 + byte over every byte;
//   mscs   h = h * 33 ^ byte from 5381, up to the first zero byte.
// Each line: the hash, which hash and what it covers, the file name.

int cmdHash(int argc, char** argv)
{
    enum Kind { kShift, kSj2, kMscs } kind = kShift;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--sj2") == 0) kind = kSj2;
        else if (std::strcmp(argv[i], "--mscs") == 0) kind = kMscs;
        else return usage();
    }
    static const char* const kLabel[] = {"shift:last-32-bytes", "sj2:all-bytes", "mscs:up-to-first-zero-byte"};
    std::vector<const char*> files(argv + i, argv + argc);
    if (files.empty()) files.push_back(nullptr);
    Output out;
    int status = 0;
    for (const char* path : files) {
        Input in(path);
        if (!in.ok()) {
            status = 2;
            continue;
        }
        std::string buf, tail;
        Qor32u h = 0;
        bool first = true, stopped = false;
        while (!stopped && (buf.clear(), in.read(buf) > 0)) {
            switch (kind) {
            case kShift:
                if (buf.size() >= 32) tail.assign(buf, buf.size() - 32, 32);
                else {
                    tail += buf;
                    if (tail.size() > 32) tail.erase(0, tail.size() - 32);
                }
                break;
            case kSj2: {
                Qor32u scale = 1, base = 31;
                for (std::size_t e = buf.size(); e != 0; e >>= 1, base *= base)
                    if (e & 1) scale *= base;
                h = h * scale + qorch::hash_sj2(buf);
                break;
            }
            case kMscs:
                // The library takes the first block; the steps go on here.
                if (first) h = qorch::hash_mscs(buf);
                else
                    for (char c : buf) {
                        if (c == '\0') break;
                        h = h * 33 ^ static_cast<unsigned char>(c);
                    }
                stopped = qorch::find(buf, '\0') != qorch::npos;  // nothing after a zero byte counts
                break;
            }
            first = false;
        }
        if (in.failed()) {
            status = 2;
            continue;
        }
        if (kind == kShift) h = qorch::hash(tail);
        if (kind == kMscs && first) h = qorch::hash_mscs("");
        char line[32];
        std::snprintf(line, sizeof line, "%08x  ", static_cast<unsigned>(h));
        out.write(line);
        out.write(kLabel[kind]);
        out.write("  ");
        out.write(path ? path : "-");
        out.write("\n");
    }
    return out.finish(status);
}

// ---- multigrep -------------------------------------------------------------
// The patterns of a file (one a line; "\r\n" line ends and empty lines are
// fine) searched together over each input, in blocks of whole lines. Every
// pattern is compiled with the m option, so "^" and "$" are line ends, and
// matches lie inside lines, wherever a block ends: when a pattern's match in
// a block runs over a line feed, that pattern's matches in the block are
// taken from its lines one by one. Each match: [FILE:]ID:OFFSET:TEXT, in the order of
// the offsets, and of the identifiers at one offset.

int cmdMultigrep(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[0], "-f") != 0) return usage();
    std::vector<std::string> patterns;
    {
        Input pf(argv[1]);
        if (!pf.ok()) return 2;
        Lines lines(pf);
        std::string_view line;
        bool lf = false;
        while (lines.next(line, lf)) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!line.empty()) patterns.emplace_back(line);
        }
        if (pf.failed()) return 2;
    }
    if (patterns.empty()) {
        std::fprintf(stderr, "qorch: %s holds no pattern\n", argv[1]);
        return 2;
    }
    std::vector<qorch::Regex> res;
    for (const std::string& p : patterns) {
        res.emplace_back(p, "m");
        if (!res.back()) {
            reportPatternError(p, res.back().error());
            return 2;
        }
    }
    qorch::PatternSet set(static_cast<Qor32s>(patterns.size()));
    for (std::size_t k = 0; k < res.size(); ++k) set.add(res[k], static_cast<Qor32s>(k + 1));

    std::vector<const char*> files(argv + 2, argv + argc);
    if (files.empty()) files.push_back(nullptr);
    Output out;
    bool any = false, failed = false;
    for (const char* path : files) {
        Input in(path);
        if (!in.ok()) {
            failed = true;
            continue;
        }
        std::string buf;
        std::uint64_t base = 0;  // the input offset of buf[0]
        for (bool last = false; !last && !out.failed();) {
            last = in.read(buf) == 0;
            const std::size_t lf = qorch::rfind(buf, '\n');
            const std::size_t cut = last ? buf.size() : (lf == qorch::npos ? 0 : lf + 1);
            if (cut == 0) continue;  // no whole line yet
            const std::string_view block = std::string_view(buf).substr(0, cut);
            qorch::Error err;
            const std::vector<qorch::PatternSet::Hit> hits = set.search(block, 1024, &err);
            if (err) {
                std::fprintf(stderr, "qorch: %s: %s\n", in.name().c_str(), err.message());
                failed = true;
            }
            struct Found {
                std::uint64_t offset;
                Qor32s id;
                std::string_view text;
            };
            std::vector<Found> found;
            for (const auto& h : hits) {
                if (h.status != qorStsOk) {
                    std::fprintf(stderr, "qorch: %s: pattern %d: %s\n", in.name().c_str(), h.id, qorch::status_message(h.status));
                    failed = true;
                    continue;
                }
                bool acrossLines = false;
                for (std::string_view r : h.records) acrossLines = acrossLines || qorch::find(r, '\n') != qorch::npos;
                if (!acrossLines) {
                    for (std::string_view r : h.records)
                        if (r.data() != nullptr) found.push_back({base + static_cast<std::uint64_t>(r.data() - block.data()), h.id, r});
                    continue;
                }
                // A match ran over a line feed: this pattern's matches come
                // from its lines, one by one.
                const qorch::Regex& re = res[static_cast<std::size_t>(h.id) - 1];
                const std::size_t groups = static_cast<std::size_t>(re.group_count());
                for (std::size_t at = 0; at < block.size();) {
                    std::size_t end = qorch::find(block.substr(at), '\n');
                    end = end == qorch::npos ? block.size() : at + end;
                    const qorch::MatchList ms = re.find_all(block.substr(at, end - at));
                    if (ms.error) {
                        std::fprintf(stderr, "qorch: %s: pattern %d: %s\n", in.name().c_str(), h.id, ms.error.message());
                        failed = true;
                    }
                    for (const qorch::Match& m : ms)
                        for (std::size_t k = groups > 1 ? 1 : 0; k < (groups > 1 ? groups : 1); ++k)
                            if (m.matched(k)) found.push_back({base + static_cast<std::uint64_t>(m[k].data() - block.data()), h.id, m[k]});
                    at = end + 1;
                }
            }
            std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
                return x.offset != y.offset ? x.offset < y.offset : x.id < y.id;
            });
            for (const Found& m : found) {
                any = true;
                std::string head;
                if (files.size() > 1) head = in.name() + ":";
                head += std::to_string(m.id) + ":" + std::to_string(m.offset) + ":";
                out.write(head);
                out.write(m.text);
                out.write("\n");
            }
            buf.erase(0, cut);
            base += cut;
        }
        if (in.failed()) failed = true;
    }
    return out.finish(failed ? 2 : (any ? 0 : 1));
}

} // namespace qorchtool
