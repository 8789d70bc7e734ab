/*
 * matcher.cpp - the backtracking matcher (entry point reMatchAt, matcher.h).
 *
 * The matcher interprets the flat program in a loop with an explicit
 * backtracking stack (run(), below): choices push entries, writes to group
 * records and capture slots push undo entries, and a failure pops back to
 * the innermost choice that has an option left. A result of 0 (matched)
 * ends all matching at once.
 *
 * The match-limit count. The counter starts at the object's matchLimit once
 * per call of the search and is shared by every start position, every
 * top-level alternative and every match of a global search. One count is
 * one executed node: the main loop takes one off before it acts on a node,
 * whatever the node does (an item, an assertion, a group opener, a group
 * end, a bar, an option change). Members of a bracket class, the items of a
 * repetition loop, the options a choice entry takes on backtracking and the
 * further iterations of a once-only group are not counted again. Once the
 * counter is below 0 every pending call fails and the search ends with
 * qorStsRegExpMatchLimit.
 *
 * The nesting bound. The backtracking stack grows with the choices on the
 * current path; it lives in blocks on the machine stack, and every block
 * (and every isolated sub-match) is a call of run() that first compares
 * its frame address, less the block, with ctx->stackFloor (the calling
 * thread's stack end plus a reserve, reStackFloor); below it the call sets
 * the counter to -1 and fails, so the search ends exactly as when the
 * match limit runs out.
 *
 * Invariants:
 * - Slot 0's start is the attempt start; its length is written when the
 *   whole program has matched.
 * - A run() that fails leaves the group records, the capture slots, `end`
 *   and `flags` as it found them (every write was logged); the driver
 *   resets the capture slots before each attempt.
 * - Nothing outside [subject, subject + remaining) is read; `extra` units
 *   past the literal cut are seen only by assertions and lookarounds.
 * - The compiled object is never written: records and slots live in the
 *   search's scratch.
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

/* Whether the unit u is below 0x80 and set in a class's ASCII bits. */
inline bool asciiMember(const Qor32u* bits, Qor32u u)
{
    return u < 0x80 && ((bits[u >> 5] >> (u & 31)) & 1) != 0;
}

inline const Qor8u* slotStart(const ReMatchContext* c, Qor32s i)
{
    return reLoadRef(c->subject, c->captures[i].start);
}

inline void setSlot(ReMatchContext* c, Qor32s i, const Qor8u* p, Qor32s len)
{
    c->captures[i].start = reStoreRef(c->subject, p);
    c->captures[i].length = len;
}

/* The character at P (R >= 1): one unit under format 0, the UTF-8 reading
 * under format 1. */
inline ReChar readChar(const ReMatchContext* c, const Qor8u* P, Qor32s R)
{
    if (c->format != 1)
        return ReChar{*P, 1};
    return reDecodeUtf8(P, R);
}

/* The width of the character that ends at p, the reading having started at
 * the boundary floor. */
inline Qor32s widthBefore(const ReMatchContext* c, const Qor8u* floor, const Qor8u* p)
{
    return c->format != 1 ? 1 : reWidthBefore(floor, p);
}

/* The count that a quantifier's maximum stands for: reRepeatInfinite is no
 * limit at all (a count never reaches the largest Qor32s: every copy of a
 * counted item takes a unit, and subjects hold fewer than 2^31 units). */
inline Qor32s quantMax(const QorsRegExpNode* q)
{
    return reQuantMax(*q) == reRepeatInfinite ? 0x7FFFFFFF : reQuantMax(*q);
}

/* Whether a back reference may take another number of units than its
 * capture holds: under reOpt_i on UTF-8 text, where characters fold
 * through the character table. */
inline bool foldsByTable(const ReMatchContext* c) { return (c->flags & reOpt_i) && c->format == 1; }

/* The text of capture num matched at P: the units it takes there, or -1.
 * An unset capture never matches; an empty one matches the empty text
 * everywhere, at the end of the subject too. Under reOpt_i: on bytes the
 * ASCII letters fold, on UTF-8 text every character folds through the same
 * one-to-one table as code-point items (invalid forms compare as units). */
Qor32s backRefWidth(const Qor8u* P, Qor32s R, const ReMatchContext* c, Qor32s num)
{
    if (num < 0 || num >= c->slotCount)
        return -1;
    const Qor32s len = c->captures[num].length;
    if (len < 0)
        return -1;
    const Qor8u* t = slotStart(c, num);
    if (!foldsByTable(c)) {
        if (len > R)
            return -1;
        return reUnitsEq(P, t, len, (c->flags & reOpt_i) != 0) ? len : -1;
    }
    Qor32s i = 0;
    Qor32s j = 0;
    while (i < len) {
        if (j >= R)
            return -1;
        const Qor32u a = t[i];
        const Qor32u b = P[j];
        if (a < 0x80 && b < 0x80) {
            if (a != b && reFoldCase(static_cast<Qor32s>(a)) != reFoldCase(static_cast<Qor32s>(b)))
                return -1;
            ++i;
            ++j;
            continue;
        }
        const ReChar x = reDecodeUtf8(t + i, len - i);
        const ReChar y = reDecodeUtf8(P + j, R - j);
        if ((x.width == 1 && a >= 0x80) || (y.width == 1 && b >= 0x80)) {
            if (a != b)
                return -1;
            ++i;
            ++j;
            continue;
        }
        if (x.cp != y.cp && reFoldCase(x.cp) != reFoldCase(y.cp))
            return -1;
        i += x.width;
        j += y.width;
    }
    return j;
}

/* The capture numbers that the nodes from..to-1 can set: [lo, hi). They
 * are numbered in the order of their openers, so they form one run. */
struct ReCaptureRun {
    Qor32s lo;
    Qor32s hi;
};

ReCaptureRun capturesIn(const ReMatchContext* c, Qor32s from, Qor32s to)
{
    ReCaptureRun run{0, 0};
    for (Qor32s i = from; i < to; ++i) {
        const QorsRegExpNode& n = c->program[i];
        if (reOpOf(n) == reOpGroup && n.w3 > 0 && n.w3 < c->slotCount) {
            if (run.hi == 0 || n.w3 < run.lo)
                run.lo = n.w3;
            if (n.w3 + 1 > run.hi)
                run.hi = n.w3 + 1;
        }
    }
    return run;
}

/* The next bar owned by the construct with signed serial s after node a
 * and before node limit, or -1. */
Qor32s nextBar(const ReMatchContext* c, Qor32s a, Qor32s limit, Qor32s s)
{
    for (Qor32s i = a; i < limit; ++i) {
        const QorsRegExpNode& n = c->program[i];
        if (reIsBarOf(n, s))
            return i;
    }
    return -1;
}

/* One copy of a single item at P: its width in units, or -1. */
Qor32s itemWidth(const Qor8u* P, Qor32s R, ReMatchContext* c, const QorsRegExpNode* n)
{
    if (reOpOf(*n) == reOpBackRef)
        return backRefWidth(P, R, c, n->w1);
    if (R <= 0)
        return -1;
    switch (reOpOf(*n)) {
    case reOpChar:
        return reUnitEq(*P, static_cast<Qor32u>(n->w1), (c->flags & reOpt_i) != 0) ? 1 : -1;
    case reOpString: {
        const Qor32s len = reStringLength(*n);
        const Qor8u* lit = reStringBytes(c->program, *n);
        if ((c->flags & reOpt_i) && reStringIsMultiUnit(*n) && c->format == 1)
            return reFoldedTextWidth(P, R, lit, len);
        if (R < len)
            return -1;
        return reUnitsEq(P, lit, len, (c->flags & reOpt_i) != 0) ? len : -1;
    }
    case reOpAnyByte:
        return 1;
    case reOpCharType: {
        const ReChar ch = readChar(c, P, R);
        return reTypeTest(n->w1, *P, (c->flags & reOpt_s) != 0) >= 0 ? ch.width : -1;
    }
    case reOpClass: {
        if (c->cache && *P < 0x80) {
            const int r = c->cache->classAscii(static_cast<Qor32s>(n - c->program), *P, c->flags);
            if (r >= 0)
                return r ? 1 : -1;
        }
        const ReChar ch = readChar(c, P, R);
        return reClassTest(n, *P, ch, c->flags) ? ch.width : -1;
    }
    case reOpCodePoint:
    case reOpProperty:
    case reOpRange:
    case reOpRangeSet: {
        const ReChar ch = readChar(c, P, R);
        return reCodePointItem(n, ch.cp, c->flags) ? ch.width : -1;
    }
    case reOpExtChar:
        if (c->format != 1)
            return reIsExtBase(*P) ? 1 : -1;
        return reExtCharWidth(P, R);
    default:
        return -1;
    }
}

/* The width of the last copy of a repeated item that ends at p, the
 * repetition having started at the character boundary start. */
Qor32s lastWidth(const ReMatchContext* c, const QorsRegExpNode* n, const Qor8u* start, const Qor8u* p)
{
    switch (reOpOf(*n)) {
    case reOpChar:
    case reOpAnyByte:
        return 1;
    case reOpBackRef:
        return c->captures[n->w1].length;
    case reOpString:
        /* A repeated literal is one character; folded by code point it
         * may take another width than the pattern's bytes. */
        if ((c->flags & reOpt_i) && reStringIsMultiUnit(*n) && c->format == 1)
            return reWidthBefore(start, p);
        return reStringLength(*n);
    case reOpExtChar: {
        if (c->format != 1)
            return 1;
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
        return widthBefore(c, start, p);
    }
}

int run(const Qor8u* P, Qor32s R, ReMatchContext* c);

/* Assertion kinds; R counts to the end of the whole subject. */
bool assertion(const Qor8u* P, Qor32s R, const ReMatchContext* c, Qor32s kind)
{
    const Qor8u* S = c->subject;
    switch (kind) {
    case '^':
        if (!(c->flags & reOpt_m))
            return P == S;
        return P == S || (R > 0 && P[-1] == reLineFeed);
    case '$':
        return R == 0 || (*P == reLineFeed && ((c->flags & reOpt_m) || R == 1));
    case 'Z':
        return R == 0 || (R == 1 && *P == reLineFeed);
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
    case reAssertLineStart:
        return P == S || P[-1] == reLineFeed;
    default:
        return false;
    }
}

/* Runs the alternatives of the construct with signed serial s (body from
 * first up to its end node e) as an isolated sub-match at P. `end` must
 * already be e. True when one alternative reached e; c->hit is then where
 * it ended. */
bool isolated(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s first, Qor32s e, Qor32s s)
{
    const Qor32u flags0 = c->flags;
    Qor32s a = first;
    for (;;) {
        c->pc = a;
        if (run(P, R, c) == kMatched) {
            c->flags = flags0;
            return true;
        }
        c->flags = flags0;
        if (c->counter < 0)
            return false;
        const Qor32s b = nextBar(c, a, e, s);
        if (b < 0)
            return false;
        c->flags = reBarFlags(c->program[b]);
        a = b + 1;
    }
}

/* The width in characters, under the search's format, of the nodes
 * from..to-1 (one alternative, without bars of its own level), or -1 when
 * it has no single width. A literal run counts its characters (its UTF-8
 * characters under format 1); a quantifier repeats the last item (the last
 * character of a run) min times in all. */
Qor32s charWidth(const ReMatchContext* c, Qor32s from, Qor32s to)
{
    Qor32s width = 0;
    Qor32s last = 0;
    for (Qor32s i = from; i < to;) {
        const QorsRegExpNode& n = c->program[i];
        switch (reOpOf(n)) {
        case reOpAnyByte:
            if (c->format == 1)
                return -1;
            [[fallthrough]];
        case reOpChar:
        case reOpCharType:
        case reOpCodePoint:
        case reOpProperty:
        case reOpRange:
        case reOpRangeSet:
        case reOpExtChar:
            ++width;
            last = 1;
            ++i;
            break;
        case reOpClass:
            ++width;
            last = 1;
            i += 1 + (n.w2 > 0 ? n.w2 : 0);
            break;
        case reOpString: {
            const Qor32s len = reStringLength(n);
            Qor32s chars = len;
            if (c->format == 1) {
                const Qor8u* lit = reStringBytes(c->program, n);
                chars = 0;
                for (Qor32s k = 0; k < len; k += reDecodeUtf8(lit + k, len - k).width)
                    ++chars;
            }
            width += chars;
            last = 1;
            ++i;
            break;
        }
        case reOpLazy:
        case reOpGreedy:
            if (reQuantMin(n) != reQuantMax(n))
                return -1;
            width += (reQuantMin(n) - 1) * last;
            last = 0;
            ++i;
            break;
        case reOpAssert:
        case reOpSetFlags:
            last = 0;
            ++i;
            break;
        case reOpLookBehind:
        case reOpNegLookBehind:
        case reOpLookAhead:
        case reOpNegLookAhead:
            last = 0;
            i = reEndOf(i, n) + 1;
            break;
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpOnceOnly: {
            const Qor32s e = reEndOf(i, n);
            if (reBodyLength(n) < 0 || e > to)
                return -1;
            Qor32s body = -1;
            Qor32s a = i + 1;
            for (Qor32s b = i + 1; b <= e; ++b) {
                if (b == e || reIsBarOf(c->program[b], reSerialOf(n))) {
                    const Qor32s w = charWidth(c, a, b);
                    if (w < 0 || (body >= 0 && w != body))
                        return -1;
                    body = w;
                    a = b + 1;
                }
            }
            width += body;
            last = body;
            i = e + 1;
            break;
        }
        default:
            return -1;
        }
    }
    return width;
}

/* The start of the count-th character before P, or null when fewer lie
 * between the subject start and P. */
const Qor8u* charsBack(const ReMatchContext* c, const Qor8u* P, Qor32s count)
{
    const Qor8u* S = c->subject;
    const Qor8u* q = P;
    for (Qor32s k = 0; k < count; ++k) {
        if (q <= S)
            return nullptr;
        q -= widthBefore(c, S, q);
    }
    return q;
}

/* A lookbehind body at node p on the text before P: true when one of its
 * alternatives matches text that ends exactly at P. An alternative of a
 * single width N in characters runs from the start of the N-th character
 * before P (with fewer characters before P it fails); one without a single
 * width runs from every start up to the opener's width in characters back. */
bool lookbehindBody(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s p)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s e = reEndOf(p, n);
    const Qor32u flags0 = c->flags;
    const Qor32s savedEnd = c->behindEnd;
    const Qor8u* savedAt = c->behindAt;
    c->behindEnd = e;
    c->behindAt = P;
    bool matched = false;
    Qor32s a = p + 1;
    for (;;) {
        Qor32s b = nextBar(c, a, e, reSerialOf(n));
        if (b < 0)
            b = e;
        const Qor32s width = charWidth(c, a, b);
        const Qor32s most = width >= 0 ? width : (n.w3 > 0 ? n.w3 : 0);
        for (Qor32s k = width >= 0 ? width : 0; k <= most && !matched; ++k) {
            const Qor8u* q = charsBack(c, P, k);
            if (!q)
                break;
            c->pc = a;
            matched = run(q, static_cast<Qor32s>(P - q) + R, c) == kMatched;
            c->flags = flags0;
            if (c->counter < 0)
                break;
        }
        if (matched || c->counter < 0 || b == e)
            break;
        c->flags = reBarFlags(c->program[b]);
        a = b + 1;
    }
    c->flags = flags0;
    c->behindEnd = savedEnd;
    c->behindAt = savedAt;
    return matched;
}

/* A lookaround at node p: true when its condition holds at P. The body
 * sees the whole subject, past the literal cut too. */
bool lookaround(const Qor8u* P, Qor32s R, ReMatchContext* c, Qor32s p)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s e = reEndOf(p, n);
    const bool behind = reOpOf(n) == reOpLookBehind || reOpOf(n) == reOpNegLookBehind;
    const bool negative = reOpOf(n) == reOpNegLookBehind || reOpOf(n) == reOpNegLookAhead;
    const Qor32s savedEnd = c->end;
    const Qor32s savedExtra = c->extra;
    const Qor32s rem = R + c->extra;
    c->end = e;
    c->extra = 0;
    const bool matched = behind ? lookbehindBody(P, rem, c, p) : isolated(P, rem, c, p + 1, e, reSerialOf(n));
    c->end = savedEnd;
    c->extra = savedExtra;
    return matched != negative;
}

/* The quantifier after the construct whose end node is e, if any. */
inline const QorsRegExpNode* quantAfter(const ReMatchContext* c, Qor32s e)
{
    return reQuantifierAt(c->program, c->nodeCount, e + 1);
}

inline bool validSerial(const ReMatchContext* c, Qor32s s) { return s >= 1 && s < c->groupLimit; }

/* The captures that the lookaround condition of a conditional at p can
 * set (none for other openers). */
ReCaptureRun conditionCaptures(const ReMatchContext* c, Qor32s p)
{
    const QorsRegExpNode& n = c->program[p];
    if (reOpOf(n) != reOpCond || reBodyLength(n) < 1 || !reIsLookaroundOp(reOpOf(c->program[p + 1])))
        return ReCaptureRun{0, 0};
    const Qor32s ce = reEndOf(p + 1, c->program[p + 1]);
    return capturesIn(c, p + 2, ce < reEndOf(p, n) ? ce : reEndOf(p, n));
}

/* ---- The backtracking machine -------------------------------------------
 *
 * run() executes nodes in a loop. Every choice it makes (how many copies of
 * a repeated item, which alternative of a group iteration, one more lazy
 * iteration, giving up a once-only iteration) pushes an entry on an
 * explicit stack of 32-bit words that lives in the frame of run(), and
 * every write to a group record or a capture slot first pushes an entry
 * that puts the old value back. A failure pops entries, undoing writes,
 * until a choice entry can take its next option. When the words of one
 * frame run out, run() calls itself to go on in a fresh block (the nesting
 * bound is checked there); a block is left only when all its entries are.
 * A nesting level thus costs its entries: 52 bytes for an iteration of
 * "(a|b)*" (group record, capture slot, alternatives), 40 for one of
 * "(?:ab)+", 16 for one of "(?>a|b)*", plus a frame for every block of
 * kBlockWords words (more when the capture undos of one step need it).
 *
 * Lookaround bodies and once-only iterations run as isolated sub-matches:
 * a call of run() whose entries are dropped when it returns, so that
 * nothing backtracks into them.
 *
 * The top word of an entry is its tag: the kind in bits 0-7, the flag word
 * to go on with in bits 8-15, an operand in bits 16-31.
 */

constexpr int kBlockWords = 512; /* words of a block, unless the capture undos of one step need more */
constexpr int kStepWords = 32;   /* most words one step pushes, capture undos apart */

enum ReEntryKind : Qor32u {
    kSlot = 1,   /* [start, length, tag | capture]: slot put back */
    kRecord,     /* [iterStart, minLeft, maxLeft, tag | serial]: group record put back */
    kGreedy,     /* [item, pos, count, start, tag | flags | tail]: one copy fewer */
    kLazy,       /* [item, pos, count, tag | flags | tail]: one copy more */
    kIter,       /* [opener, alternative, pos, remStart, remLength, tag | mode]: next alternative, then leave */
    kLazyGroup,  /* [opener, pos, remStart, remLength, tag | flags | mode]: one more iteration */
    kOnce,       /* [opener, pos, min, tag | flags | dead]: this once-only iteration given up */
    kOnceLazy,   /* [opener, pos, count, tag | flags]: one more once-only iteration */
};

constexpr Qor32u kFirstIteration = 1;
constexpr Qor32u kSingleBranch = 2;

inline Qor32u tagOf(Qor32u kind, Qor32u flags, Qor32u operand)
{
    return kind | ((flags & 0xFFu) << 8) | (operand << 16);
}

struct Machine {
    ReMatchContext* c;
    int top;
    Qor32u* words;

    Qor32u* push(int n)
    {
        Qor32u* w = words + top;
        top += n;
        return w;
    }
    Qor32u offset(const Qor8u* p) const { return static_cast<Qor32u>(p - c->subject); }
    const Qor8u* at(Qor32u off) const { return c->subject + off; }

    void saveSlot(Qor32s cap)
    {
        Qor32u* w = push(3);
        w[0] = c->captures[cap].start;
        w[1] = static_cast<Qor32u>(c->captures[cap].length);
        w[2] = tagOf(kSlot, 0, static_cast<Qor32u>(cap));
    }
    void saveRecord(Qor32s serial)
    {
        const ReGroupRecord& g = c->groups[serial];
        Qor32u* w = push(4);
        w[0] = g.iterStart;
        w[1] = static_cast<Qor32u>(g.minLeft);
        w[2] = static_cast<Qor32u>(g.maxLeft);
        w[3] = tagOf(kRecord, 0, static_cast<Qor32u>(serial));
    }
};

/* The repeated item of the node at i: the node itself, or for a literal
 * run its last character (written into tail). */
const QorsRegExpNode* repeatedItem(const ReMatchContext* c, Qor32s i, QorsRegExpNode* tail, Qor32s* head)
{
    const QorsRegExpNode& n = c->program[i];
    *head = 0;
    if (reOpOf(n) != reOpString)
        return &n;
    /* A quantifier after a literal run repeats its last character (a
     * complete UTF-8 sequence at its end, else its last unit, in both
     * formats); the rest of the run must match first. */
    const Qor8u* lit = reStringBytes(c->program, n);
    const Qor32s len = reStringLength(n);
    const Qor32s last = len >= 1 ? reWidthBefore(lit, lit + len) : 1;
    if (last >= len)
        return &n;  /* the run is one character: the node itself, its fold mark kept */
    *head = len - last;
    *tail = last == 1 ? QorsRegExpNode{reOpChar, lit[*head], 0, 0, 0}
                      : QorsRegExpNode{reOpString, 0, last, 0, n.w4 + static_cast<Qor32u>(*head)};
    return tail;
}

/* Where the last of count copies of it from start to p began. */
inline const Qor8u* lastCopyStart(ReMatchContext* c, const QorsRegExpNode* it, const Qor8u* start, const Qor8u* p,
                                  Qor32s count, const Qor8u* E)
{
    /* A unit below 0x80 ends a one-unit character in both formats. */
    if (p[-1] < 0x80 && reOpOf(*it) != reOpBackRef && reOpOf(*it) != reOpString && reOpOf(*it) != reOpExtChar)
        return p - 1;
    if (reOpOf(*it) == reOpBackRef && foldsByTable(c)) {
        /* Folded copies may differ in width: count them again. */
        const Qor8u* b = start;
        for (Qor32s k = 1; k < count; ++k)
            b += itemWidth(b, static_cast<Qor32s>(E - b), c, it);
        return b;
    }
    return p - lastWidth(c, it, start, p);
}

/* Whether the rest at node rest is worth trying at p after a lazy item. */
bool lazyReady(ReMatchContext* c, const QorsRegExpNode* it, Qor32s rest, const Qor8u* p, const Qor8u* E)
{
    if (c->cache && !c->cache->canStart(rest, p, static_cast<Qor32s>(E - p)))
        return false;
    /* Positions whose unit cannot begin the literal that follows are passed
     * over (not when that literal may be absent: "a*?b?c"). */
    const QorsRegExpNode* prog = c->program;
    if ((reOpOf(*it) == reOpChar || reOpOf(*it) == reOpAnyByte || reOpOf(*it) == reOpBackRef) && rest < c->nodeCount &&
        reOpOf(prog[rest]) == reOpChar && !(c->flags & reOpt_i) &&
        !reMayRepeatZero(prog, c->nodeCount, rest))
        return p < E && *p == static_cast<Qor32u>(prog[rest].w1);
    return true;
}

/* One iteration of the once-only group at p as an isolated sub-match at P;
 * true when it matched, c->hit being where it ended. Like a lookaround it
 * sees the units past the literal cut: an iteration that takes them leaves
 * no match for the rest, but it is the iteration the group keeps. */
bool onceBody(const Qor8u* P, const Qor8u* E, ReMatchContext* c, Qor32s p)
{
    const QorsRegExpNode& n = c->program[p];
    const Qor32s e = reEndOf(p, n);
    const Qor32s savedEnd = c->end;
    const Qor32s savedExtra = c->extra;
    const Qor32u flags0 = c->flags;
    c->end = e;
    c->extra = 0;
    const bool ok = isolated(P, static_cast<Qor32s>(E - P) + savedExtra, c, p + 1, e, reSerialOf(n));
    c->end = savedEnd;
    c->extra = savedExtra;
    c->flags = flags0;
    return ok;
}

inline Qor32s captureOf(const ReMatchContext* c, const QorsRegExpNode& opener)
{
    return (reOpOf(opener) == reOpGroup && opener.w3 > 0 && opener.w3 < c->slotCount) ? opener.w3 : -1;
}

int run(const Qor8u* P, Qor32s R, ReMatchContext* c)
{
    const int blockWords = c->undoWords + 2 * kStepWords > kBlockWords ? c->undoWords + 2 * kStepWords : kBlockWords;
    const size_t blockBytes = sizeof(Qor32u) * static_cast<size_t>(blockWords);
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (here < c->stackFloor || here - c->stackFloor < blockBytes + 512) {
        c->counter = -1;
        return kFailed;
    }
    Machine m;
    m.c = c;
    m.top = 0;
    m.words = static_cast<Qor32u*>(__builtin_alloca(blockBytes));
    const Qor8u* const E = P + R;  /* end of the visible text */
    const QorsRegExpNode* const prog = c->program;
    const Qor32s nodes = c->nodeCount;
    const int roomLimit = blockWords - kStepWords - c->undoWords;
    Qor32s pc = c->pc;

    /* State handed to the shared parts below. */
    Qor32s grp = 0;                  /* opener of the group being iterated */
    bool first = false;              /* (iterate, leave) the group's first iteration */
    ReCaptureSlot remembered{0, -1}; /* (iterate, leave) the slot before this iteration */
    const Qor8u* leaveAt = P;        /* (leave) where the group is left */
    Qor32s onceCount = 0;            /* (once-only lazy) iterations done */

forward:
    for (;;) {
        if (c->counter < 0)
            return kFailed;
        if (P > E)
            goto fail;  /* a once-only iteration took units past the literal cut */
        if (pc == c->end) {
            if (c->end == c->behindEnd && P != c->behindAt)
                goto fail;  /* a lookbehind body ends where the lookbehind stands */
            if (c->end == nodes) {
                const Qor8u* start = slotStart(c, 0);
                if (c->notEmpty && P == start)
                    goto fail;
                c->captures[0].length = static_cast<Qor32s>(P - start);
            }
            c->hit = P;
            return kMatched;
        }
        if (pc < 0 || pc >= nodes)
            goto fail;
        if (m.top > roomLimit) {
            /* This block is full: go on in a fresh one. */
            c->pc = pc;
            if (run(P, static_cast<Qor32s>(E - P), c) == kMatched)
                return kMatched;
            goto fail;
        }
        --c->counter;
        const QorsRegExpNode& n = prog[pc];
        switch (reOpOf(n)) {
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
        case reOpBackRef: {
            const Qor32s qi = pc + reItemSpan(n);
            if (!reQuantifierAt(prog, nodes, qi)) {
                const Qor32s r = static_cast<Qor32s>(E - P);
                const Qor32s w = itemWidth(P, r, c, &n);
                if (w < 0)
                    goto fail;
                /* (Shortcut: the next node must consume a unit that is not there.) */
                if (c->cache && !c->cache->canStart(qi, P + w, r - w))
                    goto fail;
                P += w;
                pc = qi;
                continue;
            }
            const QorsRegExpNode* q = prog + qi;
            QorsRegExpNode tail;
            Qor32s head = 0;
            const QorsRegExpNode* it = repeatedItem(c, pc, &tail, &head);
            if (head > 0) {
                if (E - P < head || !reUnitsEq(P, reStringBytes(prog, n), head, (c->flags & reOpt_i) != 0))
                    goto fail;
                P += head;
            }
            const Qor32u tailMark = it == &tail ? 1 : 0;
            const Qor32s min = reQuantMin(*q);
            const Qor32s max = quantMax(q);
            const Qor32s rest = qi + 1;
            if (reOpOf(*it) == reOpBackRef && it->w1 >= 0 && it->w1 < c->slotCount && c->captures[it->w1].length == 0) {
                /* Copies of an empty capture take nothing: any count holds. */
                pc = rest;
                continue;
            }
            if (P == E && min > 0)
                goto fail;
            const bool greedy = !reQuantLazy(*q);
            const bool lead = c->leadItem >= 0 && pc == c->leadItem;
            const Qor8u* p = P;
            Qor32s count = 0;
            if (greedy && reOpOf(*it) == reOpAnyByte) {
                const Qor32s r = static_cast<Qor32s>(E - P);
                count = max < r ? max : r;
                if (count < min)
                    goto fail;
                p = P + count;
            } else {
                const Qor32u* classBits = nullptr;
                if (c->cache && reOpOf(*it) == reOpClass && it == &n)
                    classBits = c->cache->classAsciiBits(pc, c->flags);
                if (classBits) {
                    /* The required copies over ASCII members in a tight
                     * loop; the loop below takes what it leaves. */
                    const Qor8u* lim = min - count < E - p ? p + (min - count) : E;
                    const Qor8u* from = p;
                    while (p < lim && asciiMember(classBits, *p))
                        ++p;
                    count += static_cast<Qor32s>(p - from);
                }
                while (count < min) {
                    const Qor32s w = itemWidth(p, static_cast<Qor32s>(E - p), c, it);
                    if (w < 0) {
                        if (lead)
                            c->leadRunEnd = p;
                        goto fail;
                    }
                    p += w;
                    ++count;
                }
                if (greedy) {
                    /* Runs of one-unit copies are taken in a tight loop
                     * first (units below 0x80 are single characters in
                     * both formats). */
                    const Qor8u* lim = max - count < E - p ? p + (max - count) : E;
                    const Qor8u* from = p;
                    if (classBits) {
                        while (p < lim && asciiMember(classBits, *p))
                            ++p;
                    } else if (reOpOf(*it) == reOpChar) {
                        const Qor32u ch = static_cast<Qor32u>(it->w1);
                        const bool fold = (c->flags & reOpt_i) != 0;
                        while (p < lim && reUnitEq(*p, ch, fold))
                            ++p;
                    } else if (reOpOf(*it) == reOpCharType) {
                        const bool dotAll = (c->flags & reOpt_s) != 0;
                        if (it->w1 == '.' && dotAll) {
                            while (p < lim && *p < 0x80)
                                ++p;
                        } else if (it->w1 == '.') {
                            while (p < lim && *p < 0x80 && *p != reLineFeed)
                                ++p;
                        } else {
                            while (p < lim && *p < 0x80 && reTypeTest(it->w1, *p, dotAll) >= 0)
                                ++p;
                        }
                    }
                    count += static_cast<Qor32s>(p - from);
                    while (count < max) {
                        const Qor32s w = itemWidth(p, static_cast<Qor32s>(E - p), c, it);
                        if (w < 0)
                            break;
                        p += w;
                        ++count;
                    }
                    if (lead)
                        c->leadRunEnd = count < max ? p : nullptr;
                }
            }
            if (greedy) {
                /* (Shortcut: positions where the rest cannot start are
                 * passed over.) */
                while (c->cache && !c->cache->canStart(rest, p, static_cast<Qor32s>(E - p))) {
                    if (count <= min)
                        goto fail;
                    p = lastCopyStart(c, it, P, p, count, E);
                    --count;
                }
                if (count > min) {
                    Qor32u* w = m.push(5);
                    w[0] = static_cast<Qor32u>(pc);
                    w[1] = m.offset(p);
                    w[2] = static_cast<Qor32u>(count);
                    w[3] = m.offset(P);
                    w[4] = tagOf(kGreedy, c->flags, tailMark);
                }
                P = p;
                pc = rest;
                continue;
            }
            /* Lazy: the rest first, one copy more when it fails. */
            Qor32u* w = m.push(4);
            w[0] = static_cast<Qor32u>(pc);
            w[1] = m.offset(p);
            w[2] = static_cast<Qor32u>(count);
            w[3] = tagOf(kLazy, c->flags, tailMark);
            P = p;
            if (!lazyReady(c, it, rest, p, E))
                goto fail;  /* the entry takes the next copy */
            pc = rest;
            continue;
        }
        case reOpAssert: {
            const bool quantified = reQuantifierAt(prog, nodes, pc + 1) != nullptr;
            if (quantified && reQuantMin(prog[pc + 1]) == 0) {
                pc += 2;
                continue;
            }
            if (!assertion(P, static_cast<Qor32s>(E - P) + c->extra, c, reAssertKind(n)))
                goto fail;
            /* A repeated assertion holds as often as it holds once. */
            pc += quantified ? 2 : 1;
            continue;
        }
        case reOpAlt:
            if (reSerialOf(n) > 0)
                goto groupEnd;
            if (reSerialOf(n) == 0 && c->end == nodes) {
                pc = nodes;  /* a top-level alternative has matched */
                continue;
            }
            if (c->end == c->behindEnd && reSerialOf(n) == reSerialOf(prog[c->end]) && P != c->behindAt)
                goto fail;
            c->hit = P;
            return kMatched;
        case reOpGroupEnd:
            if (reSerialOf(n) > 0)
                goto groupEnd;
            goto fail;
        case reOpSetFlags:
            c->flags = reSetFlagsWord(n);
            ++pc;
            continue;
        case reOpLookBehind:
        case reOpNegLookBehind:
        case reOpLookAhead:
        case reOpNegLookAhead: {
            const Qor32s e = reEndOf(pc, n);
            if (reBodyLength(n) < 0 || e >= nodes)
                goto fail;
            /* Captures set inside stay only while the path after the
             * lookaround holds: their old values go on the stack. */
            const ReCaptureRun caps = capturesIn(c, pc + 1, e);
            for (Qor32s k = caps.lo; k < caps.hi; ++k)
                m.saveSlot(k);
            if (!lookaround(P, static_cast<Qor32s>(E - P), c, pc))
                goto fail;
            pc = e + 1;
            continue;
        }
        case reOpOnceOnly: {
            const Qor32s e = reEndOf(pc, n);
            if (reBodyLength(n) < 0 || e >= nodes)
                goto fail;
            const QorsRegExpNode* q = quantAfter(c, e);
            const Qor32s after = q ? e + 2 : e + 1;
            const ReCaptureRun caps = capturesIn(c, pc + 1, e);
            grp = pc;
            if (q && reQuantLazy(*q)) {
                for (Qor32s k = caps.lo; k < caps.hi; ++k)
                    m.saveSlot(k);
                onceCount = 0;
                goto onceLazyStep;
            }
            /* Greedy or single: one iteration per step; the iterations
             * still required and allowed come along in the context. */
            Qor32s min = q ? reQuantMin(*q) : 1;
            Qor32s max = q ? quantMax(q) : 1;
            if (c->onceAt == pc) {
                min = c->onceMin;
                max = c->onceMax;
                c->onceAt = -1;
            }
            if (max <= 0) {
                pc = after;
                continue;
            }
            Qor32u* once = m.push(4);
            once[0] = static_cast<Qor32u>(pc);
            once[1] = m.offset(P);
            once[2] = static_cast<Qor32u>(min);
            once[3] = tagOf(kOnce, c->flags, 0);
            const int onceIndex = m.top - 4;
            for (Qor32s k = caps.lo; k < caps.hi; ++k)
                m.saveSlot(k);
            const bool ok = onceBody(P, E, c, pc);
            if (!ok)
                goto fail;
            if (c->hit > P) {
                P = c->hit;
                c->onceAt = pc;
                c->onceMin = min - 1;
                c->onceMax = max - 1;
                ++c->counter;  /* the next iteration is the same step */
                continue;
            }
            /* An empty iteration: the repetition ends with it, and giving it
             * up would only try the same rest again. */
            m.words[onceIndex + 3] |= 1u << 16;
            pc = after;
            continue;
        }
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpCond: {
            const Qor32s s = reSerialOf(n);
            const Qor32s e = reEndOf(pc, n);
            if (!validSerial(c, s) || reBodyLength(n) < 0 || e >= nodes || reOpOf(prog[e]) != reOpGroupEnd)
                goto fail;
            const QorsRegExpNode* q = quantAfter(c, e);
            const Qor32s min = q ? reQuantMin(*q) : 1;
            const Qor32s max = q ? quantMax(q) : 1;
            if (min == 0 && max == 0) {
                pc = e + 2;
                continue;
            }
            /* (Shortcut: a body that must consume a unit that is not there.) */
            if (c->cache && !c->cache->canStart(pc, P, static_cast<Qor32s>(E - P)))
                goto fail;
            if (reOpOf(n) == reOpFlagGroup)
                c->flags = static_cast<Qor32u>(n.w3);
            m.saveRecord(s);
            ReGroupRecord& g = c->groups[s];
            g.minLeft = min;
            g.maxLeft = max;
            g.opener = pc;
            g.iterStart = m.offset(P);
            remembered = ReCaptureSlot{0, -1};
            const Qor32s cap = captureOf(c, n);
            if (cap >= 0) {
                remembered = c->captures[cap];
                m.saveSlot(cap);
                setSlot(c, cap, P, 0);
            }
            grp = pc;
            first = true;
            goto iterate;
        }
        default:
            goto fail;
        }
    }

groupEnd: {
    /* The end of the group whose serial the node at pc names, reached at P
     * by its end node or one of its bars. */
    const Qor32s s = reSerialOf(prog[pc]);
    if (!validSerial(c, s))
        goto fail;
    ReGroupRecord& g = c->groups[s];
    const Qor32s p = g.opener;
    if (p < 0 || p >= nodes)
        goto fail;
    const QorsRegExpNode& n = prog[p];
    const Qor32s e = reEndOf(p, n);
    const QorsRegExpNode* q = quantAfter(c, e);
    const bool lazy = q && reQuantLazy(*q);
    const Qor32s cap = captureOf(c, n);
    const Qor32s consumed = static_cast<Qor32s>(P - m.at(g.iterStart));
    m.saveRecord(s);
    --g.minLeft;
    --g.maxLeft;
    g.iterStart = m.offset(P);
    if (cap >= 0) {
        m.saveSlot(cap);
        setSlot(c, cap, P - consumed, consumed);
    }
    if ((g.maxLeft < 1 && !lazy) || consumed == 0) {
        pc = q ? e + 2 : e + 1;
        c->flags = reGroupEndFlags(prog[e]);
        goto forward;
    }
    /* Another iteration, with the options in force at the opener. */
    c->flags = reOpOf(n) == reOpFlagGroup ? static_cast<Qor32u>(n.w3) : reGroupEndFlags(prog[e]);
    remembered = cap >= 0 ? c->captures[cap] : ReCaptureSlot{0, -1};
    grp = p;
    first = false;
    goto iterate;
}

iterate: {
    /* One more iteration of the group opened at grp (its record filled) at
     * P: a lazy group first tries the rest after it, with the slot as it was
     * before this iteration. */
    const QorsRegExpNode& n = prog[grp];
    const Qor32s e = reEndOf(grp, n);
    const QorsRegExpNode* q = quantAfter(c, e);
    if (q && reQuantLazy(*q) && c->groups[reSerialOf(n)].minLeft < 1) {
        Qor32u* w = m.push(5);
        w[0] = static_cast<Qor32u>(grp);
        w[1] = m.offset(P);
        w[2] = remembered.start;
        w[3] = static_cast<Qor32u>(remembered.length);
        w[4] = tagOf(kLazyGroup, c->flags, first ? kFirstIteration : 0u);
        const Qor32s cap = captureOf(c, n);
        if (cap >= 0) {
            m.saveSlot(cap);
            c->captures[cap] = remembered;
        }
        c->flags = reGroupEndFlags(prog[e]);
        pc = e + 2;
        goto forward;
    }
    goto alternatives;
}

alternatives: {
    /* The alternatives of the iteration of grp at P, in order. */
    const QorsRegExpNode& n = prog[grp];
    const Qor32s s = reSerialOf(n);
    const Qor32s e = reEndOf(grp, n);
    const QorsRegExpNode* q = quantAfter(c, e);
    if (c->groups[s].maxLeft < 1) {
        if (q && reQuantLazy(*q))
            goto fail;
        pc = q ? e + 2 : e + 1;
        c->flags = reGroupEndFlags(prog[e]);
        goto forward;
    }
    Qor32s a = grp + 1;
    Qor32u mode = first ? kFirstIteration : 0u;
    if (reOpOf(n) == reOpCond) {
        /* A conditional tries only the branch that its condition chooses. */
        mode |= kSingleBranch;
        const QorsRegExpNode& cn = prog[grp + 1];
        bool holds;
        Qor32s yes;
        if (reOpOf(cn) == reOpBackRef) {
            holds = cn.w1 >= 0 && cn.w1 < c->slotCount && c->captures[cn.w1].length != -1;
            yes = grp + 2;
        } else if (reIsLookaroundOp(reOpOf(cn))) {
            const ReCaptureRun caps = conditionCaptures(c, grp);
            for (Qor32s k = caps.lo; k < caps.hi; ++k)
                m.saveSlot(k);
            holds = lookaround(P, static_cast<Qor32s>(E - P), c, grp + 1);
            if (c->counter < 0)
                return kFailed;
            yes = reEndOf(grp + 1, cn) + 1;
        } else {
            goto fail;
        }
        if (holds) {
            a = yes;
        } else {
            const Qor32s b = nextBar(c, yes, e, s);
            if (b >= 0) {
                c->flags = reBarFlags(prog[b]);
                a = b + 1;
            } else {
                a = e;
            }
        }
    } else {
        /* (Shortcut: an alternative whose first item cannot match here.) */
        while (c->cache && !c->cache->canStart(a, P, static_cast<Qor32s>(E - P))) {
            const Qor32s b = nextBar(c, a, e, s);
            if (b < 0) {
                leaveAt = P;
                goto leave;
            }
            c->flags = reBarFlags(prog[b]);
            a = b + 1;
        }
    }
    Qor32u* w = m.push(6);
    w[0] = static_cast<Qor32u>(grp);
    w[1] = static_cast<Qor32u>(a);
    w[2] = m.offset(P);
    w[3] = remembered.start;
    w[4] = static_cast<Qor32u>(remembered.length);
    w[5] = tagOf(kIter, 0, mode);
    pc = a;
    goto forward;
}

leave: {
    /* No alternative of the iteration at leaveAt matched: the group is left
     * there when enough iterations are done (never by a lazy group, which
     * tried the rest already). */
    const QorsRegExpNode& n = prog[grp];
    const Qor32s e = reEndOf(grp, n);
    const QorsRegExpNode* q = quantAfter(c, e);
    const Qor32s cap = captureOf(c, n);
    if (cap >= 0 && first)
        c->captures[cap] = remembered;
    ReGroupRecord& g = c->groups[reSerialOf(n)];
    if (c->counter < 0 || g.minLeft >= 1 || (q && reQuantLazy(*q)))
        goto fail;
    if (prog[e].w3 == -1)
        g.maxLeft = 1;
    P = leaveAt;
    pc = q ? e + 2 : e + 1;
    c->flags = reGroupEndFlags(prog[e]);
    goto forward;
}

onceLazyStep: {
    /* Lazy once-only group at grp after onceCount iterations at P: the rest
     * first once the minimum is done. */
    const QorsRegExpNode& n = prog[grp];
    const Qor32s e = reEndOf(grp, n);
    const QorsRegExpNode* q = quantAfter(c, e);
    if (onceCount >= reQuantMin(*q)) {
        Qor32u* w = m.push(4);
        w[0] = static_cast<Qor32u>(grp);
        w[1] = m.offset(P);
        w[2] = static_cast<Qor32u>(onceCount);
        w[3] = tagOf(kOnceLazy, c->flags, 0);
        pc = e + 2;
        goto forward;
    }
    goto onceLazyMore;
}

onceLazyMore: {
    const QorsRegExpNode& n = prog[grp];
    const Qor32s e = reEndOf(grp, n);
    const QorsRegExpNode* q = quantAfter(c, e);
    if (onceCount >= quantMax(q))
        goto fail;
    const bool ok = onceBody(P, E, c, grp);
    if (!ok)
        goto fail;
    if (c->hit == P) {
        if (onceCount >= reQuantMin(*q))
            goto fail;  /* the rest was tried at this position already */
        pc = e + 2;
        goto forward;
    }
    P = c->hit;
    ++onceCount;
    goto onceLazyStep;
}

fail:
    c->onceAt = -1;  /* (a once-only step handed on is dropped with its path) */
    if (c->counter < 0)
        return kFailed;
    for (;;) {
        if (m.top == 0)
            return kFailed;
        Qor32u* t = m.words + m.top;
        const Qor32u tag = t[-1];
        const Qor32u flags = (tag >> 8) & 0xFFu;
        const Qor32u operand = tag >> 16;
        switch (tag & 0xFFu) {
        case kSlot:
            c->captures[operand].start = t[-3];
            c->captures[operand].length = static_cast<Qor32s>(t[-2]);
            m.top -= 3;
            continue;
        case kRecord: {
            ReGroupRecord& g = c->groups[operand];
            g.iterStart = t[-4];
            g.minLeft = static_cast<Qor32s>(t[-3]);
            g.maxLeft = static_cast<Qor32s>(t[-2]);
            m.top -= 4;
            continue;
        }
        case kGreedy: {
            /* One copy fewer, then the rest again. */
            const Qor32s item = static_cast<Qor32s>(t[-5]);
            const QorsRegExpNode& n = prog[item];
            const Qor32s qi = item + reItemSpan(n);
            const Qor32s min = reQuantMin(prog[qi]);
            const Qor32s rest = qi + 1;
            QorsRegExpNode tail;
            Qor32s head = 0;
            const QorsRegExpNode* it = operand ? repeatedItem(c, item, &tail, &head) : &n;
            const Qor8u* start = m.at(t[-2]);
            const Qor8u* p = m.at(t[-4]);
            Qor32s count = static_cast<Qor32s>(t[-3]);
            c->flags = flags;
            bool found = false;
            while (count > min) {
                p = lastCopyStart(c, it, start, p, count, E);
                --count;
                if (!c->cache || c->cache->canStart(rest, p, static_cast<Qor32s>(E - p))) {
                    found = true;
                    break;
                }
            }
            if (found && count > min) {
                t[-4] = m.offset(p);
                t[-3] = static_cast<Qor32u>(count);
            } else {
                m.top -= 5;
            }
            if (!found)
                continue;
            P = p;
            pc = rest;
            goto forward;
        }
        case kLazy: {
            /* One copy more, then the rest again. */
            const Qor32s item = static_cast<Qor32s>(t[-4]);
            const QorsRegExpNode& n = prog[item];
            const Qor32s qi = item + reItemSpan(n);
            const Qor32s max = quantMax(prog + qi);
            const Qor32s rest = qi + 1;
            QorsRegExpNode tail;
            Qor32s head = 0;
            const QorsRegExpNode* it = operand ? repeatedItem(c, item, &tail, &head) : &n;
            const Qor8u* p = m.at(t[-3]);
            Qor32s count = static_cast<Qor32s>(t[-2]);
            c->flags = flags;
            bool ready = false;
            while (count < max) {
                const Qor32s w = itemWidth(p, static_cast<Qor32s>(E - p), c, it);
                if (w < 0)
                    break;
                p += w;
                ++count;
                if (lazyReady(c, it, rest, p, E)) {
                    ready = true;
                    break;
                }
            }
            if (!ready) {
                m.top -= 4;
                continue;
            }
            t[-3] = m.offset(p);
            t[-2] = static_cast<Qor32u>(count);
            P = p;
            pc = rest;
            goto forward;
        }
        case kIter: {
            /* The next alternative of the iteration, or leaving the group. */
            grp = static_cast<Qor32s>(t[-6]);
            const QorsRegExpNode& n = prog[grp];
            const Qor32s e = reEndOf(grp, n);
            const Qor8u* pos = m.at(t[-4]);
            if (!(operand & kSingleBranch)) {
                Qor32s a = static_cast<Qor32s>(t[-5]);
                for (;;) {
                    const Qor32s b = nextBar(c, a, e, reSerialOf(n));
                    if (b < 0)
                        break;
                    a = b + 1;
                    if (!c->cache || c->cache->canStart(a, pos, static_cast<Qor32s>(E - pos))) {
                        t[-5] = static_cast<Qor32u>(a);
                        c->flags = reBarFlags(prog[b]);
                        P = pos;
                        pc = a;
                        goto forward;
                    }
                }
            }
            first = (operand & kFirstIteration) != 0;
            remembered = ReCaptureSlot{t[-3], static_cast<Qor32s>(t[-2])};
            m.top -= 6;
            leaveAt = pos;
            goto leave;
        }
        case kLazyGroup:
            /* The rest after the lazy group failed: one more iteration. */
            grp = static_cast<Qor32s>(t[-5]);
            P = m.at(t[-4]);
            remembered = ReCaptureSlot{t[-3], static_cast<Qor32s>(t[-2])};
            first = (operand & kFirstIteration) != 0;
            c->flags = flags;
            m.top -= 5;
            goto alternatives;
        case kOnce: {
            /* The once-only iteration that began here is given up (its
             * captures are back): the group is left here when enough
             * iterations are done. */
            grp = static_cast<Qor32s>(t[-4]);
            const Qor8u* pos = m.at(t[-3]);
            const Qor32s min = static_cast<Qor32s>(t[-2]);
            m.top -= 4;
            if ((operand & 1) || min > 0)
                continue;
            const QorsRegExpNode& n = prog[grp];
            const Qor32s e = reEndOf(grp, n);
            c->flags = flags;
            P = pos;
            pc = quantAfter(c, e) ? e + 2 : e + 1;
            goto forward;
        }
        case kOnceLazy:
            grp = static_cast<Qor32s>(t[-4]);
            P = m.at(t[-3]);
            onceCount = static_cast<Qor32s>(t[-2]);
            c->flags = flags;
            m.top -= 4;
            goto onceLazyMore;
        default:
            return kFailed;
        }
    }
}

/* One thread-local record, so that a search reads the thread's state
 * with one access. */
thread_local ReThreadState tState = {0, false};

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
    /* One pass: the highest serial of a group that keeps a record, and the
     * most capturing groups inside one lookaround or once-only body (their
     * capture numbers follow the order of the openers, so a body holds
     * the captures counted between its opener and its end node). */
    Qor32s highest = 0;
    Qor32s undo = 0;
    Qor32s captures = 0;
    Qor16u atOpen[reMaxGroups];       /* captures before the opener of a serial */
    uint64_t isolatedBody[(reMaxGroups + 63) / 64] = {};  /* serials of lookarounds and once-only groups */
    for (Qor32s i = 0; i < nodeCount; ++i) {
        const QorsRegExpNode& n = program[i];
        if (reOpOf(n) < reOpLookBehind || reOpOf(n) > reOpGroupEnd)
            continue;
        const Qor32s serial = reSerialOf(n) < 0 ? -reSerialOf(n) : reSerialOf(n);
        if (serial < 1 || serial > reMaxSerial)
            continue;
        const uint64_t bit = uint64_t{1} << (serial & 63);
        if (reOpOf(n) != reOpGroupEnd) {
            const bool keeps = reOpOf(n) == reOpGroup || reOpOf(n) == reOpNoCapture || reOpOf(n) == reOpFlagGroup || reOpOf(n) == reOpCond;
            if (keeps) {
                if (serial > highest)
                    highest = serial;
                isolatedBody[serial >> 6] &= ~bit;
            } else {
                isolatedBody[serial >> 6] |= bit;
                atOpen[serial] = static_cast<Qor16u>(captures);
            }
            if (reOpOf(n) == reOpGroup)
                ++captures;
        } else if (reSerialOf(n) < 0 && (isolatedBody[serial >> 6] & bit)) {
            const Qor32s inside = captures - atOpen[serial];
            if (inside > undo)
                undo = inside;
        }
    }
    ReScratchNeeds need;
    need.groupRecords = highest + 1;
    need.slots = groupCount < 1 ? 1 : (groupCount > reMaxGroups ? reMaxGroups : groupCount);
    need.undoSlots = undo;
    return need;
}

int reMatchAt(const Qor8u* pos, Qor32s remaining, ReMatchContext* ctx)
{
    ctx->onceAt = -1;
    /* An attempt whose first node is an item without a quantifier, which
     * does not match at pos, fails after one count, as run() would have it
     * (it takes the count, tests the item and finds no choice to go back
     * to): the test is made here without the set-up of run(). Only with
     * room enough on the stack that run() would not stop at the nesting
     * bound. */
    const Qor32s pc = ctx->pc;
    const QorsRegExpNode* prog = ctx->program;
    if (ctx->counter >= 0 && pc >= 0 && pc < ctx->nodeCount && pc != ctx->end) {
        const QorsRegExpNode& n = prog[pc];
        const Qor32u op = reOpOf(n);
        const bool item = op == reOpChar || op == reOpString || op == reOpAnyByte || op == reOpCharType ||
                          op == reOpClass || op == reOpCodePoint || op == reOpProperty || op == reOpRange ||
                          op == reOpRangeSet || op == reOpExtChar;
        if (item && !reQuantifierAt(prog, ctx->nodeCount, pc + reItemSpan(n))) {
            const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
            const size_t room = sizeof(Qor32u) * static_cast<size_t>(ctx->undoWords + 2 * kStepWords + kBlockWords);
            if (here > ctx->stackFloor && here - ctx->stackFloor > room + 8192 &&
                itemWidth(pos, remaining, ctx, &n) < 0) {
                --ctx->counter;
                return kFailed;
            }
        }
    }
    return run(pos, remaining, ctx);
}

const ReThreadState& reThreadState()
{
    ReThreadState& t = tState;
    if (t.stackFloor == 0)
        t.stackFloor = computeStackFloor();
    return t;
}

uintptr_t reStackFloor() { return reThreadState().stackFloor; }

void ownRegExpSetPlain(bool plain) { tState.plain = plain; }
bool ownRegExpIsPlain() { return tState.plain; }
