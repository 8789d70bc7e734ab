/*
 * regexp_unicode.cpp - the character-table lookups of the regex engine
 * (reCategory, reFoldCase, and reCategoryTest for "\pL") over the code points of the
 * multilingual texts in bench/data/utf8/, beside two peers in the same run:
 *   - the plain linear scan of the character table from its start (the
 *     obvious way to search it), which must give the same answers;
 *   - ICU's u_charType and u_tolower (a newer Unicode version: its answers
 *     are compared and the share that agrees is printed, not required).
 * Prints the median time per code point of each and the ratio ours / peer in
 * speed (above 1: we are faster).
 */
#include "bench_common.h"
#include "regexp/unicode.h"
#include "regexp/unicode_tables.h"

#include <benchmark/benchmark.h>

#if defined(QORCH_HAVE_ICU)
#include <unicode/uchar.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Every code point of the multilingual texts, in text order.
const std::vector<Qor32s>& codePoints()
{
    static const std::vector<Qor32s> cps = [] {
        static const char* files[] = {
            "arabic", "chinese", "czech", "english", "esperanto", "french", "german", "greek", "hebrew",
            "hindi", "japanese", "korean", "persan", "portuguese", "russian", "thai", "turkish", "vietnamese"};
        std::vector<Qor32s> out;
        for (const char* f : files) {
            const std::string& t = qorbench::dataFile(std::string("utf8/wikipedia_mars-") + f + ".utf8.txt");
            const auto* s = reinterpret_cast<const unsigned char*>(t.data());
            for (size_t i = 0; i < t.size();) {
                const unsigned c = s[i];
                const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                Qor32s cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
                for (int k = 1; k < n && i + k < t.size(); ++k)
                    cp = (cp << 6) | (s[i + k] & 0x3F);
                out.push_back(cp);
                i += n;
            }
        }
        return out;
    }();
    return cps;
}

// The linear scan: ranges first, then the table from its start.
const ReCharRecord* scanRecord(Qor32s cp)
{
    for (const ReCharRecord& r : reCharTable)
        if (static_cast<Qor32s>(r.codePoint) >= cp)
            return static_cast<Qor32s>(r.codePoint) == cp ? &r : nullptr;
    return nullptr;
}
const ReUniformRange* scanRange(Qor32s cp)
{
    for (const ReUniformRange& u : reUniformRanges)
        if (cp >= static_cast<Qor32s>(u.first) && cp <= static_cast<Qor32s>(u.last))
            return &u;
    return nullptr;
}
Qor32s scanCategory(Qor32s cp)
{
    if (const ReUniformRange* u = scanRange(cp))
        return u->category;
    const ReCharRecord* r = scanRecord(cp);
    return r ? r->category : reCategoryUnassigned;
}
Qor32s scanFold(Qor32s cp)
{
    if (scanRange(cp))
        return cp;
    const ReCharRecord* r = scanRecord(cp);
    return r && r->lower ? static_cast<Qor32s>(r->lower) : cp;
}

Qor32s scanLetterTest(Qor32s cp)
{
    if (const ReUniformRange* u = scanRange(cp))
        return (u->category & 0x80) == 0x80 ? 0 : -1;
    const ReCharRecord* r = scanRecord(cp);
    return r && (r->category & ~0x7F) == 0x80 ? 0 : -1;
}

#if defined(QORCH_HAVE_ICU)
// ICU's category enumeration in our codes.
Qor32s icuCategory(Qor32s cp)
{
    static const Qor32s codes[] = {
        0x2010, 0x82, 0x81, 0x84, 0x88, 0x90, 0x101, 0x104, 0x102, 0x801, 0x802, 0x804, 0x201, 0x202, 0x204,
        0x2001, 0x2002, 0x2004, 0x2008, 0x1001, 0x1002, 0x1004, 0x1020, 0x1040, 0x401, 0x402, 0x404, 0x408,
        0x1008, 0x1010};
    const int t = u_charType(cp);
    return t >= 0 && t < static_cast<int>(std::size(codes)) ? codes[t] : -1;
}
#endif

template <typename F>
void runOver(benchmark::State& state, F f)
{
    const std::vector<Qor32s>& cps = codePoints();
    for (auto _ : state) {
        Qor32s sum = 0;
        for (Qor32s cp : cps)
            sum += f(cp);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cps.size()));
}

void BM_Category_ours(benchmark::State& s) { runOver(s, reCategory); }
void BM_Category_scan(benchmark::State& s) { runOver(s, scanCategory); }
void BM_Fold_ours(benchmark::State& s) { runOver(s, reFoldCase); }
void BM_Fold_scan(benchmark::State& s) { runOver(s, scanFold); }
void BM_LetterTest_ours(benchmark::State& s) { runOver(s, [](Qor32s cp) { return reCategoryTest(cp, 0x80); }); }
BENCHMARK(BM_Category_ours);
BENCHMARK(BM_Category_scan);
BENCHMARK(BM_Fold_ours);
BENCHMARK(BM_Fold_scan);
void BM_LetterTest_scan(benchmark::State& s) { runOver(s, scanLetterTest); }
BENCHMARK(BM_LetterTest_ours);
BENCHMARK(BM_LetterTest_scan);
#if defined(QORCH_HAVE_ICU)
void BM_Category_icu(benchmark::State& s) { runOver(s, icuCategory); }
void BM_Fold_icu(benchmark::State& s) { runOver(s, [](Qor32s cp) { return static_cast<Qor32s>(u_tolower(cp)); }); }
void BM_LetterTest_icu(benchmark::State& s)
{
    runOver(s, [](Qor32s cp) { return (U_GET_GC_MASK(cp) & U_GC_L_MASK) ? 0 : -1; });  // is a letter
}
BENCHMARK(BM_Category_icu);
BENCHMARK(BM_Fold_icu);
BENCHMARK(BM_LetterTest_icu);
#endif

// Records the time per item of every run, for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerItem;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median")
                continue;
            const double items = static_cast<double>(r.iterations) * static_cast<double>(codePoints().size());
            nsPerItem[r.run_name.function_name] = r.GetAdjustedRealTime() * 1.0 * r.iterations / items;
        }
    }
};

bool checkAgreement()
{
    size_t icuSame = 0, icuFoldSame = 0;
    const std::vector<Qor32s>& cps = codePoints();
    for (Qor32s cp : cps) {
        if (reCategory(cp) != scanCategory(cp) || reFoldCase(cp) != scanFold(cp) ||
            reCategoryTest(cp, 0x80) != scanLetterTest(cp)) {
            std::fprintf(stderr, "lookup differs from the linear scan at U+%04X\n", static_cast<unsigned>(cp));
            return false;
        }
#if defined(QORCH_HAVE_ICU)
        icuSame += reCategory(cp) == icuCategory(cp);
        icuFoldSame += reFoldCase(cp) == static_cast<Qor32s>(u_tolower(cp));
#endif
    }
    std::printf("%zu code points; ours equals the linear scan on all", cps.size());
#if defined(QORCH_HAVE_ICU)
    std::printf("; ICU (Unicode %s) agrees on %.3f%% of categories and %.3f%% of folds", U_UNICODE_VERSION,
                100.0 * static_cast<double>(icuSame) / static_cast<double>(cps.size()),
                100.0 * static_cast<double>(icuFoldSame) / static_cast<double>(cps.size()));
#endif
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!checkAgreement())
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-12s %12s %12s %10s %12s %10s\n", "lookup", "ours ns/cp", "scan ns/cp", "ours/scan", "ICU ns/cp",
                "ours/ICU");
    for (const char* what : {"Category", "Fold", "LetterTest"}) {
        const std::string base = std::string("BM_") + what + "_";
        auto get = [&](const char* who) {
            auto it = reporter.nsPerItem.find(base + who);
            return it == reporter.nsPerItem.end() ? 0.0 : it->second;
        };
        const double ours = get("ours"), scan = get("scan"), icu = get("icu");
        std::printf("%-12s %12.2f %12.2f %10.1f %12.2f %10.2f\n", what, ours, scan, ours > 0 && scan > 0 ? scan / ours : 0.0,
                    icu, ours > 0 && icu > 0 ? icu / ours : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
