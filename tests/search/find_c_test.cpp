// Tests find_c.cpp and find_rev_c.cpp: qorsFindC_8u/16u, qorsFindRevC_8u/16u,
// qorsFindC_Z_8u/16u, the kernels ownFindC_*_sse2 / ownFindRevC_*_sse2 and
// their scalar twins, against reference/find_c_reference.cpp, with sources
// against guard pages on both sides.
#include "reference/find_c_reference.h"
#include "search/find_c.h"
#include "search/find_c_support.h"
#include "support/widths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace findctest;

namespace {

// Every implementation of one unit width, side by side.
template <typename T>
struct FindC;

// Gives the width-generic checks below one set of names for the 8-bit functions. The primary
// template is only declared, so using a unit type without a specialization fails to compile. The
// fwd and rev forwarders return the position directly, while the Api ones return a status and
// deliver the position through p.
template <>
struct FindC<Qor8u> {
    static Qor32s fwd(const Qor8u* s, Qor32s n, Qor8u v) { return ownFindC_8u_sse2(s, n, v); }
    static Qor32s fwdScalar(const Qor8u* s, Qor32s n, Qor8u v) { return ownFindC_8u_scalar(s, n, v); }
    static Qor32s rev(const Qor8u* s, Qor32s n, Qor8u v) { return ownFindRevC_8u_sse2(s, n, v); }
    static Qor32s revScalar(const Qor8u* s, Qor32s n, Qor8u v) { return ownFindRevC_8u_scalar(s, n, v); }
    static QorStatus fwdApi(const Qor8u* s, Qor32s n, Qor8u v, Qor32s* p) { return qorsFindC_8u(s, n, v, p); }
    static QorStatus revApi(const Qor8u* s, Qor32s n, Qor8u v, Qor32s* p) { return qorsFindRevC_8u(s, n, v, p); }
    static QorStatus zApi(const Qor8u* s, Qor8u v, Qor32s* p) { return qorsFindC_Z_8u(s, v, p); }
};

// The 16-bit counterpart must offer the same member names, since disagreement() is written once
// for both widths. Here n and the positions count units, not bytes.
template <>
struct FindC<Qor16u> {
    static Qor32s fwd(const Qor16u* s, Qor32s n, Qor16u v) { return ownFindC_16u_sse2(s, n, v); }
    static Qor32s fwdScalar(const Qor16u* s, Qor32s n, Qor16u v) { return ownFindC_16u_scalar(s, n, v); }
    static Qor32s rev(const Qor16u* s, Qor32s n, Qor16u v) { return ownFindRevC_16u_sse2(s, n, v); }
    static Qor32s revScalar(const Qor16u* s, Qor32s n, Qor16u v) { return ownFindRevC_16u_scalar(s, n, v); }
    static QorStatus fwdApi(const Qor16u* s, Qor32s n, Qor16u v, Qor32s* p) { return qorsFindC_16u(s, n, v, p); }
    static QorStatus revApi(const Qor16u* s, Qor32s n, Qor16u v, Qor32s* p) { return qorsFindRevC_16u(s, n, v, p); }
    static QorStatus zApi(const Qor16u* s, Qor16u v, Qor32s* p) { return qorsFindC_Z_16u(s, v, p); }
};

// Empty when every implementation agrees with the reference, else what differs.
template <typename T>
std::string disagreement(const T* src, size_t n, T val)
{
    using F = FindC<T>;
    // The narrowing loses nothing here, because the longest source in the sweeps is 65537 units.
    const Qor32s len = static_cast<Qor32s>(n);
    const Qor32s first = qorref::findC(src, n, val), last = qorref::findRevC(src, n, val);
    // -7 is neither a valid position nor the -1 that means not found, so a call that returns
    // without writing its result shows up as a mismatch.
    Qor32s apiFirst = -7, apiLast = -7;
    const QorStatus s1 = F::fwdApi(src, len, val, &apiFirst), s2 = F::revApi(src, len, val, &apiLast);
    // got, want and names are parallel arrays: entries 0 to 2 search forward and 3 to 5 backward.
    // A new implementation has to be added at the same index in all three, and the loop bound
    // raised with them.
    const Qor32s got[6] = {F::fwd(src, len, val), F::fwdScalar(src, len, val), apiFirst,
                           F::rev(src, len, val), F::revScalar(src, len, val), apiLast};
    const Qor32s want[6] = {first, first, first, last, last, last};
    static const char* const names[6] = {"vector FindC", "scalar FindC", "qorsFindC", "vector FindRevC", "scalar FindRevC", "qorsFindRevC"};
    std::ostringstream out;
    if (s1 != qorStsOk || s2 != qorStsOk) out << "status " << s1 << "/" << s2 << "; ";
    for (int i = 0; i < 6; ++i) {
        if (got[i] != want[i]) out << names[i] << " gave " << got[i] << ", expected " << want[i] << "; ";
    }
    // The context is added only once something differs, because callers treat an empty string as
    // agreement. Casting val to unsigned prints a byte as a number instead of a character.
    if (!out.str().empty()) out << "n=" << n << " val=" << unsigned(val) << " address mod 16=" << (reinterpret_cast<uintptr_t>(src) & 15);
    return out.str();
}

// Fills the source with near misses of val, so a search must report -1 until a hit is planted. The
// i / 5 term shifts the pattern every five units: with five misses and seed 0, units 0 to 4 take
// misses 0, 2, 4, 1, 3 and units 5 to 9 take 1, 3, 0, 2, 4. Writes go through setUnit because a
// 16-bit source may start at an odd address.
template <typename T>
void fillWithout(T* src, size_t n, T val, unsigned seed)
{
    const std::vector<T> misses = nearMisses(val);
    for (size_t i = 0; i < n; ++i) setUnit(src, i, misses[(i * 7 + seed + i / 5) % misses.size()]);
}

// A hit at h, then a second one mirrored about the middle (so that the
// first and the last hit differ); the source is left as it was.
template <typename T>
void expectHitAndMirror(T* src, size_t n, T val, size_t h)
{
    // Requires h < n, so the source must not be empty.
    const T saved = getUnit(src, h);
    setUnit(src, h, val);
    ASSERT_EQ(disagreement(src, n, val), "") << "hit at " << h;
    // With n = 17, a hit at 3 is mirrored to 13. The middle, h = 8, mirrors onto itself, and the
    // second check then repeats the first with a single hit.
    const size_t h2 = n - 1 - h;
    const T saved2 = getUnit(src, h2);
    setUnit(src, h2, val);
    ASSERT_EQ(disagreement(src, n, val), "") << "hits at " << h << " and " << h2;
    // The restore order matters when h2 equals h. saved2 was read after val was planted and so
    // holds val; writing saved last brings back the original unit, and the opposite order would
    // leave a stray hit behind.
    setUnit(src, h2, saved2);
    setUnit(src, h, saved);
}

// Runs all lengths on both guard sides and at all offsets, and for each target checks three states
// of the source: no hit, one or two planted hits, and nothing but hits. Length 0 passes through
// the same path: the fills write nothing and hitPositions() returns no positions.
template <typename T>
void sweep(const std::vector<T>& targets, T everyPositionTarget)
{
    const std::vector<size_t> lengths = sweepLengths();
    // Sized for the longest sweep length in units, with 64 bytes left over for the offset from the
    // guard page.
    GuardedRegion region(65537 * sizeof(T) + 64);
    for (size_t n : lengths) {
        for (Side side : kSides) {
            for (size_t off = 0; off < qortest::kAlignments; ++off) {
                T* src = placeUnits<T>(region, side, n, off);
                for (T val : targets) {
                    // The fill has to be redone for each target, since the previous one left the
                    // whole source set to its own value.
                    fillWithout(src, n, val, static_cast<unsigned>(off));
                    ASSERT_EQ(disagreement(src, n, val), "") << "absent";
                    // Hits at every position for a few offsets, at the block
                    // edges and the middle for the others.
                    const bool every = val == everyPositionTarget && (off == 0 || off == 1 || off == 13);
                    for (size_t h : hitPositions(n, every)) {
                        // A failed ASSERT inside the helper returns only from the helper, before
                        // it restores the source. The wrapper ends the sweep there, so later
                        // checks don't run on a source with leftover hits.
                        ASSERT_NO_FATAL_FAILURE(expectHitAndMirror(src, n, val, h));
                    }
                    // Every unit is the sought one.
                    for (size_t i = 0; i < n; ++i) setUnit(src, i, val);
                    // Here the forward answer is 0 and the backward one n - 1, or -1 for both when
                    // n is 0. It catches a search that picks the wrong match within a block.
                    ASSERT_EQ(disagreement(src, n, val), "") << "all units";
                }
            }
        }
    }
}

} // namespace

TEST(FindC, EightBit_EveryLengthOffsetAndHit_AgreesWithReference)
{
    // 0x00 and 0xFF are the ends of the unsigned range and 0x80 is the lowest signed byte. Only
    // 0x61 is tried at every position, which keeps the run time down.
    sweep<Qor8u>({0x00, 0x61, 0x80, 0xFF}, 0x61);
}

TEST(FindC, SixteenBit_EveryLengthOffsetAndHit_AgreesWithReference)
{
    // 0x0061 and 0x6100 are byte swaps of each other, so each occurs among the other's near
    // misses, and a compare that matched bytes instead of whole units would report it. 0x0000,
    // 0x8080 and 0xFFFF equal their own swap and get four near misses instead of five.
    sweep<Qor16u>({0x0000, 0x0061, 0x6100, 0x8080, 0xFFFF, 0xD834}, 0x6100);
}

// Sources long enough for the widest steps (512 bytes), and the steps of
// 256, 128 and 64 bytes and the overlapping four-block end after them: a
// hit at every position, alone and with a second hit mirrored about the
// middle, so the block that holds the first (last) hit is found in every
// half and quarter of a step. Whole numbers of steps (1024 and 1536 bytes)
// at offset 0 start and end on a boundary of either width, where no first
// block is read and the last step goes to the smaller ones.
template <typename T>
void everyPositionAcrossSteps()
{
    GuardedRegion region(2100 * sizeof(T) + 64);
    const T val = static_cast<T>(0x61);
    for (size_t bytes : {size_t{529}, size_t{1024}, size_t{1040}, size_t{1100}, size_t{1535}, size_t{1536}, size_t{2047}}) {
        // Rounds down for 16-bit units: 529 bytes become 264 units, or 528 bytes, and 1535 bytes
        // become 767 units.
        const size_t n = bytes / sizeof(T);
        for (Side side : kSides) {
            for (size_t off : {size_t{0}, size_t{1}, size_t{13}, size_t{16}}) {
                T* src = placeUnits<T>(region, side, n, off);
                // One fill serves all hit positions, because expectHitAndMirror() puts back the
                // units it changes.
                fillWithout(src, n, val, static_cast<unsigned>(off));
                ASSERT_EQ(disagreement(src, n, val), "") << "absent";
                for (size_t h = 0; h < n; ++h) {
                    ASSERT_NO_FATAL_FAILURE(expectHitAndMirror(src, n, val, h));
                }
            }
        }
    }
}

TEST(FindC, EightBit_EveryHitPositionAcrossWholeSteps_AgreesWithReference)
{
    everyPositionAcrossSteps<Qor8u>();
}

TEST(FindC, SixteenBit_EveryHitPositionAcrossWholeSteps_AgreesWithReference)
{
    everyPositionAcrossSteps<Qor16u>();
}

TEST(FindC, SixteenBit_EveryUnitValue_FoundAtItsPosition)
{
    // All 65,536 values in order, then reversed: value v sits at v, and at
    // 65535 - v in the reversed copy.
    std::vector<Qor16u> up(65536), down(65536);
    for (size_t i = 0; i < up.size(); ++i) {
        up[i] = static_cast<Qor16u>(i);
        down[i] = static_cast<Qor16u>(65535 - i);
    }
    // The step is 251, except after a multiple of 97, where it is 1: the loop visits 0, 1, 252,
    // 503 and so on. This samples the range instead of running four long searches for all 65,536
    // values.
    for (Qor32s v = 0; v < 65536; v += 1 + (v % 97 == 0 ? 0 : 250)) {
        const Qor16u u = static_cast<Qor16u>(v);
        // Each value occurs once in each array, so the forward and the backward search must give
        // the same position.
        ASSERT_EQ(ownFindC_16u_sse2(up.data(), 65536, u), v);
        ASSERT_EQ(ownFindRevC_16u_sse2(up.data(), 65536, u), v);
        ASSERT_EQ(ownFindC_16u_sse2(down.data(), 65536, u), 65535 - v);
        ASSERT_EQ(ownFindRevC_16u_sse2(down.data(), 65536, u), 65535 - v);
    }
}

TEST(FindC, SixteenBit_EachOfThe65536Values_FoundAmongNearMisses)
{
    // Every value once as the sought unit, in a 24-unit source of units that
    // differ from it by one bit or one byte, at a position that moves with
    // the value (so every block lane sees it).
    std::vector<Qor16u> src(24);
    for (Qor32s v = 0; v < 65536; ++v) {
        const Qor16u u = static_cast<Qor16u>(v);
        const std::vector<Qor16u> misses = nearMisses(u);
        // Rewriting all 24 units also removes the hit planted for the previous value.
        for (size_t i = 0; i < src.size(); ++i) src[i] = misses[i % misses.size()];
        ASSERT_EQ(ownFindC_16u_sse2(src.data(), 24, u), -1) << v;
        ASSERT_EQ(ownFindRevC_16u_sse2(src.data(), 24, u), -1) << v;
        // Value 0 goes to unit 0, 23 to unit 23 and 24 to unit 0 again, so each position is tried
        // with more than 2,700 different values.
        const Qor32s at = v % 24;
        src[at] = u;
        ASSERT_EQ(ownFindC_16u_sse2(src.data(), 24, u), at) << v;
        ASSERT_EQ(ownFindRevC_16u_sse2(src.data(), 24, u), at) << v;
    }
}

// ---- Edge cases ---------------------------------------------------------

TEST(FindC, SeventeenBytes_MatchAtLastUnit_FoundForward)
{
    // 17 bytes are one 16-byte block and one unit more. The source ends at the upper guard, so the
    // last unit has to be reached without reading beyond it.
    GuardedRegion r(4096);
    Qor8u* src = r.endAt(17);
    for (size_t i = 0; i < 17; ++i) src[i] = 'a';
    src[16] = 'z';
    Qor32s pos = -7;
    EXPECT_EQ(qorsFindC_8u(src, 17, 'z', &pos), qorStsOk);
    EXPECT_EQ(pos, 16);
}

TEST(FindRevC, SeventeenBytes_MatchAtUnitZero_FoundBackward)
{
    // The mirror case: a 16-byte block taken from the end leaves only unit 0, which lies directly
    // after the lower guard page.
    GuardedRegion r(4096);
    Qor8u* src = r.startAt();
    for (size_t i = 0; i < 17; ++i) src[i] = 'a';
    src[0] = 'z';
    Qor32s pos = -7;
    EXPECT_EQ(qorsFindRevC_8u(src, 17, 'z', &pos), qorStsOk);
    EXPECT_EQ(pos, 0);
}

TEST(FindC, EveryUnitSought_FirstIsZeroLastIsNMinusOne)
{
    // Since every unit matches, the forward search must choose the lowest match in its block and
    // the backward search the highest.
    const std::vector<Qor8u> s8(100, 'x');
    const std::vector<Qor16u> s16(100, 0x263A);
    Qor32s a = -7, b = -7, c = -7, d = -7;
    EXPECT_EQ(qorsFindC_8u(s8.data(), 100, 'x', &a), qorStsOk);
    EXPECT_EQ(qorsFindRevC_8u(s8.data(), 100, 'x', &b), qorStsOk);
    EXPECT_EQ(qorsFindC_16u(s16.data(), 100, 0x263A, &c), qorStsOk);
    EXPECT_EQ(qorsFindRevC_16u(s16.data(), 100, 0x263A, &d), qorStsOk);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 99);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 99);
}

TEST(FindC, SixteenBitAtOddAddress_SameResultAsEven)
{
    // Room for 300 units of two bytes, up to 15 bytes to reach a 16-byte boundary, and one byte
    // for the odd shift.
    std::vector<Qor8u> raw(2 * 300 + 16);
    for (size_t n = 0; n <= 300; n += 1) {
        // Rounds up to a multiple of 16: an address with remainder 5 moves on by 11, and the outer
        // % 16 turns the 16 of an already aligned address into 0.
        Qor16u* even = reinterpret_cast<Qor16u*>(raw.data() + (16 - (reinterpret_cast<uintptr_t>(raw.data()) & 15)) % 16);
        std::vector<Qor16u> units(n + 1);  // never empty: memcpy needs a valid address
        // The units repeat with period 23, so the forward target 0x4100 + 22 first occurs at 22
        // and is absent up to n = 22. For n = 300 the last 0x4100 + 3 is at 279.
        for (size_t i = 0; i < n; ++i) units[i] = static_cast<Qor16u>(0x4100 + i % 23);
        Qor8u* oddBytes = reinterpret_cast<Qor8u*>(even) + 1;
        std::memcpy(even, units.data(), 2 * n);
        Qor32s e1 = -7, e2 = -7, o1 = -7, o2 = -7;
        qorsFindC_16u(even, static_cast<Qor32s>(n), 0x4100 + 22, &e1);
        qorsFindRevC_16u(even, static_cast<Qor32s>(n), 0x4100 + 3, &e2);
        // The odd copy overlaps the even one, shifted by one byte, and destroys it. Both searches
        // of the even copy therefore have to be finished before this line.
        std::memcpy(oddBytes, units.data(), 2 * n);
        const Qor16u* odd = reinterpret_cast<const Qor16u*>(oddBytes);
        qorsFindC_16u(odd, static_cast<Qor32s>(n), 0x4100 + 22, &o1);
        qorsFindRevC_16u(odd, static_cast<Qor32s>(n), 0x4100 + 3, &o2);
        ASSERT_EQ(e1, o1) << n;
        ASSERT_EQ(e2, o2) << n;
    }
}

// ---- Zero-terminated forms ----------------------------------------------

template <typename T>
void zeroTerminatedSweep()
{
    // Large enough for the longest case, 300 units, the terminator and an offset of 7 bytes.
    GuardedRegion region(4096 * sizeof(T));
    for (size_t n = 0; n <= 300; ++n) {
        for (size_t off : {0u, 1u, 2u, 7u}) {
            // n units and the terminator, ending at the upper guard.
            T* s = region.endAtAs<T>(n + 1, off);
            // The letters cycle through the alphabet, so 'q' first appears at 16 and 'z' at 25;
            // shorter sources give -1 for them. 0x7F does not occur at all. Offsets 1 and 7 put
            // 16-bit units at odd addresses, hence setUnit.
            for (size_t i = 0; i < n; ++i) setUnit(s, i, static_cast<T>('a' + i % 26));
            setUnit(s, n, T(0));
            for (T val : {T('a'), T('z'), T('q'), T(0), T(0x7F)}) {
                Qor32s pos = -7;
                ASSERT_EQ(FindC<T>::zApi(s, val, &pos), qorStsOk);
                // The terminator is not part of the searched units, so seeking zero gives -1
                // rather than n. The reference is passed n without the terminator for the same
                // reason.
                ASSERT_EQ(pos, val == 0 ? -1 : qorref::findC(s, n, val)) << "n=" << n << " val=" << unsigned(val);
            }
        }
    }
}

TEST(FindCZ, EightBit_TerminatorAgainstGuard_SearchesOnlyBeforeIt)
{
    zeroTerminatedSweep<Qor8u>();
}

TEST(FindCZ, SixteenBit_TerminatorAgainstGuard_SearchesOnlyBeforeIt)
{
    zeroTerminatedSweep<Qor16u>();
}

TEST(FindCZ, UnitZeroOrUnitAfterEmbeddedZero_NotFound)
{
    // The zero at index 2 ends the source: 'b' at 1 is found, while 'c' at 3 lies beyond the end.
    const Qor8u s8[] = {'a', 'b', 0, 'c', 0};
    const Qor16u s16[] = {'a', 'b', 0, 'c', 0};
    Qor32s pos = -7;
    EXPECT_EQ(qorsFindC_Z_8u(s8, 0, &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(qorsFindC_Z_8u(s8, 'c', &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(qorsFindC_Z_8u(s8, 'b', &pos), qorStsOk);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(qorsFindC_Z_16u(s16, 0, &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(qorsFindC_Z_16u(s16, 'c', &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(qorsFindC_Z_16u(s16, 'b', &pos), qorStsOk);
    EXPECT_EQ(pos, 1);
    // The terminator alone makes an empty source, which is a successful search without a hit, not
    // an error.
    const Qor8u empty8[] = {0};
    EXPECT_EQ(qorsFindC_Z_8u(empty8, 'a', &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
}

// ---- Argument checks ----------------------------------------------------

TEST(FindC, ArgumentChecks_NullPointersFirstThenLength)
{
    const Qor8u s8[4] = {1, 2, 3, 4};
    const Qor16u s16[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        bool nullSrc, nullOut;
        Qor32s len;
        QorStatus want;
    };
    // The rows that combine a null pointer with a negative length fix the precedence: the null
    // status wins over the length status.
    const Case cases[] = {
        {"null source, negative length", true, false, -1, qorStsNullPtr},
        {"null source, zero length", true, false, 0, qorStsNullPtr},
        {"null source, positive length", true, false, 4, qorStsNullPtr},
        {"null out-pointer, negative length", false, true, -1, qorStsNullPtr},
        {"null out-pointer", false, true, 4, qorStsNullPtr},
        {"negative length", false, false, -1, qorStsLength},
        {"most negative length", false, false, INT32_MIN, qorStsLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On an error the caller's variable must keep its value. In the rows with a null
        // out-pointer pos is not passed at all, so the final check holds trivially there.
        Qor32s pos = 12345;
        Qor32s* out = c.nullOut ? nullptr : &pos;
        EXPECT_EQ(qorsFindC_8u(c.nullSrc ? nullptr : s8, c.len, 1, out), c.want);
        EXPECT_EQ(qorsFindRevC_8u(c.nullSrc ? nullptr : s8, c.len, 1, out), c.want);
        EXPECT_EQ(qorsFindC_16u(c.nullSrc ? nullptr : s16, c.len, 1, out), c.want);
        EXPECT_EQ(qorsFindRevC_16u(c.nullSrc ? nullptr : s16, c.len, 1, out), c.want);
        EXPECT_EQ(pos, 12345) << "out-pointer written on error";
    }
}

TEST(FindC, ZeroLength_GivesMinusOne)
{
    // The one unit present equals the sought value, so a search that looked at it despite the zero
    // length would give 0 instead of -1.
    const Qor8u s8[1] = {7};
    const Qor16u s16[1] = {7};
    Qor32s a = 5, b = 5, c = 5, d = 5;
    EXPECT_EQ(qorsFindC_8u(s8, 0, 7, &a), qorStsOk);
    EXPECT_EQ(qorsFindRevC_8u(s8, 0, 7, &b), qorStsOk);
    EXPECT_EQ(qorsFindC_16u(s16, 0, 7, &c), qorStsOk);
    EXPECT_EQ(qorsFindRevC_16u(s16, 0, 7, &d), qorStsOk);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(d, -1);
}

TEST(FindCZ, ArgumentChecks_NullSourceOrOutPointer)
{
    const Qor8u s8[] = {'a', 0};
    const Qor16u s16[] = {'a', 0};
    Qor32s pos = 12345;
    EXPECT_EQ(qorsFindC_Z_8u(nullptr, 'a', &pos), qorStsNullPtr);
    EXPECT_EQ(qorsFindC_Z_16u(nullptr, 'a', &pos), qorStsNullPtr);
    // With both pointers null the status is the same, so this does not tell which of them is
    // checked first.
    EXPECT_EQ(qorsFindC_Z_8u(nullptr, 'a', nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsFindC_Z_8u(s8, 'a', nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsFindC_Z_16u(s16, 'a', nullptr), qorStsNullPtr);
    // Only the first two calls received &pos, and neither may write to it when the source is null.
    EXPECT_EQ(pos, 12345);
}
