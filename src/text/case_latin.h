/*
 * case_latin.h - the Latin case-mapping kernels: every unit in [lo, hi]
 * gets diff added (modulo 256 or 65,536), every other unit is copied. The
 * vector kernels accept src == dst (in place); the mapping is idempotent for
 * the two ranges the library uses, which the kernels rely on when they do a
 * unit twice.
 */
#ifndef QORCH_TEXT_CASE_LATIN_H
#define QORCH_TEXT_CASE_LATIN_H

#include "qorch.h"

void ownMapRange_8u(const Qor8u* src, Qor8u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff);
void ownMapRange_16u(const Qor16u* src, Qor16u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff);
void ownMapRange_8u_scalar(const Qor8u* src, Qor8u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff);
void ownMapRange_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len, Qor32u lo, Qor32u hi, Qor32s diff);

#endif
