/*
 * trim_kernels.cpp - the scans of trimming: ownSkipC_8u/16u and
 * ownSkipRevC_8u/16u (one unit), ownTrimCAny_8u/16u (a set), each as an
 * SSE2/SSSE3 kernel beside its scalar twin.
 *
 * The vector scans test 16 bytes at a time for membership and stop at the
 * first block that holds a unit that is not trimmed. Loads are unaligned,
 * so a 16-bit string at an odd address is scanned at the same speed as at
 * an even one. A source shorter than one block is scanned unit by unit.
 *
 * How membership is tested depends on the set, for speed only; every way
 * gives the plain result "the unit equals some unit of the set":
 *  - sets of 1, 2 or up to 4 units (16-bit: also up to 8 and 16): one
 *    broadcast compare per set unit, the masks ORed; a set with fewer
 *    units than its tier repeats its first unit;
 *  - 8-bit sets of 5 units or more: the set as a 256-bit map held in two
 *    16-byte nibble tables, looked up with byte shuffles; sets of up to 24
 *    fold into the tables through one 16-bit word per low nibble, larger
 *    ones through a byte array of the 256 values;
 *  - 16-bit sets of more than 16 units: each source unit is compared with
 *    the set 8 units per load (the last load ends at the set's last unit),
 *    and once a scan has passed 32 trimmed units (at once for sets of 4096
 *    units or more) a 65,536-bit map of the set is built and used for the
 *    rest.
 * Sets are read unit by unit, or by loads that end inside the set: never
 * past its end.
 */
#include "edit/edit_kernels.h"
#include "edit/width.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstring>

namespace {

using qoredit::loadUnit;

template <typename T>
constexpr size_t kUnits = 16 / sizeof(T);

constexpr unsigned kAllLanes = 0xFFFF;

inline __m128i load16(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

template <typename T>
inline __m128i broadcast(T v)
{
    if constexpr (sizeof(T) == 1) return _mm_set1_epi8(static_cast<char>(v));
    else return _mm_set1_epi16(static_cast<short>(v));
}

template <typename T>
inline __m128i equalLanes(__m128i a, __m128i b)
{
    if constexpr (sizeof(T) == 1) return _mm_cmpeq_epi8(a, b);
    else return _mm_cmpeq_epi16(a, b);
}

inline unsigned lowestBit(unsigned x) { return static_cast<unsigned>(__builtin_ctz(x)); }
inline unsigned highestBit(unsigned x) { return 31u - static_cast<unsigned>(__builtin_clz(x)); }

// ---- matchers: mask(block) has a bit set for every byte of a trimmed unit;
// ---- member(unit) is the same test for one unit.

// K units, each broadcast into its own vector.
template <typename T, int K>
struct UnitMatcher {
    __m128i v[K];
    T units[K];

    // count units (1 to K, repeats allowed); the tier's remaining lanes
    // repeat the first, which changes nothing.
    UnitMatcher(const T* set, int count)
    {
        for (int k = 0; k < K; ++k) {
            units[k] = loadUnit(set + (k < count ? k : 0));
            v[k] = broadcast(units[k]);
        }
    }
    unsigned mask(__m128i x) const
    {
        __m128i m = equalLanes<T>(x, v[0]);
        for (int k = 1; k < K; ++k) m = _mm_or_si128(m, equalLanes<T>(x, v[k]));
        return static_cast<unsigned>(_mm_movemask_epi8(m));
    }
    bool member(T x) const
    {
        bool hit = false;
        for (int k = 0; k < K; ++k) hit |= x == units[k];
        return hit;
    }
};

// Set size above which the byte map is built through a byte array.
constexpr Qor32s kFoldAbove = 24;

// Any set of bytes as a 256-bit map: row[r][lo] has bit h set when the byte
// (r << 7) | (h << 4) | lo is in the set.
struct ByteMap {
    alignas(16) Qor8u row[2][16];

    ByteMap(const Qor8u* set, Qor32s setLen)
    {
        if (setLen <= kFoldAbove) {
            // One 16-bit word per low nibble, bit (x >> 4) for member x;
            // its low bytes form the table of bytes below 0x80, its high
            // bytes the other.
            alignas(16) Qor16u words[16] = {};
            for (Qor32s i = 0; i < setLen; ++i) {
                const unsigned x = set[i];
                words[x & 15] = static_cast<Qor16u>(words[x & 15] | (1u << (x >> 4)));
            }
            const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
            const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(words + 8));
            const __m128i lowBytes = _mm_set1_epi16(0x00FF);
            _mm_store_si128(reinterpret_cast<__m128i*>(row[0]),
                            _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes)));
            _mm_store_si128(reinterpret_cast<__m128i*>(row[1]), _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
            return;
        }
        // Larger sets: mark each member in a byte array first (plain stores,
        // no read-modify-write chains on the same few bytes), then fold its
        // 16 rows of 16 into the two bit tables.
        alignas(16) Qor8u present[256];
        __m128i zero = _mm_setzero_si128();
        asm("" : "+x"(zero));  // sixteen plain stores, not a call to memset
        for (int i = 0; i < 256; i += 16) _mm_store_si128(reinterpret_cast<__m128i*>(present + i), zero);
        for (Qor32s i = 0; i < setLen; ++i) present[set[i]] = 0xFF;
        __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
        for (int h = 0; h < 8; ++h) {
            const __m128i bit = _mm_set1_epi8(static_cast<char>(1u << h));
            low = _mm_or_si128(low, _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(present + 16 * h)), bit));
            high = _mm_or_si128(high, _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(present + 128 + 16 * h)), bit));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(row[0]), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(row[1]), high);
    }
    bool member(Qor8u x) const { return (row[x >> 7][x & 15] >> ((x >> 4) & 7)) & 1; }
};

struct NibbleMatcher {
    __m128i rowLow, rowHigh, bitOf, lowNibbles;
    ByteMap map;

    explicit NibbleMatcher(const ByteMap& m) : map(m)
    {
        rowLow = _mm_load_si128(reinterpret_cast<const __m128i*>(map.row[0]));
        rowHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(map.row[1]));
        bitOf = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        lowNibbles = _mm_set1_epi8(0x0F);
    }
    unsigned mask(__m128i x) const
    {
        // A shuffle gives 0 for an index with bit 7 set, so each table
        // answers only for its half of the byte values.
        const __m128i a = _mm_shuffle_epi8(rowLow, x);
        const __m128i b = _mm_shuffle_epi8(rowHigh, _mm_xor_si128(x, _mm_set1_epi8(-128)));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), lowNibbles);
        const __m128i bit = _mm_shuffle_epi8(bitOf, high);
        const __m128i hit = _mm_and_si128(_mm_or_si128(a, b), bit);
        return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(hit, _mm_setzero_si128()))) & kAllLanes;
    }
    bool member(Qor8u x) const { return map.member(x); }
};

// ---- the two scans over any block matcher

template <typename T, typename M>
size_t skipForward(const T* src, size_t n, const M& m)
{
    constexpr size_t U = kUnits<T>;
    if (n < U) {
        size_t i = 0;
        while (i < n && m.member(loadUnit(src + i))) ++i;
        return i;
    }
    size_t i = 0;
    for (; i + U <= n; i += U) {
        // i + U <= n: the load lies inside the source.
        const unsigned hits = m.mask(load16(src + i));
        if (hits != kAllLanes) return i + lowestBit(~hits) / sizeof(T);
    }
    if (i < n) {
        // The last block ends at the last unit (n >= U). Its units below i
        // are already known to be trimmed, so a miss lies at i or above.
        const unsigned hits = m.mask(load16(src + n - U));
        if (hits != kAllLanes) return n - U + lowestBit(~hits) / sizeof(T);
    }
    return n;
}

template <typename T, typename M>
size_t skipBackward(const T* src, size_t n, const M& m)
{
    constexpr size_t U = kUnits<T>;
    if (n < U) {
        size_t e = n;
        while (e > 0 && m.member(loadUnit(src + e - 1))) --e;
        return e;
    }
    size_t e = n;
    for (; e >= U; e -= U) {
        // e - U >= 0: the load lies inside the source.
        const unsigned hits = m.mask(load16(src + e - U));
        if (hits != kAllLanes) return e - U + highestBit(~hits & kAllLanes) / sizeof(T) + 1;
    }
    if (e > 0) {
        // The first block of the source (n >= U); its units at e and above
        // are already known to be trimmed.
        const unsigned hits = m.mask(load16(src));
        if (hits != kAllLanes) return highestBit(~hits & kAllLanes) / sizeof(T) + 1;
    }
    return 0;
}

// Both scans for one prepared matcher.
template <typename T, typename M>
void spanOf(const T* src, size_t n, const M& m, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    size_t b = 0, e = n;
    if (ends != ownTrimEnd) b = skipForward(src, n, m);
    if (b < n && ends != ownTrimStart) {
        // The unit at b is kept (or b is 0), so the backward scan stops at
        // b at the lowest for the both-ends form.
        e = b + skipBackward(src + b, n - b, m);
    }
    if (e <= b) {
        *start = 0;
        *len = 0;
        return;
    }
    *start = static_cast<Qor32s>(b);
    *len = static_cast<Qor32s>(e - b);
}

// ---- 16-bit sets of more than 16 units

class WideSet {
public:
    WideSet(const Qor16u* set, size_t setLen) : set_(set), len_(setLen) {}

    bool member(Qor16u x) const
    {
        if (map_ != nullptr) return (map_[x >> 3] >> (x & 7)) & 1;
        const __m128i v = _mm_set1_epi16(static_cast<short>(x));
        size_t j = 0;
        for (; j + 8 <= len_; j += 8) {
            // j + 8 <= setLen: inside the set.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(load16(set_ + j), v)) != 0) return true;
        }
        // The last load ends at the set's last unit (the set has more than 8).
        return j < len_ && _mm_movemask_epi8(_mm_cmpeq_epi16(load16(set_ + len_ - 8), v)) != 0;
    }
    // After this, member() is a map lookup.
    void buildMap(Qor8u* storage)
    {
        std::memset(storage, 0, 8192);
        for (size_t j = 0; j < len_; ++j) {
            const Qor16u x = loadUnit(set_ + j);
            storage[x >> 3] = static_cast<Qor8u>(storage[x >> 3] | (1u << (x & 7)));
        }
        map_ = storage;
    }
    bool hasMap() const { return map_ != nullptr; }

private:
    const Qor16u* set_;
    size_t len_;
    const Qor8u* map_ = nullptr;
};

// Trimmed units a scan passes before the map is worth its building, and the
// set size from which it is built before the scan.
constexpr size_t kWideMapAfter = 32;
constexpr Qor32s kWideMapAtOnce = 4096;

void spanWide(const Qor16u* src, size_t n, WideSet& set, Qor8u* mapStorage, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    size_t b = 0, e = n;
    if (ends != ownTrimEnd) {
        while (b < n) {
            if (b == kWideMapAfter && !set.hasMap()) set.buildMap(mapStorage);
            if (!set.member(loadUnit(src + b))) break;
            ++b;
        }
    }
    if (b < n && ends != ownTrimStart) {
        size_t passed = 0;
        while (e > b) {
            if (passed++ == kWideMapAfter && !set.hasMap()) set.buildMap(mapStorage);
            if (!set.member(loadUnit(src + e - 1))) break;
            --e;
        }
    }
    if (e <= b) {
        *start = 0;
        *len = 0;
        return;
    }
    *start = static_cast<Qor32s>(b);
    *len = static_cast<Qor32s>(e - b);
}

// ---- scalar twins: the plain rule

template <typename T>
bool inSet(T x, const T* set, Qor32s setLen)
{
    for (Qor32s j = 0; j < setLen; ++j) {
        if (loadUnit(set + j) == x) return true;
    }
    return false;
}

template <typename T>
void spanScalar(const T* src, Qor32s n, const T* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    Qor32s b = 0, e = n;
    if (ends != ownTrimEnd) {
        while (b < e && inSet(loadUnit(src + b), set, setLen)) ++b;
    }
    if (ends != ownTrimStart) {
        while (e > b && inSet(loadUnit(src + e - 1), set, setLen)) --e;
    }
    *start = e > b ? b : 0;
    *len = e - b;
}

template <typename T>
Qor32s skipScalar(const T* src, Qor32s n, T c)
{
    Qor32s i = 0;
    while (i < n && loadUnit(src + i) == c) ++i;
    return i;
}

template <typename T>
Qor32s skipRevScalar(const T* src, Qor32s n, T c)
{
    Qor32s e = n;
    while (e > 0 && loadUnit(src + e - 1) == c) --e;
    return e;
}

} // namespace

// ---- one unit

Qor32s ownSkipC_8u_scalar(const Qor8u* src, Qor32s n, Qor8u c) { return skipScalar(src, n, c); }
Qor32s ownSkipRevC_8u_scalar(const Qor8u* src, Qor32s n, Qor8u c) { return skipRevScalar(src, n, c); }
Qor32s ownSkipC_16u_scalar(const Qor16u* src, Qor32s n, Qor16u c) { return skipScalar(src, n, c); }
Qor32s ownSkipRevC_16u_scalar(const Qor16u* src, Qor32s n, Qor16u c) { return skipRevScalar(src, n, c); }

Qor32s ownSkipC_8u_sse2(const Qor8u* src, Qor32s n, Qor8u c)
{
    return static_cast<Qor32s>(skipForward(src, static_cast<size_t>(n), UnitMatcher<Qor8u, 1>(&c, 1)));
}

Qor32s ownSkipRevC_8u_sse2(const Qor8u* src, Qor32s n, Qor8u c)
{
    return static_cast<Qor32s>(skipBackward(src, static_cast<size_t>(n), UnitMatcher<Qor8u, 1>(&c, 1)));
}

Qor32s ownSkipC_16u_sse2(const Qor16u* src, Qor32s n, Qor16u c)
{
    return static_cast<Qor32s>(skipForward(src, static_cast<size_t>(n), UnitMatcher<Qor16u, 1>(&c, 1)));
}

Qor32s ownSkipRevC_16u_sse2(const Qor16u* src, Qor32s n, Qor16u c)
{
    return static_cast<Qor32s>(skipBackward(src, static_cast<size_t>(n), UnitMatcher<Qor16u, 1>(&c, 1)));
}

// ---- sets

void ownTrimCAny_8u_scalar(const Qor8u* src, Qor32s n, const Qor8u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    spanScalar(src, n, set, setLen, ends, start, len);
}

void ownTrimCAny_16u_scalar(const Qor16u* src, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    spanScalar(src, n, set, setLen, ends, start, len);
}

void ownTrimCAny_8u_sse2(const Qor8u* src, Qor32s n, const Qor8u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    const size_t count = static_cast<size_t>(n);
    if (setLen < 1) {
        *start = 0;
        *len = n;
        return;
    }
    const int k = static_cast<int>(setLen);
    if (setLen == 1) return spanOf(src, count, UnitMatcher<Qor8u, 1>(set, k), ends, start, len);
    if (setLen == 2) return spanOf(src, count, UnitMatcher<Qor8u, 2>(set, k), ends, start, len);
    if (setLen <= 4) return spanOf(src, count, UnitMatcher<Qor8u, 4>(set, k), ends, start, len);
    return spanOf(src, count, NibbleMatcher(ByteMap(set, setLen)), ends, start, len);
}

void ownTrimCAny_16u_sse2(const Qor16u* src, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len)
{
    const size_t count = static_cast<size_t>(n);
    if (setLen < 1) {
        *start = 0;
        *len = n;
        return;
    }
    if (setLen > 16) {
        WideSet wide(set, static_cast<size_t>(setLen));
        alignas(16) Qor8u mapStorage[8192];
        // A set this large costs as much to scan for one unit as the map
        // costs to build: the map from the start.
        if (setLen >= kWideMapAtOnce) wide.buildMap(mapStorage);
        return spanWide(src, count, wide, mapStorage, ends, start, len);
    }
    const int k = static_cast<int>(setLen);
    if (k == 1) return spanOf(src, count, UnitMatcher<Qor16u, 1>(set, k), ends, start, len);
    if (k == 2) return spanOf(src, count, UnitMatcher<Qor16u, 2>(set, k), ends, start, len);
    if (k <= 4) return spanOf(src, count, UnitMatcher<Qor16u, 4>(set, k), ends, start, len);
    if (k <= 8) return spanOf(src, count, UnitMatcher<Qor16u, 8>(set, k), ends, start, len);
    return spanOf(src, count, UnitMatcher<Qor16u, 16>(set, k), ends, start, len);
}
