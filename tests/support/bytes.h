/*
 * bytes.h - byte-buffer helpers of the tests: memcpy and memcmp that accept
 * the null data() of an empty vector (which the C functions do not).
 */
#ifndef QORCH_TEST_BYTES_H
#define QORCH_TEST_BYTES_H

#include <cstddef>
#include <cstring>

namespace qortest {

inline void copyBytes(void* d, const void* s, size_t n)
{
    if (n != 0) std::memcpy(d, s, n);
}

inline int compareBytes(const void* a, const void* b, size_t n) { return n == 0 ? 0 : std::memcmp(a, b, n); }

} // namespace qortest

#endif
