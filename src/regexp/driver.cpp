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
 * see the units after it (ReMatchContext::extra).
 *
 * Shortcuts (off when ownRegExpSetPlain(true) is in force on the thread):
 * start positions whose first unit cannot begin a match are skipped by a
 * vector scan for the first-unit set of the program; patterns that can
 * only match at line starts skip the rest of each line; top-level
 * alternatives whose first unit cannot match are not run. Each skipped
 * attempt is one that would fail, so the records and statuses are those of
 * the plain walk; only fewer nodes are counted, so qorStsRegExpMatchLimit
 * can come later than in the plain walk, never sooner.
 *
 * Invariants: the object's header and program are only read; groupWork
 * and captureSlots hold the state of the last attempt afterwards. Nothing
 * is written to pMatches before all checks pass, and only whole matches.
 */
#include "regexp/driver.h"

#include "core/internal.h"
#include "regexp/char_tests.h"
#include "regexp/first_units.h"
#include "regexp/matcher.h"

#include <cstring>
#include <new>

namespace {

constexpr Qor32s kMaxAltFilters = 32;

/* Last occurrence of a literal under ASCII case folding, or -1: the last
 * unit (either case) is found by the reverse set search, the rest compared. */
Qor32s findRevFolded(const Qor8u* src, Qor32s len, const Qor8u* lit, Qor32s n)
{
    auto up = [](Qor32u u) { return (u - 'a' < 26u) ? u - 32 : u; };
    const Qor8u last = lit[n - 1];
    Qor8u both[2] = {last, last};
    if (((last | 0x20u) - 'a') < 26u)
        both[1] = static_cast<Qor8u>(last ^ 0x20u);
    Qor32s end = len;
    while (end >= n) {
        Qor32s idx = -1;
        qorsFindRevCAny_8u(src + n - 1, end - n + 1, both, 2, &idx);
        if (idx < 0)
            return -1;
        Qor32s k = 0;
        while (k < n - 1 && up(src[idx + k]) == up(lit[k]))
            ++k;
        if (k == n - 1)
            return idx;
        end = idx + n - 1;
    }
    return -1;
}

/* The effective subject length after the required-literal cut. */
Qor32s literalCut(const Qor8u* src, Qor32s srcLen, const QorsRegExpNode* prog, const ReHeader* h)
{
    const Qor32s r = h->requiredLiteral;
    if (r < 0 || r >= h->nodeCount)
        return srcLen;
    const QorsRegExpNode& n = prog[r];
    Qor32s idx = -1;
    if (n.w0 == reOpChar) {
        const Qor8u b = static_cast<Qor8u>(n.w1);
        if (!(n.w3 & reOpt_i))
            qorsFindRevC_8u(src, srcLen, b, &idx);
        else
            idx = findRevFolded(src, srcLen, &b, 1);
        return idx < 0 ? 0 : idx + 1;
    }
    if (n.w0 == reOpString && n.w2 >= 1) {
        const Qor8u* lit = reLoadRef(prog, n.w4);
        if (!(n.w3 & reOpt_i))
            qorsFindRev_8u(src, srcLen, lit, n.w2, &idx);
        else
            idx = findRevFolded(src, srcLen, lit, n.w2);
        return idx < 0 ? 0 : idx + n.w2;
    }
    return srcLen;
}

struct Search {
    ReMatchContext ctx;
    const ReHeader* h;
    const Qor8u* S;
    Qor32s L;            /* cut length */
    Qor32s mode;         /* 0 every position, 1 line starts, 2 first position */
    bool fast;
    bool lineStarts;     /* (fast) only line starts can match */
    bool useSet;         /* (fast) only units of `first` can begin a match */
    ReUnitSet first;
    ReUnitScanner scanner;
    bool usePairs;       /* (fast) matches begin with a unit of pairA followed by one of pairB */
    Qor32s anchor;       /* (fast) 1: the rest after a short lead begins with an anchorSet unit,
                            2: with an anchorA unit followed by an anchorB unit; 0: none */
    Qor32s anchorWindow; /* the lead is at most this long */
    Qor32s anchorAt;     /* a known anchor position, or -1 */
    ReUnitScanner anchorA, anchorB;
    ReUnitScanner pairA, pairB;
    Qor32s altCount;     /* top-level alternatives */
    Qor32s altStart[kMaxAltFilters];
    Qor32u altFlags[kMaxAltFilters];
    const Qor8u* lead;   /* (fast) a literal every match begins with, or null */
    Qor32s leadLen;
    bool leadFold;
    const Qor8u* tail;   /* (fast) the required literal, when matches are short */
    Qor32s tailLen;
    Qor32s window;       /* matches are at most this long */
    Qor32s tailAt;       /* a known occurrence of the tail literal, or -1 */
    Qor8u tailByte;
    bool altFilter;      /* (fast) altSets hold each alternative's first units */
    ReUnitSet altSets[kMaxAltFilters];
    bool altNullable[kMaxAltFilters];
};

void setupAlternatives(Search& s)
{
    const QorsRegExpNode* prog = s.ctx.program;
    const Qor32s nodes = s.h->nodeCount;
    s.altCount = 1;
    s.altStart[0] = 0;
    s.altFlags[0] = s.h->optionBits;
    Qor32s bars = 0;
    for (Qor32s i = 0; i < nodes; ++i)
        if (prog[i].w0 == reOpAlt && prog[i].w1 == 0)
            ++bars;
    if (bars + 1 > kMaxAltFilters) {
        s.altCount = -1;  /* too many to list: found by scanning */
        return;
    }
    for (Qor32s i = 0; i < nodes; ++i) {
        if (prog[i].w0 == reOpAlt && prog[i].w1 == 0) {
            s.altStart[s.altCount] = i + 1;
            s.altFlags[s.altCount] = static_cast<Qor32u>(prog[i].w2);
            ++s.altCount;
        }
    }
}

/* One attempt at P with R units remaining: 0 matched, 1 failed. */
int attempt(Search& s, const Qor8u* P, Qor32s R)
{
    ReMatchContext& c = s.ctx;
    for (Qor32s i = 1; i < c.slotCount; ++i) {
        c.captures[i].start = 0;
        c.captures[i].length = -1;
    }
    c.reentry = 0;
    c.leadRunEnd = nullptr;
    const Qor32s nodes = s.h->nodeCount;
    if (s.altCount < 0) {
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
            while (b < nodes && !(c.program[b].w0 == reOpAlt && c.program[b].w1 == 0))
                ++b;
            if (b >= nodes)
                return 1;
            flags = static_cast<Qor32u>(c.program[b].w2);
            a = b + 1;
        }
    }
    for (Qor32s k = 0; k < s.altCount; ++k) {
        if (s.altFilter && !s.altNullable[k] && (R <= 0 || !s.altSets[k].has(*P)))
            continue;
        c.captures[0].start = reStoreRef(c.subject, P);
        c.captures[0].length = 0;
        c.pc = s.altStart[k];
        c.flags = s.altFlags[k];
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
    return reDecodeUtf8(s.S + pos, s.L - pos).width;
}

/* The next start position at or after pos that the walk from walkStart
 * would try and that can begin a match, or -1. */
Qor32s nextCandidate(Search& s, Qor32s pos, Qor32s walkStart)
{
    const Qor8u* S = s.S;
    for (;;) {
        if (pos > s.L)
            return -1;
        if (s.tail) {
            /* A match from pos ends with the required literal within
             * `window` units: its next occurrence bounds the start. */
            if (s.tailAt < pos) {
                Qor32s idx = -1;
                if (pos <= s.L - s.tailLen)
                    qorsFind_8u(S + pos, s.L - pos, s.tail, s.tailLen, &idx);
                if (idx < 0)
                    return -1;
                s.tailAt = pos + idx;
            }
            const Qor32s earliest = s.tailAt - (s.window - s.tailLen);
            if (earliest > pos)
                pos = earliest;
        }
        if (s.anchor) {
            /* The rest after the lead starts within anchorWindow units. */
            if (s.anchorAt < pos) {
                const Qor32s idx = s.anchor == 2 ? reScanUnitPair(S + pos, s.L - pos, s.anchorA, s.anchorB)
                                                 : reScanUnitSet(S + pos, s.L - pos, s.anchorA);
                if (idx < 0)
                    return -1;
                s.anchorAt = pos + idx;
            }
            const Qor32s earliest = s.anchorAt - s.anchorWindow;
            if (earliest > pos)
                pos = earliest;
        }
        if (s.lead && !s.leadFold && !s.lineStarts && s.mode != 1) {
            Qor32s idx = -1;
            if (pos <= s.L - s.leadLen)
                qorsFind_8u(S + pos, s.L - pos, s.lead, s.leadLen, &idx);
            if (idx < 0)
                return -1;
            pos += idx;
        }
        /* Line starts only; in mode 1 the first position of a walk too. */
        const bool firstOfWalk = s.mode == 1 && !s.lineStarts && pos == walkStart;
        if ((s.lineStarts || s.mode == 1) && pos > 0 && S[pos - 1] != 10 && !firstOfWalk) {
            Qor32s idx = -1;
            if (pos < s.L)
                qorsFindC_8u(S + pos, s.L - pos, 10, &idx);
            if (idx < 0)
                return -1;
            pos += idx + 1;
        }
        if (s.usePairs) {
            if (pos + 1 >= s.L)
                return -1;
            if (!s.pairA.set.has(S[pos]) || !s.pairB.set.has(S[pos + 1])) {
                if (s.lineStarts || s.mode == 1) {
                    ++pos;
                    continue;
                }
                const Qor32s idx = reScanUnitPair(S + pos, s.L - pos, s.pairA, s.pairB);
                if (idx < 0)
                    return -1;
                pos += idx;
            }
        } else if (s.useSet) {
            if (pos >= s.L)
                return -1;
            if (!s.first.has(S[pos])) {
                if (s.lineStarts || s.mode == 1) {
                    ++pos;
                    continue;
                }
                const Qor32s idx = reScanUnitSet(S + pos, s.L - pos, s.scanner);
                if (idx < 0)
                    return -1;
                pos += idx;
            }
        }
        if (s.ctx.format == 1 && pos < s.L && reInsideChar(S + walkStart, S + pos, S + s.L)) {
            ++pos;
            continue;
        }
        if (s.lead && (s.L - pos < s.leadLen || !reUnitsEq(S + pos, s.lead, s.leadLen, s.leadFold))) {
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
    if (c.leadItem < 0 || !end || s.mode == 1 || end <= s.S + pos || end > s.S + s.L)
        return pos;
    for (const Qor8u* q = s.S + pos; q < end; ++q)
        if (*q >= 0x80)
            return pos;
    return static_cast<Qor32s>(end - s.S);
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

    const Qor32s capacity = *pNumMatches;
    Search s;
    s.h = h;
    s.S = pSrc;
    ReMatchContext& c = s.ctx;
    c.program = reProgram(pRegExp);
    c.captures = reCaptures(pRegExp);
    c.groups = reGroups(pRegExp);
    c.subject = pSrc;
    c.nodeCount = h->nodeCount;
    c.end = h->nodeCount;
    c.flags = h->optionBits;
    c.notEmpty = 0;
    c.slotCount = h->groupCount < 1 ? 1 : (h->groupCount > reMaxGroups ? reMaxGroups : h->groupCount);
    c.counter = h->matchLimit;
    c.format = h->format;
    c.stackFloor = reStackFloor();
    c.stackHit = 0;
    c.plain = ownRegExpIsPlain() ? 1 : 0;
    s.fast = !c.plain;
    c.cache = nullptr;
    c.leadItem = -1;
    c.leadRunEnd = nullptr;
    alignas(16) unsigned char cacheSpace[sizeof(ReNodeCache)];
    if (s.fast)
        c.cache = new (cacheSpace) ReNodeCache(c.program, h->nodeCount, h->optionBits);

    s.L = literalCut(pSrc, srcLen, c.program, h);
    c.extra = srcLen - s.L;

    /* Anchoring. */
    const Qor32s nodes = h->nodeCount;
    setupAlternatives(s);
    const bool topBar = s.altCount != 1;
    s.mode = 0;
    if (nodes > 0 && !topBar && c.program[0].w0 == reOpAssert) {
        const Qor32s kind = c.program[0].w1;
        if (kind == 'A' || kind == 'G' || (kind == '^' && !(h->optionBits & reOpt_m)))
            s.mode = 2;
        else if (kind == '^')
            s.mode = 1;
        if (s.mode == 2 && nodes > 1 && (c.program[1].w0 == reOpLazy || c.program[1].w0 == reOpGreedy) &&
            c.program[1].w1 == 0)
            s.mode = 0;
    }
    s.lineStarts = false;
    s.useSet = false;
    s.usePairs = false;
    s.anchor = 0;
    s.anchorWindow = 0;
    s.anchorAt = -1;
    s.altFilter = false;
    s.lead = nullptr;
    s.leadLen = 0;
    s.leadFold = false;
    s.tail = nullptr;
    s.tailLen = 0;
    s.window = 0;
    s.tailAt = -1;
    if (s.fast && s.mode != 2) {
        /* Only line starts can match when node 0 is a line-start test that
         * is not passed over by a quantifier. */
        const bool quantified = nodes > 1 && (c.program[1].w0 == reOpLazy || c.program[1].w0 == reOpGreedy);
        if (nodes > 0 && !topBar && !quantified && c.program[0].w0 == reOpAssert &&
            (c.program[0].w1 == 128 || (c.program[0].w1 == '^' && (h->optionBits & reOpt_m))))
            s.lineStarts = true;
        if (s.altCount > 0) {
            ReFirstUnits fu(c.program, nodes, h->optionBits);
            s.first.clear();
            bool nullable = false;
            for (Qor32s k = 0; k < s.altCount; ++k) {
                const Qor32s to = k + 1 < s.altCount ? s.altStart[k + 1] - 1 : nodes;
                s.altSets[k].clear();
                s.altNullable[k] = fu.sequence(s.altStart[k], to, s.altSets[k]);
                nullable = nullable || s.altNullable[k];
                s.first.unite(s.altSets[k]);
            }
            s.useSet = !nullable && !s.first.full();
            if (s.useSet)
                s.scanner.prepare(s.first);
            ReUnitSet pa, pb;
            pa.clear();
            pb.clear();
            if (!nullable && fu.pairs(0, nodes, 0, pa, pb)) {
                s.usePairs = true;
                s.pairA.prepare(pa);
                s.pairB.prepare(pb);
            }
            s.altFilter = s.altCount > 1;
            if (s.altCount == 1) {
                /* An attempt that begins (after zero-width tests) with a
                 * greedy single item: when it fails, every start inside the
                 * item's run of copies fails too (the rest was tried at all
                 * their positions), so the search goes on after the run. */
                Qor32s k = 0;
                while (k < nodes && (c.program[k].w0 == reOpSetFlags ||
                                     (c.program[k].w0 == reOpAssert && !(k + 1 < nodes && (c.program[k + 1].w0 == reOpLazy || c.program[k + 1].w0 == reOpGreedy)))))
                    ++k;
                if (k < nodes) {
                    const QorsRegExpNode& it = c.program[k];
                    const bool single = it.w0 == reOpChar || it.w0 == reOpCharType || it.w0 == reOpClass ||
                                        it.w0 == reOpCodePoint || it.w0 == reOpProperty || it.w0 == reOpRange ||
                                        it.w0 == reOpRangeSet || it.w0 == reOpAnyByte;
                    const Qor32s qi = k + (it.w0 == reOpClass ? 1 + it.w2 : 1);
                    if (single && it.w0 != reOpAnyByte && qi < nodes && c.program[qi].w0 == reOpGreedy)
                        c.leadItem = k;
                    /* A short repeated lead, then a rest whose first units
                     * are known: the rest must start within the lead's
                     * longest length of the start position. */
                    const bool repeated = qi < nodes && (c.program[qi].w0 == reOpGreedy || c.program[qi].w0 == reOpLazy);
                    const Qor32s j = qi + 1;
                    if ((single || it.w0 == reOpAnyByte) && repeated && j < nodes) {
                        const int64_t w = fu.maxLength(0, j, 0);
                        ReUnitSet a2, b2;
                        a2.clear();
                        b2.clear();
                        if (w < (int64_t{1} << 20)) {
                            if (fu.pairs(j, nodes, 0, a2, b2)) {
                                s.anchor = 2;
                                s.anchorA.prepare(a2);
                                s.anchorB.prepare(b2);
                            } else {
                                a2.clear();
                                if (fu.mustStartWith(j, a2) && !a2.full()) {
                                    s.anchor = 1;
                                    s.anchorA.prepare(a2);
                                }
                            }
                            s.anchorWindow = static_cast<Qor32s>(w);
                        }
                    }
                }
                /* A literal that every match begins with: the first node
                 * after option changes, not repeated. */
                Qor32s i = 0;
                Qor32u flags = h->optionBits;
                while (i < nodes && c.program[i].w0 == reOpSetFlags)
                    flags = static_cast<Qor32u>(c.program[i++].w1);
                if (i + 1 <= nodes && c.program[i].w0 == reOpString &&
                    !(i + 1 < nodes && (c.program[i + 1].w0 == reOpLazy || c.program[i + 1].w0 == reOpGreedy)) &&
                    !((flags & reOpt_i) && c.program[i].w1 == reStringMultiUnit)) {
                    s.lead = reLoadRef(c.program, c.program[i].w4);
                    s.leadLen = c.program[i].w2;
                    s.leadFold = (flags & reOpt_i) != 0;
                }
                /* Short matches that end with a case-sensitive literal. */
                const Qor32s r = h->requiredLiteral;
                const int64_t longest = fu.maxLength(0, nodes, 0);
                if (r >= 0 && r < nodes && !(c.program[r].w3 & reOpt_i) && longest < (int64_t{1} << 20) &&
                    (c.program[r].w0 == reOpChar || (c.program[r].w0 == reOpString && c.program[r].w2 >= 1))) {
                    const QorsRegExpNode& rn = c.program[r];
                    if (rn.w0 == reOpChar) {
                        s.tailByte = static_cast<Qor8u>(rn.w1);
                        s.tail = &s.tailByte;
                        s.tailLen = 1;
                    } else {
                        s.tail = reLoadRef(c.program, rn.w4);
                        s.tailLen = rn.w2;
                    }
                    s.window = static_cast<Qor32s>(longest);
                    if (s.window < s.tailLen)
                        s.tail = nullptr;
                }
            }
        }
    }

    const bool global = (h->optionBits & reOpt_g) != 0;
    const Qor32s groups = c.slotCount;
    Qor32s written = 0;

    if (!global) {
        Qor32s pos = 0;
        const Qor32s walkStart = 0;
        for (;;) {
            if (s.fast) {
                pos = nextCandidate(s, pos, walkStart);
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
            if (s.mode == 2 || pos >= s.L)
                break;
            pos = skipRun(s, pos);
            if (pos >= s.L)
                break;
            pos += charWidth(s, pos);
            if (s.mode == 1 && !s.lineStarts) {
                while (pos < s.L && pSrc[pos - 1] != 10)
                    pos += charWidth(s, pos);
                if (pSrc[pos - 1] != 10)
                    break;
            }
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
        if (s.mode == 2 && !firstOfSearch)
            break;
        if (s.fast) {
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
            pos = skipRun(s, pos);
            if (pos >= s.L)
                break;
            pos += charWidth(s, pos);
            if (s.mode == 1 && !s.lineStarts) {
                while (pos < s.L && pSrc[pos - 1] != 10)
                    pos += charWidth(s, pos);
                if (pSrc[pos - 1] != 10)
                    break;
            }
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

QORCH_FUNC(QorStatus) qorsRegExpFind_8u(const Qor8u* pSrc, Qor32s srcLen, QorsRegExp* pRegExp,
                                        QorsRegExpMatch* pMatches, Qor32s* pNumMatches)
{
    return ownRegExpFind_8u(pSrc, srcLen, pRegExp, pMatches, pNumMatches, 0);
}
