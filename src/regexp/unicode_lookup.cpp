/*
 * unicode_lookup.cpp - lookups in the Unicode 5.1 character table for the
 * matcher: reFoldCase, reFoldInRange, reCategory, reIsMark, reIsListed,
 * reInUniformRange and the category test of property nodes, reCategoryTest,
 * also on all of ASCII at once (reCategoryAsciiBits).
 *
 * The answers are those of the character table and the ten uniform ranges:
 * a code point in a range is answered from its range; otherwise it is listed
 * when the table holds a record for it, and unassigned (category 0x2010,
 * folding to itself) when it does not. They are read from the two-stage
 * table that the generator derives from both (reCharBlockOf, reCharBlocks,
 * reCharProps): two byte loads and one small record per lookup, no search
 * and no branch on the code point beyond the check that it lies in
 * 0..0x10FFFF. Negative values and values above 0x10FFFF are unassigned.
 * Nothing here has state.
 */
#include "regexp/unicode_tables.h"

namespace {

constexpr Qor32s majorBits(Qor32s code) { return code & ~0x7F; }
constexpr Qor32s minorBits(Qor32s code) { return code & 0x7F; }

/* What the tables say about a value outside the code space. */
constexpr ReCharProps outsideProps{reCharUnassigned, reCategoryUnassigned, 0};

inline const ReCharProps& propsOf(Qor32s cp)
{
    if (static_cast<Qor32u>(cp) > 0x10FFFFu)
        return outsideProps;
    const Qor32u u = static_cast<Qor32u>(cp);
    return reCharProps[reCharBlocks[reCharBlockOf[u / reCharBlock]][u % reCharBlock]];
}

} // namespace

bool reInUniformRange(Qor32s cp)
{
    return propsOf(cp).kind == reCharInRange;
}

bool reIsListed(Qor32s cp)
{
    return propsOf(cp).kind == reCharListed;
}

Qor32s reFoldCase(Qor32s cp)
{
    return cp + propsOf(cp).foldDelta;
}

bool reFoldInRange(Qor32s cp, Qor32s lo, Qor32s hi)
{
    const Qor32s partner = reFoldCase(cp);
    if ((cp >= lo && cp <= hi) || (partner >= lo && partner <= hi))
        return true;
    /* The other code points that fold to the same partner: a bisection in
     * the table sorted by partner. */
    const Qor32u key = static_cast<Qor32u>(partner);
    Qor32s a = 0, b = reFoldSourceCount;
    while (a < b) {
        const Qor32s mid = a + (b - a) / 2;
        if (reFoldSources[mid].partner < key)
            a = mid + 1;
        else
            b = mid;
    }
    for (; a < reFoldSourceCount && reFoldSources[a].partner == key; ++a) {
        const Qor32s src = static_cast<Qor32s>(reFoldSources[a].codePoint);
        if (src >= lo && src <= hi)
            return true;
    }
    return false;
}

Qor32s reCategory(Qor32s cp)
{
    return propsOf(cp).category;
}

bool reIsMark(Qor32s cp)
{
    const ReCharProps& p = propsOf(cp);
    return p.kind == reCharListed && majorBits(p.category) == 0x100;
}

namespace {

/* The category test on the record of a code point. */
inline bool categoryMatches(const ReCharProps& p, Qor32s code)
{
    /* A range matches a code whose every bit its category holds. */
    const unsigned inRange = (p.category & code) == code;
    /* A listed code point: the same major class, and a shared minor bit
     * unless the code names the whole class. */
    const unsigned sameMajor = majorBits(p.category) == majorBits(code);
    const unsigned wholeClass = minorBits(code) == 0;
    const unsigned sharedMinor = (minorBits(p.category) & code) != 0;
    const unsigned listed = sameMajor & (wholeClass | sharedMinor);
    /* An unassigned code point matches only the unassigned category. */
    const unsigned unassigned = code == reCategoryUnassigned;
    /* Bit k of the three answers is the one for kind k; chosen without a branch. */
    static_assert(reCharUnassigned == 0 && reCharListed == 1 && reCharInRange == 2);
    return ((((inRange << 2) | (listed << 1) | unassigned) >> p.kind) & 1) != 0;
}

} // namespace

Qor32s reCategoryTest(Qor32s cp, Qor32s code)
{
    return categoryMatches(propsOf(cp), code) ? 0 : -1;
}

void reCategoryAsciiBits(Qor32s code, Qor32u out[4])
{
    /* The ASCII code points fill one block of the table; each distinct
     * record among them is tested once. */
    static_assert(reCharBlock == 128, "ASCII is the first block");
    const Qor8u* block = reCharBlocks[reCharBlockOf[0]];
    Qor32u tested[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    Qor32u holds[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        out[k] = 0;
    for (Qor32u u = 0; u < 128; ++u) {
        const Qor32u r = block[u];
        const Qor32u bit = Qor32u{1} << (r & 31);
        if (!(tested[r >> 5] & bit)) {
            tested[r >> 5] |= bit;
            if (categoryMatches(reCharProps[r], code))
                holds[r >> 5] |= bit;
        }
        if (holds[r >> 5] & bit)
            out[u >> 5] |= Qor32u{1} << (u & 31);
    }
}
