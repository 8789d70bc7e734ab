// bench/store_width.cpp - how many bytes a core of this machine stores per
// cycle into L1, by instruction form: 16-byte stores (legacy SSE and VEX
// encodings), to one line after another or alternating between two lines,
// 32-byte stores, the copies made of them, the string move and store
// (rep movsb / rep stosb) and glibc's memcpy, all on a 2 KiB destination
// (the half of a 4 KiB concatenation) with the source in L1 as well.
//
// The processor clock is measured first by a chain of dependent additions
// (one a cycle), so every kernel is printed in bytes per core cycle beside
// GB/s; each figure is the minimum over many timed batches, which is the
// least exposed to the other work on a shared machine.
//
//   build/release/bench/bench_store_width
//   taskset -c 12 build/release/bench/bench_store_width
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>
#include <x86intrin.h>

namespace {

constexpr size_t kBytes = 2048;

alignas(64) unsigned char gSrc[2 * 4096 + 64];
alignas(64) unsigned char gDst[2 * 4096 + 64];

// ---- kernels: each writes kBytes at d (from s where it copies)

__attribute__((noinline)) void storeSse(unsigned char* d, const unsigned char*, size_t n)
{
    const __m128i v = _mm_set1_epi8(1);
    for (size_t i = 0; i < n; i += 128) {
        for (int k = 0; k < 8; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16 * k), v);
    }
}

// The same stores in the order 0, 64, 16, 80, ...: each pair goes to two lines.
__attribute__((noinline)) void storeSseTwoLines(unsigned char* d, const unsigned char*, size_t n)
{
    const __m128i v = _mm_set1_epi8(1);
    for (size_t i = 0; i < n; i += 128) {
        for (int k = 0; k < 4; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16 * k), v);
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 64 + 16 * k), v);
        }
    }
}

__attribute__((noinline, target("avx2"))) void storeVex16(unsigned char* d, const unsigned char*, size_t n)
{
    const __m128i v = _mm_set1_epi8(1);
    for (size_t i = 0; i < n; i += 128) {
        for (int k = 0; k < 4; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16 * k), v);
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 64 + 16 * k), v);
        }
    }
}

__attribute__((noinline, target("avx2"))) void storeAvx(unsigned char* d, const unsigned char*, size_t n)
{
    const __m256i v = _mm256_set1_epi8(1);
    for (size_t i = 0; i < n; i += 128) {
        for (int k = 0; k < 4; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32 * k), v);
    }
}

__attribute__((noinline)) void copySse(unsigned char* d, const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; i += 128) {
        __m128i v[8];
        for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16 * k));
        for (int k = 0; k < 8; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16 * k), v[k]);
    }
}

__attribute__((noinline)) void copySseTwoLines(unsigned char* d, const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; i += 128) {
        __m128i v[8];
        for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16 * k));
        for (int k = 0; k < 4; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16 * k), v[k]);
            _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 64 + 16 * k), v[k + 4]);
        }
    }
}

__attribute__((noinline, target("avx2"))) void copyAvx(unsigned char* d, const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; i += 128) {
        __m256i v[4];
        for (int k = 0; k < 4; ++k) v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32 * k));
        for (int k = 0; k < 4; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32 * k), v[k]);
    }
}

// 8-byte general-register stores: the integer store port as a cross-check.
__attribute__((noinline)) void copyGpr(unsigned char* d, const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; i += 32) {
        uint64_t a, b, c, e;
        std::memcpy(&a, s + i, 8); std::memcpy(&b, s + i + 8, 8);
        std::memcpy(&c, s + i + 16, 8); std::memcpy(&e, s + i + 24, 8);
        std::memcpy(d + i, &a, 8); std::memcpy(d + i + 8, &b, 8);
        std::memcpy(d + i + 16, &c, 8); std::memcpy(d + i + 24, &e, 8);
    }
}

// One 16-byte SSE store and one 8-byte general-register store for every 24
// bytes: whether the two kinds of store issue in the same cycle.
__attribute__((noinline)) void copyMixed(unsigned char* d, const unsigned char* s, size_t n)
{
    size_t i = 0;
    for (; i + 96 <= n; i += 96) {
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 24 * k));
            uint64_t g;
            std::memcpy(&g, s + i + 24 * k + 16, 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 24 * k), v);
            std::memcpy(d + i + 24 * k + 16, &g, 8);
        }
    }
    for (; i < n; ++i) d[i] = s[i];
}

// Per 64-byte line three 16-byte vectors and two 8-byte registers, so that
// no store crosses a line.
__attribute__((noinline)) void copyMixedLine(unsigned char* d, const unsigned char* s, size_t n)
{
    for (size_t i = 0; i < n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        uint64_t g, h;
        std::memcpy(&g, s + i + 48, 8);
        std::memcpy(&h, s + i + 56, 8);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        std::memcpy(d + i + 48, &g, 8);
        std::memcpy(d + i + 56, &h, 8);
    }
}

__attribute__((noinline)) void storeMixed(unsigned char* d, const unsigned char*, size_t n)
{
    const __m128i v = _mm_set1_epi8(1);
    const uint64_t g = 0x0101010101010101u;
    size_t i = 0;
    for (; i + 96 <= n; i += 96) {
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 24 * k), v);
            std::memcpy(d + i + 24 * k + 16, &g, 8);
        }
    }
    for (; i < n; ++i) d[i] = 1;
}

__attribute__((noinline)) void repMovsb(unsigned char* d, const unsigned char* s, size_t n)
{
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}

__attribute__((noinline)) void repMovsq(unsigned char* d, const unsigned char* s, size_t n)
{
    size_t q = n / 8;
    asm volatile("rep movsq" : "+D"(d), "+S"(s), "+c"(q) : : "memory");
}

__attribute__((noinline)) void repStosb(unsigned char* d, const unsigned char*, size_t n)
{
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(1) : "memory");
}

__attribute__((noinline)) void libcMemcpy(unsigned char* d, const unsigned char* s, size_t n) { std::memcpy(d, s, n); }

// (GCC ends every function compiled for AVX with vzeroupper, so the legacy-SSE
// kernels after them run with clean upper halves.)

// ---- timing

// Core cycles per time-stamp tick: 4096 dependent additions take 4096 cycles.
__attribute__((noinline)) double cyclesPerTick()
{
    double best = 1e30;
    for (int r = 0; r < 2000; ++r) {
        uint64_t x = 0;
        const uint64_t t0 = __rdtsc();
        for (int i = 0; i < 64; ++i) {
            asm volatile(".rept 64\n\taddq $1, %0\n\t.endr" : "+r"(x));
        }
        const uint64_t t1 = __rdtsc();
        benchmark::DoNotOptimize(x);
        best = std::min(best, double(t1 - t0));
    }
    return 4096.0 / best;
}

// Ticks per call: minimum over batches of 64 calls.
double ticksPerCall(void (*f)(unsigned char*, const unsigned char*, size_t), unsigned char* d,
                    const unsigned char* s, size_t n)
{
    double best = 1e30;
    for (int r = 0; r < (n > 65536 ? 20 : 1000); ++r) {
        const uint64_t t0 = __rdtsc();
        for (int i = 0; i < 64; ++i) {
            f(d, s, n);
            benchmark::ClobberMemory();
        }
        const uint64_t t1 = __rdtsc();
        best = std::min(best, double(t1 - t0) / 64);
    }
    return best;
}

double ticksPerSecond()
{
    using clock = std::chrono::steady_clock;
    const auto c0 = clock::now();
    const uint64_t t0 = __rdtsc();
    while (clock::now() - c0 < std::chrono::milliseconds(100)) {
    }
    const uint64_t t1 = __rdtsc();
    return double(t1 - t0) / std::chrono::duration<double>(clock::now() - c0).count();
}

} // namespace

int main()
{
    std::memset(gSrc, 7, sizeof gSrc);
    std::memset(gDst, 0, sizeof gDst);
    const double tps = ticksPerSecond();
    const double cpt = cyclesPerTick();
    std::printf("time-stamp clock %.2f GHz, core clock %.2f GHz (%.3f cycles a tick)\n", tps / 1e9, cpt * tps / 1e9,
                cpt);
    struct K { const char* name; void (*f)(unsigned char*, const unsigned char*, size_t); };
    const K ks[] = {
        {"16-byte stores (SSE), line by line", storeSse},
        {"16-byte stores (SSE), two lines", storeSseTwoLines},
        {"16-byte stores (VEX), two lines", storeVex16},
        {"32-byte stores (AVX)", storeAvx},
        {"copy, 16-byte (SSE), line by line", copySse},
        {"copy, 16-byte (SSE), two lines", copySseTwoLines},
        {"copy, 32-byte (AVX)", copyAvx},
        {"copy, 8-byte general registers", copyGpr},
        {"copy, 16-byte SSE + 8-byte register", copyMixed},
        {"stores, 16-byte SSE + 8-byte register", storeMixed},
        {"copy, 3 x 16-byte SSE + 2 x 8-byte a line", copyMixedLine},
        {"rep movsb", repMovsb},
        {"rep stosb", repStosb},
        {"memcpy (glibc)", libcMemcpy},
    };
    for (size_t n : {size_t(kBytes), size_t(2 * kBytes)}) {
        for (size_t srcOff : {size_t(0), size_t(5)}) {
            std::printf("\n%zu bytes, destination 64-byte aligned, source offset %zu\n", n, srcOff);
            for (const K& k : ks) {
                const double t = ticksPerCall(k.f, gDst, gSrc + srcOff, n);
                const double cycles = t * cpt;
                std::printf("  %-40s %7.1f cycles  %5.2f B/cycle  %6.1f GB/s\n", k.name, cycles, double(n) / cycles,
                            double(n) / (t / tps) / 1e9);
            }
        }
    }

    // The string move beside the 16-byte copy by size, in L1, L2, L3 and memory.
    {
        const size_t big = size_t(16) << 20;
        std::vector<unsigned char> bs(big + 128, 7), bd(big + 128, 0);
        unsigned char* s0 = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(bs.data()) + 63) & ~uintptr_t(63));
        unsigned char* d0 = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(bd.data()) + 63) & ~uintptr_t(63));
        std::printf("\nB/cycle by size: 16-byte copy, rep movsb (source offset 0 | 5), memcpy (offset 0 | 5)\n");
        for (size_t n = 2048; n <= big; n *= 2) {
            double r[6];
            int k = 0;
            for (auto f : {copySse, repMovsb, libcMemcpy}) {
                for (size_t so : {size_t(0), size_t(5)}) r[k++] = double(n) / (ticksPerCall(f, d0, s0 + so, n) * cpt);
            }
            std::printf("  %9zu  copy %6.2f %6.2f  movsb %6.2f %6.2f  memcpy %6.2f %6.2f\n", n, r[0], r[1], r[2], r[3],
                        r[4], r[5]);
            if (n >= (size_t(1) << 20)) break;
        }
    }

    // The string move by the alignment of source and destination.
    for (size_t n : {size_t(1024), size_t(2048), size_t(4096), size_t(2048 + 1024), size_t(4096 + 1024)}) {
        const bool quad = n == 2048 + 1024 || n == 4096 + 1024;
        if (quad) n -= 1024;
        std::printf("\n%s, %zu bytes, B/cycle by destination offset (rows) and source offset (columns)\n      ", quad ? "rep movsq" : "rep movsb", n);
        const size_t offs[] = {0, 1, 8, 16, 32, 48, 63};
        for (size_t so : offs) std::printf("%7zu", so);
        std::printf("    (16-byte copy, destination offset 16, source 0: %.2f)\n",
                    double(n) / (ticksPerCall(copySse, gDst + 16, gSrc, n) * cpt));
        for (size_t dof : offs) {
            std::printf("  %3zu ", dof);
            for (size_t so : offs) {
                const double t = ticksPerCall(quad ? repMovsq : repMovsb, gDst + dof, gSrc + so, n);
                std::printf("%7.2f", double(n) / (t * cpt));
            }
            std::printf("\n");
        }
    }
    return 0;
}
