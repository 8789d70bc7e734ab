/*
 * fixed_width.cpp - ownRegExpFixedWidth: the width of a lookbehind body,
 * computed over the emitted nodes, or -1 when the body can match texts of
 * different widths.
 *
 * The width is counted in characters of UTF-8 text (a literal run counts
 * each complete multi-unit sequence as one character) or in units, where
 * every item takes one unit and a literal run its bytes; the search reads
 * the one that fits the subject's format. One-character items add 1, a
 * bracket class 1; a quantifier (the lookbehind check has already made its
 * minimum equal its maximum) repeats the last item, and a quantifier with
 * minimum 0 takes the item's width back out; nested lookarounds are
 * zero-width; nested groups, once-only groups, groups with local options
 * and conditionals add the width of their body, found by a call of this
 * function on it. Every alternative of a level must have the same width.
 *
 * Recursion: one call per nesting level of groups inside the body; nesting
 * is at most 999 levels deep (the parser refuses more), and each frame is a
 * few words.
 */
#include "regexp/emitter.h"

namespace {

constexpr int64_t kWidthCap = 0x3FFFFFFF;

/* Characters of UTF-8 text in the n bytes at s. */
int64_t charCount(const char* s, Qor32s n)
{
    int64_t count = 0;
    for (Qor32s i = 0; i < n; ++count) {
        Qor32s len = 1;
        if (static_cast<Qor8u>(s[i]) >= 0x80)
            reDecodeUtf8Text(s + i, n - i, &len);
        i += len;
    }
    return count;
}

} // namespace

Qor32s ownRegExpFixedWidth(const QorsRegExpNode* openerNode, Qor32s bodyLength, const char* runText, ReWidthUnit unit)
{
    const QorsRegExpNode* n = openerNode + 1;
    const QorsRegExpNode* const end = n + bodyLength;
    int64_t width = 0;
    int64_t last = 0;
    int64_t altWidth = -1;
    while (n < end) {
        switch (n->w0) {
        case reOpChar: case reOpCharType: case reOpCodePoint: case reOpProperty:
        case reOpRange: case reOpRangeSet: case reOpExtChar: case reOpAnyByte:
            ++width;
            last = 1;
            ++n;
            break;
        case reOpString:
            /* A repeated string is one character. */
            last = unit == reWidthUnits ? reStringLength(*n) : charCount(runText + n->w4, reStringLength(*n));
            width += last;
            ++n;
            break;
        case reOpClass:
            ++width;
            last = 1;
            n += reItemSpan(*n);
            break;
        case reOpLazy: case reOpGreedy:
            width += (static_cast<int64_t>(reQuantMin(*n)) - 1) * last;
            last = 0;
            ++n;
            break;
        case reOpLookBehind: case reOpNegLookBehind: case reOpLookAhead: case reOpNegLookAhead:
            last = 0;
            n += reBodyLength(*n) + 2;
            break;
        case reOpGroup: case reOpNoCapture: case reOpOnceOnly: case reOpFlagGroup: case reOpCond: {
            const Qor32s inner = ownRegExpFixedWidth(n, reBodyLength(*n), runText, unit);
            if (inner < 0)
                return -1;
            width += inner;
            last = inner;
            n += reBodyLength(*n) + 2;
            break;
        }
        case reOpAlt:
            if (altWidth < 0)
                altWidth = width;
            else if (width != altWidth)
                return -1;
            width = 0;
            last = 0;
            ++n;
            break;
        case reOpAssert:
            last = 0;
            ++n;
            break;
        default:
            ++n;
            break;
        }
        if (width > kWidthCap)
            return -1;
    }
    if (altWidth >= 0 && width != altWidth)
        return -1;
    return static_cast<Qor32s>(width);
}
