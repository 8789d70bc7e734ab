// bench/find_c.cpp - character search beside its peers: qorsFindC_8u and
// qorsFindRevC_8u against glibc memchr and memrchr, qorsFindCAny_8u against
// glibc strpbrk (on a zero-terminated copy) and std::string_view::
// find_first_of, and the 16-bit forms against std::u16string_view find,
// rfind and find_first_of; qorsFindC_8u and qorsFindRevC_8u also against a
// plain loop of 16-byte loads over the same buffer (the read limit at that
// width). Buffers of 64 B, 256 B, 4 KiB, 256 KiB, 1 MiB and 16 MiB are cut
// from the English corpus; the sought unit (or one unit of the set) sits at
// the far end, so every call scans the whole buffer. Each line prints our
// throughput, the peer's and the ratio ours / peer in speed (above 1: we are
// faster), from the median of 11 timed runs; the runs of ours and of the
// peer alternate, so that a change in the load of a shared machine falls on
// both. Results are checked to agree before timing.
//
//   build/release/bench/bench_find_c           # everything
//   build/release/bench/bench_find_c CAny      # only lines whose name contains "CAny"
#include "bench_common.h"
#include "qorch.h"

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string gFilter;

void line(const std::string& name, const char* peer, double bytes, const std::function<void()>& ours,
          const std::function<void()>& theirs)
{
    if (!gFilter.empty() && name.find(gFilter) == std::string::npos) return;
    const auto [a, b] = qorbench::medianSecondsInTurn(ours, theirs);
    std::printf("%-30s %-26s %9.0f B  ours %7.2f GB/s  peer %7.2f GB/s  ratio %6.2f\n", name.c_str(), peer, bytes,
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

const size_t kSizes[] = {64, 256, 4096, 256 * 1024, 1024 * 1024, 16 * 1024 * 1024};



// Bytes that never occur in the corpus, so a planted one is the only hit.
std::string absentBytes(size_t count)
{
    bool seen[256] = {};
    for (unsigned char c : qorbench::twain()) seen[c] = true;
    std::string out;
    // Printable ones first (what a caller would search for), then the rest.
    for (int c = 33; c < 127 && out.size() < count; ++c) {
        if (!seen[c]) out.push_back(static_cast<char>(c));
    }
    for (int c = 1; c < 256 && out.size() < count; ++c) {
        if (!seen[c] && out.find(static_cast<char>(c)) == std::string::npos) out.push_back(static_cast<char>(c));
    }
    if (out.size() < count) {
        std::fprintf(stderr, "the corpus leaves fewer than %zu bytes unused\n", count);
        std::exit(3);
    }
    return out;
}

std::u16string widen(const std::string& s)
{
    std::u16string w(s.size(), u'\0');
    for (size_t i = 0; i < s.size(); ++i) w[i] = static_cast<unsigned char>(s[i]);
    return w;
}

const Qor8u* u8(const std::string& s) { return reinterpret_cast<const Qor8u*>(s.data()); }
const Qor16u* u16(const std::u16string& s) { return reinterpret_cast<const Qor16u*>(s.data()); }

// Every 16-byte block of the buffer loaded and folded into one value, four
// independent chains at a time: the read limit of 16-byte loads, forward
// or backward.
template <bool Forward>
unsigned loadLoop16(const char* p, size_t n)
{
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    const size_t blocks = n / 64;
    for (size_t k = 0; k < blocks; ++k) {
        const char* q = p + 64 * (Forward ? k : blocks - 1 - k);
        a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
        b = _mm_or_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)));
        c = _mm_or_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32)));
        d = _mm_or_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))));
}

void benchFindC8()
{
    const char sought = absentBytes(1)[0];
    for (size_t n : kSizes) {
        std::string fwd = qorbench::twainOfSize(n), rev = fwd;
        fwd[n - 1] = sought;  // the only hit: the last byte
        rev[0] = sought;      // the only hit: the first byte
        Qor32s pos = -2;
        qorsFindC_8u(u8(fwd), static_cast<Qor32s>(n), sought, &pos);
        check(pos == static_cast<Qor32s>(n - 1) && std::memchr(fwd.data(), sought, n) == fwd.data() + n - 1, "FindC_8u");
        qorsFindRevC_8u(u8(rev), static_cast<Qor32s>(n), sought, &pos);
        check(pos == 0 && memrchr(rev.data(), sought, n) == rev.data(), "FindRevC_8u");
        line("FindC_8u " + qorbench::sizeName(n), "memchr", double(n),
             [&] { Qor32s p; qorsFindC_8u(u8(fwd), static_cast<Qor32s>(n), sought, &p); benchmark::DoNotOptimize(p); },
             [&] { benchmark::DoNotOptimize(std::memchr(fwd.data(), sought, n)); });
        line("FindRevC_8u " + qorbench::sizeName(n), "memrchr", double(n),
             [&] { Qor32s p; qorsFindRevC_8u(u8(rev), static_cast<Qor32s>(n), sought, &p); benchmark::DoNotOptimize(p); },
             [&] { benchmark::DoNotOptimize(memrchr(rev.data(), sought, n)); });
        if (n >= 4096) {
            line("FindC_8u " + qorbench::sizeName(n), "16-byte load loop", double(n),
                 [&] { Qor32s p; qorsFindC_8u(u8(fwd), static_cast<Qor32s>(n), sought, &p); benchmark::DoNotOptimize(p); },
                 [&] { benchmark::DoNotOptimize(loadLoop16<true>(fwd.data(), n)); });
            line("FindRevC_8u " + qorbench::sizeName(n), "16-byte load loop", double(n),
                 [&] { Qor32s p; qorsFindRevC_8u(u8(rev), static_cast<Qor32s>(n), sought, &p); benchmark::DoNotOptimize(p); },
                 [&] { benchmark::DoNotOptimize(loadLoop16<false>(rev.data(), n)); });
        }
    }
}

void benchFindCAny8()
{
    for (size_t setSize : {4u, 16u}) {
        const std::string set = absentBytes(setSize);
        const std::string_view setView(set);
        for (size_t n : kSizes) {
            std::string s = qorbench::twainOfSize(n);
            s[n - 1] = set[setSize / 2];
            const std::string z = s;  // std::string keeps a terminator after the last byte
            const std::string_view view(s);
            Qor32s pos = -2;
            qorsFindCAny_8u(u8(s), static_cast<Qor32s>(n), u8(set), static_cast<Qor32s>(setSize), &pos);
            check(pos == static_cast<Qor32s>(n - 1) && std::strpbrk(z.c_str(), set.c_str()) == z.c_str() + n - 1 &&
                      view.find_first_of(setView) == n - 1,
                  "FindCAny_8u");
            const std::string name = "FindCAny_8u set" + std::to_string(setSize) + " " + qorbench::sizeName(n);
            // Both calls take their arguments from one small struct, reached
            // the same way: on short subjects a longer chain of loads before
            // the call shows in the figures.
            struct OurArgs {
                const Qor8u* src;
                const Qor8u* set;
                Qor32s len, setLen;
            } const ourArgs{u8(s), u8(set), static_cast<Qor32s>(n), static_cast<Qor32s>(setSize)};
            struct PeerArgs {
                const char* src;
                const char* set;
            } const peerArgs{z.c_str(), set.c_str()};
            auto ours = [a = &ourArgs] {
                Qor32s p;
                qorsFindCAny_8u(a->src, a->len, a->set, a->setLen, &p);
                benchmark::DoNotOptimize(p);
            };
            line(name, "strpbrk", double(n), ours, [a = &peerArgs] { benchmark::DoNotOptimize(std::strpbrk(a->src, a->set)); });
            line(name, "string_view::find_first_of", double(n), ours,
                 [&] { benchmark::DoNotOptimize(view.find_first_of(setView)); });
        }
    }
}

void benchFind16()
{
    const char16_t sought = static_cast<unsigned char>(absentBytes(1)[0]);
    for (size_t bytes : kSizes) {
        const size_t n = bytes / 2;
        std::u16string fwd = widen(qorbench::twainOfSize(n)), rev = fwd;
        fwd[n - 1] = sought;
        rev[0] = sought;
        const std::u16string_view fv(fwd), rv(rev);
        Qor32s pos = -2;
        qorsFindC_16u(u16(fwd), static_cast<Qor32s>(n), sought, &pos);
        check(pos == static_cast<Qor32s>(n - 1) && fv.find(sought) == n - 1, "FindC_16u");
        qorsFindRevC_16u(u16(rev), static_cast<Qor32s>(n), sought, &pos);
        check(pos == 0 && rv.rfind(sought) == 0, "FindRevC_16u");
        line("FindC_16u " + qorbench::sizeName(bytes), "u16string_view::find", double(bytes),
             [&] { Qor32s p; qorsFindC_16u(u16(fwd), static_cast<Qor32s>(n), sought, &p); benchmark::DoNotOptimize(p); },
             [&] { benchmark::DoNotOptimize(fv.find(sought)); });
        line("FindRevC_16u " + qorbench::sizeName(bytes), "u16string_view::rfind", double(bytes),
             [&] { Qor32s p; qorsFindRevC_16u(u16(rev), static_cast<Qor32s>(n), sought, &p); benchmark::DoNotOptimize(p); },
             [&] { benchmark::DoNotOptimize(rv.rfind(sought)); });
    }
    for (size_t setSize : {4u, 16u}) {
        const std::u16string set = widen(absentBytes(setSize));
        const std::u16string_view setView(set);
        for (size_t bytes : kSizes) {
            const size_t n = bytes / 2;
            std::u16string s = widen(qorbench::twainOfSize(n)), r = s;
            s[n - 1] = set[setSize / 2];
            r[0] = set[setSize / 2];
            const std::u16string_view view(s), rview(r);
            Qor32s pos = -2;
            qorsFindCAny_16u(u16(s), static_cast<Qor32s>(n), u16(set), static_cast<Qor32s>(setSize), &pos);
            check(pos == static_cast<Qor32s>(n - 1) && view.find_first_of(setView) == n - 1, "FindCAny_16u");
            qorsFindRevCAny_16u(u16(r), static_cast<Qor32s>(n), u16(set), static_cast<Qor32s>(setSize), &pos);
            check(pos == 0 && rview.find_last_of(setView) == 0, "FindRevCAny_16u");
            const std::string tail = " set" + std::to_string(setSize) + " " + qorbench::sizeName(bytes);
            line("FindCAny_16u" + tail, "u16string_view::find_first_of", double(bytes),
                 [&] {
                     Qor32s p;
                     qorsFindCAny_16u(u16(s), static_cast<Qor32s>(n), u16(set), static_cast<Qor32s>(setSize), &p);
                     benchmark::DoNotOptimize(p);
                 },
                 [&] { benchmark::DoNotOptimize(view.find_first_of(setView)); });
            line("FindRevCAny_16u" + tail, "u16string_view::find_last_of", double(bytes),
                 [&] {
                     Qor32s p;
                     qorsFindRevCAny_16u(u16(r), static_cast<Qor32s>(n), u16(set), static_cast<Qor32s>(setSize), &p);
                     benchmark::DoNotOptimize(p);
                 },
                 [&] { benchmark::DoNotOptimize(rview.find_last_of(setView)); });
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) gFilter = argv[1];
    benchFindC8();
    benchFindCAny8();
    benchFind16();
    return 0;
}
