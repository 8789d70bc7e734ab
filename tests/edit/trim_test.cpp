/*
 * Tests src/edit/trim.cpp: qorsTrimC_8u/16u, qorsTrimC_8u/16u_I,
 * qorsTrimCAny_8u/16u, qorsTrimStartCAny_8u/16u, qorsTrimEndCAny_8u/16u
 * (the entry points: results, checks, what is written).
 */
#include "edit/edit_test_util.h"
#include "support/guard.h"

#include <algorithm>
#include <random>

using namespace edittest;
using qorref::TrimEnds;

namespace {

// Checks the trim entry points for both unit widths against hand-written tables and against the
// reference model qorref::trim. Set-based trims mostly go through checkSetTrim, which picks the
// function with setFunction, runs it into a Canvas and compares status, length, contents and the
// units that must stay unwritten. Other tests cover argument checks, in-place trimming, large
// sets, buffers next to guard pages and odd addresses. Random inputs use fixed seeds, so a failing
// round can be repeated.
template <typename T>
class TrimTest : public ::testing::Test {};
TYPED_TEST_SUITE(TrimTest, Widths);

// The three set-based entry points share this signature, which lets one test body loop over the
// trim modes. The calling convention is part of the type and must match the exported functions.
template <typename T>
using SetFn = QorStatus(QOR_STDCALL*)(const T*, Qor32s, const T*, Qor32s, T*, Qor32s*);

// Maps a trim mode to its entry point for width T; a mode that is neither Both nor Start falls
// through to the end-only form.
template <typename T>
SetFn<T> setFunction(TrimEnds ends)
{
    if (ends == TrimEnds::Both) return Api<T>::trimCAny;
    if (ends == TrimEnds::Start) return Api<T>::trimStartCAny;
    return Api<T>::trimEndCAny;
}

// The order matters: SetForms_Table indexes this array in step with its expected both, start and
// end strings.
constexpr TrimEnds kAllEnds[] = {TrimEnds::Both, TrimEnds::Start, TrimEnds::End};

// Runs one set form into a canvas and checks result, length and canaries.
template <typename T>
void checkSetTrim(const Units<T>& src, const Units<T>& set, TrimEnds ends)
{
    // The canvas has room for the whole source, the longest possible result. The ASSERT macros
    // here leave only this helper, so a caller's loop goes on to its next case after a failure.
    Canvas<T> d(src.size());
    // A length of -5 can never be a valid result, so a call that returns success without storing
    // the length is caught.
    Qor32s len = -5;
    ASSERT_EQ(setFunction<T>(ends)(src.data(), Qor32s(src.size()), set.data(), Qor32s(set.size()), d.data(), &len), qorStsOk);
    const auto span = qorref::trim<T>(src, set, ends);
    ASSERT_EQ(len, Qor32s(span.len));
    ASSERT_EQ(d.head(span.len), Units<T>(src.begin() + span.start, src.begin() + span.start + span.len));
    // Units past the trimmed result must stay unwritten even though the destination has room for
    // them.
    ASSERT_TRUE(d.untouchedExceptHead(span.len));
}

// One source and set with the expected result for each trim mode, written as narrow strings that
// u<T> turns into units of the tested width.
struct TrimCase {
    const char* src;
    const char* set;
    const char* both;
    const char* start;
    const char* end;
};

TYPED_TEST(TrimTest, SetForms_Table)
{
    using T = TypeParam;
    const TrimCase cases[] = {
        {"  a b  ", " ", "a b", "a b  ", "  a b"},
        {"  a b  ", "  ", "a b", "a b  ", "  a b"},    // repeats do not matter
        {"\t a\n", " \t\n", "a", "a\n", "\t a"},
        {"\t a\n", "\n\t ", "a", "a\n", "\t a"},       // nor does order
        {"xxxx", "x", "", "", ""},                     // all trimmed
        {"", "x", "", "", ""},
        {"abc", "", "abc", "abc", "abc"},              // an empty set trims nothing
        {"abc", "xyz", "abc", "abc", "abc"},
        {"a", "a", "", "", ""},
        {"ab", "a", "b", "b", "ab"},
        {"ba", "a", "b", "ba", "b"},
        {"--==hello world==--", "=-", "hello world", "hello world==--", "--==hello world"},
        {"0123456789abcdefghij9876543210", "0123456789", "abcdefghij", "abcdefghij9876543210", "0123456789abcdefghij"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " / " + c.set);
        const auto src = u<T>(c.src), set = u<T>(c.set);
        // Must be in the same order as kAllEnds, since both are indexed by e.
        const char* want[] = {c.both, c.start, c.end};
        for (int e = 0; e < 3; ++e) {
            checkSetTrim<T>(src, set, kAllEnds[e]);
            // Holds the reference model itself to the hand-written answer by length: for "  a b  "
            // and a space the three modes must give 3, 5 and 5.
            EXPECT_EQ(qorref::trim<T>(src, set, kAllEnds[e]).len, std::string(want[e]).size());
        }
    }
}

TYPED_TEST(TrimTest, TrimC_Table_OutOfPlaceAndInPlace)
{
    using T = TypeParam;
    // Besides short inputs, the rows include long runs to trim on both sides of a single unit, and
    // a long inner run that must survive because units that are not trimmed enclose it.
    const struct {
        const char* src;
        char c;
        const char* want;
    } cases[] = {
        {"  a b  ", ' ', "a b"}, {"--ab--", '-', "ab"}, {"----", '-', ""}, {"", '-', ""},
        {"ab", '-', "ab"}, {"-a", '-', "a"}, {"a-", '-', "a"},
        {"--------------------x--------------------", '-', "x"},
        {"x---------------------------------------y", '-', "x---------------------------------------y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        const auto src = u<T>(c.src), want = u<T>(c.want);
        Canvas<T> d(src.size());
        Qor32s len = -5;
        ASSERT_EQ(Api<T>::trimC(src.data(), Qor32s(src.size()), unitOf<T>(c.c), d.data(), &len), qorStsOk);
        EXPECT_EQ(len, Qor32s(want.size()));
        EXPECT_EQ(d.head(want.size()), want);
        EXPECT_TRUE(d.untouchedExceptHead(want.size()));

        Canvas<T> b(src.size());
        putUnits(b.data(), src);
        // The length is both input and output here: it carries the source size in and the trimmed
        // size out.
        Qor32s blen = Qor32s(src.size());
        ASSERT_EQ(Api<T>::trimCInPlace(b.data(), &blen, unitOf<T>(c.c)), qorStsOk);
        EXPECT_EQ(blen, Qor32s(want.size()));
        EXPECT_EQ(b.head(want.size()), want);
        // The guarantee covers only units beyond the original source. Those between the new end
        // and the old one are left out here; TrimCInPlace_Example_UnitsAfterTheEndKept pins them
        // down.
        EXPECT_TRUE(b.untouchedExceptHead(src.size()));
    }
}

TYPED_TEST(TrimTest, TrimCInPlace_Example_UnitsAfterTheEndKept)
{
    using T = TypeParam;
    auto buf = u<T>("--ab--");
    Qor32s len = 6;
    ASSERT_EQ(Api<T>::trimCInPlace(buf.data(), &len, unitOf<T>('-')), qorStsOk);
    EXPECT_EQ(len, 2);
    // The result "ab" moves to the front over the two leading dashes, while units 2 to 5 keep
    // their former "ab--", which gives "abab--".
    EXPECT_EQ(buf, u<T>("abab--"));
}

// When every unit is a member, the call still succeeds and stores length 0, and the destination
// must not be used as scratch space.
TYPED_TEST(TrimTest, AllTrimmed_LengthZeroAndDestinationUntouched)
{
    using T = TypeParam;
    const auto src = u<T>("   \t  \t ");
    const auto set = u<T>("\t ");
    for (TrimEnds e : kAllEnds) checkSetTrim<T>(src, set, e);
    Canvas<T> d(src.size());
    Qor32s len = -5;
    const auto spaces = u<T>("        ");
    ASSERT_EQ(Api<T>::trimC(spaces.data(), 8, unitOf<T>(' '), d.data(), &len), qorStsOk);
    EXPECT_EQ(len, 0);
    EXPECT_TRUE(d.untouched());
}

// Null pointers are reported before bad lengths, so the row with null source, null set and both
// lengths -1 expects qorStsNullPtr. The canvas is shared by all rows and modes, so a stray write
// also shows up in later checks.
TYPED_TEST(TrimTest, SetForms_BadArguments_CheckOrder_NothingWritten)
{
    using T = TypeParam;
    const auto src = u<T>(" a "), set = u<T>(" ");
    Canvas<T> d(4);
    const T* s = src.data();
    const T* t = set.data();
    T* q = d.data();
    struct Bad {
        // nullLen stands in for the length pointer, because the variable it would point to is
        // created afresh for each call in the loop below.
        const T* src; Qor32s srcLen; const T* set; Qor32s setLen; T* dst; bool nullLen; QorStatus want;
    } cases[] = {
        {nullptr, 3, t, 1, q, false, qorStsNullPtr},
        {s, 3, t, 1, nullptr, false, qorStsNullPtr},
        {s, 3, nullptr, 1, q, false, qorStsNullPtr},
        {s, 3, nullptr, 0, q, false, qorStsNullPtr},  // a null set, even an empty one
        {s, 3, t, 1, q, true, qorStsNullPtr},
        {nullptr, -1, nullptr, -1, q, false, qorStsNullPtr},
        {s, -1, t, 1, q, false, qorStsLength},
        {s, 3, t, -1, q, false, qorStsLength},
        {s, INT32_MIN, t, INT32_MIN, q, false, qorStsLength},
    };
    for (TrimEnds e : kAllEnds) {
        for (const auto& c : cases) {
            // A recognisable start value shows that a rejected call leaves the caller's length
            // alone.
            Qor32s len = 1234;
            EXPECT_EQ(setFunction<T>(e)(c.src, c.srcLen, c.set, c.setLen, c.dst, c.nullLen ? nullptr : &len), c.want);
            EXPECT_EQ(len, 1234);
            EXPECT_TRUE(d.untouched());
        }
    }
}

TYPED_TEST(TrimTest, TrimC_BadArguments_CheckOrder_NothingWritten)
{
    using T = TypeParam;
    const auto src = u<T>(" a ");
    Canvas<T> d(4);
    Qor32s len = 1234;
    EXPECT_EQ(Api<T>::trimC(nullptr, 3, ' ', d.data(), &len), qorStsNullPtr);
    EXPECT_EQ(Api<T>::trimC(src.data(), 3, ' ', nullptr, &len), qorStsNullPtr);
    EXPECT_EQ(Api<T>::trimC(src.data(), 3, ' ', d.data(), nullptr), qorStsNullPtr);
    EXPECT_EQ(Api<T>::trimC(nullptr, -1, ' ', d.data(), &len), qorStsNullPtr);
    EXPECT_EQ(Api<T>::trimC(src.data(), -1, ' ', d.data(), &len), qorStsLength);
    EXPECT_EQ(len, 1234);
    EXPECT_TRUE(d.untouched());

    Canvas<T> b(4);
    putUnits(b.data(), src);
    // The length is already invalid for the null-buffer call below, so that call also proves that
    // the null check comes first.
    Qor32s blen = -1;
    EXPECT_EQ(Api<T>::trimCInPlace(nullptr, &blen, ' '), qorStsNullPtr);
    EXPECT_EQ(Api<T>::trimCInPlace(b.data(), nullptr, ' '), qorStsNullPtr);
    EXPECT_EQ(Api<T>::trimCInPlace(b.data(), &blen, ' '), qorStsLength);
    EXPECT_EQ(blen, -1);
    // A rejected in-place call must leave the three source units as they were, not just the units
    // after them.
    EXPECT_EQ(b.head(3), src);
    EXPECT_TRUE(b.untouchedExceptHead(3));
}

TYPED_TEST(TrimTest, EmptySet_CopiesWholeSource)
{
    using T = TypeParam;
    std::mt19937 rng(3);
    // An empty set still needs a non-null pointer, since a null set is rejected even with length
    // 0; this unit provides the address and is not a member.
    const T dummy = 0;
    // The sizes cover empty and single-unit input, both neighbours of 16, and a longer run.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 300u}) {
        const auto src = randomUnits<T>(rng, n);
        for (TrimEnds e : kAllEnds) {
            Canvas<T> d(n);
            Qor32s len = -5;
            ASSERT_EQ(setFunction<T>(e)(src.data(), Qor32s(n), &dummy, 0, d.data(), &len), qorStsOk);
            EXPECT_EQ(len, Qor32s(n));
            EXPECT_EQ(d.head(n), src);
            EXPECT_TRUE(d.untouchedExceptHead(n));
        }
    }
}

// A large set trims exactly like a small set with the same members: 140
// bytes or 200 16-bit units made of a few members repeated, and a set with
// the same members listed once.
TYPED_TEST(TrimTest, LargeSet_SameAsSmallSetWithSameMembers)
{
    using T = TypeParam;
    std::mt19937 rng(12);
    const Units<T> members = {unitOf<T>(' '), unitOf<T>('\t'), unitOf<T>('-'), static_cast<T>(0xA0)};
    const size_t bigLen = sizeof(T) == 1 ? 140 : 200;
    Units<T> big;
    for (size_t i = 0; i < bigLen; ++i) big.push_back(members[rng() % members.size()]);
    for (const T m : members) big[rng() % bigLen] = m;  // every member present
    // Four members and two non-members, so about two thirds of the random units can be trimmed and
    // runs at the ends are common.
    const Units<T> alphabet = {members[0], members[1], members[2], members[3], unitOf<T>('a'), unitOf<T>('b')};
    for (int round = 0; round < 300; ++round) {
        const auto src = randomUnits<T>(rng, rng() % 120, alphabet);
        for (TrimEnds e : kAllEnds) {
            Canvas<T> d1(src.size()), d2(src.size());
            // The start values differ, so two calls that both failed to store a length could not
            // compare equal.
            Qor32s l1 = -1, l2 = -2;
            ASSERT_EQ(setFunction<T>(e)(src.data(), Qor32s(src.size()), big.data(), Qor32s(big.size()), d1.data(), &l1), qorStsOk);
            ASSERT_EQ(setFunction<T>(e)(src.data(), Qor32s(src.size()), members.data(), Qor32s(members.size()), d2.data(), &l2), qorStsOk);
            ASSERT_EQ(l1, l2);
            ASSERT_EQ(d1.head(size_t(l1)), d2.head(size_t(l2)));
            checkSetTrim<T>(src, big, e);
        }
    }
}

// Every set size 1 to 300 with random members, random strings over members
// and non-members, through the exported functions; the set flush against a
// guard page, the source flush against another, 16-bit at odd addresses.
TYPED_TEST(TrimTest, EverySetSize_RandomStrings_MatchesReference)
{
    using T = TypeParam;
    std::mt19937 rng(77);
    // The extra 16 bytes leave room for a slack of up to 15 bytes in front of the guard page, on
    // top of the largest set (300 units) or source (299 units).
    qortest::GuardedRegion rset(300 * sizeof(T) + 16), rsrc(400 * sizeof(T) + 16);
    for (size_t k = 1; k <= 300; ++k) {
        auto set = randomUnits<T>(rng, k);
        if (sizeof(T) == 2 && k % 3 == 0) {
            // Clearing the high byte gives every member the same one, so a 16-bit membership test
            // that mixes up the bytes of different units is more likely to be exposed.
            for (auto& x : set) x = static_cast<T>(x & 0x00FF);  // members that share bytes
        }
        for (int round = 0; round < 12; ++round) {
            // Holds up to eight members plus three random units, which are usually outside the set
            // but may happen to be in it.
            Units<T> alphabet(set.begin(), set.begin() + std::min<size_t>(k, 8));
            for (int j = 0; j < 3; ++j) alphabet.push_back(static_cast<T>(rng()));
            const size_t n = rng() % 300;
            // Drawn from the set alone, this source would trim away completely; the units planted
            // next give many rounds something to stop at.
            Units<T> src = randomUnits<T>(rng, n, set);
            // Up to two units from the wider alphabet, anywhere.
            for (int j = 0; j < 2 && n > 0; ++j) src[rng() % n] = alphabet[rng() % alphabet.size()];
            // About half the rounds force a slack of zero, so the set often ends right at the
            // guard page, where reading past its last unit faults.
            const size_t setSlack = rng() % 2 == 0 ? 0 : rng() % 16;
            const size_t srcSlack = rng() % 16;
            T* ps = rset.endAtAs<T>(k, setSlack);
            putUnits(ps, set);
            T* pt = rsrc.endAtAs<T>(n, srcSlack);
            putUnits(pt, src);
            for (TrimEnds e : kAllEnds) {
                Canvas<T> d(n);
                Qor32s len = -5;
                ASSERT_EQ(setFunction<T>(e)(pt, Qor32s(n), ps, Qor32s(k), d.data(), &len), qorStsOk);
                const auto span = qorref::trim<T>(src, set, e);
                ASSERT_EQ(len, Qor32s(span.len)) << k << " " << n;
                ASSERT_EQ(d.head(span.len), Units<T>(src.begin() + span.start, src.begin() + span.start + span.len));
                ASSERT_TRUE(d.untouchedExceptHead(span.len));
            }
        }
    }
}

// Odd addresses for the 16-bit forms: source, set and destination.
TEST(TrimOddAddress, Unit16_OddBuffers_MatchesReference)
{
    std::mt19937 rng(31);
    std::vector<Qor8u> buf(1 << 14);
    for (size_t k : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 16u, 17u, 50u, 51u, 135u, 136u, 200u}) {
        const auto set = randomUnits<Qor16u>(rng, k);
        for (int round = 0; round < 40; ++round) {
            const size_t n = rng() % 300;
            auto src = randomUnits<Qor16u>(rng, n, set);
            if (n > 0) src[rng() % n] = 0x7777;
            // The offsets 1, 1001 and 3001 keep all three buffers odd and apart: the set takes at
            // most 400 bytes, and the source and destination at most 598 each.
            auto* pset = reinterpret_cast<Qor16u*>(buf.data() + 1);
            auto* psrc = reinterpret_cast<Qor16u*>(buf.data() + 1001);
            auto* pdst = reinterpret_cast<Qor16u*>(buf.data() + 3001);
            putUnits(pset, set);
            putUnits(psrc, src);
            for (TrimEnds e : kAllEnds) {
                Qor32s len = -5;
                ASSERT_EQ(setFunction<Qor16u>(e)(psrc, Qor32s(n), pset, Qor32s(k), pdst, &len), qorStsOk);
                const auto span = qorref::trim<Qor16u>(src, set, e);
                ASSERT_EQ(len, Qor32s(span.len));
                // Results are read back through getUnits, as the pointer is not aligned for direct
                // 16-bit access.
                ASSERT_EQ(getUnits<Qor16u>(pdst, span.len), Units<Qor16u>(src.begin() + span.start, src.begin() + span.start + span.len));
            }
            const Qor16u c = set[0];
            Qor32s len = -5;
            ASSERT_EQ(qorsTrimC_16u(psrc, Qor32s(n), c, pdst, &len), qorStsOk);
            const Units<Qor16u> one = {c};
            const auto span = qorref::trim<Qor16u>(src, one, TrimEnds::Both);
            ASSERT_EQ(len, Qor32s(span.len));
            ASSERT_EQ(getUnits<Qor16u>(pdst, span.len), Units<Qor16u>(src.begin() + span.start, src.begin() + span.start + span.len));
            len = Qor32s(n);
            // Comes last in the round because it overwrites the source buffer. The expected units
            // come from the separate src vector, and the next round refills the buffer.
            ASSERT_EQ(qorsTrimC_16u_I(psrc, &len, c), qorStsOk);
            ASSERT_EQ(getUnits<Qor16u>(psrc, span.len), Units<Qor16u>(src.begin() + span.start, src.begin() + span.start + span.len));
        }
    }
}

} // namespace
