/*
 * find_c.h - the character-search kernels behind qorsFindC_*, qorsFindRevC_*,
 * qorsFindC_Z_*, qorsFindCAny_* and qorsFindRevCAny_*, each with its scalar
 * twin. Every kernel returns the position (in units) of the first or last
 * unit that matches, or -1; it takes a length of 0 or more and makes no
 * checks. No kernel reads outside [src, src + len) or [set, set + setLen).
 */
#ifndef QORCH_SEARCH_FIND_C_H
#define QORCH_SEARCH_FIND_C_H

#include "qorch.h"

/* Smallest i with src[i] == val, or -1. */
Qor32s ownFindC_8u_sse2(const Qor8u* src, Qor32s len, Qor8u val);
Qor32s ownFindC_8u_scalar(const Qor8u* src, Qor32s len, Qor8u val);
Qor32s ownFindC_16u_sse2(const Qor16u* src, Qor32s len, Qor16u val);
Qor32s ownFindC_16u_scalar(const Qor16u* src, Qor32s len, Qor16u val);

/* Largest i with src[i] == val, or -1. */
Qor32s ownFindRevC_8u_sse2(const Qor8u* src, Qor32s len, Qor8u val);
Qor32s ownFindRevC_8u_scalar(const Qor8u* src, Qor32s len, Qor8u val);
Qor32s ownFindRevC_16u_sse2(const Qor16u* src, Qor32s len, Qor16u val);
Qor32s ownFindRevC_16u_scalar(const Qor16u* src, Qor32s len, Qor16u val);

/* Smallest (Rev: largest) i whose unit is one of set[0 .. setLen), or -1;
 * an empty set finds nothing. */
Qor32s ownFindCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen);
Qor32s ownFindCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen);
Qor32s ownFindRevCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen);
Qor32s ownFindRevCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen);
Qor32s ownFindCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen);
Qor32s ownFindCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen);
Qor32s ownFindRevCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen);
Qor32s ownFindRevCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen);

#endif /* QORCH_SEARCH_FIND_C_H */
