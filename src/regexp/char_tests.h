/*
 * char_tests.h - the character-level services of the matcher and the match
 * driver: reading one UTF-8 character, the class-type tests, literal unit
 * comparison under ASCII case folding, and the bracket-class test.
 *
 * Every test yields a signed value: 0 or above "matches", negative "does not
 * match"; inversion words (0 or -1) are applied by exclusive or. None of
 * these functions changes any state; none reads outside [pos, pos + remaining).
 */
#ifndef QORCH_REGEXP_CHAR_TESTS_H
#define QORCH_REGEXP_CHAR_TESTS_H

#include "regexp/program.h"

/* One character read from UTF-8 text. */
struct ReChar {
    Qor32s cp;     /* code point (the unit's own value for an invalid form) */
    Qor32s width;  /* units it takes: 1 for ASCII and for every invalid form */
};

/* Reads the character at pos, with remaining >= 1 units available. An
 * invalid form (continuation unit, 0xFE/0xFF, a missing or foreign
 * continuation, a sequence past the end, an over-long form) is the single
 * unit at pos. Surrogates and values above 0x10FFFF in well-formed
 * sequences of up to six units are taken as they are. */
ReChar reDecodeUtf8_slow(const Qor8u* pos, Qor32s remaining);
inline ReChar reDecodeUtf8(const Qor8u* pos, Qor32s remaining)
{
    if (*pos < 0x80)
        return ReChar{*pos, 1};
    return reDecodeUtf8_slow(pos, remaining);
}

/* The width of the character that ends at pos in the forward reading that
 * starts at (or before) floor: the number of units to step back by. floor
 * must be a character boundary below pos. */
Qor32s reWidthBefore(const Qor8u* floor, const Qor8u* pos);

/* True when pos lies inside a well-formed multi-unit character of the
 * forward reading that starts at the boundary floor (so the reading never
 * stops at pos); limit is the end of the readable text. */
bool reInsideChar(const Qor8u* floor, const Qor8u* pos, const Qor8u* limit);

/* Word unit: A-Z, a-z, 0-9, "_". */
inline bool reIsWordUnit(Qor32u u)
{
    return (u - '0' < 10u) || ((u | 0x20u) - 'a' < 26u) || u == '_';
}

/* The class-type test of one unit u for the letter ".", "d", "D", "s", "S",
 * "w" or "W"; any other letter never matches. "." matches everything but a
 * line feed, and everything when dotAll is set. */
inline Qor32s reTypeTest(Qor32s letter, Qor32u u, bool dotAll)
{
    switch (letter) {
    case '.': return (dotAll || u != 10) ? 0 : -1;
    case 'd': return (u - '0' < 10u) ? 0 : -1;
    case 'D': return (u - '0' < 10u) ? -1 : 0;
    case 's': return (u == 32 || u - 9 < 2u || u - 12 < 2u) ? 0 : -1;
    case 'S': return (u == 32 || u - 9 < 2u || u - 12 < 2u) ? -1 : 0;
    case 'w': return reIsWordUnit(u) ? 0 : -1;
    case 'W': return reIsWordUnit(u) ? -1 : 0;
    default: return -1;
    }
}

/* Literal comparison of the subject unit s with the pattern unit p: equal,
 * or, under case folding, both differ only in bit 0x20 and s is a letter. */
inline bool reUnitEq(Qor32u s, Qor32u p, bool fold)
{
    if (s == p)
        return true;
    return fold && (s ^ p) == 0x20u && ((s | 0x20u) - 'a' < 26u);
}

/* n subject units against n pattern units (memcmp, or ASCII folding). */
bool reUnitsEq(const Qor8u* s, const Qor8u* p, Qor32s n, bool fold);

/* The width of the subject text at pos (remaining units) that equals the
 * n pattern bytes lit under case folding of UTF-8 text: ASCII pattern
 * units by the ASCII rule, every multi-unit pattern character against the
 * subject's character by its case-fold partner (so the widths may differ);
 * -1 when it does not match. */
Qor32s reFoldedTextWidth(const Qor8u* pos, Qor32s remaining, const Qor8u* lit, Qor32s n);

/* The bracket-class test of the class node (followed by its members) at the
 * character c whose first unit is u. True when the class matches; it then
 * consumes c.width units. */
bool reClassTest(const QorsRegExpNode* classNode, Qor32u u, ReChar c, Qor32u flags);

/* The test of one Unicode item (reOpCodePoint, reOpProperty, reOpRange,
 * reOpRangeSet) on the code point cp, as a single item. */
bool reCodePointItem(const QorsRegExpNode* node, Qor32s cp, Qor32u flags);

/* The extended character ("\X") at pos: a character that is listed in the
 * character table or lies in a uniform range, is not a mark, followed by
 * every listed mark after it. Returns its width in units, or -1. */
Qor32s reExtCharWidth(const Qor8u* pos, Qor32s remaining);

/* True for a character that can begin an extended character. */
bool reIsExtBase(Qor32s cp);

#endif /* QORCH_REGEXP_CHAR_TESTS_H */
