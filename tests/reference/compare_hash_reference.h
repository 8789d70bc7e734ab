/*
 * compare_hash_reference.h - test-only references for comparison and the
 * string hashes, written from the result rules and nothing else: a unit
 * loop for the comparisons, and for Hash the XOR of shifted units (not the
 * step form the library uses).
 */
#ifndef QORCH_TEST_COMPARE_HASH_REFERENCE_H
#define QORCH_TEST_COMPARE_HASH_REFERENCE_H

#include "qorch.h"

namespace qorref {

/* Difference of the first differing units (unsigned values), else 0. */
Qor32s compare8(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s compare16(const Qor16u* a, const Qor16u* b, Qor32s len);
/* The same after adding 32 to units 65..90. */
Qor32s compareLatin8(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s compareLatin16(const Qor16u* a, const Qor16u* b, Qor32s len);
/* 1 when all units are equal, else 0. */
Qor32s equal8(const Qor8u* a, const Qor8u* b, Qor32s len);
Qor32s equal16(const Qor16u* a, const Qor16u* b, Qor32s len);

/* Hash: XOR over i of (unit i << (len - 1 - i)), truncated to 32 bits. */
Qor32u hash8(const Qor8u* s, Qor32s len);
Qor32u hash16(const Qor16u* s, Qor32s len);
/* HashMSCS: 5381, then h * 33 ^ u, up to the first zero unit. */
Qor32u hashMSCS8(const Qor8u* s, Qor32s len);
Qor32u hashMSCS16(const Qor16u* s, Qor32s len);
/* HashSJ2: 0, then h * 31 + u. */
Qor32u hashSJ2_8(const Qor8u* s, Qor32s len);
Qor32u hashSJ2_16(const Qor16u* s, Qor32s len);

} // namespace qorref

#endif
