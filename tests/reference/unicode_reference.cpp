/*
 * unicode_reference.cpp - the plain linear-scan character-table lookups
 * (see unicode_reference.h). Code points are compared as 64-bit values so
 * that a negative argument is below every record and every range.
 */
#include "reference/unicode_reference.h"

#include "regexp/unicode_tables.h"

#include <cstdint>
#include <cstring>

namespace qorref {
namespace {

// Answers character-table questions by scanning the tables from their start, and reads property
// syntax into a node. The lookups ask rangeOf first and turn to recordOf only when no uniform
// range holds the code point; one found in neither gets category 0x2010, the code listed for "Cn".
// property works on names instead, trying categories, then blocks, then scripts. It returns
// through ok or fail, so offset is set either way but node is written only on success.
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
        // The first record not below c settles the answer, which is right only while the table
        // ascends by code point.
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
    // A lower value of 0 means the record has no folding partner, so cp comes back unchanged.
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
    // Clearing the low seven bits leaves the major class: 0x101, 0x102 and 0x104 all become 0x100.
    return r && (r->category & ~0x7F) == 0x100;
}

Qor32s categoryTest(Qor32s cp, Qor32s code)
{
    // A range must contain every bit of code. For a range of category 0x90, code 0x80 matches and
    // 0x81 does not.
    if (const ReUniformRange* range = rangeOf(cp))
        return (range->category & code) == code ? 0 : -1;
    if (const ReCharRecord* r = recordOf(cp)) {
        const Qor32s g = r->category;
        const bool sameMajor = (g & ~0x7F) == (code & ~0x7F);
        // For a record one shared minor bit is enough, so category 0x81 matches code 0x87, and a
        // code without minor bits accepts the whole major class.
        const bool minorOk = (code & 0x7F) == 0 || (g & code & 0x7F) != 0;
        return sameMajor && minorOk ? 0 : -1;
    }
    return code == 0x2010 ? 0 : -1;
}

namespace {

struct NamedCode {
    const char* name;
    Qor32s code;
};

// Category names in the order they are compared, each with its code.
const NamedCode kCategoryNames[] = {
    {"Cc", 0x2001}, {"Cf", 0x2002}, {"Cn", 0x2010}, {"Co", 0x2004}, {"Cs", 0x2008}, {"C", 0x2000},
    {"L&", 0x87}, {"Ll", 0x81}, {"Lm", 0x88}, {"Lo", 0x90}, {"Lt", 0x84}, {"Lu", 0x82}, {"L", 0x80},
    {"Mc", 0x102}, {"Me", 0x104}, {"Mn", 0x101}, {"M", 0x100},
    {"Nd", 0x801}, {"Nl", 0x802}, {"No", 0x804}, {"N", 0x800},
    {"Pc", 0x1020}, {"Pd", 0x1001}, {"Pe", 0x1004}, {"Pf", 0x1010}, {"Pi", 0x1008}, {"Po", 0x1040},
    {"Ps", 0x1002}, {"P", 0x1000},
    {"Sc", 0x402}, {"Sk", 0x404}, {"Sm", 0x401}, {"So", 0x408}, {"S", 0x400},
    {"Zl", 0x202}, {"Zp", 0x204}, {"Zs", 0x201}, {"Z", 0x200},
};

// at must not exceed s.size(), or compare throws std::out_of_range.
bool startsWith(const std::string& s, size_t at, const std::string& prefix)
{
    return s.compare(at, prefix.size(), prefix) == 0 && s.size() - at >= prefix.size();
}

// Reading past the end gives a null character, so property can look ahead without length checks
// and a cut-off text fails its comparisons.
char at(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

Qor32s fail(size_t where, size_t* offset)
{
    *offset = where;
    return -1;
}

Qor32s ok(const QorsRegExpNode& n, size_t end, QorsRegExpNode* node, size_t* offset)
{
    *node = n;
    *offset = end;
    return 0;
}

} // namespace

Qor32s property(const std::string& text, QorsRegExpNode* node, size_t* offset)
{
    Qor32s negated = text[0] == 'P' ? -1 : 0;
    const std::string majors = "CLMNPSZ";
    const Qor32s majorCodes[] = {0x2000, 0x80, 0x100, 0x800, 0x1000, 0x400, 0x200};
    const char x = at(text, 1);
    // Short form without braces: "pL" ends at offset 2.
    if (x != '\0' && majors.find(x) != std::string::npos)
        return ok({reOpProperty, majorCodes[majors.find(x)], negated, 0, 0}, 2, node, offset);
    if (x != '{')
        return fail(1, offset);
    size_t n = 2;
    if (at(text, n) == '^') {
        // A caret after "P" would negate twice and is rejected, with the caret's offset.
        if (negated)
            return fail(n, offset);
        negated = -1;
        ++n;
    }
    const char first = at(text, n);
    if (first == 'A' && startsWith(text, n, "Any")) {
        if (at(text, n + 3) != '}')
            return fail(n + 3, offset);
        // The offset passes "Any" and its brace: "p{Any}" ends at 6.
        return ok({reOpRange, 0, 0x10FFFF, negated, 0}, n + 4, node, offset);
    }
    if (first != '\0' && majors.find(first) != std::string::npos) {
        for (const NamedCode& c : kCategoryNames) {
            const std::string name = c.name;
            bool match;
            // With the brace included, "L" does not claim a longer name such as "Latin", which
            // goes on to the scripts. Other two-letter names match without it, so "p{Lux}" fails
            // at offset 4, right after "Lu".
            if (name == "Co" || name.size() == 1)
                match = startsWith(text, n, name + "}");  // compared with the brace
            else
                match = startsWith(text, n, name);
            if (!match)
                continue;
            const size_t end = n + name.size();
            if (at(text, end) != '}')
                return fail(end, offset);
            return ok({reOpProperty, c.code, negated, 0, 0}, end + 1, node, offset);
        }
    }
    if (first == 'I') {
        const size_t brace = text.find('}', n);
        if (brace != std::string::npos) {
            const std::string wanted = text.substr(n, brace - n);
            const ReBlock* chosen = nullptr;
            // An exact block name wins over any prefix. Only without one does the second loop take
            // the first block whose name starts with the wanted text. If neither is found, the
            // scripts are still tried.
            for (const ReBlock& b : reBlocks)
                if (wanted == b.name)
                    chosen = &b;
            for (const ReBlock& b : reBlocks) {
                if (!chosen && std::string(b.name).rfind(wanted, 0) == 0)
                    chosen = &b;
            }
            if (chosen)
                return ok({reOpRange, static_cast<Qor32s>(chosen->first), static_cast<Qor32s>(chosen->last), negated, 0},
                          brace + 1, node, offset);
        }
    }
    for (const ReScript& s : reScripts) {
        if (startsWith(text, n, std::string(s.name) + "}")) {
            // firstPair counts pairs and each pair takes two table entries, so pair 3 starts at
            // entry 6.
            const Qor32u* pairs = reScriptRangePairs + 2 * s.firstPair;
            return ok({reOpRangeSet, 1, negated, s.pairCount, reStoreRef(reScriptRangePairs, pairs)},
                      n + std::strlen(s.name) + 1, node, offset);
        }
    }
    // An unknown name is reported at its first character, after the brace and any caret.
    return fail(n, offset);
}

} // namespace qorref
