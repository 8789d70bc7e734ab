/*
 * find_cany.cpp - search for any unit of a set: qorsFindCAny_8u,
 * qorsFindCAny_16u, qorsFindRevCAny_8u, qorsFindRevCAny_16u, and their
 * kernels (SSSE3) with scalar twins.
 *
 * Sources shorter than one vector block (16 bytes, 8 units) go to the scalar
 * twin. Longer ones are scanned in blocks by a membership test chosen from
 * the set:
 *  - one unit: the single-unit search kernel;
 *  - 2 or 3 bytes, or up to 8 bytes in a source under 256 bytes (16-bit:
 *    2 to 8 units): one broadcast compare per unit (a set padded to 4 or 8
 *    with its first unit);
 *  - more bytes: a 256-bit membership map held as 16-byte nibble tables and
 *    looked up with byte shuffles: one bucket bit per high nibble when the
 *    set has at most 8 of them, else one bit per high nibble in two tables
 *    (16-bit: the two-table map over the low bytes, when every set unit is
 *    below 256, joined with a test that the high byte is 0);
 *  - other 16-bit sets: an 8 KiB bit map on the stack for sources of 256
 *    units or more, else a compare of each block with every set unit.
 * Blocks go forward (reverse: backward) in 64-byte steps and then single
 * blocks; the units left over are covered by one last block that overlaps
 * the blocks already tested, with those positions masked off, so every load
 * lies inside the source.
 */
#include "search/find_c.h"
#include "search/simd_bits.h"
#include "core/internal.h"

#include <cstdint>
#include <cstring>
#include <tmmintrin.h>

using namespace ownsimd;

// ---- Scalar twins: each position in order, each set unit in order -------

namespace {

template <typename T>
inline bool inSet(T u, const T* set, Qor32s setLen)
{
    for (Qor32s j = 0; j < setLen; ++j) {
        if (u == unitAt(set, j)) return true;
    }
    return false;
}

template <typename T>
Qor32s findAnyScalar(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    for (Qor32s i = 0; i < len; ++i) {
        if (inSet(unitAt(src, i), set, setLen)) return i;
    }
    return -1;
}

template <typename T>
Qor32s findRevAnyScalar(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    for (Qor32s i = len - 1; i >= 0; --i) {
        if (inSet(unitAt(src, i), set, setLen)) return i;
    }
    return -1;
}

} // namespace

Qor32s ownFindCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAnyScalar(src, len, set, setLen);
}
Qor32s ownFindRevCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findRevAnyScalar(src, len, set, setLen);
}
Qor32s ownFindCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAnyScalar(src, len, set, setLen);
}
Qor32s ownFindRevCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findRevAnyScalar(src, len, set, setLen);
}

// ---- Membership tests over one 16-byte block -----------------------------
//
// A test gives, for a block of U units (16 bytes), a mask with bit i set
// when unit i is in the set. Tests that work in 16-unit groups over two
// 8-unit vectors provide the same through Group16.

namespace {

// Bytes equal to one of K broadcast units.
template <int K>
struct BroadcastBytes {
    __m128i v[K];
    // The first setLen <= K units; the remaining lanes repeat the first unit.
    BroadcastBytes(const Qor8u* set, Qor32s setLen)
    {
        for (int j = 0; j < K; ++j) v[j] = _mm_set1_epi8(static_cast<char>(set[j < setLen ? j : 0]));
    }
    __m128i hits(__m128i x) const
    {
        __m128i h = _mm_cmpeq_epi8(x, v[0]);
        for (int j = 1; j < K; ++j) h = _mm_or_si128(h, _mm_cmpeq_epi8(x, v[j]));
        return h;
    }
    static unsigned mask(__m128i h) { return mask8(h); }
};

// 16 table bytes built in two 64-bit registers: building them byte by byte
// in memory would chain every update through a store and a reload.
struct Table16 {
    uint64_t low = 0, high = 0;  // bytes 0-7, bytes 8-15
    void orAt(unsigned i, uint64_t byte)
    {
        const uint64_t v = byte << (8 * (i & 7)), upper = 0 - static_cast<uint64_t>(i >> 3);
        low |= v & ~upper;
        high |= v & upper;
    }
    uint64_t at(unsigned i) const
    {
        const uint64_t upper = 0 - static_cast<uint64_t>(i >> 3);
        return (((low & ~upper) | (high & upper)) >> (8 * (i & 7))) & 0xFF;
    }
    __m128i vector() const { return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)); }
};

// A 256-bit membership map: lo[l] has bit h set when the byte h * 16 + l is
// in the set (h < 8), hi[l] the same for h - 8 (h >= 8).
struct NibbleBytes {
    __m128i lo, hi, bits, low3, top;
    // Over a byte set, or over a 16-bit set whose units are all below 256.
    template <typename T>
    NibbleBytes(const T* set, Qor32s setLen)
    {
        Table16 tlo, thi;
        for (Qor32s j = 0; j < setLen; ++j) {
            const Qor8u u = static_cast<Qor8u>(unitAt(set, j));
            (u < 0x80 ? tlo : thi).orAt(u & 15, 1u << ((u >> 4) & 7));
        }
        lo = tlo.vector();
        hi = thi.vector();
        bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        low3 = _mm_set1_epi8(7);
        top = _mm_set1_epi8(-128);
    }
    // Lane nonzero when the byte is in the set. A shuffle gives 0 in lanes
    // whose index byte has bit 7 set, so lo answers bytes below 0x80 and hi
    // (indexed with bit 7 flipped) the others.
    __m128i hits(__m128i x) const
    {
        const __m128i row = _mm_or_si128(_mm_shuffle_epi8(lo, x), _mm_shuffle_epi8(hi, _mm_xor_si128(x, top)));
        const __m128i bit = _mm_shuffle_epi8(bits, _mm_and_si128(_mm_srli_epi16(x, 4), low3));
        return _mm_and_si128(row, bit);
    }
    static unsigned mask(__m128i h) { return mask8(_mm_cmpeq_epi8(h, _mm_setzero_si128())) ^ 0xFFFFu; }
};

// The same map when the set's bytes have at most 8 distinct high nibbles:
// each such nibble owns one bit; lo[l] holds the bits of the nibbles h with
// h * 16 + l in the set and hi[h] the bit of h, so a byte is in the set
// exactly when lo[its low nibble] and hi[its high nibble] share a bit. With
// no set byte of 0x80 or more (Below80), nibble h simply owns bit h, and
// the low-nibble shuffle takes the byte as it is: the shuffle gives 0, "not
// in the set", for bytes of 0x80 or more.
template <bool Below80>
struct NibbleBuckets {
    __m128i lo, hi, low4;
    // nibbles: bit h set for every high nibble h in the set (at most 8).
    NibbleBuckets(const Qor8u* set, Qor32s setLen, unsigned nibbles)
    {
        Table16 tlo;
        low4 = _mm_set1_epi8(15);
        if (Below80) {
            for (Qor32s j = 0; j < setLen; ++j) tlo.orAt(set[j] & 15, 1u << (set[j] >> 4));
            lo = tlo.vector();
            hi = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
            return;
        }
        Table16 thi;
        unsigned bucket = 1;
        for (unsigned h = 0; h < 16; ++h) {
            if (nibbles & (1u << h)) {
                thi.orAt(h, bucket);
                bucket <<= 1;
            }
        }
        for (Qor32s j = 0; j < setLen; ++j) tlo.orAt(set[j] & 15, thi.at(set[j] >> 4));
        lo = tlo.vector();
        hi = thi.vector();
    }
    __m128i hits(__m128i x) const
    {
        const __m128i a = _mm_shuffle_epi8(lo, Below80 ? x : _mm_and_si128(x, low4));
        const __m128i b = _mm_shuffle_epi8(hi, _mm_and_si128(_mm_srli_epi16(x, 4), low4));
        return _mm_and_si128(a, b);
    }
    static unsigned mask(__m128i h) { return NibbleBytes::mask(h); }
};

// Below this many bytes, sets of up to 8 units are compared unit by unit.
constexpr Qor32s kShortSource = 256;

// A byte set of 4 units or more: buckets when its high nibbles allow.
template <class Scan>
Qor32s scanWithNibbles(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen, Scan scan)
{
    unsigned nibbles = 0;
    for (Qor32s j = 0; j < setLen; ++j) nibbles |= 1u << (set[j] >> 4);
    if ((nibbles & 0xFF00u) == 0) return scan(src, len, NibbleBuckets<true>(set, setLen, nibbles));
    int count = 0;
    for (unsigned b = nibbles; b != 0; b &= b - 1) ++count;
    if (count > 8) return scan(src, len, NibbleBytes(set, setLen));
    return scan(src, len, NibbleBuckets<false>(set, setLen, nibbles));
}

// ---- Block scans over bytes ------------------------------------------------

// First member at or after src, len >= 16.
template <class Test>
Qor32s scanForward(const Qor8u* src, Qor32s len, const Test& t)
{
    const Qor8u* p = src;
    const Qor8u* const end = src + len;
    while (end - p >= 64) {  // [p, p + 64) inside the source
        const __m128i a = t.hits(loadu(p)), b = t.hits(loadu(p + 16));
        const __m128i c = t.hits(loadu(p + 32)), d = t.hits(loadu(p + 48));
        if (Test::mask(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            const Qor32s at = static_cast<Qor32s>(p - src);
            if (const unsigned m = Test::mask(a)) return at + lowestBit(m);
            if (const unsigned m = Test::mask(b)) return at + 16 + lowestBit(m);
            if (const unsigned m = Test::mask(c)) return at + 32 + lowestBit(m);
            return at + 48 + lowestBit(Test::mask(d));
        }
        p += 64;
    }
    while (end - p >= 16) {
        if (const unsigned m = Test::mask(t.hits(loadu(p)))) return static_cast<Qor32s>(p - src) + lowestBit(m);
        p += 16;
    }
    if (p != end) {
        // The last 16 bytes of the source (len >= 16); those below p are done.
        const unsigned fresh = 0xFFFFu << (16 - (end - p));
        if (const unsigned m = Test::mask(t.hits(loadu(end - 16))) & fresh)
            return static_cast<Qor32s>(end - 16 - src) + lowestBit(m);
    }
    return -1;
}

// Last member below src + len, len >= 16.
template <class Test>
Qor32s scanBackward(const Qor8u* src, Qor32s len, const Test& t)
{
    const Qor8u* q = src + len;
    while (q - src >= 64) {  // [q - 64, q) inside the source
        const __m128i a = t.hits(loadu(q - 64)), b = t.hits(loadu(q - 48));
        const __m128i c = t.hits(loadu(q - 32)), d = t.hits(loadu(q - 16));
        if (Test::mask(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
            const Qor32s at = static_cast<Qor32s>(q - 64 - src);
            if (const unsigned m = Test::mask(d)) return at + 48 + highestBit(m);
            if (const unsigned m = Test::mask(c)) return at + 32 + highestBit(m);
            if (const unsigned m = Test::mask(b)) return at + 16 + highestBit(m);
            return at + highestBit(Test::mask(a));
        }
        q -= 64;
    }
    while (q - src >= 16) {
        q -= 16;
        if (const unsigned m = Test::mask(t.hits(loadu(q)))) return static_cast<Qor32s>(q - src) + highestBit(m);
    }
    if (q != src) {
        // The first 16 bytes of the source; those from q on are done.
        const unsigned fresh = (1u << (q - src)) - 1;
        if (const unsigned m = Test::mask(t.hits(loadu(src))) & fresh) return highestBit(m);
    }
    return -1;
}

} // namespace

Qor32s ownFindCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    if (setLen == 0 || len == 0) return -1;
    if (len < 16) return ownFindCAny_8u_scalar(src, len, set, setLen);
    switch (setLen) {
    case 1: return ownFindC_8u_sse2(src, len, set[0]);
    case 2: return scanForward(src, len, BroadcastBytes<2>(set, setLen));
    case 3: return scanForward(src, len, BroadcastBytes<3>(set, setLen));
    default:
        // Short sources: building the nibble tables would cost more than
        // the compares it saves.
        if (len < kShortSource && setLen <= 4) return scanForward(src, len, BroadcastBytes<4>(set, setLen));
        if (len < kShortSource && setLen <= 8) return scanForward(src, len, BroadcastBytes<8>(set, setLen));
        return scanWithNibbles(src, len, set, setLen, [](const Qor8u* s, Qor32s n, const auto& t) { return scanForward(s, n, t); });
    }
}

Qor32s ownFindRevCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    if (setLen == 0 || len == 0) return -1;
    if (len < 16) return ownFindRevCAny_8u_scalar(src, len, set, setLen);
    switch (setLen) {
    case 1: return ownFindRevC_8u_sse2(src, len, set[0]);
    case 2: return scanBackward(src, len, BroadcastBytes<2>(set, setLen));
    case 3: return scanBackward(src, len, BroadcastBytes<3>(set, setLen));
    default:
        // Short sources: building the nibble tables would cost more than
        // the compares it saves.
        if (len < kShortSource && setLen <= 4) return scanBackward(src, len, BroadcastBytes<4>(set, setLen));
        if (len < kShortSource && setLen <= 8) return scanBackward(src, len, BroadcastBytes<8>(set, setLen));
        return scanWithNibbles(src, len, set, setLen, [](const Qor8u* s, Qor32s n, const auto& t) { return scanBackward(s, n, t); });
    }
}

// ---- 16-bit sets ------------------------------------------------------------

namespace {

// Units equal to one of up to 8 broadcast units; 8 units per block.
struct BroadcastUnits {
    __m128i v[8];
    int count;
    BroadcastUnits(const Qor16u* set, Qor32s setLen) : count(static_cast<int>(setLen))
    {
        for (int j = 0; j < count; ++j) v[j] = _mm_set1_epi16(static_cast<short>(unitAt(set, j)));
    }
    // Bit i of the result: unit i of the 8-unit block at p is in the set.
    unsigned block(const Qor16u* p) const
    {
        const __m128i x = loadu(p);
        __m128i h = _mm_cmpeq_epi16(x, v[0]);
        for (int j = 1; j < count; ++j) h = _mm_or_si128(h, _mm_cmpeq_epi16(x, v[j]));
        return unitBits(h);
    }
    // One bit per unit of a 16-bit compare result (lanes 0 or all ones).
    static unsigned unitBits(__m128i h) { return mask8(_mm_packs_epi16(h, _mm_setzero_si128())); }
    static constexpr int kUnits = 8;
};

// Every set unit below 256: the byte map over the low bytes of 16 units,
// joined with "high byte is 0".
struct NibbleLowUnits {
    NibbleBytes bytes;
    __m128i lowByte;
    NibbleLowUnits(const Qor16u* set, Qor32s setLen) : bytes(set, setLen), lowByte(_mm_set1_epi16(0xFF)) {}
    unsigned block(const Qor16u* p) const
    {
        const __m128i a = loadu(p), b = loadu(p + 8);
        const __m128i lo = _mm_packus_epi16(_mm_and_si128(a, lowByte), _mm_and_si128(b, lowByte));
        const __m128i hi = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        const __m128i h = _mm_and_si128(bytes.hits(lo), _mm_cmpeq_epi8(hi, _mm_setzero_si128()));
        return NibbleBytes::mask(h);
    }
    static constexpr int kUnits = 16;
};

// Any other set, for short sources: each block against every set unit.
struct EveryUnit {
    const Qor16u* set;
    Qor32s setLen;
    unsigned block(const Qor16u* p) const
    {
        const __m128i x = loadu(p);
        __m128i h = _mm_setzero_si128();
        for (Qor32s j = 0; j < setLen; ++j) h = _mm_or_si128(h, _mm_cmpeq_epi16(x, _mm_set1_epi16(static_cast<short>(unitAt(set, j)))));
        return BroadcastUnits::unitBits(h);
    }
    static constexpr int kUnits = 8;
};

// First member, len >= Test::kUnits.
template <class Test>
Qor32s scanUnitsForward(const Qor16u* src, Qor32s len, const Test& t)
{
    constexpr int U = Test::kUnits;
    const Qor16u* p = src;
    const Qor16u* const end = src + len;
    while (end - p >= U) {  // [p, p + U) inside the source
        if (const unsigned m = t.block(p)) return static_cast<Qor32s>(p - src) + lowestBit(m);
        p += U;
    }
    if (p != end) {
        const unsigned fresh = ((1u << U) - 1) & (~0u << (U - (end - p)));
        if (const unsigned m = t.block(end - U) & fresh) return static_cast<Qor32s>(end - U - src) + lowestBit(m);
    }
    return -1;
}

// Last member, len >= Test::kUnits.
template <class Test>
Qor32s scanUnitsBackward(const Qor16u* src, Qor32s len, const Test& t)
{
    constexpr int U = Test::kUnits;
    const Qor16u* q = src + len;
    while (q - src >= U) {
        q -= U;
        if (const unsigned m = t.block(q)) return static_cast<Qor32s>(q - src) + highestBit(m);
    }
    if (q != src) {
        const unsigned fresh = (1u << (q - src)) - 1;
        if (const unsigned m = t.block(src) & fresh) return highestBit(m);
    }
    return -1;
}

// A bit per 16-bit value, built on the stack.
struct UnitMap {
    Qor32u words[65536 / 32];
    UnitMap(const Qor16u* set, Qor32s setLen)
    {
        std::memset(words, 0, sizeof words);
        for (Qor32s j = 0; j < setLen; ++j) {
            const Qor16u u = unitAt(set, j);
            words[u >> 5] |= 1u << (u & 31);
        }
    }
    bool has(Qor16u u) const { return (words[u >> 5] >> (u & 31)) & 1u; }
};

constexpr Qor32s kUnitMapFromLength = 256;

// True when every unit of the set is below 256.
bool lowBytesOnly(const Qor16u* set, Qor32s setLen)
{
    Qor16u all = 0;
    for (Qor32s j = 0; j < setLen; ++j) all |= unitAt(set, j);
    return all <= 0xFF;
}

template <bool Forward>
Qor32s findAny16(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    if (setLen == 0 || len == 0) return -1;
    if (len < 8) return Forward ? findAnyScalar(src, len, set, setLen) : findRevAnyScalar(src, len, set, setLen);
    if (setLen == 1) {
        const Qor16u u = unitAt(set, 0);
        return Forward ? ownFindC_16u_sse2(src, len, u) : ownFindRevC_16u_sse2(src, len, u);
    }
    if (setLen <= 8) {
        const BroadcastUnits t(set, setLen);
        return Forward ? scanUnitsForward(src, len, t) : scanUnitsBackward(src, len, t);
    }
    if (len >= 16 && lowBytesOnly(set, setLen)) {
        const NibbleLowUnits t(set, setLen);
        return Forward ? scanUnitsForward(src, len, t) : scanUnitsBackward(src, len, t);
    }
    if (len >= kUnitMapFromLength) {
        const UnitMap map(set, setLen);
        if (Forward) {
            for (Qor32s i = 0; i < len; ++i) {
                if (map.has(unitAt(src, i))) return i;
            }
        } else {
            for (Qor32s i = len - 1; i >= 0; --i) {
                if (map.has(unitAt(src, i))) return i;
            }
        }
        return -1;
    }
    const EveryUnit t{set, setLen};
    return Forward ? scanUnitsForward(src, len, t) : scanUnitsBackward(src, len, t);
}

} // namespace

Qor32s ownFindCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny16<true>(src, len, set, setLen);
}

Qor32s ownFindRevCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny16<false>(src, len, set, setLen);
}

// ---- Exported entry points ----------------------------------------------

namespace {

template <typename T, Qor32s (*Kernel)(const T*, Qor32s, const T*, Qor32s)>
QorStatus checkedAny(const T* src, Qor32s len, const T* set, Qor32s setLen, Qor32s* pIndex)
{
    if (src == nullptr || set == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0 || setLen < 0) return qorStsLength;
    *pIndex = Kernel(src, len, set, setLen);
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsFindCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor8u, ownFindCAny_8u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor16u, ownFindCAny_16u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor8u, ownFindRevCAny_8u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor16u, ownFindRevCAny_16u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}
