/*
 * edit_kernels.h - the internal kernels of the editing functions, each a
 * vector version (_sse2) beside its scalar twin (_scalar) that states the
 * plain result rule. The exported functions call the vector ones; tests
 * and the fuzzer compare the two.
 *
 * Every kernel accepts any address (16-bit strings at odd addresses too)
 * and reads only the units it is given: a 16-byte load is made only where
 * 16 bytes of the source remain, and a trim set is read unit by unit or in
 * loads that end inside it.
 */
#ifndef QORCH_EDIT_KERNELS_H
#define QORCH_EDIT_KERNELS_H

#include "qorch.h"

/* dst[i] = src[i] == oldVal ? newVal : src[i] for i < len; dst may be src. */
void ownReplaceC_8u_scalar(const Qor8u* src, Qor8u* dst, Qor32s len, Qor8u oldVal, Qor8u newVal);
void ownReplaceC_8u_sse2(const Qor8u* src, Qor8u* dst, Qor32s len, Qor8u oldVal, Qor8u newVal);
void ownReplaceC_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal);
void ownReplaceC_16u_sse2(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal);

/* Trim scans. Skip: the index of the first unit that is not trimmed, or n
 * when every unit is. SkipRev: one past the last unit that is not trimmed,
 * or 0 when every unit is. A unit is trimmed when it equals c (C forms) or
 * any unit of the set (CAny forms; an empty set trims nothing). */
Qor32s ownSkipC_8u_scalar(const Qor8u* src, Qor32s n, Qor8u c);
Qor32s ownSkipC_8u_sse2(const Qor8u* src, Qor32s n, Qor8u c);
Qor32s ownSkipRevC_8u_scalar(const Qor8u* src, Qor32s n, Qor8u c);
Qor32s ownSkipRevC_8u_sse2(const Qor8u* src, Qor32s n, Qor8u c);
Qor32s ownSkipC_16u_scalar(const Qor16u* src, Qor32s n, Qor16u c);
Qor32s ownSkipC_16u_sse2(const Qor16u* src, Qor32s n, Qor16u c);
Qor32s ownSkipRevC_16u_scalar(const Qor16u* src, Qor32s n, Qor16u c);
Qor32s ownSkipRevC_16u_sse2(const Qor16u* src, Qor32s n, Qor16u c);

/* Which ends a set trim scans. */
enum OwnTrimEnds { ownTrimBoth = 0, ownTrimStart = 1, ownTrimEnd = 2 };

/* The untrimmed run of src under a set: *start and *len. A set of up to 16
 * bytes (8 16-bit units) is tested from one register near the ends, and a
 * prepared set is built only for a run of members reaching past 64 bytes
 * from an end; a larger set is prepared once for both scans. */
void ownTrimCAny_8u_scalar(const Qor8u* src, Qor32s n, const Qor8u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len);
void ownTrimCAny_8u_sse2(const Qor8u* src, Qor32s n, const Qor8u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len);
void ownTrimCAny_16u_scalar(const Qor16u* src, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len);
void ownTrimCAny_16u_sse2(const Qor16u* src, Qor32s n, const Qor16u* set, Qor32s setLen, OwnTrimEnds ends, Qor32s* start, Qor32s* len);

#endif /* QORCH_EDIT_KERNELS_H */
