/*
 * prescan.cpp - the first walk over a pattern (reParsePrescan): counts the
 * capturing groups, so that back references written before their group can
 * be checked, and checks the parentheses: nesting below 1000 levels, at
 * most 1000 capturing groups, no ")" without "(", no group, "(?#" comment
 * or option list left open at the end. Also skips bracket classes by the
 * rules that end them in the main pass (reSkipClass).
 *
 * A pattern that ends in a single backslash, or in "\c" with nothing after
 * it, is refused here with qorStsRegExpBadSyntax at the backslash.
 */
#include "regexp/parser.h"

namespace {

bool isOptionLetter(char c) { return c == '-' || c == 'i' || c == 'm' || c == 's' || c == 'x'; }

QorStatus fail(QorStatus st, Qor32s offset, Qor32s* pErrOffset)
{
    *pErrOffset = offset;
    return st;
}

} // namespace

// The caller has already seen one of the three delimiters at pat[p + 1]; it is not checked here.
// The length runs from the "[" through the closing "]": for "[:^alpha:]" at 0, q is 3, the name is
// 5 long, and 3 + 5 + 2 - 0 gives 10. The two outputs are written only on a match.
Qor32s rePosixAt(const char* pat, Qor32s p, int* pIndex, bool* pNegated)
{
    const char delim = pat[p + 1];
    Qor32s q = p + 2;
    const bool negated = pat[q] == '^';
    if (negated)
        ++q;
    Qor32s nameLen = 0;
    const int idx = rePosixName(pat + q, delim, &nameLen);
    if (idx < 0)
        return 0;
    *pIndex = idx;
    *pNegated = negated;
    return q + nameLen + 2 - p;
}

// A class that reaches the terminating zero is no error here: *pEnd is then the offset of that
// zero, and the main pass reports the missing "]".
QorStatus reSkipClass(const char* pat, Qor32s len, Qor32s p, Qor32s* pEnd, Qor32s* pErrOffset)
{
    ++p;
    if (pat[p] == '^')
        ++p;
    // A "]" in first place is a member, so "[]a]" ends at its second "]".
    if (pat[p] == ']')
        ++p;
    for (;;) {
        const char c = pat[p];
        if (c == 0)
            break;
        if (c == ']') {
            ++p;
            break;
        }
        if (c == '\\') {
            const char n = pat[p + 1];
            if (n == 0 || (n == 'c' && pat[p + 2] == 0))
                return fail(qorStsRegExpBadSyntax, p, pErrOffset);
            if (n == 'Q') {
                Qor32s q = p + 2;
                // A "]" inside the quote is a member, so the search looks for "\E" alone.
                while (pat[q] != 0 && !(pat[q] == '\\' && pat[q + 1] == 'E'))
                    ++q;
                if (pat[q] == 0)
                    return fail(qorStsRegExpBadClass, len, pErrOffset);
                p = q + 2;
            } else {
                // "\c" takes the character after it, so the "]" of "\c]" does not end the class.
                p += n == 'c' ? 3 : 2;
            }
            continue;
        }
        if (c == '[' && (pat[p + 1] == ':' || pat[p + 1] == '.' || pat[p + 1] == '=')) {
            int idx;
            bool neg;
            const Qor32s n = rePosixAt(pat, p, &idx, &neg);
            // Jumping over a whole POSIX class keeps its inner "]" from ending the bracket: in
            // "[[:digit:]]" p goes from 1 to 10, the outer "]".
            p += n > 0 ? n : 2;
            continue;
        }
        ++p;
    }
    *pEnd = p;
    return qorStsOk;
}

QorStatus reParsePrescan(const char* pat, Qor32s len, Qor32u flags, Qor32s* pGroupCount, Qor32s* pErrOffset)
{
    bool xStack[reMaxDepth + 1];
    bool x = (flags & reOpt_x) != 0;
    Qor32s depth = 0;
    // Starts at one, so the limit of 1001 below lets 1000 groups through.
    Qor32s captures = 1;
    Qor32s p = 0;
    for (;;) {
        const char c = pat[p];
        if (c == 0)
            break;
        switch (c) {
        case '(': {
            if (depth >= reMaxDepth)
                return fail(qorStsRegExpBadSyntax, p, pErrOffset);
            // Saves the x state from before the group; the matching ")" restores it.
            xStack[depth++] = x;
            if (pat[p + 1] != '?') {
                if (++captures > 1001)
                    return fail(qorStsRegExpBadSyntax, p, pErrOffset);
                ++p;
                break;
            }
            const char k = pat[p + 2];
            if (isOptionLetter(k)) {
                Qor32s q = p + 2;
                bool neg = false;
                bool newX = x;
                while (pat[q] != 0 && pat[q] != ')' && pat[q] != ':') {
                    // A "-" turns off what follows it: "x-i" sets x, "i-x" clears it.
                    if (pat[q] == '-')
                        neg = true;
                    else if (pat[q] == 'x')
                        newX = !neg;
                    ++q;
                }
                if (pat[q] == 0)
                    return fail(qorStsRegExpBadSyntax, len, pErrOffset);
                // "(?x)" opens no group, so its level is given back and the new state lasts until
                // the enclosing group closes. With ":" the level stays open.
                if (pat[q] == ')')
                    --depth;
                x = newX;
                p = q + 1;
            } else if (k == '#') {
                Qor32s q = p + 3;
                while (pat[q] != 0 && pat[q] != ')')
                    ++q;
                if (pat[q] == 0)
                    return fail(qorStsRegExpBadSyntax, len, pErrOffset);
                --depth;
                p = q + 1;
            } else if (k == '(') {
                if (depth >= reMaxDepth)
                    return fail(qorStsRegExpBadSyntax, p + 2, pErrOffset);
                // The condition's own "(" takes a second level and is not counted as a capture.
                // "(?(1)a|b)" goes to depth 2, back to 1 after the "1", and to 0 at the end.
                xStack[depth++] = x;
                p += 3;
            } else {
                p += 2;
            }
            break;
        }
        case ')':
            if (--depth < 0)
                return fail(qorStsRegExpBadSyntax, p, pErrOffset);
            x = xStack[depth];
            ++p;
            break;
        case '#':
            // Parentheses in an extended-mode comment must not count, so it is skipped through its
            // newline.
            if (x) {
                while (pat[p] != 0 && pat[p] != '\n')
                    ++p;
                if (pat[p] == '\n')
                    ++p;
            } else {
                ++p;
            }
            break;
        case '\\': {
            const char n = pat[p + 1];
            if (n == 0 || (n == 'c' && pat[p + 2] == 0))
                return fail(qorStsRegExpBadSyntax, p, pErrOffset);
            if (n == 'Q') {
                Qor32s q = p + 2;
                while (pat[q] != 0 && !(pat[q] == '\\' && pat[q + 1] == 'E'))
                    ++q;
                // Outside a class an unclosed quote simply runs to the end of the pattern.
                p = pat[q] == 0 ? q : q + 2;
            } else {
                p += n == 'c' ? 3 : 2;
            }
            break;
        }
        case '[': {
            const QorStatus st = reSkipClass(pat, len, p, &p, pErrOffset);
            if (st != qorStsOk)
                return st;
            break;
        }
        default:
            ++p;
            break;
        }
    }
    if (depth > 0)
        return fail(qorStsRegExpBadSyntax, len, pErrOffset);
    *pGroupCount = captures;
    return qorStsOk;
}
