/*
 * unicode_reference.h - test-only lookups in the Unicode character table,
 * written the plain way: the ten uniform ranges first, then a linear scan of
 * the character table from its start for the first record whose code point
 * is not below the one sought. Slow (up to 19316 records per call); the
 * library's lookups must give the same answers for every code point.
 */
#ifndef QORCH_TEST_UNICODE_REFERENCE_H
#define QORCH_TEST_UNICODE_REFERENCE_H

#include "qorch.h"

namespace qorref {

Qor32s foldCase(Qor32s cp);
Qor32s category(Qor32s cp);
bool isMark(Qor32s cp);
bool isListed(Qor32s cp);
bool inUniformRange(Qor32s cp);
/* 0 when a property node with code w1 (not negated) matches cp, else -1. */
Qor32s categoryTest(Qor32s cp, Qor32s code);

} // namespace qorref

#endif
