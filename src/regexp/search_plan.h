/*
 * search_plan.h - the search plan of a compiled pattern: everything the
 * match driver derives from the program, computed once when the pattern is
 * compiled and only read by every search (search_plan.cpp).
 *
 * The plan is plain data without pointers (program nodes are named by
 * their index, literal bytes are copied in) and with 4-byte alignment, so
 * that it can live inside the object at any address. It is a pure
 * function of the header fields that compilation sets (option bits, node
 * count, required literal) and of the program; the format and the match
 * limit, which callers may change later, are read by the search itself.
 *
 * Each shortcut of the plan skips only start positions or alternatives
 * that cannot match, so the records and statuses are those of the plain
 * walk; fewer nodes run, so the match limit can run out later than in the
 * plain walk, never sooner.
 */
#ifndef QORCH_REGEXP_SEARCH_PLAN_H
#define QORCH_REGEXP_SEARCH_PLAN_H

#include "regexp/first_units.h"
#include "regexp/node_cache.h"
#include "regexp/program.h"
#include "regexp/unit_scan.h"
#include "search/unit_set.h"

/* Start-position modes of the walk. */
enum : Qor32s {
    rePlanEveryPosition = 0,
    rePlanLineStarts = 1,  /* node 0 is "^" under reOpt_m */
    rePlanFirstOnly = 2,   /* node 0 is "\A", "\G" or "^" without reOpt_m */
};

/* How the next candidate start is found before the first-unit checks. */
enum : Qor32s {
    rePrefilterNone = 0,
    /* A literal of `literals` is found first; the start lies before it,
     * across a run of `run` units of runMin..runMax units. */
    rePrefilterLiteral = 1,
};

struct SearchPlan {
    static constexpr Qor32u kStamp = 0x6E616C50u;  /* "Plan" */
    static constexpr Qor32s kMaxAlts = 32;
    static constexpr Qor32s kRunUnbounded = 0x7FFFFFFF;

    Qor32u stamp;
    /* The header fields the plan was built from. */
    Qor32u optionBits;
    Qor32s nodeCount;
    Qor32s groupCount;
    Qor32s requiredLiteral;

    /* The scratch of a search: group records and capture slots. */
    Qor32s scratchGroupRecords;
    Qor32s scratchSlots;
    Qor32s scratchUndoSlots;  /* most capture slots one lookaround or once-only body can set */

    Qor32s mode;
    /* Top-level alternatives: where each starts and its flag word (the
     * entries below altCount); -1 when there are more than kMaxAlts (then
     * found by walking the bars). */
    Qor32s altCount;
    Qor32s altStart[kMaxAlts];
    Qor32u altFlags[kMaxAlts];

    /* The shortcuts, each 0 when not used. */
    Qor32s lineStarts;      /* only line starts can match */
    Qor32s useSet;          /* only units of first can begin a match */
    qorset::PreparedByteSet first;
    Qor32s usePairs;        /* matches begin with a pairA unit, then a pairB unit */
    qorset::PreparedByteSet pairA, pairB;
    Qor32s anchor;          /* 1: the rest after a short lead begins with an anchorA unit,
                               2: with an anchorA unit followed by an anchorB unit */
    Qor32s anchorWindow;    /* the lead is at most this long */
    qorset::PreparedByteSet anchorA, anchorB;
    Qor32s altFilter;       /* altSets hold each alternative's first units (entries below altCount) */
    Qor8u altNullable[kMaxAlts];
    ReUnitSet altSets[kMaxAlts];
    Qor32s leadItem;        /* a greedy single item every attempt begins with, or -1 */
    Qor32s leadNode;        /* a string node every match begins with, or -1 */
    Qor32s leadFold;
    Qor32s tailNode;        /* the required literal, when matches are at most `window` long; or -1 */
    Qor32s tailLen;
    Qor32s window;
    Qor8u tailBytes[4];     /* tailBytes[0]: the unit of a one-unit tail */
    Qor32s prefilter;
    Qor32s skipCut;         /* the prefilter finds the required literal itself: no cut */
    Qor32s runMin;
    Qor32s runMax;          /* or kRunUnbounded */
    ReUnitSet run;
    ReLiteralSet literals;
    Qor32s wholeLiteral;    /* the program is one case-sensitive literal without g:
                               the match is its first occurrence at a character start */

    ReNodeFacts facts;
};

/* The plan lives in the object's internal area, after the header. */
constexpr size_t reSearchPlanOffset = reInternalAreaOffset;
static_assert(sizeof(SearchPlan) <= reProgramOffset - reSearchPlanOffset, "the plan fits the object");
static_assert(alignof(SearchPlan) <= 4, "the plan may lie at any 4-byte boundary");

inline SearchPlan* reSearchPlan(QorsRegExp* re)
{
    return reinterpret_cast<SearchPlan*>(reinterpret_cast<Qor8u*>(re) + reSearchPlanOffset);
}
inline const SearchPlan* reSearchPlan(const QorsRegExp* re)
{
    return reinterpret_cast<const SearchPlan*>(reinterpret_cast<const Qor8u*>(re) + reSearchPlanOffset);
}

/* Builds the plan of a compiled program (a pure function of its inputs). */
void reBuildSearchPlan(const ReHeader& header, const QorsRegExpNode* program, SearchPlan& plan);

/* The last step of a successful compilation (ownRegExpCompile): the
 * object's own plan. */
void ownRegExpPlanSearch(QorsRegExp* re);

/* True when plan was built for the program that header describes. */
inline bool reSearchPlanFits(const SearchPlan& plan, const ReHeader& header)
{
    return plan.stamp == SearchPlan::kStamp && plan.optionBits == header.optionBits &&
           plan.nodeCount == header.nodeCount && plan.groupCount == header.groupCount &&
           plan.requiredLiteral == header.requiredLiteral;
}

#endif /* QORCH_REGEXP_SEARCH_PLAN_H */
