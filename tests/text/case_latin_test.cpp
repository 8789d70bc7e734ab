// Tests case_latin.cpp: qorsLowercaseLatin_8u/16u, qorsUppercaseLatin_8u/16u,
// their _I forms, and the range kernels against their scalar twins and the
// reference.
#include "reference/case_reference.h"
#include "support/bytes.h"
#include "support/guard.h"
#include "text/case_latin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using qortest::GuardedRegion;

namespace {

using qortest::compareBytes;
using qortest::copyBytes;

// Exercises the ASCII-only case conversions on 8- and 16-bit units with fixed examples, bad
// arguments, repeated use, and random and exhaustive input. The sweep template does the broadest
// checking: sweepLengths gives it the sizes, interestingUnit the contents and qorref the expected
// output, while the kernel and scalar overloads let one body serve both unit widths. Its buffers
// lie in GuardedRegions, so an access beyond the usable pages crashes instead of passing
// unnoticed. The random generators have fixed seeds, so a failing case can be met again by running
// the same build.
TEST(CaseLatin, Examples)
{
    // 0x40, 0x5B, 0x60 and 0x7B lie one outside the two letter ranges, so a bound that is off by
    // one changes them. 0xC0 and 0xDE are letters in Latin-1 but must come back untouched.
    const Qor8u in8[] = {0x41, 0x40, 0x5B, 0xC0, 0xDE, 0x5A, 0x61, 0x7A, 0x60, 0x7B, 0xFF};
    const Qor8u low8[] = {0x61, 0x40, 0x5B, 0xC0, 0xDE, 0x7A, 0x61, 0x7A, 0x60, 0x7B, 0xFF};
    const Qor8u up8[] = {0x41, 0x40, 0x5B, 0xC0, 0xDE, 0x5A, 0x41, 0x5A, 0x60, 0x7B, 0xFF};
    Qor8u out8[11];
    ASSERT_EQ(qorsLowercaseLatin_8u(in8, out8, 11), qorStsOk);
    EXPECT_EQ(compareBytes(out8, low8, 11), 0);
    ASSERT_EQ(qorsUppercaseLatin_8u(in8, out8, 11), qorStsOk);
    EXPECT_EQ(compareBytes(out8, up8, 11), 0);

    // U+00E9 and U+FF41 are not ASCII letters; 0x0161 has a letter's low byte.
    const Qor16u in16[] = {'a', 0x00E9, 0xFF41, 0x0161, 'Z', 0x0141};
    const Qor16u up16[] = {'A', 0x00E9, 0xFF41, 0x0161, 'Z', 0x0141};
    const Qor16u low16[] = {'a', 0x00E9, 0xFF41, 0x0161, 'z', 0x0141};
    Qor16u out16[6];
    ASSERT_EQ(qorsUppercaseLatin_16u(in16, out16, 6), qorStsOk);
    // The conversions count units, here 6, while compareBytes counts bytes, here 12.
    EXPECT_EQ(compareBytes(out16, up16, sizeof up16), 0);
    ASSERT_EQ(qorsLowercaseLatin_16u(in16, out16, 6), qorStsOk);
    EXPECT_EQ(compareBytes(out16, low16, sizeof low16), 0);
}

TEST(CaseLatin, ArgumentChecksInOrderAndNothingWritten)
{
    Qor8u s[4] = {'A', 'B', 'C', 'D'};
    Qor16u w[4] = {'A', 'B', 'C', 'D'};
    Qor8u d[4] = {9, 9, 9, 9};
    Qor16u dw[4] = {9, 9, 9, 9};
    for (auto f : {qorsLowercaseLatin_8u, qorsUppercaseLatin_8u}) {
        EXPECT_EQ(f(nullptr, d, 4), qorStsNullPtr);
        EXPECT_EQ(f(s, nullptr, 4), qorStsNullPtr);
        EXPECT_EQ(f(s, nullptr, -1), qorStsNullPtr) << "a null dst is reported before the length";
        EXPECT_EQ(f(s, d, -1), qorStsLength);
        EXPECT_EQ(f(s, d, 0), qorStsOk);
    }
    for (auto f : {qorsLowercaseLatin_16u, qorsUppercaseLatin_16u}) {
        EXPECT_EQ(f(nullptr, dw, 4), qorStsNullPtr);
        EXPECT_EQ(f(w, nullptr, -1), qorStsNullPtr);
        EXPECT_EQ(f(w, dw, -1), qorStsLength);
        EXPECT_EQ(f(w, dw, 0), qorStsOk);
    }
    // d and dw are the in-place buffers too, so the closing loop also shows that a negative or
    // zero length leaves them at 9.
    for (auto f : {qorsLowercaseLatin_8u_I, qorsUppercaseLatin_8u_I}) {
        EXPECT_EQ(f(nullptr, 4), qorStsNullPtr);
        EXPECT_EQ(f(nullptr, -1), qorStsNullPtr);
        EXPECT_EQ(f(d, -1), qorStsLength);
        EXPECT_EQ(f(d, 0), qorStsOk);
    }
    for (auto f : {qorsLowercaseLatin_16u_I, qorsUppercaseLatin_16u_I}) {
        EXPECT_EQ(f(nullptr, 4), qorStsNullPtr);
        EXPECT_EQ(f(dw, -1), qorStsLength);
        EXPECT_EQ(f(dw, 0), qorStsOk);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d[i], 9);
        EXPECT_EQ(dw[i], 9);
    }
}

// A converted unit leaves the range that the same call maps: lowercasing turns 0x41 into 0x61 and
// then leaves 0x61 alone. A second pass must therefore change nothing.
TEST(CaseLatin, InPlaceTwiceEqualsOnce)
{
    std::mt19937 rng(5);
    std::vector<Qor8u> s(1000);
    for (auto& c : s) c = static_cast<Qor8u>(rng());
    for (auto f : {qorsLowercaseLatin_8u_I, qorsUppercaseLatin_8u_I}) {
        for (Qor32s off = 0; off < 16; ++off) {
            std::vector<Qor8u> once(s), twice(s);
            f(once.data() + off, 900);
            f(twice.data() + off, 900);
            f(twice.data() + off, 900);
            EXPECT_EQ(once, twice);
        }
    }
}

std::vector<Qor32s> sweepLengths()
{
    std::vector<Qor32s> l;
    for (Qor32s n = 0; n <= 300; ++n) l.push_back(n);
    // 4097 is the longest entry, and sweep sizes its regions from that number, so a longer length
    // here needs a larger cap there.
    for (Qor32s n : {511, 512, 513, 1000, 4095, 4096, 4097}) l.push_back(n);
    return l;
}

// Units that sit at and around both ranges, plus random ones.
template <typename T>
T interestingUnit(std::mt19937& rng)
{
    // The draw below uses rng() % 14, the size of this array, so an added edge needs a new
    // modulus.
    static const Qor32u edges[] = {0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7B, 0x00, 0x7F, 0x80, 0xC1, 0xE1, 0xFF};
    const Qor32u r = rng() % 4;
    // About half of the 16-bit edges get a random high byte: 0x41 with 0x01 above it gives 0x0141,
    // which must stay unchanged although its low byte is a letter.
    if (r == 0) return static_cast<T>(edges[rng() % 14] + (sizeof(T) == 2 && (rng() & 1) ? 0x100 * (rng() % 256) : 0));
    if (r == 1) return static_cast<T>(rng());
    // 0x41 + 0..57 spans 0x41..0x7A, both letter ranges and the six units between them. Half of
    // the draws land here, so most blocks hold units that must change.
    return static_cast<T>(0x41 + rng() % 58);
}

void kernel(const Qor8u* s, Qor8u* d, Qor32s n, Qor32u lo, Qor32u hi, Qor32s diff) { ownMapRange_8u(s, d, n, lo, hi, diff); }
void kernel(const Qor16u* s, Qor16u* d, Qor32s n, Qor32u lo, Qor32u hi, Qor32s diff) { ownMapRange_16u(s, d, n, lo, hi, diff); }
void scalar(const Qor8u* s, Qor8u* d, Qor32s n, Qor32u lo, Qor32u hi, Qor32s diff) { ownMapRange_8u_scalar(s, d, n, lo, hi, diff); }
void scalar(const Qor16u* s, Qor16u* d, Qor32s n, Qor32u lo, Qor32u hi, Qor32s diff) { ownMapRange_16u_scalar(s, d, n, lo, hi, diff); }

// For each width, direction and length: the source ends at a guard page or
// starts at an offset from one, the destination likewise (both orders), and
// the in-place form runs on the source; the API, the kernel and its twin
// must give the reference, write nothing outside the destination, and read
// nothing outside the source.
template <typename T, typename Api, typename ApiI>
void sweep(Api api, ApiI apiI, bool lower)
{
    const Qor32u lo = lower ? 0x41 : 0x61, hi = lower ? 0x5A : 0x7A;
    const Qor32s diff = lower ? 0x20 : -0x20;
    std::mt19937 rng(lower ? 1 : 2);
    const size_t cap = 4097 * sizeof(T) + 64;
    GuardedRegion rs(cap), rd(cap);
    int failures = 0;
    for (Qor32s len : sweepLengths()) {
        std::vector<T> in(len), want(len);
        for (Qor32s i = 0; i < len; ++i) {
            in[i] = interestingUnit<T>(rng);
            want[i] = static_cast<T>(lower ? qorref::lowerLatin(in[i]) : qorref::upperLatin(in[i]));
        }
        const size_t bytes = len * sizeof(T);
        for (int o = 0; o < 16; ++o) {
            for (int mode = 0; mode < 3; ++mode) {
                rs.fill(0x5C);
                rd.fill(0xA5);
                // Mode 0 ends the source at the upper guard and starts the destination o bytes
                // above the lower one; mode 1 swaps these roles; mode 2 keeps the source and ends
                // the destination o bytes below the upper guard. The offset is in bytes, so an odd
                // o also puts 16-bit units at odd addresses.
                Qor8u* ps = mode == 1 ? rs.startAt() + o : rs.endAt(bytes);
                Qor8u* pd = mode == 1 ? rd.endAt(bytes) : rd.startAt() + o;
                if (mode == 2) pd = rd.endAt(bytes, o);
                copyBytes(ps, in.data(), bytes);
                // The API, the kernel and the twin all read this source, so the in-place call,
                // which overwrites it, has to come last.
                const T* s = reinterpret_cast<const T*>(ps);
                T* d = reinterpret_cast<T*>(pd);
                bool ok = api(s, d, len) == qorStsOk && compareBytes(pd, want.data(), bytes) == 0;
                ok = ok && qortest::allBytesAre(rd.startAt(), pd - rd.startAt(), 0xA5) &&
                     qortest::allBytesAre(pd + bytes, rd.startAt() + rd.size() - (pd + bytes), 0xA5);
                // Clearing the destination keeps the API's correct output from passing as the
                // kernel's; the twin gets the same treatment below.
                std::memset(pd, 0, bytes);
                kernel(s, d, len, lo, hi, diff);
                ok = ok && compareBytes(pd, want.data(), bytes) == 0;
                std::memset(pd, 0, bytes);
                scalar(s, d, len, lo, hi, diff);
                ok = ok && compareBytes(pd, want.data(), bytes) == 0;
                // in place, on the source buffer
                ok = ok && apiI(reinterpret_cast<T*>(ps), len) == qorStsOk && compareBytes(ps, want.data(), bytes) == 0;
                // The counter moves only when ok is false, so a sweep reports its first five
                // failing cases and stays quiet about the rest.
                if (!ok && failures++ < 5) {
                    ADD_FAILURE() << (sizeof(T) == 1 ? "8u" : "16u") << (lower ? " lower" : " upper") << ": len "
                                  << len << " offset " << o << " mode " << mode;
                }
            }
        }
    }
}

// The flag must match the two functions passed, because it picks the range, the difference and the
// reference.
TEST(CaseLatinSweep, Lowercase8u) { sweep<Qor8u>(qorsLowercaseLatin_8u, qorsLowercaseLatin_8u_I, true); }
TEST(CaseLatinSweep, Uppercase8u) { sweep<Qor8u>(qorsUppercaseLatin_8u, qorsUppercaseLatin_8u_I, false); }
TEST(CaseLatinSweep, Lowercase16u) { sweep<Qor16u>(qorsLowercaseLatin_16u, qorsLowercaseLatin_16u_I, true); }
TEST(CaseLatinSweep, Uppercase16u) { sweep<Qor16u>(qorsUppercaseLatin_16u, qorsUppercaseLatin_16u_I, false); }

// Every 8-bit value and every 16-bit value through the vector kernels.
TEST(CaseLatin, EveryUnitValue)
{
    std::vector<Qor8u> b(256), ob(256);
    for (int i = 0; i < 256; ++i) b[i] = static_cast<Qor8u>(i);
    qorsLowercaseLatin_8u(b.data(), ob.data(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ob[i], qorref::lowerLatin(i)) << i;
    qorsUppercaseLatin_8u(b.data(), ob.data(), 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ob[i], qorref::upperLatin(i)) << i;
    std::vector<Qor16u> w(65536), ow(65536);
    for (int i = 0; i < 65536; ++i) w[i] = static_cast<Qor16u>(i);
    qorsLowercaseLatin_16u(w.data(), ow.data(), 65536);
    // Mismatches are added up so that 131072 comparisons end in one assertion. The lowercase
    // results must be counted before the uppercase call overwrites ow.
    int bad = 0;
    for (int i = 0; i < 65536; ++i) bad += ow[i] != qorref::lowerLatin(i);
    qorsUppercaseLatin_16u(w.data(), ow.data(), 65536);
    for (int i = 0; i < 65536; ++i) bad += ow[i] != qorref::upperLatin(i);
    EXPECT_EQ(bad, 0);
}

} // namespace
