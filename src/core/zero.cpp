/*
 * zero.cpp - the zero fill: the service ownZero_8u, the kernel ownZeroBlock
 * (SSE2) and its scalar twin.
 *
 * Fills up to 128 bytes use two, four or eight overlapping stores (head and
 * tail), with no stack frame; longer ones (a function of their own) store an
 * unaligned vector head, go on from the next vector boundary (16 bytes, 32
 * in the AVX2 build) with unrolled 64-byte blocks of aligned stores and end
 * with the last 64 bytes as unaligned stores that overlap the blocks; from 16 KiB on
 * (512 KiB in the AVX2 build), the aligned middle goes through the processor's string store (rep stosb),
 * which fills whole cache lines faster than 16-byte stores. A fill
 * above 4 MiB that is also at least as large as the processor's largest
 * cache goes out through non-temporal stores, followed by a store fence. It writes exactly
 * [dst, dst + n).
 */
#include "core/blocks.h"
#include "core/block_pieces.h"
#include "core/internal.h"

#ifdef __AVX2__
#include <immintrin.h>
#endif

using namespace ownblock;

namespace {

inline void zero4(Qor8u* d) { const Qor32u z = 0; std::memcpy(d, &z, 4); }
inline void zero8(Qor8u* d) { _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_setzero_si128()); }

// Under 16 bytes (0 does nothing): 8 to 15 as 8 bytes at the end and, past 8,
// 8 at the start; 4 to 7 likewise with 4-byte stores; 1 to 3 singly.
inline void zeroSmall(Qor8u* d, size_t n)
{
    if (n >= 8) {
        zero8(d + n - 8);
        if (n > 8) zero8(d);
    } else if (n >= 4) {
        zero4(d + n - 4);
        if (n > 4) zero4(d);
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = 0;
    }
}

// From this size on (in the cached range) the fill uses the string store:
// it beats 16-byte stores from 16 KiB, 32-byte stores only once the block
// is past the second-level cache.
#ifdef __AVX2__
constexpr size_t kStringStoreFrom = 512 * 1024;
#else
constexpr size_t kStringStoreFrom = 16384;
#endif

// More than 128 bytes. A function of its own: the registers and the stack
// frame the long paths need (the cache query is a call) are then saved and
// set up only for them, not before the short fills' test as well.
__attribute__((noinline)) void* zeroLong(Qor8u* d, size_t n, OwnBlockRule rule)
{
    void* const dst = d;
    const __m128i z = _mm_setzero_si128();
    Qor8u* const dEnd = d + n;
    // One unaligned store at the head, then on from the next vector boundary.
#ifdef __AVX2__
    const __m256i z32 = _mm256_setzero_si256();
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), z32);
    const size_t skip = 32 - (addr(d) & 31);
#else
    storeu(d, z);
    const size_t skip = 16 - (addr(d) & 15);
#endif
    d += skip;
    size_t r = n - skip;
    if (r > rule.largeBlock) {
        const size_t cache = rule.cacheSize == ownBlockQueryCache ? ownCacheSize() : rule.cacheSize;
        if (cache != 0 && r >= cache) {
            while (r >= 16) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(d), z);
                d += 16; r -= 16;
            }
            _mm_sfence();
            if (r != 0) storeu(dEnd - 16, z);
            return dst;
        }
    }
    if (r >= kStringStoreFrom) {
        // The processor's string store fills whole cache lines at a time,
        // faster than 16-byte stores once the block is past the first level
        // of cache; it ends short of the last 64 bytes, stored below.
        size_t count = r - 64;
        asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(0) : "memory");
        r = 64;
    }
#ifdef __AVX2__
    while (r > 64) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), z32);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + 32), z32);
        d += 64; r -= 64;
    }
    // the last 1 to 64 bytes as two unaligned stores ending at the end
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dEnd - 64), z32);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dEnd - 32), z32);
#else
    while (r > 64) {
        storea(d, z); storea(d + 16, z); storea(d + 32, z); storea(d + 48, z);
        d += 64; r -= 64;
    }
    // the last 1 to 64 bytes as four unaligned stores ending at the end
    storeu(dEnd - 64, z); storeu(dEnd - 48, z); storeu(dEnd - 32, z); storeu(dEnd - 16, z);
#endif
    return dst;
}

} // namespace

void* ownZeroBlock_sse2(void* dst, size_t n, OwnBlockRule rule)
{
    Qor8u* d = static_cast<Qor8u*>(dst);
    const __m128i z = _mm_setzero_si128();
    if (n < 16) {
        zeroSmall(d, n);
        return dst;
    }
    Qor8u* const dEnd = d + n;
    if (n <= 32) {
        // two, four or eight unaligned stores from both ends, overlapping in the middle
        storeu(d, z);
        storeu(dEnd - 16, z);
    } else if (n <= 64) {
        storeu(d, z); storeu(d + 16, z);
        storeu(dEnd - 32, z); storeu(dEnd - 16, z);
    } else if (n <= 128) {
        storeu(d, z); storeu(d + 16, z); storeu(d + 32, z); storeu(d + 48, z);
        storeu(dEnd - 64, z); storeu(dEnd - 48, z); storeu(dEnd - 32, z); storeu(dEnd - 16, z);
    } else {
        return zeroLong(d, n, rule);  // a jump: no frame here
    }
    return dst;
}

void* ownZeroBlock(void* dst, size_t n)
{
    return ownZeroBlock_sse2(dst, n, OwnBlockRule{ownZeroLargeBlock, ownBlockQueryCache});
}

void* ownZeroBlock_scalar(void* dst, size_t n)
{
    Qor8u* d = static_cast<Qor8u*>(dst);
    for (size_t i = 0; i < n; ++i) d[i] = 0;
    return dst;
}

QorStatus ownZero_8u(Qor8u* dst, Qor32s len)
{
    if (dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    ownZeroBlock(dst, static_cast<size_t>(len));
    return qorStsOk;
}
