/*
 * parser.cpp - the main pass over the pattern (reParseMain): alternation,
 * escapes, ".", quantifiers, groups of every form, anchors, the white space
 * and comments of option x, and literal bytes. Bracket classes are read in
 * parser_class.cpp, the pre-scan in prescan.cpp; the nodes are appended by
 * the emitter (emitter.cpp); the compilation as a whole is compiler.cpp.
 *
 * Limits: at most 999 group serials and 999 nesting levels (the flag stack
 * is a fixed array); bounds of "{n,m}" at most 65535. No recursion.
 */
#include "regexp/parser.h"

// Takes at most maxDigits digits and stops at the first byte that is not octal. With no octal
// digit at p it returns 0 and leaves *pEnd at p, which the back reference branch of parseEscape
// relies on: for "\89" it yields the value 0 and the cursor stays on the "8".
Qor32s reReadOctal(const char* pat, Qor32s p, Qor32s maxDigits, Qor32s* pEnd)
{
    Qor32s q = p;
    Qor32s v = 0;
    while (q - p < maxDigits && reIsOctal(pat[q]))
        v = v * 8 + (pat[q++] - '0');
    *pEnd = q;
    return v;
}

// Decodes the escape whose backslash is at pat[at] without moving any cursor: out->end is the
// first index after the escape, out->lastAt the index of its last byte. The defaults set first fit
// the one-letter escapes, and longer forms overwrite them. On reEscapeOther and the two error
// results out->value is not set, so callers must look at the result first.
ReEscapeRead reReadEscapeValue(const char* pat, Qor32s at, ReEscapeValue* out)
{
    const char c = pat[at + 1];
    out->codePoint = false;
    out->end = at + 2;
    out->lastAt = at + 1;
    switch (c) {
    case 'a': out->value = 7; return reEscapeValueRead;
    case 'e': out->value = 27; return reEscapeValueRead;
    case 'f': out->value = 12; return reEscapeValueRead;
    case 'n': out->value = 10; return reEscapeValueRead;
    case 'r': out->value = 13; return reEscapeValueRead;
    case 't': out->value = 9; return reEscapeValueRead;
    case 'v': out->value = 11; return reEscapeValueRead;
    case 'c': {
        const Qor8u x = static_cast<Qor8u>(pat[at + 2]);
        // The pattern ends right after "\c". Going on would put end at at + 3, behind the
        // terminating zero.
        if (x == 0)
            return reEscapeCutOff;
        out->value = reControlValue(x);
        out->end = at + 3;
        return reEscapeValueRead;
    }
    case 'x': {
        if (pat[at + 2] == '{') {
            Qor32s q = at + 3;
            Qor32u v = 0;
            // Eight hex digits fill 32 bits exactly, so the unsigned sum cannot overflow. A ninth
            // digit is not "}" and ends in reEscapeNoBrace. "\x{}" has no digits and gives code
            // point 0.
            while (q - (at + 3) < 8 && reHexValue(pat[q]) >= 0)
                v = v * 16 + static_cast<Qor32u>(reHexValue(pat[q++]));
            out->end = q;
            if (pat[q] != '}')
                return reEscapeNoBrace;
            out->value = static_cast<Qor32s>(v);
            out->codePoint = true;
            out->lastAt = q;
            out->end = q + 1;
            return reEscapeValueRead;
        }
        Qor32s q = at + 2;
        Qor32s v = 0;
        // One or two digits are taken, and none is allowed too: "\xg" gives value 0, with end on
        // the "g".
        while (q - (at + 2) < 2 && reHexValue(pat[q]) >= 0)
            v = v * 16 + reHexValue(pat[q++]);
        out->value = v;
        out->lastAt = q - 1;
        out->end = q;
        return reEscapeValueRead;
    }
    case '0': {
        Qor32s q = 0;
        // Reading starts at the "0" itself, so it counts as one of the three digits: "\0123" is
        // octal 012, value 10, followed by a literal "3".
        out->value = reReadOctal(pat, at + 1, 3, &q);
        out->lastAt = q - 1;
        out->end = q;
        return reEscapeValueRead;
    }
    default:
        return reEscapeOther;
    }
}

namespace {

// Stores the error offset and hands the status back, so that a caller can record and leave in one
// return statement.
QorStatus fail(ReParser* ps, QorStatus st, Qor32s offset)
{
    ps->errOffset = offset;
    return st;
}

/* Reads the brace quantifier at pat[p] ("{"). Returns 1 with the bounds and
 * *pEnd after the "}", 0 when the brace is a literal byte, -1 with *pErr
 * when a bound is out of range. */
int readBraces(const char* pat, Qor32s p, Qor32s* pMin, Qor32s* pMax, Qor32s* pEnd, Qor32s* pErr)
{
    Qor32s q = p + 1;
    const Qor32s nStart = q;
    int64_t n = 0;
    while (reIsDigit(pat[q])) {
        // The sum stops growing once it is above 65536, so a digit string of any length cannot
        // overflow, while the value stays high enough to be refused below. The digits are still
        // stepped over, because the closing brace has to be found first.
        if (n <= 65536)
            n = n * 10 + (pat[q] - '0');
        ++q;
    }
    const bool haveN = q > nStart;
    bool comma = false;
    bool haveM = false;
    int64_t m = 0;
    Qor32s mStart = q;
    if (pat[q] == ',') {
        comma = true;
        mStart = ++q;
        while (reIsDigit(pat[q])) {
            if (m <= 65536)
                m = m * 10 + (pat[q] - '0');
            ++q;
        }
        haveM = q > mStart;
    }
    // This test comes before the range checks, so "{99999" without its "}" is literal text and not
    // an error. *pEnd is not written in that case.
    if (pat[q] != '}')
        return 0;
    *pEnd = q + 1;
    if (haveN && n > 65535) {
        *pErr = p + 1;
        return -1;
    }
    if (haveM && m > 65535) {
        *pErr = mStart;
        return -1;
    }
    // A missing lower bound counts as 0. "{,5}" is therefore 0 to 5, "{,}" is 0 to infinite,
    // "{3,}" is 3 to infinite, and "{}" is the same as "{0}".
    const int64_t lo = haveN ? n : 0;
    int64_t hi;
    if (!comma)
        hi = lo;
    else
        hi = haveM ? m : reRepeatInfinite;
    // Reversed bounds such as "{3,2}" are reported at the first byte after the brace.
    if (lo > hi) {
        *pErr = p + 1;
        return -1;
    }
    *pMin = static_cast<Qor32s>(lo);
    *pMax = static_cast<Qor32s>(hi);
    return 1;
}

/* The quantifier that starts at pat[p], if any, and whether it is lazy. */
ReNextQuantifier quantifierAt(const char* pat, Qor32s p)
{
    const char c = pat[p];
    Qor32s end = p + 1;
    if (c == '{') {
        Qor32s a, b, err;
        // Only 0 means that there is no quantifier. A brace form with bad bounds (-1) still counts
        // as one here, with end already set; the error is raised when the main pass reaches the
        // brace itself.
        if (readBraces(pat, p, &a, &b, &end, &err) == 0)
            return reNextNone;
    } else if (c != '*' && c != '+' && c != '?') {
        return reNextNone;
    }
    return pat[end] == '?' ? reNextLazy : reNextGreedy;
}

// The same five bytes that reParseMain passes over under option x. The two lists must agree, or
// the look-ahead of quantifierAfter would stop at a different place than the main pass.
bool isXSpace(char c) { return c == '\t' || c == '\f' || c == '\r' || c == ' ' || c == '\n'; }

/* The quantifier that follows an item ending at pat[p], past what the main
 * pass passes over on its way to it: "(?#...)" comments, "\E", and under
 * option x white space and "#" comments. */
ReNextQuantifier quantifierAfter(const char* pat, Qor32s p, Qor32u flags)
{
    // This is pure look-ahead: callers need the quantifier before they emit the item in front of
    // it, and the cursor stays where it is. With option x, "\d (?#n) +" passes the blank, the
    // comment and the second blank and finds the "+".
    const bool x = (flags & reOpt_x) != 0;
    for (;;) {
        if (pat[p] == '(' && pat[p + 1] == '?' && pat[p + 2] == '#') {
            Qor32s q = p + 3;
            while (pat[q] != 0 && pat[q] != ')')
                ++q;
            // An unclosed comment stops the look-ahead at its "(", which is no quantifier. The
            // main pass reports the error when it gets there.
            if (pat[q] == 0)
                break;
            p = q + 1;
        } else if (pat[p] == '\\' && pat[p + 1] == 'E') {
            p += 2;
        } else if (x && isXSpace(pat[p])) {
            ++p;
        } else if (x && pat[p] == '#') {
            while (pat[p] != 0 && pat[p] != '\n')
                ++p;
        } else {
            break;
        }
    }
    return quantifierAt(pat, p);
}

/* The quantifier at the cursor ("*", "+", "?" or a brace form). */
QorStatus parseQuantifier(ReParser* ps, Qor32s min, Qor32s max, Qor32s end)
{
    const char* pat = ps->pat;
    const Qor32s at = ps->pos;
    // The emitter learns only whether the raw pattern byte before the quantifier is one that can
    // end another quantifier. Whether this quantifier is acceptable is its decision, given by the
    // return value.
    const char before = at > 0 ? pat[at - 1] : 0;
    const bool afterQuantifier = before == '}' || before == '?' || before == '+' || before == '*';
    const bool lazy = pat[end] == '?';
    if (!reEmitQuantifier(&ps->em, min, max, lazy, afterQuantifier))
        return fail(ps, qorStsRegExpBadQuantifier, at);
    // A "?" directly after the quantifier belongs to it and must be consumed here, or the next
    // turn would read it as a quantifier of its own. For "a+?" end is 2 and the cursor goes to 3.
    ps->pos = lazy ? end + 1 : end;
    return qorStsOk;
}

/* "\" outside classes, with the cursor at the backslash. */
QorStatus parseEscape(ReParser* ps)
{
    const char* pat = ps->pat;
    ReEmitter* em = &ps->em;
    const Qor32s at = ps->pos;
    const char c = pat[at + 1];
    // Literal bytes gathered so far have to be closed off before the escape adds its node, so that
    // the nodes keep the order of the pattern.
    reEmitFlush(em);
    ReEscapeValue ev;
    switch (reReadEscapeValue(pat, at, &ev)) {
    case reEscapeValueRead:
        if (ev.codePoint)
            reEmitNode(em, reOpCodePoint, ev.value);
        else
            reEmitEscapedChar(em, ev.value);
        ps->pos = ev.end;
        return qorStsOk;
    case reEscapeNoBrace:
        return fail(ps, qorStsRegExpBadEscape, at + 3);
    case reEscapeCutOff:
        return fail(ps, qorStsRegExpBadSyntax, at);
    case reEscapeOther:
        break;
    }
    switch (c) {
    // A lone backslash at the end of the pattern. The default branch would move the cursor to at +
    // 2, past the terminating zero.
    case 0:
        return fail(ps, qorStsRegExpBadSyntax, at);
    case 'A': case 'B': case 'G': case 'Z': case 'b': case 'z':
        reEmitNode(em, reOpAssert, c);
        ps->pos = at + 2;
        return qorStsOk;
    case 'C':
        reEmitNode(em, reOpAnyByte);
        ps->pos = at + 2;
        return qorStsOk;
    case 'X':
        reEmitNode(em, reOpExtChar);
        ps->pos = at + 2;
        return qorStsOk;
    case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
        reEmitCharType(em, c, quantifierAfter(pat, at + 2, em->flags));
        ps->pos = at + 2;
        return qorStsOk;
    case 'E':
        ps->pos = at + 2;
        return qorStsOk;
    case 'Q': {
        // Nothing inside the quotation is special except "\E". A missing "\E" is no error: the run
        // then reaches to the end of the pattern, and the cursor stops on the terminating zero so
        // that the main loop sees it.
        Qor32s q = at + 2;
        while (pat[q] != 0 && !(pat[q] == '\\' && pat[q + 1] == 'E'))
            ++q;
        reEmitQuotedRun(em, at + 2, q - (at + 2));
        ps->pos = pat[q] == 0 ? q : q + 2;
        return qorStsOk;
    }
    case 'p': case 'P': {
        // reEmitProperty moves cur as it reads, starting at the letter "p" or "P". On success cur
        // is the new cursor, on failure it is the error offset.
        const char* cur = pat + at + 1;
        if (!reEmitProperty(em, &cur, c == 'P' ? -1 : 0))
            return fail(ps, qorStsRegExpBadEscape, static_cast<Qor32s>(cur - pat));
        ps->pos = static_cast<Qor32s>(cur - pat);
        return qorStsOk;
    }
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
        const Qor32s digit = at + 1;
        // A single digit is read as a back reference and nothing else, so a number that is not
        // below groupCount is an error, without the octal fallback used for longer numbers.
        if (!reIsDigit(pat[digit + 1])) {
            const Qor32s n = c - '0';
            if (n >= ps->groupCount)
                return fail(ps, qorStsRegExpBadBackRef, digit);
            reEmitNode(em, reOpBackRef, n, 0);
            ps->pos = digit + 1;
            return qorStsOk;
        }
        Qor32s q = digit;
        Qor32s n = 0;
        while (q - digit < 3 && reIsDigit(pat[q]))
            n = n * 10 + (pat[q++] - '0');
        // Two or three digits are a back reference if such a group exists, otherwise an octal
        // value. "\12" refers to group 12 when groupCount is at least 13; with fewer groups it is
        // the character 10.
        if (n < ps->groupCount) {
            reEmitNode(em, reOpBackRef, n, 0);
            ps->pos = q;
            return qorStsOk;
        }
        const Qor32s v = reReadOctal(pat, digit, 3, &q);
        reEmitEscapedChar(em, v);
        ps->pos = q;
        return qorStsOk;
    }
    default:
        reEmitRunByte(em, at + 1);
        ps->pos = at + 2;
        return qorStsOk;
    }
}

/* Takes the next serial and opens a group of kind op. */
void openGroup(ReParser* ps, Qor32u op, Qor32s w3)
{
    // The flags are saved at the old depth, so parseClose finds them at depth - 1. Callers must
    // have checked the depth against reMaxDepth, and must change em->flags only after this call.
    ps->flagStack[ps->em.depth] = ps->em.flags;
    ++ps->em.depth;
    reEmitOpen(&ps->em, op, ps->serial++, w3);
}

/* "(" at the cursor. */
QorStatus parseOpen(ReParser* ps)
{
    const char* pat = ps->pat;
    ReEmitter* em = &ps->em;
    const Qor32s at = ps->pos;
    // Both limits are checked for every "(" read here, even for forms that open no group, such as
    // "(?i)" and "(?#...)".
    if (ps->serial >= 1000)
        return fail(ps, qorStsRegExpBadSyntax, at);
    reEmitFlush(em);
    if (em->depth >= reMaxDepth)
        return fail(ps, qorStsRegExpBadSyntax, at);
    if (pat[at + 1] != '?') {
        openGroup(ps, reOpGroup, ps->capture++);
        ps->pos = at + 1;
        return qorStsOk;
    }
    const char k = pat[at + 2];
    switch (k) {
    case ':': openGroup(ps, reOpNoCapture, 0); ps->pos = at + 3; return qorStsOk;
    case '=': openGroup(ps, reOpLookAhead, 0); ps->pos = at + 3; return qorStsOk;
    case '!': openGroup(ps, reOpNegLookAhead, 0); ps->pos = at + 3; return qorStsOk;
    case '>': openGroup(ps, reOpOnceOnly, 0); ps->pos = at + 3; return qorStsOk;
    case '<':
        if (pat[at + 3] == '=')
            openGroup(ps, reOpLookBehind, 0);
        else if (pat[at + 3] == '!')
            openGroup(ps, reOpNegLookBehind, 0);
        else
            return fail(ps, qorStsRegExpBadSyntax, at + 3);
        ps->pos = at + 4;
        return qorStsOk;
    case '#': {
        Qor32s q = at + 3;
        // The comment ends at the first ")"; there is no nesting and no escape inside it.
        while (pat[q] != 0 && pat[q] != ')')
            ++q;
        if (pat[q] == 0)
            return fail(ps, qorStsRegExpBadSyntax, ps->len);
        ps->pos = q + 1;
        return qorStsOk;
    }
    case ')':
        ps->pos = at + 3;
        return qorStsOk;
    case '(': {
        // The group is opened before its condition is read, so that the back reference node or the
        // nested lookaround comes after the opener.
        openGroup(ps, reOpCond, 0);
        const Qor32s q = at + 3;
        const char c = pat[q];
        if (reIsDigit(c)) {
            Qor32s r = q;
            Qor32s n = 0;
            while (r - q < 3 && reIsDigit(pat[r]))
                n = n * 10 + (pat[r++] - '0');
            if (pat[r] != ')')
                return fail(ps, qorStsRegExpBadSyntax, r);
            if (n == 0)
                return fail(ps, qorStsRegExpBadBackRef, q + 1);
            reEmitNode(em, reOpBackRef, n, 0);
            ps->pos = r + 1;
            return qorStsOk;
        }
        // The cursor goes back onto the inner "(", so parseOpen runs again for it. In
        // "(?(?=a)b|c)" that is index 2, and the lookahead gets its own serial and nesting level
        // inside the conditional group.
        if (c == '?') {
            ps->pos = at + 2; /* the lookaround is read as the next group */
            return qorStsOk;
        }
        if (c == ')')
            return fail(ps, qorStsRegExpBadBackRef, q + 1);
        return fail(ps, qorStsRegExpBadSyntax, q);
    }
    case '-': case 'i': case 'm': case 's': case 'x': {
        // Starts from the current flags: letters before a "-" set their bit, letters after it
        // clear it. "(?i-s)" turns i on and s off and leaves m and x as they were.
        Qor32u f = em->flags;
        bool off = false;
        Qor32s q = at + 2;
        for (;; ++q) {
            const char c = pat[q];
            Qor32u bit = 0;
            if (c == 'i') bit = reOpt_i;
            else if (c == 'm') bit = reOpt_m;
            else if (c == 's') bit = reOpt_s;
            else if (c == 'x') bit = reOpt_x;
            else if (c == '-') { off = true; continue; }
            else break;
            f = off ? (f & ~bit) : (f | bit);
        }
        if (pat[q] == ')') {
            // A setting that is exactly "(?x)" (4 bytes) or "(?-x)" (5 bytes) gets no node and
            // only changes how the rest of the pattern is read. With any other letter present, as
            // in "(?xi)", the full flag word is emitted.
            const Qor32s textLen = q + 1 - at;
            const bool onlyX = (textLen == 4 && pat[at + 2] == 'x') ||
                               (textLen == 5 && pat[at + 2] == '-' && pat[at + 3] == 'x');
            if (!onlyX)
                reEmitNode(em, reOpSetFlags, static_cast<Qor32s>(f));
            em->flags = f;
            ps->pos = q + 1;
            return qorStsOk;
        }
        if (pat[q] == ':') {
            // The order matters: openGroup saves em->flags for the closing parenthesis, so setting
            // f first would make the inner flags leak out of the group.
            openGroup(ps, reOpFlagGroup, static_cast<Qor32s>(f));
            em->flags = f;
            ps->pos = q + 1;
            return qorStsOk;
        }
        return fail(ps, qorStsRegExpBadSyntax, q);
    }
    default:
        return fail(ps, qorStsRegExpBadSyntax, at + 2);
    }
}

/* ")" at the cursor. */
QorStatus parseClose(ReParser* ps)
{
    ReEmitter* em = &ps->em;
    const Qor32s at = ps->pos;
    if (em->depth == 0)
        return fail(ps, qorStsRegExpBadSyntax, at);
    // What follows the ")" is already read under the outer flags, so these are used for the
    // look-ahead. In "(?x:a) +" the blank is a literal when x is off outside, and the group has no
    // quantifier.
    const Qor32u restored = ps->flagStack[em->depth - 1];
    const ReCloseResult r = reEmitClose(em, restored, quantifierAfter(ps->pat, at + 1, restored) != reNextNone);
    if (r == reCloseBad)
        return fail(ps, qorStsRegExpBadSyntax, at);
    // A group that the emitter dropped does not count towards the limit on serials. Its capture
    // number, if it had one, is not given back.
    if (r == reCloseRemoved)
        --ps->serial;
    em->flags = restored;
    --em->depth;
    ps->pos = at + 1;
    return qorStsOk;
}

} // namespace

// Each turn handles what starts at the cursor and must either move ps->pos forward or return an
// error, otherwise the loop would not end. The terminating zero of the pattern ends it.
QorStatus reParseMain(ReParser* ps)
{
    const char* pat = ps->pat;
    ReEmitter* em = &ps->em;
    for (;;) {
        // Many emit calls return no status, so running out of room shows only in this flag. It is
        // tested before anything else is read.
        if (em->overflow)
            return fail(ps, qorStsRegExpBadSyntax, ps->pos);
        const Qor32s at = ps->pos;
        const char c = pat[at];
        if (c == 0)
            break;
        QorStatus st = qorStsOk;
        switch (c) {
        case '|':
            reEmitAlt(em);
            ps->pos = at + 1;
            break;
        case '\\':
            st = parseEscape(ps);
            break;
        case '[':
            st = reParseClass(ps);
            break;
        case '.':
            reEmitCharType(em, '.', quantifierAfter(pat, at + 1, em->flags));
            ps->pos = at + 1;
            break;
        case '*':
            st = parseQuantifier(ps, 0, reRepeatInfinite, at + 1);
            break;
        case '+':
            st = parseQuantifier(ps, 1, reRepeatInfinite, at + 1);
            break;
        case '?':
            st = parseQuantifier(ps, 0, 1, at + 1);
            break;
        case '{': {
            Qor32s min = 0, max = 0, end = 0, err = 0;
            const int r = readBraces(pat, at, &min, &max, &end, &err);
            if (r < 0)
                return fail(ps, qorStsRegExpBadQuantifier, err);
            if (r > 0) {
                st = parseQuantifier(ps, min, max, end);
            } else {
                // Only the "{" itself becomes a literal byte; what follows it is read normally in
                // the next turns.
                reEmitRunByte(em, at);
                ps->pos = at + 1;
            }
            break;
        }
        case '(':
            st = parseOpen(ps);
            break;
        case ')':
            st = parseClose(ps);
            break;
        case '^': case '$':
            reEmitFlush(em);
            reEmitNode(em, reOpAssert, c);
            ps->pos = at + 1;
            break;
        case '#':
            if (em->flags & reOpt_x) {
                reEmitFlush(em);
                Qor32s q = at;
                while (pat[q] != 0 && pat[q] != '\n')
                    ++q;
                // The newline that ends the comment is consumed with it. A comment that runs to
                // the end of the pattern leaves the cursor on the terminating zero.
                ps->pos = pat[q] == '\n' ? q + 1 : q;
            } else {
                reEmitRunByte(em, at);
                ps->pos = at + 1;
            }
            break;
        case '\n': case '\t': case '\f': case '\r': case ' ':
            if (em->flags & reOpt_x) {
                reEmitFlush(em);
                Qor32s q = at + 1;
                // A newline passes over itself alone, the other white space over the whole run
                // behind it. The outcome is the same, as the next turn takes up any white space
                // left.
                if (c != '\n')
                    while (isXSpace(pat[q]))
                        ++q;
                ps->pos = q;
            } else {
                reEmitRunByte(em, at);
                ps->pos = at + 1;
            }
            break;
        default:
            reEmitRunByte(em, at);
            ps->pos = at + 1;
            break;
        }
        if (st != qorStsOk)
            return st;
    }
    if (em->depth != 0)
        return fail(ps, qorStsRegExpBadSyntax, ps->len);
    // The pattern may end in literal bytes that are still pending. Closing them off can itself
    // exceed the room for nodes, hence the second overflow test.
    reEmitFlush(em);
    if (em->overflow)
        return fail(ps, qorStsRegExpBadSyntax, ps->len);
    return qorStsOk;
}
