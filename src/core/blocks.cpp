/*
 * blocks.cpp - the copy, move and zero services over plain library calls.
 * The vector kernels replace these bodies; the service checks stay.
 */
#include "internal.h"

#include <cstring>

// Each service tests its pointers before its length, so a null pointer with a zero length reports
// qorStsNullPtr, and memory is touched only after both tests pass.
QorStatus ownCopy_8u(const Qor8u* src, Qor8u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    std::memcpy(dst, src, static_cast<size_t>(len));
    return qorStsOk;
}

QorStatus ownCopy_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    // Widening before doubling keeps the byte count from overflowing Qor32s: 0x40000000 units give
    // 2147483648 bytes.
    std::memcpy(dst, src, 2 * static_cast<size_t>(len));
    return qorStsOk;
}

QorStatus ownMove_8u(const Qor8u* src, Qor8u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    // Overlapping regions are allowed here, which memcpy would leave undefined.
    std::memmove(dst, src, static_cast<size_t>(len));
    return qorStsOk;
}

QorStatus ownMove_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 1) return qorStsSize;
    std::memmove(dst, src, 2 * static_cast<size_t>(len));
    return qorStsOk;
}

QorStatus ownZero_8u(Qor8u* dst, Qor32s len)
{
    if (dst == nullptr) return qorStsNullPtr;
    // A negative len has to stop here, because the cast below would turn -1 into the largest
    // size_t.
    if (len < 1) return qorStsSize;
    std::memset(dst, 0, static_cast<size_t>(len));
    return qorStsOk;
}
