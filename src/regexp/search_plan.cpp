/*
 * search_plan.cpp - reBuildSearchPlan (search_plan.h): the choices of the
 * search, made once from the program.
 *
 * In order: the start-position mode from node 0; the top-level
 * alternatives; then, for patterns that can start at many positions, the
 * first-unit set and the first-unit pairs of a match, each alternative's
 * first units, a greedy lead item and the window its run gives the rest, a
 * literal every match begins with, a short match that ends with the
 * required literal, and the literal prefilter; last the node facts of the
 * matcher.
 *
 * The literal prefilter is chosen when every match, after a run of single
 * units of a known set, reaches one of at most eight literals of two or
 * more units: the scan for those literals then finds candidates far apart,
 * and the run before each literal bounds where a match can start.
 */
#include "regexp/search_plan.h"

#include "regexp/matcher.h"

#include <cstddef>
#include <cstring>

namespace {

bool isSingleItem(Qor32u op)
{
    return op == reOpChar || op == reOpCharType || op == reOpClass || op == reOpCodePoint || op == reOpProperty ||
           op == reOpRange || op == reOpRangeSet || op == reOpAnyByte;
}

void planAlternatives(const ReHeader& h, const QorsRegExpNode* prog, SearchPlan& plan)
{
    const Qor32s nodes = h.nodeCount;
    Qor32s bars = 0;
    for (Qor32s i = 0; i < nodes; ++i)
        if (reIsBarOf(prog[i], 0))
            ++bars;
    if (bars + 1 > SearchPlan::kMaxAlts) {
        plan.altCount = -1;
        return;
    }
    plan.altCount = 1;
    plan.altStart[0] = 0;
    plan.altFlags[0] = h.optionBits;
    for (Qor32s i = 0; i < nodes; ++i) {
        if (reIsBarOf(prog[i], 0)) {
            plan.altStart[plan.altCount] = i + 1;
            plan.altFlags[plan.altCount] = reBarFlags(prog[i]);
            ++plan.altCount;
        }
    }
}

Qor32s planMode(const ReHeader& h, const QorsRegExpNode* prog, bool topBar)
{
    const Qor32s nodes = h.nodeCount;
    if (nodes <= 0 || topBar || reOpOf(prog[0]) != reOpAssert)
        return rePlanEveryPosition;
    const Qor32s kind = reAssertKind(prog[0]);
    Qor32s mode = rePlanEveryPosition;
    if (kind == 'A' || kind == 'G' || (kind == '^' && !(h.optionBits & reOpt_m)))
        mode = rePlanFirstOnly;
    else if (kind == '^')
        mode = rePlanLineStarts;
    const QorsRegExpNode* q = reQuantifierAfter(prog, nodes, 0);
    if (mode == rePlanFirstOnly && q && reQuantMin(*q) == 0)
        mode = rePlanEveryPosition;
    return mode;
}

/* The shortcuts for a single alternative: the lead item, the window of
 * the rest, the lead literal and the short-match tail. */
void planSingle(const ReHeader& h, const QorsRegExpNode* prog, const ReFirstUnits& fu, SearchPlan& plan)
{
    const Qor32s nodes = h.nodeCount;
    /* An attempt that begins (after zero-width tests) with a greedy single
     * item: when it fails, every start inside the item's run of copies
     * fails too (the rest was tried at all their positions), so the search
     * goes on after the run. */
    Qor32s k = 0;
    while (k < nodes && (reOpOf(prog[k]) == reOpSetFlags ||
                         (reOpOf(prog[k]) == reOpAssert && !reQuantifierAfter(prog, nodes, k))))
        ++k;
    if (k < nodes) {
        const QorsRegExpNode& it = prog[k];
        const bool single = isSingleItem(reOpOf(it)) && reOpOf(it) != reOpAnyByte;
        const QorsRegExpNode* q = reQuantifierAfter(prog, nodes, k);
        if (single && q && !reQuantLazy(*q))
            plan.leadItem = k;
        /* A short repeated lead, then a rest whose first units are known:
         * the rest must start within the lead's longest length of the
         * start position. */
        const Qor32s j = k + reItemSpan(it) + 1;
        if (isSingleItem(reOpOf(it)) && q && j < nodes) {
            const int64_t w = fu.maxLength(0, j, 0);
            ReUnitSet a, b;
            a.clear();
            b.clear();
            if (w < (int64_t{1} << 20)) {
                if (fu.pairs(j, nodes, 0, a, b)) {
                    plan.anchor = 2;
                    plan.anchorA.prepare(a.w);
                    plan.anchorB.prepare(b.w);
                } else {
                    a.clear();
                    if (fu.mustStartWith(j, a) && !a.full()) {
                        plan.anchor = 1;
                        plan.anchorA.prepare(a.w);
                    }
                }
                plan.anchorWindow = static_cast<Qor32s>(w);
            }
        }
    }
    /* A literal that every match begins with: the first node after option
     * changes, not repeated, and not a string that folds by code point
     * (its case partners may have other units). */
    Qor32s i = 0;
    Qor32u flags = h.optionBits;
    while (i < nodes && reOpOf(prog[i]) == reOpSetFlags)
        flags = reSetFlagsWord(prog[i++]);
    if (i < nodes && reOpOf(prog[i]) == reOpString && !reQuantifierAfter(prog, nodes, i) &&
        !((flags & reOpt_i) && reStringIsMultiUnit(prog[i]))) {
        plan.leadNode = i;
        plan.leadFold = (flags & reOpt_i) ? 1 : 0;
    }
    /* Short matches that end with a case-sensitive literal. */
    const Qor32s r = h.requiredLiteral;
    const int64_t longest = fu.maxLength(0, nodes, 0);
    if (r >= 0 && r < nodes && !(prog[r].w3 & reOpt_i) && longest < (int64_t{1} << 20) &&
        (reOpOf(prog[r]) == reOpChar || (reOpOf(prog[r]) == reOpString && reStringLength(prog[r]) >= 1))) {
        const Qor32s len = reOpOf(prog[r]) == reOpChar ? 1 : reStringLength(prog[r]);
        if (longest >= len) {
            plan.tailNode = r;
            plan.tailLen = len;
            plan.tailBytes[0] = static_cast<Qor8u>(prog[r].w1);
            plan.window = static_cast<Qor32s>(longest);
        }
    }
}

void planPrefilter(const ReHeader& h, const QorsRegExpNode* prog, const ReFirstUnits& fu, SearchPlan& plan)
{
    ReLiteralFactor f;
    f.run.clear();
    f.minRun = ReFirstUnits::kUnbounded;
    f.maxRun = 0;
    f.literals.clear();
    if (!fu.literalFactor(0, h.nodeCount, 0, f) || f.literals.count == 0)
        return;
    f.literals.prepare();
    if (f.literals.shortest < 2)
        return;
    plan.prefilter = rePrefilterLiteral;
    plan.run = f.run;
    plan.runMin = f.minRun >= SearchPlan::kRunUnbounded ? SearchPlan::kRunUnbounded : static_cast<Qor32s>(f.minRun);
    plan.runMax = f.maxRun >= SearchPlan::kRunUnbounded ? SearchPlan::kRunUnbounded : static_cast<Qor32s>(f.maxRun);
    plan.literals = f.literals;
    /* The cut after the last required literal costs a reverse scan of the
     * subject; when the prefilter's one literal is that literal (its first
     * units), the forward scan already rejects what the cut would. */
    const Qor32s r = h.requiredLiteral;
    if (r >= 0 && r < h.nodeCount && f.literals.count == 1) {
        const QorsRegExpNode& n = prog[r];
        const Qor8u* lit = reOpOf(n) == reOpString ? reStringBytes(prog, n) : nullptr;
        const Qor32s len = reOpOf(n) == reOpString ? reStringLength(n) : 0;
        bool same = lit && len >= f.literals.len[0];
        for (Qor32s j = 0; same && j < f.literals.len[0]; ++j) {
            const Qor8u u = (f.literals.fold && Qor32u{lit[j]} - 'A' < 26u) ? static_cast<Qor8u>(lit[j] | 0x20) : lit[j];
            same = u == f.literals.bytes[0][j];
        }
        plan.skipCut = same ? 1 : 0;
    }
    /* The literal scan finds what the lead literal and the tail window
     * would find. */
    plan.leadNode = -1;
    plan.tailNode = -1;
}

} // namespace

void reBuildSearchPlan(const ReHeader& h, const QorsRegExpNode* prog, SearchPlan& plan)
{
    /* Every field a search reads is written: the scalar fields and the
     * shortcut tables are cleared, the entries of the alternatives are
     * written for the alternatives there are (and only read for them), and
     * the node facts write what they keep. */
    std::memset(&plan, 0, offsetof(SearchPlan, altStart));
    std::memset(&plan.lineStarts, 0, offsetof(SearchPlan, altNullable) - offsetof(SearchPlan, lineStarts));
    std::memset(&plan.leadItem, 0, offsetof(SearchPlan, facts) - offsetof(SearchPlan, leadItem));
    plan.stamp = SearchPlan::kStamp;
    plan.optionBits = h.optionBits;
    plan.nodeCount = h.nodeCount;
    plan.groupCount = h.groupCount;
    plan.requiredLiteral = h.requiredLiteral;
    const ReScratchNeeds need = reScratchNeeds(prog, h.nodeCount, h.groupCount);
    plan.scratchGroupRecords = need.groupRecords;
    plan.scratchSlots = need.slots;
    plan.scratchUndoSlots = need.undoSlots;
    plan.leadItem = -1;
    plan.leadNode = -1;
    plan.tailNode = -1;
    const Qor32s nodes = h.nodeCount < 0 ? 0 : h.nodeCount;

    planAlternatives(h, prog, plan);
    plan.mode = planMode(h, prog, plan.altCount != 1);
    const ReFirstUnits fu(prog, nodes, h.optionBits);
    reBuildNodeFacts(prog, nodes, fu, plan.facts);
    if (plan.mode == rePlanFirstOnly || plan.altCount < 0)
        return;

    /* Only line starts can match when node 0 is a line-start test that is
     * not passed over by a quantifier. */
    if (nodes > 0 && plan.altCount == 1 && reOpOf(prog[0]) == reOpAssert && !reQuantifierAfter(prog, nodes, 0) &&
        (reAssertKind(prog[0]) == reAssertLineStart || (reAssertKind(prog[0]) == '^' && (h.optionBits & reOpt_m))))
        plan.lineStarts = 1;

    ReUnitSet first;
    first.clear();
    bool nullable = false;
    for (Qor32s k = 0; k < plan.altCount; ++k) {
        const Qor32s to = k + 1 < plan.altCount ? plan.altStart[k + 1] - 1 : nodes;
        plan.altSets[k].clear();
        const bool n = fu.sequence(plan.altStart[k], to, plan.altSets[k]);
        plan.altNullable[k] = n ? 1 : 0;
        nullable = nullable || n;
        first.unite(plan.altSets[k]);
    }
    plan.useSet = !nullable && !first.full();
    ReUnitSet pa, pb;
    pa.clear();
    pb.clear();
    if (!nullable && fu.pairs(0, nodes, 0, pa, pb)) {
        plan.usePairs = 1;
        plan.pairA.prepare(pa.w);
        plan.pairB.prepare(pb.w);
    }
    if (plan.useSet)
        plan.first.prepare(first.w);
    plan.altFilter = plan.altCount > 1;
    if (plan.altCount == 1)
        planSingle(h, prog, fu, plan);
    if (plan.mode == rePlanEveryPosition && !plan.lineStarts)
        planPrefilter(h, prog, fu, plan);
    if (nodes == 1 && reOpOf(prog[0]) == reOpString && reStringLength(prog[0]) >= 1 &&
        !((h.optionBits | prog[0].w3) & (reOpt_i | reOpt_g)) && h.groupCount <= 1)
        plan.wholeLiteral = 1;
}

void ownRegExpPlanSearch(QorsRegExp* re)
{
    reBuildSearchPlan(*reHeader(re), reProgram(re), *reSearchPlan(re));
}
