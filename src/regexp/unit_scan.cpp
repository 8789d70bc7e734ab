/*
 * unit_scan.cpp - the vector scans of the search (entry points in
 * unit_scan.h): SSE2 and SSSE3, each beside its scalar form.
 *
 * The unit-set scan splits each unit into its low and high half: the low
 * half selects a row of eight bits from one of two 16-entry tables (one
 * for units below 0x80, one for the rest), and the high half selects the
 * bit. The literal-set scan uses the same split with one bit per literal.
 * Every wide read is of 16 units that lie inside the caller's range; the
 * last few positions are done by the scalar form.
 */
#include "regexp/unit_scan.h"

#include "regexp/char_tests.h"

#include <cstring>
#include <tmmintrin.h>

int ReUnitSet::count() const
{
    int n = 0;
    for (Qor32u x : w)
        n += __builtin_popcount(x);
    return n;
}

void ReUnitScanner::prepare(const ReUnitSet& s)
{
    set = s;
    single = -1;
    for (int i = 0; i < 16; ++i)
        lowRows[i] = highRows[i] = 0;
    for (Qor32u b = 0; b < 256; ++b) {
        if (!s.has(b))
            continue;
        if (b < 128)
            lowRows[b & 15] |= static_cast<Qor8u>(1u << (b >> 4));
        else
            highRows[b & 15] |= static_cast<Qor8u>(1u << ((b >> 4) - 8));
    }
    if (s.count() == 1) {
        Qor32u b = 0;
        while (!s.has(b))
            ++b;
        single = static_cast<Qor32s>(b);
    }
}

namespace {

inline __m128i load16(const Qor8u* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

/* The lanes of v whose unit is in the set of sc, as a 16-bit mask. */
inline unsigned setLanes(__m128i v, __m128i lowT, __m128i highT)
{
    const __m128i bitT = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i nib = _mm_set1_epi8(0x0F);
    const __m128i lo = _mm_and_si128(v, nib);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nib);
    const __m128i isLow = _mm_cmpgt_epi8(_mm_set1_epi8(8), hi);  /* FF where hi < 8 */
    const __m128i row = _mm_or_si128(_mm_and_si128(isLow, _mm_shuffle_epi8(lowT, lo)),
                                     _mm_andnot_si128(isLow, _mm_shuffle_epi8(highT, lo)));
    const __m128i hit = _mm_cmpeq_epi8(_mm_and_si128(row, _mm_shuffle_epi8(bitT, hi)), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_movemask_epi8(hit)) ^ 0xFFFFu;
}

inline Qor8u lowerUnit(Qor8u u) { return (Qor32u{u} - 'A' < 26u) ? static_cast<Qor8u>(u | 0x20) : u; }

} // namespace

Qor32s reScanUnitSet_scalar(const Qor8u* src, Qor32s len, const ReUnitSet& set)
{
    for (Qor32s i = 0; i < len; ++i)
        if (set.has(src[i]))
            return i;
    return -1;
}

Qor32s reScanUnitSet_ssse3(const Qor8u* src, Qor32s len, const ReUnitScanner& sc)
{
    const __m128i lowT = load16(sc.lowRows);
    const __m128i highT = load16(sc.highRows);
    Qor32s i = 0;
    for (; i + 16 <= len; i += 16) {
        /* Safe: the 16 units src[i .. i+15] lie inside src[0 .. len). */
        const unsigned mask = setLanes(load16(src + i), lowT, highT);
        if (mask)
            return i + __builtin_ctz(mask);
    }
    const Qor32s tail = reScanUnitSet_scalar(src + i, len - i, sc.set);
    return tail < 0 ? -1 : i + tail;
}

Qor32s reScanUnitSet(const Qor8u* src, Qor32s len, const ReUnitScanner& sc)
{
    if (sc.single >= 0) {
        Qor32s idx = -1;
        qorsFindC_8u(src, len, static_cast<Qor8u>(sc.single), &idx);
        return idx;
    }
    return reScanUnitSet_ssse3(src, len, sc);
}

Qor32s reScanUnitPair_scalar(const Qor8u* src, Qor32s len, const ReUnitSet& a, const ReUnitSet& b)
{
    for (Qor32s i = 0; i + 1 < len; ++i)
        if (a.has(src[i]) && b.has(src[i + 1]))
            return i;
    return -1;
}

Qor32s reScanUnitPair(const Qor8u* src, Qor32s len, const ReUnitScanner& a, const ReUnitScanner& b)
{
    const __m128i aLow = load16(a.lowRows), aHigh = load16(a.highRows);
    const __m128i bLow = load16(b.lowRows), bHigh = load16(b.highRows);
    Qor32s i = 0;
    for (; i + 17 <= len; i += 16) {
        /* Safe: src[i .. i+16] lie inside src[0 .. len). */
        const unsigned m = setLanes(load16(src + i), aLow, aHigh) & setLanes(load16(src + i + 1), bLow, bHigh);
        if (m)
            return i + __builtin_ctz(m);
    }
    const Qor32s tail = reScanUnitPair_scalar(src + i, len - i, a.set, b.set);
    return tail < 0 ? -1 : i + tail;
}

void ReLiteralSet::clear() { std::memset(this, 0, sizeof *this); }

bool ReLiteralSet::add(const Qor8u* lit, Qor32s n, bool foldCase)
{
    if (n < 1 || count >= kMaxLiterals)
        return false;
    if (n > kMaxLiteralLen)
        n = kMaxLiteralLen;
    if (foldCase && !fold) {
        /* Folding applies to the whole set: the literals so far too. */
        fold = 1;
        for (Qor32s k = 0; k < count; ++k)
            for (Qor32s j = 0; j < len[k]; ++j)
                bytes[k][j] = lowerUnit(bytes[k][j]);
    }
    for (Qor32s j = 0; j < n; ++j)
        bytes[count][j] = fold ? lowerUnit(lit[j]) : lit[j];
    len[count] = static_cast<Qor8u>(n);
    ++count;
    return true;
}

void ReLiteralSet::prepare()
{
    shortest = kMaxLiteralLen;
    for (Qor32s k = 0; k < count; ++k)
        if (len[k] < shortest)
            shortest = len[k];
    probes = shortest < kMaxProbes ? shortest : kMaxProbes;
    std::memset(lowNib, 0, sizeof lowNib);
    std::memset(highNib, 0, sizeof highNib);
    for (Qor32s k = 0; k < count; ++k)
        for (Qor32s j = 0; j < probes; ++j) {
            const Qor8u bit = static_cast<Qor8u>(1u << k);
            const Qor8u u = bytes[k][j];
            lowNib[j][u & 15] |= bit;
            highNib[j][u >> 4] |= bit;
            if (fold && Qor32u{u} - 'a' < 26u) {
                const Qor8u v = static_cast<Qor8u>(u ^ 0x20);
                lowNib[j][v & 15] |= bit;
                highNib[j][v >> 4] |= bit;
            }
        }
}

bool ReLiteralSet::matchesAt(const Qor8u* src, Qor32s avail) const
{
    for (Qor32s k = 0; k < count; ++k) {
        const Qor32s n = len[k];
        if (n > avail)
            continue;
        Qor32s j = 0;
        if (fold)
            while (j < n && lowerUnit(src[j]) == bytes[k][j])
                ++j;
        else
            while (j < n && src[j] == bytes[k][j])
                ++j;
        if (j == n)
            return true;
    }
    return false;
}

Qor32s reScanLiteralSet_scalar(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    for (Qor32s i = 0; i < len; ++i)
        if (ls.matchesAt(src + i, len - i))
            return i;
    return -1;
}

Qor32s reScanLiteralSet_ssse3(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    const __m128i nib = _mm_set1_epi8(0x0F);
    __m128i lowT[ReLiteralSet::kMaxProbes], highT[ReLiteralSet::kMaxProbes];
    const Qor32s probes = ls.probes;
    for (Qor32s j = 0; j < probes; ++j) {
        lowT[j] = load16(ls.lowNib[j]);
        highT[j] = load16(ls.highNib[j]);
    }
    Qor32s i = 0;
    for (; i + 15 + probes <= len; i += 16) {
        /* Safe: the probes read src[i .. i+15+probes-1], inside src[0 .. len). */
        __m128i buckets = _mm_set1_epi8(-1);
        for (Qor32s j = 0; j < probes; ++j) {
            const __m128i v = load16(src + i + j);
            const __m128i lo = _mm_shuffle_epi8(lowT[j], _mm_and_si128(v, nib));
            const __m128i hi = _mm_shuffle_epi8(highT[j], _mm_and_si128(_mm_srli_epi16(v, 4), nib));
            buckets = _mm_and_si128(buckets, _mm_and_si128(lo, hi));
        }
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128()))) ^ 0xFFFFu;
        while (mask) {
            const Qor32s at = i + __builtin_ctz(mask);
            if (ls.matchesAt(src + at, len - at))
                return at;
            mask &= mask - 1;
        }
    }
    const Qor32s tail = reScanLiteralSet_scalar(src + i, len - i, ls);
    return tail < 0 ? -1 : i + tail;
}

Qor32s reScanLiteralSet(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    if (ls.count == 1 && !ls.fold) {
        Qor32s idx = -1;
        if (len >= ls.len[0])
            qorsFind_8u(src, len, ls.bytes[0], ls.len[0], &idx);
        return idx;
    }
    if (ls.count == 1 && ls.len[0] >= 2)
        return reScanFolded(src, len, ls.bytes[0], ls.len[0]);
    return reScanLiteralSet_ssse3(src, len, ls);
}

Qor32s reScanFolded_scalar(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n)
{
    for (Qor32s i = 0; i + n <= len; ++i) {
        Qor32s j = 0;
        while (j < n && lowerUnit(src[i + j]) == lit[j])
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

Qor32s reScanFolded(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n)
{
    if (n < 1)
        return len >= 0 ? 0 : -1;
    /* A letter compares equal after setting bit 0x20 of the subject unit
     * (0x41..0x5A and 0x61..0x7A both give the lower case); any other unit
     * compares as it is. */
    const Qor8u first = lit[0], last = lit[n - 1];
    const __m128i orFirst = _mm_set1_epi8(static_cast<char>(Qor32u{first} - 'a' < 26u ? 0x20 : 0));
    const __m128i orLast = _mm_set1_epi8(static_cast<char>(Qor32u{last} - 'a' < 26u ? 0x20 : 0));
    const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
    const __m128i wantLast = _mm_set1_epi8(static_cast<char>(last));
    Qor32s i = 0;
    for (; i + 15 + n <= len; i += 16) {
        /* Safe: reads src[i .. i+15] and src[i+n-1 .. i+n+14], inside src[0 .. len). */
        const __m128i a = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i), orFirst), wantFirst);
        const __m128i b = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i + n - 1), orLast), wantLast);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, b)));
        while (mask) {
            const Qor32s at = i + __builtin_ctz(mask);
            Qor32s j = 1;
            while (j < n - 1 && lowerUnit(src[at + j]) == lit[j])
                ++j;
            if (j >= n - 1)
                return at;
            mask &= mask - 1;
        }
    }
    const Qor32s tail = reScanFolded_scalar(src + i, len - i, lit, n);
    return tail < 0 ? -1 : i + tail;
}
