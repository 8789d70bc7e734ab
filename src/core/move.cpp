/*
 * move.cpp - the overlap-safe block copy: the services ownMove_8u and
 * ownMove_16u, the kernel ownMoveBlock (SSE2) and its scalar twin.
 *
 * Up to 128 bytes are loaded whole, as overlapping head and tail pieces,
 * before any is stored (block_pieces.h). Longer moves load the pieces of
 * both ends first, then fill with blocks of four aligned vector stores (64
 * bytes, 128 in the AVX2 build), forward
 * from the destination's start when it lies below the source and backward
 * from its end when above, and store the end pieces last. Each block is
 * loaded whole before it is stored, and the direction makes every store
 * land on bytes whose source is already read, so no store clobbers source
 * bytes still to be read. Forward moves from 16 KiB on (from 2 KiB in the
 * 16-byte build; in the AVX2 build only up to 512 KiB) go through the
 * processor's string move, whose forward order is right for any overlap;
 * so do moves from those sizes on to a destination wholly above the
 * source. Beyond 512 KiB and up to the large-block size (4 MiB) the AVX2
 * build's forward loop asks for the source lines 2 KiB ahead of its loads
 * (never past the source's end), which keeps it fed once the bytes come
 * from the third-level cache; larger moves go slower with the hint. It
 * reads exactly [src, src + n) and writes exactly [dst, dst + n).
 */
#include "core/blocks.h"
#include "core/block_pieces.h"
#include "core/internal.h"
#include "core/simd.h"

using namespace ownblock;

namespace {

using qorsimd::Native;
using Vec = Native::V;
constexpr size_t kW = Native::kBytes;
// One block of the fill loops: four vectors (64 bytes, 128 in the AVX2 build).
constexpr size_t kBlock = 4 * kW;
// How far ahead of its loads the far forward loop asks for source lines.
constexpr size_t kPrefetchAhead = 2048;

// One block of four vectors from p to the aligned q: all loaded before any
// is stored.
inline void moveBlockUp(const Qor8u* p, Qor8u* q)
{
    const Vec a = Native::loadu(p), b = Native::loadu(p + kW), c = Native::loadu(p + 2 * kW), e = Native::loadu(p + 3 * kW);
    Native::store(q, a); Native::store(q + kW, b); Native::store(q + 2 * kW, c); Native::store(q + 3 * kW, e);
}

// Forward, d below s, n > 128: the head vector and the last 64 bytes are
// loaded before anything is stored; blocks of four vectors then go up from
// the destination's next vector boundary (loads of a block before its
// stores, and every store lands below the source bytes still to be loaded),
// then one block of 64 bytes where more than 64 remain, and the head and
// tail pieces are stored last. With kPrefetch the loop also asks for the
// source lines kPrefetchAhead bytes ahead of its loads.
template <bool kPrefetch>
inline void moveForward(const Qor8u* s, Qor8u* d, size_t n)
{
    const Vec head = Native::loadu(s);
    const __m128i t0 = loadu(s + n - 64), t1 = loadu(s + n - 48), t2 = loadu(s + n - 32), t3 = loadu(s + n - 16);
    Qor8u* const dEnd = d + n;
    const size_t skip = kW - (addr(d) & (kW - 1));
    const Qor8u* p = s + skip;
    Qor8u* q = d + skip;
    size_t r = n - skip;
    if constexpr (kPrefetch) {
        // While the lines kPrefetchAhead bytes on still lie within the
        // source, ask for them; the hint never faults, but it stays within
        // [s, s + n) all the same.
        for (; r > kBlock + kPrefetchAhead; p += kBlock, q += kBlock, r -= kBlock) {
            for (size_t j = 0; j < kBlock; j += 64)
                _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead + j), _MM_HINT_T0);
            moveBlockUp(p, q);
        }
    }
    for (; r > kBlock; p += kBlock, q += kBlock, r -= kBlock) moveBlockUp(p, q);
    if (kBlock > 64 && r > 64) {
        const __m128i a = loadu(p), b = loadu(p + 16), c = loadu(p + 32), e = loadu(p + 48);
        storea(q, a); storea(q + 16, b); storea(q + 32, c); storea(q + 48, e);
    }
    Native::storeu(d, head);
    storeu(dEnd - 64, t0); storeu(dEnd - 48, t1); storeu(dEnd - 32, t2); storeu(dEnd - 16, t3);
}

// Backward, d above s, n > 128: the mirror image. The first 64 bytes and
// the tail vector are loaded first; blocks go down from the vector boundary
// below the destination's end; head and tail are stored last.
inline void moveBackward(const Qor8u* s, Qor8u* d, size_t n)
{
    const __m128i h0 = loadu(s), h1 = loadu(s + 16), h2 = loadu(s + 32), h3 = loadu(s + 48);
    const Vec tail = Native::loadu(s + n - kW);
    Qor8u* const dEnd = d + n;
    const size_t skip = (addr(dEnd) & (kW - 1)) == 0 ? kW : addr(dEnd) & (kW - 1);
    const Qor8u* p = s + n - skip;  // end of what the blocks copy
    Qor8u* q = dEnd - skip;
    size_t r = n - skip;
    for (; r > kBlock; p -= kBlock, q -= kBlock, r -= kBlock) {
        const Vec a = Native::loadu(p - kW), b = Native::loadu(p - 2 * kW), c = Native::loadu(p - 3 * kW),
                  e = Native::loadu(p - 4 * kW);
        Native::store(q - kW, a); Native::store(q - 2 * kW, b); Native::store(q - 3 * kW, c);
        Native::store(q - 4 * kW, e);
    }
    if (kBlock > 64 && r > 64) {
        const __m128i a = loadu(p - 16), b = loadu(p - 32), c = loadu(p - 48), e = loadu(p - 64);
        storea(q - 16, a); storea(q - 32, b); storea(q - 48, c); storea(q - 64, e);
    }
    Native::storeu(dEnd - kW, tail);
    storeu(d, h0); storeu(d + 16, h1); storeu(d + 32, h2); storeu(d + 48, h3);
}

// The largest move to a lower, overlapping destination done by the string
// move. With 32-byte vectors the loop is faster beyond the second-level
// cache (the string move slows down there when source and destination
// overlap closely); with 16-byte vectors the string move stays ahead.
#ifdef __AVX2__
constexpr size_t kStringMoveDownTo = 512 * 1024;
#else
constexpr size_t kStringMoveDownTo = ~size_t{0};
#endif
} // namespace

void ownMoveBlock_sse2(const void* src, void* dst, size_t n)
{
    const Qor8u* s = static_cast<const Qor8u*>(src);
    Qor8u* d = static_cast<Qor8u*>(dst);
    if (s == d) return;
    if (n <= 128) {
        copyUpTo128(s, d, n);
    } else if (addr(d) < addr(s)) {
        if (n > kStringMoveDownTo) {
            // Past the large-block size the hint costs more than it gains.
            if (n <= ownCopyLargeBlock) {
                moveForward<true>(s, d, n);
            } else {
                moveForward<false>(s, d, n);
            }
        } else if (stringMovePays(n)) {
            // The string move copies forward, byte after byte as far as the
            // result goes, which is right for a destination below the source
            // however they overlap.
            stringMove(s, d, n);
        } else {
            moveForward<false>(s, d, n);
        }
    } else if (stringMovePays(n) && addr(d) - addr(s) >= n) {
        // A destination wholly above the source: forward is right as well,
        // and the string move has no backward form as fast.
        stringMove(s, d, n);
    } else {
        moveBackward(s, d, n);
    }
}

void ownMoveBlock(const void* src, void* dst, size_t n)
{
    ownMoveBlock_sse2(src, dst, n);
}

void ownMoveBlock_scalar(const void* src, void* dst, size_t n)
{
    const Qor8u* s = static_cast<const Qor8u*>(src);
    Qor8u* d = static_cast<Qor8u*>(dst);
    if (addr(d) < addr(s)) {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    } else {
        for (size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
    }
}

QorStatus ownMove_8u(const Qor8u* src, Qor8u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    ownMoveBlock(src, dst, static_cast<size_t>(len));
    return qorStsOk;
}

QorStatus ownMove_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    ownMoveBlock(src, dst, 2 * static_cast<size_t>(len));
    return qorStsOk;
}
