/*
 * concat.cpp - concatenation: qorsConcat_8u, qorsConcat_16u (two strings),
 * qorsConcat_8u_D2L, qorsConcat_16u_D2L (a list), qorsConcatC_8u_D2L,
 * qorsConcatC_16u_D2L (a list with one delimiter unit between entries).
 *
 * The list forms check each entry only when they reach it: when entry i is
 * bad, entries 0 to i-1 (and the delimiters between them) are already in
 * dst and nothing of entry i is written. The result length is not
 * reported; the caller sizes dst. The write cursor advances by pointer, so
 * a total above the range of Qor32s is never formed as a number.
 */
#include "edit/width.h"

namespace {

using qoredit::copyUnits;
using qoredit::storeUnit;

template <typename T>
QorStatus concat2(const T* src1, Qor32s len1, const T* src2, Qor32s len2, T* dst)
{
    if (src1 == nullptr || src2 == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len1 < 0 || len2 < 0) return qorStsLength;
    copyUnits(src1, dst, len1);
    copyUnits(src2, dst + len1, len2);
    return qorStsOk;
}

// withDelim selects the delimiter form; delim is ignored otherwise.
template <typename T, bool withDelim>
QorStatus concatList(const T* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, T delim, T* dst)
{
    if (srcList == nullptr || srcLenList == nullptr || dst == nullptr) return qorStsNullPtr;
    if (numSrc < 1) return qorStsSize;
    T* cursor = dst;
    for (Qor32s i = 0; i < numSrc; ++i) {
        const T* s = srcList[i];
        const Qor32s len = srcLenList[i];
        if (s == nullptr) return qorStsNullPtr;
        if (len < 0) return qorStsLength;
        if (withDelim && i > 0) storeUnit(cursor++, delim);
        copyUnits(s, cursor, len);
        cursor += len;
    }
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsConcat_8u(const Qor8u* src1, Qor32s len1, const Qor8u* src2, Qor32s len2, Qor8u* dst)
{
    return concat2(src1, len1, src2, len2, dst);
}

QORCH_FUNC(QorStatus) qorsConcat_16u(const Qor16u* src1, Qor32s len1, const Qor16u* src2, Qor32s len2, Qor16u* dst)
{
    return concat2(src1, len1, src2, len2, dst);
}

QORCH_FUNC(QorStatus) qorsConcat_8u_D2L(const Qor8u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor8u* dst)
{
    return concatList<Qor8u, false>(srcList, srcLenList, numSrc, 0, dst);
}

QORCH_FUNC(QorStatus) qorsConcat_16u_D2L(const Qor16u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor16u* dst)
{
    return concatList<Qor16u, false>(srcList, srcLenList, numSrc, 0, dst);
}

QORCH_FUNC(QorStatus) qorsConcatC_8u_D2L(const Qor8u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor8u delim, Qor8u* dst)
{
    return concatList<Qor8u, true>(srcList, srcLenList, numSrc, delim, dst);
}

QORCH_FUNC(QorStatus) qorsConcatC_16u_D2L(const Qor16u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor16u delim, Qor16u* dst)
{
    return concatList<Qor16u, true>(srcList, srcLenList, numSrc, delim, dst);
}
