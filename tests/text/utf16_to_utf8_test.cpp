// Tests utf16_to_utf8.cpp: qorsConvertUTF_16u8u, its kernel and scalar twin,
// against the examples, the reference codec of tests/reference, every small
// capacity, random units and sequences of unpaired surrogates.
#include "reference/utf_reference.h"
#include "support/bytes.h"
#include "support/guard.h"
#include "text/utf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using qortest::GuardedRegion;

namespace {

using qortest::compareBytes;
using qortest::copyBytes;

using Bytes = std::vector<Qor8u>;
using Units = std::vector<Qor16u>;

struct Result {
    QorStatus status;
    Qor32s consumed, written;
    Bytes bytes;
};

// One call on units given as native values (stored swapped for bigEndian),
// the source ending at a guard page, the destination ending at one with
// exactly cap bytes.
Result convert(const Units& in, Qor32s cap, bool bigEndian, size_t srcOffsetBytes = 0)
{
    GuardedRegion src(2 * in.size() + 32), dst(static_cast<size_t>(cap > 0 ? cap : 0) + 16);
    Qor8u* s = srcOffsetBytes ? src.startAt() + srcOffsetBytes : src.endAt(2 * in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const Qor16u u = bigEndian ? qorref::byteSwap(in[i]) : in[i];
        copyBytes(s + 2 * i, &u, 2);
    }
    Qor8u* d = dst.endAt(cap > 0 ? cap : 0);
    Qor32s srcLen = static_cast<Qor32s>(in.size()), dstLen = cap;
    Result r;
    r.status = qorsConvertUTF_16u8u(reinterpret_cast<const Qor16u*>(s), &srcLen, d, &dstLen, bigEndian ? 1 : 0);
    r.consumed = srcLen;
    r.written = dstLen;
    EXPECT_TRUE(qortest::allBytesAre(dst.startAt(), d - dst.startAt(), 0xA5));
    // nothing is stored past the bytes reported as written
    if (dstLen >= 0 && dstLen <= cap) {
        EXPECT_TRUE(qortest::allBytesAre(d + dstLen, static_cast<size_t>(cap - dstLen), 0xA5)) << "cap " << cap;
    }
    r.bytes.assign(d, d + (dstLen > 0 ? dstLen : 0));
    return r;
}

struct Example {
    const char* what;
    Units in;
    Bytes out;
};

TEST(Utf16To8, Examples)
{
    const Example cases[] = {
        {"mixed lengths", {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00}, {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
        {"high surrogate alone", {0xD800}, {0xED, 0xA0, 0x80}},
        {"high surrogate before ASCII", {0xD800, 0x41}, {0xED, 0xA0, 0x80, 0x41}},
        {"low, then a pair", {0xDC00, 0xD800, 0xDC00}, {0xED, 0xB0, 0x80, 0xF0, 0x90, 0x80, 0x80}},
        {"two high surrogates then low", {0xDBFF, 0xDBFF, 0xDFFF}, {0xED, 0xAF, 0xBF, 0xF4, 0x8F, 0xBF, 0xBF}},
        {"limits of each length", {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
        {"zero unit", {0x0000}, {0x00}},
    };
    for (const Example& c : cases) {
        for (bool be : {false, true}) {
            const Result r = convert(c.in, 64, be);
            EXPECT_EQ(r.status, qorStsOk) << c.what;
            EXPECT_EQ(r.consumed, static_cast<Qor32s>(c.in.size())) << c.what;
            EXPECT_EQ(r.bytes, c.out) << c.what << (be ? " (big-endian)" : "");
        }
    }
}

TEST(Utf16To8, BigEndianSourceBytes)
{
    const Qor8u raw[] = {0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00};
    Qor16u units[3];
    copyBytes(units, raw, sizeof raw);
    Qor8u out[8];
    Qor32s sl = 3, dl = 8;
    ASSERT_EQ(qorsConvertUTF_16u8u(units, &sl, out, &dl, 1), qorStsOk);
    const Qor8u want[] = {0x41, 0xF0, 0x9F, 0x98, 0x80};
    EXPECT_EQ(sl, 3);
    ASSERT_EQ(dl, 5);
    EXPECT_EQ(compareBytes(out, want, 5), 0);
}

TEST(Utf16To8, FullDestinationStopsBeforeTheCodePoint)
{
    Result r = convert({0x20AC}, 2, false);
    EXPECT_EQ(r.status, qorStsOk);
    EXPECT_EQ(r.consumed, 0);
    EXPECT_EQ(r.written, 0);
    r = convert({0x41, 0xD83D, 0xDE00}, 4, false);
    EXPECT_EQ(r.consumed, 1);
    EXPECT_EQ(r.written, 1);
    r = convert({0x41, 0x42}, 0, false);
    EXPECT_EQ(r.consumed, 0);
    EXPECT_EQ(r.written, 0);
    r = convert({}, 4, false);
    EXPECT_EQ(r.consumed, 0);
    EXPECT_EQ(r.written, 0);
}

TEST(Utf16To8, NullPointersInOrderAndNegativeCounts)
{
    const Qor16u s[] = {0x41, 0x42};
    Qor8u d[4] = {7, 7, 7, 7};
    Qor32s sl = 2, dl = 4;
    EXPECT_EQ(qorsConvertUTF_16u8u(nullptr, &sl, d, &dl, 0), qorStsNullPtr);
    EXPECT_EQ(qorsConvertUTF_16u8u(s, nullptr, d, &dl, 0), qorStsNullPtr);
    EXPECT_EQ(qorsConvertUTF_16u8u(s, &sl, nullptr, &dl, 0), qorStsNullPtr);
    EXPECT_EQ(qorsConvertUTF_16u8u(s, &sl, d, nullptr, 0), qorStsNullPtr);
    EXPECT_EQ(sl, 2);
    EXPECT_EQ(dl, 4);
    for (auto counts : {std::pair<Qor32s, Qor32s>{-1, 4}, {2, -1}, {INT32_MIN, INT32_MIN}}) {
        sl = counts.first;
        dl = counts.second;
        EXPECT_EQ(qorsConvertUTF_16u8u(s, &sl, d, &dl, 0), qorStsOk);
        EXPECT_EQ(sl, 0);
        EXPECT_EQ(dl, 0);
    }
    EXPECT_EQ(d[0], 7);
}

TEST(Utf16To8, ResumingWithEverySmallCapacityGivesTheOneShotResult)
{
    const Units inputs[] = {
        {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0x42},
        {0xD800, 0xD800, 0xDC00, 0xDC00, 0x7FF, 0x800},
        {0x4E2D, 0x6587, 0x0020, 0x0430, 0xD83D, 0xDE80, 0xDBFF},
    };
    for (const Units& in : inputs) {
        for (bool be : {false, true}) {
            const Result whole = convert(in, 1000, be);
            ASSERT_EQ(whole.consumed, static_cast<Qor32s>(in.size()));
            for (Qor32s cap = 0; cap <= 8; ++cap) {
                Bytes joined;
                size_t pos = 0;
                while (pos < in.size()) {
                    const Result part = convert(Units(in.begin() + pos, in.end()), cap, be);
                    ASSERT_LE(part.written, cap);
                    joined.insert(joined.end(), part.bytes.begin(), part.bytes.end());
                    pos += part.consumed;
                    if (part.consumed == 0) break;
                }
                if (cap >= 4) {
                    EXPECT_EQ(pos, in.size()) << "cap " << cap;
                    EXPECT_EQ(joined, whole.bytes) << "cap " << cap;
                } else {
                    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), whole.bytes.begin())) << "cap " << cap;
                }
            }
        }
    }
}

void expectAgreement(const Units& in, Qor32s cap, bool be, size_t offset, const char* what)
{
    Bytes ref;
    const qorref::Converted want = qorref::utf16To8(in.data(), static_cast<Qor32s>(in.size()), ref, cap);
    const Result api = convert(in, cap, be, offset);
    ASSERT_EQ(api.consumed, want.consumed) << what << " cap " << cap;
    ASSERT_EQ(api.written, want.written) << what << " cap " << cap;
    ASSERT_EQ(api.bytes, ref) << what << " cap " << cap;
    Units stored(in);
    if (be) {
        for (auto& u : stored) u = qorref::byteSwap(u);
    }
    for (int twin = 0; twin < 2; ++twin) {
        Bytes out(cap > 0 ? cap : 1);
        Qor32s consumed = -1, written = -1;
        (twin == 0 ? ownConvertUTF_16u8u : ownConvertUTF_16u8u_scalar)(stored.data(), static_cast<Qor32s>(in.size()),
                                                                       out.data(), cap, be, &consumed, &written);
        ASSERT_EQ(consumed, want.consumed) << what << (twin ? " scalar" : " kernel");
        ASSERT_EQ(written, want.written) << what << (twin ? " scalar" : " kernel");
        ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin())) << what << (twin ? " scalar" : " kernel");
    }
}

// Random units from the ranges that matter (ASCII, two- and three-byte
// ranges, both surrogate halves, the range limits), every capacity shape,
// both byte orders, at odd and even source addresses.
TEST(Utf16To8, RandomUnitsAgreeWithTheReference)
{
    std::mt19937 rng(4242);
    static const Qor16u special[] = {0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800, 0xDBFF,
                                     0xDC00, 0xDFFF, 0xE000, 0xFFFF, 0xFEFF, 0x0041};
    for (int round = 0; round < 600; ++round) {
        Units in(rng() % 70);
        for (auto& u : in) {
            const Qor32u r = rng() % 6;
            u = r == 0 ? special[rng() % 14]
                : r == 1 ? static_cast<Qor16u>(0xD800 + rng() % 0x800)
                : r == 2 ? static_cast<Qor16u>(rng() % 0x80)
                         : static_cast<Qor16u>(rng());
        }
        const Qor32s n = static_cast<Qor32s>(in.size());
        for (Qor32s cap : {0, 1, 2, 3, 4, 7, 8, 9, n, 3 * n + 1}) {
            expectAgreement(in, cap, round & 1, (round & 2) ? 1 + (round % 15) : 0, "random");
        }
    }
}

// Units without surrogates in every mix of one-, two- and three-byte forms
// (what the block encoder takes), with surrogates, pairs and edge values
// put at every position, and capacities around the block encoder's limit.
TEST(Utf16To8, BlockEncoderWithSurrogatesAtEveryPosition)
{
    std::mt19937 rng(808);
    static const Qor16u edges[] = {0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xE000, 0xFFFF};
    for (int round = 0; round < 6; ++round) {
        Units valid(120);
        for (auto& u : valid) {
            const Qor32u r = rng() % 4;
            u = r == 0 ? static_cast<Qor16u>(rng() % 0x80)
                : r == 1 ? static_cast<Qor16u>(0x80 + rng() % 0x780)
                : r == 2 ? edges[rng() % 8]
                         : static_cast<Qor16u>(0x800 + rng() % (0xD800 - 0x800));
        }
        expectAgreement(valid, 1000, round & 1, 0, "valid");
        for (Qor32s cap = 60; cap <= 120; ++cap) expectAgreement(valid, cap, false, 0, "capacity");
        static const Units faults[] = {{0xD800}, {0xDC00}, {0xDBFF, 0xDFFF}, {0xD83D, 0xDE00}, {0xDFFF, 0xD800}};
        for (size_t p = 0; p < valid.size(); ++p) {
            const Units& f = faults[(p + round) % 5];
            Units in(valid.begin(), valid.begin() + p);
            in.insert(in.end(), f.begin(), f.end());
            in.insert(in.end(), valid.begin() + p, valid.end());
            expectAgreement(in, 1000, p & 1, (p & 2) ? 1 : 0, "inserted");
        }
    }
}

// Blocks that the fast encoders take whole (all ASCII, all below 0x800, all
// three-byte units, a mix, surrogate pairs) with lone and paired surrogates put at every
// position, block ends included, and the source cut after every unit so
// that a high surrogate is the last unit at every block position.
TEST(Utf16To8, FastBlocksWithSurrogatesAtEveryPosition)
{
    std::mt19937 rng(909);
    struct Fill {
        const char* what;
        Qor16u lo, span;
    };
    static const Fill fills[] = {
        {"ascii", 0x20, 0x5F}, {"two-byte", 0x80, 0x780}, {"Cyrillic", 0x400, 0x100},
        {"three-byte", 0x800, 0xD000}, {"mixed", 0x00, 0x1000}, {"surrogate pairs", 0, 0},
    };
    static const Units faults[] = {{0xD800}, {0xDBFF}, {0xDC00}, {0xDFFF}, {0xD83D, 0xDE00}, {0xDBFF, 0xDFFF},
                                   {0xDFFF, 0xD800}};
    for (const Fill& f : fills) {
        Units base(72);
        for (size_t k = 0; k < base.size(); ++k) {
            if (f.span != 0) {
                base[k] = static_cast<Qor16u>(f.lo + rng() % f.span);
            } else {
                // pairs of random code points above 0xFFFF, the limits among them
                const Qor32u v = k % 10 == 0 ? 0 : k % 10 == 2 ? 0xFFFFF : rng() % 0x100000;
                base[k] = static_cast<Qor16u>(0xD800 | (v >> 10));
                base[++k] = static_cast<Qor16u>(0xDC00 | (v & 0x3FF));
            }
        }
        for (size_t p = 0; p <= base.size(); ++p) {
            for (size_t k = 0; k < sizeof faults / sizeof faults[0]; ++k) {
                Units in(base.begin(), base.begin() + p);
                in.insert(in.end(), faults[k].begin(), faults[k].end());
                in.insert(in.end(), base.begin() + p, base.end());
                expectAgreement(in, 1000, (p + k) & 1, (k & 1) ? 1 + p % 15 : 0, f.what);
            }
            Units cut(base.begin(), base.begin() + p);
            cut.push_back(0xD800);
            expectAgreement(cut, 1000, p & 1, 0, f.what);
            Units over = base;
            if (p < over.size()) over[p] = 0xDA00;
            expectAgreement(over, static_cast<Qor32s>(3 * over.size()), false, 0, f.what);
        }
        for (Qor32s cap = 90; cap <= 220; cap += 7) expectAgreement(base, cap, false, 0, f.what);
    }
}

// Lengths 0..300 and long ones of mostly ASCII units with other code points
// among them, through the vector path, the source against the guard page.
TEST(Utf16To8, LengthsAgainstGuardPages)
{
    std::mt19937 rng(31);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {1000, 4095, 4096}) lengths.push_back(n);
    for (size_t n : lengths) {
        Units in(n);
        for (auto& u : in) {
            const Qor32u r = rng() % 12;
            u = r < 8 ? static_cast<Qor16u>(0x20 + rng() % 95) : r == 8 ? 0x0430 : r == 9 ? 0x6587 : r == 10 ? 0xD83D : 0xDE00;
        }
        Bytes ref;
        const qorref::Converted full = qorref::utf16To8(in.data(), static_cast<Qor32s>(n), ref, 1 << 20);
        for (Qor32s cap : {full.written, full.written - 1, full.written / 2}) {
            expectAgreement(in, cap, n & 1, (n % 3 == 0) ? n % 16 : 0, "lengths");
        }
    }
}

} // namespace
