/*
 * unicode.h - the Unicode 5.1 services of the regular-expression engine:
 * lookups in the character table (case folding, general category, marks)
 * used by the matcher, and the property-name lookup used by the compiler
 * for "\p" and "\P". The tables themselves are generated data
 * (unicode_tables.cpp).
 *
 * Category codes: one major bit (L 0x80, M 0x100, Z 0x200, S 0x400,
 * N 0x800, P 0x1000, C 0x2000) and, for a single category, one minor bit
 * below it; 0x2010 (Cn) is an unassigned code point.
 *
 * Every code point is one of three kinds: listed individually in the
 * character table, in one of the ten uniform ranges (never listed, never a
 * mark), or unassigned. Values below 0 or above 0x10FFFF are unassigned.
 * The lookups are constant-time and have no state.
 */
#ifndef QORCH_REGEXP_UNICODE_H
#define QORCH_REGEXP_UNICODE_H

#include "regexp/program.h"

constexpr Qor32s reCategoryUnassigned = 0x2010;

/* The case-fold partner of cp (its lower-case mapping), or cp itself. */
Qor32s reFoldCase(Qor32s cp);
/* True when cp or a code point of its case class (the code points with
 * the same case-fold partner) lies in lo..hi: the range test under case
 * folding, which never loses a member of the range. */
bool reFoldInRange(Qor32s cp, Qor32s lo, Qor32s hi);
/* The general category code of cp. */
Qor32s reCategory(Qor32s cp);
/* True for a code point listed in the character table with a mark category. */
bool reIsMark(Qor32s cp);
/* True for a code point listed individually in the character table. */
bool reIsListed(Qor32s cp);
/* True when cp lies in one of the ten uniform ranges (ideographs, Hangul
 * syllables, surrogates, private use). */
bool reInUniformRange(Qor32s cp);
/* The category test of a reOpProperty node with code w1 on cp (not negated):
 * 0 or above when it matches, negative when it does not. */
Qor32s reCategoryTest(Qor32s cp, Qor32s code);
/* reCategoryTest with the code on every ASCII code point u (0 to 127): bit
 * u % 32 of out[u / 32] is set when it matches. */
void reCategoryAsciiBits(Qor32s code, Qor32u out[4]);

/* Base of the constant (first, last) code-point pairs of every script (1344
 * pairs, script after script, ascending within a script): the w4 of a
 * reOpRangeSet node is reStoreRef(reScriptRangePairs, pairs). */
extern const Qor32u reScriptRangePairs[];

/* Reads a property after "\p" (negated 0) or "\P" (negated -1), with
 * *pCursor at the "p" or "P". On success appends one node at
 * program[*pNext], increments *pNext, leaves *pCursor just after the
 * property and returns 0; on failure returns -1 with *pCursor at the offset
 * to report (qorStsRegExpBadEscape). */
Qor32s ownRegExpProperty(const char** pCursor, QorsRegExpNode* program, Qor32s* pNext, Qor32s negated);
/* With *pCursor at the first character of a name: when the name followed by
 * "}" is one of the 77 script names, appends its node, moves *pCursor to the
 * "}" and returns 0; otherwise returns -1 and leaves *pCursor unchanged. */
Qor32s ownRegExpScript(const char** pCursor, QorsRegExpNode* program, Qor32s* pNext, Qor32s negated);

#endif /* QORCH_REGEXP_UNICODE_H */
