/*
 * unicode_lookup.cpp - lookups in the Unicode 5.1 character table for the
 * matcher: reFoldCase, reCategory, reIsMark, reIsListed, reInUniformRange
 * and the category test of property nodes, reCategoryTest.
 *
 * A code point in one of the ten uniform ranges is answered from its range;
 * otherwise it is listed when the character table holds a record for it, and
 * unassigned (category 0x2010, folding to itself) when it does not. The
 * record is found by the page index (one entry per 256 code points) and a
 * bisection inside the page, at most eight steps. Negative values and values
 * above 0x10FFFF are never listed. Nothing here has state.
 */
#include "regexp/unicode_tables.h"

namespace {

constexpr Qor32s majorBits(Qor32s code) { return code & ~0x7F; }
constexpr Qor32s minorBits(Qor32s code) { return code & 0x7F; }

/* The range holding cp, or null. Every range starts at or above 0x3400, so
 * the common scripts leave at the first comparison. */
const ReUniformRange* uniformRangeOf(Qor32s cp)
{
    if (cp < 0x3400)
        return nullptr;
    const Qor32u u = static_cast<Qor32u>(cp);
    for (const ReUniformRange& range : reUniformRanges) {
        if (u < range.first)
            return nullptr;  /* ascending and disjoint */
        if (u <= range.last)
            return &range;
    }
    return nullptr;
}

/* The record of cp, or null when cp is not listed. */
const ReCharRecord* recordOf(Qor32s cp)
{
    if (cp < 0 || cp > 0x10FFFF)
        return nullptr;
    const Qor32u u = static_cast<Qor32u>(cp);
    int lo = reCharIndex[u >> 8];
    int hi = reCharIndex[(u >> 8) + 1];
    while (lo < hi) {
        const int mid = (lo + hi) >> 1;
        if (reCharTable[mid].codePoint < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < reCharCount && reCharTable[lo].codePoint == u)
        return &reCharTable[lo];
    return nullptr;
}

} // namespace

bool reInUniformRange(Qor32s cp)
{
    return uniformRangeOf(cp) != nullptr;
}

bool reIsListed(Qor32s cp)
{
    return uniformRangeOf(cp) == nullptr && recordOf(cp) != nullptr;
}

Qor32s reFoldCase(Qor32s cp)
{
    if (uniformRangeOf(cp))
        return cp;
    const ReCharRecord* record = recordOf(cp);
    return record && record->lower != 0 ? static_cast<Qor32s>(record->lower) : cp;
}

Qor32s reCategory(Qor32s cp)
{
    if (const ReUniformRange* range = uniformRangeOf(cp))
        return range->category;
    const ReCharRecord* record = recordOf(cp);
    return record ? record->category : reCategoryUnassigned;
}

bool reIsMark(Qor32s cp)
{
    if (uniformRangeOf(cp))
        return false;
    const ReCharRecord* record = recordOf(cp);
    return record && majorBits(record->category) == 0x100;
}

Qor32s reCategoryTest(Qor32s cp, Qor32s code)
{
    bool matches;
    if (const ReUniformRange* range = uniformRangeOf(cp)) {
        /* A range matches a code whose every bit its category holds. */
        matches = (range->category & code) == code;
    } else if (const ReCharRecord* record = recordOf(cp)) {
        const Qor32s g = record->category;
        matches = majorBits(g) == majorBits(code) && (minorBits(code) == 0 || (minorBits(g) & code) != 0);
    } else {
        /* An unassigned code point matches only the unassigned category. */
        matches = code == reCategoryUnassigned;
    }
    return matches ? 0 : -1;
}
