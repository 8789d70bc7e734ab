/*
 * case_table.h - ownCaseTable, the constant case table of all 65,536 16-bit
 * units, and the single-unit mappings read from it. The table is generated
 * (case_table.cpp, by tools/gen_case_table.py from data/case_mappings.txt)
 * and never edited by hand.
 *
 * Three levels: level1[u >> 6] is the offset (a multiple of 64) of the
 * unit's row in level2; level2[offset + (u & 63)] indexes level3, the case
 * records. A record has bit 20 set when the unit has an uppercase mapping
 * (u - delta), bit 21 when it has a lowercase mapping (u + delta), and the
 * signed 10-bit delta in bits 22..31 (arithmetic shift right by 22). Only the
 * four titlecase units have both bits; a unit with neither maps to itself.
 */
#ifndef QORCH_TEXT_CASE_TABLE_H
#define QORCH_TEXT_CASE_TABLE_H

#include "qorch.h"

struct OwnCaseTable {
    const Qor16u* level1; /* 1024 row offsets */
    const Qor8u* level2;  /* level2Rows rows of 64 record indexes */
    const Qor32u* level3; /* numRecords case records, at most 128 */
    Qor32s level2Rows;
    Qor32s numRecords;
};

extern const OwnCaseTable ownCaseTable;

enum : Qor32u {
    ownCaseHasUpper = 1u << 20,
    ownCaseHasLower = 1u << 21
};

/* The case record of unit u (0..0xFFFF). */
inline Qor32s ownCaseRecord(Qor32u u)
{
    const OwnCaseTable& t = ownCaseTable;
    return static_cast<Qor32s>(t.level3[t.level2[t.level1[u >> 6] + (u & 63)]]);
}

/* Lowercase mapping of one unit: u + delta when the record has bit 21. */
inline Qor32u ownLowercaseUnit(Qor32u u)
{
    const Qor32s r = ownCaseRecord(u);
    return (static_cast<Qor32u>(r) & ownCaseHasLower) ? static_cast<Qor32u>(static_cast<Qor32s>(u) + (r >> 22)) & 0xFFFFu : u;
}

/* Uppercase mapping of one unit: u - delta when the record has bit 20. */
inline Qor32u ownUppercaseUnit(Qor32u u)
{
    const Qor32s r = ownCaseRecord(u);
    return (static_cast<Qor32u>(r) & ownCaseHasUpper) ? static_cast<Qor32u>(static_cast<Qor32s>(u) - (r >> 22)) & 0xFFFFu : u;
}

#endif
