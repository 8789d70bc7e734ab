// bench/edit.cpp - the editing functions beside their peers: concatenation
// of two strings and of a list of 100 against memcpy of the same bytes,
// qorsReplaceC_8u against std::replace (compiled -O2), qorsTrimCAny_8u
// against std::string_view::find_first_not_of + find_last_not_of (with and
// without the copy of the result that our function makes), and
// qorsSplitC_8u_D2L of the English corpus lines against a memchr splitter.
// Each line prints our throughput, the peer's and the ratio ours / peer in
// speed (above 1: we are faster), from the median of 11 timed runs; results
// are checked to agree before timing.
//
//   build/release/bench/bench_edit            # everything
//   build/release/bench/bench_edit trim       # only lines whose name contains "trim"
#include "bench_common.h"
#include "qorch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string gFilter;

bool wanted(const std::string& name) { return gFilter.empty() || name.find(gFilter) != std::string::npos; }

void line(const std::string& name, const char* peer, double bytes, const std::function<void()>& ours,
          const std::function<void()>& theirs)
{
    if (!wanted(name)) return;
    const auto [a, b] = qorbench::medianSecondsInTurn(ours, theirs);
    std::printf("%-40s %-28s %9.0f B  ours %7.2f GB/s  peer %7.2f GB/s  ratio %6.2f\n", name.c_str(), peer, bytes,
                bytes / a / 1e9, bytes / b / 1e9, b / a);
    std::fflush(stdout);
}

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "results differ: %s\n", what.c_str());
        std::exit(3);
    }
}

const Qor8u* bytesOf(const std::string& s) { return reinterpret_cast<const Qor8u*>(s.data()); }

// The English corpus as lines without their line ends.
const std::vector<std::string>& corpusLines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        const std::string& t = qorbench::twain();
        size_t b = 0;
        while (b < t.size()) {
            size_t e = t.find('\n', b);
            if (e == std::string::npos) e = t.size();
            std::string l = t.substr(b, e - b);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            out.push_back(l);
            b = e + 1;
        }
        return out;
    }();
    return lines;
}

// ---- concatenation

void benchConcat()
{
    const std::string& text = qorbench::twain();
    for (size_t total : {64u, 1024u, 4096u, 65536u, 1u << 20}) {
        const size_t na = total / 2, nb = total - na;
        const Qor8u* a = bytesOf(text);
        const Qor8u* b = bytesOf(text) + 100000;
        std::vector<Qor8u> ours(total), peer(total);
        auto runOurs = [&] {
            qorsConcat_8u(a, Qor32s(na), b, Qor32s(nb), ours.data());
            benchmark::DoNotOptimize(ours.data());
            benchmark::ClobberMemory();
        };
        auto runPeer = [&] {
            std::memcpy(peer.data(), a, na);
            std::memcpy(peer.data() + na, b, nb);
            benchmark::DoNotOptimize(peer.data());
            benchmark::ClobberMemory();
        };
        runOurs();
        runPeer();
        check(ours == peer, "concat");
        line("concat2 " + std::to_string(total), "memcpy x2", double(total), runOurs, runPeer);
    }

    // A list of 100 strings: corpus lines (short), and 100 pieces of 4 KiB.
    for (size_t pieceLen : {0u, 4096u}) {
        std::vector<const Qor8u*> ptrs;
        std::vector<Qor32s> lens;
        const auto& lines = corpusLines();
        size_t total = 0;
        for (size_t i = 0; i < 100; ++i) {
            if (pieceLen == 0) {
                ptrs.push_back(bytesOf(lines[1000 + i]));
                lens.push_back(Qor32s(lines[1000 + i].size()));
            } else {
                ptrs.push_back(bytesOf(text) + i * 5003);
                lens.push_back(Qor32s(pieceLen));
            }
            total += size_t(lens.back());
        }
        std::vector<Qor8u> ours(total + 100), peer(total + 100);
        auto runOurs = [&] {
            qorsConcat_8u_D2L(ptrs.data(), lens.data(), 100, ours.data());
            benchmark::DoNotOptimize(ours.data());
            benchmark::ClobberMemory();
        };
        auto runPeer = [&] {
            Qor8u* d = peer.data();
            for (size_t i = 0; i < 100; ++i) {
                std::memcpy(d, ptrs[i], size_t(lens[i]));
                d += lens[i];
            }
            benchmark::DoNotOptimize(peer.data());
            benchmark::ClobberMemory();
        };
        runOurs();
        runPeer();
        check(ours == peer, "concat list");
        const std::string what = pieceLen == 0 ? "lines" : "4KiB";
        line("concat list100 " + what, "memcpy loop", double(total), runOurs, runPeer);

        auto runOursC = [&] {
            qorsConcatC_8u_D2L(ptrs.data(), lens.data(), 100, '\n', ours.data());
            benchmark::DoNotOptimize(ours.data());
            benchmark::ClobberMemory();
        };
        auto runPeerC = [&] {
            Qor8u* d = peer.data();
            for (size_t i = 0; i < 100; ++i) {
                if (i > 0) *d++ = '\n';
                std::memcpy(d, ptrs[i], size_t(lens[i]));
                d += lens[i];
            }
            benchmark::DoNotOptimize(peer.data());
            benchmark::ClobberMemory();
        };
        runOursC();
        runPeerC();
        check(ours == peer, "concat list with delimiter");
        line("concatC list100 " + what, "memcpy loop + delimiter", double(total + 99), runOursC, runPeerC);
    }
}

// ---- replacement

__attribute__((optimize("O2"), noinline)) void stdReplace(Qor8u* p, size_t n, Qor8u a, Qor8u b)
{
    std::replace(p, p + n, a, b);
}

void benchReplace()
{
    const std::string& text = qorbench::twain();
    for (size_t n : {4096u, 1u << 20}) {
        std::vector<Qor8u> ours(bytesOf(text), bytesOf(text) + n), peer = ours;
        // Each run replaces ' ' by '_' and back, so that every run does the same work.
        auto runOurs = [&] {
            qorsReplaceC_8u(ours.data(), ours.data(), Qor32s(n), ' ', '_');
            qorsReplaceC_8u(ours.data(), ours.data(), Qor32s(n), '_', ' ');
            benchmark::DoNotOptimize(ours.data());
            benchmark::ClobberMemory();
        };
        auto runPeer = [&] {
            stdReplace(peer.data(), n, ' ', '_');
            stdReplace(peer.data(), n, '_', ' ');
            benchmark::DoNotOptimize(peer.data());
            benchmark::ClobberMemory();
        };
        std::vector<Qor8u> a(n), b(bytesOf(text), bytesOf(text) + n);
        qorsReplaceC_8u(b.data(), a.data(), Qor32s(n), 'e', '#');
        stdReplace(b.data(), n, 'e', '#');
        check(a == b, "replace");
        line("replaceC " + std::to_string(n) + " in place", "std::replace", 2.0 * double(n), runOurs, runPeer);
    }
}

// ---- trimming

std::string trimSet(size_t k)
{
    if (k == 1) return " ";
    if (k == 4) return " \t\r\n";
    if (k == 16) return " \t\r\n\v\f-_*#=~+|/:";
    // 200 units: every byte but the letters, the space and , . ' "
    std::string s;
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && c != ' ' && c != ',' && c != '.' && c != '\'' && c != '"') s += char(c);
    }
    s.resize(k);
    return s;
}

// The peer's trimmed run of v: where it starts (the length of v when every
// unit is in the set) and how long it is.
std::pair<size_t, size_t> peerTrim(std::string_view v, std::string_view set)
{
    const size_t b = v.find_first_not_of(set);
    if (b == std::string_view::npos) return {v.size(), 0};
    return {b, v.find_last_not_of(set) + 1 - b};
}

// Agreement: ours gives the peer's trimmed run for every input.
void checkTrims(const std::vector<std::string>& inputs, const std::string& set, std::vector<Qor8u>& dst, const char* what)
{
    for (const auto& s : inputs) {
        Qor32s len = 0;
        qorsTrimCAny_8u(bytesOf(s), Qor32s(s.size()), bytesOf(set), Qor32s(set.size()), dst.data(), &len);
        const auto [b, n] = peerTrim(s, set);
        check(size_t(len) == n && std::memcmp(dst.data(), s.data() + b, n) == 0, what);
    }
}

// Ours over every input, the trimmed runs written to dst: the sum of their
// lengths.
size_t trimAll(const std::vector<std::string>& inputs, const std::string& set, std::vector<Qor8u>& dst)
{
    size_t sum = 0;
    for (const auto& s : inputs) {
        Qor32s len = 0;
        qorsTrimCAny_8u(bytesOf(s), Qor32s(s.size()), bytesOf(set), Qor32s(set.size()), dst.data(), &len);
        sum += size_t(len);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
    return sum;
}

void benchTrim()
{
    const auto& lines = corpusLines();
    for (size_t k : {1u, 4u, 16u, 200u}) {
        const std::string set = trimSet(k);
        std::mt19937 rng{static_cast<unsigned>(k)};
        // Lines that start and end with a letter, padded on both sides with
        // 0 to 32 units of the set.
        std::vector<std::string> inputs;
        size_t total = 0;
        for (const auto& l : lines) {
            const size_t b = l.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            const size_t e = l.find_last_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
            if (b == std::string::npos) continue;
            std::string s;
            for (size_t i = rng() % 33; i > 0; --i) s += set[rng() % k];
            s += l.substr(b, e - b + 1);
            for (size_t i = rng() % 33; i > 0; --i) s += set[rng() % k];
            total += s.size();
            inputs.push_back(s);
            if (inputs.size() == 4000) break;
        }
        std::vector<Qor8u> dst(256);
        size_t sumOurs = 0, sumPeer = 0;
        auto runOurs = [&] { sumOurs += trimAll(inputs, set, dst); };
        const std::string_view sv(set);
        auto runPeerCopy = [&] {
            for (const auto& s : inputs) {
                const auto [b, n] = peerTrim(s, sv);
                std::memcpy(dst.data(), s.data() + b, n);
                sumPeer += n;
            }
            benchmark::DoNotOptimize(dst.data());
            benchmark::ClobberMemory();
        };
        auto runPeer = [&] {
            for (const auto& s : inputs) {
                const size_t n = peerTrim(s, sv).second;
                sumPeer += n;
                benchmark::DoNotOptimize(n);
            }
        };
        checkTrims(inputs, set, dst, "trim");
        const std::string name = "trimCAny set " + std::to_string(k);
        line(name, "string_view pair", double(total), runOurs, runPeer);
        line(name, "string_view pair + memcpy", double(total), runOurs, runPeerCopy);
        benchmark::DoNotOptimize(sumOurs);
        benchmark::DoNotOptimize(sumPeer);
    }
}

// Short fields: strings of 8 to 256 bytes whose middle is letters and which
// carry 1 to 4 units of the set at either end (at least two letters stay), the case where the per-call
// set-up weighs most. Printed as nanoseconds per string beside the GB/s.
void benchTrimShort()
{
    constexpr size_t kStrings = 1000;
    for (size_t k : {1u, 4u, 16u}) {
        const std::string set = trimSet(k);
        const std::string_view sv(set);
        for (size_t n : {8u, 16u, 32u, 64u, 256u}) {
            const std::string name = "trimCAny short " + std::to_string(n) + " set " + std::to_string(k);
            if (!wanted(name)) continue;
            std::mt19937 rng{static_cast<unsigned>(k * 1000 + n)};
            std::vector<std::string> inputs;
            for (size_t i = 0; i < kStrings; ++i) {
                // At 8 bytes the end run is shortened so that two letters stay.
                const size_t a = 1 + rng() % 4, z = std::min<size_t>(1 + rng() % 4, n - 2 - a);
                std::string s;
                for (size_t j = 0; j < a; ++j) s += set[rng() % k];
                while (s.size() + z < n) s += char('a' + rng() % 26);
                for (size_t j = 0; j < z; ++j) s += set[rng() % k];
                inputs.push_back(s);
            }
            std::vector<Qor8u> dst(n);
            size_t sumOurs = 0, sumPeer = 0;
            auto runOurs = [&] { sumOurs += trimAll(inputs, set, dst); };
            auto runPeer = [&] {
                for (const auto& s : inputs) {
                    const size_t m = peerTrim(s, sv).second;
                    sumPeer += m;
                    benchmark::DoNotOptimize(m);
                }
            };
            checkTrims(inputs, set, dst, "trim short");
            const auto [ta, tb] = qorbench::medianSecondsInTurn(runOurs, runPeer);
            const double bytes = double(n * kStrings);
            std::printf("%-40s %-28s ours %6.2f ns  peer %6.2f ns  (%6.2f / %6.2f GB/s)  ratio %6.2f\n", name.c_str(),
                        "string_view pair", ta / kStrings * 1e9, tb / kStrings * 1e9, bytes / ta / 1e9, bytes / tb / 1e9, tb / ta);
            std::fflush(stdout);
            benchmark::DoNotOptimize(sumOurs);
            benchmark::DoNotOptimize(sumPeer);
        }
    }
}

// ---- splitting

void benchSplit()
{
    const std::string& text = qorbench::twain();
    const Qor8u* src = bytesOf(text);
    const Qor32s n = Qor32s(text.size());
    const size_t slots = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    constexpr Qor32s kCap = 128;
    std::vector<Qor8u> arenaOurs(slots * kCap), arenaPeer(slots * kCap);
    std::vector<Qor8u*> ptrOurs(slots), ptrPeer(slots);
    for (size_t i = 0; i < slots; ++i) {
        ptrOurs[i] = arenaOurs.data() + i * kCap;
        ptrPeer[i] = arenaPeer.data() + i * kCap;
    }
    std::vector<Qor32s> lenOurs(slots), lenPeer(slots);
    Qor32s numOurs = 0;
    size_t numPeer = 0;
    auto runOurs = [&] {
        std::fill(lenOurs.begin(), lenOurs.end(), kCap);
        numOurs = Qor32s(slots);
        qorsSplitC_8u_D2L(src, n, '\n', ptrOurs.data(), lenOurs.data(), &numOurs);
        benchmark::DoNotOptimize(arenaOurs.data());
        benchmark::ClobberMemory();
    };
    auto runPeer = [&] {
        std::fill(lenPeer.begin(), lenPeer.end(), kCap);
        const Qor8u* cur = src;
        size_t remaining = size_t(n), i = 0;
        while (remaining > 0 && i < slots) {
            const void* hit = std::memchr(cur, '\n', remaining);
            const size_t p = hit ? size_t(static_cast<const Qor8u*>(hit) - cur) : remaining;
            const size_t c = std::min<size_t>(p, size_t(lenPeer[i]));
            std::memcpy(ptrPeer[i], cur, c);
            lenPeer[i] = Qor32s(c);
            ++i;
            if (!hit) break;
            cur += p + 1;
            remaining -= p + 1;
        }
        numPeer = i;
        benchmark::DoNotOptimize(arenaPeer.data());
        benchmark::ClobberMemory();
    };
    runOurs();
    runPeer();
    check(size_t(numOurs) == numPeer && lenOurs == lenPeer, "split lengths");
    for (size_t i = 0; i < numPeer; ++i) check(std::memcmp(ptrOurs[i], ptrPeer[i], size_t(lenPeer[i])) == 0, "split tokens");
    line("splitC corpus lines", "memchr splitter", double(n), runOurs, runPeer);
}

} // namespace

// Insertion and removal, out of place and in place, at the middle of a
// string of 4 KiB to 16 MiB: their bytes go through the block copy and move,
// so the peer is memcpy / memmove of the same pieces.
void benchInsertRemove()
{
    const std::string& text = qorbench::twain();
    const std::string piece = text.substr(500, 100);
    for (size_t n : {size_t(4096), size_t(1) << 16, size_t(1) << 20, size_t(16) << 20}) {
        std::string base;
        while (base.size() < n) base += text;
        base.resize(n);
        const Qor32s len = Qor32s(n), at = Qor32s(n / 2), k = Qor32s(piece.size());
        std::vector<Qor8u> ours(n + piece.size()), peer(n + piece.size());
        const std::string sz = n >= (1u << 20) ? std::to_string(n >> 20) + "MiB" : std::to_string(n >> 10) + "KiB";
        auto runOurs = [&] {
            qorsInsert_8u(bytesOf(base), len, bytesOf(piece), k, ours.data(), at);
            benchmark::ClobberMemory();
        };
        auto runPeer = [&] {
            std::memcpy(peer.data(), base.data(), size_t(at));
            std::memcpy(peer.data() + at + k, base.data() + at, n - size_t(at));
            std::memcpy(peer.data() + at, piece.data(), piece.size());
            benchmark::ClobberMemory();
        };
        runOurs();
        runPeer();
        check(ours == peer, "insert");
        line("insert 100 B into " + sz, "memcpy x3", double(n + piece.size()), runOurs, runPeer);
        // in place: each round inserts then removes the piece again, so the
        // string keeps its length; the tail moves up and back down
        std::vector<Qor8u> a(base.begin(), base.end()), b(base.begin(), base.end());
        a.resize(n + piece.size());
        b.resize(n + piece.size());
        auto runOursI = [&] {
            Qor32s cur = len;
            qorsInsert_8u_I(bytesOf(piece), k, a.data(), &cur, at);
            qorsRemove_8u_I(a.data(), &cur, at, k);
            benchmark::ClobberMemory();
        };
        auto runPeerI = [&] {
            std::memmove(b.data() + at + k, b.data() + at, n - size_t(at));
            std::memcpy(b.data() + at, piece.data(), piece.size());
            std::memmove(b.data() + at, b.data() + at + k, n - size_t(at));
            benchmark::ClobberMemory();
        };
        runOursI();
        runPeerI();
        check(std::equal(a.begin(), a.begin() + len, b.begin()), "insert and remove in place");
        line("insert+remove in place " + sz, "memmove x2 + memcpy", 2.0 * double(n - size_t(at)), runOursI, runPeerI);
    }
}

int main(int argc, char** argv)
{
    if (argc > 1) gFilter = argv[1];
    benchConcat();
    benchInsertRemove();
    benchReplace();
    benchTrim();
    benchTrimShort();
    benchSplit();
    return 0;
}
