/*
 * node_cache.h - facts about single program nodes that the shortcuts of the
 * matcher look up: the units the node must consume first, and the result
 * of a bracket class on every ASCII unit (node_cache.cpp).
 *
 * The facts are computed once, with the search plan, for the first kNodes
 * nodes; ReNodeCache is the read-only view the matcher gets.
 */
#ifndef QORCH_REGEXP_NODE_CACHE_H
#define QORCH_REGEXP_NODE_CACHE_H

#include "regexp/program.h"
#include "regexp/unit_scan.h"

/* Plain data: no pointers, 4-byte alignment. */
struct ReNodeFacts {
    static constexpr Qor32s kNodes = 256;
    enum : Qor8u { kStartUsable = 1, kClassKnown = 2 };
    Qor32s nodes;               /* facts are kept for nodes below this */
    Qor8u state[kNodes];
    ReUnitSet start[kNodes];    /* (kStartUsable) units the node must consume first */
    Qor32u classBits[kNodes][2][4];  /* (kClassKnown) the class on ASCII units, without and with reOpt_i */
};

class ReFirstUnits;

/* Fills facts for the program that fu analyses (a pure function of it). */
void reBuildNodeFacts(const QorsRegExpNode* program, Qor32s nodeCount, const ReFirstUnits& fu, ReNodeFacts& facts);

class ReNodeCache {
public:
    explicit ReNodeCache(const ReNodeFacts* facts) : f_(facts) {}
    /* False when the node at i must consume a first unit that the text at
     * P (remaining R) does not begin with, so running it there fails. */
    bool canStart(Qor32s i, const Qor8u* P, Qor32s R) const
    {
        if (i < 0 || i >= f_->nodes || !(f_->state[i] & ReNodeFacts::kStartUsable))
            return true;
        return R > 0 && f_->start[i].has(*P);
    }
    /* The class at node i on the ASCII unit u (exactly as the class test);
     * -1 when the node has no such fact. */
    int classAscii(Qor32s i, Qor32u u, Qor32u flags) const
    {
        if (i < 0 || i >= f_->nodes || !(f_->state[i] & ReNodeFacts::kClassKnown))
            return -1;
        const int f = (flags & reOpt_i) ? 1 : 0;
        return static_cast<int>((f_->classBits[i][f][(u >> 5) & 3] >> (u & 31)) & 1);
    }

    /* The class at node i on ASCII units as four words of bits (unit u is
     * bit u & 31 of word u >> 5), exactly as the class test; null when the
     * node has no such fact. */
    const Qor32u* classAsciiBits(Qor32s i, Qor32u flags) const
    {
        if (i < 0 || i >= f_->nodes || !(f_->state[i] & ReNodeFacts::kClassKnown))
            return nullptr;
        return f_->classBits[i][(flags & reOpt_i) ? 1 : 0];
    }

private:
    const ReNodeFacts* f_;
};

#endif /* QORCH_REGEXP_NODE_CACHE_H */
