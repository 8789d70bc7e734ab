/*
 * width.h - the block copy and move services chosen by unit width, so that
 * the editing functions are written once over Qor8u and Qor16u. Like the
 * services themselves, a count below 1 does nothing; the status is never
 * looked at.
 */
#ifndef QORCH_EDIT_WIDTH_H
#define QORCH_EDIT_WIDTH_H

#include "core/block_pieces.h"
#include "core/internal.h"
#include "core/unaligned.h"

#include <cstring>

namespace qoredit {

using qorunit::loadUnit;
using qorunit::storeUnit;

// Up to 128 bytes are copied in line as overlapping pieces (a count below 1
// copies nothing there too); longer blocks go to the block copy.
inline void copyUnits(const Qor8u* src, Qor8u* dst, Qor32s len)
{
    if (len <= 128) {
        if (len > 0) ownblock::copyUpTo128(src, dst, static_cast<size_t>(len));
        return;
    }
    (void)ownCopy_8u(src, dst, len);
}
inline void copyUnits(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    if (len <= 64) {
        if (len > 0) {
            ownblock::copyUpTo128(reinterpret_cast<const Qor8u*>(src), reinterpret_cast<Qor8u*>(dst),
                                  2 * static_cast<size_t>(len));
        }
        return;
    }
    (void)ownCopy_16u(src, dst, len);
}
inline void moveUnits(const Qor8u* src, Qor8u* dst, Qor32s len) { (void)ownMove_8u(src, dst, len); }
inline void moveUnits(const Qor16u* src, Qor16u* dst, Qor32s len) { (void)ownMove_16u(src, dst, len); }

} // namespace qoredit

#endif
