/*
 * find_cany.cpp - search for any unit of a set: qorsFindCAny_8u,
 * qorsFindCAny_16u, qorsFindRevCAny_8u, qorsFindRevCAny_16u, and their
 * kernels with scalar twins.
 *
 * A set of one unit goes to the single-unit search. A byte set of 2 to 16
 * units on a source of 16 bytes or more is loaded once into a register.
 * On 16 to 64 bytes it is tested in the entry point itself, straight from
 * that register (findAnyShort): four 16-byte blocks, clamped inside the
 * source, by the string-compare instruction in the AVX2 build, by
 * broadcast compares or the nibble table in the default build. On longer
 * sources, sets of 2 to 4 units in which no two different units share a
 * low nibble are looked up in one table of a unit per low nibble
 * (findAnyLowNibbleInto), other sets of 2 to 4 units are compared by
 * broadcast up to 1 KiB (findAnyFewLoop), sets of 5 to 16 units all below
 * 0x80 are looked up in their nibble table built from the register
 * (findAnyRows), and in the
 * AVX2 build the other sets of 5 to 16 units keep the string-compare
 * instruction up to 256 bytes. Any other set is prepared once as a unit
 * set (unit_set.h), which picks its membership test from the set and the
 * source length and scans the source in blocks of the build's vector
 * width.
 */
#include "search/find_c.h"
#include "search/find_unit.h"
#include "search/unit_set.h"
#include "core/internal.h"

#include <cstdint>

// ---- Scalar twins: each position in order, each set unit in order -------

namespace {

using qorunit::loadUnit;

template <typename T>
inline bool inSet(T u, const T* set, Qor32s setLen)
{
    for (Qor32s j = 0; j < setLen; ++j) {
        if (u == loadUnit(set + j)) return true;
    }
    return false;
}

template <bool Forward, typename T>
Qor32s findAnyScalar(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    if (Forward) {
        for (Qor32s i = 0; i < len; ++i) {
            if (inSet(loadUnit(src + i), set, setLen)) return i;
        }
    } else {
        for (Qor32s i = len - 1; i >= 0; --i) {
            if (inSet(loadUnit(src + i), set, setLen)) return i;
        }
    }
    return -1;
}

// ---- Short byte subjects: no table to prepare -----------------------------

// Byte sets of 2 to 16 units on subjects of 16 bytes up to 64 bytes (in
// the AVX2 build up to kShortAnyMax) skip the prepared set: the set is
// loaded once into a register by two loads that overlap inside it (a
// repeated unit changes no set) and each 16-byte block of the subject is
// tested against that register.
#if defined(__SSE4_2__)
// The AVX2 build: the string-compare instruction in its index form, one
// 16-byte block at a time, the last block ending at the subject's end
// (going backward, the first starting at its start); bytes of an
// overlapping block that were already tested hold no member. Up to 64
// bytes this costs less than building any table, and up to 256 bytes less
// than the prepared set for sets with units of 0x80 or more (which have no
// table built from the register).
constexpr Qor32s kShortAnyMax = 256;
#else
// The default build: the subject is loaded once, as four 16-byte blocks at
// 0, 16, 32 and len - 16 (clamped inside it; blocks that overlap give the
// same answer for the same byte).
constexpr Qor32s kShortAnyMax = 64;
#endif

using B16 = qorsimd::Simd<16>;

#if defined(__SSE4_2__)
// Whether the 16 bytes of x hold a member, and the index of the first
// (Forward) or last one, in the explicit-length form of the string-compare
// instruction: every byte of the set register and of the block counts,
// zero bytes included.
template <bool Forward>
inline bool anyAtExplicit(__m128i u, __m128i x, int& i)
{
    constexpr int kMode = _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | (Forward ? _SIDD_LEAST_SIGNIFICANT : _SIDD_MOST_SIGNIFICANT);
    if (!_mm_cmpestrc(u, 16, x, 16, kMode)) return false;
    i = _mm_cmpestri(u, 16, x, 16, kMode);
    return true;
}

// The 16 bytes at p against a set register without a zero byte, in the
// cheaper implicit-length form, which ends the block at its first zero
// byte. It gives the index and two flags: stop, a member was found or the
// block holds a zero byte (not "neither", one branch a block on the way
// through), and zero, the block holds one (then the bytes after it were
// not compared, and the caller tests again with explicit lengths). The
// three intrinsics take the same operands and mode and sit together, so
// the compiler issues one string-compare instruction for them and branches
// on its flags; keep them that way.
template <bool Forward>
inline void equalAnyAt(__m128i u, const Qor8u* p, int& index, bool& stop, bool& zero)
{
    constexpr int kMode = _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | (Forward ? _SIDD_LEAST_SIGNIFICANT : _SIDD_MOST_SIGNIFICANT);
    const __m128i x = B16::loadu(p);
    index = _mm_cmpistri(u, x, kMode);
    stop = !_mm_cmpistra(u, x, kMode);
    zero = _mm_cmpistrz(u, x, kMode) != 0;
}

// The first 64 bytes (going backward, the last) as four blocks whose
// offsets are clamped inside the subject, then 16 bytes at a time, in the
// explicit-length form: for a set or a subject with a zero byte.
template <bool Forward>
__attribute__((noinline)) Qor32s findAnyExplicit(const Qor8u* src, Qor32s len, __m128i u)
{
    const Qor32s last = len - 16;
    int i;
    if (Forward) {
        const Qor32s at1 = last < 16 ? last : 16, at2 = last < 32 ? last : 32, at3 = last < 48 ? last : 48;
        if (anyAtExplicit<true>(u, B16::loadu(src), i)) return i;
        if (anyAtExplicit<true>(u, B16::loadu(src + at1), i)) return at1 + i;
        if (anyAtExplicit<true>(u, B16::loadu(src + at2), i)) return at2 + i;
        if (anyAtExplicit<true>(u, B16::loadu(src + at3), i)) return at3 + i;
        Qor32s p = 64;  // [0, p) tested
        for (; len - p >= 16; p += 16) {
            if (anyAtExplicit<true>(u, B16::loadu(src + p), i)) return p + i;
        }
        if (p < len && anyAtExplicit<true>(u, B16::loadu(src + last), i)) return last + i;
        return -1;
    }
    const Qor32s at1 = last > 16 ? last - 16 : 0, at2 = last > 32 ? last - 32 : 0, at3 = last > 48 ? last - 48 : 0;
    if (anyAtExplicit<false>(u, B16::loadu(src + last), i)) return last + i;
    if (anyAtExplicit<false>(u, B16::loadu(src + at1), i)) return at1 + i;
    if (anyAtExplicit<false>(u, B16::loadu(src + at2), i)) return at2 + i;
    if (anyAtExplicit<false>(u, B16::loadu(src + at3), i)) return at3 + i;
    Qor32s q = len - 64;  // [q, len) tested
    for (; q >= 16; q -= 16) {
        if (anyAtExplicit<false>(u, B16::loadu(src + q - 16), i)) return q - 16 + i;
    }
    if (q > 0 && anyAtExplicit<false>(u, B16::loadu(src), i)) return i;
    return -1;
}

// What findAnyImplicit gives when a block holds a zero byte.
constexpr Qor32s kZeroInBlock = -2;

// The same blocks in the implicit-length form, for a set register without
// a zero byte, or kZeroInBlock at the first block that holds a zero byte.
template <bool Forward>
__attribute__((always_inline)) inline Qor32s findAnyImplicit(const Qor8u* src, Qor32s len, __m128i u)
{
    const Qor32s last = len - 16;
    int index;
    bool stop, zero;
#define QORCH_ANY_AT(at)                                    \
    equalAnyAt<Forward>(u, src + (at), index, stop, zero); \
    if (stop) return zero ? kZeroInBlock : (at) + index
    if (Forward) {
        const Qor32s at1 = last < 16 ? last : 16, at2 = last < 32 ? last : 32, at3 = last < 48 ? last : 48;
        QORCH_ANY_AT(0);
        QORCH_ANY_AT(at1);
        QORCH_ANY_AT(at2);
        QORCH_ANY_AT(at3);
        if (len <= 64) return -1;
        Qor32s p = 64;  // [0, p) tested
        for (; len - p >= 16; p += 16) {
            QORCH_ANY_AT(p);
        }
        if (p < len) {
            QORCH_ANY_AT(last);
        }
        return -1;
    }
    const Qor32s at1 = last > 16 ? last - 16 : 0, at2 = last > 32 ? last - 32 : 0, at3 = last > 48 ? last - 48 : 0;
    QORCH_ANY_AT(last);
    QORCH_ANY_AT(at1);
    QORCH_ANY_AT(at2);
    QORCH_ANY_AT(at3);
    if (len <= 64) return -1;
    Qor32s q = len - 64;  // [q, len) tested
    for (; q >= 16; q -= 16) {
        QORCH_ANY_AT(q - 16);
    }
    if (q > 0) {
        QORCH_ANY_AT(0);
    }
    return -1;
#undef QORCH_ANY_AT
}

#if defined(__AVX2__)
// Sets of 2 to 4 units on subjects of 32 to 64 bytes: two 32-byte blocks
// (at 0 and len - 32) compared with each unit broadcast from the set
// register, whose first 4 lanes hold every unit; this costs less than the
// string-compare instruction on four blocks.
template <bool Forward>
__attribute__((always_inline)) inline Qor32s findAnyFew(const Qor8u* src, Qor32s len, __m128i u)
{
    using B32 = qorsimd::Simd<32>;
    const __m256i units = _mm256_broadcastsi128_si256(u);
    const __m256i x0 = B32::loadu(src), x1 = B32::loadu(src + len - 32);
    __m256i a0 = B32::zero(), a1 = B32::zero();
    for (int j = 0; j < 4; ++j) {
        const __m256i v = _mm256_shuffle_epi8(units, _mm256_set1_epi8(static_cast<char>(j)));
        a0 = _mm256_or_si256(a0, _mm256_cmpeq_epi8(x0, v));
        a1 = _mm256_or_si256(a1, _mm256_cmpeq_epi8(x1, v));
    }
    const uint64_t all = static_cast<uint64_t>(B32::mask(a0)) | static_cast<uint64_t>(B32::mask(a1)) << (len - 32);
    if (all == 0) return -1;
    return Forward ? qorsimd::lowestBit64(all) : qorsimd::highestBit64(all);
}
#endif

template <bool Forward>
__attribute__((always_inline)) inline Qor32s findAnyShort(const Qor8u* src, Qor32s len, __m128i u, Qor32s setLen)
{
#if defined(__AVX2__)
    if (setLen <= 4 && len >= 32) return findAnyFew<Forward>(src, len, u);
#else
    (void)setLen;
#endif
    if (__builtin_expect(B16::mask(B16::eq8(u, B16::zero())) == 0, 1)) {
        const Qor32s at = findAnyImplicit<Forward>(src, len, u);
        if (__builtin_expect(at != kZeroInBlock, 1)) return at;
    }
    return findAnyExplicit<Forward>(src, len, u);
}
#else
// One broadcast compare per set unit and block (K of them: the set
// register holds every unit within its first K lanes).
template <int K>
inline void broadcastHits(__m128i& a0, __m128i& a1, __m128i& a2, __m128i& a3, __m128i u)
{
    const __m128i x0 = a0, x1 = a1, x2 = a2, x3 = a3;
    a0 = a1 = a2 = a3 = _mm_setzero_si128();
    for (int j = 0; j < K; ++j) {
        const __m128i v = _mm_shuffle_epi8(u, _mm_set1_epi8(static_cast<char>(j)));
        a0 = _mm_or_si128(a0, _mm_cmpeq_epi8(x0, v));
        a1 = _mm_or_si128(a1, _mm_cmpeq_epi8(x1, v));
        a2 = _mm_or_si128(a2, _mm_cmpeq_epi8(x2, v));
        a3 = _mm_or_si128(a3, _mm_cmpeq_epi8(x3, v));
    }
}

// A 16-unit register of a set below 0x80 (qorset::nibbleRows80) looked up
// with the byte itself as the index (a byte of 0x80 or more finds 0, not in
// the set), against the bit of its high nibble.
inline __m128i rowsHits80(__m128i rows, __m128i x)
{
    const __m128i pow2 = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i bit = _mm_shuffle_epi8(pow2, _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(15)));
    return _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(rows, x), bit), bit);
}

template <bool Forward>
__attribute__((always_inline)) inline Qor32s findAnyShort(const Qor8u* src, Qor32s len, __m128i u, Qor32s setLen)
{
    const Qor32s last = len - 16, at1 = last < 16 ? last : 16, at2 = last < 32 ? last : 32;
    const __m128i x0 = B16::loadu(src), x1 = B16::loadu(src + at1), x2 = B16::loadu(src + at2), x3 = B16::loadu(src + last);
    __m128i a0 = x0, a1 = x1, a2 = x2, a3 = x3;
    if (setLen <= 4) {
        broadcastHits<4>(a0, a1, a2, a3, u);
    } else if (setLen <= 8) {
        broadcastHits<8>(a0, a1, a2, a3, u);
    } else if (B16::mask(u) == 0) {
        const __m128i rows = qorset::nibbleRows80(u);
        a0 = rowsHits80(rows, x0);
        a1 = rowsHits80(rows, x1);
        a2 = rowsHits80(rows, x2);
        a3 = rowsHits80(rows, x3);
    } else {
        broadcastHits<16>(a0, a1, a2, a3, u);
    }
    const Qor32u m0 = B16::mask(a0), m1 = B16::mask(a1), m2 = B16::mask(a2), m3 = B16::mask(a3);
    const uint64_t all = static_cast<uint64_t>(m0) | static_cast<uint64_t>(m1) << at1 | static_cast<uint64_t>(m2) << at2 |
                         static_cast<uint64_t>(m3) << last;
    if (all == 0) return -1;
    return Forward ? qorsimd::lowestBit64(all) : qorsimd::highestBit64(all);
}
#endif

// The prepared set, out of line: its frame (the set's tables, aligned to
// the vector width) is then built only for the subjects that need it.
template <bool Forward, typename T>
__attribute__((noinline)) Qor32s findAnyPrepared(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    const qorset::UnitSet<T> s(set, setLen, len);
    return Forward ? s.firstIn(src, len) : s.lastIn(src, len);
}

// Every subject and set but the byte sets of 2 to 16 units on subjects of
// 16 bytes or more, out of line.
template <bool Forward, typename T>
__attribute__((noinline)) Qor32s findAnyLong(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    if (setLen == 0 || len == 0) return -1;
    if (setLen == 1) return ownfindunit::find<Forward, T, qorsimd::kSimdWidth>(src, len, loadUnit(set));
    return findAnyPrepared<Forward>(src, len, set, setLen);
}

// Subjects longer than this with byte sets of 5 to 16 units, all below
// 0x80, are looked up in the set's nibble table, built in registers from
// the set register (no pass over the set in memory), a block of the
// build's vector width at a time. In the AVX2 build that costs about as
// much as the string-compare instruction on 65 to 128 bytes and less from
// there on.
constexpr Qor32s kRowsFrom = 64;

// The out-of-line paths store the result themselves, so that the entry
// points end in a jump to them.
template <bool Forward>
__attribute__((noinline)) QorStatus findAnyRows(const Qor8u* src, Qor32s len, __m128i u, Qor32s setLen, Qor32s* pIndex)
{
    // Row l has bit h for the member h * 16 + l; a byte of 0x80 or more
    // finds 0 (not in the set) in the rows, whose lookup takes the byte as
    // it is, and its high nibble owns no bit. Up to 8 units lie in the
    // register's first 8 lanes.
    using S = qorsimd::Native;
    using V = S::V;
    const V rows = S::table(setLen <= 8 ? qorset::nibbleRows80<8>(u) : qorset::nibbleRows80<16>(u));
    const V bits = S::table(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0));
    const V low4 = S::splat8(15);
    auto member = [&](V x) {
        return S::bitAnd(S::shuffle(rows, x), S::shuffle(bits, S::bitAnd(S::template shiftRight16<4>(x), low4)));
    };
    *pIndex = findMembers<Forward>(src, len, member, [](V h) { return S::mask(S::eq8(h, S::zero())) ^ S::kFull; });
    return qorStsOk;
}

// Below this many bytes, sets of 2 to 4 units on subjects longer than 64
// bytes are compared by findAnyFewLoop, with no set to prepare; from here
// on the prepared set's scan (the default build's nibble table for 3 or 4
// units) costs less than what its set-up adds.
constexpr Qor32s kFewLoopBelow = 1024;

// From this many bytes the blocks of findMembers after the first are read
// at aligned addresses: the default build then takes each block straight
// into the shuffle that looks it up (an operand read from memory must be
// aligned there), about a tenth faster from 4 KiB on, and in the AVX2
// build no block straddles two cache lines, which shows when the test of a
// block is one shuffle and one compare (a third faster). On shorter
// subjects the block or so more that the aligned start costs shows.
constexpr Qor32s kAlignedMembersFrom = 1024;

// A scan of a subject longer than 64 bytes for members: member(x) gives a
// vector of the build's width whose lanes are not zero exactly for the
// members among the bytes of the block x, and maskOf turns it into one bit
// a byte. Blocks are tested four a step, then one at a time, then one last
// block that ends at the subject's end (going backward: starts at its
// start), whose bytes already tested are masked off. Four blocks are joined
// with OR and take one mask (a lane's top bit alone does not say it is not
// zero, so the mask comes from maskOf). From kAlignedMembersFrom bytes the
// block at the subject's start (going backward: at its end) is tested
// first, as it lies, and the blocks after it are read at aligned
// addresses; they overlap bytes already tested, which hold no member.
template <bool Forward, bool Aligned, class Member, class MaskOf>
__attribute__((always_inline)) inline Qor32s findMembersIn(const Qor8u* src, Qor32s len, const Member& member, const MaskOf& maskOf)
{
    using S = qorsimd::Native;
    using V = S::V;
    constexpr Qor32s W = S::kBytes;
    const auto block = [](const Qor8u* p) {
        if constexpr (Aligned) return S::load(p);
        else return S::loadu(p);
    };
    if (Forward) {
        Qor32s p = 0;  // [0, p) tested
        if constexpr (Aligned) {
            if (const Qor32u m = maskOf(member(S::loadu(src)))) return qorsimd::lowestBit(m);
            p = W - static_cast<Qor32s>(qorsimd::addressOf(src) & (W - 1));  // src + p is aligned
        }
        for (; len - p >= 4 * W; p += 4 * W) {
            const V a = member(block(src + p)), b = member(block(src + p + W));
            const V c = member(block(src + p + 2 * W)), d = member(block(src + p + 3 * W));
            if (maskOf(S::bitOr(S::bitOr(a, b), S::bitOr(c, d))) != 0) {
                if (const Qor32u m = maskOf(a)) return p + qorsimd::lowestBit(m);
                if (const Qor32u m = maskOf(b)) return p + W + qorsimd::lowestBit(m);
                if (const Qor32u m = maskOf(c)) return p + 2 * W + qorsimd::lowestBit(m);
                return p + 3 * W + qorsimd::lowestBit(maskOf(d));
            }
        }
        for (; len - p >= W; p += W) {
            if (const Qor32u m = maskOf(member(block(src + p)))) return p + qorsimd::lowestBit(m);
        }
        if (p < len) {
            const Qor32s base = len - W;
            if (const Qor32u m = maskOf(member(S::loadu(src + base))) & ~qorsimd::lowBits(p - base)) return base + qorsimd::lowestBit(m);
        }
        return -1;
    }
    Qor32s q = len;  // [q, len) tested
    if constexpr (Aligned) {
        if (const Qor32u m = maskOf(member(S::loadu(src + len - W)))) return len - W + qorsimd::highestBit(m);
        q = len - static_cast<Qor32s>((qorsimd::addressOf(src) + static_cast<Qor32u>(len)) & (W - 1));  // src + q is aligned
    }
    for (; q >= 4 * W; q -= 4 * W) {
        const Qor32s low = q - 4 * W;
        const V a = member(block(src + low)), b = member(block(src + low + W));
        const V c = member(block(src + low + 2 * W)), d = member(block(src + low + 3 * W));
        if (maskOf(S::bitOr(S::bitOr(a, b), S::bitOr(c, d))) != 0) {
            if (const Qor32u m = maskOf(d)) return low + 3 * W + qorsimd::highestBit(m);
            if (const Qor32u m = maskOf(c)) return low + 2 * W + qorsimd::highestBit(m);
            if (const Qor32u m = maskOf(b)) return low + W + qorsimd::highestBit(m);
            return low + qorsimd::highestBit(maskOf(a));
        }
    }
    for (; q >= W; q -= W) {
        if (const Qor32u m = maskOf(member(block(src + q - W)))) return q - W + qorsimd::highestBit(m);
    }
    if (q > 0) {
        if (const Qor32u m = maskOf(member(S::loadu(src))) & qorsimd::lowBits(q)) return qorsimd::highestBit(m);
    }
    return -1;
}

template <bool Forward, class Member, class MaskOf>
__attribute__((always_inline)) inline Qor32s findMembers(const Qor8u* src, Qor32s len, const Member& member, const MaskOf& maskOf)
{
    if (len >= kAlignedMembersFrom) return findMembersIn<Forward, true>(src, len, member, maskOf);
    return findMembersIn<Forward, false>(src, len, member, maskOf);
}

// Sets of 2 to 4 units (the set register holds every unit within its first
// 4 lanes) on subjects of more than 64 bytes: each unit broadcast from the
// register and compared with every block.
template <bool Forward>
__attribute__((always_inline)) inline Qor32s findAnyFewLoop(const Qor8u* src, Qor32s len, __m128i u)
{
    using S = qorsimd::Native;
    using V = S::V;
    const V units = S::table(u);
    V v[4];
    for (int j = 0; j < 4; ++j) v[j] = S::shuffle(units, S::splat8(static_cast<Qor8u>(j)));
    auto member = [&v](V x) {
        return S::bitOr(S::bitOr(S::eq8(x, v[0]), S::eq8(x, v[1])), S::bitOr(S::eq8(x, v[2]), S::eq8(x, v[3])));
    };
    return findMembers<Forward>(src, len, member, [](V h) { return S::mask(h); });
}

// Whether no two different units among the four bytes of w share a low
// nibble. Each byte is paired with the next one and with the one after by
// XOR with w rotated by 8 and by 16 bits (the six pairs of four), and a
// byte of that XOR whose low nibble is 0 and high nibble is not marks two
// different units on one low nibble; the tests run on all four bytes at
// once, a nibble of at most 15 plus 15 staying inside its byte.
inline bool ownLowNibbles(Qor32u w)
{
    const auto shared = [](Qor32u x) {
        const Qor32u lowSet = ((x & 0x0F0F0F0Fu) + 0x0F0F0F0Fu) & 0x10101010u;
        const Qor32u highSet = (((x >> 4) & 0x0F0F0F0Fu) + 0x0F0F0F0Fu) & 0x10101010u;
        return highSet & ~lowSet;
    };
    return (shared(w ^ (w >> 8 | w << 24)) | shared(w ^ (w >> 16 | w << 16))) == 0;
}

// Sets of 2 to 4 units (every unit within the set register's first 4
// lanes) in which no two different units share a low nibble
// (ownLowNibbles): the table holds in lane l the unit whose low nibble is
// l, and in a lane no unit owns a byte whose low nibble is not l, so a
// byte x is a member exactly when table[x & 15] == x. Built in registers:
// unit j adds, in its own lane alone (a compare of the lane numbers with
// its low nibble), itself XOR the filler of that lane (a unit repeated adds
// the same bits again); the filler is XOR-ed back at the end.
inline __m128i lowNibbleTable(__m128i u)
{
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i filler = _mm_xor_si128(lane, _mm_set1_epi8(1));  // low nibble not the lane's
    const __m128i low = _mm_and_si128(u, _mm_set1_epi8(15));
    const __m128i own = _mm_xor_si128(u, _mm_shuffle_epi8(filler, low));
    __m128i acc = _mm_setzero_si128();
    for (int j = 0; j < 4; ++j) {
        const __m128i which = _mm_set1_epi8(static_cast<char>(j));
        const __m128i at = _mm_cmpeq_epi8(lane, _mm_shuffle_epi8(low, which));
        acc = _mm_or_si128(acc, _mm_and_si128(at, _mm_shuffle_epi8(own, which)));
    }
    return _mm_xor_si128(acc, filler);
}

// From this many bytes, sets of 2 to 4 units that own their low nibbles
// take the table above instead of findAnyFewLoop: in the AVX2 build four
// 32-byte compares a block cost less than the table's set-up below 1 KiB,
// in the default build the table pays from 65 bytes.
#if defined(__AVX2__)
constexpr Qor32s kLowNibbleFrom = 1024;
#else
constexpr Qor32s kLowNibbleFrom = 65;
#endif

// A scan with the table of lowNibbleTable: one shuffle and one compare a
// block. For a set below 0x80 the shuffle takes the byte as it is: a byte
// of 0x80 or more finds 0, which it is not.
template <bool Forward>
__attribute__((noinline)) QorStatus findAnyLowNibbleInto(const Qor8u* src, Qor32s len, __m128i t, bool below80, Qor32s* pIndex)
{
    using S = qorsimd::Native;
    using V = S::V;
    const V table = S::table(t);
    const auto maskOf = [](V h) { return S::mask(h); };
    if (below80) {
        *pIndex = findMembers<Forward>(src, len, [&](V x) { return S::eq8(S::shuffle(table, x), x); }, maskOf);
    } else {
        const V low4 = S::splat8(15);
        *pIndex = findMembers<Forward>(src, len, [&](V x) { return S::eq8(S::shuffle(table, S::bitAnd(x, low4)), x); }, maskOf);
    }
    return qorStsOk;
}

// The paths for subjects longer than 64 bytes, out of line: each keeps its
// own frame and stores the result itself, so that the dispatch below ends
// in a jump to one of them.
template <bool Forward>
__attribute__((noinline)) QorStatus findAnyFewInto(const Qor8u* src, Qor32s len, __m128i u, Qor32s* pIndex)
{
    *pIndex = findAnyFewLoop<Forward>(src, len, u);
    return qorStsOk;
}

template <bool Forward>
__attribute__((noinline)) QorStatus findAnyShortInto(const Qor8u* src, Qor32s len, __m128i u, Qor32s setLen, Qor32s* pIndex)
{
    *pIndex = findAnyShort<Forward>(src, len, u, setLen);
    return qorStsOk;
}

// Every subject and set but the byte sets of 2 to 16 units on subjects of
// 16 to 64 bytes, with the result stored at pIndex. Byte sets of 2 to 16
// units on longer subjects are loaded into a register and take
// findAnyRows (5 to 16 units below 0x80), findAnyLowNibbleInto (2 to 4
// units that own their low nibbles), findAnyFewLoop (other sets of 2 to 4
// units, up to 1 KiB) or, in the AVX2 build up to kShortAnyMax,
// findAnyShort.
template <bool Forward, typename T>
__attribute__((noinline)) QorStatus findAnyOtherInto(const T* src, Qor32s len, const T* set, Qor32s setLen, Qor32s* pIndex)
{
    if constexpr (sizeof(T) == 1) {
        if (static_cast<Qor32u>(setLen - 2) <= 14u && len > 64) {
            const __m128i u = qorset::setRegister(set, setLen);
            if (len > kRowsFrom && setLen > 4 && B16::mask(u) == 0) return findAnyRows<Forward>(src, len, u, setLen, pIndex);
            if (setLen <= 4) {
                if (len >= kLowNibbleFrom && ownLowNibbles(static_cast<Qor32u>(_mm_cvtsi128_si32(u)))) {
                    return findAnyLowNibbleInto<Forward>(src, len, lowNibbleTable(u), B16::mask(u) == 0, pIndex);
                }
                if (len < kFewLoopBelow) return findAnyFewInto<Forward>(src, len, u, pIndex);
            }
            if (len <= kShortAnyMax && setLen > 4) return findAnyShortInto<Forward>(src, len, u, setLen, pIndex);
        }
    }
    *pIndex = findAnyLong<Forward>(src, len, set, setLen);
    return qorStsOk;
}

// The search, with the result stored at pIndex (qorStsOk). A byte set of 2
// to 16 units on a subject of 16 to 64 bytes is loaded into a register and
// tested in line (findAnyShort), with no frame and few branches; the rest
// are out of line, and the entry points end in a jump to them.
template <bool Forward, typename T>
__attribute__((always_inline)) inline QorStatus findAnyInto(const T* src, Qor32s len, const T* set, Qor32s setLen, Qor32s* pIndex)
{
    if constexpr (sizeof(T) == 1) {
        if (static_cast<Qor32u>(setLen - 2) <= 14u && static_cast<Qor32u>(len - 16) <= 48u) {
            *pIndex = findAnyShort<Forward>(src, len, qorset::setRegister(set, setLen), setLen);
            return qorStsOk;
        }
    }
    return findAnyOtherInto<Forward>(src, len, set, setLen, pIndex);
}

template <bool Forward, typename T>
Qor32s findAny(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    Qor32s at;
    findAnyInto<Forward>(src, len, set, setLen, &at);
    return at;
}

} // namespace

Qor32s ownFindCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAnyScalar<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAnyScalar<false>(src, len, set, setLen);
}
Qor32s ownFindCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAnyScalar<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAnyScalar<false>(src, len, set, setLen);
}

Qor32s ownFindCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAny<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAny<false>(src, len, set, setLen);
}
Qor32s ownFindCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny<false>(src, len, set, setLen);
}

// ---- Exported entry points ----------------------------------------------

namespace {

template <bool Forward, typename T>
__attribute__((always_inline)) inline QorStatus checkedAny(const T* src, Qor32s len, const T* set, Qor32s setLen, Qor32s* pIndex)
{
    if (src == nullptr || set == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0 || setLen < 0) return qorStsLength;
    return findAnyInto<Forward>(src, len, set, setLen, pIndex);
}

} // namespace

QORCH_FUNC(QorStatus) qorsFindCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<true>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<true>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<false>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<false>(src, len, pAnyOf, lenAnyOf, pIndex);
}
