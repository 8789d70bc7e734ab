/*
 * Tests src/search/unit_set.h and find_unit.h directly, at every vector
 * width the build has (16 bytes, and 32 in the AVX2 build): each
 * representation a set can pick answers has() like the plain rule, and the
 * four scans (first and last unit in, first and last unit not in) agree
 * with a unit-by-unit reference over lengths 0 to 300 and longer, at every
 * start offset within the widest block, with the subject flush against a
 * guard page on either side. The prepared byte set (plain bytes, kept
 * inside other objects) is checked the same way at each width, with its
 * pair scan, and from copies at every 4-byte boundary.
 */
#include "search/find_c_support.h"
#include "search/find_unit.h"
#include "search/unit_set.h"
#include "support/guard.h"
#include "support/widths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace findctest;
using qorset::Kind;
using qorset::PreparedByteSet;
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

// s: a UnitSet, or a prepared set at one width (PreparedAt).
template <typename T, class Scanner>
void sweepScans(const char* what, const Scanner& s, const std::vector<T>& set)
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

// ---- the prepared byte set -----------------------------------------------------

// The 256-bit membership map of a byte set.
std::vector<Qor32u> mapOf(const std::vector<Qor8u>& units)
{
    std::vector<Qor32u> w(8, 0);
    for (Qor8u u : units) w[u >> 5] |= 1u << (u & 31);
    return w;
}

PreparedByteSet preparedOf(const std::vector<Qor8u>& units)
{
    PreparedByteSet p;
    p.prepare(mapOf(units).data());
    return p;
}

// A prepared set scanned at width W, with the interface of a UnitSet.
template <int W>
struct PreparedAt {
    const PreparedByteSet& p;
    Qor32s firstIn(const Qor8u* s, Qor32s n) const { return p.firstIn<W>(s, n); }
    Qor32s lastIn(const Qor8u* s, Qor32s n) const { return p.lastIn<W>(s, n); }
    Qor32s firstNotIn(const Qor8u* s, Qor32s n) const { return p.firstNotIn<W>(s, n); }
    Qor32s lastNotIn(const Qor8u* s, Qor32s n) const { return p.lastNotIn<W>(s, n); }
};

// The pair scan by the plain rule.
Qor32s pairReference(const Qor8u* src, Qor32s n, const std::vector<char>& a, const std::vector<char>& b)
{
    for (Qor32s i = 0; i + 1 < n; ++i) {
        if (a[src[i]] && b[src[i + 1]]) return i;
    }
    return -1;
}

// The byte sets of the UnitSet table, and the kind a long subject gives
// them; the prepared form picks that kind whatever subject the table names.
struct PreparedCase {
    const char* what;
    std::vector<Qor8u> units;
    Kind kind;
};

std::vector<PreparedCase> preparedCases()
{
    std::vector<PreparedCase> out = {
        {"no byte", {}, Kind::Empty},
        {"every byte", {}, Kind::Nibbles},
        {"every byte but one", {}, Kind::Nibbles},
        {"five bytes", {'\t', '\n', '\r', ' ', 0xA0}, Kind::Buckets},
        {"five bytes below 0x80", {'\t', '\n', '\r', ' ', '~'}, Kind::Buckets80},
    };
    for (int b = 0; b < 256; ++b) out[1].units.push_back(static_cast<Qor8u>(b));
    for (int b = 0; b < 256; ++b) {
        if (b != '\n') out[2].units.push_back(static_cast<Qor8u>(b));
    }
    for (const NamedSet8& c : sets8()) {
        unsigned nibbles = 0;
        out.push_back({c.what, c.units, qorset::longSubjectKind(c.units.data(), Qor32s(c.units.size()), nibbles)});
    }
    return out;
}

TYPED_TEST(UnitSetTest, PreparedByteSet_PicksTheLongSubjectFormAndScansLikeThePlainRule)
{
    using T = typename TypeParam::Unit;
    constexpr int W = TypeParam::kWidth;
    if constexpr (sizeof(T) == 1) {
        for (const PreparedCase& c : preparedCases()) {
            const PreparedByteSet p = preparedOf(c.units);
            EXPECT_EQ(static_cast<int>(p.kind), static_cast<int>(c.kind)) << c.what;
            EXPECT_EQ(p.count(), Qor32s(c.units.size())) << c.what;
            // The same form as a UnitSet prepared for a long subject (one
            // below the length from which 16-byte blocks look up sets of 3
            // or 4 bytes in tables).
            if (!c.units.empty()) {
                const UnitSet<Qor8u, W> u(c.units.data(), Qor32s(c.units.size()), qorset::kNibbles4From - 1);
                EXPECT_EQ(static_cast<int>(p.kind), static_cast<int>(u.kind())) << c.what;
            }
            const std::vector<char> member = membership(c.units);
            for (unsigned b = 0; b < 256; ++b) ASSERT_EQ(p.has(static_cast<Qor8u>(b)), member[b] != 0) << c.what << " " << b;
            if (c.units.empty() || c.units.size() == 256) {
                // Nothing to miss or nothing to find: the scans by length.
                std::vector<Qor8u> src(300, 'x');
                for (Qor32s n = 0; n <= 300; ++n) {
                    const bool all = !c.units.empty();
                    ASSERT_EQ(p.firstIn<W>(src.data(), n), all && n > 0 ? 0 : -1) << c.what << n;
                    ASSERT_EQ(p.lastIn<W>(src.data(), n), all ? n - 1 : -1) << c.what << n;
                    ASSERT_EQ(p.firstNotIn<W>(src.data(), n), !all && n > 0 ? 0 : -1) << c.what << n;
                    ASSERT_EQ(p.lastNotIn<W>(src.data(), n), all ? -1 : n - 1) << c.what << n;
                }
                continue;
            }
            sweepScans(c.what, PreparedAt<W>{p}, c.units);
        }
    }
}

// Equal sets give equal bytes: the prepared form holds nothing else (the
// search plan that embeds it must be a pure function of the pattern).
TEST(PreparedByteSet, Prepare_WritesEveryByte)
{
    for (const PreparedCase& c : preparedCases()) {
        alignas(16) Qor8u a[sizeof(PreparedByteSet)], b[sizeof(PreparedByteSet)];
        std::memset(a, 0x00, sizeof a);
        std::memset(b, 0xFF, sizeof b);
        reinterpret_cast<PreparedByteSet*>(a)->prepare(mapOf(c.units).data());
        reinterpret_cast<PreparedByteSet*>(b)->prepare(mapOf(c.units).data());
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << c.what;
    }
}

// Another object may keep the prepared set at any 4-byte boundary: the scans
// give the same answers from a copy at 4, 8, 12 (and 20, 24, 28) bytes past
// a 32-byte boundary as from the original.
TYPED_TEST(UnitSetTest, PreparedByteSet_ScansFromAnyFourByteBoundary)
{
    using T = typename TypeParam::Unit;
    constexpr int W = TypeParam::kWidth;
    if constexpr (sizeof(T) == 1) {
        std::mt19937 rng(5);
        std::vector<Qor8u> text(700);
        for (Qor8u& x : text) x = static_cast<Qor8u>(rng() % 4 == 0 ? rng() : 'a' + rng() % 26);
        alignas(32) Qor8u store[64 + sizeof(PreparedByteSet)];
        for (const PreparedCase& c : preparedCases()) {
            const PreparedByteSet p = preparedOf(c.units);
            const std::vector<char> member = membership(c.units);
            for (size_t at = 0; at < 32; at += 4) {
                std::memset(store, 0xCC, sizeof store);
                std::memcpy(store + at, &p, sizeof p);
                const PreparedByteSet& q = *reinterpret_cast<const PreparedByteSet*>(store + at);
                for (Qor32s n : {0, 5, 31, 32, 33, 64, 100, 257, 700}) {
                    ASSERT_EQ(q.firstIn<W>(text.data(), n), reference(text.data(), n, member, true, true)) << c.what << " " << at;
                    ASSERT_EQ(q.lastIn<W>(text.data(), n), reference(text.data(), n, member, false, true)) << c.what << " " << at;
                    ASSERT_EQ(q.firstNotIn<W>(text.data(), n), reference(text.data(), n, member, true, false)) << c.what << " " << at;
                    ASSERT_EQ(qorset::firstPairIn<W>(q, q, text.data(), n), pairReference(text.data(), n, member, member))
                        << c.what << " " << at;
                }
            }
        }
    }
}

// The pair scan: every length 0 to 300 and some longer, every start offset
// within the widest block, the subject against either guard page; random
// text where both sets' units are frequent, and a pair planted at each
// place a block can put it (the last two units among them).
TYPED_TEST(UnitSetTest, PreparedByteSet_PairScanMatchesThePlainRule)
{
    using T = typename TypeParam::Unit;
    constexpr int W = TypeParam::kWidth;
    if constexpr (sizeof(T) == 1) {
        std::vector<Qor8u> letters, digits, high;
        for (int i = 0; i < 26; ++i) letters.push_back(static_cast<Qor8u>('a' + i));
        for (int i = 0; i < 10; ++i) digits.push_back(static_cast<Qor8u>('0' + i));
        for (int i = 0; i < 40; ++i) high.push_back(static_cast<Qor8u>(0x80 + i * 3));
        const std::vector<Qor8u> one = {'q'}, two = {'\n', 0xFF}, four = {0, ' ', 0x80, 0xC3};
        const std::vector<std::vector<Qor8u>> sets = {one, two, four, letters, digits, high};
        qortest::GuardedRegion region(5000);
        std::mt19937 rng(23);
        std::vector<size_t> lengths;
        for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
        for (size_t n : {511u, 1000u, 4097u}) lengths.push_back(n);
        for (size_t ia = 0; ia < sets.size(); ++ia) {
            for (size_t ib = 0; ib < sets.size(); ++ib) {
                if ((ia + ib) % 2 == 1 && ia != 0) continue;  // every kind on either side, not every couple
                const std::vector<Qor8u>&sa = sets[ia], &sb = sets[ib];
                const PreparedByteSet a = preparedOf(sa), b = preparedOf(sb);
                const std::vector<char> ma = membership(sa), mb = membership(sb);
                std::vector<Qor8u> alphabet = sa;
                alphabet.insert(alphabet.end(), sb.begin(), sb.end());
                for (Qor8u u : fillers(alphabet)) alphabet.push_back(u);
                std::vector<Qor8u> none;  // bytes in neither set
                for (unsigned u = 0; u < 256; ++u) {
                    if (!ma[u] && !mb[u]) none.push_back(static_cast<Qor8u>(u));
                }
                for (size_t n : lengths) {
                    for (Side side : kSides) {
                        for (size_t off = 0; off < qortest::kAlignments; ++off) {
                            if (n > 300 && off % 7 != 0) continue;
                            Qor8u* src = placeUnits<Qor8u>(region, side, n, off);
                            for (size_t i = 0; i < n; ++i) src[i] = alphabet[rng() % alphabet.size()];
                            const Qor32s len = Qor32s(n);
                            ASSERT_EQ(qorset::firstPairIn<W>(a, b, src, len), pairReference(src, len, ma, mb))
                                << ia << "," << ib << " n=" << n << " off=" << off;
                            // No pair but the planted one.
                            for (size_t i = 0; i < n; ++i) src[i] = none[(i + off) % none.size()];
                            if (n < 2) {
                                ASSERT_EQ(qorset::firstPairIn<W>(a, b, src, len), -1);
                                continue;
                            }
                            for (size_t h : hitPositions(n - 1, n <= 100 && off < 2)) {
                                const Qor8u s0 = src[h], s1 = src[h + 1];
                                src[h] = sa[h % sa.size()];
                                src[h + 1] = sb[h % sb.size()];
                                ASSERT_EQ(qorset::firstPairIn<W>(a, b, src, len), Qor32s(h))
                                    << ia << "," << ib << " n=" << n << " off=" << off;
                                src[h] = s0;
                                src[h + 1] = s1;
                            }
                        }
                    }
                }
            }
        }
    }
}

} // namespace
