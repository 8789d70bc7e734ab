/*
 * find_reference.h - test-only substring search: the result rule written as
 * plainly as possible, one byte comparison at a time.
 */
#ifndef QORCH_TEST_FIND_REFERENCE_H
#define QORCH_TEST_FIND_REFERENCE_H

#include "qorch.h"

namespace qorref {

// Smallest / largest p with src[p..p+m-1] == pattern[0..m-1], or -1; an
// empty pattern is never found. Units are read bytewise, so 16-bit strings
// may sit at odd addresses.
Qor32s find8(const Qor8u* src, Qor32s n, const Qor8u* pattern, Qor32s m);
Qor32s findRev8(const Qor8u* src, Qor32s n, const Qor8u* pattern, Qor32s m);
Qor32s find16(const Qor16u* src, Qor32s n, const Qor16u* pattern, Qor32s m);
Qor32s findRev16(const Qor16u* src, Qor32s n, const Qor16u* pattern, Qor32s m);

} // namespace qorref

#endif
