/*
 * driver.cpp - the match driver: qorsRegExpFind_8u and the internal entry
 * ownRegExpFind_8u (driver.h) that replacement and pattern sets share.
 *
 * A search checks its arguments, cuts the subject after the last
 * occurrence of the required literal (every match ends with it), tries the
 * start positions in order and runs the top-level alternatives through the
 * matcher at each, and copies capture slots into the caller's records.
 *
 * The cut bounds only where matches end: assertions and lookarounds still
 * see the units after it (ReMatchContext::extra). With the shortcuts on, a
 * subject without the required literal ends the search before any set-up,
 * and a pattern that is one literal is found by one scan.
 *
 * What the walk may skip comes from the search plan of the pattern
 * (search_plan.h), computed from the program alone; the driver only reads
 * it. With ownRegExpSetPlain(true) in force on the thread, the plan's
 * shortcuts are not used and the plain walk runs as written: every start
 * position, every alternative.
 *
 * Invariants: the object is only read, so any number of threads may search
 * with one object at once; every word a search writes (group records,
 * capture slots, counters) lies in the call's scratch on the calling
 * thread's stack, sized from the pattern (reScratchNeeds). Nothing is
 * written to pMatches before all checks pass, and only whole matches.
 */
#include "regexp/driver.h"

#include "core/internal.h"
#include "regexp/char_tests.h"
#include "regexp/matcher.h"
#include "regexp/search_plan.h"

#include <cstring>

namespace {

/* The cut after a literal occurrence ending at end: under format 1 it
 * moves past the continuation units that follow (at most 5), so that no
 * character is read shorter than it is in the whole subject. No match ends
 * among them: the occurrence is the last one. */
Qor32s cutAfter(const Qor8u* src, Qor32s srcLen, Qor32s end, const ReHeader* h)
{
    if (h->format == 1)
        for (Qor32s k = 0; k < 5 && end < srcLen && (src[end] & 0xC0u) == 0x80u; ++k)
            ++end;
    return end;
}

/* The effective subject length after the required-literal cut. */
Qor32s literalCut(const Qor8u* src, Qor32s srcLen, const QorsRegExpNode* prog, const ReHeader* h)
{
    const Qor32s r = h->requiredLiteral;
    if (r < 0 || r >= h->nodeCount)
        return srcLen;
    const QorsRegExpNode& n = prog[r];
    Qor32s idx = -1;
    if (reOpOf(n) == reOpChar) {
        const Qor8u b = static_cast<Qor8u>(n.w1);
        if (!(n.w3 & reOpt_i))
            qorsFindRevC_8u(src, srcLen, b, &idx);
        else
            idx = reScanFoldedRev(src, srcLen, &b, 1);
        return idx < 0 ? 0 : cutAfter(src, srcLen, idx + 1, h);
    }
    if (reOpOf(n) == reOpString && reStringLength(n) >= 1) {
        const Qor32s len = reStringLength(n);
        const Qor8u* lit = reStringBytes(prog, n);
        if (!(n.w3 & reOpt_i))
            qorsFindRev_8u(src, srcLen, lit, len, &idx);
        else
            idx = reScanFoldedRev(src, srcLen, lit, len);
        return idx < 0 ? 0 : cutAfter(src, srcLen, idx + len, h);
    }
    return srcLen;
}

/* The state of one call: the plan it reads and what it has found so far. */
struct Search {
    ReMatchContext ctx;
    const ReHeader* h;
    const SearchPlan* plan;
    const Qor8u* S;
    Qor32s L;            /* cut length */
    bool fast;           /* the plan's shortcuts are used */
    bool lineStarts;     /* (fast) only line starts can match */
    const Qor8u* lead;   /* the plan's lead literal, or null */
    Qor32s leadLen;
    const Qor8u* tail;   /* the plan's tail literal, or null */
    Qor32s tailAt;       /* a known occurrence of the tail literal, or -1 */
    Qor32s anchorAt;     /* a known anchor position, or -1 */
    Qor32s litAt;        /* (prefilter) a known literal occurrence, or -1 */
    Qor32s litRun;       /* where the run before it begins */
};

/* One attempt at P with R units remaining: 0 matched, 1 failed. */
int attempt(Search& s, const Qor8u* P, Qor32s R)
{
    ReMatchContext& c = s.ctx;
    const SearchPlan& p = *s.plan;
    for (Qor32s i = 1; i < c.slotCount; ++i) {
        c.captures[i].start = 0;
        c.captures[i].length = -1;
    }
    c.leadRunEnd = nullptr;
    const Qor32s nodes = s.h->nodeCount;
    if (p.altCount < 0) {
        Qor32s a = 0;
        Qor32u flags = s.h->optionBits;
        for (;;) {
            c.captures[0].start = reStoreRef(c.subject, P);
            c.captures[0].length = 0;
            c.pc = a;
            c.flags = flags;
            c.end = nodes;
            if (reMatchAt(P, R, &c) == 0)
                return 0;
            if (c.counter < 0)
                return 1;
            Qor32s b = a;
            while (b < nodes && !reIsBarOf(c.program[b], 0))
                ++b;
            if (b >= nodes)
                return 1;
            flags = reBarFlags(c.program[b]);
            a = b + 1;
        }
    }
    const bool filter = s.fast && p.altFilter;
    for (Qor32s k = 0; k < p.altCount; ++k) {
        if (filter && !p.altNullable[k] && (R <= 0 || !p.altSets[k].has(*P)))
            continue;
        c.captures[0].start = reStoreRef(c.subject, P);
        c.captures[0].length = 0;
        c.pc = p.altStart[k];
        c.flags = p.altFlags[k];
        c.end = nodes;
        if (reMatchAt(P, R, &c) == 0)
            return 0;
        if (c.counter < 0)
            return 1;
    }
    return 1;
}

/* The width of the character at offset pos (one unit under format 0). */
inline Qor32s charWidth(const Search& s, Qor32s pos)
{
    if (s.ctx.format != 1)
        return 1;
    /* Characters are read in the whole subject, not only up to the literal
     * cut, so that the cut never changes where a character ends. */
    return reDecodeUtf8(s.S + pos, s.L + s.ctx.extra - pos).width;
}

/* (Prefilter) The first start at or after pos that the literal prefilter
 * leaves, or -1. A match from P holds a literal at some q >= P + runMin
 * with the run P..q-1 of plan units, at most runMax long; for the first
 * literal q at or after pos + runMin, no start before q's run (or before
 * q - runMax) can match, since its run would have to cross q. */
Qor32s prefilterStart(Search& s, Qor32s pos)
{
    const SearchPlan& p = *s.plan;
    for (;;) {
        const int64_t need = int64_t{pos} + p.runMin;
        if (need > s.L)
            return -1;
        if (s.litAt < need) {
            const Qor32s from = static_cast<Qor32s>(need);
            const Qor32s idx = reScanLiteralSet(s.S + from, s.L - from, p.literals);
            if (idx < 0)
                return -1;
            const Qor32s q = from + idx;
            Qor32s floor = pos;
            if (p.runMax != SearchPlan::kRunUnbounded && q - p.runMax > floor)
                floor = q - p.runMax;
            Qor32s r = q;
            while (r > floor && p.run.has(s.S[r - 1]))
                --r;
            s.litAt = q;
            s.litRun = r;
        }
        const Qor32s q = s.litAt;
        const Qor32s start = s.litRun > pos ? s.litRun : pos;
        if (q - start >= p.runMin)
            return start;
        pos = q - p.runMin + 1;
    }
}

/* The next start position at or after pos that the walk from walkStart
 * would try and that can begin a match, or -1. */
Qor32s nextCandidate(Search& s, Qor32s pos, Qor32s walkStart)
{
    const SearchPlan& p = *s.plan;
    const Qor8u* S = s.S;
    const bool lineWise = s.lineStarts || p.mode == rePlanLineStarts;
    for (;;) {
        if (pos > s.L)
            return -1;
        if (p.prefilter == rePrefilterLiteral) {
            pos = prefilterStart(s, pos);
            if (pos < 0)
                return -1;
        }
        if (s.tail) {
            /* A match from pos ends with the required literal within
             * `window` units: its next occurrence bounds the start. */
            if (s.tailAt < pos) {
                Qor32s idx = -1;
                if (pos <= s.L - p.tailLen)
                    qorsFind_8u(S + pos, s.L - pos, s.tail, p.tailLen, &idx);
                if (idx < 0)
                    return -1;
                s.tailAt = pos + idx;
            }
            const Qor32s earliest = s.tailAt - (p.window - p.tailLen);
            if (earliest > pos)
                pos = earliest;
        }
        if (p.anchor) {
            /* The rest after the lead starts within anchorWindow units. */
            if (s.anchorAt < pos) {
                const Qor32s idx = p.anchor == 2 ? reScanUnitPair(S + pos, s.L - pos, p.anchorA, p.anchorB)
                                                 : reScanUnitSet(S + pos, s.L - pos, p.anchorA);
                if (idx < 0)
                    return -1;
                s.anchorAt = pos + idx;
            }
            const Qor32s earliest = s.anchorAt - p.anchorWindow;
            if (earliest > pos)
                pos = earliest;
        }
        if (s.lead && !p.leadFold && !lineWise) {
            Qor32s idx = -1;
            if (pos <= s.L - s.leadLen)
                qorsFind_8u(S + pos, s.L - pos, s.lead, s.leadLen, &idx);
            if (idx < 0)
                return -1;
            pos += idx;
        }
        /* Line starts only; in mode 1 the first position of a walk too. */
        const bool firstOfWalk = p.mode == rePlanLineStarts && !s.lineStarts && pos == walkStart;
        if (lineWise && pos > 0 && S[pos - 1] != reLineFeed && !firstOfWalk) {
            Qor32s idx = -1;
            if (pos < s.L)
                qorsFindC_8u(S + pos, s.L - pos, static_cast<Qor8u>(reLineFeed), &idx);
            if (idx < 0)
                return -1;
            pos += idx + 1;
        }
        if (p.usePairs) {
            if (pos + 1 >= s.L)
                return -1;
            if (!p.pairA.has(S[pos]) || !p.pairB.has(S[pos + 1])) {
                if (lineWise) {
                    ++pos;
                    continue;
                }
                const Qor32s idx = reScanUnitPair(S + pos, s.L - pos, p.pairA, p.pairB);
                if (idx < 0)
                    return -1;
                pos += idx;
            }
        } else if (p.useSet) {
            if (pos >= s.L)
                return -1;
            if (!p.first.has(S[pos])) {
                if (lineWise) {
                    ++pos;
                    continue;
                }
                const Qor32s idx = reScanUnitSet(S + pos, s.L - pos, p.first);
                if (idx < 0)
                    return -1;
                pos += idx;
            }
        }
        if (p.prefilter == rePrefilterLiteral && pos > s.litAt - p.runMin)
            continue;  /* past the window of the literal found: look again */
        if (s.ctx.format == 1 && pos < s.L && reInsideChar(S + walkStart, S + pos, S + s.L + s.ctx.extra)) {
            ++pos;
            continue;
        }
        if (s.lead && (s.L - pos < s.leadLen || !reUnitsEq(S + pos, s.lead, s.leadLen, p.leadFold))) {
            ++pos;
            continue;
        }
        return pos;
    }
}

/* After a failed attempt at pos: the end of the lead item's run when the
 * starts up to it are known to fail (a run of single-unit characters,
 * which the walk visits one by one), else pos. */
Qor32s skipRun(Search& s, Qor32s pos)
{
    ReMatchContext& c = s.ctx;
    const Qor8u* end = c.leadRunEnd;
    c.leadRunEnd = nullptr;
    if (c.leadItem < 0 || !end || s.plan->mode == rePlanLineStarts || end <= s.S + pos || end > s.S + s.L)
        return pos;
    for (const Qor8u* q = s.S + pos; q < end; ++q)
        if (*q >= 0x80)
            return pos;
    return static_cast<Qor32s>(end - s.S);
}

/* After a failed attempt at pos (not at the end): the next position the
 * walk tries, or -1 when the walk is over. */
Qor32s advance(Search& s, Qor32s pos)
{
    pos = skipRun(s, pos);
    if (pos >= s.L)
        return -1;
    pos += charWidth(s, pos);
    if (s.plan->mode == rePlanLineStarts && !s.lineStarts) {
        while (pos < s.L && s.S[pos - 1] != reLineFeed)
            pos += charWidth(s, pos);
        if (s.S[pos - 1] != reLineFeed)
            return -1;
    }
    return pos;
}

void copyRecords(const Search& s, QorsRegExpMatch* out, Qor32s from, Qor32s count)
{
    const ReCaptureSlot* slots = s.ctx.captures;
    for (Qor32s i = 0; i < count; ++i) {
        const ReCaptureSlot& slot = slots[from + i];
        out[i].start = slot.length >= 0 ? reLoadRef(s.S, slot.start) : nullptr;
        out[i].length = slot.length;
    }
}

/* The search proper, its arguments checked, with the call's scratch. */
QorStatus search(const Qor8u* pSrc, Qor32s srcLen, const QorsRegExp* pRegExp, const SearchPlan& plan,
                 QorsRegExpMatch* pMatches, Qor32s* pNumMatches, Qor32s wholeMatch, ReGroupRecord* groupRecords,
                 ReCaptureSlot* slots, const ReScratchNeeds& need, uintptr_t stackFloor, bool fast)
{
    const ReHeader* h = reHeader(pRegExp);
    const Qor32s capacity = *pNumMatches;
    const QorsRegExpNode* prog = reProgram(pRegExp);
    const Qor32s cut = fast && plan.skipCut ? srcLen : literalCut(pSrc, srcLen, prog, h);
    if (fast && cut == 0 && srcLen > 0) {
        /* (Shortcut) The required literal is absent: nothing matches. */
        *pNumMatches = 0;
        return qorStsOk;
    }
    Search s;
    s.h = h;
    s.plan = &plan;
    s.S = pSrc;
    s.fast = fast;
    s.lineStarts = s.fast && plan.lineStarts;
    ReMatchContext& c = s.ctx;
    c.program = prog;
    c.captures = slots;
    c.groups = groupRecords;
    c.groupLimit = need.groupRecords;
    c.undoWords = 3 * need.undoSlots;
    c.subject = pSrc;
    c.nodeCount = h->nodeCount;
    c.end = h->nodeCount;
    c.flags = h->optionBits;
    c.notEmpty = 0;
    c.slotCount = h->groupCount < 1 ? 1 : (h->groupCount > reMaxGroups ? reMaxGroups : h->groupCount);
    c.counter = h->matchLimit;
    c.format = h->format;
    c.stackFloor = stackFloor;
    c.behindEnd = -1;
    c.behindAt = nullptr;
    ReNodeCache cache(&plan.facts);
    c.cache = s.fast ? &cache : nullptr;
    c.leadItem = s.fast ? plan.leadItem : -1;
    c.leadRunEnd = nullptr;

    s.L = cut;
    c.extra = srcLen - s.L;
    s.lead = nullptr;
    s.leadLen = 0;
    s.tail = nullptr;
    if (s.fast && plan.leadNode >= 0) {
        s.lead = reStringBytes(c.program, c.program[plan.leadNode]);
        s.leadLen = reStringLength(c.program[plan.leadNode]);
    }
    if (s.fast && plan.tailNode >= 0)
        s.tail = plan.tailLen == 1 ? plan.tailBytes : reStringBytes(c.program, c.program[plan.tailNode]);
    s.tailAt = -1;
    s.anchorAt = -1;
    s.litAt = -1;
    s.litRun = 0;
    const bool walk = s.fast && plan.mode != rePlanFirstOnly;

    const bool global = (h->optionBits & reOpt_g) != 0;
    const Qor32s groups = c.slotCount;
    Qor32s written = 0;

    if (!global) {
        Qor32s pos = 0;
        for (;;) {
            if (walk) {
                pos = nextCandidate(s, pos, 0);
                if (pos < 0)
                    break;
            }
            if (attempt(s, pSrc + pos, s.L - pos) == 0) {
                const Qor32s n = capacity < groups ? capacity : groups;
                copyRecords(s, pMatches, 0, n);
                *pNumMatches = n;
                return qorStsOk;
            }
            if (c.counter < 0)
                return qorStsRegExpMatchLimit;
            if (plan.mode == rePlanFirstOnly || pos >= s.L)
                break;
            pos = advance(s, pos);
            if (pos < 0)
                break;
        }
        if (c.counter < 0)
            return qorStsRegExpMatchLimit;
        *pNumMatches = 0;
        return qorStsOk;
    }

    const bool allSlots = wholeMatch != 0 || groups == 1;
    const Qor32s from = allSlots ? 0 : 1;
    const Qor32s per = allSlots ? groups : groups - 1;
    Qor32s pos = 0;
    Qor32s walkStart = 0;
    bool firstOfSearch = true;
    for (;;) {
        if (plan.mode == rePlanFirstOnly && !firstOfSearch)
            break;
        if (walk) {
            pos = nextCandidate(s, pos, walkStart);
            if (pos < 0)
                break;
        }
        const bool matched = attempt(s, pSrc + pos, s.L - pos) == 0;
        if (c.counter < 0)
            return qorStsRegExpMatchLimit;
        if (!matched) {
            if (pos >= s.L)
                break;
            firstOfSearch = false;
            pos = advance(s, pos);
            if (pos < 0)
                break;
            continue;
        }
        if (capacity - written < per)
            break;
        copyRecords(s, pMatches + written, from, per);
        written += per;
        const Qor32s len = c.captures[0].length;
        if (len > 0) {
            pos += len;
        } else {
            if (pos >= s.L)
                break;
            /* An empty match: the same position once more, refusing an
             * empty match; a longer match found there counts as the next
             * match. */
            bool longer = false;
            if (capacity - written >= per) {
                c.notEmpty = 1;
                longer = attempt(s, pSrc + pos, s.L - pos) == 0;
                c.notEmpty = 0;
                if (c.counter < 0)
                    return qorStsRegExpMatchLimit;
            }
            if (longer) {
                copyRecords(s, pMatches + written, from, per);
                written += per;
                pos += c.captures[0].length;
            } else {
                pos += charWidth(s, pos);
            }
        }
        walkStart = pos;
        firstOfSearch = true;
    }
    *pNumMatches = written;
    return qorStsOk;
}

/* (Shortcut) A program that is one case-sensitive literal, without g: its
 * first occurrence that starts a character is the match, as the walk finds
 * it with one node run. False leaves the search to the walk: a match limit
 * below 1 (the walk reports it), or an occurrence inside a character, which
 * only invalid UTF-8 gives. */
bool findWholeLiteral(const Qor8u* pSrc, Qor32s srcLen, const QorsRegExp* pRegExp, QorsRegExpMatch* pMatches,
                      Qor32s* pNumMatches)
{
    const ReHeader* h = reHeader(pRegExp);
    if (h->matchLimit < 1)
        return false;
    const QorsRegExpNode* prog = reProgram(pRegExp);
    const Qor32s len = reStringLength(prog[0]);
    Qor32s idx = -1;
    if (len <= srcLen)
        qorsFind_8u(pSrc, srcLen, reStringBytes(prog, prog[0]), len, &idx);
    if (idx < 0) {
        *pNumMatches = 0;
        return true;
    }
    if (h->format == 1 && reInsideChar(pSrc, pSrc + idx, pSrc + srcLen))
        return false;
    pMatches[0].start = pSrc + idx;
    pMatches[0].length = len;
    *pNumMatches = 1;
    return true;
}

/* The search with the scratch that the plan sizes. The scratch lies on
 * this thread's stack, above every frame of the matcher: a stack too small
 * to hold it with room for the search ends the search like the nesting
 * bound does. */
QorStatus searchWithScratch(const Qor8u* pSrc, Qor32s srcLen, const QorsRegExp* pRegExp, const SearchPlan& plan,
                            QorsRegExpMatch* pMatches, Qor32s* pNumMatches, Qor32s wholeMatch)
{
    const ReThreadState& thread = reThreadState();
    const bool fast = !thread.plain;
    if (fast && plan.wholeLiteral && findWholeLiteral(pSrc, srcLen, pRegExp, pMatches, pNumMatches))
        return qorStsOk;
    ReScratchNeeds need;
    need.groupRecords = plan.scratchGroupRecords;
    need.slots = plan.scratchSlots;
    need.undoSlots = plan.scratchUndoSlots;
    const size_t bytes = need.bytes();
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const uintptr_t floor = thread.stackFloor;
    if (here < floor || here - floor < bytes + sizeof(Search) + 1024)
        return qorStsRegExpMatchLimit;
    void* scratch = __builtin_alloca(bytes);
    /* The group records start cleared; the capture slots are written
     * before every attempt reads them (attempt, and slot 0 at its start). */
    auto* groupRecords = static_cast<ReGroupRecord*>(scratch);
    for (Qor32s i = 0; i < need.groupRecords; ++i)
        groupRecords[i] = ReGroupRecord{};
    auto* slots = reinterpret_cast<ReCaptureSlot*>(groupRecords + need.groupRecords);
    return search(pSrc, srcLen, pRegExp, plan, pMatches, pNumMatches, wholeMatch, groupRecords, slots, need,
                  floor, fast);
}

/* An object without a plan that fits its header (its header or program
 * changed after compilation): the plan is built for this call, in a frame
 * of its own so that other calls do not carry its room. */
[[gnu::noinline]] QorStatus searchWithOwnPlan(const Qor8u* pSrc, Qor32s srcLen, const QorsRegExp* pRegExp,
                                              QorsRegExpMatch* pMatches, Qor32s* pNumMatches, Qor32s wholeMatch)
{
    SearchPlan local;
    reBuildSearchPlan(*reHeader(pRegExp), reProgram(pRegExp), local);
    return searchWithScratch(pSrc, srcLen, pRegExp, local, pMatches, pNumMatches, wholeMatch);
}

} // namespace

QorStatus ownRegExpFind_8u(const Qor8u* pSrc, Qor32s srcLen, QorsRegExp* pRegExp,
                           QorsRegExpMatch* pMatches, Qor32s* pNumMatches, Qor32s wholeMatch)
{
    if (!pSrc || !pRegExp || !pMatches || !pNumMatches)
        return qorStsNullPtr;
    if (srcLen < 0)
        return qorStsLength;
    if (*pNumMatches < 1)
        return qorStsSize;
    const ReHeader* h = reHeader(pRegExp);
    if (h->signature != qorRegExpSignature)
        return qorStsRegExpBadObject;

    const SearchPlan* plan = reSearchPlan(pRegExp);
    if (reSearchPlanFits(*plan, *h))
        return searchWithScratch(pSrc, srcLen, pRegExp, *plan, pMatches, pNumMatches, wholeMatch);
    return searchWithOwnPlan(pSrc, srcLen, pRegExp, pMatches, pNumMatches, wholeMatch);
}

QORCH_FUNC(QorStatus) qorsRegExpFind_8u(const Qor8u* pSrc, Qor32s srcLen, QorsRegExp* pRegExp,
                                        QorsRegExpMatch* pMatches, Qor32s* pNumMatches)
{
    return ownRegExpFind_8u(pSrc, srcLen, pRegExp, pMatches, pNumMatches, 0);
}
