/*
 * unicode_lookup.cpp - lookups in the Unicode 5.1 character table for the
 * matcher: reFoldCase, reCategory, reIsMark, reIsListed, reInUniformRange
 * and the category test of property nodes, reCategoryTest.
 *
 * A code point in one of the ten uniform ranges is answered from its range;
 * otherwise it is listed when the character table holds a record for it, and
 * unassigned (category 0x2010, folding to itself) when it does not. The
 * record is found without a search: each page of 256 code points has a
 * bitmap of its listed code points and the index of its first record, so a
 * record's index is that index plus the number of listed code points before
 * it in the page. Negative values and values above 0x10FFFF are never
 * listed. Nothing here has state.
 */
#include "regexp/unicode_tables.h"

#include <cstdint>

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

/* Set bits of w, without relying on a popcount instruction (not part of the
 * SSSE3 target). */
inline int bitCount(uint64_t w)
{
    w = w - ((w >> 1) & 0x5555555555555555ull);
    w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
    w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((w * 0x0101010101010101ull) >> 56);
}

/* The record of cp, or null when cp is not listed: the page's bitmap says
 * whether it is, and the number of listed code points before it in the page
 * is its distance from the page's first record. */
const ReCharRecord* recordOf(Qor32s cp)
{
    if (cp < 0 || cp > 0x10FFFF)
        return nullptr;
    const Qor32u u = static_cast<Qor32u>(cp);
    const Qor32u page = u >> 8;
    const ReCharBitmap& bitmap = reCharBitmaps[reCharPageBitmap[page]];
    const Qor32u word = (u >> 6) & 3;
    const uint64_t bits = bitmap.bits[word];
    const Qor32u bit = u & 63;
    if (((bits >> bit) & 1) == 0)
        return nullptr;
    const int index = reCharIndex[page] + bitmap.before[word] + bitCount(bits & ((uint64_t{1} << bit) - 1));
    return &reCharTable[index];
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
