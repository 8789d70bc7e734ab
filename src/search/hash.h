/*
 * hash.h - the kernels of the six string hashes and their step-by-step
 * scalar twins (one unit per step, exactly as the hashes are defined).
 */
#ifndef QORCH_SEARCH_HASH_H
#define QORCH_SEARCH_HASH_H

#include "qorch.h"

Qor32u ownHash_8u32u(const Qor8u* src, Qor32s len);
Qor32u ownHash_16u32u(const Qor16u* src, Qor32s len);
Qor32u ownHashSJ2_8u32u(const Qor8u* src, Qor32s len);
Qor32u ownHashSJ2_16u32u(const Qor16u* src, Qor32s len);
Qor32u ownHashMSCS_8u32u(const Qor8u* src, Qor32s len);
Qor32u ownHashMSCS_16u32u(const Qor16u* src, Qor32s len);

Qor32u ownHash_8u32u_scalar(const Qor8u* src, Qor32s len);
Qor32u ownHash_16u32u_scalar(const Qor16u* src, Qor32s len);
Qor32u ownHashSJ2_8u32u_scalar(const Qor8u* src, Qor32s len);
Qor32u ownHashSJ2_16u32u_scalar(const Qor16u* src, Qor32s len);
Qor32u ownHashMSCS_8u32u_scalar(const Qor8u* src, Qor32s len);
Qor32u ownHashMSCS_16u32u_scalar(const Qor16u* src, Qor32s len);

#endif
