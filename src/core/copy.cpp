/*
 * copy.cpp - the forward block copy: the services ownCopy_8u and ownCopy_16u,
 * the kernel ownCopyBlock (SSE2) and its scalar twin.
 *
 * Up to 128 bytes go as overlapping head and tail pieces (block_pieces.h).
 * Blocks from 2 KiB (16 KiB in the AVX2 build) up to 4 MiB go through the
 * processor's string move (rep movsb), which stores more per cycle than the
 * vector loop in every level of cache. Other
 * blocks store one unaligned 16-byte head, go on from the
 * destination's next 16-byte boundary with unrolled 128-byte blocks of
 * aligned stores (aligned loads too when the source has become aligned as
 * well), and end with the last 64 bytes as unaligned pieces that overlap
 * what the blocks copied. A block above 4 MiB that is also larger than half
 * the processor's largest cache goes out through non-temporal stores,
 * followed by a store fence.
 * It reads exactly [src, src + n) and writes exactly [dst, dst + n).
 */
#include "core/blocks.h"
#include "core/block_pieces.h"
#include "core/internal.h"

#ifdef __AVX2__
#include <immintrin.h>
#endif

using namespace ownblock;

namespace {

// The largest block copied with the string move: larger ones go through
// the vector loop, or out through non-temporal stores when they are larger
// than half the processor's largest cache as well.
constexpr size_t kStringCopyTo = ownCopyLargeBlock;

// At least 64 bytes are left past s (r > 0 of them still to copy after this
// loop); d is aligned. 128-byte blocks while more than 128 remain, then one
// of 64 while more than 64 remain, leaving 1 to 64 bytes for the tail.
template <bool AlignedSource>
inline void copyBlocks(const Qor8u*& s, Qor8u*& d, size_t& r)
{
#ifdef __AVX2__
    // d is 32-byte aligned here: 32-byte pieces
    while (r > 128) {
        __m256i v[4];
        for (int i = 0; i < 4; ++i) v[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * i));
        for (int i = 0; i < 4; ++i) _mm256_store_si256(reinterpret_cast<__m256i*>(d + 32 * i), v[i]);
        s += 128; d += 128; r -= 128;
    }
#endif
    while (r > 128) {
        __m128i v[8];
        for (int i = 0; i < 8; ++i) v[i] = AlignedSource ? loada(s + 16 * i) : loadu(s + 16 * i);
        for (int i = 0; i < 8; ++i) storea(d + 16 * i, v[i]);
        s += 128; d += 128; r -= 128;
    }
    if (r > 64) {
        __m128i v[4];
        for (int i = 0; i < 4; ++i) v[i] = AlignedSource ? loada(s + 16 * i) : loadu(s + 16 * i);
        for (int i = 0; i < 4; ++i) storea(d + 16 * i, v[i]);
        s += 64; d += 64; r -= 64;
    }
}

// The last 64 bytes of a block of more than 64: four unaligned pieces that
// may overlap bytes already copied (with the same values).
inline void copyLast64(const Qor8u* sEnd, Qor8u* dEnd)
{
    const __m128i a = loadu(sEnd - 64), b = loadu(sEnd - 48), c = loadu(sEnd - 32), e = loadu(sEnd - 16);
    storeu(dEnd - 64, a); storeu(dEnd - 48, b); storeu(dEnd - 32, c); storeu(dEnd - 16, e);
}

// More than 128 bytes. A function of its own: the registers and the stack
// frame the long paths need are then saved and set up only for them, not
// before the short blocks' test as well.
__attribute__((noinline)) void copyLong(const Qor8u* s, Qor8u* d, size_t n, OwnBlockRule rule)
{
    // Up to the large-block size the string move copies faster than the
    // vector loop: it stores up to two lines a cycle in the first-level
    // cache, and beyond it keeps more of them in flight.
    if (n <= kStringCopyTo && stringMovePays(n)) {
        stringMove(s, d, n);
        return;
    }
    const Qor8u* const sEnd = s + n;
    Qor8u* const dEnd = d + n;
    // One unaligned piece at the head, then on from the destination's next
    // 16-byte boundary (1 to 16 bytes on; with AVX2, 32 bytes and the next
    // 32-byte boundary).
#ifdef __AVX2__
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
    const size_t skip = 32 - (addr(d) & 31);
#else
    storeu(d, loadu(s));
    const size_t skip = 16 - (addr(d) & 15);
#endif
    s += skip; d += skip;
    size_t r = n - skip;

    if (r > rule.largeBlock) {
        const size_t cache = rule.cacheSize == ownBlockQueryCache ? ownCacheSize() : rule.cacheSize;
        if (cache != 0 && r > cache / 2) {
            while (r >= 16) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(d), loadu(s));
                s += 16; d += 16; r -= 16;
            }
            _mm_sfence();
            if (r != 0) storeu(dEnd - 16, loadu(sEnd - 16));
            return;
        }
    }
    if ((addr(s) & 15) == 0) copyBlocks<true>(s, d, r);
    else copyBlocks<false>(s, d, r);
    copyLast64(sEnd, dEnd);
}

} // namespace

void* ownCopyBlock_sse2(const void* src, void* dst, size_t n, OwnBlockRule rule)
{
    const Qor8u* s = static_cast<const Qor8u*>(src);
    Qor8u* d = static_cast<Qor8u*>(dst);
    if (n <= 128) copyUpTo128(s, d, n);
    else copyLong(s, d, n, rule);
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
