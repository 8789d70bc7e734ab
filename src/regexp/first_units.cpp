/*
 * first_units.cpp - the first-unit analysis of a program (entry points in
 * first_units.h).
 *
 * The analysis walks a sequence of nodes: zero-width nodes (assertions,
 * option changes, lookarounds) are passed over; an item adds the first
 * units of what it can match and ends the walk unless its quantifier
 * allows zero copies; a group adds the units of every alternative of its
 * body and is passed over when its body or its quantifier allows the empty
 * text. Anything it cannot tell (back references, conditionals, unknown
 * nodes) makes the set full. Multi-unit characters are covered by adding
 * every unit from 0x80 up for items that test code points.
 */
#include "regexp/first_units.h"

#include "regexp/char_tests.h"
#include "regexp/unicode.h"


ReFirstUnits::ReFirstUnits(const QorsRegExpNode* program, Qor32s nodeCount, Qor32u optionBits)
    : prog_(program), nodes_(nodeCount), foldFlags_(optionBits & (reOpt_i | reOpt_s))
{
    for (Qor32u& w : memoDone_)
        w = 0;
    for (Qor32s i = 0; i < nodeCount; ++i) {
        const QorsRegExpNode& n = program[i];
        if (reOpOf(n) == reOpSetFlags)
            foldFlags_ |= reSetFlagsWord(n) & (reOpt_i | reOpt_s);
        else if (reOpOf(n) == reOpFlagGroup)
            foldFlags_ |= static_cast<Qor32u>(n.w3) & (reOpt_i | reOpt_s);
        else if (reOpOf(n) == reOpAlt || reOpOf(n) == reOpGroupEnd)
            foldFlags_ |= static_cast<Qor32u>(n.w2) & (reOpt_i | reOpt_s);
    }
}

/* A class that never matches a unit of 0x80 or above, single or leading
 * (without case folding): not negated, and every member an ASCII test. */
static bool asciiClass(const QorsRegExpNode* n)
{
    if (n->w1 != 0)
        return false;
    for (Qor32s i = 1; i <= n->w2; ++i) {
        const QorsRegExpNode& m = n[i];
        if (m.w3 != 0)
            return false;
        if (reOpOf(m) == reOpChar && m.w1 >= 0 && m.w1 < 0x80)
            continue;
        if (reOpOf(m) == reOpClassRange && m.w1 >= 0 && m.w2 < 0x80)
            continue;
        if (reOpOf(m) == reOpCharType && (m.w1 == 'd' || m.w1 == 's' || m.w1 == 'w'))
            continue;
        return false;
    }
    return true;
}

Qor32s reEncodeUtf8(Qor32s cp, Qor8u out[6])
{
    if (cp < 0)
        return 0;
    const Qor32u v = static_cast<Qor32u>(cp);
    if (v < 0x80) {
        out[0] = static_cast<Qor8u>(v);
        return 1;
    }
    Qor32s n = 2;
    while (n < 6 && v >= (Qor32u{1} << (5 * n + 1)))
        ++n;
    for (Qor32s i = n - 1; i > 0; --i)
        out[i] = static_cast<Qor8u>(0x80 | ((v >> (6 * (n - 1 - i))) & 0x3F));
    out[0] = static_cast<Qor8u>((0xFF00u >> n) | (v >> (6 * (n - 1))));
    return n;
}

namespace {

/* Bits of the ASCII units (four words) for which the class-type letter
 * holds, as reTypeTest gives it. */
void typeAsciiBits(Qor32s letter, bool dotAll, Qor32u out[4])
{
    constexpr Qor32u kDigits[4] = {0, 0x03FF0000u, 0, 0};
    constexpr Qor32u kSpace[4] = {0x00003600u, 0x00000001u, 0, 0};
    constexpr Qor32u kWord[4] = {0, 0x03FF0000u, 0x87FFFFFEu, 0x07FFFFFEu};
    const Qor32u* base = nullptr;
    bool invert = false;
    switch (letter) {
    case 'd': base = kDigits; break;
    case 'D': base = kDigits; invert = true; break;
    case 's': base = kSpace; break;
    case 'S': base = kSpace; invert = true; break;
    case 'w': base = kWord; break;
    case 'W': base = kWord; invert = true; break;
    case '.':
        out[0] = dotAll ? ~Qor32u{0} : ~(Qor32u{1} << reLineFeed);
        out[1] = out[2] = out[3] = ~Qor32u{0};
        return;
    default:
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = invert ? ~base[k] : base[k];
}

void addRangeBits(Qor32u out[4], Qor32s lo, Qor32s hi)
{
    if (lo < 0)
        lo = 0;
    if (hi > 0x7F)
        hi = 0x7F;
    for (Qor32s k = 0; k < 4; ++k) {
        const Qor32s a = lo > 32 * k ? lo - 32 * k : 0;
        const Qor32s z = hi < 32 * k + 31 ? hi - 32 * k : 31;
        if (a > z)
            continue;
        const Qor32u upTo = z == 31 ? ~Qor32u{0} : (Qor32u{1} << (z + 1)) - 1;
        out[k] |= upTo & ~((Qor32u{1} << a) - 1);
    }
}

} // namespace

void reClassAsciiBits(const QorsRegExpNode* cls, bool fold, Qor32u out[4])
{
    Qor32u any[4] = {0, 0, 0, 0};
    bool plain = true;
    for (Qor32s i = 1; i <= cls->w2 && plain; ++i) {
        const QorsRegExpNode& m = cls[i];
        const Qor32u op = reOpOf(m);
        if (m.w3 != 0 && m.w3 != -1 && op != reOpProperty && op != reOpRange && op != reOpRangeSet) {
            plain = false;
            break;
        }
        Qor32u bits[4] = {0, 0, 0, 0};
        switch (reOpOf(m)) {
        case reOpChar:
            if (m.w1 >= 0 && m.w1 < 0x80) {
                addRangeBits(bits, m.w1, m.w1);
                if (fold && ((static_cast<Qor32u>(m.w1) | 0x20u) - 'a' < 26u))
                    addRangeBits(bits, m.w1 ^ 0x20, m.w1 ^ 0x20);
            }
            break;
        case reOpClassRange:
            if (m.w1 > 255 || m.w2 > 255 || m.w1 > m.w2) {
                plain = m.w1 <= 255 && m.w2 <= 255;  /* an empty range holds nothing */
                break;
            }
            addRangeBits(bits, m.w1, m.w2);
            if (fold) {
                /* u is in when its other case is: the letters of the range,
                 * swapped (A-Z are bits 1-26 of word 2, a-z of word 3). */
                const Qor32u upper = bits[2] & 0x07FFFFFEu, lower = bits[3] & 0x07FFFFFEu;
                bits[3] |= upper;
                bits[2] |= lower;
            }
            break;
        case reOpCharType:
            typeAsciiBits(m.w1, false, bits);
            break;
        default:
            plain = false;
            break;
        }
        if (!plain)
            break;
        if (m.w3 == -1)
            for (int k = 0; k < 4; ++k)
                bits[k] = ~bits[k];
        for (int k = 0; k < 4; ++k)
            any[k] |= bits[k];
    }
    if (!plain) {
        /* Members the word-wise form does not cover: the class test itself. */
        for (int k = 0; k < 4; ++k)
            any[k] = 0;
        for (Qor32u b = 0; b < 0x80; ++b)
            if (reClassTest(cls, b, ReChar{static_cast<Qor32s>(b), 1}, fold ? Qor32u{reOpt_i} : Qor32u{0}))
                any[b >> 5] |= Qor32u{1} << (b & 31);
        for (int k = 0; k < 4; ++k)
            out[k] = any[k];
        return;
    }
    for (int k = 0; k < 4; ++k)
        out[k] = cls->w1 == -1 ? ~any[k] : any[k];
}

void ReFirstUnits::item(const QorsRegExpNode* n, ReUnitSet& set) const
{
    const Qor32s at = static_cast<Qor32s>(n - prog_);
    if (at >= 0 && at < kMemo && (memoDone_[at >> 5] >> (at & 31)) & 1) {
        set.unite(memo_[at]);
        return;
    }
    ReUnitSet own;
    own.clear();
    itemUnits(n, own);
    if (at >= 0 && at < kMemo) {
        memo_[at] = own;
        memoDone_[at >> 5] |= Qor32u{1} << (at & 31);
    }
    set.unite(own);
}

void ReFirstUnits::itemUnits(const QorsRegExpNode* n, ReUnitSet& set) const
{
    const bool fold = (foldFlags_ & reOpt_i) != 0;
    auto addUnit = [&](Qor32u b) {
        set.add(b & 0xFF);
        if (fold && ((b | 0x20u) - 'a' < 26u))
            set.add(b ^ 0x20u);
    };
    switch (reOpOf(*n)) {
    case reOpChar:
        addUnit(static_cast<Qor32u>(n->w1));
        return;
    case reOpString: {
        const Qor8u* lit = reStringBytes(prog_, *n);
        if (fold && reStringIsMultiUnit(*n) && lit[0] >= 0x80) {
            /* A character folded by code point: its partners may begin
             * with any lead unit, or be ASCII. */
            const Qor32s cp = reDecodeUtf8(lit, reStringLength(*n)).cp;
            for (Qor32u b = 0; b < 0x80; ++b)
                if (reFoldCase(static_cast<Qor32s>(b)) == reFoldCase(cp))
                    set.add(b);
            for (Qor32u b = 0x80; b < 256; ++b)
                set.add(b);
            return;
        }
        addUnit(lit[0]);
        return;
    }
    case reOpCharType: {
        Qor32u bits[4], dotAll[4];
        typeAsciiBits(n->w1, false, bits);
        typeAsciiBits(n->w1, (foldFlags_ & reOpt_s) != 0, dotAll);
        for (int k = 0; k < 4; ++k)
            set.w[k] |= bits[k] | dotAll[k];
        /* The type test reads a unit from 0x80 up as it is, and holds for
         * all of them or none. */
        if (reTypeTest(n->w1, 0x80, false) >= 0 || ((foldFlags_ & reOpt_s) && reTypeTest(n->w1, 0x80, true) >= 0))
            for (int k = 4; k < 8; ++k)
                set.w[k] = ~Qor32u{0};
        return;
    }
    case reOpClass: {
        Qor32u bits[4];
        reClassAsciiBits(n, false, bits);
        for (int k = 0; k < 4; ++k)
            set.w[k] |= bits[k];
        if (fold) {
            reClassAsciiBits(n, true, bits);
            for (int k = 0; k < 4; ++k)
                set.w[k] |= bits[k];
        }
        if (fold || !asciiClass(n))
            for (int k = 4; k < 8; ++k)
                set.w[k] = ~Qor32u{0};
        return;
    }
    case reOpCodePoint:
    case reOpRange:
        if (!fold && (reOpOf(*n) == reOpCodePoint || n->w3 == 0)) {
            /* The lead units of the code points lo..hi, and the units that
             * read as themselves (invalid forms) inside lo..hi. */
            const Qor32s lo = n->w1;
            const Qor32s hi = reOpOf(*n) == reOpCodePoint ? n->w1 : n->w2;
            for (Qor32s b = lo < 0 ? 0 : lo; b <= hi && b < 256; ++b)
                set.add(static_cast<Qor32u>(b));
            struct Band { Qor32s first, last, shift; Qor32u mark; };
            const Band bands[] = {{0x80, 0x7FF, 6, 0xC0}, {0x800, 0xFFFF, 12, 0xE0}, {0x10000, 0x1FFFFF, 18, 0xF0},
                                  {0x200000, 0x3FFFFFF, 24, 0xF8}, {0x4000000, 0x7FFFFFFF, 30, 0xFC}};
            for (const Band& band : bands) {
                const Qor32s a = lo > band.first ? lo : band.first;
                const Qor32s z = hi < band.last ? hi : band.last;
                for (Qor32s v = a >> band.shift; a <= z && v <= (z >> band.shift); ++v)
                    set.add((band.mark | static_cast<Qor32u>(v)) & 0xFF);
            }
            return;
        }
        [[fallthrough]];
    case reOpRangeSet:
        for (Qor32u b = 0; b < 0x80; ++b)
            if (reCodePointItem(n, static_cast<Qor32s>(b), 0) ||
                (fold && reCodePointItem(n, static_cast<Qor32s>(b), reOpt_i)))
                set.add(b);
        for (Qor32u b = 0x80; b < 256; ++b)
            set.add(b);
        return;
    case reOpProperty: {
        /* The category test reads no case flag: ASCII at once, and every
         * unit from 0x80 up. */
        Qor32u bits[4];
        reCategoryAsciiBits(n->w1, bits);
        for (int k = 0; k < 4; ++k)
            set.w[k] |= n->w2 != 0 ? ~bits[k] : bits[k];
        for (int k = 4; k < 8; ++k)
            set.w[k] = ~Qor32u{0};
        return;
    }
    default:
        set.addAll();
        return;
    }
}

namespace {

constexpr Qor32s kNotZeroWidth = -1;
constexpr Qor32s kUnknownBody = -2;

/* Past a zero-width node at i (a flag change, an assertion or a lookaround,
 * with a quantifier after it): the index of the node after it;
 * kNotZeroWidth when the node at i consumes, kUnknownBody for a lookaround
 * whose end cannot be told. */
Qor32s pastZeroWidth(const QorsRegExpNode* prog, Qor32s nodes, Qor32s i)
{
    const QorsRegExpNode* n = prog + i;
    switch (reOpOf(*n)) {
    case reOpSetFlags:
        return i + 1;
    case reOpAssert:
        return reQuantifierAfter(prog, nodes, i) ? i + 2 : i + 1;
    case reOpLookBehind:
    case reOpNegLookBehind:
    case reOpLookAhead:
    case reOpNegLookAhead: {
        const Qor32s e = reEndOf(i, *n);
        if (reBodyLength(*n) < 0 || e >= nodes)
            return kUnknownBody;
        return reQuantifierAfter(prog, nodes, e) ? e + 2 : e + 1;
    }
    default:
        return kNotZeroWidth;
    }
}

/* Calls each(a, b) for every alternative a..b-1 of the body of the group
 * node at i, whose end node is e, in order; false as soon as a call gives
 * false. */
template <class Each>
bool eachAlternative(const QorsRegExpNode* prog, Qor32s i, Qor32s e, Each each)
{
    const Qor32s serial = reSerialOf(prog[i]);
    Qor32s a = i + 1;
    for (Qor32s b = i + 1; b <= e; ++b) {
        if (b == e || reIsBarOf(prog[b], serial)) {
            if (!each(a, b))
                return false;
            a = b + 1;
        }
    }
    return true;
}

} // namespace

bool ReFirstUnits::sequence(Qor32s from, Qor32s to, ReUnitSet& set) const
{
    Qor32s i = from;
    while (i < to) {
        const Qor32s past = pastZeroWidth(prog_, nodes_, i);
        if (past >= 0) {
            i = past;
            continue;
        }
        if (past == kUnknownBody) {
            set.addAll();
            return true;
        }
        const QorsRegExpNode* n = prog_ + i;
        switch (reOpOf(*n)) {
        case reOpChar:
        case reOpString:
        case reOpCharType:
        case reOpClass:
        case reOpCodePoint:
        case reOpProperty:
        case reOpRange:
        case reOpRangeSet: {
            item(n, set);
            const Qor32s qi = i + reItemSpan(*n);
            if (reMayRepeatZero(prog_, nodes_, i)) {
                i = qi + 1;
                continue;
            }
            return false;
        }
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpOnceOnly: {
            const Qor32s e = reEndOf(i, *n);
            if (reBodyLength(*n) < 0 || e >= nodes_) {
                set.addAll();
                return true;
            }
            bool nullable = false;
            eachAlternative(prog_, i, e, [&](Qor32s a, Qor32s b) {
                nullable = sequence(a, b, set) || nullable;
                return true;
            });
            const bool q = reQuantifierAfter(prog_, nodes_, e) != nullptr;
            if (nullable || reMayRepeatZero(prog_, nodes_, e)) {
                i = q ? e + 2 : e + 1;
                continue;
            }
            return false;
        }
        default:
            set.addAll();
            return true;
        }
    }
    return true;
}

bool ReFirstUnits::pairs(Qor32s from, Qor32s to, Qor32s serial, ReUnitSet& a, ReUnitSet& b) const
{
    const bool fold = (foldFlags_ & reOpt_i) != 0;
    auto addUnit = [&](ReUnitSet& set, Qor32u u) {
        set.add(u & 0xFF);
        if (fold && ((u | 0x20u) - 'a' < 26u))
            set.add(u ^ 0x20u);
    };
    Qor32s alt = from;
    for (Qor32s end = from;; ++end) {
        if (end < to && !reIsBarOf(prog_[end], serial))
            continue;
        /* One alternative: alt..end-1. */
        Qor32s i = alt;
        while (i < end && reOpOf(prog_[i]) == reOpSetFlags)
            ++i;
        if (i >= end)
            return false;
        const QorsRegExpNode* n = prog_ + i;
        const Qor32s span = reItemSpan(*n);
        if (reOpOf(*n) == reOpString) {
            const Qor8u* lit = reStringBytes(prog_, *n);
            if (reStringLength(*n) < 2 || reQuantifierAfter(prog_, nodes_, i) || (fold && reStringIsMultiUnit(*n)))
                return false;
            addUnit(a, lit[0]);
            addUnit(b, lit[1]);
        } else if (reOpOf(*n) == reOpCodePoint && !fold && n->w1 >= 0x800 && n->w1 <= 0x10FFFF &&
                   !reQuantifierAfter(prog_, nodes_, i)) {
            const Qor32u cp = static_cast<Qor32u>(n->w1);
            if (cp < 0x10000) {
                a.add(0xE0 | (cp >> 12));
                b.add(0x80 | ((cp >> 6) & 0x3F));
            } else {
                a.add(0xF0 | (cp >> 18));
                b.add(0x80 | ((cp >> 12) & 0x3F));
            }
        } else if ((reOpOf(*n) == reOpChar && n->w1 < 0x80) || (reOpOf(*n) == reOpClass && !fold && asciiClass(n)) ||
                   (reOpOf(*n) == reOpCharType && (n->w1 == 'd' || n->w1 == 's' || n->w1 == 'w'))) {
            /* One single-unit item, then something that must consume. */
            if (reQuantifierAfter(prog_, nodes_, i) || i + span >= end)
                return false;
            item(n, a);
            ReUnitSet next;
            next.clear();
            if (!mustStartWith(i + span, next))
                return false;
            b.unite(next);
        } else if ((reOpOf(*n) == reOpGroup || reOpOf(*n) == reOpNoCapture) && reBodyLength(*n) >= 0 &&
                   reEndOf(i, *n) < nodes_ && !reQuantifierAfter(prog_, nodes_, reEndOf(i, *n))) {
            if (!pairs(i + 1, reEndOf(i, *n), reSerialOf(*n), a, b))
                return false;
        } else {
            return false;
        }
        if (end >= to)
            return !a.full() || !b.full();
        alt = end + 1;
    }
}

int64_t ReFirstUnits::maxLength(Qor32s from, Qor32s to, Qor32s serial) const
{
    auto times = [](int64_t a, int64_t b) {
        if (a == 0 || b == 0)
            return int64_t{0};
        if (a >= kUnbounded || b >= reRepeatInfinite || a * b >= kUnbounded)
            return kUnbounded;
        return a * b;
    };
    int64_t best = 0, cur = 0;
    Qor32s i = from;
    while (i < to) {
        const QorsRegExpNode* n = prog_ + i;
        int64_t w = 0;
        Qor32s next = i + 1;
        switch (reOpOf(*n)) {
        case reOpChar:
        case reOpAnyByte:
            w = 1;
            break;
        case reOpString:
            /* Folded by code point, a character may take up to half as
             * many units again as the pattern's. */
            w = reStringLength(*n);
            if ((foldFlags_ & reOpt_i) && reStringIsMultiUnit(*n))
                w *= 2;
            break;
        case reOpCharType:
            w = (n->w1 == 'd' || n->w1 == 's' || n->w1 == 'w') ? 1 : 6;
            break;
        case reOpClass:
            w = 6;
            next = i + reItemSpan(*n);
            break;
        case reOpCodePoint:
        case reOpProperty:
        case reOpRange:
        case reOpRangeSet:
            w = 6;
            break;
        case reOpAssert:
        case reOpSetFlags:
            w = 0;
            break;
        case reOpAlt:
            if (reSerialOf(*n) == serial) {
                best = cur > best ? cur : best;
                cur = 0;
                i = next;
                continue;
            }
            return kUnbounded;
        case reOpLookBehind:
        case reOpNegLookBehind:
        case reOpLookAhead:
        case reOpNegLookAhead:
            w = 0;
            next = reEndOf(i, *n) + 1;
            break;
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpOnceOnly: {
            const Qor32s e = reEndOf(i, *n);
            if (reBodyLength(*n) < 0 || e >= nodes_)
                return kUnbounded;
            w = maxLength(i + 1, e, reSerialOf(*n));
            next = e + 1;
            break;
        }
        default:
            return kUnbounded;
        }
        if (reQuantifierAt(prog_, nodes_, next)) {
            w = times(w, reQuantMax(prog_[next]));
            ++next;
        }
        cur = cur + w >= kUnbounded ? kUnbounded : cur + w;
        i = next;
    }
    return cur > best ? cur : best;
}

bool ReFirstUnits::mustStartWith(Qor32s i, ReUnitSet& set) const
{
    const QorsRegExpNode* n = prog_ + i;
    switch (reOpOf(*n)) {
    case reOpChar:
    case reOpString:
    case reOpCharType:
    case reOpClass:
    case reOpCodePoint:
    case reOpProperty:
    case reOpRange:
    case reOpRangeSet: {
        if (reMayRepeatZero(prog_, nodes_, i))
            return false;
        item(n, set);
        return true;
    }
    case reOpGroup:
    case reOpNoCapture:
    case reOpOnceOnly: {
        const Qor32s e = reEndOf(i, *n);
        if (reBodyLength(*n) < 0 || e >= nodes_ || reMayRepeatZero(prog_, nodes_, e))
            return false;
        if (!eachAlternative(prog_, i, e, [&](Qor32s a, Qor32s b) { return !sequence(a, b, set); }))
            return false;
        return !set.full();
    }
    default:
        return false;
    }
}


bool ReFirstUnits::literalFactor(Qor32s from, Qor32s to, Qor32s serial, ReLiteralFactor& f) const
{
    Qor32s alt = from;
    for (Qor32s end = from;; ++end) {
        if (end < to && !reIsBarOf(prog_[end], serial))
            continue;
        ReUnitSet none;
        none.clear();
        if (!literalAlternative(alt, end, none, 0, 0, f))
            return false;
        if (end >= to)
            return true;
        alt = end + 1;
    }
}

/* One alternative from..to-1 after a run already described by run, minRun
 * and maxRun: zero-width nodes are passed over, single items extend the
 * run, the first literal ends it, and a group continues the walk in each
 * of its alternatives. */
bool ReFirstUnits::literalAlternative(Qor32s from, Qor32s to, ReUnitSet run, int64_t minRun, int64_t maxRun,
                                      ReLiteralFactor& f) const
{
    const bool fold = (foldFlags_ & reOpt_i) != 0;
    auto found = [&](const Qor8u* lit, Qor32s n) {
        if (!f.literals.add(lit, n, fold))
            return false;
        f.run.unite(run);
        f.minRun = minRun < f.minRun ? minRun : f.minRun;
        f.maxRun = maxRun > f.maxRun ? maxRun : f.maxRun;
        return true;
    };
    Qor32s i = from;
    while (i < to) {
        const Qor32s past = pastZeroWidth(prog_, nodes_, i);
        if (past >= 0) {
            i = past;
            continue;
        }
        if (past == kUnknownBody)
            return false;
        const QorsRegExpNode* n = prog_ + i;
        switch (reOpOf(*n)) {
        case reOpString: {
            /* A string that folds by code point is looked for by its ASCII
             * head only: ASCII pattern units fold by the ASCII rule, the
             * other characters may match other units. A repeated string is
             * one character, and with minimum 0 a part of the run. */
            const Qor8u* lit = reStringBytes(prog_, *n);
            const Qor32s full = reStringLength(*n);
            const bool byCodePoint = fold && reStringIsMultiUnit(*n);
            Qor32s len = full;
            if (byCodePoint)
                for (len = 0; len < full && lit[len] < 0x80;)
                    ++len;
            if (reMayRepeatZero(prog_, nodes_, i)) {
                const QorsRegExpNode* q = reQuantifierAfter(prog_, nodes_, i);
                if (byCodePoint)
                    return false;
                for (Qor32s k = 0; k < full; ++k) {
                    run.add(lit[k]);
                    if (fold && ((Qor32u{lit[k]} | 0x20u) - 'a' < 26u))
                        run.add(Qor32u{lit[k]} ^ 0x20u);
                }
                const Qor32s hi = reQuantMax(*q);
                if (hi >= reRepeatInfinite || maxRun >= kUnbounded)
                    maxRun = kUnbounded;
                else
                    maxRun += static_cast<int64_t>(hi) * full;
                i += 2;
                continue;
            }
            if (len < 1)
                return false;
            return found(lit, len);
        }
        case reOpChar:
        case reOpAnyByte:
        case reOpCharType:
        case reOpClass:
        case reOpCodePoint:
        case reOpProperty:
        case reOpRange:
        case reOpRangeSet: {
            const Qor32s qi = i + reItemSpan(*n);
            const QorsRegExpNode* quant = reQuantifierAfter(prog_, nodes_, i);
            const bool q = quant != nullptr;
            const Qor32s lo = q ? reQuantMin(*quant) : 1;
            const Qor32s hi = q ? reQuantMax(*quant) : 1;
            if (reOpOf(*n) == reOpChar && lo >= 1) {
                if (n->w1 < 0 || n->w1 > 255)
                    return false;
                const Qor8u b = static_cast<Qor8u>(n->w1);
                return found(&b, 1);
            }
            if (reOpOf(*n) == reOpCodePoint && lo >= 1 && !fold && n->w1 >= 0x100) {
                /* Read as UTF-8, only the shortest form gives this code
                 * point; as bytes, nothing matches it. */
                Qor8u units[6];
                const Qor32s len = reEncodeUtf8(n->w1, units);
                return len > 0 && found(units, len);
            }
            /* One unit per copy for items that match ASCII units only;
             * otherwise up to six (the longest form the decoder reads). */
            bool single = reOpOf(*n) == reOpChar || reOpOf(*n) == reOpAnyByte ||
                          (reOpOf(*n) == reOpCharType && (n->w1 == 'd' || n->w1 == 's' || n->w1 == 'w'));
            ReUnitSet units;
            units.clear();
            if (reOpOf(*n) == reOpAnyByte) {
                units.addAll();
            } else if (reOpOf(*n) == reOpChar) {
                if (n->w1 < 0 || n->w1 > 255)
                    return false;
                units.add(static_cast<Qor32u>(n->w1));
                if (fold && ((static_cast<Qor32u>(n->w1) | 0x20u) - 'a' < 26u))
                    units.add(static_cast<Qor32u>(n->w1) ^ 0x20u);
            } else {
                item(n, units);
                if (reOpOf(*n) == reOpClass && !fold && asciiClass(n))
                    single = true;
            }
            if (!single)
                for (int k = 4; k < 8; ++k)
                    units.w[k] = ~Qor32u{0};
            run.unite(units);
            minRun += lo;
            if (hi >= reRepeatInfinite || maxRun >= kUnbounded)
                maxRun = kUnbounded;
            else
                maxRun += static_cast<int64_t>(hi) * (single ? 1 : 6);
            i = q ? qi + 1 : qi;
            continue;
        }
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpOnceOnly: {
            const Qor32s e = reEndOf(i, *n);
            if (reBodyLength(*n) < 0 || e >= nodes_ || reMayRepeatZero(prog_, nodes_, e))
                return false;
            return eachAlternative(prog_, i, e, [&](Qor32s a, Qor32s b) {
                return literalAlternative(a, b, run, minRun, maxRun, f);
            });
        }
        default:
            return false;
        }
    }
    return false;
}
