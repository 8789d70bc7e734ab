// Tests utf8_to_utf16.cpp: qorsConvertUTF_8u16u, its kernel and scalar twin,
// against the examples, the reference codec of tests/reference, the
// multilingual corpus, every small capacity, random and damaged input.
#include "reference/utf_reference.h"
#include "support/bytes.h"
#include "support/guard.h"
#include "support/widths.h"
#include "text/utf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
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
    Units units; // native values, whatever the byte order of the call
};

// One call with capacity cap into a guarded destination that ends at the
// guard page (so a write past the capacity crashes), canary-checked before.
Result convert(const Bytes& in, Qor32s cap, bool bigEndian)
{
    GuardedRegion src(in.size() + 1), dst(2 * static_cast<size_t>(cap > 0 ? cap : 0) + 16);
    Qor8u* s = src.endAt(in.size());
    if (!in.empty()) copyBytes(s, in.data(), in.size());
    Qor16u* d = dst.endAtAs<Qor16u>(cap > 0 ? cap : 0);
    Qor32s srcLen = static_cast<Qor32s>(in.size()), dstLen = cap;
    Result r;
    r.status = qorsConvertUTF_8u16u(s, &srcLen, d, &dstLen, bigEndian ? 1 : 0);
    r.consumed = srcLen;
    r.written = dstLen;
    EXPECT_TRUE(qortest::allBytesAre(dst.startAt(), reinterpret_cast<Qor8u*>(d) - dst.startAt(), 0xA5));
    // nothing is stored past the units reported as written
    if (dstLen >= 0 && dstLen <= cap) {
        EXPECT_TRUE(qortest::allBytesAre(d + dstLen, 2 * static_cast<size_t>(cap - dstLen), 0xA5)) << "cap " << cap;
    }
    for (Qor32s i = 0; i < dstLen && i < cap; ++i) {
        Qor16u u;
        copyBytes(&u, d + i, 2);
        r.units.push_back(bigEndian ? qorref::byteSwap(u) : u);
    }
    return r;
}

struct Example {
    const char* what;
    Bytes in;
    Units out;
};

TEST(Utf8To16, Examples)
{
    const Example cases[] = {
        {"mixed lengths", {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, {0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00}},
        {"over-long U+0000", {0xC0, 0x80}, {0xC0, 0x80}},
        {"over-long two-byte in three", {0xE0, 0x81, 0x81}, {0xE0, 0x81, 0x81}},
        {"over-long three-byte in four", {0xF0, 0x8F, 0xBF, 0xBF}, {0xF0, 0x8F, 0xBF, 0xBF}},
        {"0xFF", {0xFF}, {0xFF}},
        {"0xFE", {0xFE, 0x41}, {0xFE, 0x41}},
        {"lead without continuation", {0xE2, 0x41}, {0xE2, 0x41}},
        {"surrogate in three bytes", {0xED, 0xA0, 0x80}, {0xD800}},
        {"cut off at the end", {0x41, 0xE2, 0x82}, {0x41, 0xE2, 0x82}},
        {"stray continuations", {0x80, 0xBF, 0x41}, {0x80, 0xBF, 0x41}},
        {"U+10FFFF is the last value", {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}},
        {"U+110000 is carried over byte by byte", {0xF4, 0x90, 0x80, 0x80}, {0xF4, 0x90, 0x80, 0x80}},
        {"0xF7 lead of a value above U+10FFFF", {0xF7, 0xBF, 0xBF, 0xBF}, {0xF7, 0xBF, 0xBF, 0xBF}},
        {"five-byte form", {0xF8, 0x88, 0x80, 0x80, 0x80}, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {"six-byte form", {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
        {"U+0080 and U+07FF", {0xC2, 0x80, 0xDF, 0xBF}, {0x80, 0x7FF}},
        {"U+0800 and U+FFFF", {0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}, {0x800, 0xFFFF}},
        {"U+10000", {0xF0, 0x90, 0x80, 0x80}, {0xD800, 0xDC00}},
        {"zero byte is a character", {0x00, 0x41}, {0x00, 0x41}},
    };
    for (const Example& c : cases) {
        for (bool be : {false, true}) {
            const Result r = convert(c.in, 64, be);
            EXPECT_EQ(r.status, qorStsOk) << c.what;
            EXPECT_EQ(r.consumed, static_cast<Qor32s>(c.in.size())) << c.what;
            EXPECT_EQ(r.units, c.out) << c.what << (be ? " (big-endian)" : "");
        }
    }
}

TEST(Utf8To16, BigEndianStoresSwappedBytes)
{
    const Qor8u in[] = {0xE2, 0x82, 0xAC};
    Qor8u out[2] = {0, 0};
    Qor32s srcLen = 3, dstLen = 1;
    ASSERT_EQ(qorsConvertUTF_8u16u(in, &srcLen, reinterpret_cast<Qor16u*>(out), &dstLen, 1), qorStsOk);
    EXPECT_EQ(out[0], 0x20);
    EXPECT_EQ(out[1], 0xAC);
    EXPECT_EQ(srcLen, 3);
    EXPECT_EQ(dstLen, 1);
}

TEST(Utf8To16, FullDestinationStopsBeforeTheCodePoint)
{
    // A pair needs two units: with one left nothing is consumed.
    Result r = convert({0xF0, 0x9F, 0x98, 0x80}, 1, false);
    EXPECT_EQ(r.status, qorStsOk);
    EXPECT_EQ(r.consumed, 0);
    EXPECT_EQ(r.written, 0);
    r = convert({0x41, 0xF0, 0x9F, 0x98, 0x80}, 2, false);
    EXPECT_EQ(r.consumed, 1);
    EXPECT_EQ(r.written, 1);
    r = convert({0x41, 0x42, 0x43}, 2, false);
    EXPECT_EQ(r.consumed, 2);
    EXPECT_EQ(r.written, 2);
    r = convert({0x41, 0x42}, 0, false);
    EXPECT_EQ(r.consumed, 0);
    EXPECT_EQ(r.written, 0);
    r = convert({}, 5, false);
    EXPECT_EQ(r.consumed, 0);
    EXPECT_EQ(r.written, 0);
}

TEST(Utf8To16, NullPointersInOrderLeaveCountsUnchanged)
{
    const Qor8u s[] = {0x41};
    Qor16u d[2] = {7, 7};
    Qor32s sl = 1, dl = 2;
    EXPECT_EQ(qorsConvertUTF_8u16u(nullptr, &sl, d, &dl, 0), qorStsNullPtr);
    EXPECT_EQ(qorsConvertUTF_8u16u(s, nullptr, d, &dl, 0), qorStsNullPtr);
    EXPECT_EQ(qorsConvertUTF_8u16u(s, &sl, nullptr, &dl, 0), qorStsNullPtr);
    EXPECT_EQ(qorsConvertUTF_8u16u(s, &sl, d, nullptr, 0), qorStsNullPtr);
    EXPECT_EQ(sl, 1);
    EXPECT_EQ(dl, 2);
    EXPECT_EQ(d[0], 7);
}

TEST(Utf8To16, NegativeCountsReadAndWriteNothing)
{
    const Qor8u s[] = {0x41, 0x42};
    Qor16u d[2] = {7, 7};
    for (auto counts : {std::pair<Qor32s, Qor32s>{-1, 2}, {2, -1}, {-5, -5}, {INT32_MIN, 2}, {2, INT32_MIN}}) {
        Qor32s sl = counts.first, dl = counts.second;
        EXPECT_EQ(qorsConvertUTF_8u16u(s, &sl, d, &dl, 0), qorStsOk);
        EXPECT_EQ(sl, 0);
        EXPECT_EQ(dl, 0);
        EXPECT_EQ(d[0], 7);
        EXPECT_EQ(d[1], 7);
    }
}

// Short mixed inputs: every capacity 0..8, converted in pieces by calling
// again with the rest, gives what one call with a large destination gives.
TEST(Utf8To16, ResumingWithEverySmallCapacityGivesTheOneShotResult)
{
    const Bytes inputs[] = {
        {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x42},
        {0xF0, 0x9F, 0x98, 0x80, 0xF0, 0x9F, 0x98, 0x81, 0x7A},
        {0xE2, 0x82, 0xC3, 0xFF, 0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80, 0x41},
        {0xD0, 0x9F, 0xD1, 0x80, 0xD0, 0xB8, 0x20, 0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87, 0xF0, 0x9F},
    };
    for (const Bytes& in : inputs) {
        for (bool be : {false, true}) {
            const Result whole = convert(in, 1000, be);
            ASSERT_EQ(whole.consumed, static_cast<Qor32s>(in.size()));
            for (Qor32s cap = 0; cap <= 8; ++cap) {
                Units joined;
                size_t pos = 0;
                int calls = 0;
                while (pos < in.size() && calls++ < 100) {
                    const Bytes rest(in.begin() + pos, in.end());
                    const Result part = convert(rest, cap, be);
                    ASSERT_LE(part.written, cap);
                    joined.insert(joined.end(), part.units.begin(), part.units.end());
                    pos += part.consumed;
                    if (part.consumed == 0) break; // capacity too small for the next code point
                }
                if (cap >= 2) {
                    EXPECT_EQ(pos, in.size()) << "cap " << cap;
                    EXPECT_EQ(joined, whole.units) << "cap " << cap;
                } else {
                    // with cap 0 nothing moves; with cap 1 a pair stops it
                    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), whole.units.begin())) << "cap " << cap;
                }
            }
        }
    }
}

// The kernel, its scalar twin and the reference agree on every prefix,
// capacity and byte order of random byte strings drawn from bytes that
// matter to the decoder.
Bytes randomBytes(std::mt19937& rng, size_t n)
{
    static const Qor8u special[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                    0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    Bytes b(n);
    for (auto& c : b) {
        const Qor32u r = rng() % 8;
        c = r < 3 ? special[rng() % sizeof special] : r < 5 ? static_cast<Qor8u>(0x80 + rng() % 64) : static_cast<Qor8u>(rng());
    }
    return b;
}

void expectAgreement(const Bytes& in, Qor32s cap, bool be, const char* what)
{
    Units ref;
    const qorref::Converted want = qorref::utf8To16(in.data(), static_cast<Qor32s>(in.size()), ref, cap);
    const Result api = convert(in, cap, be);
    ASSERT_EQ(api.consumed, want.consumed) << what << " cap " << cap;
    ASSERT_EQ(api.written, want.written) << what << " cap " << cap;
    ASSERT_EQ(api.units, ref) << what << " cap " << cap;
    for (int twin = 0; twin < 2; ++twin) {
        Units out(cap > 0 ? cap : 1);
        Qor32s consumed = -1, written = -1;
        (twin == 0 ? ownConvertUTF_8u16u : ownConvertUTF_8u16u_scalar)(in.data(), static_cast<Qor32s>(in.size()),
                                                                       out.data(), cap, be, &consumed, &written);
        ASSERT_EQ(consumed, want.consumed) << what << (twin ? " scalar" : " kernel");
        ASSERT_EQ(written, want.written) << what << (twin ? " scalar" : " kernel");
        for (Qor32s i = 0; i < written; ++i) {
            ASSERT_EQ(be ? qorref::byteSwap(out[i]) : out[i], ref[i]) << what << (twin ? " scalar" : " kernel");
        }
    }
}

TEST(Utf8To16, RandomBytesAgreeWithTheReference)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; ++round) {
        const Bytes in = randomBytes(rng, rng() % 80);
        const Qor32s n = static_cast<Qor32s>(in.size());
        for (Qor32s cap : {0, 1, 2, 3, 5, 8, 17, n / 2, n, 2 * n + 2}) expectAgreement(in, cap, round & 1, "random");
    }
}

// A valid mixed text with one fault put at every position: a stray
// continuation byte, 0xFF, an over-long lead, a lost continuation byte, a
// cut at that position.
TEST(Utf8To16, ErrorsInjectedAtEveryPosition)
{
    const std::string text = "Mars \xD0\x9C\xD0\xB0\xD1\x80\xD1\x81 \xE7\x81\xAB\xE6\x98\x9F \xF0\x9F\x9A\x80 "
                             "planet of ASCII text long enough to fill vector blocks \xC3\xA9t\xC3\xA9.";
    const Bytes valid(text.begin(), text.end());
    for (size_t p = 0; p < valid.size(); ++p) {
        for (Qor8u bad : {Qor8u(0x80), Qor8u(0xFF), Qor8u(0xC0), Qor8u(0xE2), Qor8u(0xF4)}) {
            Bytes in = valid;
            in[p] = bad;
            expectAgreement(in, 1000, false, "replaced");
        }
        Bytes dropped = valid;
        dropped.erase(dropped.begin() + p);
        expectAgreement(dropped, 1000, true, "dropped");
        const Bytes cut(valid.begin(), valid.begin() + p);
        expectAgreement(cut, 1000, false, "cut");
    }
}

// Lengths 0..300 and long ones at source offsets 0..15, the source against
// the upper guard page or the lower one, the destination's capacity exactly
// what is needed or smaller.
TEST(Utf8To16, LengthsAndOffsetsAgainstGuardPages)
{
    std::mt19937 rng(77);
    GuardedRegion rs(5000), rd(2 * 5000);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {1000, 4095, 4096}) lengths.push_back(n);
    for (size_t n : lengths) {
        // mostly ASCII with runs of multi-byte text, so the vector path runs
        Bytes in;
        while (in.size() < n) {
            const Qor32u r = rng() % 10;
            if (r < 6) in.push_back(static_cast<Qor8u>(0x20 + rng() % 95));
            else if (r == 6) { in.push_back(0xD0); in.push_back(0xB0); }
            else if (r == 7) { in.push_back(0xE6); in.push_back(0x98); in.push_back(0x9F); }
            else if (r == 8) { in.push_back(0xF0); in.push_back(0x9F); in.push_back(0x98); in.push_back(0x80); }
            else in.push_back(static_cast<Qor8u>(rng()));
        }
        in.resize(n);
        Units ref;
        const qorref::Converted want = qorref::utf8To16(in.data(), static_cast<Qor32s>(n), ref, 1 << 20);
        for (int o = 0; o < 16; ++o) {
            const Qor8u* s = (o & 1) ? rs.startAt() + o : rs.endAt(n);
            copyBytes(const_cast<Qor8u*>(s), in.data(), n);
            for (Qor32s cap : {want.written, want.written / 2}) {
                rd.fill(0xA5);
                Qor16u* d = rd.endAtAs<Qor16u>(cap);
                Qor32s sl = static_cast<Qor32s>(n), dl = cap;
                ASSERT_EQ(qorsConvertUTF_8u16u(s, &sl, d, &dl, 0), qorStsOk);
                Units r2;
                const qorref::Converted w2 = qorref::utf8To16(in.data(), static_cast<Qor32s>(n), r2, cap);
                ASSERT_EQ(sl, w2.consumed) << n << " " << o << " " << cap;
                ASSERT_EQ(dl, w2.written) << n << " " << o << " " << cap;
                ASSERT_EQ(compareBytes(d, r2.data(), 2 * static_cast<size_t>(dl)), 0) << n << " " << o;
                ASSERT_TRUE(qortest::allBytesAre(rd.startAt(), reinterpret_cast<Qor8u*>(d) - rd.startAt(), 0xA5));
            }
        }
    }
}

// Valid text of one-, two- and three-byte sequences (what the block decoder
// takes), long enough for it to run, with one fault at every position:
// over-long forms, C0/C1 and F5..FF leads, stray continuation bytes, a lost
// continuation byte, surrogates, four-byte forms; every capacity around the
// block decoder's limit of 48 units.
TEST(Utf8To16, BlockDecoderWithAFaultAtEveryPosition)
{
    std::mt19937 rng(555);
    for (int round = 0; round < 6; ++round) {
        Bytes valid;
        while (valid.size() < 200) {
            const Qor32u r = rng() % 4;
            const Qor32u v = r == 0 ? 0x20 + rng() % 95 : r == 1 ? 0x80 + rng() % 0x780 : 0x800 + rng() % 0xF800;
            if (v < 0x80) {
                valid.push_back(static_cast<Qor8u>(v));
            } else if (v < 0x800) {
                valid.push_back(static_cast<Qor8u>(0xC0 | (v >> 6)));
                valid.push_back(static_cast<Qor8u>(0x80 | (v & 63)));
            } else {
                valid.push_back(static_cast<Qor8u>(0xE0 | (v >> 12)));
                valid.push_back(static_cast<Qor8u>(0x80 | ((v >> 6) & 63)));
                valid.push_back(static_cast<Qor8u>(0x80 | (v & 63)));
            }
        }
        expectAgreement(valid, 1000, round & 1, "valid");
        for (Qor32s cap = 40; cap <= 70; ++cap) expectAgreement(valid, cap, false, "capacity");
        static const Bytes faults[] = {{0xC0, 0x80}, {0xC1, 0xBF}, {0xE0, 0x80, 0x80}, {0xE0, 0x9F, 0xBF},
                                       {0xE0, 0xA0, 0x80}, {0xED, 0xA0, 0x80}, {0xED, 0xBF, 0xBF}, {0xEF, 0xBF, 0xBF},
                                       {0x80}, {0xBF}, {0xF5}, {0xFF}, {0xF0, 0x9F, 0x98, 0x80}, {0xE2, 0x82},
                                       {0xC3}, {0xF8, 0x88, 0x80, 0x80, 0x80}};
        for (size_t p = 0; p < valid.size(); ++p) {
            const Bytes& f = faults[(p + round) % (sizeof faults / sizeof faults[0])];
            Bytes in(valid.begin(), valid.begin() + p);
            in.insert(in.end(), f.begin(), f.end());
            in.insert(in.end(), valid.begin() + p, valid.end());
            expectAgreement(in, 1000, p & 1, "inserted");
            Bytes over = valid;
            over[p] = f[0];
            expectAgreement(over, 1000, false, "overwritten");
        }
    }
}

// The kernel against the reference on a plain buffer (no guard pages), for
// the large exhaustive sweeps.
void expectKernelAgrees(const Bytes& in, bool be, const char* what, size_t at)
{
    Units ref;
    const qorref::Converted want = qorref::utf8To16(in.data(), static_cast<Qor32s>(in.size()), ref, 1 << 20);
    Units out(in.size() + 1);
    Qor32s consumed = -1, written = -1;
    ownConvertUTF_8u16u(in.data(), static_cast<Qor32s>(in.size()), out.data(), static_cast<Qor32s>(out.size()), be,
                        &consumed, &written);
    ASSERT_EQ(consumed, want.consumed) << what << " at " << at;
    ASSERT_EQ(written, want.written) << what << " at " << at;
    for (Qor32s i = 0; i < written; ++i) {
        ASSERT_EQ(be ? qorref::byteSwap(out[i]) : out[i], ref[i]) << what << " at " << at << " unit " << i;
    }
}

void appendFourByte(Bytes& b, Qor32u v)
{
    b.push_back(static_cast<Qor8u>(0xF0 | (v >> 18)));
    b.push_back(static_cast<Qor8u>(0x80 | ((v >> 12) & 63)));
    b.push_back(static_cast<Qor8u>(0x80 | ((v >> 6) & 63)));
    b.push_back(static_cast<Qor8u>(0x80 | (v & 63)));
}

// Runs of valid four-byte sequences (what the four-byte block decoder
// takes), with the range limits among them.
Bytes fourByteRun(std::mt19937& rng, size_t count)
{
    static const Qor32u limits[] = {0x10000, 0x10FFFF, 0x1F600, 0xFFFFF, 0x100000};
    Bytes b;
    for (size_t k = 0; k < count; ++k) appendFourByte(b, k % 3 == 0 ? limits[k % 5] : 0x10000 + rng() % 0x100000);
    return b;
}

// Every lead from 0xF0 to 0xFF with every second byte and the telling
// third and fourth bytes, at each of the eight sequence places of the first
// 32 bytes of a run of otherwise valid four-byte sequences: over-long forms (F0 80..8F),
// values past U+10FFFF (F4 90 and up, F5..F7), five- and six-byte leads,
// and lost continuation bytes.
TEST(Utf8To16, EveryFourByteFormAtEveryPlaceOfABlock)
{
    std::mt19937 rng(4444);
    const Bytes base = fourByteRun(rng, 16);
    static const Qor8u tails[] = {0x80, 0xBF, 0x7F, 0xC0};
    for (size_t place = 0; place < 8; ++place) {
        for (Qor32u lead = 0xF0; lead <= 0xFF; ++lead) {
            for (Qor32u second = 0; second < 256; ++second) {
                for (Qor8u third : tails) {
                    for (Qor8u fourth : tails) {
                        Bytes in = base;
                        const size_t at = 4 * place;
                        in[at] = static_cast<Qor8u>(lead);
                        in[at + 1] = static_cast<Qor8u>(second);
                        in[at + 2] = third;
                        in[at + 3] = fourth;
                        expectKernelAgrees(in, (second & 1) != 0, "four-byte form", at);
                    }
                }
            }
        }
    }
}

// A run of four-byte sequences cut short at every byte (the source ends
// inside a sequence at every block position), with one to three bytes of a
// sequence dropped at every position, and with ASCII and three-byte text
// before it so that the blocks start at every phase of the sequences.
TEST(Utf8To16, FourByteRunsTruncatedAtEveryPosition)
{
    std::mt19937 rng(4545);
    const Bytes run = fourByteRun(rng, 24);
    for (size_t lead = 0; lead < 4; ++lead) {
        Bytes prefix;
        for (size_t k = 0; k < lead; ++k) prefix.push_back(static_cast<Qor8u>('a' + k));
        if (lead == 3) prefix = {0xE6, 0x98, 0x9F};
        Bytes text = prefix;
        text.insert(text.end(), run.begin(), run.end());
        for (size_t p = 0; p <= text.size(); ++p) {
            expectKernelAgrees(Bytes(text.begin(), text.begin() + p), lead & 1, "cut", p);
            for (size_t drop = 1; drop <= 3 && p + drop <= text.size(); ++drop) {
                Bytes in = text;
                in.erase(in.begin() + p, in.begin() + p + drop);
                expectKernelAgrees(in, false, "dropped", p);
            }
        }
        expectAgreement(text, static_cast<Qor32s>(text.size()), false, "whole run");
        for (Qor32s cap = 0; cap <= 20; ++cap) expectAgreement(text, cap, lead & 1, "small capacity");
    }
}

// Text beyond the first plane as the block decoders meet it: runs of
// four-byte forms, alone or with ASCII or three-byte text between them, or
// with a fault among them, at every length from 0 to 300 bytes and every
// start offset within the widest block, the source against the lower guard
// page or ending at the upper one, the destination ending at its guard page
// with room for all, for half, or for one unit less than all; both byte
// orders, against the reference and the scalar twin.
TEST(Utf8To16, FourByteTextAtEveryLengthAndOffsetAgainstGuardPages)
{
    struct Kind {
        const char* what;
        int asciiPercent, threePercent, faultPercent;
    };
    static const Kind kinds[] = {
        {"emoji", 0, 0, 0},
        {"emoji with spaces", 8, 0, 0},
        {"emoji among CJK", 0, 40, 0},
        {"emoji with text", 40, 10, 0},
        {"emoji with faults", 0, 0, 3},
    };
    constexpr size_t kMaxLen = 300;
    const size_t widest = qortest::kAlignments;
    GuardedRegion rs(kMaxLen + 2 * widest), rd(2 * kMaxLen + 64);
    std::mt19937 rng(5151);
    for (const Kind& k : kinds) {
        Bytes text;
        while (text.size() < kMaxLen) {
            const int r = static_cast<int>(rng() % 100);
            if (r < k.faultPercent) {
                static const Qor8u faults[] = {0xF0, 0xF4, 0xF5, 0xF8, 0x80, 0xBF, 0xC0, 0xFF};
                text.push_back(faults[rng() % 8]);
            } else if (r < k.faultPercent + k.asciiPercent) {
                text.push_back(static_cast<Qor8u>(0x20 + rng() % 95));
            } else if (r < k.faultPercent + k.asciiPercent + k.threePercent) {
                const Qor32u v = 0x4E00 + rng() % 0x5000;
                text.push_back(static_cast<Qor8u>(0xE0 | (v >> 12)));
                text.push_back(static_cast<Qor8u>(0x80 | ((v >> 6) & 63)));
                text.push_back(static_cast<Qor8u>(0x80 | (v & 63)));
            } else {
                appendFourByte(text, rng() % 8 == 0 ? (rng() % 2 ? 0x10000 : 0x10FFFF) : 0x1F300 + rng() % 0x350);
            }
        }
        text.resize(kMaxLen);
        int failures = 0;
        for (size_t n = 0; n <= kMaxLen; ++n) {
            Units full;
            const qorref::Converted all = qorref::utf8To16(text.data(), static_cast<Qor32s>(n), full, 1 << 20);
            for (size_t place = 0; place < widest + 1; ++place) {
                Qor8u* s = place < widest ? rs.startAt() + place : rs.endAt(n);
                copyBytes(s, text.data(), n);
                for (Qor32s cap : {all.written, all.written / 2, all.written - 1}) {
                    if (cap < 0) continue;
                    const bool be = ((n + place) & 1) != 0;
                    Units want;
                    const qorref::Converted w = qorref::utf8To16(text.data(), static_cast<Qor32s>(n), want, cap);
                    Qor16u* d = rd.endAtAs<Qor16u>(static_cast<size_t>(cap));
                    Qor32s consumed = -1, written = -1;
                    ownConvertUTF_8u16u(s, static_cast<Qor32s>(n), d, cap, be, &consumed, &written);
                    bool same = consumed == w.consumed && written == w.written;
                    for (Qor32s i = 0; same && i < written; ++i) {
                        Qor16u u;
                        copyBytes(&u, d + i, 2);
                        same = (be ? qorref::byteSwap(u) : u) == want[i];
                    }
                    Units twin(static_cast<size_t>(cap) + 1);
                    Qor32s tc = -1, tw = -1;
                    ownConvertUTF_8u16u_scalar(s, static_cast<Qor32s>(n), twin.data(), cap, be, &tc, &tw);
                    const bool twinSame = tc == w.consumed && tw == w.written;
                    if ((!same || !twinSame) && failures++ < 5) {
                        ADD_FAILURE() << k.what << ": length " << n << " placement " << place << " cap " << cap
                                      << ": kernel " << consumed << "/" << written << ", scalar " << tc << "/" << tw
                                      << ", want " << w.consumed << "/" << w.written;
                    }
                }
            }
        }
    }
}

// The multilingual corpus: each file converts whole, agrees with the
// reference, and converts back to the same bytes.
std::vector<std::filesystem::path> corpusFiles()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(QORCH_SOURCE_DIR) / "bench" / "data" / "utf8";
    if (std::filesystem::is_directory(dir)) {
        for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Utf8To16, CorpusRoundTrips)
{
    const auto files = corpusFiles();
    ASSERT_GE(files.size(), 27u) << "the multilingual corpus in bench/data/utf8";
    for (const auto& f : files) {
        std::ifstream file(f, std::ios::binary);
        std::stringstream ss;
        ss << file.rdbuf();
        const std::string text = ss.str();
        const Bytes in(text.begin(), text.end());
        const Qor32s n = static_cast<Qor32s>(in.size());
        for (bool be : {false, true}) {
            Units u16(in.size() + 1);
            Qor32s sl = n, dl = static_cast<Qor32s>(u16.size());
            ASSERT_EQ(qorsConvertUTF_8u16u(in.data(), &sl, u16.data(), &dl, be), qorStsOk);
            ASSERT_EQ(sl, n) << f;
            Units ref;
            qorref::utf8To16(in.data(), n, ref, 1 << 30);
            ASSERT_EQ(dl, static_cast<Qor32s>(ref.size())) << f;
            for (Qor32s i = 0; i < dl; ++i) ASSERT_EQ(be ? qorref::byteSwap(u16[i]) : u16[i], ref[i]) << f << " " << i;
            Bytes back(3 * static_cast<size_t>(dl) + 1);
            Qor32s sl2 = dl, dl2 = static_cast<Qor32s>(back.size());
            ASSERT_EQ(qorsConvertUTF_16u8u(u16.data(), &sl2, back.data(), &dl2, be), qorStsOk);
            ASSERT_EQ(sl2, dl) << f;
            back.resize(dl2);
            ASSERT_EQ(back, in) << f;
        }
    }
}

} // namespace
