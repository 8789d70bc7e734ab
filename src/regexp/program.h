/*
 * program.h - the compiled-pattern object and its program format: the one
 * definition shared by the compiler, the match driver, the matcher and the
 * program dumper.
 *
 * A QorsRegExp is one block of 40052 + 20 * L bytes for a pattern of L
 * bytes: a 32-byte header, an internal area of 40,000 bytes (the size of
 * 1000 group records of 32 bytes and 1000 capture slots of 8 bytes, which
 * a search keeps in its own scratch; the area holds the search plan), then
 * the program area at byte 40032: the nodes, and after the last node the
 * bytes of every literal-string node.
 *
 * Structure is expressed by node counts and signed group serials, never by
 * jumps: a group opener at index p with body length L has its end node at
 * p + L + 1; a bar's w1 names the construct it belongs to (0 = top level).
 *
 * Words that the layout gives as 32-bit pointers (the literal run of a
 * string node, the range list of a script node, the start of a capture
 * slot) hold the address itself on 32-bit builds and, on wider builds, the
 * byte offset from a base that each use names (reStoreRef / reLoadRef):
 * the program area for literal runs, the range-pair table for script
 * lists, the subject start for capture slots. The object never moves: it
 * refers into itself.
 */
#ifndef QORCH_REGEXP_PROGRAM_H
#define QORCH_REGEXP_PROGRAM_H

#include "qorch.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

/* The first word of every compiled pattern: the bytes "rgEx" in memory. */
constexpr Qor32u qorRegExpSignature = 0x78456772u;

/* Option bits of the options string and of the flag words in the program. */
enum : Qor32u {
    reOpt_s = 1,   /* "." also matches a line feed */
    reOpt_m = 2,   /* "^" and "$" also match at line feeds */
    reOpt_i = 4,   /* case-insensitive matching */
    reOpt_x = 8,   /* white space and "#" comments in the pattern are ignored */
    reOpt_g = 16,  /* global search (options string only; read by the search) */
};

/* Opcodes (w0). Operand words not named are not read by the matcher. */
enum ReOpcode : Qor32u {
    reOpChar          = 0x10000000, /* w1 byte 0..255; w3 inversion word as class member, flag word when requiredLiteral;
                                       w2 reMemberDecoded or 0 as class member */
    reOpString        = 0x10000001, /* w2 n >= 2; w4 ref to the n bytes (program area); w3 flag word when requiredLiteral;
                                       w1 reStringMultiUnit or 0; a quantifier after it repeats the whole string, which
                                       the compiler makes one character */
    reOpBackRef       = 0x10000002, /* w1 capture number; w2 0; after reOpCond: the condition "capture w1 has matched" */
    reOpClass         = 0x10000003, /* w1 inversion word (0 "[", -1 "[^"); w2 k member nodes follow */
    reOpCharType      = 0x10000004, /* w1 type letter . d D s S w W; w3 inversion word as class member (w4 1 there: compiler bookkeeping) */
    reOpAssert        = 0x10000005, /* w1 kind ^ $ A G Z z b B, or reAssertLineStart */
    reOpAlt           = 0x10000006, /* w1 signed serial of the owner (0 top level); w2 flag word where the bar stands */
    reOpClassRange    = 0x10000007, /* class member: w1 low, w2 high code points; w3 inversion word */
    reOpLazy          = 0x10000008, /* w1 minimum, w2 maximum (reRepeatInfinite = none) */
    reOpGreedy        = 0x10000009, /* w1 minimum, w2 maximum */
    reOpLookBehind    = 0x1000000A, /* w1 -serial; w2 L body nodes; w3 width in characters of UTF-8 text;
                                       w4 width in units (every item one unit, a string its bytes) */
    reOpNegLookBehind = 0x1000000B, /* as reOpLookBehind */
    reOpLookAhead     = 0x1000000C, /* w1 -serial; w2 L */
    reOpNegLookAhead  = 0x1000000D, /* as reOpLookAhead */
    reOpFlagGroup     = 0x1000000E, /* w1 serial; w2 L; w3 flag word inside the group */
    reOpCond          = 0x1000000F, /* w1 serial; w2 L: condition, yes, at most one bar, no */
    reOpGroup         = 0x10000010, /* w1 serial; w2 L; w3 capture number */
    reOpNoCapture     = 0x10000011, /* w1 serial; w2 L */
    reOpOnceOnly      = 0x10000012, /* w1 -serial; w2 L */
    reOpGroupEnd      = 0x10000013, /* w1 signed serial of the opener; w2 flags to restore; w3 single-repeat mark 1 / -1 / 0 */
    reOpSetFlags      = 0x10000014, /* w1 the new flag word */
    reOpAnyByte       = 0x10000015, /* exactly one code unit ("\C") */
    reOpCodePoint     = 0x10000016, /* w1 code point; w3 inversion word as class member */
    reOpProperty      = 0x10000017, /* w1 category code; w2 negation word */
    reOpRange         = 0x10000018, /* w1 lowest, w2 highest code point; w3 negation word */
    reOpRangeSet      = 0x10000019, /* w2 negation word; w3 number of ranges; w4 ref to the (first, last) pairs */
    reOpExtChar       = 0x1000001A, /* one extended character ("\X") */
    reOpCount_        = 0x1000001B  /* first value that is not an opcode */
};

constexpr Qor32u reOpFirst = reOpChar;
constexpr Qor32u reOpNumOpcodes = reOpCount_ - reOpFirst;
constexpr Qor32s reRepeatInfinite = 0x3FFFFFFF;

/* w1 of the start node (reOpAssert): at the subject start or just after a
 * line feed. The other assertion kinds are the pattern letters. */
constexpr Qor32s reAssertLineStart = 128;
/* The line feed, the unit that "^", "$", "." and the start node look at. */
constexpr Qor32u reLineFeed = 10;

/* w1 of a reOpString whose bytes hold a multi-unit UTF-8 character: under
 * option i and format 1 such a literal folds by code point, through the
 * case-fold partners that "\x{...}" items use; otherwise it is 0. */
constexpr Qor32s reStringMultiUnit = 1;
/* w2 of a reOpChar class member written as a multi-unit UTF-8 sequence of
 * a code point below 256 ("[é]"): it matches that character by its code
 * point, and a single unit of its value by the unit; otherwise it is 0. */
constexpr Qor32s reMemberDecoded = 1;

/* One program node: five 32-bit words. */
struct QorsRegExpNode {
    Qor32u w0;
    Qor32s w1;
    Qor32s w2;
    Qor32s w3;
    Qor32u w4;
};
static_assert(sizeof(QorsRegExpNode) == 20, "a node is five 32-bit words");
static_assert(std::is_trivially_copyable_v<QorsRegExpNode>);

/* Typed access to the words of a node, by what they mean. */
inline Qor32u reOpOf(const QorsRegExpNode& n) { return n.w0; }
inline bool reIsQuantifierOp(Qor32u op) { return op == reOpLazy || op == reOpGreedy; }
inline bool reIsQuantifier(const QorsRegExpNode& n) { return reIsQuantifierOp(n.w0); }
/* Group openers: reOpLookBehind to reOpOnceOnly. */
inline bool reIsOpenerOp(Qor32u op) { return op >= reOpLookBehind && op <= reOpOnceOnly; }
inline bool reIsLookaroundOp(Qor32u op) { return op >= reOpLookBehind && op <= reOpNegLookAhead; }
inline bool reIsLookbehindOp(Qor32u op) { return op == reOpLookBehind || op == reOpNegLookBehind; }
/* Lookarounds and once-only groups carry their serial negated. */
inline bool reIsIsolatedOp(Qor32u op) { return reIsLookaroundOp(op) || op == reOpOnceOnly; }

/* A group opener: the number of body nodes, the index of its end node
 * (opener at index p), and its signed serial (also w1 of its bars and of
 * its end node). */
inline Qor32s reBodyLength(const QorsRegExpNode& opener) { return opener.w2; }
inline Qor32s reEndOf(Qor32s p, const QorsRegExpNode& opener) { return p + opener.w2 + 1; }
inline Qor32s reSerialOf(const QorsRegExpNode& n) { return n.w1; }

/* The flag word that a group end node restores. */
inline Qor32u reGroupEndFlags(const QorsRegExpNode& end) { return static_cast<Qor32u>(end.w2); }

/* A bar of the construct with the given serial (0: the top level), and
 * the flag word in force where a bar stands. */
inline bool reIsBarOf(const QorsRegExpNode& n, Qor32s serial) { return n.w0 == reOpAlt && n.w1 == serial; }
inline Qor32u reBarFlags(const QorsRegExpNode& bar) { return static_cast<Qor32u>(bar.w2); }
/* The new flag word of a reOpSetFlags node. */
inline Qor32u reSetFlagsWord(const QorsRegExpNode& n) { return static_cast<Qor32u>(n.w1); }
/* The kind of a reOpAssert node: a pattern letter or reAssertLineStart. */
inline Qor32s reAssertKind(const QorsRegExpNode& n) { return n.w1; }

/* A quantifier node: minimum and maximum count (reRepeatInfinite = none). */
inline Qor32s reQuantMin(const QorsRegExpNode& q) { return q.w1; }
inline Qor32s reQuantMax(const QorsRegExpNode& q) { return q.w2; }
inline bool reQuantLazy(const QorsRegExpNode& q) { return q.w0 == reOpLazy; }

/* Nodes an item takes: a bracket class with its members, else 1. */
inline Qor32s reItemSpan(const QorsRegExpNode& n) { return n.w0 == reOpClass ? 1 + n.w2 : 1; }

/* The quantifier node at index k of a program of nodeCount nodes, or null
 * when node k is not one (k may lie past the last node). */
inline const QorsRegExpNode* reQuantifierAt(const QorsRegExpNode* program, Qor32s nodeCount, Qor32s k)
{
    return k < nodeCount && reIsQuantifier(program[k]) ? program + k : nullptr;
}

/* The quantifier that repeats the item (or group end node) at index i of a
 * program of nodeCount nodes, or null when it is not repeated. */
inline const QorsRegExpNode* reQuantifierAfter(const QorsRegExpNode* program, Qor32s nodeCount, Qor32s i)
{
    return reQuantifierAt(program, nodeCount, i + reItemSpan(program[i]));
}

/* True when the item (or group end node) at index i may be repeated zero
 * times: a quantifier with minimum 0 follows it. */
inline bool reMayRepeatZero(const QorsRegExpNode* program, Qor32s nodeCount, Qor32s i)
{
    const QorsRegExpNode* q = reQuantifierAfter(program, nodeCount, i);
    return q != nullptr && reQuantMin(*q) == 0;
}

/* The 32-byte header at the start of the object. */
struct ReHeader {
    Qor32u signature;
    Qor32u optionBits;
    Qor32s nodeCount;
    Qor32s groupCount;
    Qor32s requiredLiteral;
    Qor32s matchLimit;
    Qor32s format;
    Qor32u reserved;
};
static_assert(sizeof(ReHeader) == 32);

/* One capture slot: start (a 32-bit reference, base = subject start) and
 * length (-1 while the group has not matched). */
struct ReCaptureSlot {
    Qor32u start;
    Qor32s length;
};
static_assert(sizeof(ReCaptureSlot) == 8);

constexpr Qor32s reMaxGroups = 1000;        /* records and slots */
constexpr Qor32s reMaxSerial = 999;
constexpr size_t reInternalAreaOffset = 32;  /* after the header */
constexpr size_t reProgramOffset = reInternalAreaOffset + (32 + 8) * reMaxGroups;  /* 40032 */
static_assert(reProgramOffset == 40032);

/* Object size for a pattern of patternLen bytes: 40052 + 20 * L, or -1 when
 * it does not fit a positive Qor32s. */
constexpr Qor32s reObjectSize(size_t patternLen)
{
    const uint64_t size = 40052u + 20u * static_cast<uint64_t>(patternLen);
    return size > 0x7FFFFFFFu ? -1 : static_cast<Qor32s>(size);
}

inline ReHeader* reHeader(QorsRegExp* re) { return reinterpret_cast<ReHeader*>(re); }
inline const ReHeader* reHeader(const QorsRegExp* re) { return reinterpret_cast<const ReHeader*>(re); }
inline QorsRegExpNode* reProgram(QorsRegExp* re) { return reinterpret_cast<QorsRegExpNode*>(reinterpret_cast<Qor8u*>(re) + reProgramOffset); }
inline const QorsRegExpNode* reProgram(const QorsRegExp* re) { return reinterpret_cast<const QorsRegExpNode*>(reinterpret_cast<const Qor8u*>(re) + reProgramOffset); }

/* A reference stored in a 32-bit word: the address on 32-bit builds, the
 * byte offset from base on wider ones. */
inline Qor32u reStoreRef(const void* base, const void* p)
{
#if UINTPTR_MAX == 0xFFFFFFFFu
    (void)base;
    return static_cast<Qor32u>(reinterpret_cast<uintptr_t>(p));
#else
    return static_cast<Qor32u>(static_cast<const Qor8u*>(p) - static_cast<const Qor8u*>(base));
#endif
}

inline const Qor8u* reLoadRef(const void* base, Qor32u word)
{
#if UINTPTR_MAX == 0xFFFFFFFFu
    (void)base;
    return reinterpret_cast<const Qor8u*>(static_cast<uintptr_t>(word));
#else
    return static_cast<const Qor8u*>(base) + word;
#endif
}

/* A literal-string node: its length, its bytes (program = node 0), and
 * whether it holds a multi-unit UTF-8 character (reStringMultiUnit). */
inline Qor32s reStringLength(const QorsRegExpNode& n) { return n.w2; }
inline bool reStringIsMultiUnit(const QorsRegExpNode& n) { return n.w1 == reStringMultiUnit; }
inline const Qor8u* reStringBytes(const QorsRegExpNode* program, const QorsRegExpNode& n)
{
    return reLoadRef(program, n.w4);
}

#endif /* QORCH_REGEXP_PROGRAM_H */
