/*
 * units.h - reading and writing one code unit at any address. Callers may
 * pass 16-bit strings at odd addresses, so the scalar paths of the text,
 * comparison and hash kernels go through these instead of plain
 * dereferences (they compile to single moves).
 */
#ifndef QORCH_TEXT_UNITS_H
#define QORCH_TEXT_UNITS_H

#include "qorch.h"
#include "core/unaligned.h"

inline Qor32u ownLoadUnit(const Qor8u* p) { return *p; }
inline Qor32u ownLoadUnit(const Qor16u* p) { return qorunit::loadUnit(p); }

inline void ownStoreUnit(Qor8u* p, Qor32u v) { *p = static_cast<Qor8u>(v); }
inline void ownStoreUnit(Qor16u* p, Qor32u v) { qorunit::storeUnit(p, static_cast<Qor16u>(v)); }

#endif
