// Compile time of regular expressions: qorsRegExpInit (into a block the
// caller holds, so nothing is allocated) beside pcre2_compile (with
// pcre2_code_free; option PCRE2_UTF, as a UTF-8 search needs) on the usual
// benchmark patterns over the Twain books and on long patterns of 200
// alternative words taken from the books. After the run a table gives both
// medians per pattern and the ratio pcre2 / ours (above 1: we compile
// faster), with the geometric means of each group.
#include "bench_common.h"
#include "qorch.h"

#include <benchmark/benchmark.h>

#ifdef QORCH_HAVE_PCRE2
#include <pcre2.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    std::string pattern;
    // Also serves as an index: false selects slot 0 and true slot 1 of the per-group sums in main.
    bool isLong;
};

// A pattern's position here becomes its case name, from usual0 to usual16, so inserting or
// reordering entries renames the benchmarks that follow.
const char* const kUsual[] = {
    "Twain", "(?i)Twain", "[a-z]shing", "Huck[a-zA-Z]+|Saw[a-zA-Z]+", "\\b\\w+nn\\b",
    "[a-q][^u-z]{13}x", "Tom|Sawyer|Huckleberry|Finn", "(?i)Tom|Sawyer|Huckleberry|Finn",
    ".{0,2}(Tom|Sawyer|Huckleberry|Finn)", ".{2,4}(Tom|Sawyer|Huckleberry|Finn)",
    "Tom.{10,25}river|river.{10,25}Tom", "[a-zA-Z]+ing", "\\s[a-zA-Z]{0,12}ing\\s",
    "([A-Za-z]awyer|[A-Za-z]inn)\\s", "[\"'][^\"']{0,30}[?!\\.][\"']", "\\x{221E}|\\x{2713}", "\\p{Sm}",
};

// The first 200 distinct words of four letters or more in the Twain books.
std::string wordAlternatives()
{
    const std::string& text = qorbench::twain();
    std::set<std::string> seen;
    std::string out;
    size_t i = 0;
    // Stops at 200 distinct words or at the end of the text, so a shorter text simply yields fewer
    // alternatives.
    while (i < text.size() && seen.size() < 200) {
        while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i])))
            ++i;
        size_t j = i;
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j])))
            ++j;
        std::string w = text.substr(i, j - i);
        i = j;
        // The length test comes first, so short words never enter the set or count towards the
        // 200. It also drops the empty word left when the text ends in non-letters. Words
        // differing in case count as distinct: "River" and "river" both go in.
        if (w.size() >= 4 && seen.insert(w).second) {
            if (!out.empty())
                out += '|';
            // Words consist of letters alone, so they can be joined with '|' without escaping.
            out += w;
        }
    }
    return out;
}

// Built once, on the first call. The registered benchmarks keep pointers to the elements, so the
// vector must not grow or change after main has registered them.
std::vector<Case>& cases()
{
    static std::vector<Case> all = [] {
        std::vector<Case> v;
        int k = 0;
        for (const char* p : kUsual)
            v.push_back({"usual" + std::to_string(k++), p, false});
        const std::string words = wordAlternatives();
        v.push_back({"words200", words, true});
        v.push_back({"words200_group", "(" + words + ")", true});
        v.push_back({"words200_bounded_i", "(?i)\\b(?:" + words + ")\\b", true});
        v.push_back({"words200_suffix", "(?:" + words + ")[a-z]*ing\\s", true});
        return v;
    }();
    return all;
}

// The block is sized and allocated once, before timing; every iteration then compiles the pattern
// again into the same memory.
void BM_Ours(benchmark::State& state, const Case* c)
{
    Qor32s size = 0;
    qorsRegExpGetSize(c->pattern.c_str(), &size);
    std::vector<Qor8u> block(static_cast<size_t>(size));
    auto* re = reinterpret_cast<QorsRegExp*>(block.data());
    Qor32s off = 0;
    // An untimed trial run, so that a rejected pattern is reported as an error instead of being
    // timed as a quick failure.
    if (qorsRegExpInit(c->pattern.c_str(), nullptr, re, &off) != qorStsOk) {
        state.SkipWithError("qorsRegExpInit failed");
        return;
    }
    for (auto _ : state) {
        QorStatus st = qorsRegExpInit(c->pattern.c_str(), nullptr, re, &off);
        benchmark::DoNotOptimize(st);
        // Makes the compiler treat the contents of the block as read, so the writes of the
        // compilation cannot be dropped.
        benchmark::ClobberMemory();
    }
}

#ifdef QORCH_HAVE_PCRE2
// Unlike the loop for our side, each timed iteration here includes creating the code object and
// freeing it, which also keeps memory from growing over the iterations.
void BM_Pcre2(benchmark::State& state, const Case* c)
{
    int err = 0;
    PCRE2_SIZE errOff = 0;
    const auto* pat = reinterpret_cast<PCRE2_SPTR>(c->pattern.c_str());
    pcre2_code* code = pcre2_compile(pat, c->pattern.size(), PCRE2_UTF, &err, &errOff, nullptr);
    if (code == nullptr) {
        state.SkipWithError("pcre2_compile failed");
        return;
    }
    pcre2_code_free(code);
    for (auto _ : state) {
        code = pcre2_compile(pat, c->pattern.size(), PCRE2_UTF, &err, &errOff, nullptr);
        benchmark::DoNotOptimize(code);
        pcre2_code_free(code);
    }
}
#endif

// Collects the median (or the only) real time of every run for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median")
                continue;
            const std::string name = r.run_name.function_name;
            // With repetitions, the first single run fills the entry and the later ones leave it
            // alone; the median then overwrites it. Without repetitions the single run stays.
            if (aggregate || times.find(name) == times.end())
                times[name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    for (const Case& c : cases()) {
        // Main looks times up by this exact name, so the prefix must match the one used for the
        // table.
        benchmark::RegisterBenchmark(("compile/ours/" + c.name).c_str(), BM_Ours, &c);
#ifdef QORCH_HAVE_PCRE2
        benchmark::RegisterBenchmark(("compile/pcre2/" + c.name).c_str(), BM_Pcre2, &c);
#endif
    }
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef QORCH_HAVE_PCRE2
    std::printf("\n%-20s %12s %12s %8s  pattern\n", "case", "ours ns", "pcre2 ns", "ratio");
    double logSum[2] = {0, 0};
    int count[2] = {0, 0};
    for (const Case& c : cases()) {
        const auto a = reporter.times.find("compile/ours/" + c.name);
        const auto b = reporter.times.find("compile/pcre2/" + c.name);
        // A case excluded by a benchmark filter on the command line has no entry and is left out
        // of the table and the means.
        if (a == reporter.times.end() || b == reporter.times.end() || a->second <= 0)
            continue;
        const double ratio = b->second / a->second;
        // Summing logarithms gives the geometric mean, in which ratios of 2 and 0.5 cancel out to
        // 1.00.
        logSum[c.isLong] += std::log(ratio);
        ++count[c.isLong];
        // Patterns over 40 characters are cut to 37 plus three dots, again 40 in all.
        std::string shown = c.pattern.size() > 40 ? c.pattern.substr(0, 37) + "..." : c.pattern;
        std::printf("%-20s %12.1f %12.1f %8.2f  %s\n", c.name.c_str(), a->second, b->second, ratio, shown.c_str());
    }
    for (int g = 0; g < 2; ++g)
        if (count[g] > 0)
            std::printf("geometric mean ratio, %s patterns: %.2f\n", g ? "long" : "usual", std::exp(logSum[g] / count[g]));
#endif
    benchmark::Shutdown();
    return 0;
}
