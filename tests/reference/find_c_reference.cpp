/* find_c_reference.cpp - see find_c_reference.h. */
#include "reference/find_c_reference.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace qorref {

namespace {

// The units copied to aligned storage: sources may sit at odd addresses.
template <typename T>
std::vector<T> aligned(const T* p, size_t n)
{
    std::vector<T> v(n);
    // memcpy has no alignment need, so p may be odd. With n at 0 it is skipped, since p or the
    // empty vector's data may be null.
    if (n > 0) std::memcpy(v.data(), p, n * sizeof(T));
    return v;
}

// Also returns -1 for an empty source, where the end equals the start.
template <typename T>
Qor32s first(const T* src, size_t len, T val)
{
    const T* it = std::find(src, src + len, val);
    return it == src + len ? -1 : static_cast<Qor32s>(it - src);
}

template <typename T>
Qor32s last(const T* src, size_t len, T val)
{
    const auto rb = std::make_reverse_iterator(src + len), re = std::make_reverse_iterator(src);
    const auto it = std::find(rb, re, val);
    // The distance to the reverse end is the index plus one. For a match at index 3 of 5 units, re
    // - it is 4, giving 3.
    return it == re ? -1 : static_cast<Qor32s>(re - it) - 1;
}

// One flag per unit value.
template <typename T>
std::vector<bool> memberMap(const T* set, size_t setLen)
{
    // 256 or 65536 flags, so each unit value is a valid index. Repeated set entries set the same
    // flag again, and an empty set leaves all flags false, so the searches find nothing.
    std::vector<bool> members(size_t{1} << (8 * sizeof(T)));
    for (size_t j = 0; j < setLen; ++j) members[set[j]] = true;
    return members;
}

template <typename T>
Qor32s firstAny(const T* src, size_t len, const T* set, size_t setLen)
{
    const std::vector<bool> members = memberMap(set, setLen);
    const T* it = std::find_if(src, src + len, [&](T u) { return members[u]; });
    return it == src + len ? -1 : static_cast<Qor32s>(it - src);
}

template <typename T>
Qor32s lastAny(const T* src, size_t len, const T* set, size_t setLen)
{
    const std::vector<bool> members = memberMap(set, setLen);
    const auto rb = std::make_reverse_iterator(src + len), re = std::make_reverse_iterator(src);
    const auto it = std::find_if(rb, re, [&](T u) { return members[u]; });
    return it == re ? -1 : static_cast<Qor32s>(re - it) - 1;
}

} // namespace

Qor32s findC(const Qor8u* src, size_t len, Qor8u val) { return first(src, len, val); }
// The temporary copy lives until the end of the full expression, so its pointer holds throughout
// the search. The result is an index, which applies equally to the original source.
Qor32s findC(const Qor16u* src, size_t len, Qor16u val) { return first(aligned(src, len).data(), len, val); }
Qor32s findRevC(const Qor8u* src, size_t len, Qor8u val) { return last(src, len, val); }
Qor32s findRevC(const Qor16u* src, size_t len, Qor16u val) { return last(aligned(src, len).data(), len, val); }
Qor32s findCAny(const Qor8u* src, size_t len, const Qor8u* set, size_t setLen) { return firstAny(src, len, set, setLen); }
Qor32s findCAny(const Qor16u* src, size_t len, const Qor16u* set, size_t setLen)
{
    // Both the source and the set are copied, as either may be misaligned.
    return firstAny(aligned(src, len).data(), len, aligned(set, setLen).data(), setLen);
}
Qor32s findRevCAny(const Qor8u* src, size_t len, const Qor8u* set, size_t setLen) { return lastAny(src, len, set, setLen); }
Qor32s findRevCAny(const Qor16u* src, size_t len, const Qor16u* set, size_t setLen)
{
    return lastAny(aligned(src, len).data(), len, aligned(set, setLen).data(), setLen);
}

} // namespace qorref
