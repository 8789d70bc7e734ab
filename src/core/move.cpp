/*
 * move.cpp - the overlap-safe block copy: the services ownMove_8u and
 * ownMove_16u, the kernel ownMoveBlock (SSE2) and its scalar twin.
 *
 * Up to 128 bytes are loaded whole, as overlapping head and tail pieces,
 * before any is stored (block_pieces.h). Longer moves load the pieces of
 * both ends first, then fill with 64-byte blocks of aligned stores, forward
 * from the destination's start when it lies below the source and backward
 * from its end when above, and store the end pieces last. Each block is
 * loaded whole before it is stored, and the direction makes every store
 * land on bytes whose source is already read, so no store clobbers source
 * bytes still to be read. Forward moves from 16 KiB on go through the
 * processor's string move, whose forward order is right for any overlap. It reads exactly [src, src + n) and writes exactly
 * [dst, dst + n).
 */
#include "core/blocks.h"
#include "core/block_pieces.h"
#include "core/internal.h"

using namespace ownblock;

namespace {

// Forward, d below s, n > 128: the head piece and the last 64 bytes are
// loaded before anything is stored; 64-byte blocks then go up from the
// destination's next 16-byte boundary (loads of a block before its stores,
// and every store lands below the source bytes still to be loaded), and the
// head and tail pieces are stored last.
inline void moveForward(const Qor8u* s, Qor8u* d, size_t n)
{
    const __m128i head = loadu(s);
    const __m128i t0 = loadu(s + n - 64), t1 = loadu(s + n - 48), t2 = loadu(s + n - 32), t3 = loadu(s + n - 16);
    Qor8u* const dEnd = d + n;
    const size_t skip = 16 - (addr(d) & 15);
    const Qor8u* p = s + skip;
    Qor8u* q = d + skip;
    size_t r = n - skip;
    if ((addr(p) & 15) == 0) {
        for (; r > 64; p += 64, q += 64, r -= 64) {
            const __m128i a = loada(p), b = loada(p + 16), c = loada(p + 32), e = loada(p + 48);
            storea(q, a); storea(q + 16, b); storea(q + 32, c); storea(q + 48, e);
        }
    } else {
        for (; r > 64; p += 64, q += 64, r -= 64) {
            const __m128i a = loadu(p), b = loadu(p + 16), c = loadu(p + 32), e = loadu(p + 48);
            storea(q, a); storea(q + 16, b); storea(q + 32, c); storea(q + 48, e);
        }
    }
    storeu(d, head);
    storeu(dEnd - 64, t0); storeu(dEnd - 48, t1); storeu(dEnd - 32, t2); storeu(dEnd - 16, t3);
}

// Backward, d above s, n > 128: the mirror image. The first 64 bytes and
// the tail piece are loaded first; 64-byte blocks go down from the
// destination end's 16-byte boundary below it; head and tail are stored last.
inline void moveBackward(const Qor8u* s, Qor8u* d, size_t n)
{
    const __m128i h0 = loadu(s), h1 = loadu(s + 16), h2 = loadu(s + 32), h3 = loadu(s + 48);
    const __m128i tail = loadu(s + n - 16);
    Qor8u* const dEnd = d + n;
    const size_t skip = (addr(dEnd) & 15) == 0 ? 16 : addr(dEnd) & 15;
    const Qor8u* p = s + n - skip;  // end of what the blocks copy
    Qor8u* q = dEnd - skip;
    size_t r = n - skip;
    if ((addr(p) & 15) == 0) {
        for (; r > 64; p -= 64, q -= 64, r -= 64) {
            const __m128i a = loada(p - 16), b = loada(p - 32), c = loada(p - 48), e = loada(p - 64);
            storea(q - 16, a); storea(q - 32, b); storea(q - 48, c); storea(q - 64, e);
        }
    } else {
        for (; r > 64; p -= 64, q -= 64, r -= 64) {
            const __m128i a = loadu(p - 16), b = loadu(p - 32), c = loadu(p - 48), e = loadu(p - 64);
            storea(q - 16, a); storea(q - 32, b); storea(q - 48, c); storea(q - 64, e);
        }
    }
    storeu(dEnd - 16, tail);
    storeu(d, h0); storeu(d + 16, h1); storeu(d + 32, h2); storeu(d + 48, h3);
}

// From this size on, a forward move uses the processor's string move
// (rep movsb), which moves whole cache lines at a time.
constexpr size_t kStringMoveFrom = 16384;

} // namespace

void ownMoveBlock_sse2(const void* src, void* dst, size_t n)
{
    const Qor8u* s = static_cast<const Qor8u*>(src);
    Qor8u* d = static_cast<Qor8u*>(dst);
    if (s == d) return;
    if (n <= 128) {
        copyUpTo128(s, d, n);
    } else if (addr(d) < addr(s)) {
        if (n >= kStringMoveFrom) {
            // The string move copies forward, byte after byte as far as the
            // result goes, which is right for a destination below the source
            // however they overlap.
            asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
        } else {
            moveForward(s, d, n);
        }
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
