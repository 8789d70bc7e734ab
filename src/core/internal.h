/*
 * internal.h - services shared by every part of the library and never
 * exported: allocation over the core library, and the block copy, move and
 * zero services. Their callers pass lengths that may be 0 and rely on a
 * zero length doing nothing; none of them looks at the status.
 */
#ifndef QORCH_INTERNAL_H
#define QORCH_INTERNAL_H

#include "qorch.h"

#include <cstddef>

/* Exported entry points are defined with this: C linkage, the library's
 * calling convention and default visibility. */
#define QORCH_FUNC(type) extern "C" QORCH_API type QOR_STDCALL

/* A block from the core library; null for len < 1 (without calling it). */
Qor8u* ownMalloc_8u(Qor32s len);
/* Gives p back to the core library; null releases nothing. */
void ownFree(void* p);

/* Forward copy of len units; the regions must not overlap.
 * qorStsNullPtr for a null pointer, qorStsSize for len < 1. */
QorStatus ownCopy_8u(const Qor8u* src, Qor8u* dst, Qor32s len);
QorStatus ownCopy_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
/* Copy that is correct for overlapping regions in either direction. */
QorStatus ownMove_8u(const Qor8u* src, Qor8u* dst, Qor32s len);
QorStatus ownMove_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
/* Sets len bytes to zero. */
QorStatus ownZero_8u(Qor8u* dst, Qor32s len);

#endif /* QORCH_INTERNAL_H */
