/*
 * unicode_tables.h - the constant Unicode 5.1 tables of the regular-expression
 * engine, defined in the generated unicode_tables.cpp
 * (tools/gen_unicode_tables.py from src/regexp/data/). Read through the
 * lookups of unicode.h; the property-name lookup reads the script and block
 * tables directly.
 */
#ifndef QORCH_REGEXP_UNICODE_TABLES_H
#define QORCH_REGEXP_UNICODE_TABLES_H

#include "regexp/unicode.h"


constexpr int reCharCount = 19316;
constexpr int reUniformRangeCount = 10;
constexpr int reScriptCount = 77;
constexpr int reScriptPairCount = 1344;
constexpr int reBlockCount = 171;
constexpr int reBlockNameBytes = 128;
/* Code points per block of the two-stage lookup table. */
constexpr int reCharBlock = 128;

/* One code point that the character data lists individually. */
struct ReCharRecord {
    Qor32u codePoint;
    Qor32s category;
    Qor32u upper;  /* simple upper-case mapping, only when lower is 0; not read */
    Qor32u lower;  /* simple lower-case mapping (the case-fold partner), or 0 */
};
static_assert(sizeof(ReCharRecord) == 16);

/* What the lookups answer for one code point. */
enum ReCharKind : Qor8u {
    reCharUnassigned = 0, /* neither listed nor in a uniform range: category 0x2010 */
    reCharListed = 1,     /* has a record in reCharTable */
    reCharInRange = 2,    /* lies in one of the uniform ranges */
};
struct ReCharProps {
    ReCharKind kind;
    Qor32s category;
    Qor32s foldDelta;  /* case-fold partner minus the code point (0: itself) */
};

/* A code point and the case-fold partner it folds to. */
struct ReFoldSource {
    Qor32u partner;
    Qor32u codePoint;
};

/* A range of code points that share one category and are not listed. */
struct ReUniformRange {
    Qor32u first;
    Qor32u last;
    Qor32s category;
};

/* A script: its name as written in a pattern and its pairs in
 * reScriptRangePairs (pair index, not word index). */
struct ReScript {
    const char* name;
    Qor32s firstPair;
    Qor32s pairCount;
};

/* A block: "In" + its name without spaces and hyphens, zero-padded. */
struct ReBlock {
    char name[reBlockNameBytes];
    Qor32u first;
    Qor32u last;
};
static_assert(sizeof(ReBlock) == reBlockNameBytes + 8);

/* Sorted by code point. */
extern const ReCharRecord reCharTable[reCharCount];
/* The two-stage lookup table, derived from reCharTable and reUniformRanges:
 * the answers for cp are reCharProps[reCharBlocks[reCharBlockOf[cp / 128]][cp % 128]]
 * for every cp from 0 to 0x10FFFF. */
extern const ReCharProps reCharProps[];
extern const int reCharPropsCount;
extern const Qor8u reCharBlockOf[0x110000 / reCharBlock];
extern const Qor8u reCharBlocks[][reCharBlock];
extern const int reCharBlockCount;
extern const ReUniformRange reUniformRanges[reUniformRangeCount];
/* Every code point with a case-fold partner, sorted by partner, then by
 * code point. */
extern const ReFoldSource reFoldSources[];
extern const int reFoldSourceCount;
/* In the order in which a pattern's script name is tried. */
extern const ReScript reScripts[reScriptCount];
/* In the order of the block list. */
extern const ReBlock reBlocks[reBlockCount];

#endif /* QORCH_REGEXP_UNICODE_TABLES_H */
