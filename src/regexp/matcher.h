/*
 * matcher.h - the backtracking matcher: runs the program of a compiled
 * pattern at one subject position (matcher.cpp), and the bound on its
 * nesting (the machine stack of the calling thread).
 */
#ifndef QORCH_REGEXP_MATCHER_H
#define QORCH_REGEXP_MATCHER_H

#include "regexp/program.h"

#include <cstdint>

class ReNodeCache;

/* The record of one group (reOpGroup, reOpNoCapture, reOpFlagGroup,
 * reOpCond) during a search, indexed by its serial. */
struct ReGroupRecord {
    Qor32s minLeft;    /* iterations still required */
    Qor32s maxLeft;    /* iterations still allowed */
    Qor32s opener;     /* node index of the opener */
    Qor32u iterStart;  /* where the current iteration began (offset in the subject) */
};

/* The state of one search, owned by the driver and shared by every nested
 * call of the matcher. */
struct ReMatchContext {
    Qor32s pc;          /* index of the node to execute next */
    Qor32s end;         /* where the current (sub-)program ends */
    Qor32u flags;       /* the current flag word */
    Qor32s notEmpty;    /* 1: an empty match at the program end is refused */
    Qor32s slotCount;   /* groupCount of the object */
    Qor32s counter;     /* match-limit counter: one per executed node */
    Qor32s format;      /* 0 bytes, 1 UTF-8 */
    const Qor8u* subject;           /* first unit of the whole subject */
    const QorsRegExpNode* program;  /* node 0 */
    ReCaptureSlot* captures;        /* the search's capture slots (scratch, slotCount of them) */
    ReGroupRecord* groups;          /* the search's group records (scratch, groupLimit of them) */
    Qor32s groupLimit;  /* records in `groups`: one above the highest group serial */
    Qor32s undoWords;   /* words the capture undos of one lookaround or once-only step may take */
    Qor32s nodeCount;   /* end of the whole program */
    Qor32s extra;       /* units past the literal cut that assertions and
                           lookarounds still see (0 inside lookarounds) */
    Qor32s behindEnd;   /* end node of the lookbehind whose body runs, or -1 */
    const Qor8u* behindAt; /* where that lookbehind stands: its body must end there */
    const Qor8u* hit;   /* where the last (sub-)match that succeeded ended */
    Qor32s onceAt;      /* a once-only opener going on with onceMin, onceMax iterations, or -1 */
    Qor32s onceMin;
    Qor32s onceMax;
    uintptr_t stackFloor;  /* the matcher never nests below this address */
    ReNodeCache* cache; /* node facts for the shortcuts; null runs the plain algorithm */
    Qor32s leadItem;    /* (shortcuts) index of a greedy item every attempt begins with, or -1 */
    const Qor8u* leadRunEnd; /* where that item's run of copies stopped in the last attempt
                                (null when it stopped at its maximum) */
};

/* The per-call scratch of a search: every word a search writes lives in
 * it, on the calling thread's stack, never in the compiled object. */
struct ReScratchNeeds {
    Qor32s groupRecords;  /* ReGroupRecord records: highest serial of a group that keeps one, plus 1 */
    Qor32s slots;         /* ReCaptureSlot slots: the pattern's groupCount (1 to 1000) */
    Qor32s undoSlots;     /* most capture slots one lookaround or once-only body can set */
    size_t bytes() const
    {
        return static_cast<size_t>(groupRecords) * sizeof(ReGroupRecord) +
               static_cast<size_t>(slots) * sizeof(ReCaptureSlot);
    }
};

/* The scratch that a search of this program needs (pure: reads the nodes). */
ReScratchNeeds reScratchNeeds(const QorsRegExpNode* program, Qor32s nodeCount, Qor32s groupCount);

/* Runs the program from ctx->pc at pos with remaining units to the end of
 * the (cut) subject. 0 = matched (slot 0 then holds the match), 1 = failed.
 * When the counter runs out or the nesting bound is reached it fails with
 * ctx->counter below 0. */
int reMatchAt(const Qor8u* pos, Qor32s remaining, ReMatchContext* ctx);

/* The lowest address the matcher may nest down to on the calling thread:
 * the thread's stack end plus a reserve of one eighth of the stack (at
 * least 8 KiB, at most 64 KiB). */
uintptr_t reStackFloor();

/* What a search reads of its thread, in one call: the stack floor
 * (reStackFloor) and whether the shortcuts are off (ownRegExpIsPlain). */
struct ReThreadState {
    uintptr_t stackFloor;
    bool plain;
};
const ReThreadState& reThreadState();

/* The shortcuts of the search (first-byte scan, line-start skipping) are
 * on unless this thread has switched them off: the plain algorithm then
 * runs as written, for tests that compare both. */
void ownRegExpSetPlain(bool plain);
bool ownRegExpIsPlain();

#endif /* QORCH_REGEXP_MATCHER_H */
