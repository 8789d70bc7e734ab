// Tests find_cany.cpp: qorsFindCAny_8u/16u, qorsFindRevCAny_8u/16u, the
// kernels ownFindCAny_*_ssse3 / ownFindRevCAny_*_ssse3 and their scalar
// twins, against reference/find_c_reference.cpp, with sources and sets
// against guard pages.
#include "reference/find_c_reference.h"
#include "search/find_c.h"
#include "search/find_c_support.h"
#include "support/widths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace findctest;

namespace {

template <typename T>
struct FindAny;

template <>
struct FindAny<Qor8u> {
    using T = Qor8u;
    static Qor32s fwd(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_8u_ssse3(s, n, a, m); }
    static Qor32s fwdScalar(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_8u_scalar(s, n, a, m); }
    static Qor32s rev(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_8u_ssse3(s, n, a, m); }
    static Qor32s revScalar(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_8u_scalar(s, n, a, m); }
    static QorStatus fwdApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindCAny_8u(s, n, a, m, p); }
    static QorStatus revApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindRevCAny_8u(s, n, a, m, p); }
};

template <>
struct FindAny<Qor16u> {
    using T = Qor16u;
    static Qor32s fwd(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_16u_ssse3(s, n, a, m); }
    static Qor32s fwdScalar(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_16u_scalar(s, n, a, m); }
    static Qor32s rev(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_16u_ssse3(s, n, a, m); }
    static Qor32s revScalar(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_16u_scalar(s, n, a, m); }
    static QorStatus fwdApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindCAny_16u(s, n, a, m, p); }
    static QorStatus revApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindRevCAny_16u(s, n, a, m, p); }
};

// Empty when every implementation gives first / last, else what differs.
// The scalar twins cost n * m compares a call, so they are checked where
// that stays small; the sweep of the twins themselves is below.
template <typename T>
std::string disagreement(const T* src, size_t n, const T* set, size_t m, Qor32s first, Qor32s last)
{
    using F = FindAny<T>;
    const Qor32s len = static_cast<Qor32s>(n), setLen = static_cast<Qor32s>(m);
    const bool withTwins = n * m <= 4096;
    Qor32s apiFirst = -7, apiLast = -7;
    const QorStatus s1 = F::fwdApi(src, len, set, setLen, &apiFirst), s2 = F::revApi(src, len, set, setLen, &apiLast);
    const Qor32s got[6] = {F::fwd(src, len, set, setLen), withTwins ? F::fwdScalar(src, len, set, setLen) : first, apiFirst,
                           F::rev(src, len, set, setLen), withTwins ? F::revScalar(src, len, set, setLen) : last, apiLast};
    const Qor32s want[6] = {first, first, first, last, last, last};
    static const char* const names[6] = {"vector FindCAny", "scalar FindCAny", "qorsFindCAny",
                                         "vector FindRevCAny", "scalar FindRevCAny", "qorsFindRevCAny"};
    std::ostringstream out;
    if (s1 != qorStsOk || s2 != qorStsOk) out << "status " << s1 << "/" << s2 << "; ";
    for (int i = 0; i < 6; ++i) {
        if (got[i] != want[i]) out << names[i] << " gave " << got[i] << ", expected " << want[i] << "; ";
    }
    if (!out.str().empty()) out << "n=" << n << " set size=" << m << " address mod 16=" << (reinterpret_cast<uintptr_t>(src) & 15);
    return out.str();
}

// The same with the answer taken from the reference.
template <typename T>
std::string disagreement(const T* src, size_t n, const T* set, size_t m)
{
    return disagreement(src, n, set, m, qorref::findCAny(src, n, set, m), qorref::findRevCAny(src, n, set, m));
}

// A named set; its members in the order given, repeats allowed.
template <typename T>
struct NamedSet {
    std::string name;
    std::vector<T> units;
};

std::vector<NamedSet<Qor8u>> byteSets()
{
    std::vector<NamedSet<Qor8u>> sets;
    sets.push_back({"empty", {}});
    sets.push_back({"one", {'e'}});
    sets.push_back({"two", {'e', 0x00}});
    sets.push_back({"three", {0xFF, 'e', 0x80}});
    sets.push_back({"four", {' ', '.', ',', '\n'}});
    sets.push_back({"four with repeats", {'a', 'a', 'b', 'a', 'b'}});
    // Sets of 2 to 4 units with and without two different units on one low
    // nibble: the long-subject scan looks up sets whose units own their low
    // nibbles in one table, and keeps the compares for the others.
    sets.push_back({"two on one low nibble", {0x21, 0x31}});
    sets.push_back({"zero and 0x80", {0x00, 0x80}});
    sets.push_back({"three, a repeat and one low nibble shared", {'a', 'a', 'q'}});
    sets.push_back({"four with repeats, own low nibbles", {'x', 'x', 'y', 'x'}});
    sets.push_back({"four with repeats, one low nibble shared", {'a', 'q', 'a', 'q'}});
    sets.push_back({"four on one low nibble", {0x05, 0x85, 0x15, 0x95}});
    sets.push_back({"four high bytes, own low nibbles", {0x81, 0xF2, 0xC3, 0x9F}});
    sets.push_back({"four with zero, own low nibbles", {0x00, 0x3E, 0x7D, 0x42}});
    sets.push_back({"four, zero sharing with 0x70", {0x70, 0x00, 'a', 'b'}});
    sets.push_back({"eight", {'a', 'b', 0x80, 'd', 0x00, 0xFF, 'y', 'z'}});
    sets.push_back({"nine", {'a', 'e', 'i', 'o', 'u', 'A', 'E', 'I', 'O'}});
    // No zero byte in the set; zero bytes among the near misses that fill
    // the source.
    sets.push_back({"twelve, no zero", {0x01, 0x11, 0x21, '#', '$', 0x7F, 0x80, 0xC1, 'a', 'b', 'z', 0xFE}});
    sets.push_back({"five, no zero", {0x01, '.', ',', ';', 0xF1}});
    sets.push_back({"ten high bytes", {0x80, 0x81, 0x8F, 0x90, 0xA0, 0xC3, 0xE2, 0xEF, 0xF0, 0xFF}});
    std::vector<Qor8u> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<Qor8u>(i * 17));  // one per nibble pair
    sets.push_back({"sixteen spread", sixteen});
    std::vector<Qor8u> column;
    for (int h = 0; h < 16; ++h) column.push_back(static_cast<Qor8u>(h * 16 + 5));  // one low nibble, every high one
    sets.push_back({"one low nibble", column});
    std::vector<Qor8u> row;
    for (int l = 0; l < 16; ++l) row.push_back(static_cast<Qor8u>(0x70 + l));
    sets.push_back({"one high nibble", row});
    // Sets of 9 to 17 bytes: the short-subject paths take up to 16, some of
    // them only when every byte is below 0x80 or none is zero.
    sets.push_back({"sixteen below 0x80, no zero",
                    {'"', '#', '$', '%', '\'', '+', '/', '0', '3', '4', '5', '9', '<', 0x01, 0x7F, 0x70}});
    sets.push_back({"eleven below 0x80 with zero", {0x00, 0x10, 0x20, 0x7F, 0x0F, 'a', 'A', 'z', '0', 0x40, 0x41}});
    sets.push_back({"sixteen, zero and high bytes",
                    {0x00, 0xFF, 0x80, 0x7F, 0x01, 0x8F, 'a', 'b', 0xC0, 0x3F, 0x40, 0xF0, 0x0F, 0x10, 0xEE, 0x11}});
    sets.push_back({"fifteen high bytes, no zero",
                    {0x80, 0x81, 0x82, 0x90, 0x9F, 0xA5, 0xB0, 0xBF, 0xC0, 0xC2, 0xD0, 0xE0, 0xEF, 0xFE, 0xFF}});
    sets.push_back({"thirteen with repeats below 0x80", {'x', 'x', 'y', 'x', 0x05, 0x05, 'q', 'x', 'y', 0x65, 0x65, 'q', 'x'}});
    sets.push_back({"seventeen below 0x80", {'!', '#', '$', '%', '&', '*', '+', '/', '0', '3', '4', '5', '9', '<', '=', '>', '@'}});
    std::vector<Qor8u> many;
    for (int i = 0; i < 100; ++i) many.push_back(static_cast<Qor8u>((i * 73 + 11) % 256));
    sets.push_back({"a hundred", many});
    std::vector<Qor8u> allButOne;
    for (int i = 0; i < 256; ++i) {
        if (i != 0x41) allButOne.push_back(static_cast<Qor8u>(i));
    }
    sets.push_back({"all but one", allButOne});
    return sets;
}

std::vector<NamedSet<Qor16u>> unitSets()
{
    std::vector<NamedSet<Qor16u>> sets;
    sets.push_back({"empty", {}});
    sets.push_back({"one", {0x0101}});
    sets.push_back({"two", {'e', 0x0000}});
    sets.push_back({"eight", {0x0041, 0x4100, 0xFFFF, 0x8000, 0x00FF, 0xFF00, 0x0101, 0xD800}});
    sets.push_back({"nine below 256", {'a', 'e', 'i', 'o', 'u', 0x00, 0xFF, 0x80, 0x7F}});
    std::vector<Qor16u> low16;
    for (int i = 0; i < 16; ++i) low16.push_back(static_cast<Qor16u>(i * 17));
    sets.push_back({"sixteen below 256", low16});
    std::vector<Qor16u> high;
    for (int i = 0; i < 12; ++i) high.push_back(static_cast<Qor16u>(0x0100 * (i + 1) + i));
    sets.push_back({"twelve above 255", high});
    std::vector<Qor16u> mixed;
    for (int i = 0; i < 57; ++i) mixed.push_back(static_cast<Qor16u>(i % 3 == 0 ? 0x3000 + i : 0x20 + i));
    sets.push_back({"57 mixed", mixed});
    mixed.push_back(0x2F00);
    sets.push_back({"58 mixed", mixed});
    std::vector<Qor16u> big;
    for (int i = 0; i < 5000; ++i) big.push_back(static_cast<Qor16u>(i * 13 + 0x0200));
    sets.push_back({"5000 above 255", big});
    return sets;
}

// Units outside the set, as close to its members as possible.
template <typename T>
std::vector<T> nonMembers(const std::vector<T>& set)
{
    const std::set<T> members(set.begin(), set.end());
    std::vector<T> out;
    for (T u : set) {
        for (T miss : nearMisses(u)) {
            if (!members.count(miss) && std::find(out.begin(), out.end(), miss) == out.end()) out.push_back(miss);
            if (out.size() >= 24) return out;
        }
    }
    for (unsigned u = 'a'; out.size() < 4 && u < 65536u && u <= T(~T(0)); ++u) {
        if (!members.count(static_cast<T>(u))) out.push_back(static_cast<T>(u));
    }
    return out;
}

// Sources of non-members with members planted at known places, so the
// answer is known by construction.
template <typename T>
void sweepSets(const std::vector<NamedSet<T>>& sets)
{
    GuardedRegion srcRegion(65537 * sizeof(T) + 64), setRegionA(5000 * sizeof(T)), setRegionB(5000 * sizeof(T));
    for (const NamedSet<T>& ns : sets) {
        SCOPED_TRACE(ns.name);
        const size_t m = ns.units.size();
        const std::vector<T> fill = nonMembers(ns.units);
        ASSERT_FALSE(fill.empty());
        // The set against the upper and against the lower guard.
        T* const setAbove = placeUnits<T>(setRegionA, Side::BeforeUpperGuard, m, 0);
        T* const setBelow = placeUnits<T>(setRegionB, Side::AfterLowerGuard, m, 0);
        std::copy(ns.units.begin(), ns.units.end(), setAbove);
        std::copy(ns.units.begin(), ns.units.end(), setBelow);
        const std::vector<T>& setCopy = ns.units;
        for (size_t n : sweepLengths()) {
            // Long sources and large sets at a sample of lengths and offsets.
            const bool sample = n > 300 || m > 64;
            if (m > 1000 && (n % 7 != 0 || n > 5000)) continue;
            for (Side side : kSides) {
                for (size_t off = 0; off < qortest::kAlignments; ++off) {
                    if (sample && off % 5 != 0) continue;
                    const T* set = off % 2 == 1 ? setBelow : setAbove;
                    T* src = placeUnits<T>(srcRegion, side, n, off);
                    for (size_t i = 0; i < n; ++i) setUnit(src, i, fill[(i * 5 + off + i / 7) % fill.size()]);
                    ASSERT_EQ(disagreement(src, n, set, m, -1, -1), "") << "absent";
                    if (m > 0) {
                        const bool every = off == 0 && m <= 1000;
                        size_t k = 0;
                        for (size_t h : hitPositions(n, every)) {
                            const T saved = getUnit(src, h);
                            setUnit(src, h, setCopy[k++ % m]);
                            ASSERT_EQ(disagreement(src, n, set, m, Qor32s(h), Qor32s(h)), "") << "hit at " << h;
                            const size_t h2 = n - 1 - h;
                            const T saved2 = getUnit(src, h2);
                            setUnit(src, h2, setCopy[(k * 3) % m]);
                            const Qor32s lo = Qor32s(std::min(h, h2)), hi = Qor32s(std::max(h, h2));
                            ASSERT_EQ(disagreement(src, n, set, m, lo, hi), "") << "hits at " << h << " and " << h2;
                            setUnit(src, h2, saved2);
                            setUnit(src, h, saved);
                        }
                    }
                }
            }
        }
    }
}

// The scalar twins alone against the reference, on pseudo-random sources
// in which about one unit in twenty is a member.
template <typename T>
void sweepTwins(const std::vector<NamedSet<T>>& sets)
{
    unsigned state = 99;
    for (const NamedSet<T>& ns : sets) {
        SCOPED_TRACE(ns.name);
        const std::vector<T> fill = nonMembers(ns.units);
        for (size_t n = 0; n <= 300; n += (ns.units.size() > 1000 ? 37 : 1)) {
            std::vector<T> src(n);
            for (T& u : src) {
                state = state * 1103515245u + 12345u;
                const unsigned r = state >> 8;
                u = (!ns.units.empty() && r % 20 == 0) ? ns.units[r / 20 % ns.units.size()] : fill[r % fill.size()];
            }
            const Qor32s len = static_cast<Qor32s>(n), m = static_cast<Qor32s>(ns.units.size());
            ASSERT_EQ(FindAny<T>::fwdScalar(src.data(), len, ns.units.data(), m),
                      qorref::findCAny(src.data(), n, ns.units.data(), ns.units.size())) << n;
            ASSERT_EQ(FindAny<T>::revScalar(src.data(), len, ns.units.data(), m),
                      qorref::findRevCAny(src.data(), n, ns.units.data(), ns.units.size())) << n;
        }
    }
}

} // namespace

TEST(FindCAny, EightBit_EveryLengthOffsetSetAndHit_AgreesWithReference)
{
    sweepSets(byteSets());
}

TEST(FindCAny, SixteenBit_EveryLengthOffsetSetAndHit_AgreesWithReference)
{
    sweepSets(unitSets());
}

TEST(FindCAny, ScalarTwins_AgreeWithReference)
{
    sweepTwins(byteSets());
    sweepTwins(unitSets());
}

TEST(FindCAny, EightBit_EveryByteValueAgainstRandomSets_AgreesWithReference)
{
    // A source holding each of the 256 byte values once, in a scrambled
    // order, searched with sets of every size: each lane of the membership
    // test meets every value.
    std::vector<Qor8u> src(256);
    for (int i = 0; i < 256; ++i) src[i] = static_cast<Qor8u>((i * 167 + 13) & 0xFF);
    unsigned state = 12345;
    for (int setLen = 1; setLen <= 40; ++setLen) {
        for (int round = 0; round < 20; ++round) {
            std::vector<Qor8u> set(setLen);
            for (Qor8u& u : set) {
                state = state * 1103515245u + 12345u;
                u = static_cast<Qor8u>(state >> 16);
            }
            for (size_t n : {16u, 17u, 31u, 64u, 100u, 256u}) {
                ASSERT_EQ(disagreement(src.data(), n, set.data(), set.size()), "") << "set " << setLen << " round " << round;
            }
        }
    }
}

TEST(FindCAny, EightBit_ZeroBytesBesideMembers_ForSetsWithoutZero)
{
    // A set without a zero byte may be compared in a form that ends the
    // source block at its first zero byte: zero bytes before, after and
    // between members, in every block of short sources, both directions.
    const std::vector<std::vector<Qor8u>> sets = {
        {'a', 'b'},
        {'.', ',', ';', ':', '!'},
        {'"', '#', '$', '%', '\'', '+', '/', '0', '3', '4', '5', '9', '<', '=', '>', '@'},
        {0x80, 0x81, 0x90, 0xA0, 0xC3, 0xE2, 0xEF, 0xF0, 0xFF, 0x01, 0x7F},
    };
    GuardedRegion region(400);
    for (const std::vector<Qor8u>& set : sets) {
        const std::vector<Qor8u> fill = nonMembers(set);
        for (size_t n : {16u, 17u, 31u, 32u, 33u, 47u, 48u, 63u, 64u, 65u, 80u, 100u, 255u, 256u, 257u, 300u}) {
            for (size_t z = 0; z < n; ++z) {
                for (size_t h : {size_t{0}, z - 1, z + 1, z + 2, z + 15, z + 16, z + 17, n - 1}) {
                    Qor8u* src = placeUnits<Qor8u>(region, Side::BeforeUpperGuard, n, z % qortest::kAlignments);
                    for (size_t i = 0; i < n; ++i) src[i] = fill[(i * 3 + n) % fill.size()] == 0 ? 'Q' : fill[(i * 3 + n) % fill.size()];
                    src[z] = 0;
                    ASSERT_EQ(disagreement(src, n, set.data(), set.size()), "") << "zero at " << z << ", no member";
                    if (h >= n || h == z) continue;
                    src[h] = set[(h + z) % set.size()];
                    ASSERT_EQ(disagreement(src, n, set.data(), set.size()), "") << "zero at " << z << ", member at " << h;
                    const size_t z2 = n - 1 - z;
                    if (z2 != h) {
                        src[z2] = 0;
                        ASSERT_EQ(disagreement(src, n, set.data(), set.size()), "") << "zeros at " << z << ", " << z2 << ", member at " << h;
                    }
                }
            }
        }
    }
}

TEST(FindCAny, EightBit_SetsOfOneToSeventeenUnits_EveryKindOfUnit)
{
    // Each set size from 1 to 17 in four kinds (all below 0x80, one zero
    // unit, units of 0x80 and more, both), the set placed against a guard
    // page: the short paths pick their test from the set's size and units
    // and the subject's length, so every length from 0 to 300, both guard
    // sides and several alignments, a member at each position.
    struct Kind {
        const char* name;
        bool zero, high;
    };
    const Kind kinds[] = {{"below 0x80", false, false}, {"with zero", true, false}, {"with high", false, true}, {"with zero and high", true, true}};
    GuardedRegion srcRegion(400), setRegion(64);
    for (const Kind& kind : kinds) {
        for (size_t m = 1; m <= 17; ++m) {
            std::vector<Qor8u> units;
            for (size_t j = 0; j < m; ++j) {
                // Spread over low and high nibbles, repeats of low nibbles included.
                Qor8u u = static_cast<Qor8u>(0x21 + (j * 37) % 0x5E);
                if (kind.high && j % 3 == 1) u = static_cast<Qor8u>(u | 0x80);
                units.push_back(u);
            }
            if (kind.zero) units[m / 2] = 0;
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(m) + " units");
            Qor8u* const set = placeUnits<Qor8u>(setRegion, m % 2 ? Side::BeforeUpperGuard : Side::AfterLowerGuard, m, 0);
            std::copy(units.begin(), units.end(), set);
            const std::vector<Qor8u> fill = nonMembers(units);
            for (size_t n = 0; n <= 300; ++n) {
                for (Side side : kSides) {
                    for (size_t off : {size_t{0}, size_t{1}, size_t{15}, qortest::kAlignments - 1}) {
                        Qor8u* src = placeUnits<Qor8u>(srcRegion, side, n, off);
                        for (size_t i = 0; i < n; ++i) src[i] = fill[(i * 7 + off) % fill.size()];
                        ASSERT_EQ(disagreement(src, n, set, m, -1, -1), "") << "absent";
                        for (size_t h = 0; h < n; h += (off == 0 ? 1 : 5)) {
                            const Qor8u saved = src[h];
                            src[h] = units[(h + n) % m];
                            ASSERT_EQ(disagreement(src, n, set, m, Qor32s(h), Qor32s(h)), "") << "hit at " << h;
                            src[h] = saved;
                        }
                    }
                }
            }
        }
    }
}

TEST(FindCAny, EightBit_LongSourcesAroundOneKiB_EveryStartAndEndAlignment)
{
    // From 1 KiB the long-subject scans test the first block (going
    // backward, the last) where it lies and read the rest at addresses
    // aligned to the vector width, overlapping bytes already tested: every
    // start offset within the widest block and every length from 1000 to
    // 1100 (so every end alignment on both sides of the threshold), both
    // guard sides, members at the block edges of both ends, for each kind
    // of set those scans take.
    const std::vector<std::vector<Qor8u>> sets = {
        {'"', '#', '%', '\''},           // own low nibbles, below 0x80
        {0x81, 0xF2, 0x00, 0x9F},        // own low nibbles, zero and high bytes
        {'a', 'q', 'a'},                 // one low nibble shared
        {0x05, 0x85},                    // one low nibble shared, a high byte
        {'.', ',', ';', ':', '!', '?'},  // 5 to 16 below 0x80: the nibble rows
        {'"', '#', '$', '%', '\'', '+', '/', '0', '3', '4', '5', '9', '<', '=', '>', '@'},
        {0x00, 0xFF, 0x80, 0x7F, 0x01, 0x8F, 'a', 'b', 0xC0},  // the prepared set's tables
    };
    GuardedRegion region(1200);
    for (const std::vector<Qor8u>& set : sets) {
        SCOPED_TRACE(::testing::Message() << set.size() << " units, first " << int(set[0]));
        const std::vector<Qor8u> fill = nonMembers(set);
        for (size_t n = 1000; n <= 1100; ++n) {
            for (Side side : kSides) {
                for (size_t off = 0; off < qortest::kAlignments; ++off) {
                    Qor8u* src = placeUnits<Qor8u>(region, side, n, off);
                    for (size_t i = 0; i < n; ++i) src[i] = fill[(i * 7 + off) % fill.size()];
                    ASSERT_EQ(disagreement(src, n, set.data(), set.size(), -1, -1), "") << "absent";
                    for (size_t h : hitPositions(n, false)) {
                        const Qor8u saved = src[h];
                        src[h] = set[(h + off) % set.size()];
                        ASSERT_EQ(disagreement(src, n, set.data(), set.size(), Qor32s(h), Qor32s(h)), "") << "hit at " << h;
                        src[h] = saved;
                    }
                }
            }
        }
    }
}

TEST(FindCAny, SixteenBit_EachOfThe65536Values_FoundThroughEverySetKind)
{
    // Every value once as a set member, in sets that take each membership
    // test (broadcast, the low-byte map, per-unit compares), searched in a
    // source of near misses where it sits at a position that moves with it.
    std::vector<Qor16u> src(40);
    for (Qor32s v = 0; v < 65536; ++v) {
        const Qor16u u = static_cast<Qor16u>(v);
        const std::vector<Qor16u> misses = nearMisses(u);
        std::vector<Qor16u> small = {static_cast<Qor16u>(u ^ 0x0200), u};
        std::vector<Qor16u> large;
        for (Qor16u k = 0; large.size() < 11; ++k) {
            const Qor16u w = static_cast<Qor16u>(u < 256 ? (u + 37 * (k + 1)) & 0xFF : u + 0x0400 * (k + 1));
            if (std::find(misses.begin(), misses.end(), w) == misses.end() && w != u) large.push_back(w);
        }
        large.push_back(u);
        for (size_t i = 0; i < src.size(); ++i) src[i] = misses[i % misses.size()];
        const Qor32s at = v % 40;
        src[at] = u;
        for (const std::vector<Qor16u>* set : {&small, &large}) {
            // Another member may equal a near miss, so the reference decides.
            const Qor32s first = qorref::findCAny(src.data(), 40, set->data(), set->size());
            const Qor32s last = qorref::findRevCAny(src.data(), 40, set->data(), set->size());
            ASSERT_EQ(ownFindCAny_16u_ssse3(src.data(), 40, set->data(), Qor32s(set->size())), first) << v;
            ASSERT_EQ(ownFindRevCAny_16u_ssse3(src.data(), 40, set->data(), Qor32s(set->size())), last) << v;
            ASSERT_LE(first, at);
            ASSERT_GE(last, at);
        }
    }
}

TEST(FindCAny, SixteenBit_FiveThousandUnits_57And58UnitSetsAgree)
{
    std::vector<Qor16u> src(5000);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<Qor16u>(0x0400 + i % 200);
    std::vector<Qor16u> set57;
    for (int i = 0; i < 57; ++i) set57.push_back(static_cast<Qor16u>(0x1000 + i));
    src[3210] = 0x1000 + 17;
    std::vector<Qor16u> set58 = set57;
    set58.push_back(0x2000);
    Qor32s a = -7, b = -7, c = -7, d = -7;
    EXPECT_EQ(qorsFindCAny_16u(src.data(), 5000, set57.data(), 57, &a), qorStsOk);
    EXPECT_EQ(qorsFindCAny_16u(src.data(), 5000, set58.data(), 58, &b), qorStsOk);
    EXPECT_EQ(qorsFindRevCAny_16u(src.data(), 5000, set57.data(), 57, &c), qorStsOk);
    EXPECT_EQ(qorsFindRevCAny_16u(src.data(), 5000, set58.data(), 58, &d), qorStsOk);
    EXPECT_EQ(a, 3210);
    EXPECT_EQ(b, 3210);
    EXPECT_EQ(c, 3210);
    EXPECT_EQ(d, 3210);
}

TEST(FindCAny, EmptySetOnNonEmptySource_GivesMinusOne)
{
    const Qor8u s8[40] = {'a'};
    const Qor16u s16[40] = {'a'};
    const Qor8u set8[1] = {'a'};
    const Qor16u set16[1] = {'a'};
    for (Qor32s n : {1, 16, 40}) {
        Qor32s a = 5, b = 5, c = 5, d = 5;
        EXPECT_EQ(qorsFindCAny_8u(s8, n, set8, 0, &a), qorStsOk);
        EXPECT_EQ(qorsFindRevCAny_8u(s8, n, set8, 0, &b), qorStsOk);
        EXPECT_EQ(qorsFindCAny_16u(s16, n, set16, 0, &c), qorStsOk);
        EXPECT_EQ(qorsFindRevCAny_16u(s16, n, set16, 0, &d), qorStsOk);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, -1);
        EXPECT_EQ(c, -1);
        EXPECT_EQ(d, -1);
    }
}

TEST(FindCAny, ArgumentChecks_NullPointersFirstThenLengths)
{
    const Qor8u s8[4] = {1, 2, 3, 4};
    const Qor16u s16[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        bool nullSrc, nullSet, nullOut;
        Qor32s len, setLen;
        QorStatus want;
    };
    const Case cases[] = {
        {"null source, negative lengths", true, false, false, -1, -1, qorStsNullPtr},
        {"null source", true, false, false, 4, 2, qorStsNullPtr},
        {"null set, negative set length", false, true, false, 4, -1, qorStsNullPtr},
        {"null set, zero set length", false, true, false, 4, 0, qorStsNullPtr},
        {"null out-pointer, negative length", false, false, true, -1, 2, qorStsNullPtr},
        {"negative length", false, false, false, -1, 2, qorStsLength},
        {"negative set length", false, false, false, 4, -1, qorStsLength},
        {"both negative", false, false, false, INT32_MIN, INT32_MIN, qorStsLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Qor32s pos = 12345;
        Qor32s* out = c.nullOut ? nullptr : &pos;
        EXPECT_EQ(qorsFindCAny_8u(c.nullSrc ? nullptr : s8, c.len, c.nullSet ? nullptr : s8, c.setLen, out), c.want);
        EXPECT_EQ(qorsFindRevCAny_8u(c.nullSrc ? nullptr : s8, c.len, c.nullSet ? nullptr : s8, c.setLen, out), c.want);
        EXPECT_EQ(qorsFindCAny_16u(c.nullSrc ? nullptr : s16, c.len, c.nullSet ? nullptr : s16, c.setLen, out), c.want);
        EXPECT_EQ(qorsFindRevCAny_16u(c.nullSrc ? nullptr : s16, c.len, c.nullSet ? nullptr : s16, c.setLen, out), c.want);
        EXPECT_EQ(pos, 12345) << "out-pointer written on error";
    }
}
