/*
 * move.cpp - the overlap-safe block copy: the services ownMove_8u and
 * ownMove_16u, the kernel ownMoveBlock (SSE2) and its scalar twin.
 *
 * A destination below the source is filled forward, one above it backward
 * from the ends; every piece or block is loaded whole before any of it is
 * stored, so a store never clobbers source bytes still to be read. Long
 * moves align the destination (forward: its start, backward: its end) and
 * then copy 32-byte blocks, or 64-byte blocks when both addresses are
 * 16-byte aligned. It reads exactly [src, src + n) and writes exactly
 * [dst, dst + n).
 */
#include "core/blocks.h"
#include "core/block_pieces.h"
#include "core/internal.h"

using namespace ownblock;

namespace {

// 32 bytes at s, loaded in the width that the source alignment allows.
enum class SourceLoad { Aligned16, Joined4, Joined8 };

inline SourceLoad loadKind(const Qor8u* s)
{
    if ((addr(s) & 15) == 0) return SourceLoad::Aligned16;
    if ((addr(s) & 7) == 4) return SourceLoad::Joined4;
    return SourceLoad::Joined8;
}

inline __m128i load4(const Qor8u* s)
{
    Qor32u v;
    std::memcpy(&v, s, 4);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}
inline __m128i load8(const Qor8u* s) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)); }

inline __m128i joined4(const Qor8u* s)
{
    const __m128i lo = _mm_unpacklo_epi32(load4(s), load4(s + 4));
    const __m128i hi = _mm_unpacklo_epi32(load4(s + 8), load4(s + 12));
    return _mm_unpacklo_epi64(lo, hi);
}
inline __m128i joined8(const Qor8u* s) { return _mm_unpacklo_epi64(load8(s), load8(s + 8)); }

template <SourceLoad K>
inline void load32(const Qor8u* s, __m128i& a, __m128i& b)
{
    if constexpr (K == SourceLoad::Aligned16) { a = loada(s); b = loada(s + 16); }
    else if constexpr (K == SourceLoad::Joined4) { a = joined4(s); b = joined4(s + 16); }
    else { a = joined8(s); b = joined8(s + 16); }
}

inline void copy16Joined8(const Qor8u* s, Qor8u* d)
{
    const __m128i v = joined8(s);
    storeu(d, v);
}

inline void copy32(const Qor8u* s, Qor8u* d)
{
    const __m128i a = loadu(s), b = loadu(s + 16);
    storeu(d, a); storeu(d + 16, b);
}

// Forward: 32, 16, 8, 4, 2, 1 bytes as bits 5 to 0 of n ask.
inline void forwardBits(const Qor8u* s, Qor8u* d, size_t n)
{
    if (n & 32) { copy32(s, d); s += 32; d += 32; }
    if (n & 16) { copy16u(s, d); s += 16; d += 16; }
    if (n & 8) { copy8(s, d); s += 8; d += 8; }
    if (n & 4) { copy4(s, d); s += 4; d += 4; }
    if (n & 2) { copy2(s, d); s += 2; d += 2; }
    if (n & 1) copy1(s, d);
}

// Backward from the ends se and de: 1, 2, 4, 8, 16, 32 bytes as bits 0 to 5
// of n ask, each taken from the current end of what is left.
inline void backwardBits(const Qor8u* se, Qor8u* de, size_t n)
{
    if (n & 1) { se -= 1; de -= 1; copy1(se, de); }
    if (n & 2) { se -= 2; de -= 2; copy2(se, de); }
    if (n & 4) { se -= 4; de -= 4; copy4(se, de); }
    if (n & 8) { se -= 8; de -= 8; copy8(se, de); }
    if (n & 16) { se -= 16; de -= 16; copy16u(se, de); }
    if (n & 32) { se -= 32; de -= 32; copy32(se, de); }
}

template <SourceLoad K>
inline void forward32Blocks(const Qor8u*& s, Qor8u*& d, size_t& r)
{
    while (r >= 32) {
        __m128i a, b;
        load32<K>(s, a, b);
        storea(d, a); storea(d + 16, b);
        s += 32; d += 32; r -= 32;
    }
}

template <SourceLoad K>
inline void backward32Blocks(const Qor8u*& se, Qor8u*& de, size_t& r)
{
    while (r >= 32) {
        se -= 32; de -= 32; r -= 32;
        __m128i a, b;
        load32<K>(se, a, b);
        storea(de, a); storea(de + 16, b);
    }
}

void moveForward(const Qor8u* s, Qor8u* d, size_t n)
{
    size_t r = n;
    if (((addr(s) | addr(d)) & 15) == 0) {
        while (r >= 64) {
            const __m128i a = loada(s), b = loada(s + 16), c = loada(s + 32), e = loada(s + 48);
            storea(d, a); storea(d + 16, b); storea(d + 32, c); storea(d + 48, e);
            s += 64; d += 64; r -= 64;
        }
        forwardBits(s, d, r);
        return;
    }
    // Align the destination start (at most 15 of the n >= 64 bytes).
    if (addr(d) & 1) { copy1(s, d); s += 1; d += 1; r -= 1; }
    if (addr(d) & 2) { copy2(s, d); s += 2; d += 2; r -= 2; }
    if (addr(d) & 4) { copy4(s, d); s += 4; d += 4; r -= 4; }
    if (addr(d) & 8) { copy8(s, d); s += 8; d += 8; r -= 8; }
    switch (loadKind(s)) {
    case SourceLoad::Aligned16: forward32Blocks<SourceLoad::Aligned16>(s, d, r); break;
    case SourceLoad::Joined4: forward32Blocks<SourceLoad::Joined4>(s, d, r); break;
    case SourceLoad::Joined8: forward32Blocks<SourceLoad::Joined8>(s, d, r); break;
    }
    // Under 32 left: 16, 8, 4, 2, 1 as long as that many remain.
    if (r >= 16) { copy16Joined8(s, d); s += 16; d += 16; r -= 16; }
    if (r >= 8) { copy8(s, d); s += 8; d += 8; r -= 8; }
    if (r >= 4) { copy4(s, d); s += 4; d += 4; r -= 4; }
    if (r >= 2) { copy2(s, d); s += 2; d += 2; r -= 2; }
    if (r >= 1) copy1(s, d);
}

void moveBackward(const Qor8u* s, Qor8u* d, size_t n)
{
    const Qor8u* se = s + n;
    Qor8u* de = d + n;
    size_t r = n;
    if (((addr(s) | addr(d)) & 15) == 0) {
        // Peel n mod 64 bytes from the ends; what is left is whole aligned
        // 64-byte blocks.
        backwardBits(se, de, r & 63);
        se -= r & 63; de -= r & 63; r &= ~static_cast<size_t>(63);
        while (r >= 64) {
            se -= 64; de -= 64; r -= 64;
            const __m128i a = loada(se), b = loada(se + 16), c = loada(se + 32), e = loada(se + 48);
            storea(de, a); storea(de + 16, b); storea(de + 32, c); storea(de + 48, e);
        }
        return;
    }
    // Align the destination end (at most 15 of the n >= 64 bytes).
    if (addr(de) & 1) { se -= 1; de -= 1; r -= 1; copy1(se, de); }
    if (addr(de) & 2) { se -= 2; de -= 2; r -= 2; copy2(se, de); }
    if (addr(de) & 4) { se -= 4; de -= 4; r -= 4; copy4(se, de); }
    if (addr(de) & 8) { se -= 8; de -= 8; r -= 8; copy8(se, de); }
    switch (loadKind(se)) {
    case SourceLoad::Aligned16: backward32Blocks<SourceLoad::Aligned16>(se, de, r); break;
    case SourceLoad::Joined4: backward32Blocks<SourceLoad::Joined4>(se, de, r); break;
    case SourceLoad::Joined8: backward32Blocks<SourceLoad::Joined8>(se, de, r); break;
    }
    if (r >= 16) { se -= 16; de -= 16; r -= 16; copy16Joined8(se, de); }
    if (r >= 8) { se -= 8; de -= 8; r -= 8; copy8(se, de); }
    if (r >= 4) { se -= 4; de -= 4; r -= 4; copy4(se, de); }
    if (r >= 2) { se -= 2; de -= 2; r -= 2; copy2(se, de); }
    if (r >= 1) { se -= 1; de -= 1; copy1(se, de); }
}

} // namespace

void ownMoveBlock_sse2(const void* src, void* dst, size_t n)
{
    const Qor8u* s = static_cast<const Qor8u*>(src);
    Qor8u* d = static_cast<Qor8u*>(dst);
    // Addresses compare as unsigned numbers.
    if (addr(s) == addr(d)) return;
    const bool down = addr(d) < addr(s);
    if (n < 64) {
        if (down) forwardBits(s, d, n);
        else backwardBits(s + n, d + n, n);
        return;
    }
    if (down) moveForward(s, d, n);
    else moveBackward(s, d, n);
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
