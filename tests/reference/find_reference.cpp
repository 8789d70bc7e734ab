/* find_reference.cpp - the plain substring search of find_reference.h. */
#include "reference/find_reference.h"

#include <cstddef>

namespace qorref {
namespace {

bool unitsEqual(const Qor8u* a, const Qor8u* b, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Byte-level search over units of `unit` bytes; candidates step by whole
// units, upwards from 0 for the first occurrence, downwards from n - m for
// the last.
Qor32s search(const Qor8u* src, Qor32s n, const Qor8u* pattern, Qor32s m, size_t unit, bool last)
{
    if (m == 0 || m > n) return -1;
    const size_t bytes = static_cast<size_t>(m) * unit;
    for (Qor32s i = 0; i <= n - m; ++i) {
        const Qor32s p = last ? n - m - i : i;
        if (unitsEqual(src + static_cast<size_t>(p) * unit, pattern, bytes)) return p;
    }
    return -1;
}

const Qor8u* bytesOf(const Qor16u* p) { return reinterpret_cast<const Qor8u*>(p); }

} // namespace

Qor32s find8(const Qor8u* src, Qor32s n, const Qor8u* pattern, Qor32s m) { return search(src, n, pattern, m, 1, false); }
Qor32s findRev8(const Qor8u* src, Qor32s n, const Qor8u* pattern, Qor32s m) { return search(src, n, pattern, m, 1, true); }
Qor32s find16(const Qor16u* src, Qor32s n, const Qor16u* pattern, Qor32s m)
{
    return search(bytesOf(src), n, bytesOf(pattern), m, 2, false);
}
Qor32s findRev16(const Qor16u* src, Qor32s n, const Qor16u* pattern, Qor32s m)
{
    return search(bytesOf(src), n, bytesOf(pattern), m, 2, true);
}

} // namespace qorref
