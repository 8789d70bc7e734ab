/*
 * unaligned.h - one code unit read or written through memcpy. 16-bit strings
 * may start at odd addresses, and this is the access that stays defined
 * there; it compiles to a single move. Every scalar path of the library
 * reads and writes units through these.
 *
 * ownLoadUnit and ownStoreUnit are the same access for code that works on
 * units as Qor32u values (the text kernels, the comparisons and hashes).
 */
#ifndef QORCH_CORE_UNALIGNED_H
#define QORCH_CORE_UNALIGNED_H

#include "qorch.h"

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

inline Qor32u ownLoadUnit(const Qor8u* p) { return *p; }
inline Qor32u ownLoadUnit(const Qor16u* p) { return qorunit::loadUnit(p); }

inline void ownStoreUnit(Qor8u* p, Qor32u v) { *p = static_cast<Qor8u>(v); }
inline void ownStoreUnit(Qor16u* p, Qor32u v) { qorunit::storeUnit(p, static_cast<Qor16u>(v)); }

#endif
