/*
 * compare_unicode.cpp - qorsCompareIgnoreCase_16u, which folds both strings
 * through the lowercase mapping of ownCaseTable (the mapping of
 * qorsLowercase_16u), one pair at a time with three table reads per unit,
 * stopping at the first pair that differs. The result is the difference of
 * the first pair of folded units that differ, or 0.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "text/case_table.h"
#include "text/case_unicode.h"

Qor32s ownFirstDiffFolded_16u(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    Qor32s i = 0;
    while (i < len && ownLowercaseUnit(ownLoadUnit(a + i)) == ownLowercaseUnit(ownLoadUnit(b + i))) ++i;
    return i;
}

QORCH_FUNC(QorStatus) qorsCompareIgnoreCase_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult)
{
    if (src1 == nullptr || src2 == nullptr || pResult == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    const Qor32s i = ownFirstDiffFolded_16u(src1, src2, len);
    *pResult = i == len ? 0
                        : static_cast<Qor32s>(ownLowercaseUnit(ownLoadUnit(src1 + i))) -
                              static_cast<Qor32s>(ownLowercaseUnit(ownLoadUnit(src2 + i)));
    return qorStsOk;
}
