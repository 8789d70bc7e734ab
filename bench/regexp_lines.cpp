/*
 * regexp_lines.cpp - one call per line: every non-empty line of the two
 * Twain books (line ends stripped) is one subject, searched once with each
 * of the usual regex benchmark patterns, as a program that reads its input
 * line by line does.
 *
 * Engines: qorsRegExpFind_8u (no g, format 1, match limit 2^31 - 1, room for
 * 8 records), the PCRE2 interpreter and its JIT (UTF mode, match data made
 * once and reused, subjects not checked again for UTF-8 validity) and RE2
 * (Match, unanchored, the whole-match span only). Each engine's count of
 * matched lines is computed once before timing; a pattern whose counts differ
 * is flagged. Times are the median of qorbench::medianSeconds over one pass
 * of all lines, divided by the number of lines; ratio = peer time / our time
 * (above 1 = we are faster), and the geometric means of the ratios close the
 * table.
 *
 * An argument selects the patterns whose text contains it.
 */
#include "bench_common.h"
#include "pcre2_peer.h"

#include "qorch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef QORCH_HAVE_PCRE2
#include <pcre2.h>
#endif
#ifdef QORCH_HAVE_RE2
#include <re2/re2.h>
#endif

namespace {

/* The 17 patterns, as every engine here reads them. */
const char* const kPatterns[] = {
    "Twain",
    "(?i)Twain",
    "[a-z]shing",
    "Huck[a-zA-Z]+|Saw[a-zA-Z]+",
    "\\b\\w+nn\\b",
    "[a-q][^u-z]{13}x",
    "Tom|Sawyer|Huckleberry|Finn",
    "(?i)Tom|Sawyer|Huckleberry|Finn",
    ".{0,2}(Tom|Sawyer|Huckleberry|Finn)",
    ".{2,4}(Tom|Sawyer|Huckleberry|Finn)",
    "Tom.{10,25}river|river.{10,25}Tom",
    "[a-zA-Z]+ing",
    "\\s[a-zA-Z]{0,12}ing\\s",
    "([A-Za-z]awyer|[A-Za-z]inn)\\s",
    "[\"'][^\"']{0,30}[?!\\.][\"']",
    "\\x{221E}|\\x{2713}",
    "\\p{Sm}",
};
constexpr int kNumPatterns = sizeof kPatterns / sizeof kPatterns[0];

enum Engine { kOurs, kPcre2, kPcre2Jit, kRe2, kNumEngines };
const char* const kEngineNames[kNumEngines] = {"qorch", "pcre2", "pcre2-jit", "re2"};

/* One engine for one pattern: whether a line matches; -1 on an error. */
using LineMatcher = std::function<int(std::string_view)>;

struct Ours {
    QorsRegExp* re = nullptr;
    QorsRegExpMatch recs[8];
    explicit Ours(const char* pattern)
    {
        Qor32s err = 0;
        if (qorsRegExpInitAlloc(pattern, "", &re, &err) != qorStsOk) {
            std::fprintf(stderr, "qorch: %s does not compile (offset %d)\n", pattern, err);
            std::exit(2);
        }
        qorsRegExpSetMatchLimit(0x7FFFFFFF, re);
        qorsRegExpSetFormat(1, re);
    }
    ~Ours() { qorsRegExpFree(re); }
    int match(std::string_view line)
    {
        Qor32s n = 8;
        const QorStatus st = qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(line.data()),
                                               static_cast<Qor32s>(line.size()), re, recs, &n);
        if (st != qorStsOk) return -1;
        return n > 0;
    }
};

#ifdef QORCH_HAVE_PCRE2
struct Pcre2 : qorbench::Pcre2Peer {
    Pcre2(const char* pattern, bool useJit) : Pcre2Peer(pattern, useJit)
    {
        if (useJit && !jit)
            std::fprintf(stderr, "pcre2: %s has no JIT form; the interpreter stands in\n", pattern);
    }
    int match(std::string_view line)
    {
        const int rc = Pcre2Peer::match(line.data(), line.size(), 0);
        if (rc == PCRE2_ERROR_NOMATCH) return 0;
        return rc > 0 ? 1 : -1;
    }
};
#endif

#ifdef QORCH_HAVE_RE2
struct Re2 {
    std::unique_ptr<RE2> re;
    explicit Re2(const char* pattern) : re(std::make_unique<RE2>(pattern))
    {
        if (!re->ok()) {
            std::fprintf(stderr, "re2: %s does not compile\n", pattern);
            std::exit(2);
        }
    }
    int match(std::string_view line)
    {
        re2::StringPiece m;
        const re2::StringPiece s(line.data(), line.size());
        return re->Match(s, 0, s.size(), RE2::UNANCHORED, &m, 1) ? 1 : 0;
    }
};
#endif

/* Lines matched in one pass, or -1 when a search failed. */
long pass(const LineMatcher& m, const std::vector<std::string_view>& lines)
{
    long n = 0;
    for (std::string_view line : lines) {
        const int r = m(line);
        if (r < 0) return -1;
        n += r;
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    const char* only = argc > 1 ? argv[1] : nullptr;
    const std::vector<std::string_view> lines = qorbench::bookLines();
    size_t bytes = 0;
    for (std::string_view l : lines) bytes += l.size();
    std::printf("One call per line: %zu non-empty lines of the two Twain books, %.1f bytes on average.\n",
                lines.size(), static_cast<double>(bytes) / static_cast<double>(lines.size()));
    std::printf("Median ns per line; lines matched per engine; ratio = peer time / qorch time.\n\n");
    std::printf("%-38s", "pattern");
    for (int e = 0; e < kNumEngines; ++e) std::printf(" %10s", kEngineNames[e]);
    std::printf("  | lines matched (qorch pcre2 jit re2)   | ratio vs pcre2  jit    re2\n");

    double logSum[kNumEngines] = {};
    int logN[kNumEngines] = {};
    double worst[kNumEngines] = {1e300, 1e300, 1e300, 1e300};
    const char* worstPattern[kNumEngines] = {};
    int differ = 0;
    for (int p = 0; p < kNumPatterns; ++p) {
        const char* pattern = kPatterns[p];
        if (only && !std::strstr(pattern, only)) continue;
        LineMatcher engines[kNumEngines];
        auto ours = std::make_shared<Ours>(pattern);
        engines[kOurs] = [ours](std::string_view l) { return ours->match(l); };
#ifdef QORCH_HAVE_PCRE2
        auto pi = std::make_shared<Pcre2>(pattern, false);
        engines[kPcre2] = [pi](std::string_view l) { return pi->match(l); };
        auto pj = std::make_shared<Pcre2>(pattern, true);
        engines[kPcre2Jit] = [pj](std::string_view l) { return pj->match(l); };
#endif
#ifdef QORCH_HAVE_RE2
        auto r2 = std::make_shared<Re2>(pattern);
        engines[kRe2] = [r2](std::string_view l) { return r2->match(l); };
#endif
        long counts[kNumEngines];
        double ns[kNumEngines];
        for (int e = 0; e < kNumEngines; ++e) {
            counts[e] = -2;
            ns[e] = 0;
            if (!engines[e]) continue;
            counts[e] = pass(engines[e], lines);
            long sink = 0;
            const double s = qorbench::medianSeconds([&] { sink += pass(engines[e], lines); });
            ns[e] = s * 1e9 / static_cast<double>(lines.size());
            if (sink == 42) std::printf(" ");
        }
        bool same = true;
        for (int e = 1; e < kNumEngines; ++e)
            if (counts[e] != -2 && counts[e] != counts[kOurs]) same = false;
        differ += !same;

        std::printf("%-38s", pattern);
        for (int e = 0; e < kNumEngines; ++e) {
            if (ns[e] > 0)
                std::printf(" %10.1f", ns[e]);
            else
                std::printf(" %10s", "n/a");
        }
        std::printf("  |");
        for (int e = 0; e < kNumEngines; ++e) std::printf(" %7ld", counts[e] == -2 ? 0L : counts[e]);
        std::printf(" %-8s |", same ? "" : "DIFFER");
        for (int e = 1; e < kNumEngines; ++e) {
            if (ns[e] <= 0) {
                std::printf(" %6s", "n/a");
                continue;
            }
            const double ratio = ns[e] / ns[kOurs];
            std::printf(" %6.2f", ratio);
            logSum[e] += std::log(ratio);
            ++logN[e];
            if (ratio < worst[e]) {
                worst[e] = ratio;
                worstPattern[e] = pattern;
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\ngeometric mean of ratios:");
    for (int e = 1; e < kNumEngines; ++e)
        if (logN[e]) std::printf("  %s %.2f", kEngineNames[e], std::exp(logSum[e] / logN[e]));
    std::printf("\nlowest ratio:");
    for (int e = 1; e < kNumEngines; ++e)
        if (logN[e]) std::printf("  %s %.2f (%s)", kEngineNames[e], worst[e], worstPattern[e]);
    std::printf("\n%s\n", differ ? "LINES MATCHED DIFFER for the patterns marked DIFFER"
                                 : "lines matched agree for every pattern");
    return differ ? 1 : 0;
}
