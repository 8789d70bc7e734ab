/*
 * unicode_reference.cpp - the plain linear-scan character-table lookups
 * (see unicode_reference.h). Code points are compared as 64-bit values so
 * that a negative argument is below every record and every range.
 */
#include "reference/unicode_reference.h"

#include "regexp/unicode_tables.h"

#include <cstdint>

namespace qorref {
namespace {

const ReUniformRange* rangeOf(Qor32s cp)
{
    const int64_t c = cp;
    for (const ReUniformRange& r : reUniformRanges) {
        if (c >= static_cast<int64_t>(r.first) && c <= static_cast<int64_t>(r.last))
            return &r;
    }
    return nullptr;
}

const ReCharRecord* recordOf(Qor32s cp)
{
    const int64_t c = cp;
    for (const ReCharRecord& r : reCharTable) {
        if (static_cast<int64_t>(r.codePoint) >= c)
            return static_cast<int64_t>(r.codePoint) == c ? &r : nullptr;
    }
    return nullptr;
}

} // namespace

bool inUniformRange(Qor32s cp) { return rangeOf(cp) != nullptr; }

bool isListed(Qor32s cp) { return !rangeOf(cp) && recordOf(cp); }

Qor32s foldCase(Qor32s cp)
{
    if (rangeOf(cp))
        return cp;
    const ReCharRecord* r = recordOf(cp);
    if (r && r->lower != 0)
        return static_cast<Qor32s>(r->lower);
    return cp;
}

Qor32s category(Qor32s cp)
{
    if (const ReUniformRange* range = rangeOf(cp))
        return range->category;
    if (const ReCharRecord* r = recordOf(cp))
        return r->category;
    return 0x2010;
}

bool isMark(Qor32s cp)
{
    if (rangeOf(cp))
        return false;
    const ReCharRecord* r = recordOf(cp);
    return r && (r->category & ~0x7F) == 0x100;
}

Qor32s categoryTest(Qor32s cp, Qor32s code)
{
    if (const ReUniformRange* range = rangeOf(cp))
        return (range->category & code) == code ? 0 : -1;
    if (const ReCharRecord* r = recordOf(cp)) {
        const Qor32s g = r->category;
        const bool sameMajor = (g & ~0x7F) == (code & ~0x7F);
        const bool minorOk = (code & 0x7F) == 0 || (g & code & 0x7F) != 0;
        return sameMajor && minorOk ? 0 : -1;
    }
    return code == 0x2010 ? 0 : -1;
}

} // namespace qorref
