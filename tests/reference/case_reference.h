/*
 * case_reference.h - test-only reference of the 16-bit case mapping, built
 * from the list of mappings written out in case_reference.cpp (not from the
 * data file or the generated table), and of the Latin mappings.
 */
#ifndef QORCH_TEST_CASE_REFERENCE_H
#define QORCH_TEST_CASE_REFERENCE_H

#include "qorch.h"

namespace qorref {

/* Lowercase and uppercase mapping of one 16-bit unit. */
Qor16u lower16(Qor16u u);
Qor16u upper16(Qor16u u);
/* Number of units with a lowercase (uppercase) mapping other than itself
 * plus the titlecase units; 704 and 673. */
int countLowerMapped();
int countUpperMapped();

/* 'A'..'Z' to lowercase, 'a'..'z' to uppercase; everything else unchanged. */
inline Qor32u lowerLatin(Qor32u u) { return (u >= 'A' && u <= 'Z') ? u + 32 : u; }
inline Qor32u upperLatin(Qor32u u) { return (u >= 'a' && u <= 'z') ? u - 32 : u; }

/* Difference of the first pair of lower16-mapped units that differ, or 0. */
Qor32s compareFolded16(const Qor16u* a, const Qor16u* b, Qor32s len);

} // namespace qorref

#endif
