/*
 * compiler.cpp - ownRegExpCompile: the one owner of a compilation and of
 * every write to the object's header (the setters of the format and the
 * match limit store theirs through ownRegExpStoreFormat and
 * ownRegExpStoreMatchLimit).
 *
 * Steps of a compilation: null checks; the start node (".*" or ".+" at the
 * start, or "(?:.*)" / "(?:.+)"); the options string; the pre-scan; the
 * header fields signature, optionBits, format and groupCount; the main pass
 * (parser.cpp, with the emitter appending the nodes); the finishing step
 * (literal bytes behind the last node, the required literal) and the header
 * fields nodeCount, requiredLiteral and matchLimit; last the search plan
 * (search_plan.h), which every successful compilation builds. The first
 * error stops the compilation and writes its offset; the object is then
 * only partly written and must be compiled again before use.
 */
#include "regexp/compiler.h"

#include "regexp/parser.h"
#include "regexp/search_plan.h"

#include <cstring>

namespace {

/* The options string: its bits, or false for a letter other than g, i, m,
 * s, x (letters may repeat; null means none). */
bool readOptions(const char* options, Qor32u* pFlags)
{
    Qor32u flags = 0;
    for (const char* o = options; o != nullptr && *o != 0; ++o) {
        switch (*o) {
        case 'g': flags |= reOpt_g; break;
        case 'i': flags |= reOpt_i; break;
        case 'm': flags |= reOpt_m; break;
        case 's': flags |= reOpt_s; break;
        case 'x': flags |= reOpt_x; break;
        default: return false;
        }
    }
    *pFlags = flags;
    return true;
}

/* Patterns whose matches can begin only at the subject start or after a
 * line feed get the start node in front. */
bool needsStartNode(const char* pattern, size_t len)
{
    const bool dotStart = len >= 2 && pattern[0] == '.' && (pattern[1] == '*' || pattern[1] == '+') && pattern[2] != '?';
    const bool groupStart = len >= 6 && (std::strncmp(pattern, "(?:.*)", 6) == 0 || std::strncmp(pattern, "(?:.+)", 6) == 0);
    return dotStart || groupStart;
}

} // namespace

QorStatus ownRegExpCompile(const char* pattern, const char* options, QorsRegExp* pRegExp, Qor32s* pErrOffset)
{
    if (pattern == nullptr || pRegExp == nullptr || pErrOffset == nullptr)
        return qorStsNullPtr;
    const size_t len = std::strlen(pattern);
    if (reObjectSize(len) < 0)
        return qorStsLength;
    const Qor32s patLen = static_cast<Qor32s>(len);

    ReParser ps;
    ps.pat = pattern;
    ps.len = patLen;
    ps.pos = 0;
    ps.serial = 1;
    ps.capture = 1;
    ps.errOffset = 0;
    /* The program area holds L + 1 nodes: one for each pattern byte and one
     * for the start node. */
    reEmitInit(&ps.em, reProgram(pRegExp), pattern, patLen + 1, 0);
    if (needsStartNode(pattern, len))
        reEmitNode(&ps.em, reOpAssert, reAssertLineStart);

    Qor32u flags = 0;
    if (!readOptions(options, &flags)) {
        *pErrOffset = 0;
        return qorStsRegExpBadOptions;
    }
    ps.em.flags = flags;

    Qor32s groupCount = 1;
    if (len > 0) {
        const QorStatus st = reParsePrescan(pattern, patLen, flags, &groupCount, pErrOffset);
        if (st != qorStsOk)
            return st;
    }
    ps.groupCount = groupCount;

    ReHeader* header = reHeader(pRegExp);
    header->signature = qorRegExpSignature;
    header->optionBits = flags;
    header->format = 1;
    header->groupCount = groupCount;
    header->reserved = 0;

    QorStatus st = reParseMain(&ps);
    Qor32s required = -1;
    if (st == qorStsOk && !reEmitFinish(&ps.em, sizeof(QorsRegExpNode) * (len + 1), &required)) {
        st = qorStsRegExpBadSyntax;
        ps.errOffset = patLen;
    }
    if (st != qorStsOk) {
        *pErrOffset = ps.errOffset;
        return st;
    }
    header->nodeCount = ps.em.next;
    header->requiredLiteral = required;
    header->matchLimit = 10000;
    ownRegExpPlanSearch(pRegExp);
    return qorStsOk;
}

void ownRegExpStoreFormat(QorsRegExp* pRegExp, Qor32s format)
{
    reHeader(pRegExp)->format = format;
}

void ownRegExpStoreMatchLimit(QorsRegExp* pRegExp, Qor32s matchLimit)
{
    reHeader(pRegExp)->matchLimit = matchLimit;
}
