/*
 * first_units.cpp - the first-unit set of a program and the vector scan
 * for it (entry points in first_units.h).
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

#include <tmmintrin.h>

int ReUnitSet::count() const
{
    int n = 0;
    for (int i = 0; i < 4; ++i)
        n += __builtin_popcountll(w[i]);
    return n;
}

ReFirstUnits::ReFirstUnits(const QorsRegExpNode* program, Qor32s nodeCount, Qor32u optionBits)
    : prog_(program), nodes_(nodeCount), foldFlags_(optionBits & (reOpt_i | reOpt_s))
{
    for (Qor32s i = 0; i < nodeCount; ++i) {
        const QorsRegExpNode& n = program[i];
        if (n.w0 == reOpSetFlags)
            foldFlags_ |= static_cast<Qor32u>(n.w1) & (reOpt_i | reOpt_s);
        else if (n.w0 == reOpFlagGroup)
            foldFlags_ |= static_cast<Qor32u>(n.w3) & (reOpt_i | reOpt_s);
        else if (n.w0 == reOpAlt || n.w0 == reOpGroupEnd)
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
        if (m.w0 == reOpChar && m.w1 >= 0 && m.w1 < 0x80)
            continue;
        if (m.w0 == reOpClassRange && m.w1 >= 0 && m.w2 < 0x80)
            continue;
        if (m.w0 == reOpCharType && (m.w1 == 'd' || m.w1 == 's' || m.w1 == 'w'))
            continue;
        return false;
    }
    return true;
}

void ReFirstUnits::item(const QorsRegExpNode* n, ReUnitSet& set) const
{
    const bool fold = (foldFlags_ & reOpt_i) != 0;
    auto addUnit = [&](Qor32u b) {
        set.add(b & 0xFF);
        if (fold && ((b | 0x20u) - 'a' < 26u))
            set.add(b ^ 0x20u);
    };
    switch (n->w0) {
    case reOpChar:
        addUnit(static_cast<Qor32u>(n->w1));
        return;
    case reOpString: {
        const Qor8u* lit = reLoadRef(prog_, n->w4);
        if (fold && n->w1 == reStringMultiUnit && lit[0] >= 0x80) {
            /* A character folded by code point: its partners may begin
             * with any lead unit, or be ASCII. */
            const Qor32s cp = reDecodeUtf8(lit, n->w2).cp;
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
    case reOpCharType:
        for (Qor32u b = 0; b < 256; ++b)
            if (reTypeTest(n->w1, b, false) >= 0 || ((foldFlags_ & reOpt_s) && reTypeTest(n->w1, b, true) >= 0))
                set.add(b);
        return;
    case reOpClass:
        for (Qor32u b = 0; b < 0x80; ++b)
            if (reClassTest(n, b, ReChar{static_cast<Qor32s>(b), 1}, 0) ||
                (fold && reClassTest(n, b, ReChar{static_cast<Qor32s>(b), 1}, reOpt_i)))
                set.add(b);
        if (fold || !asciiClass(n))
            for (Qor32u b = 0x80; b < 256; ++b)
                set.add(b);
        return;
    case reOpCodePoint:
    case reOpRange:
        if (!fold && (n->w0 == reOpCodePoint || n->w3 == 0)) {
            /* The lead units of the code points lo..hi, and the units that
             * read as themselves (invalid forms) inside lo..hi. */
            const Qor32s lo = n->w1;
            const Qor32s hi = n->w0 == reOpCodePoint ? n->w1 : n->w2;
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
    case reOpProperty:
    case reOpRangeSet:
        for (Qor32u b = 0; b < 0x80; ++b)
            if (reCodePointItem(n, static_cast<Qor32s>(b), 0) ||
                (fold && reCodePointItem(n, static_cast<Qor32s>(b), reOpt_i)))
                set.add(b);
        for (Qor32u b = 0x80; b < 256; ++b)
            set.add(b);
        return;
    default:
        set.addAll();
        return;
    }
}

bool ReFirstUnits::sequence(Qor32s from, Qor32s to, ReUnitSet& set) const
{
    auto isQuant = [&](Qor32s i) {
        return i < nodes_ && (prog_[i].w0 == reOpLazy || prog_[i].w0 == reOpGreedy);
    };
    Qor32s i = from;
    while (i < to) {
        const QorsRegExpNode* n = prog_ + i;
        switch (n->w0) {
        case reOpSetFlags:
            ++i;
            continue;
        case reOpAssert:
            i += isQuant(i + 1) ? 2 : 1;
            continue;
        case reOpLookBehind:
        case reOpNegLookBehind:
        case reOpLookAhead:
        case reOpNegLookAhead: {
            const Qor32s e = i + n->w2 + 1;
            if (n->w2 < 0 || e >= nodes_) {
                set.addAll();
                return true;
            }
            i = isQuant(e + 1) ? e + 2 : e + 1;
            continue;
        }
        case reOpChar:
        case reOpString:
        case reOpCharType:
        case reOpClass:
        case reOpCodePoint:
        case reOpProperty:
        case reOpRange:
        case reOpRangeSet: {
            item(n, set);
            const Qor32s qi = i + (n->w0 == reOpClass ? 1 + n->w2 : 1);
            if (isQuant(qi) && prog_[qi].w1 == 0) {
                i = qi + 1;
                continue;
            }
            return false;
        }
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpOnceOnly: {
            const Qor32s e = i + n->w2 + 1;
            if (n->w2 < 0 || e >= nodes_) {
                set.addAll();
                return true;
            }
            bool nullable = false;
            Qor32s a = i + 1;
            for (Qor32s b = i + 1; b <= e; ++b) {
                if (b == e || (prog_[b].w0 == reOpAlt && prog_[b].w1 == n->w1)) {
                    nullable = sequence(a, b, set) || nullable;
                    a = b + 1;
                }
            }
            const bool q = isQuant(e + 1);
            if (nullable || (q && prog_[e + 1].w1 == 0)) {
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
    auto isQuant = [&](Qor32s k) {
        return k < nodes_ && (prog_[k].w0 == reOpLazy || prog_[k].w0 == reOpGreedy);
    };
    const bool fold = (foldFlags_ & reOpt_i) != 0;
    auto addUnit = [&](ReUnitSet& set, Qor32u u) {
        set.add(u & 0xFF);
        if (fold && ((u | 0x20u) - 'a' < 26u))
            set.add(u ^ 0x20u);
    };
    Qor32s alt = from;
    for (Qor32s end = from;; ++end) {
        if (end < to && !(prog_[end].w0 == reOpAlt && prog_[end].w1 == serial))
            continue;
        /* One alternative: alt..end-1. */
        Qor32s i = alt;
        while (i < end && prog_[i].w0 == reOpSetFlags)
            ++i;
        if (i >= end)
            return false;
        const QorsRegExpNode* n = prog_ + i;
        const Qor32s span = n->w0 == reOpClass ? 1 + n->w2 : 1;
        if (n->w0 == reOpString) {
            const Qor8u* lit = reLoadRef(prog_, n->w4);
            if (n->w2 < 2 || isQuant(i + 1) || (fold && n->w1 == reStringMultiUnit))
                return false;
            addUnit(a, lit[0]);
            addUnit(b, lit[1]);
        } else if (n->w0 == reOpCodePoint && !fold && n->w1 >= 0x800 && n->w1 <= 0x10FFFF && !isQuant(i + 1)) {
            const Qor32u cp = static_cast<Qor32u>(n->w1);
            if (cp < 0x10000) {
                a.add(0xE0 | (cp >> 12));
                b.add(0x80 | ((cp >> 6) & 0x3F));
            } else {
                a.add(0xF0 | (cp >> 18));
                b.add(0x80 | ((cp >> 12) & 0x3F));
            }
        } else if ((n->w0 == reOpChar && n->w1 < 0x80) || (n->w0 == reOpClass && !fold && asciiClass(n)) ||
                   (n->w0 == reOpCharType && (n->w1 == 'd' || n->w1 == 's' || n->w1 == 'w'))) {
            /* One single-unit item, then something that must consume. */
            if (isQuant(i + span) || i + span >= end)
                return false;
            item(n, a);
            ReUnitSet next;
            next.clear();
            if (!mustStartWith(i + span, next))
                return false;
            b.unite(next);
        } else if ((n->w0 == reOpGroup || n->w0 == reOpNoCapture) && n->w2 >= 0 && i + n->w2 + 1 < nodes_ &&
                   !isQuant(i + n->w2 + 2)) {
            if (!pairs(i + 1, i + n->w2 + 1, n->w1, a, b))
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
    auto isQuant = [&](Qor32s k) {
        return k < nodes_ && (prog_[k].w0 == reOpLazy || prog_[k].w0 == reOpGreedy);
    };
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
        switch (n->w0) {
        case reOpChar:
        case reOpAnyByte:
            w = 1;
            break;
        case reOpString:
            /* Folded by code point, a character may take up to half as
             * many units again as the pattern's. */
            w = ((foldFlags_ & reOpt_i) && n->w1 == reStringMultiUnit) ? 2 * int64_t{n->w2} : n->w2;
            break;
        case reOpCharType:
            w = (n->w1 == 'd' || n->w1 == 's' || n->w1 == 'w') ? 1 : 6;
            break;
        case reOpClass:
            w = 6;
            next = i + 1 + n->w2;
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
            if (n->w1 == serial) {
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
            next = i + n->w2 + 2;
            break;
        case reOpGroup:
        case reOpNoCapture:
        case reOpFlagGroup:
        case reOpOnceOnly: {
            const Qor32s e = i + n->w2 + 1;
            if (n->w2 < 0 || e >= nodes_)
                return kUnbounded;
            w = maxLength(i + 1, e, n->w1);
            next = e + 1;
            break;
        }
        default:
            return kUnbounded;
        }
        if (isQuant(next)) {
            w = times(w, prog_[next].w2);
            ++next;
        }
        cur = cur + w >= kUnbounded ? kUnbounded : cur + w;
        i = next;
    }
    return cur > best ? cur : best;
}

bool ReFirstUnits::mustStartWith(Qor32s i, ReUnitSet& set) const
{
    auto isQuant = [&](Qor32s k) {
        return k < nodes_ && (prog_[k].w0 == reOpLazy || prog_[k].w0 == reOpGreedy);
    };
    const QorsRegExpNode* n = prog_ + i;
    switch (n->w0) {
    case reOpChar:
    case reOpString:
    case reOpCharType:
    case reOpClass:
    case reOpCodePoint:
    case reOpProperty:
    case reOpRange:
    case reOpRangeSet: {
        const Qor32s qi = i + (n->w0 == reOpClass ? 1 + n->w2 : 1);
        if (isQuant(qi) && prog_[qi].w1 == 0)
            return false;
        item(n, set);
        return true;
    }
    case reOpGroup:
    case reOpNoCapture:
    case reOpOnceOnly: {
        const Qor32s e = i + n->w2 + 1;
        if (n->w2 < 0 || e >= nodes_ || (isQuant(e + 1) && prog_[e + 1].w1 == 0))
            return false;
        Qor32s a = i + 1;
        for (Qor32s b = i + 1; b <= e; ++b) {
            if (b == e || (prog_[b].w0 == reOpAlt && prog_[b].w1 == n->w1)) {
                if (sequence(a, b, set))
                    return false;
                a = b + 1;
            }
        }
        return !set.full();
    }
    default:
        return false;
    }
}

int ReNodeCache::classAscii(Qor32s i, Qor32u u, Qor32u flags)
{
    if (i < 0 || i >= kNodes || i >= nodes_)
        return -1;
    if (!(state_[i] & kClassDone)) {
        for (int f = 0; f < 2; ++f) {
            classBits_[i][f][0] = classBits_[i][f][1] = 0;
            for (Qor32u b = 0; b < 0x80; ++b)
                if (reClassTest(prog_ + i, b, ReChar{static_cast<Qor32s>(b), 1}, f ? Qor32u{reOpt_i} : Qor32u{0}))
                    classBits_[i][f][b >> 6] |= uint64_t{1} << (b & 63);
        }
        state_[i] |= kClassDone;
    }
    const int f = (flags & reOpt_i) ? 1 : 0;
    return static_cast<int>((classBits_[i][f][u >> 6] >> (u & 63)) & 1);
}

Qor32s reScanUnitSet_scalar(const Qor8u* src, Qor32s len, const ReUnitSet& set)
{
    for (Qor32s i = 0; i < len; ++i)
        if (set.has(src[i]))
            return i;
    return -1;
}

void ReUnitScanner::prepare(const ReUnitSet& s)
{
    set = s;
    single = -1;
    for (int i = 0; i < 16; ++i)
        lowRows[i] = highRows[i] = 0;
    for (Qor32u b = 0; b < 256; ++b) {
        if (!s.has(b))
            continue;
        if (b < 128)
            lowRows[b & 15] |= static_cast<Qor8u>(1u << (b >> 4));
        else
            highRows[b & 15] |= static_cast<Qor8u>(1u << ((b >> 4) - 8));
    }
    if (s.count() == 1) {
        Qor32u b = 0;
        while (!s.has(b))
            ++b;
        single = static_cast<Qor32s>(b);
    }
}

Qor32s reScanUnitSet_ssse3(const Qor8u* src, Qor32s len, const ReUnitScanner& sc)
{
    const __m128i lowT = _mm_load_si128(reinterpret_cast<const __m128i*>(sc.lowRows));
    const __m128i highT = _mm_load_si128(reinterpret_cast<const __m128i*>(sc.highRows));
    const __m128i bitT = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i nib = _mm_set1_epi8(0x0F);
    const __m128i eight = _mm_set1_epi8(8);
    Qor32s i = 0;
    for (; i + 16 <= len; i += 16) {
        /* Safe: the 16 units src[i .. i+15] lie inside src[0 .. len). */
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i lo = _mm_and_si128(v, nib);
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nib);
        const __m128i rowLo = _mm_shuffle_epi8(lowT, lo);
        const __m128i rowHi = _mm_shuffle_epi8(highT, lo);
        const __m128i isHigh = _mm_cmpgt_epi8(eight, hi);  /* FF where hi < 8 */
        const __m128i row = _mm_or_si128(_mm_and_si128(isHigh, rowLo), _mm_andnot_si128(isHigh, rowHi));
        const __m128i bit = _mm_shuffle_epi8(bitT, hi);
        const __m128i hit = _mm_cmpeq_epi8(_mm_and_si128(row, bit), _mm_setzero_si128());
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)) ^ 0xFFFFu;
        if (mask)
            return i + __builtin_ctz(mask);
    }
    const Qor32s tail = reScanUnitSet_scalar(src + i, len - i, sc.set);
    return tail < 0 ? -1 : i + tail;
}

Qor32s reScanUnitPair_scalar(const Qor8u* src, Qor32s len, const ReUnitSet& a, const ReUnitSet& b)
{
    for (Qor32s i = 0; i + 1 < len; ++i)
        if (a.has(src[i]) && b.has(src[i + 1]))
            return i;
    return -1;
}

namespace {

/* The lanes of v whose unit is in the set of sc, as a 16-bit mask. */
inline unsigned setLanes(__m128i v, const ReUnitScanner& sc)
{
    const __m128i lowT = _mm_load_si128(reinterpret_cast<const __m128i*>(sc.lowRows));
    const __m128i highT = _mm_load_si128(reinterpret_cast<const __m128i*>(sc.highRows));
    const __m128i bitT = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i nib = _mm_set1_epi8(0x0F);
    const __m128i lo = _mm_and_si128(v, nib);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nib);
    const __m128i isLow = _mm_cmpgt_epi8(_mm_set1_epi8(8), hi);
    const __m128i row = _mm_or_si128(_mm_and_si128(isLow, _mm_shuffle_epi8(lowT, lo)),
                                     _mm_andnot_si128(isLow, _mm_shuffle_epi8(highT, lo)));
    const __m128i hit = _mm_cmpeq_epi8(_mm_and_si128(row, _mm_shuffle_epi8(bitT, hi)), _mm_setzero_si128());
    return static_cast<unsigned>(_mm_movemask_epi8(hit)) ^ 0xFFFFu;
}

} // namespace

Qor32s reScanUnitPair(const Qor8u* src, Qor32s len, const ReUnitScanner& a, const ReUnitScanner& b)
{
    Qor32s i = 0;
    for (; i + 17 <= len; i += 16) {
        /* Safe: src[i .. i+16] lie inside src[0 .. len). */
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 1));
        const unsigned m = setLanes(v0, a) & setLanes(v1, b);
        if (m)
            return i + __builtin_ctz(m);
    }
    const Qor32s tail = reScanUnitPair_scalar(src + i, len - i, a.set, b.set);
    return tail < 0 ? -1 : i + tail;
}

Qor32s reScanUnitSet(const Qor8u* src, Qor32s len, const ReUnitScanner& sc)
{
    if (sc.single >= 0) {
        Qor32s idx = -1;
        qorsFindC_8u(src, len, static_cast<Qor8u>(sc.single), &idx);
        return idx;
    }
    return reScanUnitSet_ssse3(src, len, sc);
}
