/*
 * unit_set.h - a prepared set of 8-bit or 16-bit code units, for the
 * character-set searches and trimming.
 *
 *   const qorset::UnitSet<Qor8u> s(set, setLen, subjectLen);
 *   s.firstIn(src, len);     // smallest i with src[i] in the set, or -1
 *   s.lastNotIn(src, len);   // largest i with src[i] not in the set, or -1
 *
 * The set picks its representation once, when it is prepared, from its
 * units and the length of the subject it is about to scan (longer subjects
 * pay for dearer tables); every representation gives the plain answer
 * "the unit equals some unit of the set", so the choice changes the speed
 * only:
 *  - up to 4 units (8 for short subjects, 16-bit: 8, or 16 when trimming
 *    asks for it; in the default build, byte sets of 3 or 4 units only on
 *    subjects under 1 KiB): one broadcast compare per unit, a set with
 *    fewer units than its tier repeating its first unit;
 *  - in the AVX2 build, byte sets of 5 to 16 units on subjects under 128
 *    bytes (256 when the set has no zero byte): the units in one register,
 *    compared with each 16-byte block by the string-compare instruction (no
 *    table to build);
 *  - in the default build, byte sets of 9 to 16 units on subjects under
 *    128 bytes: one broadcast compare per unit;
 *  - other byte sets: a 256-bit map held in 16-byte nibble tables, looked
 *    up with byte shuffles: one bucket bit per high nibble when the set has
 *    at most 8 of them (and simply bit h for nibble h when no set byte is
 *    0x80 or more), else one bit per high nibble in two tables;
 *  - 16-bit sets whose units are all below 256: the byte map over the low
 *    bytes of two blocks narrowed into one, joined with "the high byte is 0";
 *  - other 16-bit sets: a 65,536-bit map for subjects of 256 units or more,
 *    else a compare of each block with every set unit.
 * The tables of a small set are built in registers or with one byte store
 * a unit, so a small set costs a few dozen instructions to prepare.
 *
 * Each representation answers has(u) for one unit and hits(p) for a block
 * of kUnits units at p: a mask with (1 << kShift) bits per unit, set for
 * the units in the set. The four scans share one routine: kUnits units at a
 * time (the first block alone, then four blocks a step), and one last block
 * that ends at the subject's end (starts at its start, going backward),
 * overlapping units already tested, which are masked off. Representations
 * that also give member(p), a vector whose lanes are not zero exactly for
 * members (memberOf(x) for a block already loaded), let the scans for
 * members take one mask per four blocks (in 16-byte vectors, byte blocks
 * read at aligned addresses). Every
 * load lies inside the subject; a
 * subject shorter than a block is tested unit by unit. The set is read unit
 * by unit, never past its end.
 *
 * A byte set that is prepared once and scanned many times (the first units
 * of a compiled pattern) is a PreparedByteSet: the representation a long
 * subject gets, kept as plain bytes that another object can hold at any
 * 4-byte boundary, made into the registers above at each scan:
 *
 *   qorset::PreparedByteSet p;
 *   p.prepare(words);                 // a 256-bit membership map
 *   p.firstIn(src, len);              // as UnitSet::firstIn
 *   qorset::firstPairIn(p, q, src, len);  // smallest i: src[i] in p, src[i + 1] in q
 */
#ifndef QORCH_SEARCH_UNIT_SET_H
#define QORCH_SEARCH_UNIT_SET_H

#include "qorch.h"
#include "core/simd.h"
#include "core/unaligned.h"
#include "search/find_unit.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qorset {

using namespace qorsimd;

constexpr Qor32u maskOfBits(int n) { return n >= 32 ? ~0u : (1u << n) - 1; }

// 16 table bytes held in two 64-bit words, for the one-unit test has().
struct Table16 {
    uint64_t low, high;  // bytes 0-7, bytes 8-15
    void clear() { low = high = 0; }
    void orAt(unsigned i, uint64_t byte)
    {
        const uint64_t v = byte << (8 * (i & 7)), upper = 0 - static_cast<uint64_t>(i >> 3);
        low |= v & ~upper;
        high |= v & upper;
    }
    unsigned at(unsigned i) const
    {
        const uint64_t upper = 0 - static_cast<uint64_t>(i >> 3);
        return static_cast<unsigned>((((low & ~upper) | (high & upper)) >> (8 * (i & 7))) & 0xFF);
    }
    __m128i vector() const { return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)); }
};

// ---- representations ---------------------------------------------------------

// The 32 table bytes at t (any address), the low table then the high one,
// as the two scalar tables of has() and the two vectors of the block test.
template <class S>
inline void loadTablePair(const Qor8u* t, Table16& tlo, Table16& thi, typename S::V& lo, typename S::V& hi)
{
    std::memcpy(&tlo.low, t, 8);
    std::memcpy(&tlo.high, t + 8, 8);
    std::memcpy(&thi.low, t + 16, 8);
    std::memcpy(&thi.high, t + 24, 8);
    lo = S::table(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    hi = S::table(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16)));
}

// The units of a byte set of 2 to 16 units in one register, by two loads
// that overlap inside the set (a unit repeated changes no set).
inline __m128i setRegister(const Qor8u* set, Qor32s setLen)
{
    if (setLen >= 8) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(set)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(set + setLen - 8)));
    }
    if (setLen >= 4) {
        Qor32u a, b;
        std::memcpy(&a, set, 4);
        std::memcpy(&b, set + setLen - 4, 4);
        return _mm_set_epi32(static_cast<int>(a), static_cast<int>(b), static_cast<int>(a), static_cast<int>(b));
    }
    Qor16u a, b;
    std::memcpy(&a, set, 2);
    std::memcpy(&b, set + setLen - 2, 2);
    return _mm_set1_epi32(static_cast<int>(static_cast<Qor32u>(a) | static_cast<Qor32u>(b) << 16));
}

// The nibble table of a set of bytes below 0x80 held in the first K lanes
// of a register (K = 4, 8 or 16; repeats allowed), built in registers: row
// l has bit h when the byte h * 16 + l is in the set. Unit j adds its bit
// to its row by one shuffle of a vector holding that bit in lane 0 only,
// with the index "lane XOR low nibble", which is 0 in the unit's row alone.
template <int K = 16>
inline __m128i nibbleRows80(__m128i u)
{
    static_assert(K == 4 || K == 8 || K == 16, "4, 8 or 16 units");
#if defined(__AVX2__)
    // Two units a step: units j in the low half and j + K / 2 in the high
    // one, the halves joined at the end.
    const __m256i low4 = _mm256_set1_epi8(15);
    const __m256i pow2 = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                          1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                          12, 13, 14, 15);
    const __m256i uu = _mm256_broadcastsi128_si256(u);
    const __m256i low = _mm256_and_si256(uu, low4);
    const __m256i bit = _mm256_shuffle_epi8(pow2, _mm256_and_si256(_mm256_srli_epi16(uu, 4), low4));
    __m256i rows = _mm256_setzero_si256();
    for (int j = 0; j < K / 2; ++j) {
        const char a = static_cast<char>(j), b = static_cast<char>(j + K / 2), z = -128;
        const __m256i units = _mm256_setr_epi8(a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, b, b, b, b, b, b, b, b, b, b, b, b, b, b,
                                               b, b);
        const __m256i first = _mm256_setr_epi8(a, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, b, z, z, z, z, z, z, z, z, z, z, z, z, z,
                                               z, z);
        const __m256i at = _mm256_xor_si256(lane, _mm256_shuffle_epi8(low, units));
        rows = _mm256_or_si256(rows, _mm256_shuffle_epi8(_mm256_shuffle_epi8(bit, first), at));
    }
    return _mm_or_si128(_mm256_castsi256_si128(rows), _mm256_extracti128_si256(rows, 1));
#else
    const __m128i low4 = _mm_set1_epi8(15);
    const __m128i pow2 = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i low = _mm_and_si128(u, low4);
    const __m128i bit = _mm_shuffle_epi8(pow2, _mm_and_si128(_mm_srli_epi16(u, 4), low4));
    __m128i rows = _mm_setzero_si128();
    for (int j = 0; j < K; ++j) {
        const __m128i at = _mm_xor_si128(lane, _mm_shuffle_epi8(low, _mm_set1_epi8(static_cast<char>(j))));
        const __m128i one = _mm_shuffle_epi8(bit, _mm_setr_epi8(static_cast<char>(j), -128, -128, -128, -128, -128, -128, -128,
                                                                -128, -128, -128, -128, -128, -128, -128, -128));
        rows = _mm_or_si128(rows, _mm_shuffle_epi8(one, at));
    }
    return rows;
#endif
}

// Units equal to one of K broadcast units.
template <typename T, int W, int K>
struct Broadcast {
    using S = Simd<W>;
    static constexpr Qor32s kUnits = W / static_cast<Qor32s>(sizeof(T));
    static constexpr int kShift = sizeof(T) == 2 ? 1 : 0;
    typename S::V v[K];
    T u[K];

    void init(const T* set, Qor32s setLen)
    {
        for (int k = 0; k < K; ++k) {
            u[k] = qorunit::loadUnit(set + (k < setLen ? k : 0));
            v[k] = splat<W>(u[k]);
        }
    }
    // Lanes not zero exactly for the members among the units of the block
    // x (at p).
    typename S::V memberOf(typename S::V x) const
    {
        typename S::V h = equal<W, T>(x, v[0]);
        for (int k = 1; k < K; ++k) h = S::bitOr(h, equal<W, T>(x, v[k]));
        return h;
    }
    typename S::V member(const T* p) const { return memberOf(S::loadu(p)); }
    Qor32u hits(const T* p) const { return S::mask(member(p)); }
    bool has(T x) const
    {
        bool hit = false;
        for (int k = 0; k < K; ++k) hit |= x == u[k];
        return hit;
    }
};

// A 256-bit map: lo[l] has bit h set when the byte h * 16 + l is in the set
// (h < 8), hi[l] the same for h - 8 (h >= 8). A shuffle gives 0 in lanes
// whose index byte has bit 7 set, so lo answers bytes below 0x80 and hi
// (indexed with bit 7 flipped) the others. Over bytes, or over the low bytes
// of 16-bit units (units of 256 and more are the caller's to rule out).
template <int W>
struct NibbleMap {
    using S = Simd<W>;
    using V = typename S::V;
    V lo, hi, bits, low3, top;
    Table16 tlo, thi;

    // The two tables as 32 plain bytes (lo, then hi): byte stores into a
    // local table (whose address the set cannot alias).
    template <typename U>
    static void tables(const U* set, Qor32s setLen, Qor8u* t)
    {
        std::memset(t, 0, 32);
        for (Qor32s j = 0; j < setLen; ++j) {
            const unsigned x = qorunit::loadUnit(set + j) & 0xFF;
            Qor8u& row = t[(x >> 7) * 16 + (x & 15)];
            row = static_cast<Qor8u>(row | (1u << ((x >> 4) & 7)));
        }
    }
    template <typename U>
    void init(const U* set, Qor32s setLen)
    {
        alignas(16) Qor8u t[32];
        tables(set, setLen, t);
        fromTables(t);
    }
    // The map from its tables at any address.
    void fromTables(const Qor8u* t)
    {
        loadTablePair<S>(t, tlo, thi, lo, hi);
        bits = S::table(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128));
        low3 = S::splat8(7);
        top = S::splat8(0x80);
    }
    // Lane all ones when its byte is in the set, else 0.
    V lanes(V x) const
    {
        const V row = S::bitOr(S::shuffle(lo, x), S::shuffle(hi, S::bitXor(x, top)));
        const V bit = S::shuffle(bits, S::bitAnd(S::template shiftRight16<4>(x), low3));
        return S::eq8(S::bitAnd(row, bit), bit);
    }
    bool hasByte(unsigned x) const { return ((x < 0x80 ? tlo : thi).at(x & 15) >> ((x >> 4) & 7)) & 1; }
};

template <int W>
struct Nibbles {
    using S = Simd<W>;
    static constexpr Qor32s kUnits = W;
    static constexpr int kShift = 0;
    NibbleMap<W> map;
    static void tables(const Qor8u* set, Qor32s setLen, Qor8u* t) { NibbleMap<W>::tables(set, setLen, t); }
    void init(const Qor8u* set, Qor32s setLen) { map.init(set, setLen); }
    void fromTables(const Qor8u* t) { map.fromTables(t); }
    typename S::V memberOf(typename S::V x) const { return map.lanes(x); }
    typename S::V member(const Qor8u* p) const { return memberOf(S::loadu(p)); }
    Qor32u hits(const Qor8u* p) const { return S::mask(member(p)); }
    bool has(Qor8u x) const { return map.hasByte(x); }
};

// The same map when the set's bytes have at most 8 distinct high nibbles:
// each such nibble owns one bit; lo[l] holds the bits of the nibbles h with
// h * 16 + l in the set and hi[h] the bit of h, so a byte is in the set
// exactly when lo[its low nibble] and hi[its high nibble] share a bit. With
// no set byte of 0x80 or more (Below80), nibble h simply owns bit h, and
// the low-nibble shuffle takes the byte as it is: the shuffle gives 0, "not
// in the set", for bytes of 0x80 or more.
template <int W, bool Below80>
struct Buckets {
    using S = Simd<W>;
    using V = typename S::V;
    static constexpr Qor32s kUnits = W;
    static constexpr int kShift = 0;
    V lo, hi, low4;
    Table16 tlo, thi;

    // The two tables as 32 plain bytes (lo, then hi). nibbles: bit h set
    // for every high nibble h in the set (at most 8; not looked at when
    // Below80).
    static void tables(const Qor8u* set, Qor32s setLen, unsigned nibbles, Qor8u* t)
    {
        if constexpr (Below80) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t), rows80(set, setLen));
            // Nibble h owns bit h.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 16), _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0));
            return;
        }
        std::memset(t, 0, 32);
        unsigned bucket = 1;
        for (unsigned h = 0; h < 16; ++h) {
            if (nibbles & (1u << h)) {
                t[16 + h] = static_cast<Qor8u>(bucket);
                bucket <<= 1;
            }
        }
        for (Qor32s j = 0; j < setLen; ++j) t[set[j] & 15] = static_cast<Qor8u>(t[set[j] & 15] | t[16 + (set[j] >> 4)]);
    }
    // Below80: the rows of the low-nibble table, bit h of row l for the
    // byte h * 16 + l.
    static __m128i rows80(const Qor8u* set, Qor32s setLen)
    {
        if (setLen <= 16) return nibbleRows80(setRegister(set, setLen));
        // One byte store a unit into a local table (whose address the set
        // cannot alias), then one load.
        alignas(16) Qor8u t[16] = {};
        for (Qor32s j = 0; j < setLen; ++j) t[set[j] & 15] = static_cast<Qor8u>(t[set[j] & 15] | (1u << (set[j] >> 4)));
        return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
    }
    void init(const Qor8u* set, Qor32s setLen, unsigned nibbles)
    {
        if constexpr (Below80) {
            // The rows stay in a register.
            initRows(rows80(set, setLen));
        } else {
            alignas(16) Qor8u t[32];
            tables(set, setLen, nibbles, t);
            fromTables(t);
        }
    }
    // The set from its tables at any address.
    void fromTables(const Qor8u* t)
    {
        low4 = S::splat8(15);
        loadTablePair<S>(t, tlo, thi, lo, hi);
    }
    // Below80: from the set's nibble table (nibbleRows80).
    void initRows(__m128i row)
    {
        static_assert(Below80, "rows of bit h for nibble h");
        low4 = S::splat8(15);
        alignas(16) Qor8u t[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), row);
        std::memcpy(&tlo.low, t, 8);
        std::memcpy(&tlo.high, t + 8, 8);
        thi.low = 0x8040201008040201ull;  // nibble h owns bit h
        thi.high = 0;
        lo = S::table(row);
        hi = S::table(thi.vector());
    }
    // Lanes not zero exactly for the members among the bytes of the block x
    // (at p).
    V member(const Qor8u* p) const { return memberOf(S::loadu(p)); }
    V memberOf(V x) const
    {
        const V a = S::shuffle(lo, Below80 ? x : S::bitAnd(x, low4));
        const V b = S::shuffle(hi, S::bitAnd(S::template shiftRight16<4>(x), low4));
        return S::bitAnd(a, b);
    }
    Qor32u hits(const Qor8u* p) const { return S::mask(S::eq8(member(p), S::zero())) ^ S::kFull; }
    bool has(Qor8u x) const
    {
        if (Below80 && x >= 0x80) return false;
        return (tlo.at(x & 15) & thi.at(x >> 4)) != 0;
    }
};

#if defined(__SSE4_2__)
// Up to 16 bytes held in one register and compared with every byte of a
// 16-byte block by the string-compare instruction (the AVX2 build): no
// table to build, so it pays on short subjects. The register is filled by
// two loads that overlap inside the set (repeating units changes nothing).
struct EqualAny {
    static constexpr Qor32s kUnits = 16;
    static constexpr int kShift = 0;
    __m128i units;

    void init(const Qor8u* set, Qor32s setLen) { units = setRegister(set, setLen); }
    Qor32u hits(const Qor8u* p) const
    {
        const __m128i m = _mm_cmpestrm(units, 16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 16,
                                       _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_BIT_MASK);
        return static_cast<Qor32u>(_mm_cvtsi128_si32(m)) & 0xFFFFu;
    }
    bool has(Qor8u x) const { return _mm_movemask_epi8(_mm_cmpeq_epi8(units, _mm_set1_epi8(static_cast<char>(x)))) != 0; }
};

// The same for a set without a zero byte, with the cheaper form of the
// instruction that ends each operand at its first zero byte: the set has
// none, and a block that holds one (the instruction reports it) is compared
// again with explicit lengths, since its bytes after the zero were not
// looked at.
struct EqualAnyNoZero {
    static constexpr Qor32s kUnits = 16;
    static constexpr int kShift = 0;
    static constexpr int kMode = _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_BIT_MASK;
    __m128i units;

    void init(const Qor8u* set, Qor32s setLen) { units = setRegister(set, setLen); }
    Qor32u hits(const Qor8u* p) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (__builtin_expect(_mm_cmpistrz(units, x, kMode), 0)) {
            return static_cast<Qor32u>(_mm_cvtsi128_si32(_mm_cmpestrm(units, 16, x, 16, kMode))) & 0xFFFFu;
        }
        return static_cast<Qor32u>(_mm_cvtsi128_si32(_mm_cmpistrm(units, x, kMode))) & 0xFFFFu;
    }
    bool has(Qor8u x) const { return _mm_movemask_epi8(_mm_cmpeq_epi8(units, _mm_set1_epi8(static_cast<char>(x)))) != 0; }
};
#endif

// 16-bit units all below 256: the byte map over the low bytes of two
// blocks, narrowed into one vector, joined with "the high byte is 0".
template <int W>
struct LowBytes {
    using S = Simd<W>;
    using V = typename S::V;
    static constexpr Qor32s kUnits = W;
    static constexpr int kShift = 0;
    NibbleMap<W> map;
    V lowByte;

    void init(const Qor16u* set, Qor32s setLen)
    {
        map.init(set, setLen);
        lowByte = S::splat16(0xFF);
    }
    Qor32u hits(const Qor16u* p) const
    {
        const V a = S::loadu(p), b = S::loadu(p + W / 2);
        const V lo = S::narrow16(S::bitAnd(a, lowByte), S::bitAnd(b, lowByte));
        const V hi = S::narrow16(S::template shiftRight16<8>(a), S::template shiftRight16<8>(b));
        return S::mask(S::bitAnd(map.lanes(lo), S::eq8(hi, S::zero())));
    }
    bool has(Qor16u x) const { return x < 256 && map.hasByte(x); }
};

// Any 16-bit set, for short subjects: each block against every set unit.
template <int W>
struct EveryUnit {
    using S = Simd<W>;
    static constexpr Qor32s kUnits = W / 2;
    static constexpr int kShift = 1;
    const Qor16u* set;
    Qor32s setLen;

    void init(const Qor16u* s, Qor32s n)
    {
        set = s;
        setLen = n;
    }
    Qor32u hits(const Qor16u* p) const
    {
        const typename S::V x = S::loadu(p);
        typename S::V h = S::zero();
        for (Qor32s j = 0; j < setLen; ++j) h = S::bitOr(h, S::eq16(x, S::splat16(qorunit::loadUnit(set + j))));
        return S::mask(h);
    }
    bool has(Qor16u x) const
    {
        for (Qor32s j = 0; j < setLen; ++j) {
            if (qorunit::loadUnit(set + j) == x) return true;
        }
        return false;
    }
};

// A bit for each 16-bit value.
struct Bitmap {
    static constexpr Qor32s kUnits = 16;
    static constexpr int kShift = 0;
    Qor32u words[65536 / 32];

    void init(const Qor16u* set, Qor32s setLen)
    {
        std::memset(words, 0, sizeof words);
        for (Qor32s j = 0; j < setLen; ++j) {
            const Qor16u u = qorunit::loadUnit(set + j);
            words[u >> 5] |= 1u << (u & 31);
        }
    }
    bool has(Qor16u x) const { return (words[x >> 5] >> (x & 31)) & 1u; }
    Qor32u hits(const Qor16u* p) const
    {
        Qor32u m = 0;
        for (int i = 0; i < kUnits; ++i) m |= static_cast<Qor32u>(has(qorunit::loadUnit(p + i))) << i;
        return m;
    }
};

// ---- the one scan ------------------------------------------------------------

// Representations that give, besides the mask, a vector whose lanes are
// not zero exactly for members: the scans for members join four blocks of
// it with OR and take one mask a step.
template <class M, typename T>
inline constexpr bool kMember = requires(const M& m, const T* p) { m.member(p); };

// The mask of such a vector, as hits() gives it.
template <class M>
inline Qor32u memberMask(typename M::S::V v)
{
    using S = typename M::S;
    return S::mask(S::eq8(v, S::zero())) ^ S::kFull;
}

// Whether a member scan reads its blocks after the first at addresses
// aligned to the vector width: for bytes in 16-byte vectors, which then go
// straight into the instruction that looks them up (an operand read from
// memory must be aligned there). 32-byte instructions take any address.
template <class S, typename T>
inline constexpr bool kAlignedBlocks = sizeof(T) == 1 && S::kBytes == 16;

// The block of a member scan at p.
template <class S, typename T>
inline typename S::V blockAt(const T* p)
{
    if constexpr (kAlignedBlocks<S, T>) return S::load(p);
    else return S::loadu(p);
}

// The unit test of one position: a representation that looks at more than
// the unit there (a pair of sets) answers hasAt(p); the others has(*p).
template <class M, typename T>
inline bool hasAt(const M& m, const T* p)
{
    if constexpr (requires { m.hasAt(p); }) return m.hasAt(p);
    else return m.has(qorunit::loadUnit(p));
}

// Forward: the smallest i whose unit is in the set (In) or not in it (not
// In); backward: the largest; or -1.
template <bool Forward, bool In, typename T, class M>
Qor32s scan(const T* src, Qor32s len, const M& m)
{
    constexpr Qor32s U = M::kUnits;
    constexpr int sh = M::kShift;
    constexpr Qor32u full = maskOfBits(U << sh);
    auto pick = [](Qor32u h) { return In ? h : ~h & full; };
    if (len < U) {
        if (Forward) {
            for (Qor32s i = 0; i < len; ++i) {
                if (hasAt(m, src + i) == In) return i;
            }
        } else {
            for (Qor32s i = len - 1; i >= 0; --i) {
                if (hasAt(m, src + i) == In) return i;
            }
        }
        return -1;
    }
    if (Forward) {
        // The first block alone, so that a unit found near the start costs
        // one block test.
        if (const Qor32u h = pick(m.hits(src))) return lowestBit(h) >> sh;
        Qor32s p = U;  // [0, p) tested
        if constexpr (In && kMember<M, T>) {
            // Four blocks joined before a mask is taken, read at aligned
            // addresses where kAlignedBlocks: the bytes from p down to
            // such an address hold no member.
            using S = typename M::S;
            if constexpr (kAlignedBlocks<S, T>) p -= static_cast<Qor32s>(addressOf(src) & (S::kBytes - 1));
            for (; len - p >= 4 * U; p += 4 * U) {
                const typename S::V a = m.memberOf(blockAt<S>(src + p)), b = m.memberOf(blockAt<S>(src + p + U));
                const typename S::V c = m.memberOf(blockAt<S>(src + p + 2 * U)), d = m.memberOf(blockAt<S>(src + p + 3 * U));
                if (S::mask(S::eq8(S::bitOr(S::bitOr(a, b), S::bitOr(c, d)), S::zero())) != S::kFull) {
                    if (const Qor32u h = memberMask<M>(a)) return p + (lowestBit(h) >> sh);
                    if (const Qor32u h = memberMask<M>(b)) return p + U + (lowestBit(h) >> sh);
                    if (const Qor32u h = memberMask<M>(c)) return p + 2 * U + (lowestBit(h) >> sh);
                    return p + 3 * U + (lowestBit(memberMask<M>(d)) >> sh);
                }
            }
        }
        while (len - p >= 4 * U) {
            const Qor32u a = pick(m.hits(src + p)), b = pick(m.hits(src + p + U));
            const Qor32u c = pick(m.hits(src + p + 2 * U)), d = pick(m.hits(src + p + 3 * U));
            if ((a | b | c | d) != 0) {
                if (a) return p + (lowestBit(a) >> sh);
                if (b) return p + U + (lowestBit(b) >> sh);
                if (c) return p + 2 * U + (lowestBit(c) >> sh);
                return p + 3 * U + (lowestBit(d) >> sh);
            }
            p += 4 * U;
        }
        while (len - p >= U) {
            if (const Qor32u h = pick(m.hits(src + p))) return p + (lowestBit(h) >> sh);
            p += U;
        }
        if (p != len) {
            // The last block ends at the subject's end; its units below p
            // were tested.
            const Qor32s base = len - U;
            const Qor32u fresh = full & ~maskOfBits((p - base) << sh);
            if (const Qor32u h = pick(m.hits(src + base)) & fresh) return base + (lowestBit(h) >> sh);
        }
        return -1;
    }
    // The last block alone, so that a unit found near the end costs one
    // block test.
    if (const Qor32u h = pick(m.hits(src + len - U))) return len - U + (highestBit(h) >> sh);
    Qor32s q = len - U;  // [q, len) tested
    if constexpr (In && kMember<M, T>) {
        using S = typename M::S;
        if constexpr (kAlignedBlocks<S, T>) q = len - static_cast<Qor32s>((addressOf(src) + static_cast<Qor32u>(len)) & (S::kBytes - 1));
        for (; q >= 4 * U; q -= 4 * U) {
            const Qor32s low = q - 4 * U;
            const typename S::V a = m.memberOf(blockAt<S>(src + low)), b = m.memberOf(blockAt<S>(src + low + U));
            const typename S::V c = m.memberOf(blockAt<S>(src + low + 2 * U)), d = m.memberOf(blockAt<S>(src + low + 3 * U));
            if (S::mask(S::eq8(S::bitOr(S::bitOr(a, b), S::bitOr(c, d)), S::zero())) != S::kFull) {
                if (const Qor32u h = memberMask<M>(d)) return low + 3 * U + (highestBit(h) >> sh);
                if (const Qor32u h = memberMask<M>(c)) return low + 2 * U + (highestBit(h) >> sh);
                if (const Qor32u h = memberMask<M>(b)) return low + U + (highestBit(h) >> sh);
                return low + (highestBit(memberMask<M>(a)) >> sh);
            }
        }
    }
    while (q >= 4 * U) {
        const Qor32s low = q - 4 * U;
        const Qor32u a = pick(m.hits(src + low)), b = pick(m.hits(src + low + U));
        const Qor32u c = pick(m.hits(src + low + 2 * U)), d = pick(m.hits(src + low + 3 * U));
        if ((a | b | c | d) != 0) {
            if (d) return low + 3 * U + (highestBit(d) >> sh);
            if (c) return low + 2 * U + (highestBit(c) >> sh);
            if (b) return low + U + (highestBit(b) >> sh);
            return low + (highestBit(a) >> sh);
        }
        q = low;
    }
    while (q >= U) {
        q -= U;
        if (const Qor32u h = pick(m.hits(src + q))) return q + (highestBit(h) >> sh);
    }
    if (q != 0) {
        // The first block starts at the subject's start; its units from q
        // on were tested.
        if (const Qor32u h = pick(m.hits(src)) & maskOfBits(q << sh)) return highestBit(h) >> sh;
    }
    return -1;
}

// ---- the prepared set ----------------------------------------------------------

// Below this many units of subject, sets of up to 8 bytes are compared unit
// by unit, and 16-bit sets of other kinds block by block with every unit.
constexpr Qor32s kShortSubject = 256;

// Below this many bytes of subject, the AVX2 build compares sets of up to
// 16 bytes with the string-compare instruction.
constexpr Qor32s kEqualAnyBelow = 128;
// The same for sets without a zero byte, whose form of the instruction is
// cheaper.
constexpr Qor32s kEqualAnyNoZeroBelow = 256;

// From this many bytes of subject, the default build looks up byte sets of
// 3 or 4 units in the nibble table, which then costs less than the four
// compares a block.
constexpr Qor32s kNibbles4From = 1024;

// Below this many bytes of subject, byte sets of 9 to 16 units are compared
// by broadcast when the string-compare instruction is not used.
constexpr Qor32s kBroadcast16Below = 128;

enum class Kind { Empty, B1, B2, B4, B8, B16, Buckets80, Buckets, Nibbles, LowBytes, EveryUnit, Bitmap, EqualAny, EqualAnyNoZero };

// The representation of a byte set of setLen units (repeats allowed) on a
// long subject: Empty, B1, B2 or B4 for up to 4 units (3 or 4 units take
// the tables under tablesForFour), else one of the nibble-table forms;
// nibbles gets bit h for each high nibble h in the set (what the Buckets
// tables need).
inline Kind longSubjectKind(const Qor8u* set, Qor32s setLen, unsigned& nibbles, bool tablesForFour = false)
{
    nibbles = 0;
    if (setLen <= 0) return Kind::Empty;
    if (setLen == 1) return Kind::B1;
    if (setLen == 2) return Kind::B2;
    if (setLen <= 4 && !tablesForFour) return Kind::B4;
    unsigned all = 0;
    for (Qor32s j = 0; j < setLen; ++j) all |= set[j];
    if (all < 0x80) return Kind::Buckets80;
    for (Qor32s j = 0; j < setLen; ++j) nibbles |= 1u << (set[j] >> 4);
    // Count the high nibbles in the set (at most 16 bits).
    unsigned count = nibbles - ((nibbles >> 1) & 0x5555u);
    count = (count & 0x3333u) + ((count >> 2) & 0x3333u);
    count = (count + (count >> 4)) & 0x0F0Fu;
    count = (count + (count >> 8)) & 0x1Fu;
    if ((nibbles & 0xFF00u) == 0) return Kind::Buckets80;
    if (count <= 8) return Kind::Buckets;
    return Kind::Nibbles;
}

template <typename T, int W = kSimdWidth>
class UnitSet;

template <int W>
class UnitSet<Qor8u, W> {
public:
    // wide16: ignored for bytes (16-bit sets take up to 16 broadcast units
    // with it).
    UnitSet(const Qor8u* set, Qor32s setLen, Qor32s subjectLen, bool = false)
    {
        if (setLen > 4) {
            // The short-subject forms, whose set-up costs less than tables.
#if defined(__SSE4_2__)
            if (setLen <= 16 && subjectLen < kEqualAnyNoZeroBelow && hasEqualAny() &&
                (subjectLen < kEqualAnyBelow || !hasZero(set, setLen))) {
                if (hasZero(set, setLen)) {
                    kind_ = Kind::EqualAny;
                    r_.any.init(set, setLen);
                } else {
                    kind_ = Kind::EqualAnyNoZero;
                    r_.anyNz.init(set, setLen);
                }
                return;
            }
#endif
            if (setLen <= 8 && subjectLen < kShortSubject) {
                // Building the nibble tables would cost more than the
                // compares it saves.
                kind_ = Kind::B8;
                r_.b8.init(set, setLen);
                return;
            }
            if (setLen <= 16 && subjectLen < kBroadcast16Below) {
                kind_ = Kind::B16;
                r_.b16.init(set, setLen);
                return;
            }
        }
        unsigned nibbles = 0;
        kind_ = longSubjectKind(set, setLen, nibbles, W == 16 && subjectLen >= kNibbles4From);
        switch (kind_) {
        case Kind::Empty: break;
        case Kind::B1: r_.b1.init(set, setLen); break;
        case Kind::B2: r_.b2.init(set, setLen); break;
        case Kind::B4: r_.b4.init(set, setLen); break;
        case Kind::Buckets80: r_.k80.init(set, setLen, nibbles); break;
        case Kind::Buckets: r_.k.init(set, setLen, nibbles); break;
        default: r_.n.init(set, setLen); break;
        }
    }
    Kind kind() const { return kind_; }

    template <class F>
    auto visit(F&& f) const
    {
        switch (kind_) {
        case Kind::B1: return f(r_.b1);
        case Kind::B2: return f(r_.b2);
        case Kind::B4: return f(r_.b4);
        case Kind::B8: return f(r_.b8);
        case Kind::Buckets80: return f(r_.k80);
        case Kind::Buckets: return f(r_.k);
#if defined(__SSE4_2__)
        case Kind::EqualAny: return f(r_.any);
        case Kind::EqualAnyNoZero: return f(r_.anyNz);
#endif
        case Kind::B16: return f(r_.b16);
        default: return f(r_.n);
        }
    }
    bool has(Qor8u u) const
    {
        return kind_ != Kind::Empty && visit([u](const auto& m) { return m.has(u); });
    }
    // The members among the W bytes at p, one mask bit per byte.
    Qor32u hits(const Qor8u* p) const
    {
        if (kind_ == Kind::Empty) return 0;
        return visit([p](const auto& m) {
            // Representations of narrower blocks answer in pieces.
            constexpr Qor32s U = std::remove_reference_t<decltype(m)>::kUnits;
            Qor32u bits = 0;
            for (Qor32s i = 0; i < W; i += U) bits |= m.hits(p + i) << i;
            return bits;
        });
    }

    Qor32s firstIn(const Qor8u* s, Qor32s n) const { return run<true, true>(s, n); }
    Qor32s lastIn(const Qor8u* s, Qor32s n) const { return run<false, true>(s, n); }
    Qor32s firstNotIn(const Qor8u* s, Qor32s n) const { return run<true, false>(s, n); }
    Qor32s lastNotIn(const Qor8u* s, Qor32s n) const { return run<false, false>(s, n); }

private:
    template <bool Forward, bool In>
    Qor32s run(const Qor8u* s, Qor32s n) const
    {
        if (kind_ == Kind::Empty) return In || n == 0 ? -1 : (Forward ? 0 : n - 1);
        return visit([s, n](const auto& m) { return scan<Forward, In>(s, n, m); });
    }

    Kind kind_;
    union {
        Broadcast<Qor8u, W, 1> b1;
        Broadcast<Qor8u, W, 2> b2;
        Broadcast<Qor8u, W, 4> b4;
        Broadcast<Qor8u, W, 8> b8;
        Broadcast<Qor8u, W, 16> b16;
        Buckets<W, true> k80;
        Buckets<W, false> k;
        Nibbles<W> n;
#if defined(__SSE4_2__)
        EqualAny any;
        EqualAnyNoZero anyNz;
#endif
    } r_;

    static bool hasZero(const Qor8u* set, Qor32s setLen)
    {
        bool zero = false;
        for (Qor32s j = 0; j < setLen; ++j) zero |= set[j] == 0;
        return zero;
    }
    // The string-compare instruction: in the AVX2 build (32-byte vectors).
    static constexpr bool hasEqualAny()
    {
#if defined(__SSE4_2__)
        return W == 32;
#else
        return false;
#endif
    }
};

template <int W>
class UnitSet<Qor16u, W> {
public:
    // wide16: up to 16 units are compared by broadcast (trimming, whose
    // scans usually stop after a few blocks).
    UnitSet(const Qor16u* set, Qor32s setLen, Qor32s subjectLen, bool wide16 = false)
    {
        if (setLen <= 0) {
            kind_ = Kind::Empty;
        } else if (setLen == 1) {
            kind_ = Kind::B1;
            r_.b1.init(set, setLen);
        } else if (setLen == 2) {
            kind_ = Kind::B2;
            r_.b2.init(set, setLen);
        } else if (setLen <= 4) {
            kind_ = Kind::B4;
            r_.b4.init(set, setLen);
        } else if (setLen <= 8) {
            kind_ = Kind::B8;
            r_.b8.init(set, setLen);
        } else if (setLen <= 16 && wide16) {
            kind_ = Kind::B16;
            r_.b16.init(set, setLen);
        } else if (lowBytesOnly(set, setLen)) {
            kind_ = Kind::LowBytes;
            r_.low.init(set, setLen);
        } else if (subjectLen >= kShortSubject) {
            kind_ = Kind::Bitmap;
            r_.map.init(set, setLen);
        } else {
            kind_ = Kind::EveryUnit;
            r_.every.init(set, setLen);
        }
    }
    Kind kind() const { return kind_; }

    template <class F>
    auto visit(F&& f) const
    {
        switch (kind_) {
        case Kind::B1: return f(r_.b1);
        case Kind::B2: return f(r_.b2);
        case Kind::B4: return f(r_.b4);
        case Kind::B8: return f(r_.b8);
        case Kind::B16: return f(r_.b16);
        case Kind::LowBytes: return f(r_.low);
        case Kind::Bitmap: return f(r_.map);
        default: return f(r_.every);
        }
    }
    bool has(Qor16u u) const
    {
        return kind_ != Kind::Empty && visit([u](const auto& m) { return m.has(u); });
    }
    // The members among the W / 2 units at p, two mask bits per unit.
    Qor32u hits(const Qor16u* p) const
    {
        Qor32u m = 0;
        for (int i = 0; i < W / 2; ++i) m |= (has(qorunit::loadUnit(p + i)) ? 3u : 0u) << (2 * i);
        return m;
    }

    Qor32s firstIn(const Qor16u* s, Qor32s n) const { return run<true, true>(s, n); }
    Qor32s lastIn(const Qor16u* s, Qor32s n) const { return run<false, true>(s, n); }
    Qor32s firstNotIn(const Qor16u* s, Qor32s n) const { return run<true, false>(s, n); }
    Qor32s lastNotIn(const Qor16u* s, Qor32s n) const { return run<false, false>(s, n); }

private:
    static bool lowBytesOnly(const Qor16u* set, Qor32s setLen)
    {
        Qor16u all = 0;
        for (Qor32s j = 0; j < setLen; ++j) all = static_cast<Qor16u>(all | qorunit::loadUnit(set + j));
        return all <= 0xFF;
    }
    template <bool Forward, bool In>
    Qor32s run(const Qor16u* s, Qor32s n) const
    {
        if (kind_ == Kind::Empty) return In || n == 0 ? -1 : (Forward ? 0 : n - 1);
        return visit([s, n](const auto& m) { return scan<Forward, In>(s, n, m); });
    }

    Kind kind_;
    union {
        Broadcast<Qor16u, W, 1> b1;
        Broadcast<Qor16u, W, 2> b2;
        Broadcast<Qor16u, W, 4> b4;
        Broadcast<Qor16u, W, 8> b8;
        Broadcast<Qor16u, W, 16> b16;
        LowBytes<W> low;
        EveryUnit<W> every;
        Bitmap map;
    } r_;
};

// ---- the prepared byte set ------------------------------------------------------

// A byte set prepared once, from a 256-bit membership map, for scans of long
// subjects, and kept as plain bytes: no pointers and no member wider than 4
// bytes, so that it can be copied and kept inside another object at any
// 4-byte boundary. It holds the representation a UnitSet picks for a long
// subject (broadcast units for up to 4 bytes, else nibble tables), which
// does not depend on the vector width; each scan makes that representation
// from the stored bytes (unaligned loads) and runs the one scan at the width
// asked for. A subject shorter than a block is tested against the map unit
// by unit.
struct PreparedByteSet {
    Qor8u kind;        // a Kind: Empty, B1, B2, B4, Buckets80, Buckets or Nibbles
    Qor8u unitCount;   // (broadcast kinds) the bytes of the set in units
    Qor16u members;    // how many bytes the set holds, 0 to 256
    Qor8u units[4];    // (broadcast kinds) the set's bytes, the first repeated
    Qor8u tables[32];  // (table kinds) the lo table, then the hi table
    Qor32u map[8];     // byte b is in the set when bit b & 31 of map[b >> 5] is

    // Every byte of the object is written, so equal sets give equal bytes.
    void prepare(const Qor32u words[8])
    {
        std::memset(this, 0, sizeof *this);
        Qor8u set[256];
        Qor32s n = 0;
        for (unsigned b = 0; b < 256; ++b) {
            map[b >> 5] = words[b >> 5];
            if ((words[b >> 5] >> (b & 31)) & 1u) set[n++] = static_cast<Qor8u>(b);
        }
        members = static_cast<Qor16u>(n);
        unsigned nibbles = 0;
        const Kind k = longSubjectKind(set, n, nibbles);
        kind = static_cast<Qor8u>(k);
        switch (k) {
        case Kind::B1:
        case Kind::B2:
        case Kind::B4:
            unitCount = static_cast<Qor8u>(n);
            for (Qor32s j = 0; j < 4; ++j) units[j] = set[j < n ? j : 0];
            break;
        case Kind::Buckets80: Buckets<16, true>::tables(set, n, nibbles, tables); break;
        case Kind::Buckets: Buckets<16, false>::tables(set, n, nibbles, tables); break;
        case Kind::Nibbles: NibbleMap<16>::tables(set, n, tables); break;
        default: break;
        }
    }
    bool has(Qor8u b) const { return (map[b >> 5] >> (b & 31)) & 1u; }
    Qor32s count() const { return members; }

    template <int W = kSimdWidth>
    Qor32s firstIn(const Qor8u* s, Qor32s n) const { return run<W, true, true>(s, n); }
    template <int W = kSimdWidth>
    Qor32s lastIn(const Qor8u* s, Qor32s n) const { return run<W, false, true>(s, n); }
    template <int W = kSimdWidth>
    Qor32s firstNotIn(const Qor8u* s, Qor32s n) const { return run<W, true, false>(s, n); }
    template <int W = kSimdWidth>
    Qor32s lastNotIn(const Qor8u* s, Qor32s n) const { return run<W, false, false>(s, n); }

    // Calls f with the representation made at width W (not for Empty).
    template <int W, class F>
    auto visit(F&& f) const
    {
        switch (static_cast<Kind>(kind)) {
        case Kind::B1: return f(made<Broadcast<Qor8u, W, 1>>());
        case Kind::B2: return f(made<Broadcast<Qor8u, W, 2>>());
        case Kind::B4: return f(made<Broadcast<Qor8u, W, 4>>());
        case Kind::Buckets80: return f(made<Buckets<W, true>>());
        case Kind::Buckets: return f(made<Buckets<W, false>>());
        default: return f(made<Nibbles<W>>());
        }
    }

private:
    template <class M>
    M made() const
    {
        M m;
        if constexpr (requires { m.fromTables(tables); }) m.fromTables(tables);
        else m.init(units, unitCount);
        return m;
    }
    template <int W, bool Forward, bool In>
    Qor32s run(const Qor8u* s, Qor32s n) const
    {
        if (n < W) {
            for (Qor32s k = 0; k < n; ++k) {
                const Qor32s i = Forward ? k : n - 1 - k;
                if (has(s[i]) == In) return i;
            }
            return -1;
        }
        if (static_cast<Kind>(kind) == Kind::Empty) return In ? -1 : (Forward ? 0 : n - 1);
        // One byte: the single-unit search, which tests four blocks with
        // one mask.
        if (In && static_cast<Kind>(kind) == Kind::B1) return ownfindunit::find<Forward, Qor8u, W>(s, n, units[0]);
        return visit<W>([s, n](const auto& m) { return scan<Forward, In>(s, n, m); });
    }
};

static_assert(std::is_trivially_copyable_v<PreparedByteSet> && alignof(PreparedByteSet) <= 4,
              "a prepared set is plain bytes that may lie at any 4-byte boundary");

// Positions whose unit is in a and whose next unit is in b: the block test
// is the two sets' block tests, the second one unit further on.
template <class A, class B>
struct PairOf {
    static constexpr Qor32s kUnits = A::kUnits;
    static constexpr int kShift = 0;
    const A& a;
    const B& b;
    Qor32u hits(const Qor8u* p) const { return a.hits(p) & b.hits(p + 1); }
    bool hasAt(const Qor8u* p) const { return a.has(p[0]) && b.has(p[1]); }
};

// The smallest i with i + 1 < n, s[i] in a and s[i + 1] in b, or -1. The
// scan runs over the n - 1 positions that have a unit after them, so its
// last block ends at the subject's end.
template <int W = kSimdWidth>
Qor32s firstPairIn(const PreparedByteSet& a, const PreparedByteSet& b, const Qor8u* s, Qor32s n)
{
    const Qor32s starts = n - 1;
    if (starts < W) {
        for (Qor32s i = 0; i < starts; ++i) {
            if (a.has(s[i]) && b.has(s[i + 1])) return i;
        }
        return -1;
    }
    if (static_cast<Kind>(a.kind) == Kind::Empty || static_cast<Kind>(b.kind) == Kind::Empty) return -1;
    return a.visit<W>([&](const auto& ma) {
        return b.template visit<W>([&](const auto& mb) {
            const PairOf<std::remove_cvref_t<decltype(ma)>, std::remove_cvref_t<decltype(mb)>> m{ma, mb};
            return scan<true, true>(s, starts, m);
        });
    });
}

} // namespace qorset

#endif /* QORCH_SEARCH_UNIT_SET_H */
