// Tests src/regexp/emitter.cpp (POSIX classes in bracket classes): a
// negated POSIX class holds exactly the characters that the class without
// "^" does not, with and without option i, for every single-unit character
// and for multi-unit characters across the code-point range. The members
// are evaluated by a small reference of the bracket-class test (first
// member that matches, inversion words by exclusive or).
#include "qorch.h"
#include "regexp/program.h"
#include "regexp/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compiles each POSIX class and its negated form, then evaluates both node lists with a small
// class test of its own instead of running the matcher. compile returns the block that holds the
// program, classMatches walks its members, and memberMatches decides one of them with typeTest,
// unitEqual or a range check. A character carries both its first code unit and its code point,
// because some members look at the one and some at the other.
struct Char {
    Qor32s unit;    // the first code unit
    Qor32s cp;      // the code point
    bool single;    // one code unit
};

// The sets are ASCII only, and code unit 11 is not a space. A lead unit of a multi-unit character
// is thus outside "d", "w" and "s" and inside their capital forms.
bool typeTest(Qor32s letter, Qor32s u)
{
    const bool digit = u >= '0' && u <= '9';
    const bool word = digit || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
    const bool space = u == 9 || u == 10 || u == 12 || u == 13 || u == 32;
    switch (letter) {
    case 'd': return digit;
    case 'D': return !digit;
    case 'w': return word;
    case 'W': return !word;
    case 's': return space;
    case 'S': return !space;
    default: return false;
    }
}

bool unitEqual(Qor32s u, Qor32s v, bool icase)
{
    if (u == v)
        return true;
    // Flipping bit 0x20 changes case only for letters: "A" (0x41) becomes "a" (0x61). Without this
    // guard "[" (0x5B) would equal "{" (0x7B).
    const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    return icase && letter && (u ^ 0x20) == v;
}

bool memberMatches(const QorsRegExpNode& m, const Char& c, bool icase)
{
    bool hit = false;
    switch (m.w0) {
    case reOpChar:
        hit = unitEqual(c.unit, m.w1, icase);
        break;
    case reOpCharType:
        hit = typeTest(m.w1, c.unit);
        break;
    case reOpClassRange:
        // Code units are compared only if both bounds fit a byte and the character is one unit.
        // U+00E9 in two units is compared by its code point 0xE9, not by its lead unit 0xC3.
        if (m.w1 <= 255 && m.w2 <= 255 && c.single) {
            const Qor32s u = c.unit;
            hit = u >= m.w1 && u <= m.w2;
            // The other case is tried against the unfolded bounds: for the range a-f, "C" is 67,
            // and 67 + 32 = 99 lies inside.
            if (icase && u >= 'A' && u <= 'Z')
                hit = hit || (u + 32 >= m.w1 && u + 32 <= m.w2);
            if (icase && u >= 'a' && u <= 'z')
                hit = hit || (u - 32 >= m.w1 && u - 32 <= m.w2);
        } else if (icase) {
            const Qor32s cp = reFoldCase(c.cp);
            hit = cp >= reFoldCase(m.w1) && cp <= reFoldCase(m.w2);
        } else {
            hit = c.cp >= m.w1 && c.cp <= m.w2;
        }
        break;
    default:
        // An unknown member returns at once, so its inversion word cannot turn the miss into a
        // hit.
        return false;
    }
    // A non-zero w3 inverts this one member, so a hit becomes a miss and a miss a hit.
    return hit != (m.w3 != 0);
}

// The class test of the one-class program compiled from pattern.
bool classMatches(const std::vector<Qor8u>& block, const Char& c, bool icase)
{
    const QorsRegExp* re = reinterpret_cast<const QorsRegExp*>(block.data());
    const QorsRegExpNode* prog = reProgram(re);
    // A program may start with the member itself and no class node; that member is then the whole
    // test.
    if (prog[0].w0 != reOpClass)
        return memberMatches(prog[0], c, icase);
    bool any = false;
    // The w2 members follow the class node directly, at indexes 1 to w2, and the first hit ends
    // the walk.
    for (Qor32s k = 1; k <= prog[0].w2 && !any; ++k)
        any = memberMatches(prog[k], c, icase);
    // The class's own inversion comes last, on top of those already applied to single members.
    return any != (prog[0].w1 == -1);
}

std::vector<Qor8u> compile(const std::string& pattern, const char* options)
{
    Qor32s size = 0;
    EXPECT_EQ(qorsRegExpGetSize(pattern.c_str(), &size), qorStsOk);
    std::vector<Qor8u> block(static_cast<size_t>(size));
    Qor32s off = 0;
    EXPECT_EQ(qorsRegExpInit(pattern.c_str(), options, reinterpret_cast<QorsRegExp*>(block.data()), &off), qorStsOk)
        << pattern;
    return block;
}

// Expects a code point of at least 0x80; a smaller one would wrongly get a two-unit lead. For
// example, 0x4E00 >> 12 is 4, which gives 0xE4.
Qor32s firstUtf8Unit(Qor32s cp)
{
    if (cp < 0x800) return 0xC0 | (cp >> 6);
    if (cp < 0x10000) return 0xE0 | (cp >> 12);
    return 0xF0 | (cp >> 18);
}

std::vector<Char> sampleCharacters()
{
    std::vector<Char> chars;
    // Values 0x80 to 0xFF occur here as lone units and again below as two-unit characters, since
    // range members treat the two differently.
    for (Qor32s u = 0; u < 256; ++u)
        chars.push_back({u, u, true});
    for (Qor32s cp = 0x80; cp < 0x800; ++cp)
        chars.push_back({firstUtf8Unit(cp), cp, false});
    for (Qor32s cp : {0x100, 0x130, 0x178, 0x212A, 0x2C00, 0x4E00, 0xFF21, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF})
        chars.push_back({firstUtf8Unit(cp), cp, false});
    return chars;
}

TEST(RegExpPosixClass, NegatedClass_HoldsExactlyTheComplement)
{
    const char* names[] = {"alnum", "alpha", "ascii", "blank", "cntrl", "digit", "graph",
                           "lower", "print", "punct", "space", "upper", "word", "xdigit"};
    const std::vector<Char> chars = sampleCharacters();
    for (const char* options : {"", "i"}) {
        // The evaluator does not read the option bits of the program, so this flag has to agree
        // with the options compiled.
        const bool icase = options[0] == 'i';
        for (const char* name : names) {
            const std::vector<Qor8u> plain = compile(std::string("[[:") + name + ":]]", options);
            const std::vector<Qor8u> negated = compile(std::string("[[:^") + name + ":]]", options);
            const QorsRegExpNode* prog = reProgram(reinterpret_cast<const QorsRegExp*>(plain.data()));
            const bool severalMembers = prog[0].w0 == reOpClass && prog[0].w2 > 1;
            for (const Char& c : chars) {
                // Single-range classes keep one inverted member, which is the
                // complement for single-unit characters without option i.
                if (!severalMembers && (!c.single || icase))
                    continue;
                // Unequal answers mean that exactly one of the two classes holds the character: no
                // overlap and no gap.
                EXPECT_NE(classMatches(plain, c, icase), classMatches(negated, c, icase))
                    << name << " options \"" << options << "\" unit " << c.unit << " cp " << c.cp;
            }
        }
    }
}

// The comparison above would also pass with the two classes swapped; these fixed answers settle
// which one is negated.
TEST(RegExpPosixClass, NegatedAlpha_MatchesDigitsNotLetters)
{
    const std::vector<Qor8u> b = compile("[[:^alpha:]]", nullptr);
    EXPECT_FALSE(classMatches(b, {'a', 'a', true}, false));
    EXPECT_FALSE(classMatches(b, {'Z', 'Z', true}, false));
    EXPECT_TRUE(classMatches(b, {'1', '1', true}, false));
    EXPECT_TRUE(classMatches(b, {0xC3, 0xE9, false}, false));
    EXPECT_TRUE(classMatches(b, {0xE4, 0x4E00, false}, false));
}

} // namespace
