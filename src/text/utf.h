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

#endif
