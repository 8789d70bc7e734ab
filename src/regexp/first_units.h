/*
 * first_units.h - the set of first units with which a match can begin,
 * computed from the program before a search, and the vector scan for the
 * next unit of such a set (first_units.cpp).
 *
 * The set is a superset: a position whose unit is outside it can never
 * begin a match, so the search may skip it.
 */
#ifndef QORCH_REGEXP_FIRST_UNITS_H
#define QORCH_REGEXP_FIRST_UNITS_H

#include "regexp/program.h"

#include <cstdint>

/* A set of byte values. */
struct ReUnitSet {
    uint64_t w[4];
    void clear() { w[0] = w[1] = w[2] = w[3] = 0; }
    void add(Qor32u b) { w[b >> 6] |= uint64_t{1} << (b & 63); }
    void addAll() { w[0] = w[1] = w[2] = w[3] = ~uint64_t{0}; }
    bool has(Qor32u b) const { return (w[b >> 6] >> (b & 63)) & 1; }
    void unite(const ReUnitSet& o)
    {
        for (int i = 0; i < 4; ++i)
            w[i] |= o.w[i];
    }
    bool full() const { return (w[0] & w[1] & w[2] & w[3]) == ~uint64_t{0}; }
    int count() const;
};

/* The first-unit analysis of one program. */
class ReFirstUnits {
public:
    ReFirstUnits(const QorsRegExpNode* program, Qor32s nodeCount, Qor32u optionBits);
    /* Adds to set every unit that can begin a text matched by the nodes
     * from..to-1 (a sequence without bars of its own level); returns true
     * when the sequence may match the empty text or cannot be told. */
    bool sequence(Qor32s from, Qor32s to, ReUnitSet& set) const;

    /* The first units of what the node at index i (an item or a group
     * opener) consumes first; false when it may consume nothing there (a
     * quantifier with minimum 0, a nullable body) or cannot be told. */
    bool mustStartWith(Qor32s i, ReUnitSet& set) const;

    /* For matches that always hold at least two units: adds to a the
     * units a match of the nodes from..to-1 can begin with and to b the
     * units that can follow that first unit; false when this cannot be
     * told (then a and b are to be ignored). serial: the level's bars. */
    bool pairs(Qor32s from, Qor32s to, Qor32s serial, ReUnitSet& a, ReUnitSet& b) const;

    /* The greatest length in units of a text that the nodes from..to-1
     * can match (bars of the level split alternatives), or kUnbounded. */
    static constexpr int64_t kUnbounded = int64_t{1} << 40;
    int64_t maxLength(Qor32s from, Qor32s to, Qor32s serial) const;

private:
    void item(const QorsRegExpNode* n, ReUnitSet& set) const;
    const QorsRegExpNode* prog_;
    Qor32s nodes_;
    Qor32u foldFlags_;  /* flag words to try: i and s when anywhere in force */
};

/* A set prepared for scanning: the row tables of the vector scan (bit h of
 * lowRows[l] says whether the unit 16h + l, h < 8, is in the set;
 * highRows[l] the same for h >= 8) and the single member, if only one. */
struct ReUnitScanner {
    alignas(16) Qor8u lowRows[16];
    alignas(16) Qor8u highRows[16];
    ReUnitSet set;
    Qor32s single;  /* the one member, or -1 */
    void prepare(const ReUnitSet& s);
};

/* Index of the first position p of src[0..len) with p + 1 < len, src[p]
 * in a and src[p + 1] in b, or -1. */
Qor32s reScanUnitPair(const Qor8u* src, Qor32s len, const ReUnitScanner& a, const ReUnitScanner& b);
Qor32s reScanUnitPair_scalar(const Qor8u* src, Qor32s len, const ReUnitSet& a, const ReUnitSet& b);

/* Index of the first unit of src[0..len) in the set, or -1. */
Qor32s reScanUnitSet(const Qor8u* src, Qor32s len, const ReUnitScanner& sc);
Qor32s reScanUnitSet_scalar(const Qor8u* src, Qor32s len, const ReUnitSet& set);
Qor32s reScanUnitSet_ssse3(const Qor8u* src, Qor32s len, const ReUnitScanner& sc);

/* Facts about single nodes that the shortcuts of the matcher look up,
 * computed on first use during one search (nodes below kNodes only). */
class ReNodeCache {
public:
    static constexpr Qor32s kNodes = 96;
    ReNodeCache(const QorsRegExpNode* program, Qor32s nodeCount, Qor32u optionBits)
        : prog_(program), nodes_(nodeCount), fu_(program, nodeCount, optionBits)
    {
        for (Qor32s i = 0; i < kNodes; ++i)
            state_[i] = 0;
    }
    /* False when the node at i must consume a first unit that the text at
     * P (remaining R) does not begin with, so running it there fails. */
    bool canStart(Qor32s i, const Qor8u* P, Qor32s R)
    {
        if (i < 0 || i >= kNodes || i >= nodes_)
            return true;
        if (!(state_[i] & kStartDone)) {
            start_[i].clear();
            if (fu_.mustStartWith(i, start_[i]))
                state_[i] |= kStartUsable;
            state_[i] |= kStartDone;
        }
        if (!(state_[i] & kStartUsable))
            return true;
        return R > 0 && start_[i].has(*P);
    }
    /* The class at node i on the ASCII unit u (exactly as the class test);
     * -1 when the node is not cached. */
    int classAscii(Qor32s i, Qor32u u, Qor32u flags);

private:
    enum : Qor8u { kStartDone = 1, kStartUsable = 2, kClassDone = 4 };
    const QorsRegExpNode* prog_;
    Qor32s nodes_;
    ReFirstUnits fu_;
    Qor8u state_[kNodes];
    ReUnitSet start_[kNodes];
    uint64_t classBits_[kNodes][2][2];
};

#endif /* QORCH_REGEXP_FIRST_UNITS_H */
