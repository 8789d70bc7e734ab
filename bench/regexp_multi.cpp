// Replacement and pattern sets beside their peers, in one run:
//  - qorsRegExpReplace_8u (option g) vs pcre2_substitute with
//    PCRE2_SUBSTITUTE_GLOBAL, "Huck[a-z]*" -> "[$&]" over the Twain books;
//  - qorsRegExpMultiFind_8u with 100 word patterns over the Twain books
//    repeated 16 times, on 1, 2, 4 and all threads, vs Hyperscan (one
//    database, the text cut into one piece per thread) and vs PCRE2 JIT
//    looping over the 100 patterns on the same number of threads;
//  - the same set with one call per line: every non-empty line of the books
//    (line ends stripped) is one subject of qorsRegExpMultiFind_8u, on 1, 2,
//    4 and all threads, vs a loop of qorsRegExpFind_8u over the 100 patterns
//    per line, a PCRE2 JIT loop per line and one Hyperscan scan per line (all
//    three on one thread); wall and CPU time of one pass over all lines.
// Each figure is the median of several runs; ratios are ours / peer in speed.
#include "bench_common.h"
#include "qorch.h"
#include "core/qorcore/qorcore.h"

#if defined(QORCH_HAVE_PCRE2)
#include <pcre2.h>
#endif
#if defined(QORCH_HAVE_HYPERSCAN)
#include <hs/hs.h>
#endif
#if defined(_OPENMP)
#include <omp.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Sorts the wall times and takes the middle one, so a few disturbed runs do not shift the figure:
// with 15 runs it is the 8th smallest, with 5 the 3rd. For an even number it is the upper of the
// two middle values. runs must be at least 1, or the final index would read an empty vector.
double medianMs(int runs, const std::function<void()>& f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto a = std::chrono::steady_clock::now();
        f();
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Returns an expression that the caller frees with qorsRegExpFree. A pattern that does not compile
// ends the program with status 2, so callers need no null check.
QorsRegExp* compile(const char* pattern, const char* options)
{
    QorsRegExp* re = nullptr;
    Qor32s err = 0;
    if (qorsRegExpInitAlloc(pattern, options, &re, &err) != qorStsOk) {
        std::fprintf(stderr, "cannot compile %s\n", pattern);
        std::exit(2);
    }
    qorsRegExpSetMatchLimit(0x7FFFFFFF, re);
    return re;
}

// Times our replacement first and keeps its output in dst, then runs PCRE2 on the same text and
// compares the bytes, so that the speed ratio is backed by equal results.
void benchReplace()
{
    const std::string& text = qorbench::twain();
    const char* pattern = "Huck[a-z]*";
    QorsRegExp* re = compile(pattern, "g");
    const char* tmpl = "[$&]";
    Qor32s size = 0;
    // The replacement object is built in memory the caller provides: ask for the size, allocate,
    // then initialise in place. rep points into obj, so obj must live as long as rep is used.
    qorsRegExpReplaceGetSize(tmpl, &size);
    std::vector<Qor8u> obj(static_cast<size_t>(size));
    auto* rep = reinterpret_cast<QorsRegExpReplace*>(obj.data());
    qorsRegExpReplaceInit(tmpl, rep);
    std::vector<QorsRegExpMatch> matches(1 << 16);
    // Twice the text is enough room: each match grows by the two brackets and is at least 4 bytes
    // long, so the worst case is "Huck" to "[Huck]", 6 bytes for 4, or 1.5 times the input.
    std::vector<Qor8u> dst(text.size() * 2);
    Qor32s outLen = 0;
    auto ours = [&] {
        // The three lengths are passed by pointer and can be changed by the call, so each run sets
        // them afresh; dstLen goes in as the capacity and comes back as the output length.
        Qor32s srcLen = static_cast<Qor32s>(text.size());
        Qor32s dstLen = static_cast<Qor32s>(dst.size());
        Qor32s num = static_cast<Qor32s>(matches.size());
        if (qorsRegExpReplace_8u(reinterpret_cast<const Qor8u*>(text.data()), &srcLen, dst.data(), &dstLen,
                                 matches.data(), &num, re, rep) != qorStsOk)
            std::exit(3);
        outLen = dstLen;
    };
    const double oursMs = medianMs(15, ours);
    std::printf("%-44s %10.3f ms  (%d bytes out)\n", "qorsRegExpReplace_8u Huck[a-z]* -> [$&]", oursMs, outLen);
#if defined(QORCH_HAVE_PCRE2)
    int errcode = 0;
    PCRE2_SIZE erroff = 0;
    // One compiled pattern serves both timings below. pcre2_substitute uses the JIT code when
    // there is some, unless PCRE2_NO_JIT is passed.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &errcode,
                                     &erroff, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    std::vector<PCRE2_UCHAR> out(text.size() * 2);
    PCRE2_SIZE pcreLen = 0;
    auto peer = [&](uint32_t extra) {
        // In and out: the capacity of out before the call, the length written after it. Without
        // the reset, the second run would be given the first run's output length as its room.
        pcreLen = out.size();
        const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL | extra, nullptr, nullptr,
                                        reinterpret_cast<PCRE2_SPTR>("[$0]"), PCRE2_ZERO_TERMINATED, out.data(),
                                        &pcreLen);
        if (rc < 0) std::exit(4);
    };
    const double interpMs = medianMs(15, [&] { peer(PCRE2_NO_JIT); });
    const double jitMs = medianMs(15, [&] { peer(0); });
    // The lengths are compared first, so memcmp reads only bytes that both sides have written.
    const bool same = pcreLen == static_cast<PCRE2_SIZE>(outLen) && std::memcmp(out.data(), dst.data(), pcreLen) == 0;
    std::printf("%-44s %10.3f ms  ratio %.2f  (output %s)\n", "pcre2_substitute GLOBAL, interpreter", interpMs,
                interpMs / oursMs, same ? "identical" : "DIFFERS");
    std::printf("%-44s %10.3f ms  ratio %.2f\n", "pcre2_substitute GLOBAL, JIT", jitMs, jitMs / oursMs);
    pcre2_code_free(code);
#endif
    qorsRegExpFree(re);
}

// 100 words of the text, spread over its frequency ranks.
std::vector<std::string> pickWords(const std::string& text)
{
    // Words are runs of ASCII letters, and upper and lower case are kept apart, so "Then" and
    // "then" are two entries. Words shorter than 4 letters are dropped.
    std::map<std::string, int> freq;
    std::string w;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            w += c;
        } else {
            if (w.size() >= 4) ++freq[w];
            w.clear();
        }
    }
    std::vector<std::pair<int, std::string>> byCount;
    // The count is negated so that an ascending sort puts the most frequent word first: {-120,
    // "that"} comes before {-80, "with"}. Equal counts fall back to alphabetical order, which
    // makes the choice the same on each run.
    for (auto& [word, n] : freq) byCount.push_back({-n, word});
    std::sort(byCount.begin(), byCount.end());
    std::vector<std::string> words;
    // Takes ranks 0, 20, 40 and so on up to 1980, which mixes common and rare words. A text with
    // fewer than 1981 distinct words gives fewer than 100, so callers use words.size(). The words
    // serve as bare patterns without \b, so they also match inside longer words.
    for (size_t i = 0; i < byCount.size() && words.size() < 100; i += 20) words.push_back(byCount[i].second);
    return words;
}

// The thread counts a set is timed at: 1, 2, 4 and all the library uses.
std::vector<int> threadCounts()
{
    // With 8 library threads this gives 1, 2, 4, 8; with 4 the repeated last entry is dropped and
    // 1, 2, 4 remain. The 1 has to stay first, because benchMulti takes its base for the
    // efficiency from that round.
    std::vector<int> counts = {1, 2, 4, ownGetNumThreads()};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts;
}

// Median wall milliseconds of f over `runs` runs, and the mean process CPU
// milliseconds per run (all threads together).
struct Timing {
    double wallMs;
    double cpuMs;
};
// The wall time is a median but the CPU time an average, because the clock is read only around the
// whole series: 2.0 s of CPU over 5 runs gives 400 ms. A CPU figure well above the wall figure
// means several threads were busy.
Timing timeRuns(int runs, const std::function<void()>& f)
{
    const std::clock_t c0 = std::clock();
    const double wall = medianMs(runs, f);
    const double cpu = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / runs;
    return {wall, cpu};
}

// Borrows the compiled expressions and the set from benchMulti, which frees them afterwards. The
// expressions carry option g, so the loop counts every match in a line, as the peers do.
void benchMultiLines(const std::vector<std::string>& words, const std::vector<QorsRegExp*>& res,
                     QorsRegExpMulti* set)
{
    const std::vector<std::string_view> lines = qorbench::bookLines();
    const Qor32s n = static_cast<Qor32s>(words.size());
    constexpr Qor32s kCap = 64;  // records per slot, more than any line holds
    std::printf("\npattern set, one call per line: %d words, %zu lines; one pass over all lines\n", n,
                lines.size());
    // One block cut into n slots of kCap records: pattern i writes from i * kCap, so pattern 3
    // starts at record 192. The loop and the set share it, since only the counts are read.
    std::vector<QorsRegExpMatch> store(static_cast<size_t>(n) * kCap);
    std::vector<QorsRegExpMultiResult> results(static_cast<size_t>(n));
    auto line8 = [](std::string_view l) { return reinterpret_cast<const Qor8u*>(l.data()); };

    // Left here by each loop pass; the set's totals are checked against it in the table at the
    // end.
    long long loopFound = 0;
    auto loopPass = [&] {
        long long sum = 0;
        for (std::string_view l : lines) {
            for (Qor32s i = 0; i < n; ++i) {
                // Capacity on the way in, number of matches on the way out, hence set again for
                // each search.
                Qor32s num = kCap;
                qorsRegExpFind_8u(line8(l), static_cast<Qor32s>(l.size()), res[static_cast<size_t>(i)],
                                  &store[static_cast<size_t>(i) * kCap], &num);
                sum += num;
            }
        }
        loopFound = sum;
    };
    const Timing loop = timeRuns(5, loopPass);
    std::printf("%-34s %10.2f ms wall %10.2f ms CPU   matches %lld\n", "loop of qorsRegExpFind_8u, 1 thread",
                loop.wallMs, loop.cpuMs, loopFound);

    // Stay 0 when a peer is not built in or its database does not compile; the ratio columns then
    // show 0.00.
    double jitMs = 0, hsMs = 0;
    long long jitFound = 0, hsFound = 0;
#if defined(QORCH_HAVE_PCRE2)
    {
        // Patterns and match data are prepared outside the timed function, so the figure covers
        // searching only. One match data block per pattern is enough, as this loop runs on one
        // thread.
        std::vector<pcre2_code*> codes;
        std::vector<pcre2_match_data*> mds;
        for (auto& w : words) {
            int e = 0;
            PCRE2_SIZE o = 0;
            codes.push_back(
                pcre2_compile(reinterpret_cast<PCRE2_SPTR>(w.c_str()), PCRE2_ZERO_TERMINATED, 0, &e, &o, nullptr));
            pcre2_jit_compile(codes.back(), PCRE2_JIT_COMPLETE);
            mds.push_back(pcre2_match_data_create_from_pattern(codes.back(), nullptr));
        }
        jitMs = medianMs(5, [&] {
            long long sum = 0;
            for (std::string_view l : lines) {
                for (Qor32s i = 0; i < n; ++i) {
                    PCRE2_SIZE at = 0;
                    // pcre2_jit_match enters the compiled code directly and skips the argument
                    // checks of pcre2_match, which counts for subjects as short as a line. The
                    // loop ends at the first result that is not positive.
                    while (pcre2_jit_match(codes[static_cast<size_t>(i)], line8(l), l.size(), at, 0,
                                           mds[static_cast<size_t>(i)], nullptr) > 0) {
                        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(mds[static_cast<size_t>(i)]);
                        ++sum;
                        // Goes on behind the match: 4 letters found at 10 continue at 14. The
                        // other branch keeps an empty match from looping forever; the words used
                        // here have at least 4 letters and do not reach it.
                        at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
                    }
                }
            }
            jitFound = sum;
        });
        for (auto* md : mds) pcre2_match_data_free(md);
        for (auto* c : codes) pcre2_code_free(c);
        std::printf("%-34s %10.2f ms wall   ratio %.2f   matches %lld\n", "PCRE2 JIT loop, 1 thread", jitMs,
                    jitMs / loop.wallMs, jitFound);
    }
#endif
#if defined(QORCH_HAVE_HYPERSCAN)
    {
        // Holds pointers into the strings of words, which must therefore stay unchanged until the
        // database is compiled.
        std::vector<const char*> exprs;
        std::vector<unsigned> flags, ids;
        for (Qor32s i = 0; i < n; ++i) {
            exprs.push_back(words[static_cast<size_t>(i)].c_str());
            flags.push_back(0);
            ids.push_back(static_cast<unsigned>(i));
        }
        hs_database_t* db = nullptr;
        hs_compile_error_t* err = nullptr;
        // Block mode scans one contiguous piece per call, which suits a subject that is a single
        // line.
        if (hs_compile_multi(exprs.data(), flags.data(), ids.data(), static_cast<unsigned>(n), HS_MODE_BLOCK, nullptr,
                             &db, &err) == HS_SUCCESS) {
            hs_scratch_t* scratch = nullptr;
            // Working memory that a scan writes to. One is enough here because the scans follow
            // one another.
            hs_alloc_scratch(db, &scratch);
            hsMs = medianMs(5, [&] {
                long long sum = 0;
                for (std::string_view l : lines) {
                    // Hyperscan reports matches through the callback, which adds to sum through
                    // the context pointer; returning 0 lets the scan go on, another value would
                    // stop it. It reports overlapping matches as well, so a word that can overlap
                    // itself may be counted more often than by the other engines.
                    hs_scan(db, l.data(), static_cast<unsigned>(l.size()), 0, scratch,
                            [](unsigned int, unsigned long long, unsigned long long, unsigned int, void* c) -> int {
                                ++*static_cast<long long*>(c);
                                return 0;
                            },
                            &sum);
                }
                hsFound = sum;
            });
            hs_free_scratch(scratch);
            hs_free_database(db);
            std::printf("%-34s %10.2f ms wall   ratio %.2f   matches %lld\n", "Hyperscan, one scan per line", hsMs,
                        hsMs / loop.wallMs, hsFound);
        } else {
            hs_free_compile_error(err);
        }
    }
#endif
    // Taken before the loop below changes the OpenMP setting, so that it can be put back at the
    // end.
    const int all = ownGetNumThreads();
    const std::vector<int> counts = threadCounts();
    // The loop is timed again beside each thread count, so that both figures
    // of a ratio come from the same moment of a shared machine.
    std::printf("%-8s %12s %12s %12s %14s %12s %12s\n", "threads", "set ms", "set CPU ms", "loop ms", "loop / set",
                "JIT / set", "HS / set");
    // Times the set and then the loop at each thread count. The columns on the right are peer time
    // over set time, so 40 ms for the loop and 10 ms for the set print 4.00.
    for (int threads : counts) {
#if defined(_OPENMP)
        omp_set_num_threads(threads);
#endif
        long long found = 0;
        const Timing t = timeRuns(5, [&] {
            long long sum = 0;
            for (std::string_view l : lines) {
                for (Qor32s i = 0; i < n; ++i)
                    results[static_cast<size_t>(i)] = {0, 0, kCap, 0, &store[static_cast<size_t>(i) * kCap]};
                qorsRegExpMultiFind_8u(line8(l), static_cast<Qor32s>(l.size()), results.data(), set);
                // Adding up the counts of each slot gives a total comparable with loopFound; a
                // difference is marked in the row.
                for (auto& r : results) sum += r.numMatches;
            }
            found = sum;
        });
        const Timing beside = timeRuns(5, loopPass);
        std::printf("%-8d %12.2f %12.2f %12.2f %14.2f %12.2f %12.2f   matches %lld%s\n", threads, t.wallMs, t.cpuMs,
                    beside.wallMs, beside.wallMs / t.wallMs, jitMs / t.wallMs, hsMs / t.wallMs, found,
                    found == loopFound ? "" : "  DIFFERS from the loop");
    }
#if defined(_OPENMP)
    omp_set_num_threads(all);
#endif
}

// Builds the text, the word patterns and the set once, times them at each thread count against the
// peers, and then lends the same objects to benchMultiLines.
void benchMulti()
{
    std::string text;
    for (int i = 0; i < 16; ++i) text += qorbench::twain();
    const Qor8u* src = reinterpret_cast<const Qor8u*>(text.data());
    // The length is a 32-bit signed value, so the 16 copies together must stay below 2 GiB, which
    // leaves 128 MiB for a single copy.
    const Qor32s len = static_cast<Qor32s>(text.size());
    const std::vector<std::string> words = pickWords(qorbench::twain());
    const Qor32s n = static_cast<Qor32s>(words.size());
    std::printf("\npattern set: %d words over %.1f MiB\n", n, text.size() / 1048576.0);

    QorsRegExpMulti* set = nullptr;
    qorsRegExpMultiInitAlloc(&set, n);
    std::vector<QorsRegExp*> res;
    // Position i in res, words, store and results refers to the same word throughout; the id given
    // to the set is i + 1, so it starts at 1.
    for (Qor32s i = 0; i < n; ++i) {
        res.push_back(compile(words[static_cast<size_t>(i)].c_str(), "g"));
        qorsRegExpMultiAdd(res.back(), i + 1, set);
    }
    // Record capacity per slot from a first count.
    std::vector<Qor32s> caps(static_cast<size_t>(n));
    std::vector<std::vector<QorsRegExpMatch>> store(static_cast<size_t>(n));
    std::vector<QorsRegExpMultiResult> results(static_cast<size_t>(n));
    long long total = 0;
    // An untimed search per word finds how many records its slot needs. The buffer starts at
    // 200000 records and is cut to the count plus one, so a word found 137 times keeps 138.
    for (Qor32s i = 0; i < n; ++i) {
        store[static_cast<size_t>(i)].resize(200000);
        Qor32s num = 200000;
        qorsRegExpFind_8u(src, len, res[static_cast<size_t>(i)], store[static_cast<size_t>(i)].data(), &num);
        caps[static_cast<size_t>(i)] = num + 1;
        store[static_cast<size_t>(i)].resize(static_cast<size_t>(num + 1));
        total += num;
    }
    const int all = ownGetNumThreads();
    const std::vector<int> counts = threadCounts();
    double ours1 = 0;
    std::printf("%-8s %12s %10s %12s %10s %12s %10s\n", "threads", "ours ms", "effic.", "pcre2jit ms", "ratio",
                "hyperscan ms", "ratio");
    for (int threads : counts) {
#if defined(_OPENMP)
        omp_set_num_threads(threads);
#endif
        long long found = 0;
        const double ours = medianMs(7, [&] {
            for (Qor32s i = 0; i < n; ++i)
                results[static_cast<size_t>(i)] = {0, 0, caps[static_cast<size_t>(i)], 0,
                                                   store[static_cast<size_t>(i)].data()};
            qorsRegExpMultiFind_8u(src, len, results.data(), set);
            found = 0;
            for (auto& r : results) found += r.numMatches;
        });
        if (threads == 1) ours1 = ours;
        // Share of ideal scaling: 80 ms on one thread and 25 ms on 4 give 80 / (25 * 4) = 0.80. On
        // one thread it is 1.00 by definition.
        const double efficiency = ours1 / (ours * threads);
        double jit = 0, hs = 0;
        long long jitFound = 0, hsFound = 0;
#if defined(QORCH_HAVE_PCRE2)
        {
            std::vector<pcre2_code*> codes;
            for (auto& w : words) {
                int e = 0;
                PCRE2_SIZE o = 0;
                codes.push_back(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(w.c_str()), PCRE2_ZERO_TERMINATED, 0, &e,
                                              &o, nullptr));
                pcre2_jit_compile(codes.back(), PCRE2_JIT_COMPLETE);
            }
            // The threads divide the patterns, not the text: each takes a fixed block of words and
            // searches the whole text for each of them. The reduction adds up the private sums
            // without locking.
            jit = medianMs(7, [&] {
                long long sum = 0;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : sum)
                for (Qor32s i = 0; i < n; ++i) {
                    // A match writes its offsets here, so threads cannot share one block, while
                    // the compiled patterns are only read and can be shared. Creating and freeing
                    // it is part of the measured time.
                    pcre2_match_data* md = pcre2_match_data_create_from_pattern(codes[static_cast<size_t>(i)], nullptr);
                    PCRE2_SIZE at = 0;
                    while (pcre2_jit_match(codes[static_cast<size_t>(i)], src, text.size(), at, 0, md, nullptr) > 0) {
                        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
                        ++sum;
                        at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
                    }
                    pcre2_match_data_free(md);
                }
                jitFound = sum;
            });
            for (auto* c : codes) pcre2_code_free(c);
        }
#endif
#if defined(QORCH_HAVE_HYPERSCAN)
        {
            std::vector<const char*> exprs;
            std::vector<unsigned> flags, ids;
            for (Qor32s i = 0; i < n; ++i) {
                exprs.push_back(words[static_cast<size_t>(i)].c_str());
                // Comes to 0, so each match is reported and not just the first one per word.
                flags.push_back(HS_FLAG_SINGLEMATCH * 0);
                ids.push_back(static_cast<unsigned>(i));
            }
            hs_database_t* db = nullptr;
            hs_compile_error_t* err = nullptr;
            if (hs_compile_multi(exprs.data(), flags.data(), ids.data(), static_cast<unsigned>(n), HS_MODE_BLOCK,
                                 nullptr, &db, &err) == HS_SUCCESS) {
                // One scratch per thread, because two scans running at once must not use the same
                // one. The null entries make hs_alloc_scratch create new ones.
                std::vector<hs_scratch_t*> scratch(static_cast<size_t>(threads), nullptr);
                for (auto& s : scratch) hs_alloc_scratch(db, &s);
                // What the callback needs to decide whether a match belongs to this piece. Each
                // thread has its own, so count needs no protection.
                struct Ctx {
                    const std::vector<std::string>* words;
                    size_t ownEnd;  // count matches starting before this offset
                    long long count;
                };
                hs = medianMs(7, [&] {
                    long long sum = 0;
                    // The + 1 rounds up so that the pieces cover the whole text: 1003 bytes on 4
                    // threads give pieces of 251 starting at 0, 251, 502 and 753, the last one cut
                    // short at 1003.
                    const size_t piece = text.size() / static_cast<size_t>(threads) + 1;
#pragma omp parallel for num_threads(threads) schedule(static) reduction(+ : sum)
                    for (int t = 0; t < threads; ++t) {
                        const size_t begin = piece * static_cast<size_t>(t);
                        // With a text much shorter than the number of threads, the rounded-up
                        // pieces can run out early; such a thread has nothing to scan.
                        if (begin >= text.size()) continue;
                        const size_t end = std::min(text.size(), begin + piece);
                        // Scans 64 bytes past the cut, so a word that begins in this piece and
                        // ends in the next is still seen whole, as long as it is not longer than
                        // that.
                        const size_t scanEnd = std::min(text.size(), end + 64);  // words crossing the cut
                        Ctx ctx{&words, end - begin, 0};
                        hs_scan(db, text.data() + begin, static_cast<unsigned>(scanEnd - begin), 0,
                                scratch[static_cast<size_t>(t)],
                                [](unsigned int id, unsigned long long, unsigned long long to, unsigned int,
                                   void* c) -> int {
                                    Ctx* x = static_cast<Ctx*>(c);
                                    // Only the end offset is reported without a start-of-match
                                    // flag, but the patterns are plain words, so the start is the
                                    // end minus the word length. With ownEnd 251, a 5-letter word
                                    // ending at 253 starts at 248 and counts here; one ending at
                                    // 258 starts at 253 and is left to the next piece. Each match
                                    // in the overlap is thus counted once.
                                    if (to - (*x->words)[id].size() < x->ownEnd) ++x->count;
                                    return 0;
                                },
                                &ctx);
                        sum += ctx.count;
                    }
                    hsFound = sum;
                });
                for (auto& s : scratch) hs_free_scratch(s);
                hs_free_database(db);
            } else {
                hs_free_compile_error(err);
            }
        }
#endif
        // A peer that is not built in keeps time 0, and the guards print 0.00 as its ratio. The
        // match totals stand side by side for the reader to compare; the program does not check
        // them here.
        std::printf("%-8d %12.2f %10.2f %12.2f %10.2f %12.2f %10.2f   matches: ours %lld, pcre2 %lld, hyperscan %lld\n",
                    threads, ours, efficiency, jit, jit > 0 ? jit / ours : 0.0, hs, hs > 0 ? hs / ours : 0.0, found,
                    jitFound, hsFound);
    }
    (void)total;
#if defined(_OPENMP)
    // Must come before benchMultiLines, which asks for the library's thread count again.
    omp_set_num_threads(all);
#endif
    benchMultiLines(words, res, set);
    // Freed only after the last search that uses the set, and before the set itself.
    for (auto* r : res) qorsRegExpFree(r);
    qorsRegExpMultiFree(set);
}

} // namespace

// Differing outputs or counts are only printed and leave the exit status at 0. Other values come
// from failed calls: 2 for a pattern that does not compile, 3 for our replacement and 4 for
// pcre2_substitute.
int main()
{
    benchReplace();
    benchMulti();
    return 0;
}
