// bench/blocks.cpp - the block copy, move and zero services beside glibc:
// ownCopy_8u against memcpy, ownMove_8u (overlapping by 1 byte, destination
// below the source) against memmove, ownZero_8u against memset, on blocks of
// 64 B, 4 KiB, 64 KiB, 256 KiB, 1 MiB, 4 MiB and 16 MiB (the largest is past
// the 4 MiB from which the kernels ask the processor for its cache size; on
// a processor without leaf-2 cache descriptors they then keep to cached
// stores). Each line prints our throughput, the peer's
// and the ratio ours / peer in speed, from the median of 11 timed runs;
// results are checked to agree before timing.
//
//   build/release/bench/bench_blocks           # everything
//   build/release/bench/bench_blocks Zero      # only lines whose name contains "Zero"
#include "bench_common.h"
#include "core/internal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string gFilter;

using qorbench::medianSeconds;

void line(const std::string& name, const char* peer, double bytes, const std::function<void()>& ours,
          const std::function<void()>& theirs)
{
    if (!gFilter.empty() && name.find(gFilter) == std::string::npos) return;
    const double a = medianSeconds(ours), b = medianSeconds(theirs);
    std::printf("%-24s %-10s %9.0f B  ours %7.2f GB/s  peer %7.2f GB/s  ratio %6.2f\n", name.c_str(), peer, bytes,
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


} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) gFilter = argv[1];
    const std::string& text = qorbench::twain();
    for (size_t n : {size_t{64}, size_t{4096}, size_t{64 * 1024}, size_t{256 * 1024}, size_t{1024 * 1024},
                     size_t{4 * 1024 * 1024}, size_t{16 * 1024 * 1024}}) {
        std::vector<Qor8u> src(n + 64), a(n + 64), b(n + 64);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<Qor8u>(text[i % text.size()]);
        const Qor32s len = static_cast<Qor32s>(n);
        // Source 3 bytes past an aligned start, destination 5: neither aligned.
        ownCopy_8u(src.data() + 3, a.data() + 5, len);
        std::memcpy(b.data() + 5, src.data() + 3, n);
        check(a == b, "copy");
        line("Copy_8u " + qorbench::sizeName(n), "memcpy", double(n), [&] { ownCopy_8u(src.data() + 3, a.data() + 5, len); benchmark::ClobberMemory(); },
             [&] { std::memcpy(b.data() + 5, src.data() + 3, n); benchmark::ClobberMemory(); });
        ownMove_8u(a.data() + 6, a.data() + 5, len);
        std::memmove(b.data() + 5, b.data() + 6, n);
        check(a == b, "move");
        line("Move_8u " + qorbench::sizeName(n), "memmove", double(n), [&] { ownMove_8u(a.data() + 6, a.data() + 5, len); benchmark::ClobberMemory(); },
             [&] { std::memmove(b.data() + 5, b.data() + 6, n); benchmark::ClobberMemory(); });
        ownZero_8u(a.data() + 5, len);
        std::memset(b.data() + 5, 0, n);
        check(a == b, "zero");
        line("Zero_8u " + qorbench::sizeName(n), "memset", double(n), [&] { ownZero_8u(a.data() + 5, len); benchmark::ClobberMemory(); },
             [&] { std::memset(b.data() + 5, 0, n); benchmark::ClobberMemory(); });
    }
    return 0;
}
