/*
 * qorch - the library's functions from the shell, in the manner of grep,
 * tr, iconv and sha1sum. Built on the public interface only (qorch.h and the
 * header-only qorch.hpp); `qorch dump` also prints a compiled program with
 * the project's program dumper.
 *
 * Exit status: 0 success (grep: something matched), 1 nothing matched or
 * not found, 2 an error (bad pattern, unreadable file, bad usage).
 * Line-oriented commands (grep, trim, case) and the UTF conversions read
 * their input in pieces, so memory stays bounded by the longest line or
 * the piece size; replace, find, hash and multigrep read each input whole.
 */
#include "qorch.hpp"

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

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr size_t kPiece = 1 << 16;

int usage()
{
    std::fputs(
        "usage: qorch COMMAND [ARGS]\n"
        "  grep [-i] [-m] [-s] [-x] [-c] [-o] [-n] [--bytes] [--match-limit N] PATTERN [FILE...]\n"
        "  replace [-g] PATTERN TEMPLATE [FILE]\n"
        "  find [-r] NEEDLE [FILE]\n"
        "  split DELIM          (standard input; one token per line)\n"
        "  trim SET             (standard input; each line trimmed)\n"
        "  case upper|lower [--latin]\n"
        "  utf8to16 [--be]      utf16to8 [--be]\n"
        "  hash [--sj2|--mscs] [FILE...]\n"
        "  multigrep -f PATTERNS_FILE [FILE...]\n"
        "  dump PATTERN [OPTIONS]\n"
        "  version\n",
        stderr);
    return 2;
}

void binaryMode(std::FILE* f)
{
#if defined(_WIN32)
    _setmode(_fileno(f), _O_BINARY);
#else
    (void)f;
#endif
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
            binaryMode(stdin);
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

// "\n", "\t", "\\", "\xHH" and plain characters, for delimiters and sets.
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

// ---- grep --------------------------------------------------------------

int cmdGrep(int argc, char** argv)
{
    std::string options;
    bool count = false, only = false, numbers = false, bytes = false;
    long long limit = 0x7FFFFFFF;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        const std::string a = argv[i];
        if (a == "--") { ++i; break; }
        if (a == "--bytes") { bytes = true; continue; }
        if (a == "--match-limit") {
            if (i + 1 >= argc) return usage();
            char* end = nullptr;
            limit = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || limit < 0 || limit > 0x7FFFFFFF) {
                std::fprintf(stderr, "qorch: bad match limit %s\n", argv[i]);
                return 2;
            }
            continue;
        }
        for (size_t k = 1; k < a.size(); ++k) {
            switch (a[k]) {
            case 'i': case 'm': case 's': case 'x': options += a[k]; break;
            case 'c': count = true; break;
            case 'o': only = true; break;
            case 'n': numbers = true; break;
            default: std::fprintf(stderr, "qorch: unknown option -%c\n", a[k]); return usage();
            }
        }
    }
    if (i >= argc) return usage();
    const char* pattern = argv[i++];
    qorch::Regex re(pattern, options);
    if (!re) {
        reportPatternError(pattern, re.error());
        return 2;
    }
    re.set_match_limit(static_cast<Qor32s>(limit));
    if (bytes) re.set_utf8(false);

    std::vector<const char*> files(argv + i, argv + argc);
    if (files.empty()) files.push_back(nullptr);
    const bool prefix = files.size() > 1;
    bool any = false, failed = false;
    for (const char* path : files) {
        Input in(path);
        if (!in.ok()) {
            failed = true;
            continue;
        }
        long long lineNo = 0, matchedLines = 0;
        std::string line;
        bool lf = false;
        while (in.readLine(line, lf)) {
            ++lineNo;
            qorch::Error err;
            if (only) {
                const std::vector<qorch::Match> all = re.find_all(line, &err);
                if (!err && !all.empty()) {
                    ++matchedLines;
                    if (!count)
                        for (const qorch::Match& m : all) {
                            if (m[0].empty()) continue;
                            if (prefix) std::printf("%s:", in.name.c_str());
                            if (numbers) std::printf("%lld:", lineNo);
                            writeAll(m[0]);
                            writeAll("\n");
                        }
                }
            } else {
                const bool hit = re.search(line, &err).has_value();
                if (hit) {
                    ++matchedLines;
                    if (!count) {
                        if (prefix) std::printf("%s:", in.name.c_str());
                        if (numbers) std::printf("%lld:", lineNo);
                        writeAll(line);
                        writeAll("\n");
                    }
                }
            }
            if (err) {
                std::fprintf(stderr, "qorch: %s: line %lld: %s\n", in.name.c_str(), lineNo, err.message());
                failed = true;
            }
        }
        if (count) {
            if (prefix) std::printf("%s:", in.name.c_str());
            std::printf("%lld\n", matchedLines);
        }
        if (matchedLines > 0) any = true;
    }
    if (failed) return 2;
    return any ? 0 : 1;
}

// ---- replace, find -----------------------------------------------------

int cmdReplace(int argc, char** argv)
{
    bool global = false;
    int i = 0;
    if (i < argc && std::strcmp(argv[i], "-g") == 0) {
        global = true;
        ++i;
    }
    if (argc - i < 2 || argc - i > 3) return usage();
    const char* pattern = argv[i];
    const char* tmplText = argv[i + 1];
    qorch::Regex re(pattern);
    if (!re) {
        reportPatternError(pattern, re.error());
        return 2;
    }
    re.set_match_limit(0x7FFFFFFF);
    qorch::Template tmpl(tmplText);
    if (!tmpl) {
        std::fprintf(stderr, "qorch: bad template: %s\n", tmpl.error().message());
        return 2;
    }
    Input in(argc - i == 3 ? argv[i + 2] : nullptr);
    std::string text;
    if (!in.ok() || !in.readAll(text)) return 2;
    qorch::Error err;
    const std::string out = global ? qorch::replace_all(re, tmpl, text, &err) : qorch::replace_first(re, tmpl, text, &err);
    if (err) {
        std::fprintf(stderr, "qorch: %s\n", err.message());
        return 2;
    }
    binaryMode(stdout);
    writeAll(out);
    return 0;
}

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
    std::string text;
    if (!in.ok() || !in.readAll(text)) return 2;
    const size_t p = reverse ? qorch::rfind(text, needle) : qorch::find(text, needle);
    if (p == qorch::npos) return 1;
    std::printf("%zu\n", p);
    return 0;
}

// ---- split, trim, case -------------------------------------------------

int cmdSplit(int argc, char** argv)
{
    if (argc != 1) return usage();
    const std::string delim = unescape(argv[0]);
    if (delim.size() != 1) {
        std::fprintf(stderr, "qorch: the delimiter is one byte\n");
        return 2;
    }
    Input in(nullptr);
    std::string text;
    if (!in.readAll(text)) return 2;
    binaryMode(stdout);
    for (std::string_view token : qorch::split(text, delim[0])) {
        writeAll(token);
        writeAll("\n");
    }
    return 0;
}

int cmdTrim(int argc, char** argv)
{
    if (argc != 1) return usage();
    const std::string set = unescape(argv[0]);
    Input in(nullptr);
    std::string line;
    bool lf = false;
    binaryMode(stdout);
    while (in.readLine(line, lf)) {
        writeAll(qorch::trim(line, set));
        if (lf) writeAll("\n");
    }
    return 0;
}

int cmdCase(int argc, char** argv)
{
    if (argc < 1 || argc > 2) return usage();
    const std::string which = argv[0];
    const bool latin = argc == 2 && std::strcmp(argv[1], "--latin") == 0;
    if ((which != "upper" && which != "lower") || (argc == 2 && !latin)) return usage();
    const bool upper = which == "upper";
    Input in(nullptr);
    std::string line;
    bool lf = false;
    binaryMode(stdout);
    while (in.readLine(line, lf)) {
        if (latin) {
            writeAll(upper ? qorch::to_upper_latin(line) : qorch::to_lower_latin(line));
        } else {
            // Lines never cut a UTF-8 sequence: the line feed is a single byte.
            const std::u16string u = qorch::utf8_to_utf16(line);
            writeAll(qorch::utf16_to_utf8(upper ? qorch::to_upper(u) : qorch::to_lower(u)));
        }
        if (lf) writeAll("\n");
    }
    return 0;
}

// ---- UTF conversion ----------------------------------------------------

// Bytes at the end of buf that may start a UTF-8 sequence still incomplete.
size_t incompleteTail(const std::string& buf)
{
    const size_t n = buf.size();
    for (size_t back = 1; back <= 6 && back <= n; ++back) {
        const unsigned char b = static_cast<unsigned char>(buf[n - back]);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte: keep looking
        size_t need = 0;
        if (b >= 0xC0 && b <= 0xDF) need = 2;
        else if (b >= 0xE0 && b <= 0xEF) need = 3;
        else if (b >= 0xF0 && b <= 0xF7) need = 4;
        else if (b >= 0xF8 && b <= 0xFB) need = 5;
        else if (b >= 0xFC && b <= 0xFD) need = 6;
        return need > back ? back : 0;
    }
    return 0;
}

int cmdUtf8To16(int argc, char** argv)
{
    const bool be = argc == 1 && std::strcmp(argv[0], "--be") == 0;
    if (argc > 1 || (argc == 1 && !be)) return usage();
    binaryMode(stdin);
    binaryMode(stdout);
    std::string pending;
    std::vector<Qor16u> out(kPiece);
    char buf[kPiece];
    bool eof = false;
    while (!eof) {
        const size_t n = std::fread(buf, 1, sizeof buf, stdin);
        if (n == 0) eof = true;
        pending.append(buf, n);
        const size_t keep = eof ? 0 : incompleteTail(pending);
        size_t at = 0;
        const size_t usable = pending.size() - keep;
        while (at < usable) {
            Qor32s srcLen = static_cast<Qor32s>(usable - at);
            Qor32s dstLen = static_cast<Qor32s>(out.size());
            qorsConvertUTF_8u16u(reinterpret_cast<const Qor8u*>(pending.data() + at), &srcLen, out.data(), &dstLen, be ? 1 : 0);
            std::fwrite(out.data(), 2, static_cast<size_t>(dstLen), stdout);
            at += static_cast<size_t>(srcLen);
        }
        pending.erase(0, usable);
    }
    return 0;
}

int cmdUtf16To8(int argc, char** argv)
{
    const bool be = argc == 1 && std::strcmp(argv[0], "--be") == 0;
    if (argc > 1 || (argc == 1 && !be)) return usage();
    binaryMode(stdin);
    binaryMode(stdout);
    std::vector<Qor16u> units;
    std::vector<Qor8u> out(3 * kPiece);
    std::string bytes;
    char buf[kPiece];
    bool eof = false;
    while (!eof) {
        const size_t n = std::fread(buf, 1, sizeof buf, stdin);
        if (n == 0) eof = true;
        bytes.append(buf, n);
        const size_t whole = bytes.size() / 2;
        units.resize(whole);
        std::memcpy(units.data(), bytes.data(), whole * 2);
        bytes.erase(0, whole * 2);
        size_t keep = 0;
        if (!eof && !units.empty()) {
            // A high surrogate at the end waits for its partner.
            Qor16u last = units.back();
            if (be) last = static_cast<Qor16u>((last >> 8) | (last << 8));
            if (last >= 0xD800 && last <= 0xDBFF) keep = 1;
        }
        size_t at = 0;
        const size_t usable = units.size() - keep;
        while (at < usable) {
            Qor32s srcLen = static_cast<Qor32s>(usable - at);
            Qor32s dstLen = static_cast<Qor32s>(out.size());
            qorsConvertUTF_16u8u(units.data() + at, &srcLen, out.data(), &dstLen, be ? 1 : 0);
            std::fwrite(out.data(), 1, static_cast<size_t>(dstLen), stdout);
            at += static_cast<size_t>(srcLen);
        }
        if (keep) bytes.insert(0, reinterpret_cast<const char*>(&units.back()), 2);
    }
    if (!bytes.empty()) {
        std::fprintf(stderr, "qorch: odd number of input bytes; the last byte was left out\n");
        return 2;
    }
    return 0;
}

// ---- hash, multigrep, dump, version ------------------------------------

int cmdHash(int argc, char** argv)
{
    int kind = 0;
    int i = 0;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--sj2") == 0) kind = 1;
        else if (std::strcmp(argv[i], "--mscs") == 0) kind = 2;
        else return usage();
    }
    std::vector<const char*> files(argv + i, argv + argc);
    if (files.empty()) files.push_back(nullptr);
    int status = 0;
    for (const char* path : files) {
        Input in(path);
        std::string text;
        if (!in.ok() || !in.readAll(text)) {
            status = 2;
            continue;
        }
        const Qor32u h = kind == 1 ? qorch::hash_sj2(text) : kind == 2 ? qorch::hash_mscs(text) : qorch::hash(text);
        std::printf("%08x  %s\n", h, path ? path : "-");
    }
    return status;
}

int cmdMultigrep(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[0], "-f") != 0) return usage();
    Input pf(argv[1]);
    if (!pf.ok()) return 2;
    std::vector<std::string> patterns;
    std::string line;
    bool lf = false;
    while (pf.readLine(line, lf))
        if (!line.empty()) patterns.push_back(line);
    if (patterns.empty()) {
        std::fprintf(stderr, "qorch: %s holds no pattern\n", argv[1]);
        return 2;
    }
    std::vector<qorch::Regex> res;
    for (const std::string& p : patterns) {
        res.emplace_back(p);
        if (!res.back()) {
            reportPatternError(p.c_str(), res.back().error());
            return 2;
        }
        res.back().set_match_limit(0x7FFFFFFF);
    }
    qorch::PatternSet set(static_cast<Qor32s>(patterns.size()));
    for (size_t k = 0; k < res.size(); ++k) set.add(res[k], static_cast<Qor32s>(k + 1));

    std::vector<const char*> files(argv + 2, argv + argc);
    if (files.empty()) files.push_back(nullptr);
    bool any = false, failed = false;
    for (const char* path : files) {
        Input in(path);
        std::string text;
        if (!in.ok() || !in.readAll(text)) {
            failed = true;
            continue;
        }
        if (text.empty()) continue;
        for (Qor32s room = 1024;; room *= 4) {
            const std::vector<qorch::PatternSet::Hit> hits = set.search(text, room);
            bool full = false;
            for (const auto& h : hits) full |= h.status == qorStsOk && static_cast<Qor32s>(h.records.size()) + 1 >= room;
            if (full && room < (1 << 24)) continue;  // a slot may have run out of records
            for (const auto& h : hits) {
                if (h.status != qorStsOk) {
                    std::fprintf(stderr, "qorch: %s: pattern %d: %s\n", in.name.c_str(), h.id, qorch::status_message(h.status));
                    failed = true;
                    continue;
                }
                for (std::string_view r : h.records) {
                    if (r.data() == nullptr) continue;
                    any = true;
                    if (files.size() > 1) std::printf("%s:", in.name.c_str());
                    std::printf("%d:%zu:", h.id, static_cast<size_t>(r.data() - text.data()));
                    writeAll(r);
                    writeAll("\n");
                }
            }
            break;
        }
    }
    if (failed) return 2;
    return any ? 0 : 1;
}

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

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    int n = argc - 2;
    char** a = argv + 2;
    if (cmd == "grep") return cmdGrep(n, a);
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
