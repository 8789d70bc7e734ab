/*
 * unicode_props.cpp - Unicode property names after "\p" and "\P":
 * ownRegExpProperty (the whole property, one-letter or braced) and
 * ownRegExpScript (the 77 script names), each appending one node.
 *
 *   category ("L", "Lu", "L&", ...)  {reOpProperty, code, negated}
 *   "Any"                            {reOpRange, 0, 0x10FFFF, negated}
 *   block ("InGreek...")             {reOpRange, first, last, negated}
 *   script ("Greek", "Old_Italic")   {reOpRangeSet, 1, negated, pairs, ref}
 *
 * The ref of a script node is reStoreRef(reScriptRangePairs, its pairs).
 * Names are case-sensitive and taken as written. The pattern is read only up
 * to its terminating zero: every comparison stops at the first character
 * that differs, and the zero differs from every name character.
 */
#include "regexp/unicode_tables.h"

namespace {

struct CategoryName {
    const char* text;  /* compared as written; a trailing "}" is compared but not consumed */
    Qor32s code;
};

/* The names of each major letter, in the order they are compared. "Co" is
 * compared with its "}" so that "Common" and "Coptic" reach the scripts; the
 * whole class is written with its "}" ("C}") to tell it from longer names. */
constexpr CategoryName categoryNamesC[] = {
    {"Cc", 0x2001}, {"Cf", 0x2002}, {"Cn", 0x2010}, {"Co}", 0x2004}, {"Cs", 0x2008}, {"C}", 0x2000}};
constexpr CategoryName categoryNamesL[] = {
    {"L&", 0x87}, {"Ll", 0x81}, {"Lm", 0x88}, {"Lo", 0x90}, {"Lt", 0x84}, {"Lu", 0x82}, {"L}", 0x80}};
constexpr CategoryName categoryNamesM[] = {{"Mc", 0x102}, {"Me", 0x104}, {"Mn", 0x101}, {"M}", 0x100}};
constexpr CategoryName categoryNamesN[] = {{"Nd", 0x801}, {"Nl", 0x802}, {"No", 0x804}, {"N}", 0x800}};
constexpr CategoryName categoryNamesP[] = {
    {"Pc", 0x1020}, {"Pd", 0x1001}, {"Pe", 0x1004}, {"Pf", 0x1010}, {"Pi", 0x1008},
    {"Po", 0x1040}, {"Ps", 0x1002}, {"P}", 0x1000}};
constexpr CategoryName categoryNamesS[] = {
    {"Sc", 0x402}, {"Sk", 0x404}, {"Sm", 0x401}, {"So", 0x408}, {"S}", 0x400}};
constexpr CategoryName categoryNamesZ[] = {{"Zl", 0x202}, {"Zp", 0x204}, {"Zs", 0x201}, {"Z}", 0x200}};

struct CategoryGroup {
    const CategoryName* names;
    int count;
};

template <size_t N>
constexpr CategoryGroup group(const CategoryName (&names)[N]) { return {names, static_cast<int>(N)}; }

/* The major bit of a one-letter class name, or 0. */
Qor32s majorOf(char c)
{
    switch (c) {
    case 'C': return 0x2000;
    case 'L': return 0x80;
    case 'M': return 0x100;
    case 'N': return 0x800;
    case 'P': return 0x1000;
    case 'S': return 0x400;
    case 'Z': return 0x200;
    default: return 0;
    }
}

CategoryGroup categoryGroupOf(char c)
{
    switch (c) {
    case 'C': return group(categoryNamesC);
    case 'L': return group(categoryNamesL);
    case 'M': return group(categoryNamesM);
    case 'N': return group(categoryNamesN);
    case 'P': return group(categoryNamesP);
    case 'S': return group(categoryNamesS);
    case 'Z': return group(categoryNamesZ);
    default: return {nullptr, 0};
    }
}

/* Length of text when the pattern at p begins with it, else 0. */
int startsWith(const char* p, const char* text)
{
    int n = 0;
    for (; text[n] != '\0'; ++n) {
        if (p[n] != text[n])
            return 0;
    }
    return n;
}

void appendNode(QorsRegExpNode* program, Qor32s* pNext, const QorsRegExpNode& node)
{
    program[*pNext] = node;
    ++*pNext;
}

/* The block named by the text from name up to the next "}": the block of
 * exactly that name, else the first block in table order whose name begins
 * with the text; null when none does or when there is no "}" before the end
 * of the pattern. (A whole name always wins: "InCJKUnifiedIdeographs" is not
 * taken for InCJKUnifiedIdeographsExtensionA, which comes first.) */
const ReBlock* blockByPrefix(const char* name, const char** pBrace)
{
    const char* end = name;
    while (*end != '}' && *end != '\0')
        ++end;
    if (*end != '}')
        return nullptr;
    const size_t length = static_cast<size_t>(end - name);
    if (length >= static_cast<size_t>(reBlockNameBytes))
        return nullptr;
    const ReBlock* firstPrefixed = nullptr;
    for (const ReBlock& block : reBlocks) {
        size_t i = 0;
        while (i < length && block.name[i] == name[i])
            ++i;
        if (i < length)
            continue;
        if (block.name[length] == '\0') {
            firstPrefixed = &block;
            break;
        }
        if (!firstPrefixed)
            firstPrefixed = &block;
    }
    if (firstPrefixed)
        *pBrace = end;
    return firstPrefixed;
}

} // namespace

Qor32s ownRegExpScript(const char** pCursor, QorsRegExpNode* program, Qor32s* pNext, Qor32s negated)
{
    const char* name = *pCursor;
    for (const ReScript& script : reScripts) {
        const int n = startsWith(name, script.name);
        if (n == 0 || name[n] != '}')
            continue;
        const Qor32u* pairs = reScriptRangePairs + 2 * script.firstPair;
        appendNode(program, pNext,
                   QorsRegExpNode{reOpRangeSet, 1, negated, script.pairCount, reStoreRef(reScriptRangePairs, pairs)});
        *pCursor = name + n;
        return 0;
    }
    return -1;
}

Qor32s ownRegExpProperty(const char** pCursor, QorsRegExpNode* program, Qor32s* pNext, Qor32s negated)
{
    const char* p = *pCursor + 1;  /* after the "p" or "P" */
    if (const Qor32s major = majorOf(*p)) {
        appendNode(program, pNext, QorsRegExpNode{reOpProperty, major, negated, 0, 0});
        *pCursor = p + 1;
        return 0;
    }
    if (*p != '{') {
        *pCursor = p;
        return -1;
    }
    ++p;
    if (*p == '^') {
        if (negated != 0) {  /* "\P{^" */
            *pCursor = p;
            return -1;
        }
        negated = -1;
        ++p;
    }
    const char* const name = p;
    /* A category or "Any": its node, appended once the "}" is seen. */
    QorsRegExpNode node{};
    const char* end = nullptr;
    if (*name == 'A') {
        if (const int n = startsWith(name, "Any")) {
            node = QorsRegExpNode{reOpRange, 0, 0x10FFFF, negated, 0};
            end = name + n;
        }
    } else if (*name == 'I') {
        const char* brace = nullptr;
        if (const ReBlock* block = blockByPrefix(name, &brace)) {
            appendNode(program, pNext, QorsRegExpNode{reOpRange, static_cast<Qor32s>(block->first),
                                                      static_cast<Qor32s>(block->last), negated, 0});
            *pCursor = brace + 1;
            return 0;
        }
    } else if (const CategoryGroup g = categoryGroupOf(*name); g.names) {
        for (int i = 0; i < g.count; ++i) {
            if (const int n = startsWith(name, g.names[i].text)) {
                const bool withBrace = g.names[i].text[n - 1] == '}';
                node = QorsRegExpNode{reOpProperty, g.names[i].code, negated, 0, 0};
                end = name + (withBrace ? n - 1 : n);
                break;
            }
        }
    }
    if (end == nullptr) {
        const char* cursor = name;
        if (ownRegExpScript(&cursor, program, pNext, negated) != 0) {
            *pCursor = name;
            return -1;
        }
        *pCursor = cursor + 1;  /* the script ends at its "}" */
        return 0;
    }
    if (*end != '}') {
        *pCursor = end;
        return -1;
    }
    appendNode(program, pNext, node);
    *pCursor = end + 1;
    return 0;
}
