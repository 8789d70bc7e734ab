/*
 * find.h - the substring-search kernels behind qorsFind_8u, qorsFind_16u,
 * qorsFindRev_8u and qorsFindRev_16u, visible to tests, benchmarks and
 * fuzzers through the static library.
 *
 * Every kernel follows one result rule: with n source units and m pattern
 * units, the result is -1 when m is 0 or m > n; otherwise it is the smallest
 * (Find) or largest (FindRev) p in 0..n-m at which source units p..p+m-1
 * equal the pattern, or -1 when there is none. Kernels make no argument
 * checks: pointers are valid for their lengths, lengths are not negative.
 * No kernel reads outside [src, src + n) or [pattern, pattern + m), and none
 * needs any alignment of either (16-bit strings may sit at odd addresses).
 */
#ifndef QORCH_SEARCH_FIND_H
#define QORCH_SEARCH_FIND_H

#include "qorch.h"

/* Sources shorter than this go to the short-source 8-bit forward kernel,
 * longer ones to the long-source kernel; both give the same result. */
constexpr Qor32s kFindLongSource_8u = 144;

/* Plain scalar twins: the result rule one candidate at a time (its first
 * unit, then the rest with integer compares). Tests, fuzzers and
 * benchmarks run them beside the vector kernels. */
Qor32s ownFind_8u_scalar(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen);
Qor32s ownFind_16u_scalar(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen);
Qor32s ownFindRev_8u_scalar(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen);
Qor32s ownFindRev_16u_scalar(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen);

/* Vector kernels (vectors of the build's width). The two 8-bit forward kernels take any source
 * length; ownFind_8u_sse2 picks one of them at kFindLongSource_8u. */
Qor32s ownFindShort_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen);
Qor32s ownFindLong_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen);
Qor32s ownFind_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen);
Qor32s ownFind_16u_sse2(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen);
Qor32s ownFindRev_8u_sse2(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen);
Qor32s ownFindRev_16u_sse2(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen);

#endif /* QORCH_SEARCH_FIND_H */
