/*
 * copy.cpp - the forward block copy: the services ownCopy_8u and ownCopy_16u,
 * the kernel ownCopyBlock (SSE2) and its scalar twin.
 *
 * The kernel aligns the destination to 16 bytes, then copies unrolled
 * 128-byte blocks with aligned stores (aligned loads too when the source has
 * become aligned as well). A block larger than half the processor's largest
 * cache goes out through non-temporal stores, followed by a store fence.
 * It reads exactly [src, src + n) and writes exactly [dst, dst + n).
 */
#include "core/blocks.h"
#include "core/block_pieces.h"
#include "core/internal.h"

using namespace ownblock;

namespace {

// Under 16 bytes: 8 and 4 from the front, then the last 0 to 3 bytes from
// the top down.
inline void copySmall(const Qor8u* s, Qor8u* d, size_t n)
{
    if (n & 8) { copy8(s, d); s += 8; d += 8; }
    if (n & 4) { copy4(s, d); s += 4; d += 4; }
    for (size_t i = n & 3; i > 0; --i) d[i - 1] = s[i - 1];
}

// Under 128 bytes with d aligned: 64, 32 and 16 by the bits of n (unaligned
// loads, aligned stores), then the rest under 16.
inline void copyUnder128(const Qor8u* s, Qor8u* d, size_t n)
{
    if (n & 64) {
        const __m128i a = loadu(s), b = loadu(s + 16), c = loadu(s + 32), e = loadu(s + 48);
        storea(d, a); storea(d + 16, b); storea(d + 32, c); storea(d + 48, e);
        s += 64; d += 64;
    }
    if (n & 32) {
        const __m128i a = loadu(s), b = loadu(s + 16);
        storea(d, a); storea(d + 16, b);
        s += 32; d += 32;
    }
    if (n & 16) {
        storea(d, loadu(s));
        s += 16; d += 16;
    }
    copySmall(s, d, n & 15);
}

template <bool AlignedSource>
inline void copy128Blocks(const Qor8u*& s, Qor8u*& d, size_t& r)
{
    while (r >= 128) {
        __m128i v[8];
        for (int i = 0; i < 8; ++i) v[i] = AlignedSource ? loada(s + 16 * i) : loadu(s + 16 * i);
        for (int i = 0; i < 8; ++i) storea(d + 16 * i, v[i]);
        s += 128; d += 128; r -= 128;
    }
}

} // namespace

void* ownCopyBlock_sse2(const void* src, void* dst, size_t n, OwnBlockRule rule)
{
    const Qor8u* s = static_cast<const Qor8u*>(src);
    Qor8u* d = static_cast<Qor8u*>(dst);
    if (n < 16) {
        copySmall(s, d, n);
        return dst;
    }
    // Align the destination: 1, 2, 4, 8 bytes as its address bits ask, each
    // test on the address reached so far (at most 15 bytes of n >= 16).
    size_t r = n;
    if (addr(d) & 1) { copy1(s, d); s += 1; d += 1; r -= 1; }
    if (addr(d) & 2) { copy2(s, d); s += 2; d += 2; r -= 2; }
    if (addr(d) & 4) { copy4(s, d); s += 4; d += 4; r -= 4; }
    if (addr(d) & 8) { copy8(s, d); s += 8; d += 8; r -= 8; }

    if (r > rule.largeBlock) {
        const size_t cache = rule.cacheSize == ownBlockQueryCache ? ownCacheSize() : rule.cacheSize;
        if (cache != 0 && r > cache / 2) {
            while (r >= 16) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(d), loadu(s));
                s += 16; d += 16; r -= 16;
            }
            _mm_sfence();
            copySmall(s, d, r);
            return dst;
        }
    }
    if (r >= 128) {
        if ((addr(s) & 15) == 0) copy128Blocks<true>(s, d, r);
        else copy128Blocks<false>(s, d, r);
    }
    copyUnder128(s, d, r);
    return dst;
}

void* ownCopyBlock(const void* src, void* dst, size_t n)
{
    return ownCopyBlock_sse2(src, dst, n, OwnBlockRule{ownCopyLargeBlock, ownBlockQueryCache});
}

void* ownCopyBlock_scalar(const void* src, void* dst, size_t n)
{
    const Qor8u* s = static_cast<const Qor8u*>(src);
    Qor8u* d = static_cast<Qor8u*>(dst);
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
    return dst;
}

QorStatus ownCopy_8u(const Qor8u* src, Qor8u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    ownCopyBlock(src, dst, static_cast<size_t>(len));
    return qorStsOk;
}

QorStatus ownCopy_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    ownCopyBlock(src, dst, 2 * static_cast<size_t>(len));
    return qorStsOk;
}
