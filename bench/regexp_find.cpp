/*
 * regexp_find.cpp - all matches of the usual regex benchmark patterns over
 * the two Twain books: qorsRegExpFind_8u (option g, match limit 2^31 - 1,
 * UTF-8) beside the PCRE2 interpreter, PCRE2 JIT, RE2 and std::regex.
 *
 * Every engine's match count is computed once before timing and printed;
 * the summary after the Google Benchmark output gives, per pattern, the
 * median time of each engine, the counts, and our speed ratio to each peer
 * (peer time / our time; above 1 = we are faster), then the sum of the
 * medians and the geometric mean of the ratios.
 */
#include "bench_common.h"
#include "pcre2_peer.h"

#include "qorch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#ifdef QORCH_HAVE_PCRE2
#include <pcre2.h>
#endif
#ifdef QORCH_HAVE_RE2
#include <re2/re2.h>
#endif

namespace {

// One row of the benchmark table. A row's index is the pattern half of the key in gRunners and
// gMedianMs and is part of the benchmark name, so a new row needs no other change in this file.
struct Pattern {
    const char* name;     /* our pattern and PCRE2's and RE2's */
    // Must stay equivalent to name for the counts to be comparable. The \x{221E} row, for example,
    // spells the character as its UTF-8 bytes E2 88 9E, because std::regex searches this text byte
    // by byte. A null here makes setUp skip the engine.
    const char* stdForm;  /* std::regex ECMAScript form, or null when it has none */
    // Stands in for a leading (?i), which the std::regex form leaves out.
    bool stdIcase;
};

/* The 17 patterns. std::regex has no inline (?i), no \x{...} and no \p. */
const Pattern kPatterns[] = {
    {"Twain", "Twain", false},
    {"(?i)Twain", "Twain", true},
    {"[a-z]shing", "[a-z]shing", false},
    {"Huck[a-zA-Z]+|Saw[a-zA-Z]+", "Huck[a-zA-Z]+|Saw[a-zA-Z]+", false},
    {"\\b\\w+nn\\b", "\\b\\w+nn\\b", false},
    {"[a-q][^u-z]{13}x", "[a-q][^u-z]{13}x", false},
    {"Tom|Sawyer|Huckleberry|Finn", "Tom|Sawyer|Huckleberry|Finn", false},
    {"(?i)Tom|Sawyer|Huckleberry|Finn", "Tom|Sawyer|Huckleberry|Finn", true},
    {".{0,2}(Tom|Sawyer|Huckleberry|Finn)", ".{0,2}(Tom|Sawyer|Huckleberry|Finn)", false},
    {".{2,4}(Tom|Sawyer|Huckleberry|Finn)", ".{2,4}(Tom|Sawyer|Huckleberry|Finn)", false},
    {"Tom.{10,25}river|river.{10,25}Tom", "Tom.{10,25}river|river.{10,25}Tom", false},
    {"[a-zA-Z]+ing", "[a-zA-Z]+ing", false},
    {"\\s[a-zA-Z]{0,12}ing\\s", "\\s[a-zA-Z]{0,12}ing\\s", false},
    {"([A-Za-z]awyer|[A-Za-z]inn)\\s", "([A-Za-z]awyer|[A-Za-z]inn)\\s", false},
    {"[\"'][^\"']{0,30}[?!\\.][\"']", "[\"'][^\"']{0,30}[?!\\.][\"']", false},
    {"\\x{221E}|\\x{2713}", "\xE2\x88\x9E|\xE2\x9C\x93", false},
    {"\\p{Sm}", nullptr, false},
};
constexpr int kNumPatterns = sizeof kPatterns / sizeof kPatterns[0];

// The values index kEngineNames and the summary arrays and are written into the benchmark names.
// kOurs has to stay 0, because the ratio loops in printSummary start at 1 to skip it.
enum Engine { kOurs, kPcre2, kPcre2Jit, kRe2, kStd, kNumEngines };
const char* const kEngineNames[kNumEngines] = {"qorch", "pcre2", "pcre2-jit", "re2", "std::regex"};

/* ---- engines: each counts all matches of one pattern over the text ---- */

struct Ours {
    // Owned: allocated in the constructor and freed in the destructor. setUp therefore holds the
    // object through a shared_ptr, since a plain copy would free the expression twice.
    QorsRegExp* re = nullptr;
    Qor32s perMatch = 1;
    // Allocated once and reused by each search, so the timed runs do not pay for the buffer.
    std::vector<QorsRegExpMatch> recs;
    explicit Ours(const char* pattern)
    {
        Qor32s err = 0;
        if (qorsRegExpInitAlloc(pattern, "g", &re, &err) != qorStsOk) {
            std::fprintf(stderr, "qorch: %s does not compile (offset %d)\n", pattern, err);
            std::exit(2);
        }
        qorsRegExpSetMatchLimit(0x7FFFFFFF, re);
        qorsRegExpSetFormat(1, re);
        /* Records per match: the captures, or the whole match without groups. */
        Qor32s groups = 0;
        // Counts the opening parentheses that capture: one followed by ? is skipped, as in
        // (?i)Twain, and so is one after a backslash. "Twain" has 0 groups and uses 1 record per
        // match; "([A-Za-z]awyer|[A-Za-z]inn)\\s" has 1 group and also uses 1. The scan does not
        // know character classes, so a bare ( inside brackets would be counted too.
        for (const char* p = pattern; *p; ++p)
            if (*p == '(' && p[1] != '?' && (p == pattern || p[-1] != '\\'))
                ++groups;
        perMatch = groups ? groups : 1;
        recs.resize(1u << 20);
    }
    ~Ours() { qorsRegExpFree(re); }
    long count(const std::string& text)
    {
        // Goes in as the capacity of recs and comes back as the number of records written, so it
        // has to be set again for each call.
        Qor32s n = static_cast<Qor32s>(recs.size());
        const QorStatus st = qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(text.data()),
                                               static_cast<Qor32s>(text.size()), re, recs.data(), &n);
        // A failed search gives a negative number, which stands out in the counts column of the
        // summary.
        if (st != qorStsOk)
            return -1000 + st;
        // Turns records into matches; with 2 groups, 600 records would be 300 matches.
        return n / perMatch;
    }
};

#ifdef QORCH_HAVE_PCRE2
struct Pcre2 : qorbench::Pcre2Peer {
    using Pcre2Peer::Pcre2Peer;
    long count(const std::string& text)
    {
        long n = 0;
        PCRE2_SIZE start = 0;
        for (;;) {
            // The whole text is passed with a start offset, not a shortened text, so \b can still
            // look at the character before the offset.
            const int rc = match(text.data(), text.size(), start);
            if (rc < 0)
                break;
            ++n;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            // A non-empty match is followed by a search from its end, which keeps the matches from
            // overlapping.
            if (ov[1] > ov[0]) {
                start = ov[1];
            } else {
                // After an empty match the offset must move, or the same match would be found
                // forever. It moves one whole character: bytes of the form 10xxxxxx are UTF-8
                // continuation bytes, so from the start of E2 88 9E it goes from 0 to 3.
                start = ov[1] + 1;
                while (start < text.size() && (text[start] & 0xC0) == 0x80)
                    ++start;
                if (start > text.size())
                    break;
            }
        }
        return n;
    }
};
#endif

#ifdef QORCH_HAVE_RE2
struct Re2 {
    std::unique_ptr<RE2> re;
    explicit Re2(const char* pattern) : re(std::make_unique<RE2>(pattern)) {}
    long count(const std::string& text)
    {
        long n = 0;
        size_t start = 0;
        re2::StringPiece m;
        const re2::StringPiece t(text);
        // The last argument asks for the overall span only, so RE2 need not work out the capture
        // groups. The <= lets an empty match at the very end of the text be found.
        while (start <= text.size() && re->Match(t, start, text.size(), RE2::UNANCHORED, &m, 1)) {
            ++n;
            // m points into text, so the pointer difference is the match's offset: 5 bytes found
            // at offset 100 give an end of 105. An empty match steps one further so that the loop
            // ends.
            const size_t end = static_cast<size_t>(m.data() - text.data()) + m.size();
            start = m.empty() ? end + 1 : end;
        }
        return n;
    }
};
#endif

struct Std {
    std::regex re;
    Std(const char* pattern, bool icase)
        : re(pattern, icase ? std::regex::ECMAScript | std::regex::icase | std::regex::optimize
                            : std::regex::ECMAScript | std::regex::optimize)
    {
    }
    long count(const std::string& text)
    {
        // sregex_iterator steps past empty matches by itself, so no offset handling is needed
        // here.
        return static_cast<long>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
    }
};

/* One engine for one pattern, type-erased. */
struct Runner {
    // std::function needs a copyable target, so the lambdas in setUp capture a shared_ptr to the
    // engine, which also keeps the compiled pattern alive as long as the runner.
    std::function<long()> run;
    long count = -1;
};

// Keyed by {pattern, engine}. The ordering places the engines of one pattern next to each other in
// the run, and map nodes do not move, so main can hand out pointers to the entries.
std::map<std::pair<int, int>, Runner> gRunners;
// Same keys as gRunners, but filled by Collector while the benchmarks run. A benchmark that did
// not run has no entry and is printed as n/a.
std::map<std::pair<int, int>, double> gMedianMs;

void setUp()
{
    // The runners keep a reference to this string, so it has to outlive them.
    const std::string& text = qorbench::twain();
    for (int p = 0; p < kNumPatterns; ++p) {
        const Pattern& pat = kPatterns[p];
        auto ours = std::make_shared<Ours>(pat.name);
        gRunners[{p, kOurs}].run = [ours, &text] { return ours->count(text); };
#ifdef QORCH_HAVE_PCRE2
        auto pi = std::make_shared<Pcre2>(pat.name, false);
        gRunners[{p, kPcre2}].run = [pi, &text] { return pi->count(text); };
        auto pj = std::make_shared<Pcre2>(pat.name, true);
        gRunners[{p, kPcre2Jit}].run = [pj, &text] { return pj->count(text); };
#endif
#ifdef QORCH_HAVE_RE2
        auto r2 = std::make_shared<Re2>(pat.name);
        gRunners[{p, kRe2}].run = [r2, &text] { return r2->count(text); };
#endif
        if (pat.stdForm) {
            auto sr = std::make_shared<Std>(pat.stdForm, pat.stdIcase);
            gRunners[{p, kStd}].run = [sr, &text] { return sr->count(text); };
        }
    }
    /* Counts before timing. */
    for (auto& [key, r] : gRunners)
        r.count = r.run();
}

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // With five repetitions the library reports several aggregates, such as mean, median
            // and standard deviation; only the median goes into the summary.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                const std::string name = r.run_name.function_name;
                const auto slash = name.find('/');
                // Undoes the name built in main. For "RegExpFindAll/3/1" the first part read is
                // "3/1", where stoi stops at the slash and gives pattern 3; the part after the
                // second slash gives engine 1.
                const int p = std::stoi(name.substr(slash + 1));
                const int e = std::stoi(name.substr(name.find('/', slash + 1) + 1));
                gMedianMs[{p, e}] = r.GetAdjustedRealTime();  /* unit set to ms */
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printSummary()
{
    std::printf("\nAll matches over the Twain books (%zu bytes), median ms; ratio = peer time / qorch time\n",
                qorbench::twain().size());
    std::printf("%-38s", "pattern");
    for (int e = 0; e < kNumEngines; ++e)
        std::printf(" %12s", kEngineNames[e]);
    std::printf("  | counts (qorch pcre2 jit re2 std)  | ratio vs pcre2 jit re2 std\n");
    double total[kNumEngines] = {};
    double logSum[kNumEngines] = {};
    int logN[kNumEngines] = {};
    for (int p = 0; p < kNumPatterns; ++p) {
        std::printf("%-38s", kPatterns[p].name);
        for (int e = 0; e < kNumEngines; ++e) {
            auto it = gMedianMs.find({p, e});
            if (it == gMedianMs.end()) {
                std::printf(" %12s", "n/a");
                continue;
            }
            std::printf(" %12.2f", it->second);
            // Sums only what was timed, so an engine without a form for some pattern has a total
            // over fewer patterns than the others.
            total[e] += it->second;
        }
        std::printf("  |");
        for (int e = 0; e < kNumEngines; ++e) {
            auto it = gRunners.find({p, e});
            std::printf(" %ld", it == gRunners.end() ? -1L : it->second.count);
        }
        std::printf("  |");
        // Looked up with count first because operator[] would insert an empty entry. The 0 for a
        // missing time turns the row's ratios into n/a and avoids a division by zero.
        const double ours = gMedianMs.count({p, kOurs}) ? gMedianMs[{p, kOurs}] : 0;
        for (int e = 1; e < kNumEngines; ++e) {
            auto it = gMedianMs.find({p, e});
            if (it == gMedianMs.end() || ours <= 0) {
                std::printf(" %7s", "n/a");
                continue;
            }
            const double ratio = it->second / ours;
            std::printf(" %7.2f", ratio);
            // Summing logarithms gives the geometric mean at the end: ratios 2 and 8 add up to ln
            // 16, half of that is ln 4, and exp returns 4.00.
            logSum[e] += std::log(ratio);
            ++logN[e];
        }
        std::printf("\n");
    }
    std::printf("%-38s", "total of medians");
    for (int e = 0; e < kNumEngines; ++e)
        std::printf(" %12.2f", total[e]);
    std::printf("\n%-38s", "geometric mean of ratios");
    for (int e = 1; e < kNumEngines; ++e)
        std::printf("  %s %.2f (%d patterns)", kEngineNames[e], logN[e] ? std::exp(logSum[e] / logN[e]) : 0.0, logN[e]);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come first: it fills gRunners, from which the benchmarks are registered, and its
    // counting pass runs each engine once before any timing.
    setUp();
    for (auto& [key, r] : gRunners) {
        const int p = key.first, e = key.second;
        const std::string name = std::string("RegExpFindAll/") + std::to_string(p) + "/" + std::to_string(e);
        Runner* runner = &r;
        // Collector depends on the settings chained below: the repetitions produce the median row,
        // and the millisecond unit is the one the summary prints.
        benchmark::RegisterBenchmark(name.c_str(), [runner, p, e](benchmark::State& st) {
            long n = 0;
            for (auto _ : st)
                benchmark::DoNotOptimize(n = runner->run());
            st.SetLabel(std::string(kEngineNames[e]) + " " + kPatterns[p].name + " matches=" + std::to_string(n));
        })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->MinTime(0.05);
    }
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Reads gMedianMs, so it can only follow the benchmark run.
    printSummary();
    benchmark::Shutdown();
    return 0;
}
