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

#include <cstdint>

constexpr int reCharCount = 19316;
constexpr int reUniformRangeCount = 10;
constexpr int reScriptCount = 77;
constexpr int reScriptPairCount = 1344;
constexpr int reBlockCount = 171;
constexpr int reBlockNameBytes = 128;
/* Pages of 256 code points covering 0..0x10FFFF. */
constexpr int reCharPageCount = 0x110000 >> 8;

/* One code point that the character data lists individually. */
struct ReCharRecord {
    Qor32u codePoint;
    Qor32s category;
    Qor32u upper;  /* simple upper-case mapping, only when lower is 0; not read */
    Qor32u lower;  /* simple lower-case mapping (the case-fold partner), or 0 */
};
static_assert(sizeof(ReCharRecord) == 16);

/* The listed code points of one page of 256: bit (cp & 63) of
 * bits[(cp >> 6) & 3], and how many of the page's listed code points come
 * before each word. */
struct ReCharBitmap {
    uint64_t bits[4];
    Qor8u before[4];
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
/* reCharIndex[p] is the index of the first record whose code point is at
 * least 256 * p; reCharIndex[reCharPageCount] is reCharCount. */
extern const Qor16u reCharIndex[reCharPageCount + 1];
/* The bitmap of each page; entry 0 of reCharBitmaps is the empty page. */
extern const Qor16u reCharPageBitmap[reCharPageCount];
extern const ReCharBitmap reCharBitmaps[];
extern const int reCharBitmapCount;
extern const ReUniformRange reUniformRanges[reUniformRangeCount];
/* In the order in which a pattern's script name is tried. */
extern const ReScript reScripts[reScriptCount];
/* In the order of the block list. */
extern const ReBlock reBlocks[reBlockCount];

#endif /* QORCH_REGEXP_UNICODE_TABLES_H */
