/*
 * multi_layout.h - the pattern-set block, shared by the set's lifecycle
 * (multi.cpp) and its search (multi_find.cpp).
 *
 * The block: capacity (Qor32s), the reference of the pattern array, the
 * reference of the identifier array, then the pattern array (capacity
 * pointers, null = free slot) and the identifier array (capacity Qor32s,
 * 0 in a free slot). On 32-bit builds the references are addresses and the
 * block is 12 + 8 * capacity bytes. Wider builds store the arrays' offsets
 * from the block start instead, and the pattern array holds full-width
 * pointers, so the block is 12 + 12 * capacity bytes; entries are read and
 * written with memcpy because they need not be aligned.
 */
#ifndef QORCH_REGEXPMULTI_LAYOUT_H
#define QORCH_REGEXPMULTI_LAYOUT_H

#include "regexp/program.h"

#include <cstring>

namespace remulti {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kSlotBytes = sizeof(QorsRegExp*) + sizeof(Qor32s);
/* The largest capacity whose block size fits a positive Qor32s:
 * 268,435,454 on 32-bit builds, 178,956,969 on 64-bit ones. */
constexpr Qor32s kMaxCapacity = static_cast<Qor32s>((0x7FFFFFFFu - kHeaderBytes) / kSlotBytes);

struct Header {
    Qor32s capacity;
    Qor32u patternsRef;
    Qor32u idsRef;
};
static_assert(sizeof(Header) == kHeaderBytes);

inline Header* header(QorsRegExpMulti* m) { return reinterpret_cast<Header*>(m); }
inline const Header* header(const QorsRegExpMulti* m) { return reinterpret_cast<const Header*>(m); }

inline Qor8u* patternBytes(const QorsRegExpMulti* m)
{
    return const_cast<Qor8u*>(reLoadRef(m, header(m)->patternsRef));
}
inline Qor8u* idBytes(const QorsRegExpMulti* m)
{
    return const_cast<Qor8u*>(reLoadRef(m, header(m)->idsRef));
}

inline QorsRegExp* pattern(const QorsRegExpMulti* m, Qor32s i)
{
    QorsRegExp* p;
    std::memcpy(&p, patternBytes(m) + sizeof(QorsRegExp*) * static_cast<size_t>(i), sizeof p);
    return p;
}
inline void setPattern(QorsRegExpMulti* m, Qor32s i, const QorsRegExp* p)
{
    std::memcpy(patternBytes(m) + sizeof(QorsRegExp*) * static_cast<size_t>(i), &p, sizeof p);
}
inline Qor32s id(const QorsRegExpMulti* m, Qor32s i)
{
    Qor32s v;
    std::memcpy(&v, idBytes(m) + sizeof(Qor32s) * static_cast<size_t>(i), sizeof v);
    return v;
}
inline void setId(QorsRegExpMulti* m, Qor32s i, Qor32s v)
{
    std::memcpy(idBytes(m) + sizeof(Qor32s) * static_cast<size_t>(i), &v, sizeof v);
}

/* Size of the block for a capacity, or -1 for a capacity below 1 or above
 * kMaxCapacity. */
inline Qor32s blockSize(Qor32s capacity)
{
    if (capacity < 1 || capacity > kMaxCapacity) return -1;
    return static_cast<Qor32s>(kHeaderBytes + kSlotBytes * static_cast<size_t>(capacity));
}

/* Number of used slots (non-null pattern pointers) of the set. */
inline Qor32s usedSlots(const QorsRegExpMulti* m)
{
    const Qor32s capacity = header(m)->capacity;
    Qor32s used = 0;
    for (Qor32s i = 0; i < capacity; ++i) used += pattern(m, i) != nullptr;
    return used;
}

/* Index of the used slot with the given rank (0 = the lowest used slot), or
 * capacity when rank is the number of used slots. */
inline Qor32s slotOfRank(const QorsRegExpMulti* m, Qor32s rank)
{
    const Qor32s capacity = header(m)->capacity;
    for (Qor32s i = 0; i < capacity; ++i) {
        if (pattern(m, i) == nullptr) continue;
        if (rank == 0) return i;
        --rank;
    }
    return capacity;
}

/* The division of `used` slots among `threads` threads: thread t takes the
 * used slots of rank runStart(used, threads, t) up to, but not including,
 * runStart(used, threads, t + 1). The runs follow slot order and their
 * lengths differ by at most one (100 slots over 15 threads: ten runs of 7
 * and five of 6). */
inline Qor32s runStart(Qor32s used, Qor32s threads, Qor32s t)
{
    return static_cast<Qor32s>(static_cast<long long>(used) * t / threads);
}

/* Below this much work (subject length times used slots, in bytes) a search
 * stays on the calling thread: waking the region's threads and joining them
 * again costs more than dividing such a search gains. */
constexpr long long kParallelMinWork = 1LL << 18;

/* Whether a search of a set with `capacity` slots, `used` of them used, on
 * a subject of srcLen units opens the parallel region, given the library's
 * thread count. Sets with no more slots than threads, sets with at most one
 * used slot and small searches run serially. */
inline bool searchesInParallel(Qor32s capacity, Qor32s used, Qor32s threads, Qor32s srcLen)
{
    if (capacity <= threads || used < 2 || threads < 2) return false;
    return static_cast<long long>(srcLen) * used >= kParallelMinWork;
}

/* Searches every used slot in [begin, end) in slot order. */
void searchSlots(const Qor8u* src, Qor32s srcLen, QorsRegExpMultiResult* results, const QorsRegExpMulti* set,
                 Qor32s begin, Qor32s end);

} // namespace remulti

#endif
