// Tests hash.cpp: the six hashes against the worked values, the
// definitions of tests/reference, and their step-by-step scalar twins.
#include "reference/compare_hash_reference.h"
#include "search/hash.h"
#include "support/guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using qortest::GuardedRegion;

namespace {

// memcpy / memcmp that accept the null data() of an empty vector.
inline void copyBytes(void* d, const void* s, size_t n)
{
    // The test on n is needed because passing a null pointer to memcpy is undefined even for zero
    // bytes.
    if (n != 0) std::memcpy(d, s, n);
}
inline int compareBytes(const void* a, const void* b, size_t n) { return n == 0 ? 0 : std::memcmp(a, b, n); }

using Api8 = QorStatus(QOR_STDCALL*)(const Qor8u*, Qor32s, Qor32u*);
using Api16 = QorStatus(QOR_STDCALL*)(const Qor16u*, Qor32s, Qor32u*);

// One hash in all its forms: exported function, kernel, scalar twin and reference, each for both
// unit widths. Within a width the last three have the same pointer type, so entries swapped in the
// table below would still compile; keep the order.
struct HashFamily {
    const char* name;
    Api8 api8;
    Api16 api16;
    Qor32u (*kernel8)(const Qor8u*, Qor32s);
    Qor32u (*kernel16)(const Qor16u*, Qor32s);
    Qor32u (*scalar8)(const Qor8u*, Qor32s);
    Qor32u (*scalar16)(const Qor16u*, Qor32s);
    Qor32u (*ref8)(const Qor8u*, Qor32s);
    Qor32u (*ref16)(const Qor16u*, Qor32s);
    // Expected for the 8-bit and the 16-bit form alike, since the units have the same values.
    Qor32u abc;   // hash of "abc"
    Qor32u empty; // hash of the empty string
};

// The values for "abc" can be worked by hand. Doubling and then xoring in the unit, from 0, gives
// 97, 160, 291. Multiplying by 33 and xoring, from 5381, gives 177604, 5860902, 193409669.
// Multiplying by 31 and adding, from 0, gives 97, 3105, 96354.
const HashFamily kFamilies[] = {
    {"Hash", qorsHash_8u32u, qorsHash_16u32u, ownHash_8u32u, ownHash_16u32u, ownHash_8u32u_scalar,
     ownHash_16u32u_scalar, qorref::hash8, qorref::hash16, 291, 0},
    {"HashMSCS", qorsHashMSCS_8u32u, qorsHashMSCS_16u32u, ownHashMSCS_8u32u, ownHashMSCS_16u32u,
     ownHashMSCS_8u32u_scalar, ownHashMSCS_16u32u_scalar, qorref::hashMSCS8, qorref::hashMSCS16, 193409669, 5381},
    {"HashSJ2", qorsHashSJ2_8u32u, qorsHashSJ2_16u32u, ownHashSJ2_8u32u, ownHashSJ2_16u32u, ownHashSJ2_8u32u_scalar,
     ownHashSJ2_16u32u_scalar, qorref::hashSJ2_8, qorref::hashSJ2_16, 96354, 0},
};

TEST(Hash, WorkedValuesForAbcAndEmpty)
{
    const Qor8u abc8[] = {'a', 'b', 'c'};
    const Qor16u abc16[] = {'a', 'b', 'c'};
    for (const HashFamily& f : kFamilies) {
        // Starts at 1, which is none of the expected values, so an output that was never written
        // cannot pass for the 0 of an empty string.
        Qor32u h = 1;
        EXPECT_EQ(f.api8(abc8, 3, &h), qorStsOk);
        EXPECT_EQ(h, f.abc) << f.name << " 8u";
        EXPECT_EQ(f.api16(abc16, 3, &h), qorStsOk);
        EXPECT_EQ(h, f.abc) << f.name << " 16u";
        h = 1;
        EXPECT_EQ(f.api8(abc8, 0, &h), qorStsOk);
        EXPECT_EQ(h, f.empty) << f.name << " 8u empty";
        h = 1;
        EXPECT_EQ(f.api16(abc16, 0, &h), qorStsOk);
        EXPECT_EQ(h, f.empty) << f.name << " 16u empty";
    }
}

TEST(Hash, MscsStopsBeforeTheFirstZeroUnit)
{
    const Qor8u zeroFirst[] = {0, 'x', 'y'};
    const Qor16u zeroFirst16[] = {0, 'x', 'y'};
    const Qor8u a[] = {'a'};
    Qor32u h = 0;
    // With a zero in front no unit is taken in, so the result is the start value whatever the
    // length.
    for (Qor32s len = 1; len <= 3; ++len) {
        EXPECT_EQ(qorsHashMSCS_8u32u(zeroFirst, len, &h), qorStsOk);
        EXPECT_EQ(h, 5381u);
        EXPECT_EQ(qorsHashMSCS_16u32u(zeroFirst16, len, &h), qorStsOk);
        EXPECT_EQ(h, 5381u);
    }
    EXPECT_EQ(qorsHashMSCS_8u32u(a, 1, &h), qorStsOk);
    // One step from the start value: 5381 * 33 = 177573, and xor with 97 gives 177604.
    EXPECT_EQ(h, 177604u);

    // Agreeing up to a zero unit: equal for MSCS, different for the others.
    const Qor8u s1[] = {'k', 'e', 'y', 0, 'A'};
    const Qor8u s2[] = {'k', 'e', 'y', 0, 'B'};
    Qor32u h1 = 0, h2 = 0;
    // The strings differ only at index 4, behind the zero at index 3, and the full length 5 is
    // passed, so equality shows that the zero ended the hash and not the length.
    qorsHashMSCS_8u32u(s1, 5, &h1);
    qorsHashMSCS_8u32u(s2, 5, &h2);
    EXPECT_EQ(h1, h2);
    qorsHash_8u32u(s1, 5, &h1);
    qorsHash_8u32u(s2, 5, &h2);
    EXPECT_NE(h1, h2);
    qorsHashSJ2_8u32u(s1, 5, &h1);
    qorsHashSJ2_8u32u(s2, 5, &h2);
    EXPECT_NE(h1, h2);
}

TEST(Hash, HashSeesOnlyTheLast32Units)
{
    std::vector<Qor8u> x(100, 'x'), y(100, 'x');
    std::vector<Qor16u> x16(100, 0x1234), y16(100, 0x1234);
    // Changes the first 68 of 100 units and leaves the last 32 equal. Each later unit shifts the
    // earlier ones left by one bit, so unit 67, with 32 units after it, has left the 32-bit result
    // completely.
    for (int i = 0; i < 68; ++i) {
        y[i] = static_cast<Qor8u>(i * 7 + 1);
        y16[i] = static_cast<Qor16u>(i * 977 + 1);
    }
    Qor32u h1 = 0, h2 = 0;
    qorsHash_8u32u(x.data(), 100, &h1);
    qorsHash_8u32u(y.data(), 100, &h2);
    EXPECT_EQ(h1, h2);
    qorsHash_16u32u(x16.data(), 100, &h1);
    qorsHash_16u32u(y16.data(), 100, &h2);
    EXPECT_EQ(h1, h2);
    // Unit 68 has 31 units after it, so only its lowest bit survives, as bit 31. 'x' is 0x78 and
    // 'y' is 0x79, which differ in just that bit; 'z' (0x7A) would give the same hash as 'x'.
    y[68] = 'y';
    // Must be computed again, because h1 now holds a 16-bit result.
    qorsHash_8u32u(x.data(), 100, &h1);
    qorsHash_8u32u(y.data(), 100, &h2);
    EXPECT_NE(h1, h2) << "unit 31 places before the end still counts (bit 31)";
}

TEST(Hash, ArgumentChecksInOrder)
{
    const Qor8u s8[] = {1};
    const Qor16u s16[] = {1};
    for (const HashFamily& f : kFamilies) {
        Qor32u h = 4242;
        EXPECT_EQ(f.api8(nullptr, 1, &h), qorStsNullPtr) << f.name;
        EXPECT_EQ(f.api8(s8, 1, nullptr), qorStsNullPtr) << f.name;
        // Two faults in one call: the null output pointer is reported, which shows that pointers
        // are checked before the length.
        EXPECT_EQ(f.api8(s8, -1, nullptr), qorStsNullPtr) << f.name << ": pointer before length";
        EXPECT_EQ(f.api8(nullptr, -1, &h), qorStsNullPtr) << f.name;
        // A null source is an error even at length 0, so an empty string still needs a valid
        // pointer.
        EXPECT_EQ(f.api8(nullptr, 0, &h), qorStsNullPtr) << f.name;
        EXPECT_EQ(f.api8(s8, -1, &h), qorStsLength) << f.name;
        EXPECT_EQ(f.api16(nullptr, 1, &h), qorStsNullPtr) << f.name;
        EXPECT_EQ(f.api16(s16, 1, nullptr), qorStsNullPtr) << f.name;
        EXPECT_EQ(f.api16(s16, -1, nullptr), qorStsNullPtr) << f.name;
        EXPECT_EQ(f.api16(s16, INT32_MIN, &h), qorStsLength) << f.name;
        // Checked after all the failing calls of the family, so a write by any of them would be
        // caught here.
        EXPECT_EQ(h, 4242u) << f.name << ": a failing call writes nothing";
    }
}

// Every length 0..300 and a few long ones, at start offsets 0..15 (16-bit
// strings at odd addresses too), ending at the upper guard page or starting
// at the lower one: API, kernel, scalar twin and definition agree, and the
// 8-bit and 16-bit forms agree on units below 256.
TEST(HashSweep, AllFormsMatchTheDefinitions)
{
    // The fixed seed gives the same units on every run, so a reported length and offset can be
    // reproduced.
    std::mt19937 rng(99);
    // The longest string has 4097 units and starts at offset 15 at most, so it needs 4112 bytes
    // here and 8209 in the 16-bit region.
    GuardedRegion r8(8192 + 64), r16(2 * 8192 + 64);
    std::vector<Qor32s> lengths;
    for (Qor32s n = 0; n <= 300; ++n) lengths.push_back(n);
    for (Qor32s n : {1000, 4095, 4096, 4097}) lengths.push_back(n);
    int failures = 0;
    for (Qor32s len : lengths) {
        std::vector<Qor8u> s8(len);
        std::vector<Qor16u> s16(len), wide(len);
        for (Qor32s i = 0; i < len; ++i) {
            // few zero units, so that MSCS runs on for a while
            s8[i] = static_cast<Qor8u>(rng() % 16 == 0 ? 0 : rng());
            // Same values as the 8-bit string, so that pass 0 can compare the two widths. The wide
            // units use all 16 bits and serve pass 1.
            s16[i] = s8[i];
            wide[i] = static_cast<Qor16u>(rng());
        }
        for (int o = 0; o < 16; ++o) {
            for (int mode = 0; mode < 2; ++mode) {
                // Mode 0 ends the string at the upper guard page and ignores o; mode 1 starts it o
                // bytes above the lower one. As 2 * len is even, the odd addresses for 16-bit
                // strings come from mode 1 with odd o.
                Qor8u* p8 = mode == 0 ? r8.endAt(len) : r8.startAt() + o;
                Qor8u* p16 = mode == 0 ? r16.endAt(2 * len) : r16.startAt() + o;
                copyBytes(p8, s8.data(), len);
                for (int pass = 0; pass < 2; ++pass) {
                    const std::vector<Qor16u>& src16 = pass == 0 ? s16 : wide;
                    copyBytes(p16, src16.data(), 2 * len);
                    const Qor16u* q16 = reinterpret_cast<const Qor16u*>(p16);
                    for (const HashFamily& f : kFamilies) {
                        Qor32u a8 = 0, a16 = 0;
                        f.api8(p8, len, &a8);
                        f.api16(q16, len, &a16);
                        // The references read the vectors and not the guarded copies, so the
                        // expected values do not depend on where the string was placed.
                        const Qor32u want8 = f.ref8(s8.data(), len), want16 = f.ref16(src16.data(), len);
                        // The two widths must agree with each other only in pass 0, where they
                        // hold the same units; in pass 1 the wide string is unrelated to the 8-bit
                        // one.
                        const bool ok = a8 == want8 && f.kernel8(p8, len) == want8 && f.scalar8(p8, len) == want8 &&
                                        a16 == want16 && f.kernel16(q16, len) == want16 &&
                                        f.scalar16(q16, len) == want16 && (pass != 0 || want8 == want16);
                        // The counter advances only on a mismatch, and just the first five are
                        // printed. ADD_FAILURE does not stop the test, so without this limit one
                        // broken kernel would flood the log.
                        if (!ok && failures++ < 5) {
                            ADD_FAILURE() << f.name << ": len " << len << " offset " << o << " mode " << mode
                                          << " pass " << pass << ": 8u " << a8 << " want " << want8 << ", 16u " << a16
                                          << " want " << want16;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
