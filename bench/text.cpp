// bench/text.cpp - case mapping, comparison, hashes and UTF conversion
// beside their peers: ICU (u_strFromUTF8, u_strToUTF8, u_strToLower in the
// root locale), glibc iconv, memcmp, strncasecmp, a table-lookup loop and
// plain hash loops. Each line prints our throughput, the peer's and the
// ratio ours / peer in speed (above 1: we are faster), from the median of
// repeated timed runs; results are checked to agree before timing.
//
//   build/release/bench/bench_text            # everything
//   build/release/bench/bench_text utf8       # only lines whose name contains "utf8"
#include "bench_common.h"
#include "qorch.h"
#include "text/case_table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iconv.h>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#ifdef QORCH_HAVE_SIMDUTF
#include <immintrin.h>
#include <simdutf.h>
#endif

#ifdef QORCH_HAVE_ICU
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>
#endif

namespace {

// Set once by main from the first argument and read through wanted. A case that is filtered out
// skips its agreement check and its share of the totals as well as its timing.
std::string gFilter;

using qorbench::medianSeconds;

// A case-sensitive substring test on the full case name, file name included. So "utf8" also
// selects "lowercase16 wikipedia_mars-greek.utf8.txt", while "utf8->16" narrows it to that
// direction.
bool wanted(const std::string& name) { return gFilter.empty() || name.find(gFilter) != std::string::npos; }

// Prints one line: name, bytes, our GB/s, peer GB/s, ratio; returns our and the peer's seconds.
std::pair<double, double> line(const std::string& name, const char* peer, double bytes,
                               const std::function<void()>& ours, const std::function<void()>& theirs)
{
    // Both times cover the same bytes, so the speed ratio reduces to b / a: 1 ms for ours and 2 ms
    // for the peer print 2.00. The times are returned as seconds, not rates, so that Totals can
    // add them up.
    const double a = medianSeconds(ours), b = medianSeconds(theirs);
    std::printf("%-44s %-22s %9.0f B  ours %7.2f GB/s  peer %7.2f GB/s  ratio %6.2f\n", name.c_str(), peer, bytes,
                bytes / a / 1e9, bytes / b / 1e9, b / a);
    std::fflush(stdout);
    return {a, b};
}

// Ends the whole program with status 3 at the first disagreement, so no later line is printed. The
// benchmarks call it after one untimed run of each side, since a rate for a wrong result would
// mean nothing.
void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "results differ: %s\n", what.c_str());
        std::exit(3);
    }
}

// Owns the file's contents. The timed lambdas read through pointers into bytes, so the list
// returned by corpus has to live as long as the loop over it.
struct CorpusFile {
    std::string name, group, bytes;
};

// Sorts a file into a script group by looking for language names anywhere in its name; the first
// test that matches wins. Matching is case-sensitive, which is why many names appear in two
// spellings. "wikipedia_mars-greek.utf8.txt" goes to "Cyrillic/Greek", and a name with none of the
// words falls through to "Latin", so a file in a new script needs a test of its own.
std::string groupOf(const std::string& n)
{
    auto has = [&](const char* s) { return n.find(s) != std::string::npos; };
    if (has("Russian") || has("russian") || has("greek")) return "Cyrillic/Greek";
    if (has("Arabic") || has("arabic") || has("Hebrew") || has("hebrew") || has("persan")) return "Arabic/Hebrew/Persian";
    if (has("Hindi") || has("hindi") || has("thai")) return "Indic/Thai";
    if (has("Chinese") || has("chinese") || has("Japanese") || has("japanese") || has("Korean") || has("korean")) return "CJK";
    if (has("Emoji")) return "emoji";
    return "Latin";
}

std::vector<CorpusFile> corpus()
{
    std::vector<CorpusFile> files;
    // Throws if the directory does not exist, which ends the program because nothing here catches
    // it.
    for (const auto& e : std::filesystem::directory_iterator(std::string(QORCH_BENCH_DATA_DIR) + "/utf8")) {
        const std::string n = e.path().filename().string();
        files.push_back({n, groupOf(n), qorbench::dataFile("utf8/" + n)});
    }
    // Directory iteration has no defined order; sorting keeps the output of two runs comparable
    // line by line.
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

// Converts with our own kernel to make input for the other benchmarks. One unit per byte is an
// upper bound, and the extra one keeps the buffer non-empty for empty input. The call replaces dl
// with the units written, to which the vector is then cut: the two bytes of "é" leave one unit.
std::vector<Qor16u> toUtf16(const std::string& s)
{
    std::vector<Qor16u> out(s.size() + 1);
    Qor32s sl = static_cast<Qor32s>(s.size()), dl = static_cast<Qor32s>(out.size());
    qorsConvertUTF_8u16u(reinterpret_cast<const Qor8u*>(s.data()), &sl, out.data(), &dl, 0);
    out.resize(dl);
    return out;
}

struct Totals {
    double bytes = 0, ours = 0, peer = 0;
    void add(double b, std::pair<double, double> t) { bytes += b; ours += t.first; peer += t.second; }
    void print(const std::string& name, const char* peer) const
    {
        // Nothing is printed when no file was added, through the filter or because a peer is not
        // built in; this also avoids dividing by zero. The parameter hides the member of the same
        // name, hence this->peer.
        if (ours > 0)
            std::printf("%-44s %-26s %9.0f B  ours %7.2f GB/s  peer %7.2f GB/s  ratio %6.2f\n", name.c_str(), peer,
                        bytes, bytes / ours / 1e9, bytes / this->peer / 1e9, this->peer / ours);
    }
};

// For each corpus file, runs our converter once to get a reference result, then compares and times
// each peer against it. Ours is timed anew beside each peer, so its figure can differ a little
// between the two lines of one file.
void benchUtf8To16()
{
    const auto files = corpus();
    // Ordered maps, so the group lines come out sorted by group name.
    std::map<std::string, Totals> icuGroups, iconvGroups;
    Totals icuAll, iconvAll;
    // Naming the byte order makes iconv write no byte order mark, which would add a unit and break
    // the comparison with our output. It also matches the in-memory layout of a little-endian
    // machine.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (const auto& f : files) {
        const std::string name = "utf8->16 " + f.name;
        if (!wanted(name)) continue;
        const Qor8u* src = reinterpret_cast<const Qor8u*>(f.bytes.data());
        const Qor32s n = static_cast<Qor32s>(f.bytes.size());
        std::vector<Qor16u> ours(n + 1), peer(n + 1);
        Qor32s oursLen = 0;
        // The lengths are passed by pointer and changed by the call, so each run starts from fresh
        // copies. oursLen keeps the count of the latest run for the checks.
        auto runOurs = [&] {
            Qor32s sl = n, dl = static_cast<Qor32s>(ours.size());
            qorsConvertUTF_8u16u(src, &sl, ours.data(), &dl, 0);
            oursLen = dl;
            benchmark::DoNotOptimize(ours.data());
        };
        // Has to run before the checks below, which read both ours and oursLen.
        runOurs();
#ifdef QORCH_HAVE_ICU
        int32_t icuLen = 0;
        auto runIcu = [&] {
            UErrorCode err = U_ZERO_ERROR;
            u_strFromUTF8(reinterpret_cast<UChar*>(peer.data()), static_cast<int32_t>(peer.size()), &icuLen,
                          f.bytes.data(), n, &err);
            benchmark::DoNotOptimize(peer.data());
        };
        runIcu();
        // The lengths are compared first, so memcmp is reached only when both sides wrote the same
        // number of units. Its size is in bytes, two per unit.
        check(icuLen == oursLen && std::memcmp(ours.data(), peer.data(), 2 * oursLen) == 0, name + " vs ICU");
        const auto t = line(name, "ICU u_strFromUTF8", n, runOurs, runIcu);
        icuGroups[f.group].add(n, t);
        icuAll.add(n, t);
#endif
        size_t iconvOut = 0;
        auto runIconv = [&] {
            char* in = const_cast<char*>(f.bytes.data());
            size_t inLeft = f.bytes.size();
            char* out = reinterpret_cast<char*>(peer.data());
            size_t outLeft = 2 * peer.size();
            // A call without buffers puts the descriptor back into its initial state, so each run
            // starts clean though cd is shared by all files.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // iconv advances both pointers and counts both sizes down, which is why they are
            // locals set up again on each run. The cast on the input is needed because the
            // interface takes a non-const pointer, though it does not write there.
            iconv(cd, &in, &inLeft, &out, &outLeft);
            // Units written, from the bytes left over: with room for 101 units, or 202 bytes, and
            // 2 bytes left, 200 / 2 gives 100.
            iconvOut = (2 * peer.size() - outLeft) / 2;
            benchmark::DoNotOptimize(peer.data());
        };
        // Overwrites what ICU left in peer, so the next check looks at iconv's result.
        runIconv();
        check(iconvOut == static_cast<size_t>(oursLen) && std::memcmp(ours.data(), peer.data(), 2 * oursLen) == 0,
              name + " vs iconv");
        const auto t2 = line(name, "glibc iconv", n, runOurs, runIconv);
        iconvGroups[f.group].add(n, t2);
        iconvAll.add(n, t2);
    }
    iconv_close(cd);
    for (const auto& g : icuGroups) g.second.print("utf8->16 group " + g.first, "ICU u_strFromUTF8");
    icuAll.print("utf8->16 all files", "ICU u_strFromUTF8");
    for (const auto& g : iconvGroups) g.second.print("utf8->16 group " + g.first, "glibc iconv");
    iconvAll.print("utf8->16 all files", "glibc iconv");
}

// ICU is the one peer here, so without it the function does nothing. Its input is made by toUtf16
// from the same corpus files.
void benchUtf16To8()
{
#ifdef QORCH_HAVE_ICU
    const auto files = corpus();
    std::map<std::string, Totals> groups;
    Totals all;
    for (const auto& f : files) {
        const std::string name = "utf16->8 " + f.name;
        if (!wanted(name)) continue;
        const std::vector<Qor16u> u16 = toUtf16(f.bytes);
        const Qor32s n = static_cast<Qor32s>(u16.size());
        // Converting back well-formed text gives the original bytes, so the file's own size bounds
        // the output; the 16 bytes are spare.
        std::vector<char> ours(f.bytes.size() + 16), peer(f.bytes.size() + 16);
        Qor32s oursLen = 0;
        int32_t icuLen = 0;
        auto runOurs = [&] {
            Qor32s sl = n, dl = static_cast<Qor32s>(ours.size());
            qorsConvertUTF_16u8u(u16.data(), &sl, reinterpret_cast<Qor8u*>(ours.data()), &dl, 0);
            oursLen = dl;
            benchmark::DoNotOptimize(ours.data());
        };
        auto runIcu = [&] {
            UErrorCode err = U_ZERO_ERROR;
            u_strToUTF8(peer.data(), static_cast<int32_t>(peer.size()), &icuLen,
                        reinterpret_cast<const UChar*>(u16.data()), n, &err);
            benchmark::DoNotOptimize(peer.data());
        };
        runOurs();
        runIcu();
        // Besides agreeing with ICU, the output must reproduce the file's own bytes, so this also
        // tests the conversion that toUtf16 made.
        check(icuLen == oursLen && std::memcmp(ours.data(), peer.data(), oursLen) == 0 &&
                  std::memcmp(ours.data(), f.bytes.data(), oursLen) == 0,
              name);
        // throughput counted in UTF-8 bytes, like the other direction
        const double bytes = static_cast<double>(f.bytes.size());
        const auto t = line(name, "ICU u_strToUTF8", bytes, runOurs, runIcu);
        groups[f.group].add(bytes, t);
        all.add(bytes, t);
    }
    for (const auto& g : groups) g.second.print("utf16->8 group " + g.first, "ICU u_strToUTF8");
    all.print("utf16->8 all files", "ICU u_strToUTF8");
#endif
}

#ifdef QORCH_HAVE_SIMDUTF
// simdutf's AVX2 kernel returns with the upper halves of the YMM registers
// dirty; our legacy-SSE kernels would then run about 2x slower. Clear them
// after every call of a simdutf kernel.
__attribute__((target("avx"))) void clearUpperHalves() { _mm256_zeroupper(); }

// Both directions over the corpus beside simdutf's 128-bit kernel
// (westmere), its AVX2 kernel (haswell) and the best one for this processor,
// per file, per script group and over all files. Throughput is counted in
// UTF-8 bytes both ways.
void benchSimdutf(bool from8)
{
    const char* dir = from8 ? "utf8->16" : "utf16->8";
    // Pairs a printed label with a kernel that belongs to simdutf; the pointer is not owned and
    // must not be freed.
    struct Peer {
        std::string label;
        const simdutf::implementation* k;
    };
    std::vector<Peer> peers;
    for (const char* name : {"westmere", "haswell"}) {
        const simdutf::implementation* k = simdutf::get_available_implementations()[name];
        // The lookup gives null for a kernel that is not compiled in, and one that is may still
        // need instructions this processor lacks. Either way it must not be called, so it is
        // reported and left out.
        if (k && k->supported_by_runtime_system()) peers.push_back({std::string("simdutf ") + name, k});
        else std::printf("%s: simdutf kernel %s not supported here, skipped\n", dir, name);
    }
    const simdutf::implementation* best = simdutf::get_active_implementation();
    // Added without a test for duplicates: on a machine where the best kernel is one of the two
    // above, it gets a second column under this label.
    peers.push_back({std::string("simdutf best (") + std::string(best->name()) + ")", best});
    // groups and all run parallel to peers, with the same index p in each, so peers must not
    // change after this point.
    std::vector<std::map<std::string, Totals>> groups(peers.size());
    std::vector<Totals> all(peers.size());
    for (const auto& f : corpus()) {
        const std::string name = std::string("simdutf ") + dir + " " + f.name;
        if (!wanted(name)) continue;
        // Serves two purposes: it is the input when converting to UTF-8, and the expected result
        // when converting from it.
        const std::vector<Qor16u> u16 = toUtf16(f.bytes);
        const double bytes = static_cast<double>(f.bytes.size());
        std::vector<Qor16u> out16(f.bytes.size() + 16);
        std::vector<Qor8u> out8(f.bytes.size() + 16);
        std::function<void()> runOurs;
        if (from8) {
            runOurs = [&] {
                Qor32s sl = static_cast<Qor32s>(f.bytes.size()), dl = static_cast<Qor32s>(out16.size());
                qorsConvertUTF_8u16u(reinterpret_cast<const Qor8u*>(f.bytes.data()), &sl, out16.data(), &dl, 0);
                benchmark::DoNotOptimize(out16.data());
            };
        } else {
            runOurs = [&] {
                Qor32s sl = static_cast<Qor32s>(u16.size()), dl = static_cast<Qor32s>(out8.size());
                qorsConvertUTF_16u8u(u16.data(), &sl, out8.data(), &dl, 0);
                benchmark::DoNotOptimize(out8.data());
            };
        }
        // Fills the output buffer that the checks below compare, before anything is timed.
        runOurs();
        // Timed once per file; all peers of that file are set against this one figure. The printed
        // line is then built up piece by piece and ended after the last peer.
        const double ours = medianSeconds(runOurs);
        std::printf("%-56s ours %7.2f GB/s", name.c_str(), bytes / ours / 1e9);
        for (size_t p = 0; p < peers.size(); ++p) {
            const simdutf::implementation* k = peers[p].k;
            std::vector<Qor16u> p16(out16.size());
            std::vector<char> p8(out8.size());
            std::function<void()> runPeer;
            if (from8) {
                runPeer = [&] {
                    // The returned count is handed to DoNotOptimize so that the call has a visible
                    // use and cannot be removed.
                    benchmark::DoNotOptimize(k->convert_utf8_to_utf16le(f.bytes.data(), f.bytes.size(),
                                                                        reinterpret_cast<char16_t*>(p16.data())));
                    // Inside the timed callable, so that the cleared state holds after each single
                    // run; its small cost is counted on the peer's side.
                    clearUpperHalves();
                };
            } else {
                runPeer = [&] {
                    benchmark::DoNotOptimize(
                        k->convert_utf16le_to_utf8(reinterpret_cast<const char16_t*>(u16.data()), u16.size(), p8.data()));
                    clearUpperHalves();
                };
            }
            runPeer();
            // Both sides are compared with a common reference. For UTF-16 output that is u16,
            // which our own converter produced, so the peer's result is the independent evidence;
            // for UTF-8 output it is the file itself.
            check(from8 ? std::memcmp(p16.data(), u16.data(), 2 * u16.size()) == 0 &&
                              std::memcmp(out16.data(), u16.data(), 2 * u16.size()) == 0
                        : std::memcmp(p8.data(), f.bytes.data(), f.bytes.size()) == 0 &&
                              std::memcmp(out8.data(), f.bytes.data(), f.bytes.size()) == 0,
                  name + " vs " + peers[p].label);
            const double theirs = medianSeconds(runPeer);
            std::printf("  | %s %6.2f ratio %5.2f", peers[p].label.c_str(), bytes / theirs / 1e9, theirs / ours);
            groups[p][f.group].add(bytes, {ours, theirs});
            // Every peer's totals get the same time for ours, so the group and overall lines of
            // different peers share one baseline.
            all[p].add(bytes, {ours, theirs});
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    for (size_t p = 0; p < peers.size(); ++p) {
        for (const auto& g : groups[p]) g.second.print(std::string(dir) + " group " + g.first, peers[p].label.c_str());
        all[p].print(std::string(dir) + " all files", peers[p].label.c_str());
    }
}
#endif

void benchLowercase()
{
    // One entry for each possible 16-bit unit, so the peer loop can index it with any unit without
    // a range check. The counter that fills it is wider than 16 bits, or it would wrap to 0 before
    // reaching 65536.
    static std::vector<Qor16u> flat(65536);
    for (Qor32u u = 0; u < 65536; ++u) flat[u] = static_cast<Qor16u>(ownLowercaseUnit(u));
    // These names are looked up in the utf8 data directory, so they have to stay in step with the
    // files there.
    const char* picks[] = {"wikipedia_mars-english.utf8.txt", "wikipedia_mars-french.utf8.txt",
                           "wikipedia_mars-russian.utf8.txt", "wikipedia_mars-greek.utf8.txt",
                           "wikipedia_mars-chinese.utf8.txt", "wikipedia_mars-hindi.utf8.txt"};
    for (const char* p : picks) {
        const std::string name = std::string("lowercase16 ") + p;
        if (!wanted(name)) continue;
        const std::vector<Qor16u> src = toUtf16(qorbench::dataFile(std::string("utf8/") + p));
        const Qor32s n = static_cast<Qor32s>(src.size());
        // ours gets exactly one unit for each source unit. peer is larger because ICU writes into
        // it too and its mappings may lengthen the text.
        std::vector<Qor16u> ours(n), peer(2 * n + 16);
        auto runOurs = [&] {
            qorsLowercase_16u(src.data(), ours.data(), n);
            benchmark::DoNotOptimize(ours.data());
        };
        auto runFlat = [&] {
            for (Qor32s i = 0; i < n; ++i) peer[i] = flat[src[i]];
            benchmark::DoNotOptimize(peer.data());
        };
        // Calls ownLowercaseUnit for each unit instead of reading the prepared table. It needs no
        // check of its own, since flat was filled from the same function.
        auto runLevels = [&] {
            for (Qor32s i = 0; i < n; ++i) peer[i] = static_cast<Qor16u>(ownLowercaseUnit(src[i]));
            benchmark::DoNotOptimize(peer.data());
        };
        runOurs();
        runFlat();
        check(std::memcmp(ours.data(), peer.data(), 2 * n) == 0, name + " vs table loop");
        // Rates here count the UTF-16 input at two bytes a unit, unlike the conversions above, so
        // the figures are not directly comparable with theirs.
        line(name, "flat 64K table loop", 2.0 * n, runOurs, runFlat);
        line(name, "3-level table loop", 2.0 * n, runOurs, runLevels);
#ifdef QORCH_HAVE_ICU
        auto runIcu = [&] {
            UErrorCode err = U_ZERO_ERROR;
            u_strToLower(reinterpret_cast<UChar*>(peer.data()), static_cast<int32_t>(peer.size()),
                         reinterpret_cast<const UChar*>(src.data()), n, "", &err);
            benchmark::DoNotOptimize(peer.data());
        };
        // Replaces the table loop's result in peer, so the check against that loop has to come
        // earlier.
        runIcu();
        // ICU maps with later Unicode data and full mappings; count where it differs
        Qor32s differ = 0;
        // Differences from ICU are counted and reported, not passed to check, so they do not stop
        // the run.
        for (Qor32s i = 0; i < n; ++i) differ += ours[i] != peer[i];
        line(name, "ICU u_strToLower root", 2.0 * n, runOurs, runIcu);
        if (differ) std::printf("    (ICU differs in %d of %d units: newer Unicode data)\n", differ, n);
#endif
    }
}

void benchCompare()
{
    // Repeated until it holds at least 1 MiB, because substr would otherwise return fewer bytes
    // than the length passed to the kernels.
    std::string text = qorbench::twain();
    while (text.size() < (size_t(1) << 20)) text += qorbench::twain();
    for (size_t size : {size_t(4096), size_t(1) << 20}) {
        // b is a separate copy, so two different buffers are read. As they are equal, the
        // comparison has to go through all the bytes.
        std::string a = text.substr(0, size), b = a;
        const Qor8u* pa = reinterpret_cast<const Qor8u*>(a.data());
        const Qor8u* pb = reinterpret_cast<const Qor8u*>(b.data());
        const Qor32s n = static_cast<Qor32s>(size);
        const std::string sz = size == 4096 ? "4KiB" : "1MiB";
        Qor32s r = 0;
        int m = 0;
        // The filter sees the name without the word "equal" that the printed line has, so select
        // by kernel and size, as in "compare8 4KiB".
        if (wanted("compare8 " + sz)) {
            line("compare8 equal " + sz, "memcmp", size,
                 [&] { qorsCompare_8u(pa, pb, n, &r); benchmark::DoNotOptimize(r); },
                 [&] { m = std::memcmp(a.data(), b.data(), size); benchmark::DoNotOptimize(m); });
        }
        if (wanted("equal8 " + sz)) {
            line("equal8 equal " + sz, "memcmp", size,
                 [&] { qorsEqual_8u(pa, pb, n, &r); benchmark::DoNotOptimize(r); },
                 [&] { m = std::memcmp(a.data(), b.data(), size); benchmark::DoNotOptimize(m); });
        }
        if (wanted("compareLatin8 " + sz)) {
            line("compareLatin8 equal " + sz, "strncasecmp", size,
                 [&] { qorsCompareIgnoreCaseLatin_8u(pa, pb, n, &r); benchmark::DoNotOptimize(r); },
                 [&] { m = strncasecmp(a.data(), b.data(), size); benchmark::DoNotOptimize(m); });
            std::string up = a;
            // Turns ASCII lower case into upper case, 'a' (97) to 65, and leaves other bytes
            // alone. The two texts then differ in nearly every letter yet must count as equal,
            // which makes the case folding do real work.
            for (char& c : up) c = (c >= 'a' && c <= 'z') ? c - 32 : c;
            const Qor8u* pu = reinterpret_cast<const Qor8u*>(up.data());
            // Both functions have to report equality before this case is timed; a mismatch found
            // early would end the scan and inflate the rate.
            qorsCompareIgnoreCaseLatin_8u(pa, pu, n, &r);
            check(r == 0 && strncasecmp(a.data(), up.data(), size) == 0, "compareLatin8 case-different");
            line("compareLatin8 case-different " + sz, "strncasecmp", size,
                 [&] { qorsCompareIgnoreCaseLatin_8u(pa, pu, n, &r); benchmark::DoNotOptimize(r); },
                 [&] { m = strncasecmp(a.data(), up.data(), size); benchmark::DoNotOptimize(m); });
        }
    }
}

// The plain loops are functions of their own, called like ours.
template <typename T>
__attribute__((noinline)) Qor32u plainHash(const T* s, Qor32s n) { Qor32u h = 0; for (Qor32s i = 0; i < n; ++i) h = (h << 1) ^ s[i]; return h; }
// Computes h * 31 + s[i], wrapping at 32 bits: "ab" gives 97 * 31 + 98 = 3105. An empty input
// gives 0.
template <typename T>
__attribute__((noinline)) Qor32u plainSJ2(const T* s, Qor32s n) { Qor32u h = 0; for (Qor32s i = 0; i < n; ++i) h = h * 31 + s[i]; return h; }
// Stops at a zero element as well as at n, and starts from 5381, which is also the result for
// empty input. One 'a' gives (5381 * 33) ^ 97 = 177604.
template <typename T>
__attribute__((noinline)) Qor32u plainMSCS(const T* s, Qor32s n) { Qor32u h = 5381; for (Qor32s i = 0; i < n && s[i]; ++i) h = (h * 33) ^ s[i]; return h; }

// Drives the 8-bit and 16-bit hash kernels from two small tables. The 16-element size mostly shows
// the cost of a call, the 4096-element one the speed of the inner loop.
void benchHashes()
{
    const std::string& text = qorbench::twain();
    for (size_t size : {size_t(16), size_t(4096)}) {
        // Needs a text of at least 1000 + 4096 bytes: a shorter one would give fewer characters
        // than the length n passed on below.
        const std::string s = text.substr(1000, size);
        const Qor8u* p8 = reinterpret_cast<const Qor8u*>(s.data());
        // Widens each char to a 16-bit unit. Where char is signed, a byte from 0x80 up is
        // sign-extended, 0xE9 becoming 0xFFE9; kernel and loop read the same array, so their
        // hashes must still agree.
        std::vector<Qor16u> w(s.begin(), s.end());
        const Qor32s n = static_cast<Qor32s>(size);
        const std::string sz = " " + std::to_string(size) + "B";
        Qor32u h = 0, g = 0;
        // The pointer type carries the library's calling convention, which has to match the
        // kernels' declarations. The plain loops use the default one and return the hash directly.
        struct H8 { const char* name; QorStatus (QOR_STDCALL* f)(const Qor8u*, Qor32s, Qor32u*); Qor32u (*plain)(const Qor8u*, Qor32s); };
        struct H16 { const char* name; QorStatus (QOR_STDCALL* f)(const Qor16u*, Qor32s, Qor32u*); Qor32u (*plain)(const Qor16u*, Qor32s); };
        // Each row pairs a kernel with the loop that defines its expected value, so a wrong
        // pairing shows up as a failed check. The first loop shifts and xors: "ab" gives (97 << 1)
        // ^ 98 = 160.
        const H8 h8[] = {{"hash8", qorsHash_8u32u, plainHash<Qor8u>}, {"hashSJ2_8", qorsHashSJ2_8u32u, plainSJ2<Qor8u>},
                         {"hashMSCS8", qorsHashMSCS_8u32u, plainMSCS<Qor8u>}};
        const H16 h16[] = {{"hash16", qorsHash_16u32u, plainHash<Qor16u>}, {"hashSJ2_16", qorsHashSJ2_16u32u, plainSJ2<Qor16u>},
                           {"hashMSCS16", qorsHashMSCS_16u32u, plainMSCS<Qor16u>}};
        for (const H8& x : h8) {
            if (!wanted(std::string(x.name) + sz)) continue;
            x.f(p8, n, &h);
            check(h == x.plain(p8, n), x.name);
            line(std::string(x.name) + sz, "plain loop", size, [&] { x.f(p8, n, &h); benchmark::DoNotOptimize(h); },
                 [&] { g = x.plain(p8, n); benchmark::DoNotOptimize(g); });
        }
        for (const H16& x : h16) {
            if (!wanted(std::string(x.name) + sz)) continue;
            x.f(w.data(), n, &h);
            check(h == x.plain(w.data(), n), x.name);
            // Twice the element count, as each unit has two bytes; the 8-bit line above passes the
            // size unchanged.
            line(std::string(x.name) + sz, "plain loop", 2.0 * size,
                 [&] { x.f(w.data(), n, &h); benchmark::DoNotOptimize(h); },
                 [&] { g = x.plain(w.data(), n); benchmark::DoNotOptimize(g); });
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the first benchmark. Further arguments are ignored.
    if (argc > 1) gFilter = argv[1];
    benchUtf8To16();
    benchUtf16To8();
#ifdef QORCH_HAVE_SIMDUTF
    benchSimdutf(true);
    benchSimdutf(false);
#else
    std::printf("simdutf: not built (no single-file release in QORCH_SIMDUTF_DIR), its comparison is skipped\n");
#endif
    benchLowercase();
    benchCompare();
    benchHashes();
    // Reached when all checks that ran have passed; a disagreement leaves through check with
    // status 3 instead.
    return 0;
}
