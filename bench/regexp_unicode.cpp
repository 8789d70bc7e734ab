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
 *
 * Then property patterns end to end: every match (option g) of "\p{L}+",
 * "\p{Han}", "\p{Greek}+", "\pN+", "\p{Lu}", "\p{L&}+", "\p{InCyrillic}+"
 * and "\X" over the same texts, through qorsRegExpFind_8u beside the PCRE2
 * interpreter (UTF mode), with both match counts printed: they differ by the
 * characters that Unicode assigned after 5.1, and PCRE2 has no block names.
 */
#include "bench_common.h"
#include "regexp/unicode.h"
#include "regexp/unicode_tables.h"

#include <benchmark/benchmark.h>

#if defined(QORCH_HAVE_ICU)
#include <unicode/uchar.h>
#endif
#if defined(QORCH_HAVE_PCRE2)
#include <pcre2.h>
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
    // Built once, on the first call, and shared by reference after that. checkAgreement makes that
    // first call before any benchmark runs, so reading and decoding the files stays out of the
    // timings.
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
                // The lead byte alone decides the length, so the texts must be valid UTF-8. For
                // the bytes D0 9C, n is 2, the lead leaves 0x10, and (0x10 << 6) | 0x1C gives
                // U+041C.
                const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                Qor32s cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
                // The bound on i + k keeps a sequence cut off by the end of the file from reading
                // past the text.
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
    // Needs the table in ascending order of code point: the first record at or above cp settles
    // the answer, so a gap returns null without reading the rest. The cost grows with the position
    // of cp in the table.
    for (const ReCharRecord& r : reCharTable)
        if (static_cast<Qor32s>(r.codePoint) >= cp)
            return static_cast<Qor32s>(r.codePoint) == cp ? &r : nullptr;
    return nullptr;
}
const ReUniformRange* scanRange(Qor32s cp)
{
    // Both ends of a range are inclusive.
    for (const ReUniformRange& u : reUniformRanges)
        if (cp >= static_cast<Qor32s>(u.first) && cp <= static_cast<Qor32s>(u.last))
            return &u;
    return nullptr;
}
Qor32s scanCategory(Qor32s cp)
{
    // A character inside a uniform range takes the category of the whole range, and the table is
    // not searched for it.
    if (const ReUniformRange* u = scanRange(cp))
        return u->category;
    const ReCharRecord* r = scanRecord(cp);
    // A code point found in neither the ranges nor the table counts as unassigned rather than as
    // an error.
    return r ? r->category : reCategoryUnassigned;
}
Qor32s scanFold(Qor32s cp)
{
    // Characters of a uniform range have no case mapping here and fold to themselves.
    if (scanRange(cp))
        return cp;
    const ReCharRecord* r = scanRecord(cp);
    // A zero in lower means that the record has no lowercase form, so the character is returned
    // unchanged.
    return r && r->lower ? static_cast<Qor32s>(r->lower) : cp;
}

// Returns 0 for a letter and -1 otherwise, the same convention as reCategoryTest, because
// checkAgreement compares the two results directly.
Qor32s scanLetterTest(Qor32s cp)
{
    if (const ReUniformRange* u = scanRange(cp))
        return (u->category & 0x80) == 0x80 ? 0 : -1;
    const ReCharRecord* r = scanRecord(cp);
    // The low seven bits tell the kinds of letter apart and are masked off. Category 0x82 becomes
    // 0x80 and passes; 0x101 becomes 0x100 and fails.
    return r && (r->category & ~0x7F) == 0x80 ? 0 : -1;
}

#if defined(QORCH_HAVE_ICU)
// ICU's category enumeration in our codes.
Qor32s icuCategory(Qor32s cp)
{
    // Indexed by the value of u_charType, so the order must follow ICU's enumeration. For 'A' ICU
    // returns 1, uppercase letter, which gives 0x82.
    static const Qor32s codes[] = {
        0x2010, 0x82, 0x81, 0x84, 0x88, 0x90, 0x101, 0x104, 0x102, 0x801, 0x802, 0x804, 0x201, 0x202, 0x204,
        0x2001, 0x2002, 0x2004, 0x2008, 0x1001, 0x1002, 0x1004, 0x1020, 0x1040, 0x401, 0x402, 0x404, 0x408,
        0x1008, 0x1010};
    const int t = u_charType(cp);
    // A category beyond the end of the table becomes -1, which counts as a disagreement instead of
    // reading out of bounds.
    return t >= 0 && t < static_cast<int>(std::size(codes)) ? codes[t] : -1;
}
#endif

// Shared timing loop for the lookups: one iteration is a full pass over the code points, and f is
// the only thing that changes between ours and the peers.
template <typename F>
void runOver(benchmark::State& state, F f)
{
    const std::vector<Qor32s>& cps = codePoints();
    for (auto _ : state) {
        Qor32s sum = 0;
        for (Qor32s cp : cps)
            sum += f(cp);
        // Without a visible use of the sum the compiler could drop the lookups altogether.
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
    // U_GET_GC_MASK turns the category into a single bit, so one AND tests all the letter
    // categories together. The 0 or -1 result matches the other two letter tests.
    runOver(s, [](Qor32s cp) { return (U_GET_GC_MASK(cp) & U_GC_L_MASK) ? 0 : -1; });  // is a letter
}
BENCHMARK(BM_Category_icu);
BENCHMARK(BM_Fold_icu);
BENCHMARK(BM_LetterTest_icu);
#endif

// ---- property patterns end to end ------------------------------------------

const char* const kPatterns[] = {"\\p{L}+", "\\p{Han}", "\\p{Greek}+", "\\pN+", "\\p{Lu}", "\\p{L&}+",
                                 "\\p{InCyrillic}+", "\\X"};

const std::string& textBytes()
{
    static const std::string text = [] {
        std::string t;
        // A subset of the files that codePoints reads, joined as raw UTF-8 because the matchers
        // decode for themselves. It includes Greek, Russian, Chinese and Japanese, which the
        // script and block patterns need to find matches.
        for (const char* f : {"arabic", "chinese", "english", "greek", "hindi", "japanese", "korean", "russian", "thai"})
            t += qorbench::dataFile(std::string("utf8/wikipedia_mars-") + f + ".utf8.txt");
        return t;
    }();
    return text;
}

long oursCount(QorsRegExp* re, std::vector<QorsRegExpMatch>& records)
{
    const std::string& t = textBytes();
    // Goes in as the capacity of the records array and comes back as the number of matches found.
    Qor32s n = static_cast<Qor32s>(records.size());
    if (qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(t.data()), static_cast<Qor32s>(t.size()), re, records.data(), &n) != qorStsOk)
        return -1;
    return n;
}

void BM_Pattern_ours(benchmark::State& state)
{
    const char* pattern = kPatterns[state.range(0)];
    QorsRegExp* re = nullptr;
    Qor32s errOffset = 0;
    if (qorsRegExpInitAlloc(pattern, "g", &re, &errOffset) != qorStsOk) {
        state.SkipWithError("does not compile");
        return;
    }
    // Raises the limit to the largest 32-bit signed value so that a long text does not end the
    // search early. It has to be set before the first search.
    qorsRegExpSetMatchLimit(0x7FFFFFFF, re);
    // Room for one match per byte plus one at the end of the text, so the array does not limit the
    // count. Allocating it here also loads the text before timing starts.
    std::vector<QorsRegExpMatch> records(textBytes().size() + 1);
    long count = 0;
    for (auto _ : state)
        count = oursCount(re, records);
    state.counters["matches"] = static_cast<double>(count);
    state.SetLabel(pattern);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(textBytes().size()));
    qorsRegExpFree(re);
}
// DenseRange includes both ends, hence the minus one. Each argument is an index into kPatterns.
BENCHMARK(BM_Pattern_ours)->DenseRange(0, static_cast<int>(std::size(kPatterns)) - 1);

#if defined(QORCH_HAVE_PCRE2)
void BM_Pattern_pcre2(benchmark::State& state)
{
    const char* pattern = kPatterns[state.range(0)];
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &err, &off, nullptr);
    // A pattern with a property name unknown to PCRE2 ends here without setting the "matches"
    // counter, and the final table then shows -1 for it.
    if (!code) {
        state.SkipWithError("no such property in PCRE2");
        return;
    }
    // Sized for this pattern once and reused by every match, so allocation is not part of the
    // measured time.
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::string& t = textBytes();
    const auto* s = reinterpret_cast<PCRE2_SPTR>(t.data());
    long count = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the matches of one pass and not the total of
        // all iterations.
        count = 0;
        PCRE2_SIZE start = 0;
        while (start <= t.size()) {
            // PCRE2_NO_UTF_CHECK avoids validating the text again on every call, which would swamp
            // the matching time; it requires valid UTF-8. No match and any error are both negative
            // and end the pass.
            if (pcre2_match(code, s, t.size(), start, PCRE2_NO_UTF_CHECK, md, nullptr) < 0)
                break;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            ++count;
            // The next search starts where this match ended: a match from 10 to 14 resumes at 14.
            // An empty match would be found again at the same place forever, so the start moves
            // past it.
            start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
    }
    state.counters["matches"] = static_cast<double>(count);
    state.SetLabel(pattern);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
    pcre2_match_data_free(md);
    pcre2_code_free(code);
}
BENCHMARK(BM_Pattern_pcre2)->DenseRange(0, static_cast<int>(std::size(kPatterns)) - 1);
#endif

// Records the time per item of every run, for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by function name alone, as in "BM_Fold_ours"; a later run of the same name overwrites
    // the earlier one.
    std::map<std::string, double> nsPerItem;
    // This map and patternMatches are keyed by function name, a slash and the pattern index, the
    // form that main rebuilds for its lookups.
    std::map<std::string, double> patternMs;
    std::map<std::string, long> patternMatches;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Keeps the usual console output; the maps are filled in addition to it.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the library also reports mean, deviation and the like. Only the
            // median gets through, and since aggregates come after the single runs, it is the
            // value that stays.
            if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median")
                continue;
            const double items = static_cast<double>(r.iterations) * static_cast<double>(codePoints().size());
            // The iterations cancel out, leaving the time of one pass divided by the code points:
            // 1,000,000 ns over 200,000 code points gives 5 ns. The adjusted time is in the
            // benchmark's own unit, so this and the division by 1e6 below rely on the default,
            // nanoseconds.
            nsPerItem[r.run_name.function_name] = r.GetAdjustedRealTime() * 1.0 * r.iterations / items;
            if (r.run_name.function_name.rfind("BM_Pattern_", 0) == 0) {
                const auto m = r.counters.find("matches");
                patternMs[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime() / 1e6;
                patternMatches[r.run_name.function_name + "/" + r.run_name.args] =
                    m == r.counters.end() ? -1 : static_cast<long>(m->second.value);
            }
        }
    }
};

// Stops at the first code point where category, fold or letter test differs from the linear scan.
// Differences from ICU are only counted and never make it fail.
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
    // Takes the benchmark library's own flags out of argv and must come before the benchmarks are
    // run.
    benchmark::Initialize(&argc, argv);
    // Speeds are worth comparing only if the answers are equal, so a mismatch exits with status 1
    // before anything is timed.
    if (!checkAgreement())
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-12s %12s %12s %10s %12s %10s\n", "lookup", "ours ns/cp", "scan ns/cp", "ours/scan", "ICU ns/cp",
                "ours/ICU");
    for (const char* what : {"Category", "Fold", "LetterTest"}) {
        const std::string base = std::string("BM_") + what + "_";
        // A lookup that did not run, because ICU is not built in or a filter left it out, reads as
        // 0.0, and the ratios below then print 0 instead of dividing by it.
        auto get = [&](const char* who) {
            auto it = reporter.nsPerItem.find(base + who);
            return it == reporter.nsPerItem.end() ? 0.0 : it->second;
        };
        const double ours = get("ours"), scan = get("scan"), icu = get("icu");
        // The peer's time is divided by ours, so 2 ns against 300 ns prints 150.0.
        std::printf("%-12s %12.2f %12.2f %10.1f %12.2f %10.2f\n", what, ours, scan, ours > 0 && scan > 0 ? scan / ours : 0.0,
                    icu, ours > 0 && icu > 0 ? icu / ours : 0.0);
    }
    std::printf("\n%-18s %10s %10s %12s %10s %8s\n", "pattern", "ours ms", "matches", "PCRE2 ms", "matches", "ratio");
    for (size_t i = 0; i < std::size(kPatterns); ++i) {
        // Must produce exactly the key stored by ReportRuns: "BM_Pattern_ours/3" is the run of
        // kPatterns[3], "\pN+".
        auto key = [i](const char* who) {
            char name[64];
            std::snprintf(name, sizeof name, "BM_Pattern_%s/%zu", who, i);
            return std::string(name);
        };
        auto ms = [&](const char* who) {
            auto it = reporter.patternMs.find(key(who));
            return it == reporter.patternMs.end() ? 0.0 : it->second;
        };
        // Uses -1 for a missing run so that it can be told from a pattern that ran and matched
        // nothing.
        auto count = [&](const char* who) {
            auto it = reporter.patternMatches.find(key(who));
            return it == reporter.patternMatches.end() ? -1L : it->second;
        };
        const double ours = ms("ours"), pcre = ms("pcre2");
        std::printf("%-18s %10.2f %10ld %12.2f %10ld %8.2f\n", kPatterns[i], ours, count("ours"), pcre, count("pcre2"),
                    ours > 0 && pcre > 0 ? pcre / ours : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
