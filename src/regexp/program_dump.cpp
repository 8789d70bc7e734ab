/*
 * program_dump.cpp - the program dumper (program_dump.h).
 *
 * Line forms, by opcode (w3 is shown as " w3=N" where a node carries a
 * nonzero flag or inversion word there; " utf8" marks a string holding a
 * multi-unit character and a class member decoded from one):
 *   Char 'a' | Char 0x0A        String "ab\x0A" @offset     BackRef n
 *   Class n | Class ^ n         CharType .|\d|\W ...        Assert ^|$|\b|...|start
 *   Alt serial flags=F          ClassRange 0x61-0x7A        Greedy|Lazy min max|inf
 *   LookBehind serial L=n w=width [units=u]    Group serial L=n cap=c
 *   GroupEnd serial flags=F mark=m    SetFlags F    CodePoint U+00E9
 *   Property 0x80 [neg]   Range 0x0-0x10FFFF [neg]   RangeSet n=pairs @pair [neg]
 * String offsets count from the program area; RangeSet positions are pair
 * indexes in the script range table. The width of a lookbehind in units
 * is shown where it differs from its width in characters.
 */
#include "regexp/program_dump.h"

#include "regexp/unicode.h"

#include <cstdio>

namespace {

const char* const kNames[] = {
    "Char", "String", "BackRef", "Class", "CharType", "Assert", "Alt", "ClassRange",
    "Lazy", "Greedy", "LookBehind", "NegLookBehind", "LookAhead", "NegLookAhead",
    "FlagGroup", "Cond", "Group", "NoCapture", "OnceOnly", "GroupEnd", "SetFlags",
    "AnyByte", "CodePoint", "Property", "Range", "RangeSet", "ExtChar",
};
static_assert(sizeof kNames / sizeof kNames[0] == reOpNumOpcodes, "one name per opcode");

std::string hex(Qor32s v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
    return buf;
}

std::string num(Qor32s v) { return std::to_string(v); }

std::string bound(Qor32s v) { return v == reRepeatInfinite ? "inf" : num(v); }

std::string byteText(Qor32s v)
{
    if (v > 32 && v < 127 && v != '\'' && v != '\\')
        return std::string("'") + static_cast<char>(v) + "'";
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(v));
    return buf;
}

std::string letter(Qor32s v)
{
    if (v == '.' || v == '^' || v == '$')
        return std::string(1, static_cast<char>(v));
    if (v > 32 && v < 127)
        return std::string("\\") + static_cast<char>(v);
    return hex(v);
}

std::string w3Suffix(Qor32s w3) { return w3 != 0 ? " w3=" + num(w3) : std::string(); }
std::string negSuffix(Qor32s w) { return w != 0 ? " neg" : std::string(); }

} // namespace

const char* reOpcodeName(Qor32u op)
{
    if (op < reOpFirst || op >= reOpCount_)
        return nullptr;
    return kNames[op - reOpFirst];
}

std::string reDumpNode(const QorsRegExp* re, Qor32s i)
{
    const QorsRegExpNode* prog = reProgram(re);
    const QorsRegExpNode& n = prog[i];
    std::string s = num(i) + " ";
    const char* name = reOpcodeName(n.w0);
    if (name == nullptr) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "?0x%08X %d %d %d %u", n.w0, n.w1, n.w2, n.w3, n.w4);
        return s + buf;
    }
    s += name;
    switch (n.w0) {
    case reOpChar:
        return s + " " + byteText(n.w1) + w3Suffix(n.w3) + (n.w2 == reMemberDecoded ? " utf8" : "");
    case reOpString: {
        const Qor8u* bytes = reStringBytes(prog, n);
        const Qor8u* area = reinterpret_cast<const Qor8u*>(prog);
        std::string text = " \"";
        for (Qor32s k = 0; k < reStringLength(n); ++k) {
            const Qor8u b = bytes[k];
            if (b >= 32 && b < 127 && b != '"' && b != '\\') {
                text += static_cast<char>(b);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", b);
                text += buf;
            }
        }
        return s + text + "\" @" + num(static_cast<Qor32s>(bytes - area)) + w3Suffix(n.w3) +
               (n.w1 == reStringMultiUnit ? " utf8" : "");
    }
    case reOpBackRef:
        return s + " " + num(n.w1);
    case reOpClass:
        return s + (n.w1 == -1 ? " ^ " : n.w1 == 0 ? " " : " w1=" + num(n.w1) + " ") + num(n.w2);
    case reOpCharType:
        return s + " " + letter(n.w1) + w3Suffix(n.w3);
    case reOpAssert:
        return s + " " + (n.w1 == reAssertLineStart ? std::string("start") : letter(n.w1));
    case reOpAlt:
        return s + " " + num(n.w1) + " flags=" + num(n.w2);
    case reOpClassRange:
        return s + " " + hex(n.w1) + "-" + hex(n.w2) + w3Suffix(n.w3);
    case reOpLazy: case reOpGreedy:
        return s + " " + bound(reQuantMin(n)) + " " + bound(reQuantMax(n));
    case reOpLookBehind: case reOpNegLookBehind:
        return s + " " + num(reSerialOf(n)) + " L=" + num(reBodyLength(n)) + " w=" + num(n.w3) +
               (static_cast<Qor32s>(n.w4) != n.w3 ? " units=" + num(static_cast<Qor32s>(n.w4)) : "");
    case reOpLookAhead: case reOpNegLookAhead: case reOpCond: case reOpNoCapture: case reOpOnceOnly:
        return s + " " + num(n.w1) + " L=" + num(n.w2);
    case reOpFlagGroup:
        return s + " " + num(n.w1) + " L=" + num(n.w2) + " flags=" + num(n.w3);
    case reOpGroup:
        return s + " " + num(n.w1) + " L=" + num(n.w2) + " cap=" + num(n.w3);
    case reOpGroupEnd:
        return s + " " + num(n.w1) + " flags=" + num(n.w2) + " mark=" + num(n.w3);
    case reOpSetFlags:
        return s + " " + num(n.w1);
    case reOpCodePoint: {
        char buf[24];
        std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(n.w1));
        return s + buf + w3Suffix(n.w3);
    }
    case reOpProperty:
        return s + " " + hex(n.w1) + negSuffix(n.w2);
    case reOpRange:
        return s + " " + hex(n.w1) + "-" + hex(n.w2) + negSuffix(n.w3);
    case reOpRangeSet: {
        const Qor8u* pairs = reLoadRef(reScriptRangePairs, n.w4);
        const auto index = (pairs - reinterpret_cast<const Qor8u*>(reScriptRangePairs)) / 8;
        return s + " n=" + num(n.w3) + " @" + std::to_string(index) + negSuffix(n.w2);
    }
    default:
        return s;
    }
}

std::string reDumpHeader(const QorsRegExp* re)
{
    const ReHeader* h = reHeader(re);
    const bool start = h->nodeCount > 0 && reProgram(re)[0].w0 == reOpAssert && reProgram(re)[0].w1 == reAssertLineStart;
    char buf[160];
    std::snprintf(buf, sizeof buf, "nodes=%d groups=%d required=%d options=0x%X start=%s",
                  h->nodeCount, h->groupCount, h->requiredLiteral, h->optionBits, start ? "yes" : "no");
    return buf;
}

std::string reDumpProgram(const QorsRegExp* re)
{
    std::string out;
    const Qor32s count = reHeader(re)->nodeCount;
    for (Qor32s i = 0; i < count; ++i)
        out += reDumpNode(re, i) + "\n";
    return out + reDumpHeader(re) + "\n";
}
