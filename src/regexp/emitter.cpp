/*
 * emitter.cpp - appends the program while the parser walks the pattern
 * (entry points in emitter.h): literal runs and their split before a
 * quantifier, merged repeats of ".", "\d" and the other class escapes,
 * folded quantifiers, group layout and removal, the single-repeat mark,
 * dropped lookarounds, bracket classes with their reduction and the POSIX
 * classes, the required-literal candidate, and the finishing step that
 * copies the literal bytes behind the last node.
 *
 * The program area holds L + 1 nodes for a pattern of L bytes: no construct
 * yields more nodes than it has characters, a run of n >= 2 bytes takes one
 * node and n bytes, and one node is kept for the start node. The emitter
 * checks the bound anyway on every append, so nothing is written past it.
 */
#include "regexp/emitter.h"

#include "regexp/unicode.h"

#include <cstring>

namespace {

Qor32s addBound(Qor32s a, Qor32s b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > reRepeatInfinite ? reRepeatInfinite : static_cast<Qor32s>(sum);
}

/* Length of the UTF-8 character that ends the n bytes at s when they end
 * in a complete multi-unit sequence, else 1. */
Qor32s lastCharLength(const char* s, Qor32s n)
{
    for (Qor32s k = 2; k <= 6 && k <= n; ++k) {
        const Qor8u u = static_cast<Qor8u>(s[n - k]);
        if ((u & 0xC0) == 0x80)
            continue;
        Qor32s len = 1;
        reDecodeUtf8Text(s + n - k, k, &len);
        return len == k ? k : 1;
    }
    return 1;
}

/* True when the n bytes at s hold a complete multi-unit UTF-8 character. */
bool holdsMultiUnit(const char* s, Qor32s n)
{
    for (Qor32s i = 0; i < n;) {
        Qor32s len = 1;
        if (static_cast<Qor8u>(s[i]) >= 0x80)
            reDecodeUtf8Text(s + i, n - i, &len);
        if (len > 1)
            return true;
        i += len;
    }
    return false;
}

bool isStandaloneType(const QorsRegExpNode& n, Qor32s letter)
{
    return n.w0 == reOpCharType && n.w1 == letter && n.w4 != reClassMemberMark;
}

/* Quick width count of a body: the number of characters it matches when it
 * is a plain sequence of one-character items, strings, classes and greedy
 * quantifiers (which add nothing); -1 when another node occurs. */
Qor32s quickCount(const QorsRegExpNode* body, Qor32s len)
{
    Qor32s count = 0;
    for (Qor32s i = 0; i < len; ++i) {
        switch (body[i].w0) {
        case reOpChar: case reOpCharType: case reOpCodePoint: case reOpProperty:
        case reOpRange: case reOpRangeSet: case reOpExtChar:
            ++count;
            break;
        case reOpString:
            count += reStringLength(body[i]);
            break;
        case reOpClass:
            ++count;
            i += reItemSpan(body[i]) - 1;
            break;
        case reOpGreedy:
            break;
        default:
            return -1;
        }
    }
    return count;
}

/* POSIX classes: each member is a character (first == last, isChar) or a
 * range of bytes; "word" is the class escape \w. */
struct PosixMember { Qor8u first, last; bool isChar; };
struct PosixClass {
    const char* name;
    Qor8u nameLen;
    Qor8u count;
    PosixMember members[4];
};

const PosixClass kPosix[] = {
    {"alnum", 5, 3, {{'a', 'z', false}, {'A', 'Z', false}, {'0', '9', false}}},
    {"alpha", 5, 2, {{'a', 'z', false}, {'A', 'Z', false}}},
    {"ascii", 5, 1, {{0, 127, false}}},
    {"blank", 5, 2, {{32, 32, true}, {9, 9, true}}},
    {"cntrl", 5, 1, {{0, 31, false}}},
    {"digit", 5, 1, {{'0', '9', false}}},
    {"graph", 5, 1, {{33, 255, false}}},
    {"lower", 5, 1, {{'a', 'z', false}}},
    {"print", 5, 1, {{32, 255, false}}},
    {"punct", 5, 4, {{32, 47, false}, {58, 64, false}, {91, 96, false}, {123, 255, false}}},
    {"space", 5, 2, {{9, 13, false}, {32, 32, true}}},
    {"upper", 5, 1, {{'A', 'Z', false}}},
    {"word", 4, 0, {}},
    {"xdigit", 6, 3, {{'a', 'f', false}, {'A', 'F', false}, {'0', '9', false}}},
};
constexpr int kPosixWord = 12;

/* Highest code point a UTF-8 form can carry: the top of the complement
 * range of a negated POSIX class. */
constexpr Qor32s kTopCodePoint = 0x7FFFFFFF;

} // namespace

Qor32s reDecodeUtf8Text(const char* s, Qor32s avail, Qor32s* pLen)
{
    const Qor8u lead = static_cast<Qor8u>(s[0]);
    int n = 0;
    while (n < 8 && (lead & (0x80u >> n)))
        ++n;
    *pLen = 1;
    if (n < 2 || n > 6 || n > avail)
        return lead;
    static const Qor32u kShorterMax[7] = {0, 0, 0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF};
    Qor32u v = lead & (0x7Fu >> n);
    for (int i = 1; i < n; ++i) {
        const Qor8u b = static_cast<Qor8u>(s[i]);
        if ((b & 0xC0) != 0x80)
            return lead; /* a zero byte stops here too */
        v = (v << 6) | (b & 0x3F);
    }
    if (v <= kShorterMax[n])
        return lead;
    *pLen = n;
    return static_cast<Qor32s>(v);
}

void reEmitInit(ReEmitter* e, QorsRegExpNode* prog, const char* pattern, Qor32s capacity, Qor32u flags)
{
    e->prog = prog;
    e->pattern = pattern;
    e->capacity = capacity;
    e->next = 0;
    e->candidate = -1;
    e->depth = 0;
    e->flags = flags;
    e->runStart = 0;
    e->runLen = 0;
    e->overflow = false;
}

bool reEmitRoom(ReEmitter* e)
{
    if (e->next < e->capacity)
        return true;
    e->overflow = true;
    return false;
}

Qor32s reEmitNode(ReEmitter* e, Qor32u op, Qor32s w1, Qor32s w2, Qor32s w3)
{
    if (!reEmitRoom(e))
        return -1;
    QorsRegExpNode& n = e->prog[e->next];
    n.w0 = op;
    n.w1 = w1;
    n.w2 = w2;
    n.w3 = w3;
    n.w4 = 0;
    return e->next++;
}

Qor32s reEmitAppend(ReEmitter* e, const QorsRegExpNode& node)
{
    if (!reEmitRoom(e))
        return -1;
    e->prog[e->next] = node;
    return e->next++;
}

bool reEmitProperty(ReEmitter* e, const char** pCursor, Qor32s negated)
{
    /* The property lookup writes its one node into a scratch node; the node
     * joins the program through the bounds-checked append. */
    QorsRegExpNode node{};
    Qor32s count = 0;
    if (ownRegExpProperty(pCursor, &node, &count, negated) != 0)
        return false;
    if (count == 1)
        reEmitAppend(e, node);
    return true;
}

void reEmitRunByte(ReEmitter* e, Qor32s offset)
{
    if (e->runLen == 0)
        e->runStart = offset;
    ++e->runLen;
}

/* A literal that the search cannot look for unit by unit: a string that
 * folds by code point. */
static bool foldsByCodePoint(const ReEmitter* e, const QorsRegExpNode& n)
{
    return n.w0 == reOpString && n.w1 == reStringMultiUnit && (e->flags & reOpt_i);
}

/* Makes the literal node at idx the candidate, when it may be one. */
static void takeCandidate(ReEmitter* e, Qor32s idx)
{
    if (e->candidate == -2)
        return;
    if (foldsByCodePoint(e, e->prog[idx])) {
        e->candidate = -1;
        return;
    }
    e->candidate = idx;
    e->prog[idx].w3 = static_cast<Qor32s>(e->flags);
}

/* A run node (one byte or a string), made a candidate when it stands at
 * the top level and no top-level bar has been seen. Its index, or -1. */
static Qor32s emitRunNode(ReEmitter* e, Qor32s start, Qor32s len, bool mayBeCandidate)
{
    Qor32s idx;
    if (len == 1) {
        idx = reEmitNode(e, reOpChar, static_cast<Qor8u>(e->pattern[start]));
    } else {
        const bool multi = holdsMultiUnit(e->pattern + start, len);
        idx = reEmitNode(e, reOpString, multi ? reStringMultiUnit : 0, len);
        if (idx >= 0)
            e->prog[idx].w4 = static_cast<Qor32u>(start);
    }
    if (idx >= 0 && mayBeCandidate && e->depth == 0)
        takeCandidate(e, idx);
    return idx;
}

void reEmitFlush(ReEmitter* e)
{
    if (e->runLen == 0)
        return;
    const Qor32s len = e->runLen;
    e->runLen = 0;
    emitRunNode(e, e->runStart, len, true);
}

void reEmitQuotedRun(ReEmitter* e, Qor32s offset, Qor32s len)
{
    reEmitFlush(e);
    if (len > 0)
        emitRunNode(e, offset, len, true);
}

void reEmitEscapedChar(ReEmitter* e, Qor32s value)
{
    reEmitFlush(e);
    const Qor32s idx = reEmitNode(e, reOpChar, value);
    if (idx >= 0 && e->depth == 0 && e->candidate != -2) {
        e->candidate = idx;
        e->prog[idx].w3 = static_cast<Qor32s>(e->flags);
    }
}

void reEmitCharType(ReEmitter* e, Qor32s letter, ReNextQuantifier next)
{
    reEmitFlush(e);
    /* A merge keeps the order in which the lengths are tried: a repeat
     * that follows a lazy quantifier, or is lazy itself, keeps its item. */
    if (e->next >= 1 && isStandaloneType(e->prog[e->next - 1], letter) && next != reNextLazy) {
        const Qor32s n = next == reNextGreedy ? 1 : 2;
        reEmitNode(e, reOpGreedy, n, n);
        return;
    }
    if (e->next >= 2 && reIsQuantifier(e->prog[e->next - 1]) && isStandaloneType(e->prog[e->next - 2], letter)) {
        QorsRegExpNode& q = e->prog[e->next - 1];
        if (next == reNextNone) {
            /* "x*x" is "x+", and "x*?x" is "x+?". */
            q.w1 = addBound(q.w1, 1);
            q.w2 = addBound(q.w2, 1);
            return;
        }
        if (next == reNextGreedy && !reQuantLazy(q))
            return; /* the next quantifier is folded into q */
    }
    reEmitNode(e, reOpCharType, letter);
}

bool reEmitQuantifier(ReEmitter* e, Qor32s min, Qor32s max, bool lazy, bool afterQuantifierChar)
{
    /* A literal run gives up its last character to the quantifier: one
     * byte, or the whole of a multi-unit UTF-8 character. A pending run is
     * split as it is flushed; a string already written ("\Q...\E", or one
     * that white space or a comment of option x ended) is split in place. */
    Qor32s splitLast = -1;
    if (e->runLen > 0) {
        const Qor32s start = e->runStart;
        const Qor32s len = e->runLen;
        e->runLen = 0;
        const Qor32s last = lastCharLength(e->pattern + start, len);
        if (len > last)
            emitRunNode(e, start, len - last, false);
        splitLast = emitRunNode(e, start + len - last, last, false);
        if (splitLast < 0)
            return true; /* overflow: reported by the parser */
    } else if (e->next > 0 && e->prog[e->next - 1].w0 == reOpString) {
        const Qor32s idx = e->next - 1;
        const Qor32s start = static_cast<Qor32s>(e->prog[idx].w4);
        const Qor32s len = reStringLength(e->prog[idx]);
        const Qor32s last = lastCharLength(e->pattern + start, len);
        if (len > last) {
            const bool wasCandidate = e->candidate == idx;
            e->next = idx;
            emitRunNode(e, start, len - last, false);
            splitLast = emitRunNode(e, start + len - last, last, false);
            if (splitLast < 0)
                return true;
            if (wasCandidate)
                e->candidate = -1;
            if (wasCandidate && min >= 1)
                takeCandidate(e, splitLast);
        }
    }
    if (e->next == 0)
        return false;
    QorsRegExpNode& prev = e->prog[e->next - 1];
    if (prev.w0 == reOpAlt || reIsOpenerOp(prev.w0) || prev.w0 == reOpSetFlags)
        return false;
    if (reIsQuantifier(prev)) {
        /* A fold keeps the order in which the lengths are tried only when
         * both quantifiers are greedy or both lazy. */
        if (afterQuantifierChar || reQuantLazy(prev) != lazy)
            return false;
        prev.w1 = addBound(prev.w1, min);
        prev.w2 = addBound(prev.w2, max);
        return true;
    }
    const bool splitHere = e->next - 1 == splitLast;
    if ((prev.w0 == reOpChar || prev.w0 == reOpCodePoint || (prev.w0 == reOpString && splitHere)) && e->candidate != -2) {
        if (e->depth == 0 && min >= 1 && splitHere)
            takeCandidate(e, e->next - 1);
        else
            e->candidate = -1;
    }
    /* A literal that a quantifier may skip is not required. */
    if (prev.w0 == reOpString && e->candidate == e->next - 1 && min == 0)
        e->candidate = -1;
    const Qor32s endIdx = e->next - 1;
    if (reEmitNode(e, lazy ? reOpLazy : reOpGreedy, min, max) < 0)
        return true;
    QorsRegExpNode& end = e->prog[endIdx];
    if (end.w0 == reOpGroupEnd) {
        if (end.w3 == 1)
            end.w3 = -1;
        /* The opener: the nearest one before the end node with the same
         * signed serial (groups nested inside carry larger serials). */
        Qor32s p = endIdx - 1;
        while (p >= 0 && !(reIsOpenerOp(e->prog[p].w0) && reSerialOf(e->prog[p]) == reSerialOf(end)))
            --p;
        if (p >= 0 && reIsLookaroundOp(e->prog[p].w0)) {
            --e->next;            /* a repeated lookaround is tested once */
            if (min == 0)
                e->next = p;      /* ... or, when it may be skipped, not at all */
        }
    }
    return true;
}

void reEmitAlt(ReEmitter* e)
{
    if (e->depth == 0)
        e->candidate = -2;
    reEmitFlush(e);
    reEmitNode(e, reOpAlt, e->depth, static_cast<Qor32s>(e->flags));
}

void reEmitOpen(ReEmitter* e, Qor32u op, Qor32s serial, Qor32s w3)
{
    reEmitFlush(e);
    reEmitNode(e, op, e->depth, serial, w3);
}

ReCloseResult reEmitClose(ReEmitter* e, Qor32u restoredFlags, bool nextIsQuantifier)
{
    reEmitFlush(e);
    if (e->overflow)
        return reCloseKept;
    QorsRegExpNode* prog = e->prog;
    Qor32s p = e->next - 1;
    while (p >= 0 && !(reIsOpenerOp(prog[p].w0) && prog[p].w1 == e->depth))
        --p;
    if (p < 0)
        return reCloseBad; /* the parser balances groups; kept as a guard */
    const Qor32u op = prog[p].w0;
    const Qor32s serial = prog[p].w2;
    const Qor32s body = e->next - p - 1;
    const Qor32s count = quickCount(prog + p + 1, body);

    if (op == reOpNoCapture && ((body == 1 && count == 1) || (count >= 2 && !nextIsQuantifier))) {
        std::memmove(prog + p, prog + p + 1, sizeof(QorsRegExpNode) * static_cast<size_t>(body));
        --e->next;
        return reCloseRemoved;
    }

    Qor32s mark = 0;
    if ((op == reOpGroup || op == reOpNoCapture) && body > 0 && reIsQuantifier(prog[e->next - 1]) && count == 1)
        mark = 1;
    const bool isolated = op == reOpOnceOnly || reIsLookaroundOp(op);
    const Qor32s signedSerial = isolated ? -serial : serial;
    const Qor32s endIdx = reEmitNode(e, reOpGroupEnd, signedSerial, static_cast<Qor32s>(restoredFlags), mark);
    if (endIdx < 0)
        return reCloseKept;
    prog[p].w1 = signedSerial;
    prog[p].w2 = body;
    Qor32s bars = 0;
    for (Qor32s i = p + 1; i < endIdx; ++i) {
        if (prog[i].w0 == reOpAlt && prog[i].w1 == e->depth) {
            prog[i].w1 = signedSerial;
            ++bars;
        }
    }

    if (op == reOpCond) {
        const Qor32s q = p + 1;
        Qor32s yes;
        if (q < endIdx && prog[q].w0 == reOpBackRef)
            yes = q + 1;
        else if (q < endIdx && reIsLookaroundOp(prog[q].w0))
            yes = reEndOf(q, prog[q]) + 1;
        else
            return reCloseBad;
        if (yes < endIdx && reIsQuantifier(prog[yes]))
            return reCloseBad;
        if (bars > 1)
            return reCloseBad;
    }

    if (op == reOpLookBehind || op == reOpNegLookBehind) {
        for (Qor32s i = p + 1; i < endIdx; ++i) {
            if (prog[i].w0 == reOpBackRef)
                return reCloseBad;
            if (reIsQuantifier(prog[i]) && reQuantMin(prog[i]) != reQuantMax(prog[i]))
                return reCloseBad;
        }
        const Qor32s width = ownRegExpFixedWidth(prog + p, body, e->pattern);
        const Qor32s units = ownRegExpFixedWidth(prog + p, body, e->pattern, reWidthUnits);
        if (width < 0 || units < 0)
            return reCloseBad;
        prog[p].w3 = width;
        prog[p].w4 = static_cast<Qor32u>(units);
    }
    return reCloseKept;
}

Qor32s reEmitClassOpen(ReEmitter* e, bool negated)
{
    reEmitFlush(e);
    return reEmitNode(e, reOpClass, negated ? -1 : 0, 0);
}

Qor32s reEmitClassChar(ReEmitter* e, Qor32s value, bool codePoint, bool decoded)
{
    if (codePoint)
        return reEmitNode(e, reOpCodePoint, value, 0, 0);
    return reEmitNode(e, reOpChar, value, decoded ? reMemberDecoded : 0, 0);
}

void reEmitClassRange(ReEmitter* e, Qor32s index, Qor32s first, Qor32s last)
{
    if (index < 0 || index >= e->next)
        return;
    QorsRegExpNode& n = e->prog[index];
    n.w0 = reOpClassRange;
    n.w1 = first;
    n.w2 = last;
    n.w3 = 0;
    n.w4 = 0;
}

void reEmitClassType(ReEmitter* e, Qor32s letter)
{
    const Qor32s idx = reEmitNode(e, reOpCharType, letter, 0, 0);
    if (idx >= 0)
        e->prog[idx].w4 = reClassMemberMark;
}

int rePosixName(const char* s, char delim, Qor32s* pLen)
{
    for (int i = 0; i < static_cast<int>(sizeof kPosix / sizeof kPosix[0]); ++i) {
        const Qor32s len = kPosix[i].nameLen;
        if (std::strncmp(s, kPosix[i].name, static_cast<size_t>(len)) == 0 && s[len] == delim && s[len + 1] == ']') {
            *pLen = len;
            return i;
        }
    }
    return -1;
}

void reEmitPosix(ReEmitter* e, int nameIndex, bool negated)
{
    if (nameIndex == kPosixWord) {
        reEmitClassType(e, negated ? 'W' : 'w');
        return;
    }
    const PosixClass& c = kPosix[nameIndex];
    if (!negated || c.count == 1) {
        const Qor32s inv = negated ? -1 : 0;
        for (int i = 0; i < c.count; ++i) {
            const PosixMember& m = c.members[i];
            if (m.isChar)
                reEmitNode(e, reOpChar, m.first, 0, inv);
            else
                reEmitNode(e, reOpClassRange, m.first, m.last, inv);
        }
        return;
    }
    /* A negated class of several members holds what the class without "^"
     * does not: the bytes outside its members as ranges (which test the unit
     * of a single-unit character and the code point of a longer one), and
     * every code point from 256 up, which none of its members holds. */
    bool in[256] = {};
    for (int i = 0; i < c.count; ++i)
        for (int b = c.members[i].first; b <= c.members[i].last; ++b)
            in[b] = true;
    for (int b = 0; b < 256;) {
        if (in[b]) {
            ++b;
            continue;
        }
        int last = b;
        while (last + 1 < 256 && !in[last + 1])
            ++last;
        reEmitNode(e, reOpClassRange, b, last, 0);
        b = last + 1;
    }
    reEmitNode(e, reOpClassRange, 256, kTopCodePoint, 0);
}

ReClassResult reEmitClassClose(ReEmitter* e, Qor32s header)
{
    if (header < 0 || e->overflow)
        return reClassOk;
    QorsRegExpNode* prog = e->prog;
    const Qor32s count = e->next - header - 1;
    if (count == 0)
        return reClassEmpty;
    const bool negated = prog[header].w1 != 0;
    const QorsRegExpNode& m = prog[header + 1];
    if (!negated && count == 1 && m.w0 == reOpChar && m.w1 == '^' && m.w3 == 0)
        return reClassOnlyCaret;
    prog[header].w2 = count;
    if (!negated && count == 1 && (m.w0 == reOpCharType || (m.w0 == reOpChar && m.w2 == 0)) && m.w3 == 0) {
        prog[header] = m;
        prog[header].w2 = 0;
        prog[header].w4 = 0;
        e->next = header + 1;
    }
    return reClassOk;
}

bool reEmitFinish(ReEmitter* e, size_t programBytes, Qor32s* pRequired)
{
    QorsRegExpNode* prog = e->prog;
    Qor32s cand = e->candidate;
    if (cand >= 0) {
        for (Qor32s i = cand + 1; i < e->next; ++i) {
            if (!reIsQuantifier(prog[i])) {
                cand = -1;
                break;
            }
        }
    }
    Qor8u* const area = reinterpret_cast<Qor8u*>(prog);
    size_t used = sizeof(QorsRegExpNode) * static_cast<size_t>(e->next);
    for (Qor32s i = 0; i < e->next; ++i) {
        QorsRegExpNode& n = prog[i];
        if (n.w0 != reOpString)
            continue;
        const size_t len = static_cast<size_t>(reStringLength(n));
        if (len > programBytes - used)
            return false;
        std::memcpy(area + used, e->pattern + n.w4, len);
        n.w4 = reStoreRef(area, area + used);
        used += len;
    }
    *pRequired = cand < 0 ? -1 : cand;
    return true;
}
