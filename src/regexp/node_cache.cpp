/*
 * node_cache.cpp - the node facts of the search plan (node_cache.h).
 */
#include "regexp/node_cache.h"

#include "regexp/char_tests.h"
#include "regexp/first_units.h"

#include <cstring>

void reBuildNodeFacts(const QorsRegExpNode* program, Qor32s nodeCount, const ReFirstUnits& fu, ReNodeFacts& facts)
{
    /* Only the entries of the program's nodes are written (all of each);
     * the rest of the table is never read. */
    const Qor32s nodes = nodeCount < ReNodeFacts::kNodes ? (nodeCount < 0 ? 0 : nodeCount) : ReNodeFacts::kNodes;
    facts.nodes = nodes;
    std::memset(facts.state, 0, static_cast<size_t>(nodes));
    std::memset(facts.classBits, 0, sizeof facts.classBits[0] * static_cast<size_t>(nodes));
    for (Qor32s i = 0; i < nodes; ++i) {
        facts.start[i].clear();
        if (fu.mustStartWith(i, facts.start[i]))
            facts.state[i] |= ReNodeFacts::kStartUsable;
        else
            facts.start[i].clear();
        if (reOpOf(program[i]) != reOpClass)
            continue;
        for (int f = 0; f < 2; ++f)
            reClassAsciiBits(program + i, f != 0, facts.classBits[i][f]);
        facts.state[i] |= ReNodeFacts::kClassKnown;
    }
}
