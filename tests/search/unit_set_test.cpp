/*
 * Tests src/search/unit_set.h and find_unit.h directly, at every vector
 * width the build has (16 bytes, and 32 in the AVX2 build): each
 * representation a set can pick answers has() like the plain rule, and the
 * four scans (first and last unit in, first and last unit not in) agree
 * with a unit-by-unit reference over lengths 0 to 300 and longer, at every
 * start offset within the widest block, with the subject flush against a
 * guard page on either side.
 */
#include "search/find_c_support.h"
#include "search/find_unit.h"
#include "search/unit_set.h"
#include "support/guard.h"
#include "support/widths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace findctest;
using qorset::Kind;
using qorset::UnitSet;

namespace {

template <typename T, int W>
struct Config {
    using Unit = T;
    static constexpr int kWidth = W;
};

#if defined(QORCH_ISA_AVX2)
using Configs = ::testing::Types<Config<Qor8u, 16>, Config<Qor16u, 16>, Config<Qor8u, 32>, Config<Qor16u, 32>>;
#else
using Configs = ::testing::Types<Config<Qor8u, 16>, Config<Qor16u, 16>>;
#endif

template <typename C>
class UnitSetTest : public ::testing::Test {};
TYPED_TEST_SUITE(UnitSetTest, Configs);

template <typename T>
bool inSet(const std::vector<T>& set, T u)
{
    return std::find(set.begin(), set.end(), u) != set.end();
}

// Membership of every unit value, by the plain rule.
template <typename T>
std::vector<char> membership(const std::vector<T>& set)
{
    std::vector<char> m(sizeof(T) == 1 ? 256 : 65536, 0);
    for (T u : set) m[u] = 1;
    return m;
}

// The four scans by the plain rule.
template <typename T>
Qor32s reference(const T* src, Qor32s n, const std::vector<char>& member, bool forward, bool in)
{
    for (Qor32s k = 0; k < n; ++k) {
        const Qor32s i = forward ? k : n - 1 - k;
        if ((member[getUnit(src, size_t(i))] != 0) == in) return i;
    }
    return -1;
}

struct NamedSet8 {
    const char* what;
    std::vector<Qor8u> units;
    Qor32s subject;  // the subject length the set is prepared for
    Kind kind;
};

std::vector<NamedSet8> sets8()
{
    std::vector<Qor8u> wide, buckets, nibbles, below80;
    for (int i = 0; i < 16; ++i) nibbles.push_back(static_cast<Qor8u>(i * 17));           // every high nibble
    for (int i = 0; i < 12; ++i) buckets.push_back(static_cast<Qor8u>(0x80 + (i % 6) * 0x10 + i));  // six high nibbles
    for (int i = 0; i < 20; ++i) below80.push_back(static_cast<Qor8u>(' ' + i * 5));
    for (int i = 0; i < 256; i += 3) wide.push_back(static_cast<Qor8u>(i));
    return {
        {"one byte", {'a'}, 1000, Kind::B1},
        {"two bytes", {0x00, 0xFF}, 1000, Kind::B2},
        {"three bytes", {' ', '\t', 0x80}, 1000, Kind::B4},
        {"four bytes", {'a', 'e', 'i', 0xC3}, 1000, Kind::B4},
        {"five bytes, short subject", {'\t', '\n', '\r', ' ', 0xA0}, 100, Kind::B8},
        {"eight bytes, short subject", {1, 2, 4, 8, 16, 32, 64, 128}, 100, Kind::B8},
        {"twelve bytes, short subject", {0, 1, 0x7F, 0x80, 0xFF, 'a', 'b', 'c', 'x', 'y', 'z', '9'}, 100, Kind::B16},
        // No zero byte in the set, and zero bytes among its near misses in
        // the subject.
        {"sixteen bytes, no zero, short subject", {1, 0x11, 0x21, '#', '$', 0x7F, 0x80, 0xC1, 'a', 'b', 'z', 0xFE, 0xFF, 9, 10, 13}, 127, Kind::B16},
        {"sixteen bytes at the broadcast limit", {1, 0x11, 0x21, '#', '$', 0x7F, 0x80, 0xC1, 'a', 'b', 'z', 0xFE, 0xFF, 9, 10, 13}, 128, Kind::Buckets},
        {"sixteen bytes, no zero, long subject", {1, 0x11, 0x21, '#', '$', 0x7F, 0x80, 0xC1, 'a', 'b', 'z', 0xFE, 0xFF, 9, 10, 13}, 512, Kind::Buckets},
        {"eight bytes below 0x80", {1, 2, 4, 8, 16, 32, 64, 127}, 1000, Kind::Buckets80},
        {"bytes below 0x80", below80, 1000, Kind::Buckets80},
        {"six high nibbles", buckets, 1000, Kind::Buckets},
        {"every high nibble", nibbles, 1000, Kind::Nibbles},
        {"a third of all bytes", wide, 1000, Kind::Nibbles},
    };
}

struct NamedSet16 {
    const char* what;
    std::vector<Qor16u> units;
    Qor32s subject;
    bool wide16;
    Kind kind;
};

std::vector<NamedSet16> sets16()
{
    std::vector<Qor16u> low, mixed, sixteen;
    for (int i = 0; i < 40; ++i) low.push_back(static_cast<Qor16u>(i * 6));
    for (int i = 0; i < 57; ++i) mixed.push_back(static_cast<Qor16u>(i % 3 == 0 ? 0x3000 + i : 0x20 + i));
    for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<Qor16u>(0x0101 * i + 0x2000));
    return {
        {"one unit", {0x4100}, 1000, false, Kind::B1},
        {"two units", {0x0041, 0x4100}, 1000, false, Kind::B2},
        {"four units", {0x0020, 0x3000, 0xFEFF, 0x0009}, 1000, false, Kind::B4},
        {"eight units", {1, 0x100, 0x101, 0xFF, 0xFF00, 0x8000, 0x0080, 0xFFFF}, 1000, false, Kind::B8},
        {"sixteen units when trimming", sixteen, 1000, true, Kind::B16},
        {"sixteen units", sixteen, 1000, false, Kind::Bitmap},
        {"units below 256", low, 1000, false, Kind::LowBytes},
        {"mixed units, short subject", mixed, 100, false, Kind::EveryUnit},
        {"mixed units, long subject", mixed, 1000, false, Kind::Bitmap},
    };
}

// Units for the subject: members and near misses of them (one byte off).
template <typename T>
std::vector<T> fillers(const std::vector<T>& set)
{
    std::vector<T> out;
    for (T u : set) {
        for (T v : nearMisses(u)) {
            if (!inSet(set, v) && !inSet(out, v)) out.push_back(v);
        }
    }
    return out;
}

template <typename T, int W>
void sweepScans(const char* what, const UnitSet<T, W>& s, const std::vector<T>& set)
{
    std::mt19937 rng(11);
    const std::vector<T> misses = fillers(set);
    const std::vector<char> member = membership(set);
    ASSERT_FALSE(misses.empty()) << what;
    qortest::GuardedRegion region(5000 * sizeof(T) + 64);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {511u, 1000u, 4097u}) lengths.push_back(n);
    for (size_t n : lengths) {
        for (Side side : kSides) {
            for (size_t off = 0; off < qortest::kAlignments; ++off) {
                if (n > 300 && off % 7 != 0) continue;
                T* src = placeUnits<T>(region, side, n, off);
                // Mostly members with a few misses, and mostly misses with a
                // few members, so that every scan has something to find.
                for (int shape = 0; shape < 2; ++shape) {
                    for (size_t i = 0; i < n; ++i) {
                        const bool member = (rng() % 16 == 0) != (shape == 0);
                        setUnit(src, i, member ? set[rng() % set.size()] : misses[rng() % misses.size()]);
                    }
                    const Qor32s len = Qor32s(n);
                    const Qor32s got[4] = {s.firstIn(src, len), s.lastIn(src, len), s.firstNotIn(src, len), s.lastNotIn(src, len)};
                    const Qor32s want[4] = {reference(src, len, member, true, true), reference(src, len, member, false, true),
                                            reference(src, len, member, true, false), reference(src, len, member, false, false)};
                    for (int k = 0; k < 4; ++k) {
                        ASSERT_EQ(got[k], want[k]) << what << " scan " << k << " n=" << n << " off=" << off << " shape=" << shape;
                    }
                }
                // One odd unit out at each place a block can put it.
                const std::vector<size_t> at = hitPositions(n, n <= 100 && off < 2);
                for (size_t i = 0; i < n; ++i) setUnit(src, i, set[i % set.size()]);
                for (size_t h : at) {
                    const T saved = getUnit(src, h);
                    setUnit(src, h, misses[h % misses.size()]);
                    ASSERT_EQ(s.firstNotIn(src, Qor32s(n)), Qor32s(h)) << what << " n=" << n << " off=" << off;
                    ASSERT_EQ(s.lastNotIn(src, Qor32s(n)), Qor32s(h)) << what << " n=" << n << " off=" << off;
                    setUnit(src, h, saved);
                }
                for (size_t i = 0; i < n; ++i) setUnit(src, i, misses[i % misses.size()]);
                for (size_t h : at) {
                    const T saved = getUnit(src, h);
                    setUnit(src, h, set[h % set.size()]);
                    ASSERT_EQ(s.firstIn(src, Qor32s(n)), Qor32s(h)) << what << " n=" << n << " off=" << off;
                    ASSERT_EQ(s.lastIn(src, Qor32s(n)), Qor32s(h)) << what << " n=" << n << " off=" << off;
                    setUnit(src, h, saved);
                }
            }
        }
    }
}

template <typename T, int W>
void checkSet(const char* what, const std::vector<T>& units, Qor32s subject, bool wide16, Kind kind)
{
    // The set flush against a guard page: it is read unit by unit only.
    qortest::GuardedRegion setRegion(units.size() * sizeof(T) + 8);
    T* set = setRegion.endAtAs<T>(units.size());
    for (size_t i = 0; i < units.size(); ++i) setUnit(set, i, units[i]);
    const UnitSet<T, W> s(set, Qor32s(units.size()), subject, wide16);
#if defined(__SSE4_2__)
    // The AVX2 build compares byte sets of 5 to 16 units with the string-
    // compare instruction on short subjects.
    // The instruction's implicit-length form serves sets without a zero
    // byte.
    if (sizeof(T) == 1 && W == 32 && units.size() >= 5 && units.size() <= 16) {
        const bool zero = std::find(units.begin(), units.end(), T(0)) != units.end();
        if (zero && subject < qorset::kEqualAnyBelow) kind = Kind::EqualAny;
        if (!zero && subject < qorset::kEqualAnyNoZeroBelow) kind = Kind::EqualAnyNoZero;
    }
#endif
    EXPECT_EQ(static_cast<int>(s.kind()), static_cast<int>(kind)) << what;
    const std::vector<char> member = membership(units);
    for (unsigned u = 0; u < member.size(); ++u) {
        ASSERT_EQ(s.has(static_cast<T>(u)), member[u] != 0) << what << " unit " << u;
    }
    sweepScans(what, s, units);
}

TYPED_TEST(UnitSetTest, EveryRepresentation_HasAndScansMatchThePlainRule)
{
    using T = typename TypeParam::Unit;
    constexpr int W = TypeParam::kWidth;
    if constexpr (sizeof(T) == 1) {
        for (const NamedSet8& c : sets8()) checkSet<T, W>(c.what, c.units, c.subject, false, c.kind);
    } else {
        for (const NamedSet16& c : sets16()) checkSet<T, W>(c.what, c.units, c.subject, c.wide16, c.kind);
    }
}

TYPED_TEST(UnitSetTest, EmptySet_NothingIsIn_EverythingIsNotIn)
{
    using T = typename TypeParam::Unit;
    constexpr int W = TypeParam::kWidth;
    const T none[1] = {0};
    const UnitSet<T, W> s(none, 0, 100);
    std::vector<T> src(70, T(0));
    EXPECT_FALSE(s.has(0));
    EXPECT_EQ(s.firstIn(src.data(), 70), -1);
    EXPECT_EQ(s.lastIn(src.data(), 70), -1);
    EXPECT_EQ(s.firstNotIn(src.data(), 70), 0);
    EXPECT_EQ(s.lastNotIn(src.data(), 70), 69);
    EXPECT_EQ(s.firstNotIn(src.data(), 0), -1);
    EXPECT_EQ(s.lastNotIn(src.data(), 0), -1);
}

// The block test itself: one mask bit per byte of a block of W bytes at p.
TYPED_TEST(UnitSetTest, Hits_MarkTheMembersOfOneBlock)
{
    using T = typename TypeParam::Unit;
    constexpr int W = TypeParam::kWidth;
    const T units[5] = {T(3), T(0x41), T(sizeof(T) == 1 ? 0xE2 : 0x2028), T(0), T(sizeof(T) == 1 ? 0x7F : 0xFFFF)};
    const std::vector<T> set(units, units + 5);
    for (Qor32s subject : {10, 1000}) {
        const UnitSet<T, W> s(units, 5, subject);
        std::mt19937 rng(3);
        std::vector<T> block(W / sizeof(T));
        for (int round = 0; round < 200; ++round) {
            Qor32u want = 0;
            for (size_t i = 0; i < block.size(); ++i) {
                block[i] = rng() % 3 == 0 ? units[rng() % 5] : static_cast<T>(rng());
                if (inSet(set, block[i])) want |= (sizeof(T) == 1 ? 1u : 3u) << (i * sizeof(T));
            }
            ASSERT_EQ(s.hits(block.data()), want) << round;
        }
    }
}

// The single-unit search at this width, forward and backward.
TYPED_TEST(UnitSetTest, FindUnit_EveryLengthOffsetAndHit_MatchesThePlainRule)
{
    using T = typename TypeParam::Unit;
    constexpr int W = TypeParam::kWidth;
    const T val = static_cast<T>(sizeof(T) == 1 ? 0x5A : 0x5A00);
    const std::vector<T> misses = nearMisses(val);
    qortest::GuardedRegion region(5000 * sizeof(T) + 64);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {511u, 1000u, 4097u}) lengths.push_back(n);
    for (size_t n : lengths) {
        for (Side side : kSides) {
            for (size_t off = 0; off < qortest::kAlignments; ++off) {
                T* src = placeUnits<T>(region, side, n, off);
                for (size_t i = 0; i < n; ++i) setUnit(src, i, misses[(i * 3 + off) % misses.size()]);
                ASSERT_EQ((ownfindunit::find<true, T, W>(src, Qor32s(n), val)), -1) << n << " " << off;
                ASSERT_EQ((ownfindunit::find<false, T, W>(src, Qor32s(n), val)), -1) << n << " " << off;
                for (size_t h : hitPositions(n, n <= 130)) {
                    const T saved = getUnit(src, h);
                    setUnit(src, h, val);
                    ASSERT_EQ((ownfindunit::find<true, T, W>(src, Qor32s(n), val)), Qor32s(h)) << n << " " << off;
                    ASSERT_EQ((ownfindunit::find<false, T, W>(src, Qor32s(n), val)), Qor32s(h)) << n << " " << off;
                    setUnit(src, h, saved);
                }
            }
        }
    }
}

} // namespace
