/*
 * case_unicode.h - the 16-bit case-mapping kernels over ownCaseTable and
 * their scalar twins (one table lookup per unit). src == dst is allowed.
 */
#ifndef QORCH_TEXT_CASE_UNICODE_H
#define QORCH_TEXT_CASE_UNICODE_H

#include "qorch.h"

void ownLowercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
void ownUppercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
void ownLowercase_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len);
void ownUppercase_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len);

/* Full 16-bit folding through the lowercase mapping of ownCaseTable (a
 * unit loop): index of the first pair whose mapped units differ, or len. */
Qor32s ownFirstDiffFolded_16u(const Qor16u* a, const Qor16u* b, Qor32s len);

#endif
