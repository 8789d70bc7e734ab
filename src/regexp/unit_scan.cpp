/*
 * unit_scan.cpp - the literal scans of the search (entry points in
 * unit_scan.h), over 16-unit vectors of the vector layer (core/simd.h),
 * each beside its scalar form.
 *
 * The literal-set scan splits each unit into its low and high half, each
 * selecting from a 16-entry table the literals that can have the unit
 * there. Every wide read is of units that lie inside the caller's range;
 * the last few positions go through a zeroed copy or the scalar form.
 */
#include "regexp/unit_scan.h"

#include "core/simd.h"
#include "regexp/char_tests.h"

#include <cstring>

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

namespace {

/* The literal-set scans work on blocks of the build's width, but on
 * 16-unit blocks below kWideFrom units of subject (a line of text, say),
 * where the wider blocks leave more of the subject to the zero-padded tail
 * than they save; the folded literal scans on 16-unit blocks. */
constexpr int kWidth = qorsimd::kSimdWidth;
constexpr Qor32s kWideFrom = 256;
using S = qorsimd::Simd<16>;
using V = S::V;
using qorsimd::highestBit;
using qorsimd::lowestBit;

/* The last positions of a scan of W-unit blocks, fewer than W + reach: the
 * units are copied into a zeroed buffer, so that the block test (lanes,
 * reading W + reach - 1 units from its argument) reads nothing outside src;
 * candidates are confirmed on src itself. -2 when the rest does not fit the
 * buffer. */
template <int W, class Lanes, class Confirm>
Qor32s scanTail(const Qor8u* src, Qor32s len, Qor32s i, Qor32s reach, Lanes lanes, Confirm confirm)
{
    const Qor32s rest = len - i;
    if (rest <= 0)
        return -1;
    alignas(32) Qor8u pad[2 * W + 48];
    if (rest + W + reach > static_cast<Qor32s>(sizeof pad))
        return -2;
    std::memset(pad, 0, sizeof pad);
    std::memcpy(pad, src + i, static_cast<size_t>(rest));
    for (Qor32s j = 0; j < rest; j += W) {
        Qor32u mask = lanes(pad + j);
        if (rest - j < W)
            mask &= qorsimd::lowBits(rest - j);
        while (mask) {
            const Qor32s at = i + j + lowestBit(mask);
            if (confirm(at))
                return at;
            mask &= mask - 1;
        }
    }
    return -1;
}

inline Qor8u lowerUnit(Qor8u u) { return (Qor32u{u} - 'A' < 26u) ? static_cast<Qor8u>(u | 0x20) : u; }

} // namespace

Qor32s reScanUnitSet(const Qor8u* src, Qor32s len, const qorset::PreparedByteSet& s) { return s.firstIn(src, len); }

Qor32s reScanUnitPair(const Qor8u* src, Qor32s len, const qorset::PreparedByteSet& a, const qorset::PreparedByteSet& b)
{
    return qorset::firstPairIn(a, b, src, len);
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

/* The literal-set scans over W-unit blocks: lanes marks the candidates of
 * a block from its argument, reading at most W + reach - 1 units; each is
 * confirmed on src by the literal set. The rest goes through scanTail, and
 * what does not fit its buffer through the scalar scan. */
template <int W, class Lanes>
Qor32s scanLiteralBlocks(const Qor8u* src, Qor32s len, Qor32s reach, const ReLiteralSet& ls, Lanes lanes)
{
    auto confirm = [&](Qor32s at) { return ls.matchesAt(src + at, len - at); };
    Qor32s i = 0;
    for (; i + W - 1 + reach <= len; i += W) {
        /* Safe: lanes reads src[i .. i+W-1+reach-1], inside src[0 .. len). */
        Qor32u mask = lanes(src + i);
        while (mask) {
            const Qor32s at = i + lowestBit(mask);
            if (confirm(at))
                return at;
            mask &= mask - 1;
        }
    }
    const Qor32s last = scanTail<W>(src, len, i, reach, lanes, confirm);
    if (last != -2)
        return last;
    const Qor32s tail = reScanLiteralSet_scalar(src + i, len - i, ls);
    return tail < 0 ? -1 : i + tail;
}

/* The literal-set scan with P probes, P known at compile time. */
template <int W, int P>
Qor32s scanLiteralSet(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    if constexpr (W > 16)
        if (len < kWideFrom)
            return scanLiteralSet<W / 2, P>(src, len, ls);
    using B = qorsimd::Simd<W>;
    using BV = typename B::V;
    const BV nib = B::splat8(0x0F);
    BV lowT[P], highT[P];
    for (int j = 0; j < P; ++j) {
        lowT[j] = B::table(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ls.lowNib[j])));
        highT[j] = B::table(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ls.highNib[j])));
    }
    auto lanes = [&](const Qor8u* p) {
        BV buckets = B::splat8(0xFF);
        for (int j = 0; j < P; ++j) {
            const BV v = B::loadu(p + j);
            const BV lo = B::shuffle(lowT[j], B::bitAnd(v, nib));
            const BV hi = B::shuffle(highT[j], B::bitAnd(B::template shiftRight16<4>(v), nib));
            buckets = B::bitAnd(buckets, B::bitAnd(lo, hi));
        }
        return B::mask(B::eq8(buckets, B::zero())) ^ B::kFull;
    };
    return scanLiteralBlocks<W>(src, len, P, ls, lanes);
}

} // namespace

Qor32s reScanLiteralSet_ssse3(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    switch (ls.probes) {
    case 1: return scanLiteralSet<kWidth, 1>(src, len, ls);
    case 2: return scanLiteralSet<kWidth, 2>(src, len, ls);
    case 3: return scanLiteralSet<kWidth, 3>(src, len, ls);
    default: return reScanLiteralSet_scalar(src, len, ls);
    }
}

namespace {

/* The pair scan for C literals, C known at compile time. */
template <int W, int C>
Qor32s scanLiteralPairs(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    if constexpr (W > 16)
        if (len < kWideFrom)
            return scanLiteralPairs<W / 2, C>(src, len, ls);
    using B = qorsimd::Simd<W>;
    using BV = typename B::V;
    BV orA[C], wantA[C], orB[C], wantB[C];
    Qor32s offA[C], offB[C];
    Qor32s reach = 0;  /* the highest offset compared, plus one */
    for (Qor32s k = 0; k < C; ++k) {
        offA[k] = ls.pairAt[k][0];
        offB[k] = ls.pairAt[k][1];
        const Qor8u a = ls.bytes[k][offA[k]], b = ls.bytes[k][offB[k]];
        const bool foldA = ls.fold && Qor32u{a} - 'a' < 26u, foldB = ls.fold && Qor32u{b} - 'a' < 26u;
        orA[k] = B::splat8(static_cast<Qor8u>(foldA ? 0x20 : 0));
        orB[k] = B::splat8(static_cast<Qor8u>(foldB ? 0x20 : 0));
        wantA[k] = B::splat8(a);
        wantB[k] = B::splat8(b);
        if (offB[k] + 1 > reach)
            reach = offB[k] + 1;
        if (offA[k] + 1 > reach)
            reach = offA[k] + 1;
    }
    auto lanes = [&](const Qor8u* p) {
        BV any = B::zero();
        for (Qor32s k = 0; k < C; ++k) {
            const BV x = B::eq8(B::bitOr(B::loadu(p + offA[k]), orA[k]), wantA[k]);
            const BV y = B::eq8(B::bitOr(B::loadu(p + offB[k]), orB[k]), wantB[k]);
            any = B::bitOr(any, B::bitAnd(x, y));
        }
        return B::mask(any);
    };
    return scanLiteralBlocks<W>(src, len, reach, ls, lanes);
}

} // namespace

Qor32s reScanLiteralSet_pairs(const Qor8u* src, Qor32s len, const ReLiteralSet& ls)
{
    switch (ls.count) {
    case 1: return scanLiteralPairs<kWidth, 1>(src, len, ls);
    case 2: return scanLiteralPairs<kWidth, 2>(src, len, ls);
    case 3: return scanLiteralPairs<kWidth, 3>(src, len, ls);
    case 4: return scanLiteralPairs<kWidth, 4>(src, len, ls);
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
    const V orA = S::splat8(static_cast<Qor8u>(Qor32u{ua} - 'a' < 26u ? 0x20 : 0));
    const V orB = S::splat8(static_cast<Qor8u>(Qor32u{ub} - 'a' < 26u ? 0x20 : 0));
    const V wantA = S::splat8(static_cast<Qor8u>(ua));
    const V wantB = S::splat8(static_cast<Qor8u>(ub));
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
        const V x0 = S::eq8(S::bitOr(S::loadu(src + i + pa), orA), wantA);
        const V y0 = S::eq8(S::bitOr(S::loadu(src + i + pb), orB), wantB);
        const V x1 = S::eq8(S::bitOr(S::loadu(src + i + 16 + pa), orA), wantA);
        const V y1 = S::eq8(S::bitOr(S::loadu(src + i + 16 + pb), orB), wantB);
        Qor32u mask = S::mask(S::bitAnd(x0, y0)) | (S::mask(S::bitAnd(x1, y1)) << 16);
        while (mask) {
            const Qor32s at = i + lowestBit(mask);
            if (verify(at))
                return at;
            mask &= mask - 1;
        }
    }
    auto lanes = [&](const Qor8u* p) {
        const V x = S::eq8(S::bitOr(S::loadu(p + pa), orA), wantA);
        const V y = S::eq8(S::bitOr(S::loadu(p + pb), orB), wantB);
        return static_cast<unsigned>(S::mask(S::bitAnd(x, y)));
    };
    for (; i + 15 + n <= len; i += 16) {
        /* Safe: reads src[i+pa .. i+pa+15] and src[i+pb .. i+pb+15]; pa, pb < n
         * and i + 15 + n <= len. */
        unsigned mask = lanes(src + i);
        while (mask) {
            const Qor32s at = i + lowestBit(mask);
            if (verify(at))
                return at;
            mask &= mask - 1;
        }
    }
    const Qor32s last = scanTail<16>(src, len, i, n, lanes, [&](Qor32s at) { return at + n <= len && verify(at); });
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
    const V orFirst = S::splat8(static_cast<Qor8u>(Qor32u{first} - 'a' < 26u ? 0x20 : 0));
    const V orLast = S::splat8(static_cast<Qor8u>(Qor32u{last} - 'a' < 26u ? 0x20 : 0));
    const V wantFirst = S::splat8(static_cast<Qor8u>(first));
    const V wantLast = S::splat8(static_cast<Qor8u>(last));
    /* Blocks of 16 start positions i .. i+15, from the last ones down. */
    Qor32s i = len - n - 15;
    for (; i >= 0; i -= 16) {
        /* Safe: reads src[i .. i+15] and src[i+n-1 .. i+n+14]; i >= 0 and
         * i + n + 14 < len. */
        const V a = S::eq8(S::bitOr(S::loadu(src + i), orFirst), wantFirst);
        const V b = S::eq8(S::bitOr(S::loadu(src + i + n - 1), orLast), wantLast);
        unsigned mask = static_cast<unsigned>(S::mask(S::bitAnd(a, b)));
        while (mask) {
            const Qor32s top = highestBit(mask);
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
