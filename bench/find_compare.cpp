// bench/find_compare.cpp - exact comparison and equality beside memcmp:
// qorsCompare_8u and qorsEqual_8u on two equal copies of the English text
// (so every byte is compared) of 64 B, 4 KiB, 256 KiB, 1 MiB and 16 MiB, and
// qorsCompare_16u on widened copies. Each line prints our throughput, the
// peer's and the ratio ours / peer in speed (above 1: we are faster), from
// the median of 11 timed runs; results are checked to agree before timing.
//
//   build/release/bench/bench_find_compare
#include "bench_common.h"
#include "qorch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void line(const std::string& name, const char* peer, double bytes, const std::function<void()>& ours,
          const std::function<void()>& theirs)
{
    const double a = qorbench::medianSeconds(ours), b = qorbench::medianSeconds(theirs);
    std::printf("%-30s %-10s %9.0f B  ours %7.2f GB/s  peer %7.2f GB/s  ratio %6.2f\n", name.c_str(), peer, bytes,
                bytes / a / 1e9, bytes / b / 1e9, b / a);
    std::fflush(stdout);
}



} // namespace

int main()
{
    for (size_t n : {size_t{64}, size_t{4096}, size_t{256} << 10, size_t{1} << 20, size_t{16} << 20}) {
        const std::string a = qorbench::twainOfSize(n), b = a;
        const Qor8u* pa = reinterpret_cast<const Qor8u*>(a.data());
        const Qor8u* pb = reinterpret_cast<const Qor8u*>(b.data());
        Qor32s r = -1;
        if (qorsCompare_8u(pa, pb, static_cast<Qor32s>(n), &r) != qorStsOk || r != 0 || std::memcmp(a.data(), b.data(), n) != 0) {
            std::fprintf(stderr, "results differ\n");
            return 3;
        }
        line("Compare_8u " + qorbench::sizeName(n), "memcmp", double(n),
             [&] { Qor32s v; qorsCompare_8u(pa, pb, static_cast<Qor32s>(n), &v); benchmark::DoNotOptimize(v); },
             [&] { benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), n)); });
        line("Equal_8u " + qorbench::sizeName(n), "memcmp", double(n),
             [&] { Qor32s v; qorsEqual_8u(pa, pb, static_cast<Qor32s>(n), &v); benchmark::DoNotOptimize(v); },
             [&] { benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), n)); });
        std::vector<Qor16u> wa(n / 2), wb(n / 2);
        for (size_t i = 0; i < n / 2; ++i) wa[i] = wb[i] = static_cast<unsigned char>(a[i]);
        line("Compare_16u " + qorbench::sizeName(n), "memcmp", double(n),
             [&] { Qor32s v; qorsCompare_16u(wa.data(), wb.data(), static_cast<Qor32s>(n / 2), &v); benchmark::DoNotOptimize(v); },
             [&] { benchmark::DoNotOptimize(std::memcmp(wa.data(), wb.data(), n)); });
    }
    return 0;
}
