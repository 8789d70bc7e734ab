/*
 * unicode_props.cpp - property names after "\p" and "\P", and the lookups in
 * the Unicode character table. (Placeholder until the generated tables
 * land: every property is refused and every code point is unassigned.)
 */
#include "regexp/unicode.h"

const Qor32u reScriptRangePairs[2] = {0, 0};

Qor32s reFoldCase(Qor32s cp) { return cp; }
Qor32s reCategory(Qor32s) { return reCategoryUnassigned; }
bool reIsMark(Qor32s) { return false; }
bool reIsListed(Qor32s) { return false; }
bool reInUniformRange(Qor32s) { return false; }
Qor32s reCategoryTest(Qor32s, Qor32s code) { return code == reCategoryUnassigned ? 0 : -1; }

Qor32s ownRegExpProperty(const char** pCursor, QorsRegExpNode*, Qor32s*, Qor32s)
{
    ++*pCursor;
    return -1;
}

Qor32s ownRegExpScript(const char**, QorsRegExpNode*, Qor32s*, Qor32s)
{
    return -1;
}
