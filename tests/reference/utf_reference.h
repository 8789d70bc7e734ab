/*
 * utf_reference.h - test-only UTF-8 / UTF-16 codec written from the
 * conversion rules, one code point at a time, with the library's choices:
 * values above U+10FFFF are invalid sequences, negative counts count as 0.
 * Units are produced as plain numbers; byte order is applied by the caller.
 */
#ifndef QORCH_TEST_UTF_REFERENCE_H
#define QORCH_TEST_UTF_REFERENCE_H

#include "qorch.h"

#include <vector>

namespace qorref {

struct Converted {
    Qor32s consumed = 0;
    Qor32s written = 0;
};

/* UTF-8 to UTF-16 units (native values) with capacity cap. */
Converted utf8To16(const Qor8u* src, Qor32s n, std::vector<Qor16u>& out, Qor32s cap);
/* UTF-16 units (native values) to UTF-8 with capacity cap. */
Converted utf16To8(const Qor16u* src, Qor32s n, std::vector<Qor8u>& out, Qor32s cap);

inline Qor16u byteSwap(Qor16u u) { return static_cast<Qor16u>((u << 8) | (u >> 8)); }

} // namespace qorref

#endif
