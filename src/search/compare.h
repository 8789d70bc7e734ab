/*
 * compare.h - the comparison kernels behind qorsCompare*, qorsEqual* and
 * the Latin-folding comparisons, each with its plain scalar twin.
 *
 * A first-difference kernel returns the index of the first pair of units
 * that differ (after folding), or len when there is none. The vector kernels
 * read nothing outside [src, src + len) of either string.
 */
#ifndef QORCH_SEARCH_COMPARE_H
#define QORCH_SEARCH_COMPARE_H

#include "qorch.h"

/* Exact comparison: index of the first differing unit, or len. */
Qor32s ownFirstDiff_8u(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s ownFirstDiff_16u(const Qor16u* a, const Qor16u* b, Qor32s len);
Qor32s ownFirstDiff_8u_scalar(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s ownFirstDiff_16u_scalar(const Qor16u* a, const Qor16u* b, Qor32s len);

/* Latin folding ('A'..'Z' plus 32): index of the first pair whose folded
 * units differ, or len. */
Qor32s ownFirstDiffLatin_8u(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s ownFirstDiffLatin_16u(const Qor16u* a, const Qor16u* b, Qor32s len);
Qor32s ownFirstDiffLatin_8u_scalar(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s ownFirstDiffLatin_16u_scalar(const Qor16u* a, const Qor16u* b, Qor32s len);

/* Equality: 1 when all len units are equal, else 0. */
Qor32s ownEqual_8u(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s ownEqual_16u(const Qor16u* a, const Qor16u* b, Qor32s len);
Qor32s ownEqual_8u_scalar(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s ownEqual_16u_scalar(const Qor16u* a, const Qor16u* b, Qor32s len);

/* Latin folding of one unit. */
inline Qor32s ownFoldLatin(Qor32u u) { return static_cast<Qor32s>((u >= 65 && u <= 90) ? u + 32 : u); }

#endif
