/*
 * first_units.h - analysis of a program for the search plan: the units
 * with which a match can begin, the pairs of first two units, the longest
 * length of a match, and the literals a match must reach after a run of
 * single units (first_units.cpp).
 *
 * Every answer is a superset: a position the analysis rules out can never
 * begin a match, so the search may skip it.
 */
#ifndef QORCH_REGEXP_FIRST_UNITS_H
#define QORCH_REGEXP_FIRST_UNITS_H

#include "regexp/program.h"
#include "regexp/unit_scan.h"

#include <cstdint>

/* What every match of a sequence holds before it reaches one of a few
 * literals: a run of units from `run`, of minRun to maxRun units. */
struct ReLiteralFactor {
    ReUnitSet run;
    int64_t minRun;
    int64_t maxRun;  /* ReFirstUnits::kUnbounded when not bounded */
    ReLiteralSet literals;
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

    /* Every match of the nodes from..to-1 (bars of level serial split
     * alternatives) as a run of single units, then a literal of f; f is
     * to be cleared by the caller (minRun = kUnbounded, maxRun = 0). False
     * when that cannot be told, or the literals do not fit the set. */
    bool literalFactor(Qor32s from, Qor32s to, Qor32s serial, ReLiteralFactor& f) const;

private:
    bool literalAlternative(Qor32s from, Qor32s to, ReUnitSet run, int64_t minRun, int64_t maxRun,
                            ReLiteralFactor& f) const;
    void item(const QorsRegExpNode* n, ReUnitSet& set) const;
    void itemUnits(const QorsRegExpNode* n, ReUnitSet& set) const;
    const QorsRegExpNode* prog_;
    Qor32s nodes_;
    Qor32u foldFlags_;  /* flag words to try: i and s when anywhere in force */
    /* The units of each item, kept once computed (the first kMemo nodes). */
    static constexpr Qor32s kMemo = 256;
    mutable Qor32u memoDone_[kMemo / 32];
    mutable ReUnitSet memo_[kMemo];
};

/* The units of the shortest form of the code point cp (0 to 0x7FFFFFFF) in
 * the UTF-8 reading of the matcher, at most six; their count (0 for a
 * negative cp). */
Qor32s reEncodeUtf8(Qor32s cp, Qor8u out[6]);

/* The bracket class at cls on every ASCII unit, exactly as reClassTest
 * with the flag word reOpt_i (fold) or 0: bit u of out[u / 32]. */
void reClassAsciiBits(const QorsRegExpNode* cls, bool fold, Qor32u out[4]);

#endif /* QORCH_REGEXP_FIRST_UNITS_H */
