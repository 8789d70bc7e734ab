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
#include "regexp/program.h"

#include <string>

namespace qorref {

Qor32s foldCase(Qor32s cp);
Qor32s category(Qor32s cp);
bool isMark(Qor32s cp);
bool isListed(Qor32s cp);
bool inUniformRange(Qor32s cp);
/* 0 when a property node with code w1 (not negated) matches cp, else -1. */
Qor32s categoryTest(Qor32s cp, Qor32s code);

/* The property after "\p" or "\P" read the plain way from text, which starts
 * at the "p" or "P" (the pattern's end is the end of the string): 0 with the
 * node and the offset just after the property, or -1 with the offset of the
 * failure. */
Qor32s property(const std::string& text, QorsRegExpNode* node, size_t* offset);

} // namespace qorref

#endif
