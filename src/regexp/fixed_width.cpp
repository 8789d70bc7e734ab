/*
 * fixed_width.cpp - ownRegExpFixedWidth: the width in characters of a
 * lookbehind body, computed over the emitted nodes, or -1 when the body can
 * match texts of different widths.
 *
 * One-character items add 1, strings their length, a bracket class 1; a
 * quantifier (the lookbehind check has already made its minimum equal its
 * maximum) repeats the last item; nested lookarounds are zero-width; nested
 * groups, once-only groups, groups with local options and conditionals add
 * the width of their body, found by a call of this function on it. Every
 * alternative of a level must have the same width.
 *
 * Recursion: one call per nesting level of groups inside the body; nesting
 * is at most 999 levels deep (the parser refuses more), and each frame is a
 * few words.
 */
#include "regexp/emitter.h"

namespace {
constexpr int64_t kWidthCap = 0x3FFFFFFF;
}

Qor32s ownRegExpFixedWidth(const QorsRegExpNode* openerNode, Qor32s bodyLength)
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
            width += n->w2;
            ++n;
            break;
        case reOpClass:
            ++width;
            last = 1;
            n += 1 + n->w2;
            break;
        case reOpLazy: case reOpGreedy:
            if (n->w1 >= 1)
                width += (static_cast<int64_t>(n->w1) - 1) * last;
            ++n;
            break;
        case reOpLookBehind: case reOpNegLookBehind: case reOpLookAhead: case reOpNegLookAhead:
            last = 0;
            n += n->w2 + 2;
            break;
        case reOpGroup: case reOpNoCapture: case reOpOnceOnly: case reOpFlagGroup: case reOpCond: {
            const Qor32s inner = ownRegExpFixedWidth(n, n->w2);
            if (inner < 0)
                return -1;
            width += inner;
            last = inner;
            n += n->w2 + 2;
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
