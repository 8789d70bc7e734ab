/*
 * bench/find.cpp - substring search: qorsFind_8u and qorsFindRev_8u beside
 * glibc memmem, std::string_view::find / rfind, std::search with
 * std::boyer_moore_horspool_searcher and our scalar twins; qorsFind_16u and
 * qorsFindRev_16u beside std::u16string_view::find / rfind.
 *
 * Sources: the first 64 B, 4 KiB, 256 KiB and 16 MiB of the English corpus
 * (the .txt files of bench/data, repeated to fill 16 MiB); the 16-bit sources hold the
 * same bytes widened to 16-bit units (same unit counts). Needles of 4, 8, 16
 * and 64 units: a piece of the source with its second unit changed so that
 * it occurs nowhere ("absent"), and the same needle written into the source
 * once ("present": 15/16 of the way in for forward search, 1/16 of the way
 * in for reverse search, so that most of the source is scanned). Throughput
 * counts the bytes a search has to pass over (up to the end of the match).
 * Every result is checked against memmem / a plain loop before timing.
 * The timed loop of each implementation calls it directly (a plain
 * function as a template argument), so that the loop adds the same few
 * instructions to ours and to every peer.
 *
 * At the end the program prints, from the medians, the ratio ours / peer
 * in speed for each case and the geometric means.
 *
 *   bench_find [--benchmark_filter=...]   (5 repetitions by default)
 */
#include "bench_common.h"
#include "qorch.h"
#include "search/find.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const size_t kSizes[] = {64, 4096, 256 * 1024, 16 * 1024 * 1024};
const Qor32s kNeedles[] = {4, 8, 16, 64};


const std::string& corpus()
{
    static const std::string text = [] {
        const std::string one = qorbench::twain() + qorbench::dataFile("melville-moby-dick.txt");
        std::string t;
        while (t.size() < kSizes[3]) t += one;
        t.resize(kSizes[3]);
        return t;
    }();
    return text;
}

bool occurs(const std::string& hay, const std::string& needle)
{
    return memmem(hay.data(), hay.size(), needle.data(), needle.size()) != nullptr;
}

// A piece of the source at `at` (moved to a word start), second byte
// changed to the first letter that makes it absent from the source.
std::string absentNeedle(const std::string& src, size_t m, size_t at)
{
    at = std::min(at, src.size() - m);
    while (at > 0 && src[at - 1] != ' ') --at;
    std::string needle = src.substr(at, m);
    for (char c : std::string("etaoinshrdlucmfwypvbgkjqxz")) {
        needle[1] = c;
        if (!occurs(src, needle)) return needle;
    }
    needle[1] = '#';
    return needle;
}

struct Case {
    std::string src;        // the source (with the needle written in when present)
    std::string needle;
    std::u16string src16, needle16;
    Qor32s expectFirst, expectLast;
};

std::u16string widen(const std::string& s)
{
    std::u16string w(s.size(), 0);
    for (size_t i = 0; i < s.size(); ++i) w[i] = static_cast<unsigned char>(s[i]);
    return w;
}

// present: written at `plant` (a fraction of the source); absent otherwise.
Case makeCase(size_t size, Qor32s m, bool present, bool reverse)
{
    Case c;
    c.src = corpus().substr(0, size);
    c.needle = absentNeedle(c.src, m, size / 2);
    if (present) {
        size_t at = reverse ? size / 16 : size - size / 16 - m;
        if (size < 256) at = reverse ? 0 : size - m;
        c.src.replace(at, m, c.needle);
    }
    c.src16 = widen(c.src);
    c.needle16 = widen(c.needle);
    const std::string_view sv(c.src);
    const size_t f = sv.find(c.needle), l = sv.rfind(c.needle);
    c.expectFirst = f == std::string_view::npos ? -1 : static_cast<Qor32s>(f);
    c.expectLast = l == std::string_view::npos ? -1 : static_cast<Qor32s>(l);
    return c;
}

// Bytes a forward / reverse search must pass over.
double scannedForward(const Case& c, size_t unit)
{
    return static_cast<double>(c.expectFirst < 0 ? c.src.size() : c.expectFirst + c.needle.size()) * unit;
}
double scannedReverse(const Case& c, size_t unit)
{
    return static_cast<double>(c.expectLast < 0 ? c.src.size() : c.src.size() - c.expectLast) * unit;
}

// One implementation: a plain function, and its timed loop, in which the
// call is direct (the same for ours and every peer: no std::function and
// no function pointer per call).
using Search = Qor32s (*)(const Case&);

struct Impl {
    const char* name;
    Search fn;
    void (*loop)(benchmark::State&, const Case&);
};

template <Search F>
void timed(benchmark::State& st, const Case& c)
{
    for (auto _ : st) benchmark::DoNotOptimize(F(c));
}

template <Search F>
Impl impl(const char* name)
{
    return {name, F, timed<F>};
}

Qor32s viaPtr(const char* base, const char* hit) { return hit ? static_cast<Qor32s>(hit - base) : -1; }

const Qor8u* b8(const std::string& s) { return reinterpret_cast<const Qor8u*>(s.data()); }
const Qor16u* b16(const std::u16string& s) { return reinterpret_cast<const Qor16u*>(s.data()); }
Qor32s len(const std::string& s) { return static_cast<Qor32s>(s.size()); }
Qor32s len(const std::u16string& s) { return static_cast<Qor32s>(s.size()); }

Qor32s npos(size_t p) { return p == std::string_view::npos ? -1 : static_cast<Qor32s>(p); }

// The implementations, one plain function each (template arguments of the
// timed loop below).
Qor32s oursFind8(const Case& c)
{
    Qor32s p;
    qorsFind_8u(b8(c.src), len(c.src), b8(c.needle), len(c.needle), &p);
    return p;
}

Qor32s peerMemmem(const Case& c)
{
    return viaPtr(c.src.data(), static_cast<const char*>(memmem(c.src.data(), c.src.size(), c.needle.data(), c.needle.size())));
}

Qor32s peerFind8(const Case& c)
{
    return npos(std::string_view(c.src).find(c.needle));
}

Qor32s peerHorspool(const Case& c)
{
    // The searcher is built once per case, outside the timed loop.
    static thread_local const Case* built = nullptr;
    static thread_local std::boyer_moore_horspool_searcher<std::string::const_iterator>* s = nullptr;
    if (built != &c) {
        delete s;
        s = new std::boyer_moore_horspool_searcher<std::string::const_iterator>(c.needle.begin(), c.needle.end());
        built = &c;
    }
    const auto it = std::search(c.src.begin(), c.src.end(), *s);
    return it == c.src.end() ? Qor32s(-1) : static_cast<Qor32s>(it - c.src.begin());
}

Qor32s scalarFind8(const Case& c)
{
    return ownFind_8u_scalar(b8(c.src), len(c.src), b8(c.needle), len(c.needle));
}

Qor32s oursFindRev8(const Case& c)
{
    Qor32s p;
    qorsFindRev_8u(b8(c.src), len(c.src), b8(c.needle), len(c.needle), &p);
    return p;
}

Qor32s peerFindRev8(const Case& c)
{
    return npos(std::string_view(c.src).rfind(c.needle));
}

Qor32s scalarFindRev8(const Case& c)
{
    return ownFindRev_8u_scalar(b8(c.src), len(c.src), b8(c.needle), len(c.needle));
}

Qor32s oursFind16(const Case& c)
{
    Qor32s p;
    qorsFind_16u(b16(c.src16), len(c.src16), b16(c.needle16), len(c.needle16), &p);
    return p;
}

Qor32s peerFind16(const Case& c)
{
    return npos(std::u16string_view(c.src16).find(c.needle16));
}

Qor32s oursFindRev16(const Case& c)
{
    Qor32s p;
    qorsFindRev_16u(b16(c.src16), len(c.src16), b16(c.needle16), len(c.needle16), &p);
    return p;
}

Qor32s peerFindRev16(const Case& c)
{
    return npos(std::u16string_view(c.src16).rfind(c.needle16));
}

const std::vector<Impl>& forward8()
{
    static const std::vector<Impl> impls = {
        impl<oursFind8>("qorsFind_8u"),
        impl<peerMemmem>("memmem"),
        impl<peerFind8>("string_view::find"),
        impl<peerHorspool>("bm_horspool"),
        impl<scalarFind8>("ownFind_8u_scalar"),
    };
    return impls;
}

const std::vector<Impl>& reverse8()
{
    static const std::vector<Impl> impls = {
        impl<oursFindRev8>("qorsFindRev_8u"),
        impl<peerFindRev8>("string_view::rfind"),
        impl<scalarFindRev8>("ownFindRev_8u_scalar"),
    };
    return impls;
}

const std::vector<Impl>& forward16()
{
    static const std::vector<Impl> impls = {
        impl<oursFind16>("qorsFind_16u"),
        impl<peerFind16>("u16string_view::find"),
    };
    return impls;
}

const std::vector<Impl>& reverse16()
{
    static const std::vector<Impl> impls = {
        impl<oursFindRev16>("qorsFindRev_16u"),
        impl<peerFindRev16>("u16string_view::rfind"),
    };
    return impls;
}

struct Family {
    const char* name;
    const std::vector<Impl>* impls;
    bool reverse;
    size_t unit;
};

const Family kFamilies[] = {
    {"find8", &forward8(), false, 1},
    {"findrev8", &reverse8(), true, 1},
    {"find16", &forward16(), false, 2},
    {"findrev16", &reverse16(), true, 2},
};

// Cases live for the whole run; one per (family direction, size, needle, present).
std::vector<std::unique_ptr<Case>>& cases()
{
    static std::vector<std::unique_ptr<Case>> all;
    return all;
}

void registerAll()
{
    for (const Family& fam : kFamilies) {
        for (size_t size : kSizes) {
            for (Qor32s m : kNeedles) {
                if (static_cast<size_t>(m) > size) continue;
                for (bool present : {true, false}) {
                    cases().push_back(std::make_unique<Case>(makeCase(size, m, present, fam.reverse)));
                    const Case* c = cases().back().get();
                    const Qor32s want = fam.reverse ? c->expectLast : c->expectFirst;
                    const double bytes = fam.reverse ? scannedReverse(*c, fam.unit) : scannedForward(*c, fam.unit);
                    for (const Impl& impl : *fam.impls) {
                        const Qor32s got = impl.fn(*c);
                        if (got != want) {
                            std::fprintf(stderr, "%s %s size %zu m %d: got %d, want %d\n", fam.name, impl.name, size, m, got, want);
                            std::exit(1);
                        }
                        const std::string name = std::string(fam.name) + "/" + qorbench::sizeName(size) + "/m" + std::to_string(m) + "/" +
                                                 (present ? "present" : "absent") + "/" + impl.name;
                        const auto loop = impl.loop;
                        benchmark::RegisterBenchmark(name.c_str(), [c, loop, bytes](benchmark::State& st) {
                            loop(st, *c);
                            st.SetBytesProcessed(static_cast<int64_t>(bytes * static_cast<double>(st.iterations())));
                        })->MinTime(0.05);
                    }
                }
            }
        }
    }
}

// Collects the median of every benchmark (or its only run) and prints the
// ratio tables at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!median && r.run_type == Run::RT_Aggregate) continue;
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            std::string name = r.run_name.str();
            const size_t cut = name.find("/min_time:");
            if (cut != std::string::npos) name.resize(cut);
            if (median || speeds_.find(name) == speeds_.end()) speeds_[name] = it->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nMedian throughput in GB/s; ratio = ours / peer in speed.\n");
        table("find8", "qorsFind_8u", {"memmem", "string_view::find", "bm_horspool", "ownFind_8u_scalar"});
        table("findrev8", "qorsFindRev_8u", {"string_view::rfind", "ownFindRev_8u_scalar"});
        // Reverse against our own forward search on the same needle, absent
        // (both scan the whole source).
        crossTable();
        table("find16", "qorsFind_16u", {"u16string_view::find"});
        table("findrev16", "qorsFindRev_16u", {"u16string_view::rfind"});
    }

private:
    double get(const std::string& name) const
    {
        auto it = speeds_.find(name);
        return it == speeds_.end() ? 0.0 : it->second;
    }

    void table(const std::string& fam, const std::string& ours, const std::vector<std::string>& peers)
    {
        std::printf("\n%-28s %10s", (fam + " (" + ours + ")").c_str(), "ours");
        for (const std::string& p : peers) std::printf(" %22s", p.c_str());
        std::printf("\n");
        std::vector<double> logSum(peers.size(), 0.0);
        std::vector<double> minRatio(peers.size(), 1e30);
        int count = 0;
        for (size_t size : kSizes) {
            for (Qor32s m : kNeedles) {
                for (const char* pres : {"present", "absent"}) {
                    const std::string key = fam + "/" + qorbench::sizeName(size) + "/m" + std::to_string(m) + "/" + pres + "/";
                    const double o = get(key + ours);
                    if (o == 0.0) continue;
                    std::printf("%-28s %10.2f", (qorbench::sizeName(size) + " m" + std::to_string(m) + " " + pres).c_str(), o / 1e9);
                    for (size_t i = 0; i < peers.size(); ++i) {
                        const double p = get(key + peers[i]);
                        const double ratio = p > 0 ? o / p : 0.0;
                        if (ratio > 0) {
                            logSum[i] += std::log(ratio);
                            minRatio[i] = std::min(minRatio[i], ratio);
                        }
                        std::printf(" %9.2f GB/s %7.2fx", p / 1e9, ratio);
                    }
                    std::printf("\n");
                    ++count;
                }
            }
        }
        if (count == 0) return;
        std::printf("%-28s %10s", "geometric mean of ratios", "");
        for (size_t i = 0; i < peers.size(); ++i) std::printf(" %14s %7.2fx", "", std::exp(logSum[i] / count));
        std::printf("\n%-28s %10s", "smallest ratio", "");
        for (size_t i = 0; i < peers.size(); ++i) std::printf(" %14s %7.2fx", "", minRatio[i]);
        std::printf("\n");
    }

    void crossTable()
    {
        std::printf("\n%-28s %10s %10s %8s\n", "reverse vs forward, absent", "rev GB/s", "fwd GB/s", "ratio");
        double logSum = 0;
        int count = 0;
        for (size_t size : kSizes) {
            for (Qor32s m : kNeedles) {
                // appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "/" + a temporary string
                std::string tail = "/";
                tail += qorbench::sizeName(size);
                tail += "/m" + std::to_string(m) + "/absent/";
                const double r = get("findrev8" + tail + "qorsFindRev_8u"), f = get("find8" + tail + "qorsFind_8u");
                if (r == 0.0 || f == 0.0) continue;
                std::printf("%-28s %10.2f %10.2f %7.2fx\n", (qorbench::sizeName(size) + " m" + std::to_string(m)).c_str(), r / 1e9, f / 1e9, r / f);
                logSum += std::log(r / f);
                ++count;
            }
        }
        if (count) std::printf("%-28s %21s %7.2fx\n", "geometric mean", "", std::exp(logSum / count));
    }

    std::map<std::string, double> speeds_;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool reps = false;
    for (int i = 1; i < argc; ++i) reps = reps || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char r5[] = "--benchmark_repetitions=5", agg[] = "--benchmark_report_aggregates_only=true";
    if (!reps) {
        args.push_back(r5);
        args.push_back(agg);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
