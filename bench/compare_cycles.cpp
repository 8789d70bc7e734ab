// bench/compare_cycles.cpp - qorsCompareIgnoreCaseLatin_8u beside
// strncasecmp (and the floor of its 16-byte form: the kernel's vector
// operations alone, with no test before the end), and qorsCompare_8u
// beside memcmp, timed by the minimum of
// many batches in time-stamp ticks: on a shared machine the minimum is the
// figure least moved by the other work (the medians of bench_text and
// bench_find_compare move by up to 2x between runs). The two are timed in
// alternating batches; the ratio is ours / peer in speed.
//
//   taskset -c 12 build/release/bench/bench_compare_cycles
#include "bench_common.h"
#include "qorch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>

#include <emmintrin.h>
#include <x86intrin.h>

namespace {

// The floor of the 16-byte folded comparison: the same six vector
// operations per 16 bytes as the library's kernel (or, add, compare, and,
// exclusive or, and-not), over the whole of both strings with no test and
// no exit before the end: no kernel of this form runs faster.
__attribute__((noinline)) int foldedFloor16(const unsigned char* a, const unsigned char* b, size_t n)
{
    __m128i any = _mm_setzero_si128();
    for (size_t i = 0; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
        const __m128i shifted = _mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(128 - 97)));
        const __m128i letter = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
        any = _mm_or_si128(any, _mm_andnot_si128(_mm_and_si128(letter, _mm_set1_epi8(0x20)), _mm_xor_si128(x, y)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128()));
}

// Minimum ticks per call of a and of b over rounds of 16-call batches.
std::pair<double, double> minTicks(const std::function<void()>& a, const std::function<void()>& b, int rounds)
{
    double ba = 1e300, bb = 1e300;
    for (int r = 0; r < rounds; ++r) {
        uint64_t t0 = __rdtsc();
        for (int i = 0; i < 16; ++i) a();
        uint64_t t1 = __rdtsc();
        ba = std::min(ba, double(t1 - t0) / 16);
        t0 = __rdtsc();
        for (int i = 0; i < 16; ++i) b();
        t1 = __rdtsc();
        bb = std::min(bb, double(t1 - t0) / 16);
    }
    return {ba, bb};
}

void line(const std::string& name, const char* peer, size_t bytes, const std::function<void()>& ours,
          const std::function<void()>& theirs)
{
    const int rounds = bytes > 65536 ? 200 : 5000;
    const auto [a, b] = minTicks(ours, theirs, rounds);
    std::printf("%-36s %-12s %8zu B  ours %9.0f ticks  peer %9.0f ticks  ratio %5.2f\n", name.c_str(), peer, bytes, a,
                b, b / a);
    std::fflush(stdout);
}

} // namespace

int main()
{
    const std::string& text = qorbench::twain();
    for (size_t size : {size_t(4096), size_t(1) << 20}) {
        const std::string a = qorbench::twainOfSize(size);
        const std::string b = a;
        std::string up = a;
        for (char& c : up) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        const Qor8u* pa = reinterpret_cast<const Qor8u*>(a.data());
        const Qor8u* pb = reinterpret_cast<const Qor8u*>(b.data());
        const Qor8u* pu = reinterpret_cast<const Qor8u*>(up.data());
        const Qor32s n = Qor32s(size);
        const std::string sz = qorbench::sizeName(size);
        Qor32s r = 0;
        int m = 0;
        line("compareLatin8 equal " + sz, "strncasecmp", size,
             [&] { qorsCompareIgnoreCaseLatin_8u(pa, pb, n, &r); benchmark::DoNotOptimize(r); },
             [&] { m = strncasecmp(a.data(), b.data(), size); benchmark::DoNotOptimize(m); });
        line("compareLatin8 case-different " + sz, "strncasecmp", size,
             [&] { qorsCompareIgnoreCaseLatin_8u(pa, pu, n, &r); benchmark::DoNotOptimize(r); },
             [&] { m = strncasecmp(a.data(), up.data(), size); benchmark::DoNotOptimize(m); });
        line("16-byte floor, case-different " + sz, "strncasecmp", size,
             [&] { m = foldedFloor16(pa, pu, size); benchmark::DoNotOptimize(m); },
             [&] { m = strncasecmp(a.data(), up.data(), size); benchmark::DoNotOptimize(m); });
        line("compare8 equal " + sz, "memcmp", size,
             [&] { qorsCompare_8u(pa, pb, n, &r); benchmark::DoNotOptimize(r); },
             [&] { m = std::memcmp(a.data(), b.data(), size); benchmark::DoNotOptimize(m); });
    }
    (void)text;
    return 0;
}
