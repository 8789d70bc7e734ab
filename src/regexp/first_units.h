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

private:
    void item(const QorsRegExpNode* n, ReUnitSet& set) const;
    const QorsRegExpNode* prog_;
    Qor32s nodes_;
    Qor32u foldFlags_;  /* flag words to try: i and s when anywhere in force */
};

/* Index of the first unit of src[0..len) in the set, or -1 (the set must
 * not be full). */
Qor32s reScanUnitSet(const Qor8u* src, Qor32s len, const ReUnitSet& set);
Qor32s reScanUnitSet_scalar(const Qor8u* src, Qor32s len, const ReUnitSet& set);
Qor32s reScanUnitSet_ssse3(const Qor8u* src, Qor32s len, const ReUnitSet& set);

#endif /* QORCH_REGEXP_FIRST_UNITS_H */
