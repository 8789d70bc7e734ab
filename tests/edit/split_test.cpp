/*
 * Tests src/edit/split.cpp: qorsSplitC_8u_D2L, qorsSplitC_16u_D2L.
 */
#include "edit/edit_test_util.h"
#include "support/guard.h"

#include <memory>
#include <random>

using namespace edittest;

namespace {

template <typename T>
class SplitTest : public ::testing::Test {};
TYPED_TEST_SUITE(SplitTest, Widths);


// One split call over slots with canaries, checked against the reference:
// the status, *numDst, every used slot's units and length, and that no slot
// was written past what it received (nor at all when unused).
template <typename T>
void checkSplit(const Units<T>& src, T delim, const std::vector<Qor32s>& caps, Qor32s nullSlot = -1)
{
    std::vector<std::unique_ptr<Canvas<T>>> canvases;
    std::vector<T*> slots;
    for (size_t i = 0; i < caps.size(); ++i) {
        canvases.push_back(std::make_unique<Canvas<T>>(caps[i] < 0 ? 0 : size_t(caps[i])));
        slots.push_back(Qor32s(i) == nullSlot ? nullptr : canvases.back()->data());
    }
    std::vector<Qor32s> lens = caps;
    Qor32s num = Qor32s(caps.size());
    const QorStatus st = Api<T>::split(src.data(), Qor32s(src.size()), delim, slots.data(), lens.data(), &num);
    const auto ref = qorref::split<T>(src, delim, caps, nullSlot);
    ASSERT_EQ(st, ref.status);
    const size_t written = ref.status < 0 ? size_t(ref.failedSlot) : size_t(ref.numTokens);
    ASSERT_EQ(num, ref.status < 0 ? Qor32s(caps.size()) : ref.numTokens);
    for (size_t i = 0; i < caps.size(); ++i) {
        if (i < written) {
            ASSERT_EQ(lens[i], Qor32s(ref.slots[i].size())) << "slot " << i;
            ASSERT_EQ(canvases[i]->head(ref.slots[i].size()), ref.slots[i]) << "slot " << i;
            ASSERT_TRUE(canvases[i]->untouchedExceptHead(ref.slots[i].size())) << "slot " << i;
        } else {
            ASSERT_EQ(lens[i], caps[i]) << "slot " << i;
            ASSERT_TRUE(canvases[i]->untouched()) << "slot " << i;
        }
    }
}

struct SplitCase {
    const char* src;
    std::vector<Qor32s> caps;
    QorStatus status;
    std::vector<const char*> tokens;
};

TYPED_TEST(SplitTest, Table_TokensAndWarnings)
{
    using T = TypeParam;
    const SplitCase cases[] = {
        {"a,b,c", {10, 10, 10}, qorStsOk, {"a", "b", "c"}},
        {"a,b,c", {10, 10}, qorStsMoreTokens, {"a", "b"}},
        {"a,b,c", {10, 10, 10, 10}, qorStsOk, {"a", "b", "c"}},
        {"a,,b", {10, 10, 10}, qorStsOk, {"a", "", "b"}},
        {",a", {10, 10}, qorStsOk, {"", "a"}},
        {"a,", {10, 10}, qorStsOk, {"a"}},            // no empty token after a final delimiter
        {"a,", {10}, qorStsOk, {"a"}},
        {"a,,", {10, 10}, qorStsOk, {"a", ""}},
        {"a,,", {10}, qorStsMoreTokens, {"a"}},
        {",", {10, 10}, qorStsOk, {""}},
        {",,", {10, 10, 10}, qorStsOk, {"", ""}},
        {"abcdef", {3}, qorStsTruncated, {"abc"}},
        {"abcdef,g", {3}, qorStsMoreTokens, {"abc"}},  // more tokens outranks truncated
        {"abcdef,g", {3, 3}, qorStsTruncated, {"abc", "g"}},
        {"abcdef,gh", {3, 0}, qorStsTruncated, {"abc", ""}},
        {"ab,cdefg,h", {5, 2, 5}, qorStsTruncated, {"ab", "cd", "h"}},  // the rest is passed over
        {"abcdef", {6}, qorStsOk, {"abcdef"}},           // no delimiter: the whole source
        {"", {10}, qorStsOk, {}},
    };
    for (const auto& c : cases) {
        const auto src = u<T>(c.src);
        SCOPED_TRACE(c.src);
        checkSplit<T>(src, unitOf<T>(','), c.caps);
        // And the expected tokens as written down.
        const auto ref = qorref::split<T>(src, unitOf<T>(','), c.caps);
        ASSERT_EQ(ref.status, c.status);
        ASSERT_EQ(ref.slots.size(), c.tokens.size());
        for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(ref.slots[i], u<T>(c.tokens[i]));
    }
}

TYPED_TEST(SplitTest, EmptySource_NoSlotLookedAt)
{
    using T = TypeParam;
    const T one = 1;
    T* slots[2] = {nullptr, nullptr};
    Qor32s lens[2] = {-1, -1};
    Qor32s num = 2;
    EXPECT_EQ(Api<T>::split(&one, 0, unitOf<T>(','), slots, lens, &num), qorStsOk);
    EXPECT_EQ(num, 0);
    EXPECT_EQ(lens[0], -1);
}

TYPED_TEST(SplitTest, BadArguments_CheckOrder_NothingWritten)
{
    using T = TypeParam;
    const auto src = u<T>("a,b");
    Canvas<T> c0(4);
    T* slots[1] = {c0.data()};
    Qor32s lens[1] = {4};
    struct Bad {
        bool nullSrc, nullList, nullLens, nullNum;
        Qor32s srcLen, num;
        QorStatus want;
    } cases[] = {
        {true, false, false, false, 3, 1, qorStsNullPtr},
        {false, true, false, false, 3, 1, qorStsNullPtr},
        {false, false, true, false, 3, 1, qorStsNullPtr},
        {false, false, false, true, 3, 1, qorStsNullPtr},
        {true, false, false, false, -1, 0, qorStsNullPtr},
        {false, false, false, false, -1, 0, qorStsLength},  // length before count
        {false, false, false, false, -1, 1, qorStsLength},
        {false, false, false, false, 3, 0, qorStsSize},
        {false, false, false, false, 3, -5, qorStsSize},
        {false, false, false, false, 0, 0, qorStsSize},     // also for an empty source
    };
    for (const auto& c : cases) {
        Qor32s num = c.num;
        EXPECT_EQ(Api<T>::split(c.nullSrc ? nullptr : src.data(), c.srcLen, unitOf<T>(','), c.nullList ? nullptr : slots,
                                c.nullLens ? nullptr : lens, c.nullNum ? nullptr : &num),
                  c.want);
        EXPECT_EQ(num, c.num);
        EXPECT_EQ(lens[0], 4);
        EXPECT_TRUE(c0.untouched());
    }
}

TYPED_TEST(SplitTest, BadSlot_ReportedWhenReached_EarlierSlotsWritten)
{
    using T = TypeParam;
    const T comma = unitOf<T>(',');
    // A null second slot: 'a' is in the first, *numDst keeps its value.
    checkSplit<T>(u<T>("a,b"), comma, {5, 5}, 1);
    checkSplit<T>(u<T>("a,b,c,d"), comma, {5, 5, 5, 5}, 2);
    checkSplit<T>(u<T>("a,b"), comma, {5, 5}, 0);
    // A negative capacity.
    checkSplit<T>(u<T>("a,b"), comma, {5, -1});
    checkSplit<T>(u<T>("a,b"), comma, {-1, 5});
    // A bad slot that is never reached is never looked at.
    checkSplit<T>(u<T>("a,b"), comma, {5, 5, -1});
    checkSplit<T>(u<T>("a,b"), comma, {5, 5, 5}, 2);
    checkSplit<T>(u<T>("a,"), comma, {5, 5}, 1);
    // The null check comes before the capacity check.
    checkSplit<T>(u<T>("a,b"), comma, {5, -1}, 1);
}

// Every string of up to 8 units over {a, b, ','} split into every slot
// count 1 to 4 with capacities 0 to 3 and roomy: every shape of delimiter
// run (leading, trailing, doubled, alone) into too few and too small slots.
TYPED_TEST(SplitTest, AllShapes_IntoTooFewAndTooSmallSlots_MatchesReference)
{
    using T = TypeParam;
    const char alphabet[] = {'a', ',', 'b'};
    std::mt19937 rng(4);
    for (size_t len = 0; len <= 8; ++len) {
        size_t total = 1;
        for (size_t i = 0; i < len; ++i) total *= 3;
        for (size_t code = 0; code < total; ++code) {
            std::string s;
            for (size_t i = 0, c = code; i < len; ++i, c /= 3) s += alphabet[c % 3];
            const auto src = u<T>(s);
            for (size_t slots = 1; slots <= 4; ++slots) {
                std::vector<Qor32s> caps(slots);
                for (auto& c : caps) c = Qor32s(rng() % 5);  // 0..3, or 4 (roomy enough for most)
                SCOPED_TRACE(s);
                checkSplit<T>(src, unitOf<T>(','), caps);
                std::vector<Qor32s> roomy(slots, 10);
                checkSplit<T>(src, unitOf<T>(','), roomy);
            }
        }
    }
}

// Long random sources with many slots; slots flush against guard pages, so
// a write past a slot's capacity faults.
TYPED_TEST(SplitTest, Random_GuardedSlots_MatchesReference)
{
    using T = TypeParam;
    std::mt19937 rng(9);
    const T delim = static_cast<T>(sizeof(T) == 1 ? '\n' : 0x2028);
    const Units<T> alphabet = {delim, 'x', 'y', static_cast<T>(delim + 0x100), static_cast<T>(delim ^ 0x1)};
    for (int round = 0; round < 200; ++round) {
        const auto src = randomUnits<T>(rng, rng() % 2000, alphabet);
        const size_t slotCount = 1 + rng() % 64;
        std::vector<std::unique_ptr<qortest::GuardedRegion>> regions;
        std::vector<T*> slots;
        std::vector<Qor32s> caps;
        for (size_t i = 0; i < slotCount; ++i) {
            const Qor32s cap = Qor32s(rng() % 40);
            regions.push_back(std::make_unique<qortest::GuardedRegion>(size_t(cap) * sizeof(T) + 1));
            caps.push_back(cap);
            slots.push_back(regions.back()->endAtAs<T>(size_t(cap)));
        }
        std::vector<Qor32s> lens = caps;
        Qor32s num = Qor32s(slotCount);
        T* ps = nullptr;
        qortest::GuardedRegion rs(src.size() * sizeof(T) + 1);
        ps = rs.endAtAs<T>(src.size());
        putUnits(ps, src);
        const QorStatus st = Api<T>::split(ps, Qor32s(src.size()), delim, slots.data(), lens.data(), &num);
        const auto ref = qorref::split<T>(src, delim, caps);
        ASSERT_EQ(st, ref.status) << round;
        ASSERT_EQ(num, ref.numTokens);
        for (Qor32s i = 0; i < num; ++i) {
            ASSERT_EQ(lens[i], Qor32s(ref.slots[i].size()));
            ASSERT_EQ(getUnits<T>(slots[i], ref.slots[i].size()), ref.slots[i]);
        }
        for (size_t i = size_t(num); i < slotCount; ++i) ASSERT_EQ(lens[i], caps[i]);
    }
}

// The delimiter search runs one vector at a time over a token's first 64
// bytes and takes a short rest as the source's last vector, from below the
// cursor: every source length to 300 and past the widest block, every
// alignment of a 32-byte vector, against either guard page, with tokens
// whose ends fall at each place of the in-line vectors, the hand-over to
// the character search and the last vector.
TYPED_TEST(SplitTest, EveryLengthAndAlignment_GuardedSource_MatchesReference)
{
    using T = TypeParam;
    const T delim = static_cast<T>(sizeof(T) == 1 ? ',' : 0x2C2C);
    // a near miss in either byte of a 16-bit unit
    const T other = static_cast<T>(sizeof(T) == 1 ? 'a' : 0x2C61);
    const size_t tokenLens[] = {0, 1, 2, 7, 8, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 95, 127, 128, 129, 200};
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {511u, 700u, 1031u}) lengths.push_back(n);
    qortest::GuardedRegion region(1100 * sizeof(T) + 64);
    std::vector<Units<T>> slotBufs(1100, Units<T>(1100));
    std::vector<T*> slots;
    for (auto& b : slotBufs) slots.push_back(b.data());
    for (size_t n : lengths) {
        for (size_t variant = 0; variant < 3; ++variant) {
            Units<T> src(n, other);
            // delimiters after tokens of the listed lengths, starting at a
            // different one for each length and variant
            for (size_t at = 0, k = n * 3 + variant; at < n; ++k) {
                at += tokenLens[k % (sizeof(tokenLens) / sizeof(tokenLens[0]))];
                if (at < n) src[at++] = delim;
            }
            for (size_t off = 0; off < 32; off += sizeof(T)) {
                for (int side = 0; side < 2; ++side) {
                    T* ps = side == 0 ? region.startAtAs<T>(off) : region.endAtAs<T>(n, off);
                    putUnits(ps, src);
                    std::vector<Qor32s> caps(slots.size(), Qor32s(1100));
                    // some slots too small, so the cut is exercised too
                    if (variant == 2) {
                        for (size_t i = 0; i < caps.size(); i += 3) caps[i] = Qor32s(i % 40);
                    }
                    std::vector<Qor32s> lens = caps;
                    Qor32s num = Qor32s(slots.size());
                    const QorStatus st = Api<T>::split(ps, Qor32s(n), delim, slots.data(), lens.data(), &num);
                    const auto ref = qorref::split<T>(src, delim, caps);
                    ASSERT_EQ(st, ref.status) << "n=" << n << " off=" << off << " side=" << side;
                    ASSERT_EQ(num, ref.numTokens) << "n=" << n << " off=" << off << " side=" << side;
                    for (Qor32s i = 0; i < num; ++i) {
                        ASSERT_EQ(lens[i], Qor32s(ref.slots[i].size())) << "n=" << n << " slot " << i;
                        ASSERT_EQ(Units<T>(slots[i], slots[i] + lens[i]), ref.slots[i]) << "n=" << n << " slot " << i;
                    }
                }
            }
        }
    }
}

// 16-bit source and slots at odd addresses.
TEST(SplitOddAddress, Unit16_OddSourceAndSlots_MatchesReference)
{
    std::mt19937 rng(6);
    std::vector<Qor8u> buf(1 << 16);
    const Qor16u delim = 0x002C;
    for (int round = 0; round < 100; ++round) {
        const auto src = randomUnits<Qor16u>(rng, rng() % 600, Units<Qor16u>{delim, 0x2C00, 0x2C2C, 'a'});
        // The delimiter search (qorsFindC_16u) reads odd-address units with
        // plain loads, which the alignment sanitizer stops; the sanitizer
        // build keeps the source even and the slots odd.
#if defined(__SANITIZE_ADDRESS__)
        auto* ps = reinterpret_cast<Qor16u*>(buf.data() + 2);
#else
        auto* ps = reinterpret_cast<Qor16u*>(buf.data() + 1);
#endif
        putUnits(ps, src);
        std::vector<Qor16u*> slots;
        std::vector<Qor32s> caps;
        for (size_t i = 0; i < 20; ++i) {
            caps.push_back(Qor32s(rng() % 12));
            slots.push_back(reinterpret_cast<Qor16u*>(buf.data() + 4001 + 64 * i));
        }
        std::vector<Qor32s> lens = caps;
        Qor32s num = 20;
        const QorStatus st = qorsSplitC_16u_D2L(ps, Qor32s(src.size()), delim, slots.data(), lens.data(), &num);
        const auto ref = qorref::split<Qor16u>(src, delim, caps);
        ASSERT_EQ(st, ref.status);
        ASSERT_EQ(num, ref.numTokens);
        for (Qor32s i = 0; i < num; ++i) ASSERT_EQ(getUnits<Qor16u>(slots[i], size_t(lens[i])), ref.slots[i]);
    }
}

} // namespace
