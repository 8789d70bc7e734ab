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

#endif
