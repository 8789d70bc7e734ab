/*
 * blocks.h - the block copy, move and zero kernels under the ownCopy_*,
 * ownMove_* and ownZero_8u services, with their scalar twins and the
 * processor cache-size query that chooses streaming stores for large blocks.
 *
 * The kernels take byte counts of at least 1 and valid regions of that size;
 * they make no checks of their own. The `..._sse2` forms take the large-block
 * rule as parameters so that tests reach both the streaming and the cached
 * path on any machine and at small sizes; the plain forms pass the fixed
 * thresholds and ask the processor for its cache size.
 */
#ifndef QORCH_CORE_BLOCKS_H
#define QORCH_CORE_BLOCKS_H

#include "qorch.h"

#include <cstddef>

/* How a kernel decides between cached and streaming (non-temporal) stores.
 * A remainder above largeBlock bytes consults cacheSize: the copy streams when
 * the remainder exceeds half of it, the zero fill when the remainder is at
 * least all of it; a cacheSize of 0 means "no size" and never streams.
 * ownBlockQueryCache stands for "ask the processor" (ownCacheSize).
 *
 * The plain kernels consult the processor only above 4 MiB: the query is an
 * identification instruction, which on a virtual machine traps to the
 * hypervisor (microseconds), so below that size the kernels keep to cached
 * stores, where a block is small enough to sit in the caches anyway. */
struct OwnBlockRule {
    size_t largeBlock;
    size_t cacheSize;
};
constexpr size_t ownBlockQueryCache = ~static_cast<size_t>(0);
constexpr size_t ownCopyLargeBlock = size_t{4} << 20;
constexpr size_t ownZeroLargeBlock = size_t{4} << 20;

/* Forward copy; the regions must not overlap. Returns dst. */
void* ownCopyBlock(const void* src, void* dst, size_t n);
void* ownCopyBlock_sse2(const void* src, void* dst, size_t n, OwnBlockRule rule);
void* ownCopyBlock_scalar(const void* src, void* dst, size_t n);

/* Copy that leaves dst holding src's former bytes even when they overlap. */
void ownMoveBlock(const void* src, void* dst, size_t n);
void ownMoveBlock_sse2(const void* src, void* dst, size_t n);
void ownMoveBlock_scalar(const void* src, void* dst, size_t n);

/* Sets n bytes to 0. Returns dst. */
void* ownZeroBlock(void* dst, size_t n);
void* ownZeroBlock_sse2(void* dst, size_t n, OwnBlockRule rule);
void* ownZeroBlock_scalar(void* dst, size_t n);

/* The size in bytes of the largest cache that the processor's leaf-2
 * descriptors name, or 0 when there is no size (another vendor, no leaf 2,
 * more than one leaf-2 read needed, no known descriptor). ownCacheSize asks
 * the processor on its first call and keeps the answer for the later ones
 * (every thread computes the same value, so a race only repeats the query);
 * ownCacheSizeQuery asks afresh each time. */
size_t ownCacheSize();
size_t ownCacheSizeQuery();
/* The decoding step alone, over the four leaf-2 result registers
 * (eax, ebx, ecx, edx). */
size_t ownCacheSizeFromLeaf2(const Qor32u regs[4]);

#endif /* QORCH_CORE_BLOCKS_H */
