/*
 * Tests src/edit/concat.cpp: qorsConcat_8u/16u, qorsConcat_8u/16u_D2L,
 * qorsConcatC_8u/16u_D2L.
 */
#include "edit/edit_test_util.h"
#include "support/guard.h"

#include <random>

using namespace edittest;

namespace {

// Each typed test runs once for 8-bit and once for 16-bit units, calls the joining functions
// through Api<T> and compares the result with a literal or with what the qorref functions build
// from the same strings. Canvas destinations show by their canaries a write outside the expected
// units, while guarded regions put the result at or within 15 bytes of a guard page. Bad arguments
// are checked for the status and for what was written before the call gave up. The odd address
// test calls the 16-bit functions directly. All random input comes from fixed seeds, so a failing
// round repeats.
template <typename T>
class ConcatTest : public ::testing::Test {};
TYPED_TEST_SUITE(ConcatTest, Widths);

// ---- two strings ------------------------------------------------------

struct TwoCase {
    // Zero-terminated text that must not be null, since u<T> turns it into a std::string. The
    // lengths passed to the call come from the converted strings, not from the table.
    const char* a;
    const char* b;
};

TYPED_TEST(ConcatTest, TwoStrings_Table_JoinsAndWritesNothingElse)
{
    using T = TypeParam;
    // The long pair has 16 and 17 units, so the join falls at byte 16 for 8-bit and byte 32 for
    // 16-bit units, and the result ends one unit past the next such boundary.
    const TwoCase cases[] = {
        {"ab", "cd"}, {"", ""}, {"", "x"}, {"xyz", ""}, {"a", "b"},
        {"0123456789abcdef", "0123456789abcdefg"}, {" ", "\t\n"},
    };
    for (const auto& c : cases) {
        const auto a = u<T>(c.a), b = u<T>(c.b);
        // Sized exactly, so the unit right after the result is already a canary. For "ab" and "cd"
        // the buffer has 16 + 4 + 16 units and only units 16 to 19 may change.
        Canvas<T> dst(a.size() + b.size());
        ASSERT_EQ(Api<T>::concat(a.data(), Qor32s(a.size()), b.data(), Qor32s(b.size()), dst.data()), qorStsOk);
        EXPECT_EQ(dst.head(a.size() + b.size()), qorref::concat<T>({a, b})) << c.a << "+" << c.b;
        EXPECT_TRUE(dst.untouchedExceptHead(a.size() + b.size())) << c.a << "+" << c.b;
    }
}

TYPED_TEST(ConcatTest, TwoStrings_EmptyBoth_LeavesDestinationUntouched)
{
    using T = TypeParam;
    // Zero lengths still need non-null pointers, because a null source is refused whatever its
    // length. The address of one unit serves for both sources.
    const T one = 1;
    Canvas<T> dst(0);
    EXPECT_EQ(Api<T>::concat(&one, 0, &one, 0, dst.data()), qorStsOk);
    EXPECT_TRUE(dst.untouched());
}

TYPED_TEST(ConcatTest, TwoStrings_BadArguments_StatusInCheckOrderAndNothingWritten)
{
    using T = TypeParam;
    const auto a = u<T>("abc");
    Canvas<T> dst(8);
    T* d = dst.data();
    const T* s = a.data();
    // Rows with two faults fix which check wins. The last row gives two lengths of INT32_MIN,
    // whose 32-bit sum wraps to 0, so a check made on the sum alone would let it pass.
    struct Bad {
        const T* s1; Qor32s l1; const T* s2; Qor32s l2; T* dst; QorStatus want;
    } cases[] = {
        {nullptr, 3, s, 3, d, qorStsNullPtr},
        {s, 3, nullptr, 3, d, qorStsNullPtr},
        {s, 3, s, 3, nullptr, qorStsNullPtr},
        {nullptr, -1, s, 3, d, qorStsNullPtr},   // a null pointer outranks a bad length
        {s, -1, nullptr, -1, d, qorStsNullPtr},
        {s, 0, s, 0, nullptr, qorStsNullPtr},     // also with zero lengths
        {s, -1, s, 3, d, qorStsLength},
        {s, 3, s, -1, d, qorStsLength},
        {s, INT32_MIN, s, INT32_MIN, d, qorStsLength},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Api<T>::concat(c.s1, c.l1, c.s2, c.l2, c.dst), c.want);
        // The canvas is shared by all rows and not reset, so a write made by one row also fails
        // the rows after it.
        EXPECT_TRUE(dst.untouched());
    }
}

// Sources and destination against guard pages, every split of lengths up
// to 40 and a few long ones, the destination at every offset.
TYPED_TEST(ConcatTest, TwoStrings_GuardedSweep_MatchesReference)
{
    using T = TypeParam;
    std::mt19937 rng(11);
    // Sizes are in bytes. A source takes at most 1000 16-bit units, 2000 bytes, and the
    // destination at most 4000 bytes plus an offset of 15.
    qortest::GuardedRegion ra(2048), rb(2048), rd(4096 + 64);
    // Most lengths sit just below, on and just above a power of two, where a block copy changes
    // from whole blocks to a remainder. The 20 lengths make 400 pairs, and 16 offsets make 6400
    // calls for each width.
    const size_t lens[] = {0, 1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 300, 1000};
    for (size_t la : lens) {
        for (size_t lb : lens) {
            const auto a = randomUnits<T>(rng, la), b = randomUnits<T>(rng, lb);
            // The first source ends where its region ends, so reading past its last unit faults.
            // The second starts where its region starts, so reading before its first unit faults.
            T* pa = ra.endAtAs<T>(la);
            T* pb = rb.startAtAs<T>();
            putUnits(pa, a);
            putUnits(pb, b);
            // The offset counts bytes, not units, so for 16-bit units every odd value gives a
            // destination at an odd address.
            for (size_t off = 0; off < 16; ++off) {
                // The destination ends off bytes below its guard page.
                rd.fill(0x5C);
                // The refill just above is needed because neighbouring offsets overlap: a 4-byte
                // result at offset 0 covers the last 4 bytes, and at offset 1 the final byte would
                // still hold the old result instead of 0x5C.
                T* pd = rd.endAtAs<T>(la + lb, off);
                ASSERT_EQ(Api<T>::concat(pa, Qor32s(la), pb, Qor32s(lb), pd), qorStsOk);
                ASSERT_EQ(getUnits<T>(pd, la + lb), qorref::concat<T>({a, b})) << la << " " << lb << " " << off;
                // The surroundings are measured in bytes, since the gap above the result can be an
                // odd number. With 3 units of 16 bits and offset 3, the result takes 6 bytes and
                // the 3 bytes after it must still be 0x5C.
                const Qor8u* below = reinterpret_cast<const Qor8u*>(pd);
                ASSERT_TRUE(qortest::allBytesAre(rd.startAt(), size_t(below - rd.startAt()), 0x5C));
                ASSERT_TRUE(qortest::allBytesAre(below + (la + lb) * sizeof(T), off, 0x5C));
            }
        }
    }
}

// ---- lists ------------------------------------------------------------

template <typename T>
struct List {
    // Owns the units that ptrs points into. A copied List would keep pointers into the strings of
    // the one it was copied from, so pass it by reference.
    std::vector<Units<T>> strings;
    std::vector<const T*> ptrs;
    std::vector<Qor32s> lens;
    explicit List(const std::vector<Units<T>>& s) : strings(s)
    {
        // Walks the member and not the parameter, because the argument is often a temporary and
        // pointers into it would dangle once the constructor returns.
        for (const auto& x : strings) {
            ptrs.push_back(x.data());
            lens.push_back(Qor32s(x.size()));
        }
    }
    // Empty strings still get a valid pointer.
    const T* const* p()
    {
        // Copying an empty vector does not keep its reserved capacity, so data() of the copy can
        // be null even though u<T> reserved room. A null entry would be refused, so such entries
        // point here; with length 0 the value does not matter.
        static const T dummy = 0;
        for (size_t i = 0; i < ptrs.size(); ++i) {
            if (ptrs[i] == nullptr && strings[i].empty()) ptrs[i] = &dummy;
        }
        return ptrs.data();
    }
};

template <typename T>
std::vector<Units<T>> texts(std::initializer_list<const char*> t)
{
    std::vector<Units<T>> v;
    for (const char* s : t) v.push_back(u<T>(s));
    return v;
}

TYPED_TEST(ConcatTest, List_Table_PlainAndDelimited)
{
    using T = TypeParam;
    const T comma = unitOf<T>(',');
    // Empty entries still count for delimiters: three empty strings join to nothing in the plain
    // form and to two commas in the delimited one. In the last row the delimiter is also data, so
    // 3 commas from entries and 2 between them give 5.
    const std::vector<std::vector<Units<T>>> cases = {
        texts<T>({"a", "", "b"}),
        texts<T>({"ab"}),
        texts<T>({""}),
        texts<T>({"", "", ""}),
        texts<T>({"one", "two", "three", "four"}),
        texts<T>({",", ",,", ""}),
    };
    for (const auto& strings : cases) {
        List<T> l(strings);
        const auto plain = qorref::concat<T>(strings);
        const auto delimited = qorref::concatDelim<T>(strings, comma);
        Canvas<T> d1(plain.size()), d2(delimited.size());
        ASSERT_EQ(Api<T>::concatList(l.p(), l.lens.data(), Qor32s(strings.size()), d1.data()), qorStsOk);
        ASSERT_EQ(Api<T>::concatDelimList(l.p(), l.lens.data(), Qor32s(strings.size()), comma, d2.data()), qorStsOk);
        EXPECT_EQ(d1.head(plain.size()), plain);
        EXPECT_EQ(d2.head(delimited.size()), delimited);
        EXPECT_TRUE(d1.untouchedExceptHead(plain.size()));
        EXPECT_TRUE(d2.untouchedExceptHead(delimited.size()));
    }
}

TYPED_TEST(ConcatTest, ListDelimited_Examples)
{
    using T = TypeParam;
    List<T> l(texts<T>({"a", "", "b"}));
    Canvas<T> d(4);
    ASSERT_EQ(Api<T>::concatDelimList(l.p(), l.lens.data(), 3, unitOf<T>(','), d.data()), qorStsOk);
    // Written out as a literal, so this expectation does not depend on the reference code. The
    // empty middle entry leaves two delimiters side by side.
    EXPECT_EQ(d.head(4), u<T>("a,,b"));
    EXPECT_TRUE(d.untouchedExceptHead(4));

    List<T> one(texts<T>({"ab"}));
    // Room for just the two units: a delimiter written after a single entry would land on a
    // canary.
    Canvas<T> d1(2);
    ASSERT_EQ(Api<T>::concatDelimList(one.p(), one.lens.data(), 1, unitOf<T>(','), d1.data()), qorStsOk);
    EXPECT_EQ(d1.head(2), u<T>("ab"));
    EXPECT_TRUE(d1.untouchedExceptHead(2));
}

TYPED_TEST(ConcatTest, List_BadArguments_BeforeAnyEntry_NothingWritten)
{
    using T = TypeParam;
    List<T> l(texts<T>({"a", "b"}));
    const T* const* p = l.p();
    const Qor32s* n = l.lens.data();
    Canvas<T> d(8);
    // Both list functions must give the same status for each row. A count of zero is an error
    // here, unlike a zero length of one string.
    struct Bad {
        const T* const* list; const Qor32s* lens; Qor32s num; T* dst; QorStatus want;
    } cases[] = {
        {nullptr, n, 2, d.data(), qorStsNullPtr},
        {p, nullptr, 2, d.data(), qorStsNullPtr},
        {p, n, 2, nullptr, qorStsNullPtr},
        {nullptr, n, 0, d.data(), qorStsNullPtr},  // pointers come before the count
        {p, n, 0, d.data(), qorStsSize},           // valid arrays, empty list
        {p, n, -1, d.data(), qorStsSize},
        {p, n, INT32_MIN, d.data(), qorStsSize},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Api<T>::concatList(c.list, c.lens, c.num, c.dst), c.want);
        EXPECT_EQ(Api<T>::concatDelimList(c.list, c.lens, c.num, unitOf<T>(','), c.dst), c.want);
        EXPECT_TRUE(d.untouched());
    }
}

// Entry `bad` fails: the entries before it (and the delimiters between
// them) are written, nothing of the bad entry nor its delimiter.
TYPED_TEST(ConcatTest, List_BadEntry_EarlierEntriesWritten)
{
    using T = TypeParam;
    const T comma = unitOf<T>(',');
    const auto strings = texts<T>({"ab", "", "cde", "f", "gh"});
    for (size_t bad = 0; bad < strings.size(); ++bad) {
        for (int kind = 0; kind < 2; ++kind) {
            List<T> l(strings);
            const T* const* p = l.p();
            // The pointers are copied after p() has replaced the null ones of empty entries, so
            // the null set below is the only one in the list.
            std::vector<const T*> ptrs(p, p + strings.size());
            std::vector<Qor32s> lens = l.lens;
            // One fault at a time: a null pointer keeps its valid length, and a negative length
            // keeps its valid pointer, so the status tells which check fired.
            if (kind == 0) ptrs[bad] = nullptr;
            else lens[bad] = -1;
            const QorStatus want = kind == 0 ? qorStsNullPtr : qorStsLength;
            // With bad = 2 the earlier entries are "ab" and "", so the plain form must have
            // written "ab" and the delimited form "ab,". The delimiter ahead of entry 2 must not
            // appear, so it may be written only once that entry has been checked. With bad = 0
            // nothing may be written.
            const std::vector<Units<T>> before(strings.begin(), strings.begin() + bad);
            const auto plain = qorref::concat<T>(before);
            const auto delimited = qorref::concatDelim<T>(before, comma);

            Canvas<T> d1(32), d2(32);
            EXPECT_EQ(Api<T>::concatList(ptrs.data(), lens.data(), Qor32s(strings.size()), d1.data()), want);
            EXPECT_EQ(d1.head(plain.size()), plain) << bad;
            EXPECT_TRUE(d1.untouchedExceptHead(plain.size())) << bad;
            EXPECT_EQ(Api<T>::concatDelimList(ptrs.data(), lens.data(), Qor32s(strings.size()), comma, d2.data()), want);
            EXPECT_EQ(d2.head(delimited.size()), delimited) << bad;
            EXPECT_TRUE(d2.untouchedExceptHead(delimited.size())) << bad;
        }
    }
}

TYPED_TEST(ConcatTest, List_Example_ThirdEntryNull_TwoEntriesAndOneDelimiterWritten)
{
    using T = TypeParam;
    const auto a = u<T>("xy"), b = u<T>("z");
    const T* ptrs[] = {a.data(), b.data(), nullptr, a.data()};
    // The third length is valid, which leaves the null pointer as the only fault. The fourth entry
    // is good but must not be reached.
    const Qor32s lens[] = {2, 1, 1, 2};
    Canvas<T> d(16);
    EXPECT_EQ(Api<T>::concatDelimList(ptrs, lens, 4, unitOf<T>(';'), d.data()), qorStsNullPtr);
    EXPECT_EQ(d.head(4), u<T>("xy;z"));
    EXPECT_TRUE(d.untouchedExceptHead(4));
}

// Random lists of 1 to 100 entries of 0 to 40 units, the destination
// exactly sized and ending at a guard page.
TYPED_TEST(ConcatTest, List_Random_MatchesReferenceAgainstGuardPage)
{
    using T = TypeParam;
    std::mt19937 rng(5);
    // 100 entries of at most 40 units and 99 delimiters make 4099 units, which fits in 100 * 41.
    // The extra 64 bytes cover the slack.
    qortest::GuardedRegion rd(100 * 41 * sizeof(T) + 64);
    for (int round = 0; round < 300; ++round) {
        // Starts at 1 because an empty list is refused with qorStsSize.
        const size_t count = 1 + rng() % 100;
        std::vector<Units<T>> strings;
        for (size_t i = 0; i < count; ++i) strings.push_back(randomUnits<T>(rng, rng() % 41));
        List<T> l(strings);
        // Can be any value of the unit, including ones that occur inside the entries.
        const T delim = static_cast<T>(rng());
        for (int form = 0; form < 2; ++form) {
            const auto want = form == 0 ? qorref::concat<T>(strings) : qorref::concatDelim<T>(strings, delim);
            // In bytes, so 16-bit results also end, and start, at odd addresses. With a slack of 0
            // the first byte past the result is on the guard page.
            const size_t slack = rng() % 16;
            T* pd = rd.endAtAs<T>(want.size(), slack);
            const QorStatus st = form == 0
                ? Api<T>::concatList(l.p(), l.lens.data(), Qor32s(count), pd)
                : Api<T>::concatDelimList(l.p(), l.lens.data(), Qor32s(count), delim, pd);
            ASSERT_EQ(st, qorStsOk);
            ASSERT_EQ(getUnits<T>(pd, want.size()), want) << round << " " << form;
        }
    }
}

TYPED_TEST(ConcatTest, List_LongEntries_MatchesReference)
{
    using T = TypeParam;
    std::mt19937 rng(7);
    std::vector<Units<T>> strings;
    // The two largest lengths do not fit in 16 bits. Together with 4 delimiters the result has
    // 205174 units.
    for (size_t n : {4096u, 1u, 70000u, 0u, 131073u}) strings.push_back(randomUnits<T>(rng, n));
    List<T> l(strings);
    const auto want = qorref::concatDelim<T>(strings, 9);
    Canvas<T> d(want.size());
    ASSERT_EQ(Api<T>::concatDelimList(l.p(), l.lens.data(), Qor32s(strings.size()), 9, d.data()), qorStsOk);
    EXPECT_EQ(d.head(want.size()), want);
    EXPECT_TRUE(d.untouchedExceptHead(want.size()));
}

// 16-bit strings and destinations at odd addresses.
TEST(ConcatOddAddress, Concat16_OddSourcesAndDestination_MatchesReference)
{
    std::mt19937 rng(3);
    // Layout in bytes: pa starts at 1, pb 3 bytes after the end of pa, pd at 2001. The sources end
    // by 1206, and the longest result, 2 * 300 + 301 + 2 = 903 units, ends at 3807, so nothing
    // overlaps.
    std::vector<Qor8u> buf(4096 + 64);
    for (size_t la : {0u, 1u, 7u, 8u, 9u, 33u, 300u}) {
        for (size_t lb : {0u, 1u, 8u, 17u, 301u}) {
            const auto a = randomUnits<Qor16u>(rng, la), b = randomUnits<Qor16u>(rng, lb);
            Qor8u* base = buf.data();
            auto* pa = reinterpret_cast<Qor16u*>(base + 1);
            auto* pb = reinterpret_cast<Qor16u*>(base + 1 + 2 * la + 3);
            auto* pd = reinterpret_cast<Qor16u*>(base + 2001);
            putUnits(pa, a);
            putUnits(pb, b);
            ASSERT_EQ(qorsConcat_16u(pa, Qor32s(la), pb, Qor32s(lb), pd), qorStsOk);
            ASSERT_EQ(getUnits<Qor16u>(pd, la + lb), qorref::concat<Qor16u>({a, b}));
            // The first string is listed twice, which is fine because sources are only read. The
            // delimiter 0x1234 has two different bytes, so a swapped or repeated byte would show.
            const Qor16u* ptrs[] = {pa, pb, pa};
            const Qor32s lens[] = {Qor32s(la), Qor32s(lb), Qor32s(la)};
            ASSERT_EQ(qorsConcatC_16u_D2L(ptrs, lens, 3, 0x1234, pd), qorStsOk);
            ASSERT_EQ(getUnits<Qor16u>(pd, 2 * la + lb + 2), qorref::concatDelim<Qor16u>({a, b, a}, 0x1234));
        }
    }
}

} // namespace
