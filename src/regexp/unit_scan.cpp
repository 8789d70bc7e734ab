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
    for (Qor32u x : w) {
        x = x - ((x >> 1) & 0x55555555u);
        x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
        n += static_cast<int>((((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
    }
    return n;
}

void ReUnitScanner::prepare(const ReUnitSet& s)
{
    set = s;
    const int members = s.count();
    single = -1;
    if (members <= 24) {
        /* Few members: each sets its bit directly. */
        for (int i = 0; i < 16; ++i)
            lowRows[i] = highRows[i] = 0;
        for (Qor32u k = 0; k < 8; ++k) {
            for (Qor32u w = s.w[k]; w != 0; w &= w - 1) {
                const Qor32u b = k * 32 + static_cast<Qor32u>(__builtin_ctz(w));
                if (b < 128)
                    lowRows[b & 15] |= static_cast<Qor8u>(1u << (b >> 4));
                else
                    highRows[b & 15] |= static_cast<Qor8u>(1u << ((b >> 4) - 8));
                if (members == 1)
                    single = static_cast<Qor32s>(b);
            }
        }
        return;
    }
    /* Row l gets bit h from unit 16h + l: for each h, the 16 bits of the
     * set from 16h are spread over the 16 lanes. */
    const __m128i laneBit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
    for (int h = 0; h < 16; ++h) {
        const Qor32u chunk = (s.w[h >> 1] >> ((h & 1) * 16)) & 0xFFFFu;
        /* Lanes 0-7 test the low byte of the chunk, lanes 8-15 the high byte. */
        const __m128i bytes = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(chunk & 0xFF)),
                                                 _mm_set1_epi8(static_cast<char>(chunk >> 8)));
        const __m128i in = _mm_cmpeq_epi8(_mm_and_si128(bytes, laneBit), laneBit);
        const __m128i bit = _mm_and_si128(in, _mm_set1_epi8(static_cast<char>(1u << (h & 7))));
        if (h < 8)
            low = _mm_or_si128(low, bit);
        else
            high = _mm_or_si128(high, bit);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lowRows), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(highRows), high);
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

/* The last positions of a scan, fewer than 16 + reach: the units are
 * copied into a zeroed buffer, so that the block test (lanes, reading 16 +
 * reach - 1 units from its argument) reads nothing outside src; candidates
 * are confirmed on src itself. -2 when the rest does not fit the buffer. */
template <class Lanes, class Confirm>
Qor32s scanTail(const Qor8u* src, Qor32s len, Qor32s i, Qor32s reach, Lanes lanes, Confirm confirm)
{
    const Qor32s rest = len - i;
    if (rest <= 0)
        return -1;
    alignas(16) Qor8u pad[80];
    if (rest + 16 + reach > static_cast<Qor32s>(sizeof pad))
        return -2;
    std::memset(pad, 0, sizeof pad);
    std::memcpy(pad, src + i, static_cast<size_t>(rest));
    for (Qor32s j = 0; j < rest; j += 16) {
        unsigned mask = lanes(pad + j);
        if (rest - j < 16)
            mask &= (1u << (rest - j)) - 1;
        while (mask) {
            const Qor32s at = i + j + __builtin_ctz(mask);
            if (confirm(at))
                return at;
            mask &= mask - 1;
        }
    }
    return -1;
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
    probeA = 0;
    probeB = 0;
    for (Qor32s k = 0; k < count; ++k) {
        Qor32s a = 0, b = 0;
        reFoldedProbes(bytes[k], len[k], &a, &b);
        pairAt[k][0] = static_cast<Qor8u>(a);
        pairAt[k][1] = static_cast<Qor8u>(b);
        if (k == 0) {
            probeA = a;
            probeB = b;
        }
    }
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

namespace {

/* The literal-set scans over 16-unit blocks: lanes marks the candidates of
 * a block from its argument, reading at most 16 + reach - 1 units; each is
 * confirmed on src by the literal set. The rest goes through scanTail, and
 * what does not fit its buffer through the scalar scan. */
template <class Lanes>
Qor32s scanLiteralBlocks(const Qor8u* src, Qor32s len, Qor32s reach, const ReLiteralSet& ls, Lanes lanes)
{
    auto confirm = [&](Qor32s at) { return ls.matchesAt(src + at, len - at); };
    Qor32s i = 0;
    for (; i + 15 + reach <= len; i += 16) {
        /* Safe: lanes reads src[i .. i+15+reach-1], inside src[0 .. len). */
        unsigned mask = lanes(src + i);
        while (mask) {
            const Qor32s at = i + __builtin_ctz(mask);
            if (confirm(at))
                return at;
            mask &= mask - 1;
        }
    }
    const Qor32s last = scanTail(src, len, i, reach, lanes, confirm);
    if (last != -2)
        return last;
    const Qor32s tail = reScanLiteralSet_scalar(src + i, len - i, ls);
    return tail < 0 ? -1 : i + tail;
}

/* The literal-set scan with P probes, P known at compile time. */
template <int P>
Qor32s scanLiteralSet(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    const __m128i nib = _mm_set1_epi8(0x0F);
    __m128i lowT[P], highT[P];
    for (int j = 0; j < P; ++j) {
        lowT[j] = load16(ls.lowNib[j]);
        highT[j] = load16(ls.highNib[j]);
    }
    auto lanes = [&](const Qor8u* p) {
        __m128i buckets = _mm_set1_epi8(-1);
        for (int j = 0; j < P; ++j) {
            const __m128i v = load16(p + j);
            const __m128i lo = _mm_shuffle_epi8(lowT[j], _mm_and_si128(v, nib));
            const __m128i hi = _mm_shuffle_epi8(highT[j], _mm_and_si128(_mm_srli_epi16(v, 4), nib));
            buckets = _mm_and_si128(buckets, _mm_and_si128(lo, hi));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(buckets, _mm_setzero_si128()))) ^ 0xFFFFu;
    };
    return scanLiteralBlocks(src, len, P, ls, lanes);
}

} // namespace

Qor32s reScanLiteralSet_ssse3(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    switch (ls.probes) {
    case 1: return scanLiteralSet<1>(src, len, ls);
    case 2: return scanLiteralSet<2>(src, len, ls);
    case 3: return scanLiteralSet<3>(src, len, ls);
    default: return reScanLiteralSet_scalar(src, len, ls);
    }
}

namespace {

/* The pair scan for C literals, C known at compile time. */
template <int C>
Qor32s scanLiteralPairs(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    constexpr int kMax = C;
    constexpr Qor32s count = C;
    __m128i orA[kMax], wantA[kMax], orB[kMax], wantB[kMax];
    Qor32s offA[kMax], offB[kMax];
    Qor32s reach = 0;  /* the highest offset compared, plus one */
    for (Qor32s k = 0; k < count; ++k) {
        offA[k] = ls.pairAt[k][0];
        offB[k] = ls.pairAt[k][1];
        const Qor8u a = ls.bytes[k][offA[k]], b = ls.bytes[k][offB[k]];
        const bool foldA = ls.fold && Qor32u{a} - 'a' < 26u, foldB = ls.fold && Qor32u{b} - 'a' < 26u;
        orA[k] = _mm_set1_epi8(static_cast<char>(foldA ? 0x20 : 0));
        orB[k] = _mm_set1_epi8(static_cast<char>(foldB ? 0x20 : 0));
        wantA[k] = _mm_set1_epi8(static_cast<char>(a));
        wantB[k] = _mm_set1_epi8(static_cast<char>(b));
        if (offB[k] + 1 > reach)
            reach = offB[k] + 1;
        if (offA[k] + 1 > reach)
            reach = offA[k] + 1;
    }
    auto lanes = [&](const Qor8u* p) {
        __m128i any = _mm_setzero_si128();
        for (Qor32s k = 0; k < count; ++k) {
            const __m128i x = _mm_cmpeq_epi8(_mm_or_si128(load16(p + offA[k]), orA[k]), wantA[k]);
            const __m128i y = _mm_cmpeq_epi8(_mm_or_si128(load16(p + offB[k]), orB[k]), wantB[k]);
            any = _mm_or_si128(any, _mm_and_si128(x, y));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(any));
    };
    return scanLiteralBlocks(src, len, reach, ls, lanes);
}

} // namespace

Qor32s reScanLiteralSet_pairs(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    switch (ls.count) {
    case 1: return scanLiteralPairs<1>(src, len, ls);
    case 2: return scanLiteralPairs<2>(src, len, ls);
    case 3: return scanLiteralPairs<3>(src, len, ls);
    case 4: return scanLiteralPairs<4>(src, len, ls);
    default: return reScanLiteralSet_scalar(src, len, ls);
    }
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
        return reScanFolded(src, len, ls.bytes[0], ls.len[0], ls.probeA, ls.probeB);
    if (ls.count <= 4 && ls.shortest >= 2)
        return reScanLiteralSet_pairs(src, len, ls);
    return reScanLiteralSet_ssse3(src, len, ls);
}

Qor32s reScanFolded_scalar(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n)
{
    for (Qor32s i = 0; i + n <= len; ++i) {
        Qor32s j = 0;
        while (j < n && lowerUnit(src[i + j]) == lowerUnit(lit[j]))
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

namespace {

/* Rough frequency of units in running text: letters by their rank in
 * English ("etaoinshrdlcumwfgypbvkjxqz", either case), the space above
 * all, anything else rare. */
constexpr Qor8u kLetterCommonness[26] = {
    /* a */ 28, /* b */ 11, /* c */ 19, /* d */ 21, /* e */ 30, /* f */ 15, /* g */ 14, /* h */ 23, /* i */ 26,
    /* j */ 7,  /* k */ 8,  /* l */ 20, /* m */ 17, /* n */ 25, /* o */ 27, /* p */ 12, /* q */ 5,  /* r */ 22,
    /* s */ 24, /* t */ 29, /* u */ 18, /* v */ 10, /* w */ 16, /* x */ 6,  /* y */ 13, /* z */ 4,
};

inline int commonness(Qor8u u)
{
    const Qor32u l = lowerUnit(u);
    if (l == ' ')
        return 40;
    if (l >= 0x80)  /* parts of UTF-8 characters: the lead unit of the
                       punctuation block and the first continuation unit are common */
        return (l == 0xE2 || l == 0x80) ? 5 : 2;
    return l - 'a' < 26u ? kLetterCommonness[l - 'a'] : 1;
}

} // namespace

void reFoldedProbes(const Qor8u* lit, Qor32s n, Qor32s* first, Qor32s* second)
{
    Qor32s a = 0, b = n - 1;
    if (n > 2) {
        /* The two rarest units; the earlier one wins a tie. */
        int ca = 1000, cb = 1000;
        a = -1;
        b = -1;
        for (Qor32s j = 0; j < n; ++j) {
            const int c = commonness(lit[j]);
            if (c < ca) {
                b = a;
                cb = ca;
                a = j;
                ca = c;
            } else if (c < cb) {
                b = j;
                cb = c;
            }
        }
        if (a > b) {
            const Qor32s t = a;
            a = b;
            b = t;
        }
    }
    *first = a;
    *second = b;
}

Qor32s reScanFolded(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n, Qor32s pa, Qor32s pb)
{
    if (n < 1)
        return len >= 0 ? 0 : -1;
    /* A letter compares equal after setting bit 0x20 of the subject unit
     * (0x41..0x5A and 0x61..0x7A both give the lower case); any other unit
     * compares as it is. The units at offsets pa and pb (the rarest ones)
     * are compared for 16 positions at once, then the rest. */
    const Qor8u ua = lowerUnit(lit[pa]), ub = lowerUnit(lit[pb]);
    const __m128i orA = _mm_set1_epi8(static_cast<char>(Qor32u{ua} - 'a' < 26u ? 0x20 : 0));
    const __m128i orB = _mm_set1_epi8(static_cast<char>(Qor32u{ub} - 'a' < 26u ? 0x20 : 0));
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(ua));
    const __m128i wantB = _mm_set1_epi8(static_cast<char>(ub));
    auto verify = [&](Qor32s at) {
        Qor32s j = 0;
        while (j < n && lowerUnit(src[at + j]) == lowerUnit(lit[j]))
            ++j;
        return j == n;
    };
    Qor32s i = 0;
    for (; i + 31 + n <= len; i += 32) {
        /* Safe: reads src[i+pa .. i+pa+31] and src[i+pb .. i+pb+31]; pa, pb < n
         * and i + 31 + n <= len. */
        const __m128i x0 = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i + pa), orA), wantA);
        const __m128i y0 = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i + pb), orB), wantB);
        const __m128i x1 = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i + 16 + pa), orA), wantA);
        const __m128i y1 = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i + 16 + pb), orB), wantB);
        Qor32u mask = static_cast<Qor32u>(_mm_movemask_epi8(_mm_and_si128(x0, y0))) |
                      (static_cast<Qor32u>(_mm_movemask_epi8(_mm_and_si128(x1, y1))) << 16);
        while (mask) {
            const Qor32s at = i + __builtin_ctz(mask);
            if (verify(at))
                return at;
            mask &= mask - 1;
        }
    }
    auto lanes = [&](const Qor8u* p) {
        const __m128i x = _mm_cmpeq_epi8(_mm_or_si128(load16(p + pa), orA), wantA);
        const __m128i y = _mm_cmpeq_epi8(_mm_or_si128(load16(p + pb), orB), wantB);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(x, y)));
    };
    for (; i + 15 + n <= len; i += 16) {
        /* Safe: reads src[i+pa .. i+pa+15] and src[i+pb .. i+pb+15]; pa, pb < n
         * and i + 15 + n <= len. */
        unsigned mask = lanes(src + i);
        while (mask) {
            const Qor32s at = i + __builtin_ctz(mask);
            if (verify(at))
                return at;
            mask &= mask - 1;
        }
    }
    const Qor32s last = scanTail(src, len, i, n, lanes, [&](Qor32s at) { return at + n <= len && verify(at); });
    if (last != -2)
        return last;
    const Qor32s tail = reScanFolded_scalar(src + i, len - i, lit, n);
    return tail < 0 ? -1 : i + tail;
}

Qor32s reScanFoldedRev_scalar(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n)
{
    for (Qor32s i = len - n; i >= 0; --i) {
        Qor32s j = 0;
        while (j < n && lowerUnit(src[i + j]) == lowerUnit(lit[j]))
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

Qor32s reScanFoldedRev(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n)
{
    if (n < 1)
        return len >= 0 ? len : -1;
    const Qor8u first = lowerUnit(lit[0]), last = lowerUnit(lit[n - 1]);
    const __m128i orFirst = _mm_set1_epi8(static_cast<char>(Qor32u{first} - 'a' < 26u ? 0x20 : 0));
    const __m128i orLast = _mm_set1_epi8(static_cast<char>(Qor32u{last} - 'a' < 26u ? 0x20 : 0));
    const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
    const __m128i wantLast = _mm_set1_epi8(static_cast<char>(last));
    /* Blocks of 16 start positions i .. i+15, from the last ones down. */
    Qor32s i = len - n - 15;
    for (; i >= 0; i -= 16) {
        /* Safe: reads src[i .. i+15] and src[i+n-1 .. i+n+14]; i >= 0 and
         * i + n + 14 < len. */
        const __m128i a = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i), orFirst), wantFirst);
        const __m128i b = _mm_cmpeq_epi8(_mm_or_si128(load16(src + i + n - 1), orLast), wantLast);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, b)));
        while (mask) {
            const Qor32s top = 31 - __builtin_clz(mask);
            const Qor32s at = i + top;
            Qor32s j = 1;
            while (j < n - 1 && lowerUnit(src[at + j]) == lowerUnit(lit[j]))
                ++j;
            if (j >= n - 1)
                return at;
            mask &= ~(1u << top);
        }
    }
    /* The first positions 0 .. i+15 are left (fewer than 16). */
    return reScanFoldedRev_scalar(src, i + 15 + n < len ? i + 15 + n : len, lit, n);
}
