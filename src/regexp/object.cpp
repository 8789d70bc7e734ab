/*
 * object.cpp - the compiled-pattern object's lifecycle: qorsRegExpGetSize,
 * qorsRegExpInit, qorsRegExpInitAlloc, qorsRegExpFree, qorsRegExpSetFormat
 * and qorsRegExpSetMatchLimit.
 *
 * The object is 40052 + 20 * L bytes for a pattern of L bytes (program.h);
 * a pattern whose size does not fit a positive Qor32s is refused with
 * qorStsLength by the size query and by both compile functions, so no
 * block of a wrong size is ever allocated or assumed. A successful
 * compilation sets matchLimit 10000 and format 1; the setters change one
 * field each and check nothing else of the object. The compilation also
 * builds the search plan (search_plan.h).
 */
#include "core/internal.h"
#include "regexp/compiler.h"

#include <cstring>

QORCH_FUNC(QorStatus) qorsRegExpGetSize(const char* pattern, Qor32s* pSize)
{
    if (pattern == nullptr || pSize == nullptr)
        return qorStsNullPtr;
    const Qor32s size = reObjectSize(std::strlen(pattern));
    if (size < 0)
        return qorStsLength;
    *pSize = size;
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpInit(const char* pattern, const char* options, QorsRegExp* pRegExp, Qor32s* pErrOffset)
{
    if (pattern == nullptr || pRegExp == nullptr || pErrOffset == nullptr)
        return qorStsNullPtr;
    return ownRegExpCompile(pattern, options, pRegExp, pErrOffset);
}

QORCH_FUNC(QorStatus) qorsRegExpInitAlloc(const char* pattern, const char* options, QorsRegExp** ppRegExp, Qor32s* pErrOffset)
{
    if (ppRegExp == nullptr || pattern == nullptr)
        return qorStsNullPtr;
    const Qor32s size = reObjectSize(std::strlen(pattern));
    if (size < 0) {
        *ppRegExp = nullptr;
        return qorStsLength;
    }
    QorsRegExp* re = reinterpret_cast<QorsRegExp*>(ownMalloc_8u(size));
    *ppRegExp = re;
    if (re == nullptr)
        return qorStsNullPtr;
    const QorStatus st = ownRegExpCompile(pattern, options, re, pErrOffset);
    if (st != qorStsOk) {
        ownFree(re);
        *ppRegExp = nullptr;
    }
    return st;
}

QORCH_FUNC(QorStatus) qorsRegExpFree(QorsRegExp* pRegExp)
{
    ownFree(pRegExp);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpSetFormat(QorsRegExpFormat format, QorsRegExp* pRegExp)
{
    if (pRegExp == nullptr)
        return qorStsNullPtr;
    if (format != 0 && format != 1)
        return qorStsBadArg;
    ownRegExpStoreFormat(pRegExp, format);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpSetMatchLimit(Qor32s matchLimit, QorsRegExp* pRegExp)
{
    if (pRegExp == nullptr)
        return qorStsNullPtr;
    if (matchLimit < 0)
        return qorStsLength;
    ownRegExpStoreMatchLimit(pRegExp, matchLimit);
    return qorStsOk;
}
