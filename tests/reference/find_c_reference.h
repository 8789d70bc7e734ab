/*
 * find_c_reference.h - test-only statements of the character-search result
 * rule, written over standard algorithms rather than the library's loops.
 */
#ifndef QORCH_TEST_FIND_C_REFERENCE_H
#define QORCH_TEST_FIND_C_REFERENCE_H

#include "qorch.h"

#include <cstddef>

namespace qorref {

// First (Rev: last) index holding val, or -1.
Qor32s findC(const Qor8u* src, size_t len, Qor8u val);
Qor32s findC(const Qor16u* src, size_t len, Qor16u val);
Qor32s findRevC(const Qor8u* src, size_t len, Qor8u val);
Qor32s findRevC(const Qor16u* src, size_t len, Qor16u val);

// First (Rev: last) index whose unit is one of set[0 .. setLen), or -1.
Qor32s findCAny(const Qor8u* src, size_t len, const Qor8u* set, size_t setLen);
Qor32s findCAny(const Qor16u* src, size_t len, const Qor16u* set, size_t setLen);
Qor32s findRevCAny(const Qor8u* src, size_t len, const Qor8u* set, size_t setLen);
Qor32s findRevCAny(const Qor16u* src, size_t len, const Qor16u* set, size_t setLen);

} // namespace qorref

#endif
