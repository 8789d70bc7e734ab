/*
 * matcher.cpp - the backtracking matcher (entry point reMatchAt, matcher.h).
 *
 * The matcher is a recursive interpreter of the flat program: every item
 * that consumes text calls the matcher again for the rest of the program,
 * so the machine stack holds the choice points; a failed call returns to
 * the innermost choice point, which tries its next option. A result of 0
 * (matched) ends all matching at once.
 *
 * The match-limit count. The counter starts at the object's matchLimit once
 * per call of the search and is shared by every start position, every
 * top-level alternative and every match of a global search. One count is
 * one executed node: the main loop takes one off before it acts on a node,
 * whatever the node does (an item, an assertion, a group opener, a group
 * end, a bar, an option change). Members of a bracket class, the items of a
 * repetition loop and the bodies that the repetition loops test again are
 * not counted again. Once the counter is below 0 every pending call fails
 * and the search ends with qorStsRegExpMatchLimit.
 *
 * The nesting bound. Nesting grows with the number of items on the current
 * path, so a long subject could exhaust the machine stack. Every call
 * compares its frame address with ctx->stackFloor (the calling thread's
 * stack end plus a reserve, reStackFloor); below it the call sets the
 * counter to -1 and fails, so the search ends exactly as when the match
 * limit runs out.
 *
 * Invariants kept by every call:
 * - Slot 0 holds (attempt start, running length); whatever a call adds to
 *   its length it takes off again before it fails.
 * - A call that fails leaves the group work record of every group it
 *   entered again, the capture slots, `end` and `flags` as it found them
 *   (a group end restores its record from a copy on its frame); the driver
 *   resets the capture slots before each attempt.
 * - Nothing outside [subject, subject + remaining) is read; `extra` units
 *   past the literal cut are seen only by assertions and lookarounds.
 */
#include "regexp/matcher.h"

#include "regexp/char_tests.h"
#include "regexp/node_cache.h"
#include "regexp/unicode.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

constexpr int kMatched = 0;
constexpr int kFailed = 1;
constexpr int kGoOn = 2;  /* a handler set pc: the main loop goes on at P */

inline bool isQuantifier(const QorsRegExpNode& n)
{
    return n.w0 == reOpLazy || n.w0 == reOpGreedy;
}

inline bool isLookaround(Qor32u op)
{
    return op >= reOpLookBehind && op <= reOpNegLookAhead;
}

inline Qor32s& len0(ReMatchContext* c) { return c->captures[0].length; }

inline const Qor8u* slotStart(const ReMatchContext* c, Qor32s i)
{
    return reLoadRef(c->subject, c->captures[i].start);
}

inline void setSlot(ReMatchContext* c, Qor32s i, const Qor8u* p, Qor32s len)
{
    c->captures[i].start = reStoreRef(c->subject, p);
    c->captures[i].length = len;
}

/* The next bar owned by the construct with signed serial s after node a
 * and before node limit, or -1. */
Qor32s nextBar(const ReMatchContext* c, Qor32s a, Qor32s limit, Qor32s s)
{
    for (Qor32s i = a; i < limit; ++i) {
        const QorsRegExpNode& n = c->program[i];
        if (n.w0 == reOpAlt && n.w1 == s)
            return i;
    }
    return -1;
}

/* The end of the whole program has been reached (the end node, or a bar of
 * the top level). */
inline int programEnd(const ReMatchContext* c)
{
    return (c->notEmpty && c->captures[0].length == 0) ? kFailed : kMatched;
}

/* One copy of a single item at P: its width in units, or -1. */
Qor32s itemWidth(const Qor8u* P, Qor32s R, ReMatchContext* c, const QorsRegExpNode* n)
{
    if (R <= 0)
        return -1;
    switch (n->w0) {
    case reOpChar:
        return reUnitEq(*P, static_cast<Qor32u>(n->w1), (c->flags & reOpt_i) != 0) ? 1 : -1;
    case reOpString: {
        const Qor32s len = n->w2;
        const Qor8u* lit = reLoadRef(c->program, n->w4);
        if ((c->flags & reOpt_i) && n->w1 == reStringMultiUnit && c->format == 1)
            return reFoldedTextWidth(P, R, lit, len);
        if (R < len)
            return -1;
        return reUnitsEq(P, lit, len, (c->flags & reOpt_i) != 0) ? len : -1;
    }
    case reOpAnyByte:
        return 1;
    case reOpCharType: {
        const ReChar ch = reDecodeUtf8(P, R);
        return reTypeTest(n->w1, *P, (c->flags & reOpt_s) != 0) >= 0 ? ch.width : -1;
    }
    case reOpClass: {
        if (c->cache && *P < 0x80) {
            const int r = c->cache->classAscii(static_cast<Qor32s>(n - c->program), *P, c->flags);
            if (r >= 0)
                return r ? 1 : -1;
        }
        const ReChar ch = reDecodeUtf8(P, R);
        return reClassTest(n, *P, ch, c->flags) ? ch.width : -1;
    }
    case reOpCodePoint:
    case reOpProperty:
    case reOpRange:
    case reOpRangeSet: {
        const ReChar ch = reDecodeUtf8(P, R);
        return reCodePointItem(n, ch.cp, c->flags) ? ch.width : -1;
    }
    case reOpExtChar:
        return reExtCharWidth(P, R);
    case reOpBackRef: {
        const Qor32s num = n->w1;
        if (num < 0 || num >= c->slotCount)
            return -1;
        const Qor32s len = c->captures[num].length;
        if (len < 0 || len > R)
            return -1;
        return reUnitsEq(P, slotStart(c, num), len, (c->flags & reOpt_i) != 0) ? len : -1;
    }
    default:
        return -1;
    }
}

/* The width of the last copy of a repeated item that ends at p, the
 * repetition having started at the character boundary start. */
Qor32s lastWidth(const ReMatchContext* c, const QorsRegExpNode* n, const Qor8u* start, const Qor8u* p)
{
    switch (n->w0) {
    case reOpChar:
    case reOpAnyByte:
        return 1;
    case reOpBackRef:
        return c->captures[n->w1].length;
    case reOpString:
        /* A repeated literal is one character; folded by code point it
         * may take another width than the pattern's bytes. */
        if ((c->flags & reOpt_i) && n->w1 == reStringMultiUnit && c->format == 1)
            return reWidthBefore(start, p);
        return n->w2;
    case reOpExtChar: {
        /* Marks belong to the character before them: step back over marks
         * to the base. */
        const Qor8u* q = p;
        for (;;) {
            q -= reWidthBefore(start, q);
            if (q <= start)
                break;
            const ReChar ch = reDecodeUtf8(q, static_cast<Qor32s>(p - q));
            if (!reIsMark(ch.cp))
                break;
        }
        return static_cast<Qor32s>(p - q);
    }
    default:
        return reWidthBefore(start, p);
    }
}

int run(const Qor8u* P, Qor32s R, ReMatchContext* c);

/* Repetition of the single item n by the quantifier q; the rest of the
 * program starts at node rest. */
int repeat(const Qor8u* P, Qor32s R, ReMatchContext* c, const QorsRegExpNode* n,
           const QorsRegExpNode* q, Qor32s rest)
{
    const Qor32s min = q->w1;
    const Qor32s max = q->w2;
    if (R == 0 && min > 0)
        return kFailed;
    const Qor32u flags0 = c->flags;
    const Qor8u* p = P;
    Qor32s r = R;
    Qor32s count = 0;
    if (q->w0 == reOpGreedy) {
        if (n->w0 == reOpAnyByte) {
            const Qor32s take = max < R ? max : R;
            if (take < min)
                return kFailed;
            len0(c) += take;
            for (Qor32s k = take;; --k) {
                if (!c->cache || c->cache->canStart(rest, P + k, R - k)) {
                    c->pc = rest;
                    if (run(P + k, R - k, c) == kMatched)
                        return kMatched;
                    c->flags = flags0;
                }
                if (k == min || c->counter < 0) {
                    len0(c) -= k;
                    return kFailed;
                }
                len0(c) -= 1;
            }
        }
        const bool lead = c->leadItem >= 0 && n == c->program + c->leadItem;
        while (count < min) {
            const Qor32s w = itemWidth(p, r, c, n);
            if (w < 0) {
                if (lead)
                    c->leadRunEnd = p;
                return kFailed;
            }
            p += w;
            r -= w;
            ++count;
        }
        while (count < max && count < R) {
            const Qor32s w = itemWidth(p, r, c, n);
            if (w < 0)
                break;
            p += w;
            r -= w;
            ++count;
        }
        if (lead)
            c->leadRunEnd = count < max ? p : nullptr;
        len0(c) += static_cast<Qor32s>(p - P);
        for (;;) {
            /* (Shortcut: positions where the rest cannot start are passed over.) */
            if (!c->cache || c->cache->canStart(rest, p, r)) {
                c->pc = rest;
                if (run(p, r, c) == kMatched)
                    return kMatched;
                c->flags = flags0;
            }
            if (count <= min || c->counter < 0)
                break;
            const Qor32s w = lastWidth(c, n, P, p);
            p -= w;
            r += w;
            len0(c) -= w;
            --count;
        }
        len0(c) -= static_cast<Qor32s>(p - P);
        return kFailed;
    }

    /* Lazy. */
    while (count < min) {
        const Qor32s w = itemWidth(p, r, c, n);
        if (w < 0)
            return kFailed;
        p += w;
        r -= w;
        ++count;
    }
    len0(c) += static_cast<Qor32s>(p - P);
    /* Positions whose unit cannot begin the literal that follows are passed
     * over without a call. */
    bool shortcut = false;
    Qor32u next = 0;
    if ((n->w0 == reOpChar || n->w0 == reOpAnyByte || n->w0 == reOpBackRef) && rest < c->nodeCount &&
        c->program[rest].w0 == reOpChar && !(flags0 & reOpt_i) &&
        !(rest + 1 < c->nodeCount && isQuantifier(c->program[rest + 1]) && c->program[rest + 1].w1 == 0)) {
        /* (Not when that literal may be absent: "a*?b?c".) */
        shortcut = true;
        next = static_cast<Qor32u>(c->program[rest].w1);
    }
    for (;;) {
        if ((!shortcut || (r > 0 && *p == next)) && (!c->cache || c->cache->canStart(rest, p, r))) {
            c->pc = rest;
            if (run(p, r, c) == kMatched)
                return kMatched;
            c->flags = flags0;
            if (c->counter < 0)
                break;
        }
        if (count >= max || count >= R)
            break;
        const Qor32s w = itemWidth(p, r, c, n);
        if (w < 0)
            break;
        p += w;
        r -= w;
        len0(c) += w;
        ++count;
    }
    len0(c) -= static_cast<Qor32s>(p - P);
    return kFailed;
}

/* A single consuming item at node index i, with or without a quantifier. */
int item(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s i)
{
    const QorsRegExpNode* n = c->program + i;
    const Qor32s span = n->w0 == reOpClass ? 1 + n->w2 : 1;
    const Qor32s qi = i + span;
    if (qi < c->nodeCount && isQuantifier(c->program[qi]))
        return repeat(P, R, c, n, c->program + qi, qi + 1);  /* a repeated string is one character */
    const Qor32s w = itemWidth(P, R, c, n);
    if (w < 0)
        return kFailed;
    /* (Shortcut: the next node must consume a unit that is not there.) */
    if (c->cache && !c->cache->canStart(qi, P + w, R - w))
        return kFailed;
    len0(c) += w;
    c->pc = qi;
    if (run(P + w, R - w, c) == kMatched)
        return kMatched;
    len0(c) -= w;
    return kFailed;
}

/* Assertion kinds; R counts to the end of the whole subject. */
bool assertion(const Qor8u* P, Qor32s R, const ReMatchContext* c, Qor32s kind)
{
    const Qor8u* S = c->subject;
    switch (kind) {
    case '^':
        if (!(c->flags & reOpt_m))
            return P == S;
        return P == S || (R > 0 && P[-1] == 10);
    case '$':
        return R == 0 || (*P == 10 && ((c->flags & reOpt_m) || R == 1));
    case 'Z':
        return R == 0 || (R == 1 && *P == 10);
    case 'z':
        return R == 0;
    case 'A':
    case 'G':
        return P == S;
    case 'b':
    case 'B': {
        const bool before = P > S && reIsWordUnit(P[-1]);
        const bool at = R > 0 && reIsWordUnit(*P);
        return (before != at) == (kind == 'b');
    }
    case 128:
        return P == S || P[-1] == 10;
    default:
        return false;
    }
}

/* Runs the alternatives of the construct with signed serial s (body from
 * first up to its end node e) as an isolated sub-match at P. `end` must
 * already be e. True when one alternative reached e; slot 0 has then grown
 * by what it consumed. */
bool isolated(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s first, Qor32s e, Qor32s s)
{
    const Qor32u flags0 = c->flags;
    const Qor32s len = len0(c);
    Qor32s a = first;
    for (;;) {
        c->pc = a;
        if (run(P, R, c) == kMatched) {
            c->flags = flags0;
            return true;
        }
        c->flags = flags0;
        len0(c) = len;
        if (c->counter < 0)
            return false;
        const Qor32s b = nextBar(c, a, e, s);
        if (b < 0)
            return false;
        c->flags = static_cast<Qor32u>(c->program[b].w2);
        a = b + 1;
    }
}

/* A lookaround at node p: true when its condition holds at P. The body
 * sees the whole subject, past the literal cut too. */
bool lookaround(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s p)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s e = p + n.w2 + 1;
    const bool behind = n.w0 == reOpLookBehind || n.w0 == reOpNegLookBehind;
    const bool negative = n.w0 == reOpNegLookBehind || n.w0 == reOpNegLookAhead;
    const Qor8u* start = P;
    Qor32s rem = R + c->extra;
    bool matched = false;
    bool possible = true;
    if (behind) {
        const Qor32s width = n.w3;
        const Qor8u* S = c->subject;
        if (P - S < width) {
            possible = false;
        } else {
            /* Step back width characters of the reading from the subject
             * start; when fewer lie before P, width units. */
            const Qor8u* q = P;
            Qor32s count = 0;
            while (count < width && q > S) {
                q -= reWidthBefore(S, q);
                ++count;
            }
            if (count < width)
                q = P - width;
            start = q;
            rem = static_cast<Qor32s>(P - q) + R + c->extra;
        }
    }
    if (possible) {
        const Qor32s savedEnd = c->end;
        const Qor32s savedExtra = c->extra;
        const Qor32s savedLen = len0(c);
        c->end = e;
        c->extra = 0;
        matched = isolated(start, rem, c, p + 1, e, n.w1);
        c->end = savedEnd;
        c->extra = savedExtra;
        len0(c) = savedLen;
    }
    return matched != negative;
}

/* The quantifier after the construct whose end node is e, if any. */
inline const QorsRegExpNode* quantAfter(const ReMatchContext* c, Qor32s e)
{
    return (e + 1 < c->nodeCount && isQuantifier(c->program[e + 1])) ? c->program + e + 1 : nullptr;
}

inline bool validSerial(const ReMatchContext* c, Qor32s s) { return s >= 1 && s < c->groupLimit; }

/* Goes on after a group: in the main loop (kGoOn) or, for a caller that
 * must undo its work on failure, by a call. */
inline int goOn(const Qor8u* P, Qor32s R, ReMatchContext* c, bool nested)
{
    return nested ? run(P, R, c) : kGoOn;
}

/* One more iteration of the group opened at p (its record filled), at P:
 * the lazy try of the rest, the alternatives, and going on after the group
 * when the body does not match. nested: reached from the group's end. */
int iterate(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s p, ReCaptureSlot remembered, bool nested)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s s = n.w1;
    const Qor32s e = p + n.w2 + 1;
    const QorsRegExpNode* q = quantAfter(c, e);
    const bool lazy = q && q->w0 == reOpLazy;
    const Qor32s after = q ? e + 2 : e + 1;
    const Qor32u endFlags = static_cast<Qor32u>(c->program[e].w2);
    const Qor32s cap = (n.w0 == reOpGroup && n.w3 < c->slotCount && n.w3 > 0) ? n.w3 : -1;
    ReGroupWork* g = c->groups + s;
    const Qor32u flagsIn = c->flags;

    if (lazy && g->minLeft < 1) {
        ReCaptureSlot current{};
        if (cap >= 0) {
            current = c->captures[cap];
            c->captures[cap] = remembered;
        }
        c->flags = endFlags;
        c->pc = after;
        if (run(P, R, c) == kMatched)
            return kMatched;
        if (cap >= 0)
            c->captures[cap] = current;
        c->flags = flagsIn;
        if (c->counter < 0)
            return kFailed;
    }
    if (g->maxLeft < 1) {
        if (lazy)
            return kFailed;
        c->pc = after;
        c->flags = endFlags;
        return goOn(P, R, c, nested);
    }

    const ReGroupWork snapshot = *g;
    const Qor32s lenIn = len0(c);
    Qor32s a = p + 1;
    bool single = false;  /* a conditional tries only the branch it chose */
    if (n.w0 == reOpCond) {
        single = true;
        const QorsRegExpNode& cn = c->program[p + 1];
        bool holds;
        Qor32s yes;
        if (cn.w0 == reOpBackRef) {
            holds = cn.w1 >= 0 && cn.w1 < c->slotCount && c->captures[cn.w1].length != -1;
            yes = p + 2;
        } else if (isLookaround(cn.w0)) {
            holds = lookaround(P, R, c, p + 1);
            if (c->counter < 0)
                return kFailed;
            yes = p + 1 + cn.w2 + 2;
        } else {
            return kFailed;
        }
        if (holds) {
            a = yes;
        } else {
            const Qor32s b = nextBar(c, yes, e, s);
            if (b >= 0) {
                c->flags = static_cast<Qor32u>(c->program[b].w2);
                a = b + 1;
            } else {
                a = e;
            }
        }
    }
    for (;;) {
        /* (Shortcut: an alternative whose first item cannot match here.) */
        if (!c->cache || single || c->cache->canStart(a, P, R)) {
            *g = snapshot;
            g->active = 1;
            g->counted = 0;
            len0(c) = lenIn;
            c->pc = a;
            if (run(P, R, c) == kMatched)
                return kMatched;
        }
        if (c->counter < 0 || single)
            break;
        const Qor32s b = nextBar(c, a, e, s);
        if (b < 0)
            break;
        c->flags = static_cast<Qor32u>(c->program[b].w2);
        a = b + 1;
    }
    *g = snapshot;
    len0(c) = lenIn;
    c->flags = flagsIn;
    if (cap >= 0)
        c->captures[cap] = remembered;
    if (c->counter < 0 || snapshot.minLeft >= 1 || lazy)
        return kFailed;
    if (c->program[e].w3 == -1)
        g->maxLeft = 1;
    c->pc = after;
    c->flags = endFlags;
    return goOn(P, R, c, nested);
}

/* Entry into the group opened at node p. */
int groupEntry(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s p)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s s = n.w1;
    const Qor32s e = p + n.w2 + 1;
    if (!validSerial(c, s) || n.w2 < 0 || e >= c->nodeCount || c->program[e].w0 != reOpGroupEnd)
        return kFailed;
    const QorsRegExpNode* q = quantAfter(c, e);
    const Qor32s min = q ? q->w1 : 1;
    const Qor32s max = q ? q->w2 : 1;
    if (min == 0 && max == 0) {
        c->pc = e + 2;
        return kGoOn;
    }
    /* (Shortcut: a body that must consume a unit that is not there.) */
    if (c->cache && !c->cache->canStart(p, P, R))
        return kFailed;
    if (n.w0 == reOpFlagGroup)
        c->flags = static_cast<Qor32u>(n.w3);
    ReGroupWork* g = c->groups + s;
    g->minLeft = min;
    g->maxLeft = max;
    g->opener = p;
    g->iterStartLeft = R;
    g->iterLength = 0;
    ReCaptureSlot remembered{0, -1};
    if (n.w0 == reOpGroup && n.w3 > 0 && n.w3 < c->slotCount) {
        g->captureNumber = n.w3;
        remembered = c->captures[n.w3];
        setSlot(c, n.w3, P, 0);
    }
    return iterate(P, R, c, p, remembered, false);
}

/* The end of the group with serial s, reached at P (by its end node or by
 * one of its bars). */
int groupEnd(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s s)
{
    if (!validSerial(c, s))
        return kFailed;
    ReGroupWork* g = c->groups + s;
    const Qor32s p = g->opener;
    if (p < 0 || p >= c->nodeCount)
        return kFailed;
    const QorsRegExpNode& n = c->program[p];
    const Qor32s e = p + n.w2 + 1;
    const QorsRegExpNode* q = quantAfter(c, e);
    const bool lazy = q && q->w0 == reOpLazy;
    const Qor32s after = q ? e + 2 : e + 1;
    const Qor32s cap = (n.w0 == reOpGroup && n.w3 > 0 && n.w3 < c->slotCount) ? n.w3 : -1;

    const ReGroupWork snapshot = *g;
    const Qor32u flagsAtEnd = c->flags;
    const Qor32s consumed = g->iterStartLeft - R;
    g->active = 0;
    --g->minLeft;
    --g->maxLeft;
    g->iterLength = consumed;
    g->iterStartLeft = R;
    ReCaptureSlot savedSlot{0, -1};
    if (cap >= 0) {
        savedSlot = c->captures[cap];
        setSlot(c, cap, P - consumed, consumed);
    }
    int r;
    if ((g->maxLeft < 1 && !lazy) || consumed == 0) {
        c->pc = after;
        c->flags = static_cast<Qor32u>(c->program[e].w2);
        r = run(P, R, c);
    } else {
        /* Another iteration, with the options in force at the opener. */
        c->flags = n.w0 == reOpFlagGroup ? static_cast<Qor32u>(n.w3) : static_cast<Qor32u>(c->program[e].w2);
        r = iterate(P, R, c, p, cap >= 0 ? c->captures[cap] : ReCaptureSlot{0, -1}, true);
    }
    if (r == kMatched)
        return kMatched;
    *g = snapshot;
    if (cap >= 0)
        c->captures[cap] = savedSlot;
    c->flags = flagsAtEnd;
    return kFailed;
}

/* Once-only group without a quantifier or with a greedy one: min and max
 * iterations still required and allowed. */
int onceGreedy(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s p, Qor32s min, Qor32s max)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s e = p + n.w2 + 1;
    const Qor32s after = quantAfter(c, e) ? e + 2 : e + 1;
    const Qor32u flags0 = c->flags;
    if (max > 0) {
        const Qor32s savedEnd = c->end;
        const Qor32s lenBefore = len0(c);
        c->end = e;
        const bool ok = isolated(P, R, c, p + 1, e, n.w1);
        c->end = savedEnd;
        if (!ok) {
            if (c->counter < 0 || min > 0)
                return kFailed;
        } else {
            const Qor32s k = len0(c) - lenBefore;
            if (k > 0) {
                if (onceGreedy(P + k, R - k, c, p, min - 1, max - 1) == kMatched)
                    return kMatched;
                len0(c) -= k;
                c->flags = flags0;
                if (min > 0 || c->counter < 0)
                    return kFailed;
            }
        }
    }
    c->pc = after;
    return run(P, R, c);
}

/* Once-only group at node p. */
int onceOnly(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s p)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s e = p + n.w2 + 1;
    if (n.w2 < 0 || e >= c->nodeCount)
        return kFailed;
    const QorsRegExpNode* q = quantAfter(c, e);
    const Qor32s min = q ? q->w1 : 1;
    const Qor32s max = q ? q->w2 : 1;
    if (!q || q->w0 == reOpGreedy)
        return onceGreedy(P, R, c, p, min, max);

    const Qor32u flags0 = c->flags;
    const Qor8u* pp = P;
    Qor32s rr = R;
    Qor32s count = 0;
    int result = kFailed;
    for (;;) {
        if (count >= min) {
            c->pc = e + 2;
            if (run(pp, rr, c) == kMatched)
                return kMatched;
            c->flags = flags0;
            if (c->counter < 0)
                break;
        }
        if (count >= max)
            break;
        const Qor32s savedEnd = c->end;
        const Qor32s lenBefore = len0(c);
        c->end = e;
        const bool ok = isolated(pp, rr, c, p + 1, e, n.w1);
        c->end = savedEnd;
        if (!ok)
            break;
        const Qor32s k = len0(c) - lenBefore;
        if (k == 0) {
            if (count >= min)
                break;  /* the rest was tried at this position already */
            c->pc = e + 2;
            result = run(pp, rr, c);
            if (result == kMatched)
                return kMatched;
            break;
        }
        pp += k;
        rr -= k;
        ++count;
    }
    len0(c) -= static_cast<Qor32s>(pp - P);
    c->flags = flags0;
    return kFailed;
}

/* Is this frame below the nesting bound? */
inline bool tooDeep(const ReMatchContext* c)
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < c->stackFloor;
}

int run(const Qor8u* P, Qor32s R, ReMatchContext* c)
{
    if (tooDeep(c)) {
        c->counter = -1;
        c->stackHit = 1;
        return kFailed;
    }
    for (;;) {
        if (c->counter < 0)
            return kFailed;
        if (c->pc == c->end)
            return c->end == c->nodeCount ? programEnd(c) : kMatched;
        if (R < 0 || c->pc < 0 || c->pc > c->nodeCount)
            return kFailed;
        if (c->pc == c->nodeCount)
            return kFailed;  /* a sub-match never runs past its end */
        --c->counter;
        const Qor32s i = c->pc;
        const QorsRegExpNode& n = c->program[i];
        int r;
        switch (n.w0) {
        case reOpChar:
        case reOpString:
        case reOpAnyByte:
        case reOpCharType:
        case reOpClass:
        case reOpCodePoint:
        case reOpProperty:
        case reOpRange:
        case reOpRangeSet:
        case reOpExtChar:
        case reOpBackRef:
            return item(P, R, c, i);
        case reOpAssert: {
            const bool quantified = i + 1 < c->nodeCount && isQuantifier(c->program[i + 1]);
            if (quantified && c->program[i + 1].w1 == 0) {
                c->pc = i + 2;
                continue;
            }
            if (!assertion(P, R + c->extra, c, n.w1))
                return kFailed;
            /* A repeated assertion holds as often as it holds once. */
            c->pc = quantified ? i + 2 : i + 1;
            continue;
        }
        case reOpAlt:
            if (n.w1 > 0)
                return groupEnd(P, R, c, n.w1);
            if (n.w1 == 0 && c->end == c->nodeCount)
                return programEnd(c);
            return kMatched;
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpCond:
            r = groupEntry(P, R, c, i);
            if (r != kGoOn)
                return r;
            continue;
        case reOpGroupEnd:
            if (n.w1 > 0)
                return groupEnd(P, R, c, n.w1);
            return kFailed;
        case reOpSetFlags:
            c->flags = static_cast<Qor32u>(n.w1);
            c->pc = i + 1;
            continue;
        case reOpLookBehind:
        case reOpNegLookBehind:
        case reOpLookAhead:
        case reOpNegLookAhead: {
            const Qor32s e = i + n.w2 + 1;
            if (n.w2 < 0 || e >= c->nodeCount)
                return kFailed;
            if (!lookaround(P, R, c, i))
                return kFailed;
            c->pc = e + 1;
            continue;
        }
        case reOpOnceOnly:
            return onceOnly(P, R, c, i);
        default:
            return kFailed;
        }
    }
}

thread_local bool tPlain = false;
thread_local uintptr_t tStackFloor = 0;

uintptr_t computeStackFloor()
{
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = 0;
    size_t size = 0;
#if defined(_WIN32)
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(reinterpret_cast<LPCVOID>(here), &mbi, sizeof mbi) == sizeof mbi) {
        low = reinterpret_cast<uintptr_t>(mbi.AllocationBase);
        size = here - low;
    }
#else
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* addr = nullptr;
        size_t sz = 0;
        if (pthread_attr_getstack(&attr, &addr, &sz) == 0 && addr) {
            low = reinterpret_cast<uintptr_t>(addr);
            size = sz;
        }
        pthread_attr_destroy(&attr);
    }
#endif
    if (low == 0 || low >= here) {
        /* Unknown: assume 256 KiB below the first search of this thread. */
        low = here > (256u << 10) ? here - (256u << 10) : 0;
        size = 256u << 10;
    }
    size_t reserve = size / 8;
    if (reserve < (8u << 10))
        reserve = 8u << 10;
    if (reserve > (64u << 10))
        reserve = 64u << 10;
    return low + reserve;
}

} // namespace

ReScratchNeeds reScratchNeeds(const QorsRegExpNode* program, Qor32s nodeCount, Qor32s groupCount)
{
    Qor32s highest = 0;
    for (Qor32s i = 0; i < nodeCount; ++i) {
        const QorsRegExpNode& n = program[i];
        if ((n.w0 == reOpGroup || n.w0 == reOpNoCapture || n.w0 == reOpFlagGroup || n.w0 == reOpCond) &&
            n.w1 > highest && n.w1 <= reMaxSerial)
            highest = n.w1;
    }
    ReScratchNeeds need;
    need.groupRecords = highest + 1;
    need.slots = groupCount < 1 ? 1 : (groupCount > reMaxGroups ? reMaxGroups : groupCount);
    return need;
}

int reMatchAt(const Qor8u* pos, Qor32s remaining, ReMatchContext* ctx)
{
    return run(pos, remaining, ctx);
}

uintptr_t reStackFloor()
{
    if (tStackFloor == 0)
        tStackFloor = computeStackFloor();
    return tStackFloor;
}

void ownRegExpSetPlain(bool plain) { tPlain = plain; }
bool ownRegExpIsPlain() { return tPlain; }
