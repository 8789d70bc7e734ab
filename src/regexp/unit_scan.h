/*
 * unit_scan.h - sets of byte values and the literal scans of the search:
 * the next occurrence of a literal under ASCII case folding, and the next
 * occurrence of any of a few short literals (unit_scan.cpp). The scans for
 * the next unit of a set and the next pair of units from two sets are
 * those of the prepared byte set (search/unit_set.h), made from a
 * ReUnitSet, called through reScanUnitSet and reScanUnitPair.
 *
 * Every table here is plain data without pointers and with 4-byte
 * alignment at most, so that it can live inside a compiled pattern at any
 * address the object may have. Each vector scan has a scalar form with the
 * same result, for the tests.
 */
#ifndef QORCH_REGEXP_UNIT_SCAN_H
#define QORCH_REGEXP_UNIT_SCAN_H

#include "qorch.h"
#include "search/unit_set.h"

#include <cstdint>

/* A set of byte values, as eight 32-bit words. */
struct ReUnitSet {
    Qor32u w[8];
    void clear()
    {
        for (Qor32u& x : w)
            x = 0;
    }
    void add(Qor32u b) { w[(b >> 5) & 7] |= Qor32u{1} << (b & 31); }
    void addAll()
    {
        for (Qor32u& x : w)
            x = ~Qor32u{0};
    }
    bool has(Qor32u b) const { return (w[(b >> 5) & 7] >> (b & 31)) & 1; }
    void unite(const ReUnitSet& o)
    {
        for (int i = 0; i < 8; ++i)
            w[i] |= o.w[i];
    }
    bool full() const
    {
        Qor32u a = ~Qor32u{0};
        for (Qor32u x : w)
            a &= x;
        return a == ~Qor32u{0};
    }
    int count() const;
};

/* The scans of the search over prepared byte sets, kept out of line so that
 * the driver's loop stays small: the index of the first unit of src[0..len)
 * in s, or -1; the first position p with p + 1 < len, src[p] in a and
 * src[p + 1] in b, or -1. */
Qor32s reScanUnitSet(const Qor8u* src, Qor32s len, const qorset::PreparedByteSet& s);
Qor32s reScanUnitPair(const Qor8u* src, Qor32s len, const qorset::PreparedByteSet& a, const qorset::PreparedByteSet& b);

/* Up to kMaxLiterals literals of 1 to kMaxLiteralLen units each, prepared
 * for the one-pass scan: literal k is bucket k; for each of the first
 * `probes` offsets j (at most 3, at most the shortest length), lowNib[j]
 * and highNib[j] map the low and high half of the unit at p + j to the
 * buckets whose literal can have it there. A position where all probes
 * agree on a bucket is then compared in full. Under `fold`, letters match
 * in either case (the literals are kept in lower case). */
struct ReLiteralSet {
    static constexpr int kMaxLiterals = 8;
    static constexpr int kMaxLiteralLen = 8;
    static constexpr int kMaxProbes = 3;
    Qor32s count;
    Qor32s fold;
    Qor32s probes;
    Qor32s shortest;
    Qor32s probeA, probeB;  /* (one literal under fold) the offsets reScanFolded compares first */
    Qor8u pairAt[kMaxLiterals][2];  /* per literal, the two offsets the pair scan compares */
    Qor8u len[kMaxLiterals];
    Qor8u bytes[kMaxLiterals][kMaxLiteralLen];
    Qor8u lowNib[kMaxProbes][16];
    Qor8u highNib[kMaxProbes][16];

    void clear();
    /* Adds a literal (its first kMaxLiteralLen units when longer); false
     * when the set is full or the literal is empty. */
    bool add(const Qor8u* lit, Qor32s n, bool foldCase);
    /* Fills the probe tables; call after the last add. */
    void prepare();
    /* True when a literal of the set begins at src (len units available). */
    bool matchesAt(const Qor8u* src, Qor32s len) const;
};

/* Index of the first position of src[0..len) where a literal of the set
 * begins and lies wholly inside, or -1. */
Qor32s reScanLiteralSet(const Qor8u* src, Qor32s len, const ReLiteralSet& ls);
Qor32s reScanLiteralSet_scalar(const Qor8u* src, Qor32s len, const ReLiteralSet& ls);
Qor32s reScanLiteralSet_ssse3(const Qor8u* src, Qor32s len, const ReLiteralSet& ls);
/* For up to four literals of two or more units: two units of each literal
 * (its rarest, pairAt) compared for 16 positions at once. */
Qor32s reScanLiteralSet_pairs(const Qor8u* src, Qor32s len, const ReLiteralSet& ls);

/* Index of the first (Rev: the last) occurrence of the n units of lit in
 * src[0..len) under ASCII case folding, or -1; n >= 1. The vector forms
 * compare two units of each position in both cases, then the rest: the
 * forward scan the units at offsets pa and pb (reFoldedProbes picks the
 * two rarest in running text), the reverse scan the first and last. */
void reFoldedProbes(const Qor8u* lit, Qor32s n, Qor32s* pa, Qor32s* pb);
Qor32s reScanFolded(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n, Qor32s pa, Qor32s pb);
Qor32s reScanFolded_scalar(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n);
Qor32s reScanFoldedRev(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n);
Qor32s reScanFoldedRev_scalar(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n);

#endif /* QORCH_REGEXP_UNIT_SCAN_H */
