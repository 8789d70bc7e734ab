/*
 * Tests src/edit/trim_kernels.cpp: ownSkipC_8u/16u_sse2,
 * ownSkipRevC_8u/16u_sse2 and ownTrimCAny_8u/16u_sse2 against their scalar
 * twins and the reference, over lengths 0 to 300 and a few long ones, at
 * every byte offset within the widest block (16-bit units at odd addresses included), with
 * the source flush against a guard page on either side and the set flush
 * against one too, for sets of every membership tier.
 */
#include "edit/edit_test_util.h"
#include "support/guard.h"
#include "support/widths.h"

#include <random>

using namespace edittest;
using qorref::TrimEnds;

namespace {

template <typename T>
class TrimKernelTest : public ::testing::Test {};
TYPED_TEST_SUITE(TrimKernelTest, Widths);

std::vector<size_t> sweepLengths()
{
    std::vector<size_t> v;
    for (size_t n = 0; n <= 300; ++n) v.push_back(n);
    for (size_t n : {1000u, 4095u, 4096u, 4097u}) v.push_back(n);
    return v;
}

// Strings that make the scans stop at every kind of place: all trimmed,
// one kept unit at the first, second, middle, second-to-last, last or a
// random position, and two kept units.
template <typename T, typename Rng>
std::vector<Units<T>> shapes(Rng& rng, size_t n, const Units<T>& members, T kept)
{
    std::vector<Units<T>> out;
    auto base = [&] { return randomUnits<T>(rng, n, members); };
    out.push_back(base());
    if (n == 0) return out;
    for (size_t p : {size_t(0), size_t(1), n / 2, n - 2, n - 1, size_t(rng() % n)}) {
        if (p >= n) continue;
        auto s = base();
        s[p] = kept;
        out.push_back(s);
    }
    auto s = base();
    s[rng() % n] = kept;
    s[rng() % n] = kept;
    out.push_back(s);
    return out;
}

constexpr OwnTrimEnds kKernelEnds[] = {ownTrimBoth, ownTrimStart, ownTrimEnd};
constexpr TrimEnds kRefEnds[] = {TrimEnds::Both, TrimEnds::Start, TrimEnds::End};

std::vector<size_t> tierSizes()
{
    // The boundaries of every membership tier of both widths.
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 17, 24, 25, 50, 51, 131, 132, 135, 136, 200, 300};
}

TYPED_TEST(TrimKernelTest, CAny_SweepLengthsOffsetsAndTiers_MatchesScalarAndReference)
{
    using T = TypeParam;
    std::mt19937 rng(2024);
    qortest::GuardedRegion rsrc(4097 * sizeof(T) + 32), rset(300 * sizeof(T) + 32);
    for (size_t k : tierSizes()) {
        // Members from the whole range; for bytes, k of them may repeat.
        Units<T> set = randomUnits<T>(rng, k);
        T kept;
        do kept = static_cast<T>(rng()); while (std::find(set.begin(), set.end(), kept) != set.end());
        if (sizeof(T) == 1 && k >= 200) {
            // Nearly every byte: the kept unit is one of the few left out.
            set.clear();
            for (size_t i = 0; set.size() < k; ++i) {
                if (Qor8u(i) != 0x41) set.push_back(static_cast<T>(i % 256));
            }
            kept = 0x41;
        }
        T* pset = rset.endAtAs<T>(k);  // a load past the set's end faults
        putUnits(pset, set);
        for (size_t n : sweepLengths()) {
            const size_t step = n > 300 ? 5 : 1;
            for (const auto& src : shapes<T>(rng, n, set, kept)) {
                for (int e = 0; e < 3; ++e) {
                    const auto want = qorref::trim<T>(src, set, kRefEnds[e]);
                    Qor32s st = -1, ln = -1;
                    Api<T>::spanCAnyScalar(src.data(), Qor32s(n), pset, Qor32s(k), kKernelEnds[e], &st, &ln);
                    ASSERT_EQ(size_t(st), want.start);
                    ASSERT_EQ(size_t(ln), want.len);
                    for (size_t off = 0; off < qortest::kAlignments; off += step) {
                        for (T* p : {rsrc.endAtAs<T>(n, off), rsrc.startAtAs<T>(off)}) {
                            putUnits(p, src);
                            st = ln = -1;
                            Api<T>::spanCAny(p, Qor32s(n), pset, Qor32s(k), kKernelEnds[e], &st, &ln);
                            ASSERT_EQ(size_t(st), want.start) << "k " << k << " n " << n << " off " << off << " ends " << e;
                            ASSERT_EQ(size_t(ln), want.len) << "k " << k << " n " << n << " off " << off << " ends " << e;
                        }
                    }
                }
            }
        }
    }
}

// A set that is itself at an odd address and flush against a guard page,
// in every small size: the set is never read past its end.
TEST(TrimKernelSet, Unit16_SetAtOddAddressAgainstGuard_MatchesReference)
{
    std::mt19937 rng(5);
    qortest::GuardedRegion rset(4096);
    for (size_t k = 1; k <= 40; ++k) {
        const auto set = randomUnits<Qor16u>(rng, k);
        for (size_t slack : {0u, 1u}) {
            auto* pset = rset.endAtAs<Qor16u>(k, slack);
            putUnits(pset, set);
            for (int round = 0; round < 30; ++round) {
                auto src = randomUnits<Qor16u>(rng, rng() % 100, set);
                if (!src.empty()) src[rng() % src.size()] = static_cast<Qor16u>(rng());
                for (int e = 0; e < 3; ++e) {
                    const auto want = qorref::trim<Qor16u>(src, set, kRefEnds[e]);
                    Qor32s st = -1, ln = -1;
                    ownTrimCAny_16u_sse2(src.data(), Qor32s(src.size()), pset, Qor32s(k), kKernelEnds[e], &st, &ln);
                    ASSERT_EQ(size_t(ln), want.len);
                    if (ln > 0) {
                        ASSERT_EQ(size_t(st), want.start);
                    }
                }
            }
        }
    }
}

// Very large sets, on both sides of the size from which the 16-bit kernel
// maps the set before scanning.
TEST(TrimKernelSet, Unit16_VeryLargeSets_MatchesReference)
{
    std::mt19937 rng(15);
    for (size_t k : {4095u, 4096u, 20000u}) {
        const auto set = randomUnits<Qor16u>(rng, k);
        for (int round = 0; round < 20; ++round) {
            auto src = randomUnits<Qor16u>(rng, rng() % 400, set);
            for (int j = 0; j < 2 && !src.empty(); ++j) src[rng() % src.size()] = static_cast<Qor16u>(rng());
            for (int e = 0; e < 3; ++e) {
                const auto want = qorref::trim<Qor16u>(src, set, kRefEnds[e]);
                Qor32s st = -1, ln = -1;
                ownTrimCAny_16u_sse2(src.data(), Qor32s(src.size()), set.data(), Qor32s(k), kKernelEnds[e], &st, &ln);
                ASSERT_EQ(size_t(ln), want.len) << k;
                if (ln > 0) {
                    ASSERT_EQ(size_t(st), want.start) << k;
                }
            }
        }
    }
}

TYPED_TEST(TrimKernelTest, SkipC_SweepLengthsAndOffsets_MatchesScalarAndReference)
{
    using T = TypeParam;
    std::mt19937 rng(99);
    qortest::GuardedRegion rsrc(4097 * sizeof(T) + 32);
    const T c = static_cast<T>(sizeof(T) == 1 ? ' ' : 0x3000);
    // Units that differ from c in one byte only.
    const T near1 = static_cast<T>(c ^ 0x01), near2 = static_cast<T>(sizeof(T) == 1 ? 0xA0 : c ^ 0x0100);
    const Units<T> one = {c};
    for (size_t n : sweepLengths()) {
        const size_t step = n > 300 ? 5 : 1;
        for (T kept : {near1, near2}) {
            for (const auto& src : shapes<T>(rng, n, one, kept)) {
                const auto fw = qorref::trim<T>(src, one, TrimEnds::Start);
                const auto bw = qorref::trim<T>(src, one, TrimEnds::End);
                const size_t wantSkip = fw.len == 0 ? n : fw.start;
                const size_t wantRev = bw.len;
                ASSERT_EQ(size_t(Api<T>::skipCScalar(src.data(), Qor32s(n), c)), wantSkip);
                ASSERT_EQ(size_t(Api<T>::skipRevCScalar(src.data(), Qor32s(n), c)), wantRev);
                for (size_t off = 0; off < qortest::kAlignments; off += step) {
                    for (T* p : {rsrc.endAtAs<T>(n, off), rsrc.startAtAs<T>(off)}) {
                        putUnits(p, src);
                        ASSERT_EQ(size_t(Api<T>::skipC(p, Qor32s(n), c)), wantSkip) << n << " " << off;
                        ASSERT_EQ(size_t(Api<T>::skipRevC(p, Qor32s(n), c)), wantRev) << n << " " << off;
                    }
                }
            }
        }
    }
}

// The run lengths a run of members at one end takes in the sweeps below:
// every length up to past the first 16 bytes, lengths about the widest
// block and about the 64 bytes tested against the set register before a
// prepared set is built, a few long ones, and the whole string.
std::vector<size_t> runLengths(size_t n)
{
    std::vector<size_t> v;
    for (size_t r = 0; r <= 20 && r <= n; ++r) v.push_back(r);
    for (size_t r : {31u, 32u, 33u, 47u, 48u, 49u, 63u, 64u, 65u, 80u}) {
        if (r <= n) v.push_back(r);
    }
    for (size_t r : {n / 2, n > 0 ? n - 1 : 0, n}) {
        if (r > 80) v.push_back(r);
    }
    return v;
}

// A string of n units: a members at the start and z at the end (all
// members when a + z reaches n), the units between them kept.
template <typename T, typename Rng>
Units<T> withRuns(Rng& rng, size_t n, size_t a, size_t z, const Units<T>& members, const Units<T>& kept)
{
    Units<T> s = randomUnits<T>(rng, n, kept);
    for (size_t i = 0; i < n; ++i) {
        if (i < a || i + z >= n) s[i] = members[rng() % members.size()];
    }
    return s;
}

// Sets of every size the one-register test takes and just past it, with
// a zero unit, units of 0x80 and more and repeats: runs of members of
// every length at either end, each end form, every alignment, the source
// and the set flush against guard pages.
TYPED_TEST(TrimKernelTest, CAny_RunsOfEveryLengthAtEitherEnd_MatchesReference)
{
    using T = TypeParam;
    std::mt19937 rng(77);
    qortest::GuardedRegion rsrc(4097 * sizeof(T) + 64), rset(64 * sizeof(T));
    const Units<T> wide = {T(0), T(' '), T(0x80), T(0xFF), T(sizeof(T) == 1 ? 0x7F : 0x3000), T(sizeof(T) == 1 ? 0xA0 : 0xFEFF),
                           T('\t'), T(sizeof(T) == 1 ? 0xC3 : 0x0100), T('-'), T('\n'), T('#'), T(sizeof(T) == 1 ? 0xFE : 0xD800),
                           T('_'), T('*'), T('='), T(sizeof(T) == 1 ? 0x81 : 0xFFFF), T('~')};
    for (size_t k : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u}) {
        Units<T> set(wide.begin(), wide.begin() + k);
        if (k >= 3) set[k - 1] = set[0];  // a repeated unit
        const Units<T> members(set.begin(), set.end());
        Units<T> kept;
        for (T x : {T('a'), T('Z'), T(0x01), T(0x90), T(sizeof(T) == 1 ? 0xFD : 0x3001)}) {
            if (std::find(set.begin(), set.end(), x) == set.end()) kept.push_back(x);
        }
        T* pset = rset.endAtAs<T>(k);
        putUnits(pset, set);
        for (size_t n : sweepLengths()) {
            const auto runs = runLengths(n);
            for (size_t ia = 0; ia < runs.size(); ++ia) {
                const size_t a = runs[ia];
                for (size_t z : {a, runs[(ia * 7 + 3) % runs.size()]}) {
                    const auto src = withRuns<T>(rng, n, a, z, members, kept);
                    for (int e = 0; e < 3; ++e) {
                        const auto want = qorref::trim<T>(src, set, kRefEnds[e]);
                        const size_t step = n > 300 ? 7 : 1;
                        for (size_t off = 0; off < qortest::kAlignments; off += step) {
                            for (T* p : {rsrc.endAtAs<T>(n, off), rsrc.startAtAs<T>(off)}) {
                                putUnits(p, src);
                                Qor32s st = -1, ln = -1;
                                Api<T>::spanCAny(p, Qor32s(n), pset, Qor32s(k), kKernelEnds[e], &st, &ln);
                                ASSERT_EQ(size_t(st), want.start) << "k " << k << " n " << n << " runs " << a << "," << z << " off " << off << " ends " << e;
                                ASSERT_EQ(size_t(ln), want.len) << "k " << k << " n " << n << " runs " << a << "," << z << " off " << off << " ends " << e;
                            }
                        }
                    }
                }
            }
        }
    }
}

// The one-unit scans with runs of the unit of every length at either end.
TYPED_TEST(TrimKernelTest, SkipC_RunsOfEveryLengthAtEitherEnd_MatchesReference)
{
    using T = TypeParam;
    std::mt19937 rng(78);
    qortest::GuardedRegion rsrc(4097 * sizeof(T) + 64);
    for (T c : {T(' '), T(0), T(0xA0)}) {
        const Units<T> one = {c};
        const Units<T> kept = {static_cast<T>(c ^ 0x01), static_cast<T>(c ^ 0x80), T(sizeof(T) == 1 ? 0x41 : 0x0141)};
        for (size_t n : sweepLengths()) {
            const auto runs = runLengths(n);
            for (size_t ia = 0; ia < runs.size(); ++ia) {
                const size_t a = runs[ia];
                for (size_t z : {a, runs[(ia * 5 + 2) % runs.size()]}) {
                    const auto src = withRuns<T>(rng, n, a, z, one, kept);
                    const auto fw = qorref::trim<T>(src, one, TrimEnds::Start);
                    const auto bw = qorref::trim<T>(src, one, TrimEnds::End);
                    const size_t wantSkip = fw.len == 0 ? n : fw.start;
                    const size_t step = n > 300 ? 7 : 1;
                    for (size_t off = 0; off < qortest::kAlignments; off += step) {
                        for (T* p : {rsrc.endAtAs<T>(n, off), rsrc.startAtAs<T>(off)}) {
                            putUnits(p, src);
                            ASSERT_EQ(size_t(Api<T>::skipC(p, Qor32s(n), c)), wantSkip) << n << " " << a << " " << off;
                            ASSERT_EQ(size_t(Api<T>::skipRevC(p, Qor32s(n), c)), bw.len) << n << " " << z << " " << off;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
