/*
 * node_cache.cpp - the node facts of the search plan (node_cache.h).
 */
#include "regexp/node_cache.h"

#include "regexp/char_tests.h"
#include "regexp/first_units.h"

#include <cstring>

void reBuildNodeFacts(const QorsRegExpNode* program, Qor32s nodeCount, Qor32u optionBits, ReNodeFacts& facts)
{
    std::memset(&facts, 0, sizeof facts);
    const Qor32s nodes = nodeCount < ReNodeFacts::kNodes ? (nodeCount < 0 ? 0 : nodeCount) : ReNodeFacts::kNodes;
    facts.nodes = nodes;
    const ReFirstUnits fu(program, nodeCount, optionBits);
    for (Qor32s i = 0; i < nodes; ++i) {
        ReUnitSet set;
        set.clear();
        if (fu.mustStartWith(i, set)) {
            facts.start[i] = set;
            facts.state[i] |= ReNodeFacts::kStartUsable;
        }
        if (program[i].w0 != reOpClass)
            continue;
        for (int f = 0; f < 2; ++f)
            for (Qor32u b = 0; b < 0x80; ++b)
                if (reClassTest(program + i, b, ReChar{static_cast<Qor32s>(b), 1}, f ? Qor32u{reOpt_i} : Qor32u{0}))
                    facts.classBits[i][f][b >> 5] |= Qor32u{1} << (b & 31);
        facts.state[i] |= ReNodeFacts::kClassKnown;
    }
}
