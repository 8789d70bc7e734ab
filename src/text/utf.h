/*
 * utf.h - the UTF-8 / UTF-16 conversion kernels and their scalar twins (one
 * code point per step, exactly the conversion rules). Each takes the source
 * count and the destination capacity (both at least 0), and returns the
 * units consumed and written through *consumed and *written.
 */
#ifndef QORCH_TEXT_UTF_H
#define QORCH_TEXT_UTF_H

#include "qorch.h"

void ownConvertUTF_8u16u(const Qor8u* src, Qor32s srcLen, Qor16u* dst, Qor32s dstCap, bool bigEndian,
                         Qor32s* consumed, Qor32s* written);
void ownConvertUTF_8u16u_scalar(const Qor8u* src, Qor32s srcLen, Qor16u* dst, Qor32s dstCap, bool bigEndian,
                                Qor32s* consumed, Qor32s* written);
void ownConvertUTF_16u8u(const Qor16u* src, Qor32s srcLen, Qor8u* dst, Qor32s dstCap, bool bigEndian,
                         Qor32s* consumed, Qor32s* written);
void ownConvertUTF_16u8u_scalar(const Qor16u* src, Qor32s srcLen, Qor8u* dst, Qor32s dstCap, bool bigEndian,
                                Qor32s* consumed, Qor32s* written);

/* The frame of both exported conversions: the four pointers must be
 * non-null; a negative *srcLen or *dstLen counts as 0, so nothing is read or
 * written and both counts come back 0; then the kernel runs and the counts
 * report what it consumed and wrote. */
template <typename S, typename D,
          void (*Kernel)(const S*, Qor32s, D*, Qor32s, bool, Qor32s*, Qor32s*)>
inline QorStatus ownConvertUTF_checked(const S* src, Qor32s* srcLen, D* dst, Qor32s* dstLen, Qor32s bigEndian)
{
    if (src == nullptr || srcLen == nullptr || dst == nullptr || dstLen == nullptr) return qorStsNullPtr;
    const Qor32s n = *srcLen > 0 ? *srcLen : 0;
    const Qor32s cap = *dstLen > 0 ? *dstLen : 0;
    Qor32s consumed = 0, written = 0;
    Kernel(src, n, dst, cap, bigEndian != 0, &consumed, &written);
    *srcLen = consumed;
    *dstLen = written;
    return qorStsOk;
}

#endif
