// Tests utf16_to_utf8.cpp: qorsConvertUTF_16u8u, its kernel and scalar twin,
// against the examples, the reference codec of tests/reference, every small
// capacity, random units and sequences of unpaired surrogates.
#include "reference/utf_reference.h"
#include "support/bytes.h"
#include "support/guard.h"
#include "support/widths.h"
#include "text/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Units of one kind, lo .. lo + span - 1, with ASCII units among them at the
// given share (in percent).
struct Fill {
    const char* what;
    Qor16u lo, span;
    int asciiPercent;
};

Qor16u fillUnit(const Fill& f, std::mt19937& rng)
{
    if (static_cast<int>(rng() % 100) < f.asciiPercent) return static_cast<Qor16u>(0x20 + rng() % 0x5F);
    return static_cast<Qor16u>(f.lo + rng() % f.span);
}

// Blocks that the fast encoders take whole (all ASCII, all below 0x800, all
// three-byte units, ASCII among three-byte units, a mix, surrogate pairs)
// with lone and paired surrogates put at every position, block ends
// included, and the source cut after every unit so that a high surrogate is
// the last unit at every block position.
TEST(Utf16To8, FastBlocksWithSurrogatesAtEveryPosition)
{
    std::mt19937 rng(909);
    static const Fill fills[] = {
        {"ascii", 0x20, 0x5F, 0}, {"two-byte", 0x80, 0x780, 0}, {"Cyrillic", 0x400, 0x100, 0},
        {"three-byte", 0x800, 0xD000, 0}, {"ASCII among three-byte", 0x800, 0xD000, 50},
        {"ASCII among CJK", 0x4E00, 0x5000, 30}, {"ASCII among units from 0xE000", 0xE000, 0x2000, 70},
        {"mixed", 0x00, 0x1000, 0}, {"surrogate pairs", 0, 0, 0},
    };
    static const Units faults[] = {{0xD800}, {0xDBFF}, {0xDC00}, {0xDFFF}, {0xD83D, 0xDE00}, {0xDBFF, 0xDFFF},
                                   {0xDFFF, 0xD800}};
    for (const Fill& f : fills) {
        Units base(72);
        for (size_t k = 0; k < base.size(); ++k) {
            if (f.span != 0) {
                base[k] = fillUnit(f, rng);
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

// Every pattern of ASCII and three-byte units in a block of 16 (the 65536
// patterns one after another, three-byte values from the edges of their
// range and from CJK), once starting at a block boundary and once a few
// units after one, so that every pattern also meets the kernel's blocks
// split across two of them.
TEST(Utf16To8, EveryPatternOfOneAndThreeByteUnits)
{
    static const Qor16u three[] = {0x0800, 0x4E2D, 0xD7FF, 0xE000, 0xFFFF, 0x8000, 0x7FFF, 0xAC00};
    Units text;
    for (Qor32u m = 0; m < 0x10000; ++m) {
        for (int k = 0; k < 16; ++k) {
            text.push_back((m >> k) & 1 ? static_cast<Qor16u>(0x20 + (m + k) % 95) : three[(m + 3 * k) % 8]);
        }
    }
    for (size_t lead : {0, 5}) {
        Units in(lead, 0x41);
        in.insert(in.end(), text.begin(), text.end());
        const Qor32s n = static_cast<Qor32s>(in.size());
        Bytes want;
        const qorref::Converted w = qorref::utf16To8(in.data(), n, want, 1 << 30);
        ASSERT_EQ(w.consumed, n);
        for (bool be : {false, true}) {
            Units stored(in);
            if (be) {
                for (auto& u : stored) u = qorref::byteSwap(u);
            }
            Bytes out(want.size());
            Qor32s consumed = -1, written = -1;
            ownConvertUTF_16u8u(stored.data(), n, out.data(), static_cast<Qor32s>(out.size()), be, &consumed, &written);
            ASSERT_EQ(consumed, n) << "lead " << lead;
            ASSERT_EQ(written, w.written) << "lead " << lead;
            const auto diff = std::mismatch(out.begin(), out.end(), want.begin());
            EXPECT_TRUE(diff.first == out.end())
                << "lead " << lead << (be ? " big-endian" : "") << ": first difference at byte " << (diff.first - out.begin());
        }
    }
}

// Text of one script, as the block encoder meets it: runs of the script's
// characters with ASCII spaces or markup between them.
struct Script {
    const char* what;
    Qor32u lo, span;   // the script's code points: lo .. lo + span - 1
    int asciiPercent;  // share of ASCII units between them
    int runLength;     // ASCII comes in runs of up to this many units
};

Units scriptText(const Script& sc, size_t n, std::mt19937& rng)
{
    Units out;
    while (out.size() < n) {
        if (static_cast<int>(rng() % 100) < sc.asciiPercent) {
            const size_t run = 1 + rng() % sc.runLength;
            for (size_t k = 0; k < run; ++k) out.push_back(static_cast<Qor16u>(0x20 + rng() % 95));
            continue;
        }
        const Qor32u v = sc.lo + rng() % sc.span;
        if (v > 0xFFFF) {
            out.push_back(static_cast<Qor16u>(0xD800 | ((v - 0x10000) >> 10)));
            out.push_back(static_cast<Qor16u>(0xDC00 | (v & 0x3FF)));
        } else {
            out.push_back(static_cast<Qor16u>(v));
        }
    }
    out.resize(n);  // may leave a high surrogate last: it stands alone
    return out;
}

// The kernel against the reference and the scalar twin, for each script, at
// every length from 0 to 330 units (past the widest block several times)
// and every start offset within the widest block: the source placed from a
// start at the lower guard page and ending at the upper one (at both byte
// parities), the destination ending at its guard page and exactly as long
// as the full output, one byte short, about half of it, or roomy.
TEST(Utf16To8, ScriptsAtEveryLengthAndOffsetAgainstGuardPages)
{
    static const Script scripts[] = {
        {"ASCII", 0x20, 0x5F, 100, 40},
        {"Latin with accents", 0xC0, 0xC0, 85, 12},
        {"Cyrillic", 0x410, 0x40, 15, 1},
        {"Greek", 0x391, 0x39, 15, 1},
        {"Arabic", 0x621, 0x2A, 15, 2},
        {"Hebrew", 0x5D0, 0x1B, 15, 1},
        {"Devanagari", 0x900, 0x80, 12, 1},
        {"Thai", 0xE01, 0x5A, 3, 1},
        {"CJK", 0x4E00, 0x5200, 0, 1},
        {"CJK with markup", 0x4E00, 0x5200, 50, 40},
        {"Hangul", 0xAC00, 0x2BA4, 20, 1},
        {"Hangul with markup", 0xAC00, 0x2BA4, 45, 24},
        {"all below 0x800", 0x80, 0x780, 30, 3},
        {"one to three bytes", 0x80, 0xD780, 35, 2},
        {"emoji", 0x1F300, 0x350, 0, 1},
        {"emoji with text", 0x1F300, 0x350, 40, 6},
        {"beyond the first plane", 0x10000, 0x100000, 20, 3},
    };
    constexpr size_t kMaxLen = 330;
    const size_t widest = qortest::kAlignments;
    GuardedRegion srcRegion(2 * kMaxLen + 2 * widest), dstRegion(4 * kMaxLen + 64);
    std::mt19937 rng(1414);
    for (const Script& sc : scripts) {
        const Units text = scriptText(sc, kMaxLen, rng);
        int failures = 0;
        for (size_t n = 0; n <= kMaxLen; ++n) {
            const Qor32s len = static_cast<Qor32s>(n);
            Bytes ref;
            const qorref::Converted full = qorref::utf16To8(text.data(), len, ref, 1 << 20);
            ASSERT_EQ(full.consumed, len);
            // capacities: all of it exactly, one byte short, about half, and
            // room to spare (so that only the source limits the blocks)
            const Qor32s caps[] = {full.written, full.written - 1, full.written / 2, 4 * len + 64};
            for (size_t place = 0; place < widest + 2; ++place) {
                // 0 .. widest - 1: start offset from the lower guard; then the
                // end at the upper guard, or one byte below it
                Qor8u* s = place < widest ? srcRegion.startAt() + place : srcRegion.endAt(2 * n, place - widest);
                copyBytes(s, text.data(), 2 * n);
                const Qor16u* src = reinterpret_cast<const Qor16u*>(s);
                for (Qor32s cap : caps) {
                    if (cap < 0) continue;
                    Bytes want;
                    const qorref::Converted w = qorref::utf16To8(text.data(), len, want, cap);
                    Qor8u* d = dstRegion.endAt(static_cast<size_t>(cap));
                    Qor32s consumed = -1, written = -1;
                    ownConvertUTF_16u8u(src, len, d, cap, false, &consumed, &written);
                    const bool same = consumed == w.consumed && written == w.written &&
                                      compareBytes(d, want.data(), want.size()) == 0;
                    Bytes twin(static_cast<size_t>(cap) + 1);
                    Qor32s tc = -1, tw = -1;
                    ownConvertUTF_16u8u_scalar(src, len, twin.data(), cap, false, &tc, &tw);
                    const bool twinSame = tc == w.consumed && tw == w.written &&
                                          compareBytes(twin.data(), want.data(), want.size()) == 0;
                    if ((!same || !twinSame) && failures++ < 5) {
                        ADD_FAILURE() << sc.what << ": length " << n << " placement " << place << " cap " << cap
                                      << ": kernel " << consumed << "/" << written << ", scalar " << tc << "/" << tw
                                      << ", want " << w.consumed << "/" << w.written;
                    }
                }
            }
        }
    }
}

// A surrogate pair, a lone high and a lone low surrogate at every position
// of a block-sized stretch of each kind of block, so that each meets every
// boundary of the 8- and 16-unit blocks (a pair split across one included),
// in both byte orders, at an odd source address too.
TEST(Utf16To8, SurrogatesAcrossEveryBlockBoundary)
{
    std::mt19937 rng(2718);
    static const Fill fills[] = {
        {"ASCII", 0x20, 0x5F, 0}, {"two-byte", 0x400, 0x100, 0}, {"three-byte", 0x4E00, 0x5000, 0},
        {"ASCII among CJK", 0x4E00, 0x5000, 40}, {"ASCII among Hangul", 0xAC00, 0x2BA4, 60},
        {"mixed", 0x00, 0x3000, 0},
    };
    static const Units inserts[] = {{0xD83D, 0xDE00}, {0xD800}, {0xDFFF}, {0xD83D, 0xDE00, 0xD83D, 0xDE01}};
    for (const Fill& f : fills) {
        Units base(100);
        for (auto& u : base) u = fillUnit(f, rng);
        for (size_t p = 0; p <= 70; ++p) {
            for (size_t k = 0; k < sizeof inserts / sizeof inserts[0]; ++k) {
                Units in(base.begin(), base.begin() + p);
                in.insert(in.end(), inserts[k].begin(), inserts[k].end());
                in.insert(in.end(), base.begin() + p, base.end());
                Bytes ref;
                const qorref::Converted full = qorref::utf16To8(in.data(), static_cast<Qor32s>(in.size()), ref, 1 << 20);
                for (Qor32s cap : {full.written, full.written - 1, full.written - 3}) {
                    expectAgreement(in, cap, (p + k) & 1, (p & 1) ? 1 : 0, f.what);
                }
            }
        }
    }
}

// A run of ASCII of every length from 0 to 330 units, then one other code
// point of each kind and either nothing or more mixed text, so that a run
// ends at every unit of the 16- and 32-unit steps of the run loop and of
// the blocks: the source at every start offset within the widest block and
// ending at the upper guard (at both byte parities, and swapped), the
// destination ending at its guard page and exactly as long as the output,
// one byte short, or about half of it.
TEST(Utf16To8, AsciiRunsEndingAtEveryUnitAgainstGuardPages)
{
    static const Units others[] = {{0x00E9}, {0x6587}, {0xD83D, 0xDE00}, {0xD800}, {0xDC00}};
    constexpr size_t kMaxRun = 330;
    std::mt19937 rng(1618);
    Units tail(40);
    for (auto& u : tail) {
        const Qor32u r = rng() % 4;
        u = r < 2 ? static_cast<Qor16u>(0x20 + rng() % 95) : r == 2 ? 0x0432 : 0x4E2D;
    }
    const size_t widest = qortest::kAlignments;
    const size_t maxUnits = kMaxRun + 2 + tail.size();
    GuardedRegion srcRegion(2 * maxUnits + 2 * widest), dstRegion(4 * maxUnits + 64);
    int failures = 0;
    for (size_t run = 0; run <= kMaxRun; ++run) {
        for (const Units& other : others) {
            for (bool withTail : {false, true}) {
                Units in(run);
                for (size_t k = 0; k < run; ++k) in[k] = static_cast<Qor16u>(0x20 + (k * 7 + run) % 95);
                in.insert(in.end(), other.begin(), other.end());
                if (withTail) in.insert(in.end(), tail.begin(), tail.end());
                const Qor32s len = static_cast<Qor32s>(in.size());
                Bytes ref;
                const qorref::Converted full = qorref::utf16To8(in.data(), len, ref, 1 << 20);
                for (Qor32s cap : {full.written, full.written - 1, full.written / 2}) {
                    if (cap < 0) continue;
                    Bytes want;
                    const qorref::Converted w = qorref::utf16To8(in.data(), len, want, cap);
                    for (size_t place = 0; place < widest + 3; ++place) {
                        // 0 .. widest - 1: start offset from the lower guard;
                        // then the end at the upper guard, one byte below it,
                        // and at the guard with the units swapped
                        const bool be = place == widest + 2;
                        Qor8u* b = place < widest ? srcRegion.startAt() + place
                                                  : srcRegion.endAt(2 * in.size(), place == widest + 1 ? 1 : 0);
                        for (size_t k = 0; k < in.size(); ++k) {
                            const Qor16u u = be ? qorref::byteSwap(in[k]) : in[k];
                            copyBytes(b + 2 * k, &u, 2);
                        }
                        Qor8u* d = dstRegion.endAt(static_cast<size_t>(cap));
                        Qor32s consumed = -1, written = -1;
                        ownConvertUTF_16u8u(reinterpret_cast<const Qor16u*>(b), len, d, cap, be, &consumed, &written);
                        const bool same = consumed == w.consumed && written == w.written &&
                                          compareBytes(d, want.data(), want.size()) == 0;
                        if (!same && failures++ < 5) {
                            ADD_FAILURE() << "run " << run << " then " << other.size() << " unit(s) from 0x" << std::hex
                                          << other[0] << std::dec << (withTail ? " and text" : "") << ", placement "
                                          << place << " cap " << cap << ": " << consumed << "/" << written
                                          << ", want " << w.consumed << "/" << w.written;
                        }
                    }
                }
            }
        }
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
