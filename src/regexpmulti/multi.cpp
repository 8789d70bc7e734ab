/*
 * multi.cpp - the pattern set's lifecycle: qorsRegExpMultiGetSize,
 * qorsRegExpMultiInit, qorsRegExpMultiInitAlloc, qorsRegExpMultiAdd,
 * qorsRegExpMultiDelete, qorsRegExpMultiModify, and qorsRegExpMultiFree,
 * which releases a block exactly as qorsRegExpFree does (the Windows DLL
 * exports the two names as one function).
 *
 * A set stores pointers only: it never copies, compiles or releases a
 * pattern. A slot is used exactly when its pattern pointer is not null, and a
 * used slot's identifier is not 0; identifiers need not be unique. Slot
 * lookups take the lowest-numbered match.
 *
 * Capacities of 0 are refused with qorStsSize, and so are negative ones and
 * ones whose block size would not fit a positive Qor32s (remulti::
 * kMaxCapacity), so no size is ever truncated and no block is allocated with
 * a wrong size.
 */
#include "core/internal.h"
#include "regexpmulti/multi_layout.h"

#include <emmintrin.h>

#include <cstdint>

using namespace remulti;

namespace {

// First index i in [0, count) with entries[i] == value, or -1. Four entries
// per vector step once the array is 16-byte aligned; single entries before
// that, and throughout when the array is not 4-byte aligned.
Qor32s findWord(const Qor8u* entries, Qor32s count, Qor32u value)
{
    Qor32s i = 0;
    auto at = [&](Qor32s k) {
        Qor32u v;
        std::memcpy(&v, entries + 4 * static_cast<size_t>(k), 4);
        return v;
    };
    const uintptr_t addr = reinterpret_cast<uintptr_t>(entries);
    if ((addr & 3) == 0) {
        while (i < count && ((addr + 4 * static_cast<uintptr_t>(i)) & 15) != 0) {
            if (at(i) == value) return i;
            ++i;
        }
        const __m128i needle = _mm_set1_epi32(static_cast<int>(value));
        for (; i + 4 <= count; i += 4) {
            // Aligned load of four whole entries, all inside the array.
            const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(entries + 4 * static_cast<size_t>(i)));
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(block, needle)));
            if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
    for (; i < count; ++i) {
        if (at(i) == value) return i;
    }
    return -1;
}

Qor32s findFreeSlot(const QorsRegExpMulti* set)
{
    const Qor32s capacity = header(set)->capacity;
#if UINTPTR_MAX == 0xFFFFFFFFu
    return findWord(patternBytes(set), capacity, 0);
#else
    for (Qor32s i = 0; i < capacity; ++i) {
        if (pattern(set, i) == nullptr) return i;
    }
    return -1;
#endif
}

Qor32s findId(const QorsRegExpMulti* set, Qor32s value)
{
    return findWord(idBytes(set), header(set)->capacity, static_cast<Qor32u>(value));
}

void initBlock(QorsRegExpMulti* set, Qor32s capacity)
{
    Header* h = header(set);
    Qor8u* block = reinterpret_cast<Qor8u*>(set);
    Qor8u* patterns = block + kHeaderBytes;
    Qor8u* ids = patterns + sizeof(QorsRegExp*) * static_cast<size_t>(capacity);
    h->patternsRef = reStoreRef(block, patterns);
    h->idsRef = reStoreRef(block, ids);
    ownZero_8u(patterns, static_cast<Qor32s>(kSlotBytes * static_cast<size_t>(capacity)));
    h->capacity = capacity;
}

} // namespace

QORCH_FUNC(QorStatus) qorsRegExpMultiGetSize(Qor32s capacity, Qor32s* pSize)
{
    if (pSize == nullptr) return qorStsNullPtr;
    const Qor32s size = blockSize(capacity);
    if (size < 0) return qorStsSize;
    *pSize = size;
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpMultiInit(QorsRegExpMulti* pRegExpMulti, Qor32s capacity)
{
    if (pRegExpMulti == nullptr) return qorStsNullPtr;
    if (blockSize(capacity) < 0) return qorStsSize;
    initBlock(pRegExpMulti, capacity);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpMultiInitAlloc(QorsRegExpMulti** ppRegExpMulti, Qor32s capacity)
{
    if (ppRegExpMulti == nullptr) return qorStsNullPtr;
    const Qor32s size = blockSize(capacity);
    if (size < 0) return qorStsSize;
    QorsRegExpMulti* set = reinterpret_cast<QorsRegExpMulti*>(ownMalloc_8u(size));
    *ppRegExpMulti = set;
    if (set == nullptr) return qorStsNullPtr;
    initBlock(set, capacity);
    return qorStsOk;
}

// A pattern set's block is released exactly like a compiled pattern's.
QORCH_FUNC(QorStatus) qorsRegExpMultiFree(QorsRegExpMulti* pRegExpMulti)
{
    return qorsRegExpFree(reinterpret_cast<QorsRegExp*>(pRegExpMulti));
}

QORCH_FUNC(QorStatus) qorsRegExpMultiAdd(const QorsRegExp* pRegExp, Qor32s id, QorsRegExpMulti* pRegExpMulti)
{
    if (pRegExp == nullptr || pRegExpMulti == nullptr) return qorStsNullPtr;
    if (id == 0) return qorStsBadId;
    const Qor32s slot = findFreeSlot(pRegExpMulti);
    if (slot < 0) return qorStsFull;
    setPattern(pRegExpMulti, slot, pRegExp);
    setId(pRegExpMulti, slot, id);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpMultiDelete(Qor32s id, QorsRegExpMulti* pRegExpMulti)
{
    if (pRegExpMulti == nullptr) return qorStsNullPtr;
    if (id == 0) return qorStsBadId;
    const Qor32s slot = findId(pRegExpMulti, id);
    if (slot < 0) return qorStsBadIndex;
    setPattern(pRegExpMulti, slot, nullptr);
    setId(pRegExpMulti, slot, 0);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpMultiModify(const QorsRegExp* pRegExp, Qor32s id, QorsRegExpMulti* pRegExpMulti)
{
    if (pRegExp == nullptr || pRegExpMulti == nullptr) return qorStsNullPtr;
    if (id == 0) return qorStsBadId;
    const Qor32s slot = findId(pRegExpMulti, id);
    if (slot < 0) return qorStsBadIndex;
    setPattern(pRegExpMulti, slot, pRegExp);
    return qorStsOk;
}
