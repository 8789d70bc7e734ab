/*
 * unaligned.h - one code unit read or written through memcpy. 16-bit strings
 * may start at odd addresses, and this is the access that stays defined
 * there; it compiles to a single move.
 */
#ifndef QORCH_CORE_UNALIGNED_H
#define QORCH_CORE_UNALIGNED_H

#include <cstring>

namespace qorunit {

template <typename T>
inline T loadUnit(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void storeUnit(T* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace qorunit

#endif
