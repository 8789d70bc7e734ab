/*
 * find_blocks.h - the candidate filter shared by the forward and reverse
 * substring kernels (find.cpp, find_rev.cpp), for 8-bit and 16-bit units.
 *
 * A block is the run of Lanes<T, W>::kUnits consecutive candidate positions
 * that one vector of W bytes covers (W is the build's vector width: 16 or
 * 32 bytes, so 16 or 32 bytes, 8 or 16 16-bit units). The
 * filter compares up to four probe units of the pattern with the source
 * units at the same offsets from every candidate of the block at once; only
 * candidates that agree at every probe are compared in full (a pattern of
 * up to four units is compared whole by its probes). On sources of
 * kRareProbesFrom units or more the probes of most patterns are two units
 * that are rare in ordinary text (by a fixed ranking of byte values), so
 * that few candidates pass: near the ends, or, for a pattern longer than a
 * block in the unrolled scans, a block apart, so that the second probe's
 * load of one block is the first probe's load of the next and each block
 * costs one aligned load. On shorter sources they are the first, last,
 * middle and second unit. Which units are probed changes the speed only,
 * never the result.
 *
 * Invariant: a block is loaded only when all kUnits of its candidates are
 * real candidates (candidate + m <= n). The load for probe offset d then
 * covers units candidate + d for those candidates, and d <= m - 1, so the
 * last unit it reads is the last unit of the last candidate's occurrence,
 * which lies inside the source. When the candidates left over at the end of
 * a scan do not fill a block, the last block is taken again so that it ends
 * at the last candidate (or, for the reverse scan, starts at candidate 0),
 * with the candidates already tested masked off. Sources of at most as
 * many candidates as a 64-bit mask holds (two blocks of 32 bytes, four of
 * 16) are tested with overlapping blocks whose masks go into one (see
 * scanBlocks; the exported functions run it in line), or, with one block or
 * less, with one block whose loads are moved down to end at the end of the
 * source (see scanSmall). Sources shorter than one 16-byte block, and those
 * with at most four candidates, are compared candidate by candidate.
 */
#ifndef QORCH_SEARCH_FIND_BLOCKS_H
#define QORCH_SEARCH_FIND_BLOCKS_H

#include "qorch.h"
#include "core/simd.h"
#include "core/unaligned.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ownfind {

using qorunit::loadUnit;

template <typename T>
inline const Qor8u* bytes(const T* p)
{
    return reinterpret_cast<const Qor8u*>(p);
}

/* True when the len bytes at a and at b are equal. Both ranges lie inside
 * the callers' strings; every load below covers bytes of [a, a + len) and
 * [b, b + len) only (the last loads of each size overlap the earlier ones
 * instead of running past the end). */
inline bool equalBytes(const Qor8u* a, const Qor8u* b, size_t len)
{
    using N = qorsimd::Native;
    using S = qorsimd::Simd<16>;
    if (len >= static_cast<size_t>(N::kBytes)) {
        const size_t last = len - N::kBytes;
        for (size_t i = 0; i < last; i += N::kBytes) {
            if (N::mask(N::eq8(N::loadu(a + i), N::loadu(b + i))) != N::kFull) return false;
        }
        return N::mask(N::eq8(N::loadu(a + last), N::loadu(b + last))) == N::kFull;
    }
    if (len >= 16) {
        const size_t last = len - 16;
        const S::V eq = S::bitAnd(S::eq8(S::loadu(a), S::loadu(b)), S::eq8(S::loadu(a + last), S::loadu(b + last)));
        return S::mask(eq) == S::kFull;
    }
    if (len >= 8) {
        /* Integer loads: gathering the pieces in memory first would make
         * the compare wait for the stores. */
        uint64_t x0, x1, y0, y1;
        std::memcpy(&x0, a, 8);
        std::memcpy(&x1, a + len - 8, 8);
        std::memcpy(&y0, b, 8);
        std::memcpy(&y1, b + len - 8, 8);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (len >= 4) {
        Qor32u x0, x1, y0, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&x1, a + len - 4, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&y1, b + len - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    for (size_t i = 0; i < len; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

/* The scalar twins' comparison: 8 bytes at a time through plain integer
 * loads, then 4, then single bytes; nothing outside [a, a + len) and
 * [b, b + len) is read. */
inline bool equalBytesScalar(const Qor8u* a, const Qor8u* b, size_t len)
{
    for (; len >= 8; a += 8, b += 8, len -= 8) {
        Qor32u x[2], y[2];
        std::memcpy(x, a, 8);
        std::memcpy(y, b, 8);
        if (((x[0] ^ y[0]) | (x[1] ^ y[1])) != 0) return false;
    }
    if (len >= 4) {
        Qor32u x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        if (x != y) return false;
        a += 4;
        b += 4;
        len -= 4;
    }
    for (; len > 0; ++a, ++b, --len) {
        if (*a != *b) return false;
    }
    return true;
}

/* The scalar twins: each candidate in turn, from 0 up (forward) or from
 * n - m down (reverse); its first unit, then the rest. */
template <typename T>
Qor32s scalarForward(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    if (m < 1 || m > n) return -1; /* an empty pattern is never found */
    const T first = loadUnit(pattern);
    const size_t restBytes = static_cast<size_t>(m - 1) * sizeof(T);
    for (Qor32s p = 0; p <= n - m; ++p) {
        if (loadUnit(src + p) == first && equalBytesScalar(bytes(src + p + 1), bytes(pattern + 1), restBytes)) return p;
    }
    return -1;
}

template <typename T>
Qor32s scalarReverse(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    if (m < 1 || m > n) return -1;
    const T first = loadUnit(pattern);
    const size_t restBytes = static_cast<size_t>(m - 1) * sizeof(T);
    for (Qor32s p = n - m; p >= 0; --p) {
        if (loadUnit(src + p) == first && equalBytesScalar(bytes(src + p + 1), bytes(pattern + 1), restBytes)) return p;
    }
    return -1;
}

/* The vector of W bytes over units of type T: kUnits candidates a block,
 * one mask bit per candidate kept (the low bit of each 16-bit unit's pair). */
template <typename T, int W>
struct Lanes {
    using S = qorsimd::Simd<W>;
    using V = typename S::V;
    static constexpr Qor32s kUnits = W / static_cast<Qor32s>(sizeof(T));
    static constexpr unsigned kMaskBits = sizeof(T) == 1 ? S::kFull : 0x55555555u & S::kFull;
    static constexpr int kShift = sizeof(T) == 1 ? 0 : 1;
    static V splat(T v) { return qorsimd::splat<W>(v); }
    static V equal(V a, V b) { return qorsimd::equal<W, T>(a, b); }
    static V both(V a, V b) { return S::bitAnd(a, b); }
    static V either(V a, V b) { return S::bitOr(a, b); }
    static V load(const T* p) { return S::loadu(p); }
    static unsigned maskOf(V v) { return S::mask(v) & kMaskBits; }
};

/* Candidate index within a block of the lowest bit of a mask. */
template <typename T>
inline Qor32s lowestLane(unsigned mask)
{
    return static_cast<Qor32s>(qorsimd::lowestBit(mask)) >> (sizeof(T) == 1 ? 0 : 1);
}

using qorsimd::highestBit;

/* How common a byte value is in ordinary text, 0 (rare) to 255: the blank,
 * then lower-case letters by English frequency, line breaks, common
 * punctuation, UTF-8 lead bytes (every non-ASCII character has one; E2
 * starts the typographic quotes and dashes), upper-case letters, UTF-8
 * continuation bytes and digits; control bytes and the rest of ASCII count
 * as rare. */
struct ByteRank {
    Qor8u rank[256];
    constexpr ByteRank() : rank()
    {
        const char* lower = "etaoinshrdlcumwfgypbvkjxqz";
        for (int i = 0; lower[i] != 0; ++i) rank[static_cast<Qor8u>(lower[i])] = static_cast<Qor8u>(250 - 3 * i);
        for (int i = 0; lower[i] != 0; ++i) rank[static_cast<Qor8u>(lower[i] - 32)] = static_cast<Qor8u>(120 - 2 * i);
        for (int d = '0'; d <= '9'; ++d) rank[d] = 60;
        for (int b = 0x80; b < 0xC0; ++b) rank[b] = 100;
        for (int b = 0xC0; b < 0x100; ++b) rank[b] = 180;
        rank[0xE2] = 200;
        rank[static_cast<Qor8u>(' ')] = 255;
        rank[static_cast<Qor8u>('\n')] = 200;
        rank[static_cast<Qor8u>('\r')] = 190;
        rank[static_cast<Qor8u>(',')] = 175;
        rank[static_cast<Qor8u>('.')] = 175;
        rank[static_cast<Qor8u>('"')] = 150;
        rank[static_cast<Qor8u>('\'')] = 150;
        rank[static_cast<Qor8u>('-')] = 140;
        rank[static_cast<Qor8u>(';')] = 130;
        rank[static_cast<Qor8u>('!')] = 130;
        rank[static_cast<Qor8u>('?')] = 130;
    }
};
inline constexpr ByteRank kByteRank{};

/* Sources from this many units on get probes chosen by commonness. */
constexpr Qor32s kRareProbesFrom = 256;

template <typename T>
inline int commonness(T unit)
{
    return unit < 256 ? kByteRank.rank[unit] : 0;
}

/* The probe filter for a pattern of m units: kProbes units (at most m, at
 * most 4). With kRare the two probes are the rarest units near each end
 * (see chooseRarest), which pays on long sources; otherwise they are the
 * first, the last, the middle and the second unit, so that a pattern of up
 * to kProbes units is compared whole by the filter. */
template <typename T, int W, int kProbes, bool kRare, bool kPaired = false>
class Probes {
    using L = Lanes<T, W>;
    using V = typename L::V;
    static_assert(kProbes >= 1 && kProbes <= 4 && (!kRare || kProbes == 2));
    static_assert(!kPaired || kRare);

public:
    Probes(const T* pattern, Qor32s m)
        : pattern_(pattern), m_(m)
    {
        off_[0] = 0;
        off_[1] = m - 1;
        off_[2] = m / 2;
        off_[3] = 1;
        if (kPaired) choosePair();
        else if (kRare && m > 3) chooseRarest();
        for (int k = 0; k < kProbes; ++k) unit_[k] = L::splat(loadUnit(pattern + off_[k]));
    }

    /* Lane i is all ones when candidate s + i agrees at every probe. Only
     * issued for a full block of real candidates (see the file comment):
     * the load at s + off_[k] (off_[k] <= m - 1) ends at the last unit of
     * the last candidate's occurrence. */
    V block(const T* s) const
    {
        V r = L::equal(L::load(s + off_[0]), unit_[0]);
        /* A pair's second load is the first load of the next block, which
         * a run of blocks then loads once. */
        if (kPaired) r = L::both(r, L::equal(L::load(s + off_[0] + L::kUnits), unit_[1]));
        else if (kProbes >= 2) r = L::both(r, L::equal(L::load(s + off_[1]), unit_[1]));
        if (kProbes >= 3) r = L::both(r, L::equal(L::load(s + off_[2]), unit_[2]));
        if (kProbes >= 4) r = L::both(r, L::equal(L::load(s + off_[3]), unit_[3]));
        return r;
    }

    /* The union of the K blocks from s (lane i set when candidate s + i +
     * j kUnits agrees for some j < K), for a pair: K + 1 loads, each
     * compared with both probe units. */
    template <int K>
    V pairRun(const T* s) const
    {
        static_assert(kPaired);
        const T* const q = s + off_[0];
        V next = L::load(q + L::kUnits);
        V any = L::both(L::equal(L::load(q), unit_[0]), L::equal(next, unit_[1]));
        for (int k = 1; k < K; ++k) {
            const V here = next;
            next = L::load(q + (k + 1) * L::kUnits);
            any = L::either(any, L::both(L::equal(here, unit_[0]), L::equal(next, unit_[1])));
        }
        return any;
    }

    /* The union of the K blocks of candidates from s: a pair's run, or
     * each block's probes joined. */
    template <int K>
    V run(const T* s) const
    {
        if constexpr (kPaired) {
            return pairRun<K>(s);
        } else {
            V any = block(s);
            for (int k = 1; k < K; ++k) any = L::either(any, block(s + k * L::kUnits));
            return any;
        }
    }

    /* The mask of the block of candidates [b, b + kUnits), for a source
     * of n >= kUnits units and any b in [0, n - m]: a probe's load that
     * would run past the end of the source is moved down to end at it, and
     * its mask shifted back by as many lanes. Lanes of candidates past
     * n - m are not cleared here: the caller masks them off. */
    unsigned clamped(const T* s, Qor32s n, Qor32s b) const
    {
        const Qor32s top = n - L::kUnits;
        unsigned r = L::kMaskBits;
        for (int k = 0; k < kProbes; ++k) {
            const Qor32s at = b + off_[k];
            const Qor32s from = at < top ? at : top;
            r &= L::maskOf(L::equal(L::load(s + from), unit_[k])) >> ((at - from) << L::kShift);
        }
        return r;
    }

    /* Offset in the pattern of probe k. */
    Qor32s offset(int k) const { return off_[k]; }

    /* Full comparison of a candidate that passed the probes. */
    bool matches(const T* s) const
    {
        if (m_ <= kProbes) return true; /* every unit was a probe */
        return equalBytes(bytes(s), bytes(pattern_), static_cast<size_t>(m_) * sizeof(T));
    }

private:
    /* The rarest of the first g units and the rarest of the last g units,
     * g = min(4, m / 2), so that the two probes are distinct and, from
     * m = 9 up, never neighbours (neighbouring units tend to come
     * together: a line break, the bytes of one UTF-8 character). Ties go
     * to the unit nearer the end of the pattern it belongs to. Eight table
     * look-ups and two minimums: cheap enough for a 4 KiB source. */
    void chooseRarest()
    {
        const Qor32s g = m_ / 2 < 4 ? m_ / 2 : 4;
        Qor32s head = commonness(loadUnit(pattern_)) << 2;
        Qor32s tail = commonness(loadUnit(pattern_ + m_ - 1)) << 2;
        for (Qor32s i = 1; i < g; ++i) {
            const Qor32s h = commonness(loadUnit(pattern_ + i)) << 2 | i;
            const Qor32s t = commonness(loadUnit(pattern_ + m_ - 1 - i)) << 2 | i;
            head = h < head ? h : head;
            tail = t < tail ? t : tail;
        }
        off_[0] = head & 3;
        off_[1] = m_ - 1 - (tail & 3);
    }

    /* For a pattern longer than a block: two units a block apart, d and
     * d + kUnits, the pair of the first eight (at most) with the smallest
     * sum of commonness. Ties go to the first. */
    void choosePair()
    {
        const Qor32s choices = m_ - L::kUnits < 8 ? m_ - L::kUnits : 8;
        Qor32s best = 0, bestScore = 1 << 30;
        for (Qor32s d = 0; d < choices; ++d) {
            const Qor32s score = commonness(loadUnit(pattern_ + d)) + commonness(loadUnit(pattern_ + d + L::kUnits));
            if (score < bestScore) {
                bestScore = score;
                best = d;
            }
        }
        off_[0] = best;
        off_[1] = best + L::kUnits;
    }

    const T* pattern_;
    Qor32s m_;
    Qor32s off_[4];
    V unit_[kProbes];
};

/* Fewer candidates than a block holds (a pattern nearly as long as the
 * source): each candidate's first and last unit, then the whole of it with
 * equalBytes; lowest first, or highest first for kReverse. */
template <typename T, bool kReverse>
Qor32s fewCandidates(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    const T first = loadUnit(pattern), last = loadUnit(pattern + m - 1);
    const Qor32s count = n - m + 1;
    const size_t patternBytes = static_cast<size_t>(m) * sizeof(T);
    for (Qor32s i = 0; i < count; ++i) {
        const Qor32s p = kReverse ? count - 1 - i : i;
        if (loadUnit(src + p) == first && loadUnit(src + p + m - 1) == last &&
            equalBytes(bytes(src + p), bytes(pattern), patternBytes)) {
            return p;
        }
    }
    return -1;
}

/* Candidates a short source may have for scanSmall: as many as one 64-bit
 * mask holds (64 8-bit, 32 16-bit), which is two blocks of 32 bytes or
 * four of 16. */
template <typename T>
inline constexpr Qor32s kSmallCandidates = 64 / static_cast<Qor32s>(sizeof(T));

/* True when a search goes to scanBlocks: a pattern of at least one unit
 * and more than one block but at most kSmallCandidates candidates. */
template <typename T, int W>
inline bool fewBlocks(Qor32s n, Qor32s m)
{
    constexpr Qor32s kUnits = Lanes<T, W>::kUnits;
    const Qor32s candidates = n - m + 1;
    return m >= 1 && static_cast<Qor32u>(candidates - kUnits - 1) < static_cast<Qor32u>(kSmallCandidates<T> - kUnits);
}

/* The four probes of a short source: the first, last, middle and second
 * unit (a pattern of up to four units needs no comparison after them; a
 * shorter one probes some of its units twice). They live in registers (no
 * table, no array a frame would have to hold). */
template <typename T, int W>
struct SmallProbes {
    using L = Lanes<T, W>;
    using V = typename L::V;
    Qor32s o1, o2, o3;
    V u0, u1, u2, u3;
    [[gnu::always_inline]] SmallProbes(const T* pattern, Qor32s m)
        : o1(m - 1), o2(static_cast<Qor32s>(static_cast<Qor32u>(m) / 2)), o3(m > 1 ? 1 : 0),
          u0(L::splat(loadUnit(pattern))), u1(L::splat(loadUnit(pattern + o1))),
          u2(L::splat(loadUnit(pattern + o2))), u3(L::splat(loadUnit(pattern + o3)))
    {
    }
    /* Lane i is set when candidate s + i agrees at every probe (a full
     * block of real candidates, see the file comment). */
    [[gnu::always_inline]] uint64_t block(const T* s) const
    {
        const V a = L::both(L::equal(L::load(s), u0), L::equal(L::load(s + o1), u1));
        const V b = L::both(L::equal(L::load(s + o2), u2), L::equal(L::load(s + o3), u3));
        return L::maskOf(L::both(a, b));
    }
};

/* The lowest (highest for kReverse) candidate of a mask that matches. */
template <typename T, int W, bool kReverse>
[[gnu::always_inline]] inline Qor32s firstMatch(uint64_t mask, const T* src, const T* pattern, Qor32s m)
{
    using L = Lanes<T, W>;
    const size_t patternBytes = static_cast<size_t>(m) * sizeof(T);
    while (mask != 0) {
        const int bit = kReverse ? qorsimd::highestBit64(mask) : qorsimd::lowestBit64(mask);
        const Qor32s i = bit >> L::kShift;
        if (m <= 4 || equalBytes(bytes(src + i), bytes(pattern), patternBytes)) return i;
        mask &= ~(static_cast<uint64_t>(1) << bit);
    }
    return -1;
}

/* More than one block and at most kSmallCandidates candidates: blocks at
 * 0, kUnits, 2 kUnits (each moved down to the last block where it would
 * run past it) and at the last kUnits candidates overlap, and every
 * candidate's probe bits go into one mask. Short enough to run in line in
 * the exported functions. */
template <typename T, int W, bool kReverse>
[[gnu::always_inline]] inline Qor32s scanBlocks(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    using L = Lanes<T, W>;
    constexpr Qor32s kUnits = L::kUnits;
    constexpr int kBlocks = kSmallCandidates<T> / kUnits;
    const SmallProbes<T, W> probes(pattern, m);
    const Qor32s last = n - m + 1 - kUnits;
    uint64_t mask = probes.block(src) | probes.block(src + last) << (last << L::kShift);
    for (int k = 1; k < kBlocks - 1; ++k) {
        const Qor32s at = k * kUnits < last ? k * kUnits : last;
        mask |= probes.block(src + at) << (at << L::kShift);
    }
    return firstMatch<T, W, kReverse>(mask, src, pattern, m);
}

/* A short source: n >= kUnits units and at most kSmallCandidates
 * candidates. More than one block of them goes to scanBlocks; with one
 * block or less, the block at 0 has each probe's load moved down to end at
 * the source's end and its mask shifted back by as many lanes. */
template <typename T, int W, bool kReverse>
Qor32s scanSmall(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    using L = Lanes<T, W>;
    constexpr Qor32s kUnits = L::kUnits;
    const Qor32s candidates = n - m + 1;
    if (candidates > kUnits) return scanBlocks<T, W, kReverse>(src, n, pattern, m);
    const SmallProbes<T, W> p(pattern, m);
    const Qor32s top = n - kUnits;
    const auto probe = [&](Qor32s at, typename L::V u) {
        const Qor32s from = at < top ? at : top;
        return L::maskOf(L::equal(L::load(src + from), u)) >> ((at - from) << L::kShift);
    };
    const uint64_t mask = L::maskOf(L::equal(L::load(src), p.u0)) & probe(p.o1, p.u1) & probe(p.o2, p.u2) &
                          probe(p.o3, p.u3) & qorsimd::lowBits(candidates << L::kShift);
    return firstMatch<T, W, kReverse>(mask, src, pattern, m);
}

/* The exported functions' body: the argument checks (null pointers, then
 * negative lengths), then a source of a few blocks of candidates scanned
 * in line, as is a pattern as long as the source; anything else goes to
 * Kernel through one call that stores the result, so that the short paths
 * need no saved registers for it. */
template <typename T, Qor32s (*Kernel)(const T*, Qor32s, const T*, Qor32s)>
[[gnu::noinline]] QorStatus storeFound(const T* src, Qor32s n, const T* pattern, Qor32s m, Qor32s* pIndex)
{
    *pIndex = Kernel(src, n, pattern, m);
    return qorStsOk;
}

template <typename T, bool kReverse, Qor32s (*Kernel)(const T*, Qor32s, const T*, Qor32s)>
[[gnu::always_inline]] inline QorStatus checkedSearch(const T* src, Qor32s n, const T* pattern, Qor32s m, Qor32s* pIndex)
{
    constexpr int W = qorsimd::kSimdWidth;
    if (src == nullptr || pattern == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (n < 0 || m < 0) return qorStsLength;
    if (fewBlocks<T, W>(n, m)) {
        *pIndex = scanBlocks<T, W, kReverse>(src, n, pattern, m);
        return qorStsOk;
    }
    if (n == m && m > 0) {
        /* A pattern as long as the source: one equality test. */
        *pIndex = equalBytes(bytes(src), bytes(pattern), static_cast<size_t>(m) * sizeof(T)) ? 0 : -1;
        return qorStsOk;
    }
    return storeFound<T, Kernel>(src, n, pattern, m, pIndex);
}

/* Smallest matching candidate in [0, n - m], or -1. Runs of kUnroll blocks
 * (the last of them ending at the last candidate), or, with fewer
 * candidates, single blocks and then the last block again (see the file
 * comment). */
template <typename T, int W, int kProbes, bool kRare, int kUnroll, bool kPaired = false>
Qor32s scanForward(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    using L = Lanes<T, W>;
    constexpr Qor32s kUnits = L::kUnits;
    const Qor32s candidates = n - m + 1;
    if (candidates < kUnits) return fewCandidates<T, false>(src, n, pattern, m);
    const Probes<T, W, kProbes, kRare, kPaired> probes(pattern, m);
    Qor32s p = 0;
    if (kUnroll > 1) {
        if (candidates >= (kUnroll + 1) * kUnits) {
            /* The first block, then on from where the first probe's loads
             * fall on W-byte boundaries (fewer loads that span two cache
             * lines). Candidates of the first block may be tested again;
             * they fail again. */
            for (unsigned mask = L::maskOf(probes.block(src)); mask != 0; mask &= mask - 1) {
                const Qor32s i = lowestLane<T>(mask);
                if (probes.matches(src + i)) return i;
            }
            const uintptr_t at = qorsimd::addressOf(src + probes.offset(0));
            p = (at % sizeof(T)) != 0 ? kUnits : static_cast<Qor32s>((W - (at & (W - 1))) / sizeof(T));
        }
        /* The smallest match among the kUnroll blocks from candidate at. */
        const auto run = [&](Qor32s at) -> Qor32s {
            const typename L::V any = probes.template run<kUnroll>(src + at);
            if (L::maskOf(any) != 0) {
                /* Rare: the blocks are filtered again, one at a time. */
                for (int k = 0; k < kUnroll; ++k) {
                    const Qor32s base = at + k * kUnits;
                    for (unsigned mask = L::maskOf(probes.block(src + base)); mask != 0; mask &= mask - 1) {
                        const Qor32s i = base + lowestLane<T>(mask);
                        if (probes.matches(src + i)) return i;
                    }
                }
            }
            return -1;
        };
        while (candidates - p >= kUnroll * kUnits) {
            const Qor32s i = run(p);
            if (i >= 0) return i;
            p += kUnroll * kUnits;
        }
        /* The rest in one more run that ends at the last candidate; the
         * candidates below p that it tests again fail again. */
        if (p < candidates && candidates >= kUnroll * kUnits) return run(candidates - kUnroll * kUnits);
    }
    while (p < candidates) {
        unsigned skip = 0; /* lanes of candidates tested already */
        Qor32s base = p;
        if (candidates - p < kUnits) {
            base = candidates - kUnits;
            skip = (1u << ((p - base) << L::kShift)) - 1;
        }
        for (unsigned mask = L::maskOf(probes.block(src + base)) & ~skip; mask != 0; mask &= mask - 1) {
            const Qor32s i = base + lowestLane<T>(mask);
            if (probes.matches(src + i)) return i;
        }
        p = base + kUnits;
    }
    return -1;
}

/* Largest matching candidate in [0, n - m], or -1: blocks from the top
 * down (with 32-byte vectors the runs of kUnroll blocks from where the
 * first probe's loads are aligned), the lowest block again starting at
 * candidate 0. */
template <typename T, int W, int kProbes, bool kRare, int kUnroll, bool kPaired = false>
Qor32s scanReverse(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    using L = Lanes<T, W>;
    constexpr Qor32s kUnits = L::kUnits;
    constexpr Qor32s kPrefetchUnits = 1024 / static_cast<Qor32s>(sizeof(T));
    Qor32s top = n - m + 1; /* candidates [0, top) are still to be tested */
    if (top < kUnits) return fewCandidates<T, true>(src, n, pattern, m);
    const Probes<T, W, kProbes, kRare, kPaired> probes(pattern, m);
    if (kUnroll > 1) {
        if (W > 16 && top >= (kUnroll + 1) * kUnits) {
            /* The last block, then on down from where the first probe's
             * loads fall on W-byte boundaries (fewer loads that span two
             * cache lines). Candidates of the last block may be tested
             * again; they fail again. With 16-byte vectors the descending
             * scan ran slower so (about 16 against 28 GB/s at 4 KiB with
             * 8- and 16-byte patterns), and it keeps the source's own
             * alignment. */
            const Qor32s base = top - kUnits;
            for (unsigned mask = L::maskOf(probes.block(src + base)); mask != 0;) {
                const int bit = highestBit(mask);
                const Qor32s i = base + (bit >> L::kShift);
                if (probes.matches(src + i)) return i;
                mask &= ~(1u << bit);
            }
            const uintptr_t at = qorsimd::addressOf(src + top + probes.offset(0));
            top -= (at % sizeof(T)) != 0 ? kUnits : static_cast<Qor32s>(((at - 1) & (W - 1)) / sizeof(T)) + 1;
        }
        while (top >= kUnroll * kUnits) {
            const Qor32s low = top - kUnroll * kUnits;
            /* Descending streams are fetched less eagerly by the processor
             * than ascending ones: ask for the bytes 1 KiB ahead, only
             * while they are part of the source. */
            if (low >= kPrefetchUnits) _mm_prefetch(reinterpret_cast<const char*>(src + low - kPrefetchUnits), _MM_HINT_T0);
            const typename L::V any = probes.template run<kUnroll>(src + low);
            if (L::maskOf(any) != 0) {
                for (int k = kUnroll - 1; k >= 0; --k) {
                    const Qor32s base = low + k * kUnits;
                    for (unsigned mask = L::maskOf(probes.block(src + base)); mask != 0;) {
                        const int bit = highestBit(mask);
                        const Qor32s i = base + (bit >> L::kShift);
                        if (probes.matches(src + i)) return i;
                        mask &= ~(1u << bit);
                    }
                }
            }
            top = low;
        }
    }
    while (top > 0) {
        Qor32s base = top - kUnits;
        unsigned keep = L::kMaskBits; /* lanes of candidates not yet tested */
        if (base < 0) {
            base = 0;
            keep = (1u << (top << L::kShift)) - 1;
        }
        for (unsigned mask = L::maskOf(probes.block(src + base)) & keep; mask != 0;) {
            const int bit = highestBit(mask);
            const Qor32s i = base + (bit >> L::kShift);
            if (probes.matches(src + i)) return i;
            mask &= ~(1u << bit);
        }
        top = base;
    }
    return -1;
}

/* True when some unit of a pattern of at most four units is rare in text
 * (a capital, a digit, most punctuation, a control byte, a unit above
 * 0xFF): then its two rarest units filter well enough, and a compare of the
 * whole pattern in the filter would cost more than it saves. */
template <typename T>
inline bool hasRareUnit(const T* pattern, Qor32s m)
{
    int rarest = 255;
    for (Qor32s i = 0; i < m; ++i) {
        const int c = commonness(loadUnit(pattern + i));
        rarest = c < rarest ? c : rarest;
    }
    return rarest < 150;
}

/* The kernel for one pattern length class. Sources of fewer units than a
 * block of W bytes holds go to the next narrower width, and below one
 * 16-byte block to the candidate-by-candidate comparison; up to
 * kSmallCandidates candidates go to scanSmall. On those and on other
 * sources shorter than kRareProbesFrom the probes are the first, last,
 * middle and second unit (every unit of a pattern of up to four). On longer
 * sources patterns of up to four units are compared whole by the filter
 * unless one of their units is rare; the others get two rare units as
 * probes: a block apart for patterns longer than a block in the unrolled
 * scans, else the rarest near each end. */
template <typename T, int kUnroll, bool kReverse, int W = qorsimd::kSimdWidth>
Qor32s scan(const T* src, Qor32s n, const T* pattern, Qor32s m)
{
    using L = Lanes<T, W>;
    if (m < 1 || m > n) return -1; /* an empty pattern is never found */
    if (n - m < 4) {
        /* At most four candidates: a pattern as long as the source is an
         * equality test, and a few more candidates cost less one by one
         * than the probes' set-up. */
        if (n == m) return equalBytes(bytes(src), bytes(pattern), static_cast<size_t>(m) * sizeof(T)) ? 0 : -1;
        return fewCandidates<T, kReverse>(src, n, pattern, m);
    }
    if (n < L::kUnits) {
        if constexpr (W > 16) return scan<T, kUnroll, kReverse, W / 2>(src, n, pattern, m);
        else return fewCandidates<T, kReverse>(src, n, pattern, m);
    }
    if (n - m + 1 <= kSmallCandidates<T>) return scanSmall<T, W, kReverse>(src, n, pattern, m);
    const bool rare = n >= kRareProbesFrom && (m > 4 || (m > 2 && hasRareUnit(pattern, m)));
    if (kReverse) {
        if (rare && kUnroll > 1 && m > L::kUnits) return scanReverse<T, W, 2, true, kUnroll, true>(src, n, pattern, m);
        if (rare) return scanReverse<T, W, 2, true, kUnroll>(src, n, pattern, m);
        if (m == 1) return scanReverse<T, W, 1, false, kUnroll>(src, n, pattern, m);
        if (m == 2) return scanReverse<T, W, 2, false, kUnroll>(src, n, pattern, m);
        if (m == 3) return scanReverse<T, W, 3, false, kUnroll>(src, n, pattern, m);
        return scanReverse<T, W, 4, false, kUnroll>(src, n, pattern, m);
    }
    if (rare && kUnroll > 1 && m > L::kUnits) return scanForward<T, W, 2, true, kUnroll, true>(src, n, pattern, m);
    if (rare) return scanForward<T, W, 2, true, kUnroll>(src, n, pattern, m);
    if (m == 1) return scanForward<T, W, 1, false, kUnroll>(src, n, pattern, m);
    if (m == 2) return scanForward<T, W, 2, false, kUnroll>(src, n, pattern, m);
    if (m == 3) return scanForward<T, W, 3, false, kUnroll>(src, n, pattern, m);
    return scanForward<T, W, 4, false, kUnroll>(src, n, pattern, m);
}

} // namespace ownfind

#endif /* QORCH_SEARCH_FIND_BLOCKS_H */
