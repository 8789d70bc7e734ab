/*
 * width.h - the block copy and move services chosen by unit width, so that
 * the editing functions are written once over Qor8u and Qor16u. Like the
 * services themselves, a count below 1 does nothing; the status is never
 * looked at.
 */
#ifndef QORCH_EDIT_WIDTH_H
#define QORCH_EDIT_WIDTH_H

#include "core/internal.h"

#include <cstring>

namespace qoredit {

// One unit read or written through memcpy: 16-bit strings may start at odd
// addresses, and this is the access that stays defined there (it compiles
// to a single move).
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

inline void copyUnits(const Qor8u* src, Qor8u* dst, Qor32s len) { (void)ownCopy_8u(src, dst, len); }
inline void copyUnits(const Qor16u* src, Qor16u* dst, Qor32s len) { (void)ownCopy_16u(src, dst, len); }
inline void moveUnits(const Qor8u* src, Qor8u* dst, Qor32s len) { (void)ownMove_8u(src, dst, len); }
inline void moveUnits(const Qor16u* src, Qor16u* dst, Qor32s len) { (void)ownMove_16u(src, dst, len); }

} // namespace qoredit

#endif
