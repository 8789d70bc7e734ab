// Tests case_unicode.cpp and case_table.cpp: qorsLowercase_16u,
// qorsUppercase_16u, their _I forms, the vector kernels and their scalar
// twins against the reference built from the list of mappings, for every
// 16-bit unit; and the shape of ownCaseTable.
#include "reference/case_reference.h"
#include "support/bytes.h"
#include "support/guard.h"
#include "text/case_table.h"
#include "text/case_unicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using qortest::GuardedRegion;

namespace {

using qortest::compareBytes;
using qortest::copyBytes;

// Converts single units, whole blocks and guarded buffers to lower and upper case, and compares
// the output with hand-written UnitCase rows or with lower16 and upper16 of qorref. The tests
// build on each other: two mapping counts pin down the reference, the same two counts pin down
// ownCaseTable, and the exhaustive test then holds the API, the in-place form, the kernel and the
// scalar twin to that reference unit by unit. The sweep adds what the exhaustive test does not
// reach: uneven lengths, odd addresses and accesses past the end of a buffer.
struct UnitCase {
    Qor16u in, lower, upper;
};

TEST(CaseUnicode, Examples)
{
    // The mappings do not always round-trip: 0x0130 lowercases to 0x0069, whose uppercase is
    // 0x0049. Some rows also differ from Unicode's simple mappings, where 0x212A lowercases to
    // 0x006B but here stays as it is, so these values must not be replaced from the standard's
    // tables.
    const UnitCase cases[] = {
        {0x0041, 0x0061, 0x0041}, {0x0130, 0x0069, 0x0130}, {0x0178, 0x00FF, 0x0178}, {0x01C5, 0x01C6, 0x01C4},
        {0x10A0, 0x10D0, 0x10A0}, {0x2126, 0x2126, 0x2126}, {0x212A, 0x212A, 0x212A}, {0xD800, 0xD800, 0xD800},
        {0xFFFF, 0xFFFF, 0xFFFF}, {0x00FF, 0x00FF, 0x0178}, {0x0131, 0x0131, 0x0049}, {0x017F, 0x017F, 0x0053},
        {0x03D0, 0x03D0, 0x0392}, {0x00DF, 0x00DF, 0x00DF}, {0x00B5, 0x00B5, 0x00B5}, {0x03C2, 0x03C2, 0x03C2},
        {0x10D0, 0x10D0, 0x10D0}, {0x018E, 0x0258, 0x018E}, {0x0258, 0x0258, 0x018E}, {0x0345, 0x0345, 0x0345},
        {0x1E9B, 0x1E9B, 0x1E9B}, {0x1FBE, 0x1FBE, 0x1FBE}, {0x212B, 0x212B, 0x212B}, {0x0069, 0x0069, 0x0049},
        {0x01C4, 0x01C6, 0x01C4}, {0x01C6, 0x01C6, 0x01C4}, {0x1FFC, 0x1FF3, 0x1FFC}, {0xFF21, 0xFF41, 0xFF21},
    };
    for (const UnitCase& c : cases) {
        Qor16u out = 0;
        ASSERT_EQ(qorsLowercase_16u(&c.in, &out, 1), qorStsOk);
        EXPECT_EQ(out, c.lower) << std::hex << c.in;
        ASSERT_EQ(qorsUppercase_16u(&c.in, &out, 1), qorStsOk);
        EXPECT_EQ(out, c.upper) << std::hex << c.in;
        // the same inside a full vector block
        Qor16u block[8] = {'A', 'b', c.in, 0x0410, 0x0430, 0x00C9, c.in, 'z'};
        // Eight 16-bit units fill one 16-byte vector. The tested unit sits at index 2 and 6, once
        // in each half, and the checks on the other indexes show that its neighbours are still
        // converted correctly beside it.
        Qor16u low[8], up[8];
        qorsLowercase_16u(block, low, 8);
        qorsUppercase_16u(block, up, 8);
        EXPECT_EQ(low[2], c.lower) << std::hex << c.in;
        EXPECT_EQ(low[6], c.lower) << std::hex << c.in;
        EXPECT_EQ(up[2], c.upper) << std::hex << c.in;
        EXPECT_EQ(low[0], 'a');
        EXPECT_EQ(low[3], 0x0430);
        EXPECT_EQ(up[4], 0x0410);
        EXPECT_EQ(up[5], 0x00C9);
        EXPECT_EQ(low[5], 0x00E9);
    }
}

TEST(CaseUnicode, ArgumentChecksInOrderAndNothingWritten)
{
    const Qor16u s[2] = {'A', 'B'};
    Qor16u d[2] = {9, 9};
    for (auto f : {qorsLowercase_16u, qorsUppercase_16u}) {
        EXPECT_EQ(f(nullptr, d, 2), qorStsNullPtr);
        EXPECT_EQ(f(s, nullptr, 2), qorStsNullPtr);
        EXPECT_EQ(f(s, nullptr, -1), qorStsNullPtr) << "null dst before the length";
        EXPECT_EQ(f(s, d, -119), qorStsLength);
        EXPECT_EQ(f(s, d, 0), qorStsOk);
    }
    // The in-place forms work on d itself, so the final checks for 9 cover them as well.
    for (auto f : {qorsLowercase_16u_I, qorsUppercase_16u_I}) {
        EXPECT_EQ(f(nullptr, 2), qorStsNullPtr);
        EXPECT_EQ(f(nullptr, -1), qorStsNullPtr);
        EXPECT_EQ(f(d, -1), qorStsLength);
        EXPECT_EQ(f(d, 0), qorStsOk);
    }
    EXPECT_EQ(d[0], 9);
    EXPECT_EQ(d[1], 9);
}

TEST(CaseUnicode, ReferenceHasTheListedCounts)
{
    // ShapeOfTheThreeLevels expects the same two numbers from the table, so a changed mapping list
    // means updating both places. The counts differ because some mappings go one way only: 0x017F
    // uppercases to 0x0053, but 0x0053 does not lowercase to it.
    EXPECT_EQ(qorref::countLowerMapped(), 704);
    EXPECT_EQ(qorref::countUpperMapped(), 673);
}

TEST(CaseTable, ShapeOfTheThreeLevels)
{
    const OwnCaseTable& t = ownCaseTable;
    // Asserted rather than expected, since the loops below use numRecords and level2Rows as their
    // bounds.
    ASSERT_LE(t.numRecords, 128);
    ASSERT_GE(t.level2Rows, 1);
    for (int i = 0; i < 1024; ++i) {
        // Each level1 value must be the start of a whole 64-entry row of level2: with 2 rows, only
        // 0 and 64 would pass.
        EXPECT_EQ(t.level1[i] % 64, 0) << i;
        EXPECT_LT(t.level1[i], t.level2Rows * 64) << i;
    }
    // Every level2 entry is an index into level3, so it has to stay below the number of records in
    // use.
    for (int i = 0; i < t.level2Rows * 64; ++i) EXPECT_LT(t.level2[i], t.numRecords) << i;
    int both = 0;
    for (int r = 0; r < t.numRecords; ++r) {
        EXPECT_EQ(t.level3[r] & 0xFFFFFu, 0u) << "bits 0..19 are unused";
        both += (t.level3[r] & ownCaseHasLower) && (t.level3[r] & ownCaseHasUpper);
    }
    // 0x01C5 is a unit that changes in both directions, to 0x01C6 and to 0x01C4.
    EXPECT_EQ(both, 1) << "the four titlecase units share one record";
    int lowerUnits = 0, upperUnits = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 and never reach 65536.
    for (Qor32u u = 0; u < 65536; ++u) {
        lowerUnits += (ownCaseRecord(u) & ownCaseHasLower) != 0;
        upperUnits += (ownCaseRecord(u) & ownCaseHasUpper) != 0;
    }
    EXPECT_EQ(lowerUnits, 704);
    EXPECT_EQ(upperUnits, 673);
}

// Every unit 0..0xFFFF, through the API, the in-place form, the kernel and
// its twin, in three arrangements: ascending, shuffled, and each unit alone
// in a block of ASCII, Latin-1 and Cyrillic letters.
TEST(CaseUnicode, EveryUnitMatchesTheReference)
{
    std::vector<Qor16u> asc(65536);
    for (int i = 0; i < 65536; ++i) asc[i] = static_cast<Qor16u>(i);
    std::vector<Qor16u> shuffled(asc);
    std::mt19937 rng(3);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (const auto* in : {&asc, &shuffled}) {
        std::vector<Qor16u> out(65536), inPlace(*in), k(65536), s(65536);
        for (int dir = 0; dir < 2; ++dir) {
            auto ref = dir == 0 ? qorref::lower16 : qorref::upper16;
            ASSERT_EQ((dir == 0 ? qorsLowercase_16u : qorsUppercase_16u)(in->data(), out.data(), 65536), qorStsOk);
            // The lowercase pass has overwritten inPlace, so it is restored before each direction.
            // Otherwise 0x0130 would reach the uppercase pass as 0x0069 and give 0x0049 instead of
            // 0x0130.
            inPlace = *in;
            ASSERT_EQ((dir == 0 ? qorsLowercase_16u_I : qorsUppercase_16u_I)(inPlace.data(), 65536), qorStsOk);
            (dir == 0 ? ownLowercase_16u : ownUppercase_16u)(in->data(), k.data(), 65536);
            (dir == 0 ? ownLowercase_16u_scalar : ownUppercase_16u_scalar)(in->data(), s.data(), 65536);
            int bad = 0;
            for (int i = 0; i < 65536; ++i) {
                const Qor16u want = ref((*in)[i]);
                // bad starts at 0 for each direction and arrangement, so each of these four passes
                // reports at most ten units.
                if ((out[i] != want || inPlace[i] != want || k[i] != want || s[i] != want) && bad++ < 10) {
                    ADD_FAILURE() << (dir == 0 ? "lower " : "upper ") << std::hex << (*in)[i] << ": api " << out[i]
                                  << " in place " << inPlace[i] << " kernel " << k[i] << " scalar " << s[i]
                                  << " want " << want;
                }
            }
        }
    }
    int bad = 0;
    for (Qor32u u = 0; u < 65536; ++u) {
        const Qor16u v = static_cast<Qor16u>(u);
        const Qor16u block[8] = {'a', 'B', 0x00C0, v, 0x0410, 0x044F, 0x00FE, 'Q'};
        Qor16u low[8], up[8];
        qorsLowercase_16u(block, low, 8);
        qorsUppercase_16u(block, up, 8);
        // All eight positions are compared, not just index 3 where v sits, so a unit that spoils
        // the result of a neighbour is counted too.
        for (int i = 0; i < 8; ++i) {
            bad += low[i] != qorref::lower16(block[i]);
            bad += up[i] != qorref::upper16(block[i]);
        }
    }
    EXPECT_EQ(bad, 0);
}

// Lengths 0..300 and long ones at byte offsets 0..15 (so also at odd
// addresses), source and destination against guard pages, canaries around
// the destination.
TEST(CaseUnicodeSweep, LengthsAndOffsetsAgainstGuardPages)
{
    std::mt19937 rng(8);
    static const Qor16u pool[] = {'A', 'z', 0x00C0, 0x00E0, 0x00FF, 0x0130, 0x0131, 0x0410, 0x0430, 0x0451,
                                  0x0401, 0x03A3, 0x03C3, 0x1E00, 0x1F08, 0x4E2D, 0xAC00, 0xD800, 0xFF21, 0x0041};
    GuardedRegion rs(2 * 4097 + 64), rd(2 * 4097 + 64);
    std::vector<Qor32s> lengths;
    for (Qor32s n = 0; n <= 300; ++n) lengths.push_back(n);
    for (Qor32s n : {1000, 4095, 4096, 4097}) lengths.push_back(n);
    int failures = 0;
    for (Qor32s len : lengths) {
        std::vector<Qor16u> in(len), lo(len), up(len);
        for (Qor32s i = 0; i < len; ++i) {
            // About a third of the units are random and the rest come from pool, whose 20 entries
            // must match the modulus.
            in[i] = rng() % 3 == 0 ? static_cast<Qor16u>(rng()) : pool[rng() % 20];
            lo[i] = qorref::lower16(in[i]);
            up[i] = qorref::upper16(in[i]);
        }
        const size_t bytes = 2 * static_cast<size_t>(len);
        for (int o = 0; o < 16; ++o) {
            for (int dir = 0; dir < 2; ++dir) {
                rd.fill(0xA5);
                // An odd o starts the source o bytes above the lower guard and ends the
                // destination at the upper one; an even o ends the source at the upper guard and
                // starts the destination o bytes above the lower one. For o = 3 and len = 5 the
                // source takes bytes 3..12 of its region and the destination the last 10 bytes of
                // its own.
                Qor8u* ps = (o & 1) ? rs.startAt() + o : rs.endAt(bytes);
                Qor8u* pd = (o & 1) ? rd.endAt(bytes) : rd.startAt() + o;
                // The source is copied anew for each direction because the in-place call at the
                // end of the previous round has converted it.
                copyBytes(ps, in.data(), bytes);
                const std::vector<Qor16u>& want = dir == 0 ? lo : up;
                auto api = dir == 0 ? qorsLowercase_16u : qorsUppercase_16u;
                auto apiI = dir == 0 ? qorsLowercase_16u_I : qorsUppercase_16u_I;
                bool ok = api(reinterpret_cast<const Qor16u*>(ps), reinterpret_cast<Qor16u*>(pd), len) == qorStsOk &&
                          compareBytes(pd, want.data(), bytes) == 0 &&
                          qortest::allBytesAre(rd.startAt(), pd - rd.startAt(), 0xA5) &&
                          qortest::allBytesAre(pd + bytes, rd.startAt() + rd.size() - (pd + bytes), 0xA5);
                ok = ok && apiI(reinterpret_cast<Qor16u*>(ps), len) == qorStsOk &&
                     compareBytes(ps, want.data(), bytes) == 0;
                if (!ok && failures++ < 5) ADD_FAILURE() << "dir " << dir << " len " << len << " offset " << o;
            }
        }
    }
}

} // namespace
