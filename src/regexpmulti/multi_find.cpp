/*
 * multi_find.cpp - qorsRegExpMultiFind_8u: one subject searched with every
 * pattern of a set, and the OpenMP region that divides the slots among
 * threads.
 *
 * Sets of at most ownGetNumThreads() slots, sets with one used slot and
 * small searches (subject length times used slots below kParallelMinWork)
 * are searched one slot after another on the calling thread. Larger ones
 * open one parallel region asking for that many threads (no more than there
 * are used slots); each thread of the region takes one contiguous run of the
 * used slots, the runs differing in length by at most one, and searches it
 * in slot order. A record is written only by the thread that owns its slot,
 * so the results are the same whatever the thread count; only the order in
 * time differs. A failed single search is kept in its record and never
 * stops the others.
 */
#include "core/internal.h"
#include "core/qorcore/qorcore.h"
#include "regexpmulti/multi_layout.h"

#if defined(_OPENMP)
#include <omp.h>
#endif
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace remulti {

void searchSlots(const Qor8u* src, Qor32s srcLen, QorsRegExpMultiResult* results, const QorsRegExpMulti* set,
                 Qor32s begin, Qor32s end)
{
    for (Qor32s i = begin; i < end; ++i) {
        QorsRegExp* re = pattern(set, i);
        if (re == nullptr) continue;
        QorsRegExpMultiResult& r = results[i];
        r.status = 0;
        r.id = 0;
        r.searched = 0;
        r.status = qorsRegExpFind_8u(src, srcLen, re, r.matches, &r.numMatches);
        r.id = id(set, i);
        r.searched = 1;
    }
}

} // namespace remulti

using namespace remulti;

QORCH_FUNC(QorStatus) qorsRegExpMultiFind_8u(const Qor8u* src, Qor32s srcLen, QorsRegExpMultiResult* results,
                                              const QorsRegExpMulti* pRegExpMulti)
{
    if (src == nullptr || pRegExpMulti == nullptr || results == nullptr) return qorStsNullPtr;
    if (srcLen <= 0) return qorStsSize;

    const Qor32s capacity = header(pRegExpMulti)->capacity;
    const Qor32s threads = ownGetNumThreads();
    const Qor32s used = usedSlots(pRegExpMulti);
    if (!searchesInParallel(capacity, used, threads, srcLen)) {
        searchSlots(src, srcLen, results, pRegExpMulti, 0, capacity);
        return qorStsOk;
    }
#if defined(_OPENMP)
#if defined(_WIN32)
    // The OpenMP runtime inside the DLL keeps its worker threads after the
    // region, waiting in its own code; from the first parallel search on the
    // DLL stays loaded until the process ends, so that unloading it cannot
    // take that code away from under them.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&remulti::searchSlots), &self);
#endif
    const Qor32s asked = threads < used ? threads : used;
#pragma omp parallel num_threads(asked) default(none) shared(src, srcLen, results, pRegExpMulti, used)
    {
        // Every thread of the region sees the same team size, so each one
        // works out its own run; nothing is shared but what is only read.
        const Qor32s team = omp_get_num_threads();
        const Qor32s t = omp_get_thread_num();
        const Qor32s begin = slotOfRank(pRegExpMulti, runStart(used, team, t));
        const Qor32s end = slotOfRank(pRegExpMulti, runStart(used, team, t + 1));
        searchSlots(src, srcLen, results, pRegExpMulti, begin, end);
    }
#else
    searchSlots(src, srcLen, results, pRegExpMulti, 0, capacity);
#endif
    return qorStsOk;
}
