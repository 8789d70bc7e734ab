/*
 * char_tests.cpp - UTF-8 reading, class-type tests, literal comparison and
 * the bracket-class test of the matcher (entry points in char_tests.h).
 *
 * The Unicode lookups (case folding, categories, marks) come from
 * unicode.h; nothing here holds state.
 */
#include "regexp/char_tests.h"

#include "regexp/unicode.h"

#include <cstring>

namespace {

/* The largest value that a form of n units can hold (n = 1 to 6). */
constexpr Qor32u kMaxOfLength[7] = {0, 0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF, 0x7FFFFFFF};

/* Number of leading 1 bits of a unit. */
inline int leadingOnes(Qor32u u)
{
    int n = 0;
    while (n < 8 && (u & (0x80u >> n)))
        ++n;
    return n;
}

} // namespace

ReChar reDecodeUtf8_slow(const Qor8u* pos, Qor32s remaining)
{
    const Qor32u u = pos[0];
    const ReChar invalid{static_cast<Qor32s>(u), 1};
    const int n = leadingOnes(u);
    if (n < 2 || n > 6 || n > remaining)
        return invalid;
    Qor32u value = u & (0x7Fu >> n);
    for (int i = 1; i < n; ++i) {
        const Qor32u c = pos[i];
        if ((c & 0xC0u) != 0x80u)
            return invalid;
        value = (value << 6) | (c & 0x3Fu);
    }
    int need = 1;
    while (kMaxOfLength[need] < value)
        ++need;
    if (need != n)
        return invalid;
    return ReChar{static_cast<Qor32s>(value), n};
}

Qor32s reWidthBefore(const Qor8u* floor, const Qor8u* pos)
{
    /* A character of k units ends at pos when the unit k back is a lead unit
     * of a well-formed k-unit form: such a unit can never continue another
     * character, so the forward reading stops there. Any other case is one
     * invalid unit. */
    const ptrdiff_t room = pos - floor;
    for (ptrdiff_t k = 2; k <= 6 && k <= room; ++k) {
        const Qor32u u = pos[-k];
        if ((u & 0xC0u) == 0x80u)
            continue;
        if (leadingOnes(u) == k && reDecodeUtf8_slow(pos - k, static_cast<Qor32s>(k)).width == k)
            return static_cast<Qor32s>(k);
        break;
    }
    return 1;
}

bool reInsideChar(const Qor8u* floor, const Qor8u* pos, const Qor8u* limit)
{
    if ((*pos & 0xC0u) != 0x80u)
        return false;
    for (ptrdiff_t k = 1; k <= 5 && pos - k >= floor; ++k) {
        const Qor32u u = pos[-k];
        if ((u & 0xC0u) == 0x80u)
            continue;
        const ReChar c = reDecodeUtf8_slow(pos - k, static_cast<Qor32s>(limit - (pos - k)));
        return c.width > k;
    }
    return false;
}

bool reUnitsEq(const Qor8u* s, const Qor8u* p, Qor32s n, bool fold)
{
    if (!fold)
        return std::memcmp(s, p, static_cast<size_t>(n)) == 0;
    for (Qor32s i = 0; i < n; ++i)
        if (!reUnitEq(s[i], p[i], true))
            return false;
    return true;
}

Qor32s reFoldedTextWidth(const Qor8u* pos, Qor32s remaining, const Qor8u* lit, Qor32s n)
{
    Qor32s at = 0;
    for (Qor32s k = 0; k < n;) {
        const ReChar pc = reDecodeUtf8(lit + k, n - k);
        if (at >= remaining)
            return -1;
        if (pc.width == 1) {
            if (!reUnitEq(pos[at], lit[k], true))
                return -1;
            ++at;
        } else {
            const ReChar sc = reDecodeUtf8(pos + at, remaining - at);
            if ((sc.width == 1 && pos[at] >= 0x80) || reFoldCase(sc.cp) != reFoldCase(pc.cp))
                return -1;
            at += sc.width;
        }
        k += pc.width;
    }
    return at;
}

bool reCodePointItem(const QorsRegExpNode* node, Qor32s cp, Qor32u flags)
{
    switch (node->w0) {
    case reOpCodePoint:
        if (flags & reOpt_i)
            return reFoldCase(cp) == reFoldCase(node->w1);
        return cp == node->w1;
    case reOpProperty:
        return (reCategoryTest(cp, node->w1) >= 0) != (node->w2 != 0);
    case reOpRange:
        return (cp >= node->w1 && cp <= node->w2) != (node->w3 != 0);
    case reOpRangeSet: {
        const Qor32u* pairs = reinterpret_cast<const Qor32u*>(reLoadRef(reScriptRangePairs, node->w4));
        bool in = false;
        const Qor32u c = static_cast<Qor32u>(cp);
        /* The pairs are sorted: bisection finds the last pair starting at or
         * below cp. */
        Qor32s lo = 0, hi = node->w3;
        while (lo < hi) {
            const Qor32s mid = lo + (hi - lo) / 2;
            if (pairs[2 * mid] <= c)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > 0 && c <= pairs[2 * (lo - 1) + 1])
            in = true;
        return in != (node->w2 != 0);
    }
    default:
        return false;
    }
}

bool reClassTest(const QorsRegExpNode* classNode, Qor32u u, ReChar c, Qor32u flags)
{
    const bool fold = (flags & reOpt_i) != 0;
    const Qor32s k = classNode->w2;
    bool any = false;
    for (Qor32s i = 1; i <= k && !any; ++i) {
        const QorsRegExpNode* m = classNode + i;
        Qor32s r;
        switch (m->w0) {
        case reOpChar:
            if (m->w2 == reMemberDecoded && c.width > 1)
                r = ((fold ? reFoldCase(c.cp) == reFoldCase(m->w1) : c.cp == m->w1) ? 0 : -1) ^ m->w3;
            else
                r = (reUnitEq(u, static_cast<Qor32u>(m->w1), fold) ? 0 : -1) ^ m->w3;
            break;
        case reOpClassRange:
            if (m->w1 <= 255 && m->w2 <= 255 && c.width == 1) {
                bool in = u - static_cast<Qor32u>(m->w1) <= static_cast<Qor32u>(m->w2 - m->w1) && m->w1 <= m->w2;
                if (!in && fold) {
                    Qor32u v = u;
                    if (u - 'A' < 26u) v = u + 32;
                    else if (u - 'a' < 26u) v = u - 32;
                    in = static_cast<Qor32s>(v) >= m->w1 && static_cast<Qor32s>(v) <= m->w2;
                }
                r = (in ? 0 : -1) ^ m->w3;
            } else {
                const bool in = fold ? reFoldInRange(c.cp, m->w1, m->w2) : (c.cp >= m->w1 && c.cp <= m->w2);
                r = (in ? 0 : -1) ^ m->w3;
            }
            break;
        case reOpCharType:
            r = reTypeTest(m->w1, u, (flags & reOpt_s) != 0) ^ m->w3;
            break;
        case reOpCodePoint:
            r = (reCodePointItem(m, c.cp, flags) ? 0 : -1) ^ m->w3;
            break;
        case reOpProperty:
        case reOpRange:
        case reOpRangeSet:
            r = reCodePointItem(m, c.cp, flags) ? 0 : -1;
            break;
        default:
            r = -1;
            break;
        }
        any = r >= 0;
    }
    return any != (classNode->w1 == -1);
}

bool reIsExtBase(Qor32s cp)
{
    /* The uniform ranges (ideographs, Hangul syllables, private use) hold no
     * marks, so each of their characters begins an extended character. */
    return (reIsListed(cp) || reInUniformRange(cp)) && !reIsMark(cp);
}

Qor32s reExtCharWidth(const Qor8u* pos, Qor32s remaining)
{
    const ReChar first = reDecodeUtf8(pos, remaining);
    if (!reIsExtBase(first.cp))
        return -1;
    Qor32s w = first.width;
    while (w < remaining) {
        const ReChar next = reDecodeUtf8(pos + w, remaining - w);
        if (!reIsMark(next.cp))
            break;
        w += next.width;
    }
    return w;
}
