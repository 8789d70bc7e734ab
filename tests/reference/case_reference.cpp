/* case_reference.cpp - see case_reference.h. */
#include "reference/case_reference.h"

#include <vector>

namespace qorref {

namespace {

// Answers 16-bit case questions from a written-out list of ranges. On first use, maps() expands
// the rows of kEntries into two full tables, one per direction, and the lookup, counting and
// comparison functions all read those tables. The kind of a row decides which directions it fills,
// and -1 marks a unit without a mapping, which the lookups return unchanged.
enum Kind { Pair, LowerOnly, UpperOnly, Title };

// Covers the units first, first + step and so on up to and including last. A step of 2 suits
// ranges where capitals and lowercase alternate: 0x0139 to 0x0147 with diff 1 maps 0x0139 to
// 0x013A, then 0x013B to 0x013C.
struct Entry {
    Kind kind;
    Qor32u first, last, step;
    int diff; // mapped unit minus source unit (for a pair: lowercase minus capital)
};

// The mappings of the library's case table, one row per range.
const Entry kEntries[] = {
    {Pair, 0x0041, 0x005A, 1, 32},
    {Pair, 0x00C0, 0x00D6, 1, 32},
    {Pair, 0x00D8, 0x00DE, 1, 32},
    {Pair, 0x0100, 0x012E, 2, 1},
    {Pair, 0x0132, 0x0136, 2, 1},
    {Pair, 0x0139, 0x0147, 2, 1},
    {Pair, 0x014A, 0x0176, 2, 1},
    {Pair, 0x0178, 0x0178, 1, -121},
    {Pair, 0x0179, 0x017D, 2, 1},
    {Pair, 0x0181, 0x0181, 1, 210},
    {Pair, 0x0182, 0x0184, 2, 1},
    {Pair, 0x0186, 0x0186, 1, 206},
    {Pair, 0x0187, 0x0187, 1, 1},
    {Pair, 0x0189, 0x018A, 1, 205},
    {Pair, 0x018B, 0x018B, 1, 1},
    {Pair, 0x018E, 0x018F, 1, 202},
    {Pair, 0x0190, 0x0190, 1, 203},
    {Pair, 0x0191, 0x0191, 1, 1},
    {Pair, 0x0193, 0x0193, 1, 205},
    {Pair, 0x0194, 0x0194, 1, 207},
    {Pair, 0x0196, 0x0196, 1, 211},
    {Pair, 0x0197, 0x0197, 1, 209},
    {Pair, 0x0198, 0x0198, 1, 1},
    {Pair, 0x019C, 0x019C, 1, 211},
    {Pair, 0x019D, 0x019D, 1, 213},
    {Pair, 0x01A0, 0x01A4, 2, 1},
    {Pair, 0x01A7, 0x01A7, 1, 1},
    {Pair, 0x01A9, 0x01A9, 1, 218},
    {Pair, 0x01AC, 0x01AC, 1, 1},
    {Pair, 0x01AE, 0x01AE, 1, 218},
    {Pair, 0x01AF, 0x01AF, 1, 1},
    {Pair, 0x01B1, 0x01B2, 1, 217},
    {Pair, 0x01B3, 0x01B5, 2, 1},
    {Pair, 0x01B7, 0x01B7, 1, 219},
    {Pair, 0x01B8, 0x01B8, 1, 1},
    {Pair, 0x01BC, 0x01BC, 1, 1},
    {Pair, 0x01C4, 0x01C4, 1, 2},
    {Pair, 0x01C7, 0x01C7, 1, 2},
    {Pair, 0x01CA, 0x01CA, 1, 2},
    {Pair, 0x01CD, 0x01DB, 2, 1},
    {Pair, 0x01DE, 0x01EE, 2, 1},
    {Pair, 0x01F1, 0x01F1, 1, 2},
    {Pair, 0x01F4, 0x01F4, 1, 1},
    {Pair, 0x01FA, 0x0216, 2, 1},
    {Pair, 0x0386, 0x0386, 1, 38},
    {Pair, 0x0388, 0x038A, 1, 37},
    {Pair, 0x038C, 0x038C, 1, 64},
    {Pair, 0x038E, 0x038F, 1, 63},
    {Pair, 0x0391, 0x03A1, 1, 32},
    {Pair, 0x03A3, 0x03AB, 1, 32},
    {Pair, 0x03E2, 0x03EE, 2, 1},
    {Pair, 0x0401, 0x040C, 1, 80},
    {Pair, 0x040E, 0x040F, 1, 80},
    {Pair, 0x0410, 0x042F, 1, 32},
    {Pair, 0x0460, 0x0480, 2, 1},
    {Pair, 0x0490, 0x04BE, 2, 1},
    {Pair, 0x04C1, 0x04C3, 2, 1},
    {Pair, 0x04C7, 0x04C7, 1, 1},
    {Pair, 0x04CB, 0x04CB, 1, 1},
    {Pair, 0x04D0, 0x04EA, 2, 1},
    {Pair, 0x04EE, 0x04F4, 2, 1},
    {Pair, 0x04F8, 0x04F8, 1, 1},
    {Pair, 0x0531, 0x0556, 1, 48},
    {Pair, 0x1E00, 0x1E94, 2, 1},
    {Pair, 0x1EA0, 0x1EF8, 2, 1},
    {Pair, 0x1F08, 0x1F0F, 1, -8},
    {Pair, 0x1F18, 0x1F1D, 1, -8},
    {Pair, 0x1F28, 0x1F2F, 1, -8},
    {Pair, 0x1F38, 0x1F3F, 1, -8},
    {Pair, 0x1F48, 0x1F4D, 1, -8},
    {Pair, 0x1F59, 0x1F5F, 2, -8},
    {Pair, 0x1F68, 0x1F6F, 1, -8},
    {Pair, 0x1F88, 0x1F8F, 1, -8},
    {Pair, 0x1F98, 0x1F9F, 1, -8},
    {Pair, 0x1FA8, 0x1FAF, 1, -8},
    {Pair, 0x1FB8, 0x1FB9, 1, -8},
    {Pair, 0x1FBA, 0x1FBB, 1, -74},
    {Pair, 0x1FBC, 0x1FBC, 1, -9},
    {Pair, 0x1FC8, 0x1FCB, 1, -86},
    {Pair, 0x1FCC, 0x1FCC, 1, -9},
    {Pair, 0x1FD8, 0x1FD9, 1, -8},
    {Pair, 0x1FDA, 0x1FDB, 1, -100},
    {Pair, 0x1FE8, 0x1FE9, 1, -8},
    {Pair, 0x1FEA, 0x1FEB, 1, -112},
    {Pair, 0x1FEC, 0x1FEC, 1, -7},
    {Pair, 0x1FF8, 0x1FF9, 1, -128},
    {Pair, 0x1FFA, 0x1FFB, 1, -126},
    {Pair, 0x1FFC, 0x1FFC, 1, -9},
    {Pair, 0x2160, 0x216F, 1, 16},
    {Pair, 0x24B6, 0x24CF, 1, 26},
    {Pair, 0xFF21, 0xFF3A, 1, 32},
    {LowerOnly, 0x0130, 0x0130, 1, -199},
    {LowerOnly, 0x10A0, 0x10C5, 1, 48},
    {UpperOnly, 0x0131, 0x0131, 1, -232},
    {UpperOnly, 0x017F, 0x017F, 1, -300},
    {UpperOnly, 0x03D0, 0x03D0, 1, -62},
    {UpperOnly, 0x03D1, 0x03D1, 1, -57},
    {UpperOnly, 0x03D5, 0x03D5, 1, -47},
    {UpperOnly, 0x03D6, 0x03D6, 1, -54},
    {UpperOnly, 0x03F0, 0x03F0, 1, -86},
    {UpperOnly, 0x03F1, 0x03F1, 1, -80},
    {Title, 0x01C5, 0x01C5, 1, 1},
    {Title, 0x01C8, 0x01C8, 1, 1},
    {Title, 0x01CB, 0x01CB, 1, 1},
    {Title, 0x01F2, 0x01F2, 1, 1},
};

struct Maps {
    // One slot for each of the 65536 possible units, so any Qor16u is a valid index. The slots are
    // int because -1 must stay distinct from every unit value.
    std::vector<int> lower, upper; // mapped unit, or -1 for none
    Maps() : lower(65536, -1), upper(65536, -1)
    {
        for (const Entry& e : kEntries) {
            for (Qor32u u = e.first; u <= e.last; u += e.step) {
                switch (e.kind) {
                case Pair:
                    // A pair row fills both directions from the capital: 0x0041 with diff 32 sets
                    // lower[0x0041] to 0x0061 and upper[0x0061] to 0x0041.
                    lower[u] = static_cast<int>(u) + e.diff;
                    // A negative diff also works in this unsigned sum, because it wraps back into
                    // range: 0x0178 with -121 gives index 0x00FF.
                    upper[u + e.diff] = static_cast<int>(u);
                    break;
                // One direction only, because the target already belongs to another pair. 0x0130
                // maps down to 0x0069, whose uppercase must remain 0x0049.
                case LowerOnly: lower[u] = static_cast<int>(u) + e.diff; break;
                // The mirror case: 0x017F maps up to 0x0053, but the lowercase of 0x0053 stays
                // 0x0073.
                case UpperOnly: upper[u] = static_cast<int>(u) + e.diff; break;
                // A titlecase unit sits between its capital and its lowercase form, so 0x01C5 maps
                // down to 0x01C6 and up to 0x01C4. The row's diff is not read here.
                case Title:
                    lower[u] = static_cast<int>(u) + 1;
                    upper[u] = static_cast<int>(u) - 1;
                    break;
                }
            }
        }
    }
};

const Maps& maps()
{
    // Built once, on the first call, and shared read-only afterwards, so the range expansion is
    // not repeated for each lookup.
    static const Maps m;
    return m;
}

} // namespace

Qor16u lower16(Qor16u u)
{
    // Testing for a negative value before the cast matters: -1 cast to Qor16u would become 0xFFFF
    // instead of leaving the unit unchanged.
    const int v = maps().lower[u];
    return v < 0 ? u : static_cast<Qor16u>(v);
}

Qor16u upper16(Qor16u u)
{
    const int v = maps().upper[u];
    return v < 0 ? u : static_cast<Qor16u>(v);
}

int countLowerMapped()
{
    int n = 0;
    // Each comparison adds 1 or 0, so this counts the filled slots, titlecase units included.
    for (int v : maps().lower) n += v >= 0;
    return n;
}

int countUpperMapped()
{
    int n = 0;
    for (int v : maps().upper) n += v >= 0;
    return n;
}

Qor32s compareFolded16(const Qor16u* a, const Qor16u* b, Qor32s len)
{
    for (Qor32s i = 0; i < len; ++i) {
        // Widened to signed 32 bits before subtracting, so the difference keeps its sign and lies
        // between -65535 and 65535.
        const Qor32s x = lower16(a[i]), y = lower16(b[i]);
        if (x != y) return x - y;
    }
    return 0;
}

} // namespace qorref
