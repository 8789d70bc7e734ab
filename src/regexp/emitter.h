/*
 * emitter.h - program emission for the pattern compiler: the parser reads
 * syntax and calls these functions, which own the node layout, the pending
 * literal run, the on-the-fly rewrites (merged class-escape repeats, folded
 * quantifiers, removed groups, dropped lookarounds, reduced classes) and the
 * required-literal candidate.
 *
 * Invariants kept by every function here:
 * - nodes are only written at indexes below `capacity` (the L + 1 nodes of
 *   the program area); an append that would pass it writes nothing and sets
 *   `overflow`, which the parser turns into a failed compilation;
 * - while compiling, w4 of a reOpString holds the offset of its first byte
 *   in the pattern; reEmitFinish copies the bytes behind the last node and
 *   stores the reference there;
 * - an opener's w1 holds the depth of its group until the group is closed,
 *   and its w2 the serial; closing stores the signed serial and body length.
 */
#ifndef QORCH_REGEXP_EMITTER_H
#define QORCH_REGEXP_EMITTER_H

#include "regexp/program.h"

/* w4 of a reOpCharType that is a member of a bracket class: such a member is
 * never merged with a following class escape. */
constexpr Qor32u reClassMemberMark = 1;

struct ReEmitter {
    QorsRegExpNode* prog;     /* program area of the object */
    const char* pattern;      /* the pattern text (literal runs refer into it) */
    Qor32s capacity;          /* nodes that fit the program area */
    Qor32s next;              /* index of the next free node */
    Qor32s candidate;         /* required-literal candidate; -2 = never again */
    Qor32s depth;             /* groups open at the cursor */
    Qor32u flags;             /* flags in force at the cursor */
    Qor32s runStart;          /* pending literal run: offset in the pattern */
    Qor32s runLen;            /*   and its length (0 = none) */
    bool overflow;            /* an append found no room */
};

/* What reEmitClose did with the group. */
enum ReCloseResult { reCloseKept, reCloseRemoved, reCloseBad };
/* What reEmitClassClose found. */
enum ReClassResult { reClassOk, reClassEmpty, reClassOnlyCaret };

/* The UTF-8 sequence at s (a byte of 128 or more; avail bytes readable):
 * its code point and length, or the byte alone with length 1 when it is
 * not a well-formed, shortest form of 2 to 6 bytes. */
Qor32s reDecodeUtf8Text(const char* s, Qor32s avail, Qor32s* pLen);

void reEmitInit(ReEmitter* e, QorsRegExpNode* prog, const char* pattern, Qor32s capacity, Qor32u flags);

/* Appends a node with the given words (the rest cleared); its index, or -1
 * when there is no room. */
Qor32s reEmitNode(ReEmitter* e, Qor32u op, Qor32s w1 = 0, Qor32s w2 = 0, Qor32s w3 = 0);
/* Appends a copy of node; its index, or -1 when there is no room. */
Qor32s reEmitAppend(ReEmitter* e, const QorsRegExpNode& node);
/* True when one more node fits (sets overflow when not). */
bool reEmitRoom(ReEmitter* e);
/* The property after "\p" (negated 0) or "\P" (negated -1), *pCursor at
 * the "p" or "P": appends its node and leaves *pCursor after it. False,
 * with *pCursor at the offset to report, for a bad property. */
bool reEmitProperty(ReEmitter* e, const char** pCursor, Qor32s negated);

/* Adds the pattern byte at offset to the pending run (runs are contiguous). */
void reEmitRunByte(ReEmitter* e, Qor32s offset);
/* Starts and flushes a run of len pattern bytes at offset ("\Q...\E"). */
void reEmitQuotedRun(ReEmitter* e, Qor32s offset, Qor32s len);
/* Turns the pending run into a reOpChar or reOpString node. */
void reEmitFlush(ReEmitter* e);
/* A character written as an escape: a one-byte run of its own. */
void reEmitEscapedChar(ReEmitter* e, Qor32s value);
/* What follows an item in the pattern: no quantifier, a greedy one or a
 * lazy one. */
enum ReNextQuantifier { reNextNone, reNextGreedy, reNextLazy };
/* ".", "\d" ... "\W" outside classes, merged with a repeat of the same one
 * when the merge keeps the meaning (never across a lazy quantifier). */
void reEmitCharType(ReEmitter* e, Qor32s letter, ReNextQuantifier next);
/* A quantifier; afterQuantifierChar: the pattern character before it is
 * "}", "?", "+" or "*". False when there is nothing it may repeat, or when
 * it follows a quantifier of the other kind (greedy, lazy) that it cannot
 * be folded into. A literal before it gives up its last character: one
 * byte, or a whole multi-unit UTF-8 character as a string of its own. */
bool reEmitQuantifier(ReEmitter* e, Qor32s min, Qor32s max, bool lazy, bool afterQuantifierChar);
/* A bar of the innermost open group (or of the top level). */
void reEmitAlt(ReEmitter* e);
/* The opener of a group at the current depth (already increased). */
void reEmitOpen(ReEmitter* e, Qor32u op, Qor32s serial, Qor32s w3 = 0);
/* The ")" of the group at the current depth: restoredFlags are the flags
 * after it; nextIsQuantifier: the character after ")" starts a quantifier. */
ReCloseResult reEmitClose(ReEmitter* e, Qor32u restoredFlags, bool nextIsQuantifier);

/* Bracket classes: the header, members, and the closing "]". */
Qor32s reEmitClassOpen(ReEmitter* e, bool negated);
/* A single-character member: a reOpCodePoint when codePoint (a decoded
 * UTF-8 sequence of 256 or more, or "\x{...}"), else a reOpChar, marked
 * reMemberDecoded when decoded (a UTF-8 sequence below 256). */
Qor32s reEmitClassChar(ReEmitter* e, Qor32s value, bool codePoint, bool decoded = false);
/* Turns the member at index into the range first..last. */
void reEmitClassRange(ReEmitter* e, Qor32s index, Qor32s first, Qor32s last);
void reEmitClassType(ReEmitter* e, Qor32s letter);
/* The POSIX class name at s when it is directly followed by delim and "]":
 * its index, with *pLen its length; -1 otherwise. */
int rePosixName(const char* s, char delim, Qor32s* pLen);
/* A POSIX class by its index, negated or not. */
void reEmitPosix(ReEmitter* e, int nameIndex, bool negated);
ReClassResult reEmitClassClose(ReEmitter* e, Qor32s header);

/* Finishing: copies the literal bytes after the last node (the program
 * area has programBytes) and gives the required literal (the index of a
 * literal node, or -1). False when the bytes would not fit (never for a
 * sound count). The header is the compiler's to write. */
bool reEmitFinish(ReEmitter* e, size_t programBytes, Qor32s* pRequired);

/* What a lookbehind width counts: characters of UTF-8 text, or units. */
enum ReWidthUnit { reWidthChars, reWidthUnits };
/* Fixed width of the bodyLength nodes after openerNode, or -1 when the
 * body has none (fixed_width.cpp). runText: the text that the w4 of the
 * string nodes still refers to (the pattern, while compiling). Recurses
 * once per nested group: at most 999 levels. */
Qor32s ownRegExpFixedWidth(const QorsRegExpNode* openerNode, Qor32s bodyLength, const char* runText,
                           ReWidthUnit unit = reWidthChars);


#endif /* QORCH_REGEXP_EMITTER_H */
