/*
 * zero.cpp - the zero fill: the service ownZero_8u, the kernel ownZeroBlock
 * (SSE2) and its scalar twin.
 *
 * Short fills use two overlapping stores (head and tail); longer ones align
 * the destination to 16 bytes and store unrolled 64-byte blocks. A fill at
 * least as large as the processor's largest cache goes out through
 * non-temporal stores, followed by a store fence. It writes exactly
 * [dst, dst + n).
 */
#include "core/blocks.h"
#include "core/block_pieces.h"
#include "core/internal.h"

using namespace ownblock;

namespace {

inline void zero2(Qor8u* d) { const Qor16u z = 0; std::memcpy(d, &z, 2); }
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

// d aligned, r < 64: up to three aligned 16-byte stores, then the rest.
inline void zeroUnder64(Qor8u* d, size_t r)
{
    const __m128i z = _mm_setzero_si128();
    while (r >= 16) { storea(d, z); d += 16; r -= 16; }
    zeroSmall(d, r);
}

} // namespace

void* ownZeroBlock_sse2(void* dst, size_t n, OwnBlockRule rule)
{
    Qor8u* d = static_cast<Qor8u*>(dst);
    if (n < 16) {
        zeroSmall(d, n);
        return dst;
    }
    // Align: 16 - (d mod 16) bytes as 1, 2, 4 and 8-byte stores by the bits
    // of that count (fewer than 16 of the n >= 16 bytes).
    size_t r = n;
    if (const size_t head = (16 - (addr(d) & 15)) & 15; head != 0) {
        if (head & 1) { d[0] = 0; d += 1; }
        if (head & 2) { zero2(d); d += 2; }
        if (head & 4) { zero4(d); d += 4; }
        if (head & 8) { zero8(d); d += 8; }
        r -= head;
    }
    const __m128i z = _mm_setzero_si128();
    if (r > rule.largeBlock) {
        const size_t cache = rule.cacheSize == ownBlockQueryCache ? ownCacheSize() : rule.cacheSize;
        if (cache != 0 && r >= cache) {
            while (r >= 16) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(d), z);
                d += 16; r -= 16;
            }
            _mm_sfence();
            zeroSmall(d, r);
            return dst;
        }
    }
    while (r >= 64) {
        storea(d, z); storea(d + 16, z); storea(d + 32, z); storea(d + 48, z);
        d += 64; r -= 64;
    }
    zeroUnder64(d, r);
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
