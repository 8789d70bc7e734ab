/*
 * Tests src/edit/insert_remove.cpp: qorsInsert_8u/16u, qorsInsert_8u/16u_I,
 * qorsRemove_8u/16u, qorsRemove_8u/16u_I.
 */
#include "edit/edit_test_util.h"
#include "support/guard.h"

#include <random>

using namespace edittest;

namespace {

// Insertion and removal are each tested out of place and in place, for both unit widths, against
// the results of qorref::insert and qorref::remove. One table per operation feeds both forms, so
// each row's status must hold for both. The in-place functions take the length through a pointer:
// the table tests expect it to become the result's length on success and to stay as it was on
// failure. The sweeps then place sources and destinations at guard pages with exactly the room
// needed, and the last test repeats the work on 16-bit strings at odd addresses.
template <typename T>
class InsertRemoveTest : public ::testing::Test {};
TYPED_TEST_SUITE(InsertRemoveTest, Widths);

// The position counts units and may be anything from 0 to the source length inclusive, the last
// meaning append. It is signed so that rows can pass a negative one.
struct InsertCase {
    const char* src;
    const char* ins;
    Qor32s at;
    QorStatus want;
};

const InsertCase kInsertCases[] = {
    {"abc", "XY", 0, qorStsOk},    // prepends
    {"abc", "XY", 3, qorStsOk},    // appends
    {"abc", "XY", 1, qorStsOk},
    {"abc", "", 1, qorStsOk},      // empty insert: the source unchanged
    {"", "XY", 0, qorStsOk},
    {"", "", 0, qorStsOk},
    {"abc", "XY", 4, qorStsLength},  // one past the end
    {"abc", "XY", -1, qorStsLength},
    {"abc", "XY", INT32_MAX, qorStsLength},
    {"", "XY", 1, qorStsLength},
};

TYPED_TEST(InsertRemoveTest, Insert_Table_OutOfPlace)
{
    using T = TypeParam;
    for (const auto& c : kInsertCases) {
        const auto src = u<T>(c.src), ins = u<T>(c.ins);
        // Holds the full result exactly, also in rows that must fail, where every unit of it has
        // to remain a canary.
        Canvas<T> d(src.size() + ins.size());
        ASSERT_EQ(Api<T>::insert(src.data(), Qor32s(src.size()), ins.data(), Qor32s(ins.size()), d.data(), c.at), c.want)
            << c.src << " " << c.ins << " " << c.at;
        // Failing rows stop here: there is no result to compare, and a position of -1 cast to
        // size_t would reach the reference as a huge index.
        if (c.want != qorStsOk) {
            EXPECT_TRUE(d.untouched());
            continue;
        }
        // Inserting "XY" into "abc" at 1 gives "aXYbc", which fills all 5 units of the canvas.
        const auto want = qorref::insert<T>(src, ins, size_t(c.at));
        EXPECT_EQ(d.head(want.size()), want);
        EXPECT_TRUE(d.untouchedExceptHead(want.size()));
    }
}

TYPED_TEST(InsertRemoveTest, Insert_Table_InPlace)
{
    using T = TypeParam;
    for (const auto& c : kInsertCases) {
        const auto src = u<T>(c.src), ins = u<T>(c.ins);
        // The buffer needs room for the grown string. For "abc" and "XY" the text takes units 0 to
        // 2, and units 3 and 4 hold canaries until the insertion.
        Canvas<T> buf(src.size() + ins.size());
        putUnits(buf.data(), src);
        Qor32s len = Qor32s(src.size());
        ASSERT_EQ(Api<T>::insertInPlace(ins.data(), Qor32s(ins.size()), buf.data(), &len, c.at), c.want)
            << c.src << " " << c.ins << " " << c.at;
        if (c.want != qorStsOk) {
            // A refused call leaves length, text and the free room behind the text as they were.
            EXPECT_EQ(len, Qor32s(src.size()));
            EXPECT_EQ(buf.head(src.size()), src);
            EXPECT_TRUE(buf.untouchedExceptHead(src.size()));
            continue;
        }
        const auto want = qorref::insert<T>(src, ins, size_t(c.at));
        EXPECT_EQ(len, Qor32s(want.size()));
        EXPECT_EQ(buf.head(want.size()), want);
        EXPECT_TRUE(buf.untouchedExceptHead(want.size()));
    }
}

TYPED_TEST(InsertRemoveTest, Insert_BadArguments_CheckOrder_NothingWritten)
{
    using T = TypeParam;
    const auto s = u<T>("abcd");
    Canvas<T> d(16);
    const T* p = s.data();
    T* q = d.data();
    // Null pointers win over any bad number, and are refused even when the matching length is 0.
    // The bad lengths and positions share one status, so their order among themselves cannot be
    // seen from here.
    struct Bad {
        const T* src; Qor32s srcLen; const T* ins; Qor32s insLen; T* dst; Qor32s at; QorStatus want;
    } cases[] = {
        {nullptr, 4, p, 2, q, 0, qorStsNullPtr},
        {p, 4, nullptr, 2, q, 0, qorStsNullPtr},
        {p, 4, p, 2, nullptr, 0, qorStsNullPtr},
        {nullptr, -1, p, -1, q, -1, qorStsNullPtr},
        {p, 0, nullptr, 0, q, 0, qorStsNullPtr},
        {p, -1, p, 2, q, 0, qorStsLength},
        {p, 4, p, -1, q, 0, qorStsLength},
        {p, 4, p, 2, q, 5, qorStsLength},
        {p, -1, p, 2, q, -1, qorStsLength},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Api<T>::insert(c.src, c.srcLen, c.ins, c.insLen, c.dst, c.at), c.want);
        EXPECT_TRUE(d.untouched());
    }
}

TYPED_TEST(InsertRemoveTest, InsertInPlace_BadArguments_CheckOrder_LengthKept)
{
    using T = TypeParam;
    const auto ins = u<T>("XY");
    Canvas<T> buf(16);
    // Flags stand in for pointers because the length variable is made anew for each row. In the
    // last two rows the sum is INT32_MAX + 1, one more than the length can hold.
    struct Bad {
        bool nullIns; bool nullBuf; bool nullLen; Qor32s insLen; Qor32s curLen; Qor32s at; QorStatus want;
    } cases[] = {
        {true, false, false, 2, 4, 0, qorStsNullPtr},
        {false, true, false, 2, 4, 0, qorStsNullPtr},
        {false, false, true, 2, 4, 0, qorStsNullPtr},
        {true, false, false, -1, -1, -1, qorStsNullPtr},
        {false, false, false, -1, 4, 0, qorStsLength},
        {false, false, false, 2, -1, 0, qorStsLength},  // negative current length
        {false, false, false, 2, 4, -1, qorStsLength},
        {false, false, false, 2, 4, 5, qorStsLength},
        {false, false, false, 0, -1, 0, qorStsLength},  // checked also for an empty insert
        {false, false, false, 0, 4, 5, qorStsLength},
        // The result could not be counted in a Qor32s: refused before any write.
        {false, false, false, 2, INT32_MAX - 1, 0, qorStsLength},
        {false, false, false, INT32_MAX, 1, 1, qorStsLength},
    };
    for (const auto& c : cases) {
        Qor32s len = c.curLen;
        // Some rows claim far more units than the 2 and 16 that the buffers have. They stay within
        // memory only because the call must refuse them before it reads or moves anything.
        EXPECT_EQ(Api<T>::insertInPlace(c.nullIns ? nullptr : ins.data(), c.insLen, c.nullBuf ? nullptr : buf.data(),
                                        c.nullLen ? nullptr : &len, c.at),
                  c.want);
        // The length is compared with the row's own value, so a refused call may not store a
        // partial or corrected one.
        EXPECT_EQ(len, c.curLen);
        EXPECT_TRUE(buf.untouched());
    }
}

TYPED_TEST(InsertRemoveTest, InsertInPlace_EmptyInsert_NothingChanged)
{
    using T = TypeParam;
    Canvas<T> buf(8);
    const auto s = u<T>("abc");
    putUnits(buf.data(), s);
    Qor32s len = 3;
    // A valid address for the empty insert, as null would be refused. With length 0 its content
    // must have no effect on the string.
    const T one = 1;
    ASSERT_EQ(Api<T>::insertInPlace(&one, 0, buf.data(), &len, 2), qorStsOk);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(buf.head(3), s);
    EXPECT_TRUE(buf.untouchedExceptHead(3));
}

struct RemoveCase {
    const char* src;
    // The marker is -2 and not -1 because -1 is itself passed to the functions as a bad length.
    // Both table tests replace the marker before the call.
    Qor32s srcLen;  // -2: the text's length
    Qor32s at;
    Qor32s len;
    QorStatus want;
};

// A run may end exactly at the string's end: 5 + 1 = 6 is accepted, 5 + 2 = 7 is not, and position
// 6 is valid with length 0. In 32 bits INT32_MAX + INT32_MAX wraps to -2 and 1 + INT32_MAX to
// INT32_MIN, both below 6, so the bound must be tested without that sum.
const RemoveCase kRemoveCases[] = {
    {"abcdef", -2, 1, 2, qorStsOk},
    {"abcdef", -2, 0, 6, qorStsOk},       // the whole string
    {"abcdef", -2, 6, 0, qorStsOk},
    {"abcdef", -2, 3, 0, qorStsOk},       // nothing removed
    {"abcdef", -2, 0, 1, qorStsOk},
    {"abcdef", -2, 5, 1, qorStsOk},
    {"", -2, 0, 0, qorStsOk},
    {"abcdef", -2, 5, 2, qorStsLength},   // startIndex + len = srcLen + 1
    {"abcdef", -2, 7, 0, qorStsLength},
    {"abcdef", -2, -1, 1, qorStsLength},
    {"abcdef", -2, 1, -1, qorStsLength},
    {"abcdef", -1, 0, 0, qorStsLength},   // a negative source length fails the bound
    {"abcdef", INT32_MIN, 0, 0, qorStsLength},
    // Large pairs whose 32-bit sum would wrap below srcLen.
    {"abcdef", -2, INT32_MAX, INT32_MAX, qorStsLength},
    {"abcdef", -2, 1, INT32_MAX, qorStsLength},
    {"abcdef", -2, INT32_MAX, 1, qorStsLength},
};

TYPED_TEST(InsertRemoveTest, Remove_Table_OutOfPlace)
{
    using T = TypeParam;
    for (const auto& c : kRemoveCases) {
        const auto src = u<T>(c.src);
        const Qor32s srcLen = c.srcLen == -2 ? Qor32s(src.size()) : c.srcLen;
        // As large as the source, so the units that the shorter result leaves free are checked
        // too. Removing 2 units at 1 from "abcdef" writes "adef", and the last 2 units must remain
        // canaries.
        Canvas<T> d(src.size());
        ASSERT_EQ(Api<T>::remove(src.data(), srcLen, d.data(), c.at, c.len), c.want) << c.src << " " << c.at << " " << c.len;
        if (c.want != qorStsOk) {
            EXPECT_TRUE(d.untouched());
            continue;
        }
        const auto want = qorref::remove<T>(src, size_t(c.at), size_t(c.len));
        EXPECT_EQ(d.head(want.size()), want);
        EXPECT_TRUE(d.untouchedExceptHead(want.size()));
    }
}

TYPED_TEST(InsertRemoveTest, Remove_Table_InPlace)
{
    using T = TypeParam;
    for (const auto& c : kRemoveCases) {
        const auto src = u<T>(c.src);
        Canvas<T> buf(src.size());
        putUnits(buf.data(), src);
        const Qor32s srcLen = c.srcLen == -2 ? Qor32s(src.size()) : c.srcLen;
        // The call updates this copy, while srcLen keeps the value passed in for the comparison
        // after a refusal, where even a negative length must come back unchanged.
        Qor32s len = srcLen;
        ASSERT_EQ(Api<T>::removeInPlace(buf.data(), &len, c.at, c.len), c.want) << c.src << " " << c.at << " " << c.len;
        if (c.want != qorStsOk) {
            EXPECT_EQ(len, srcLen);
            // Uses the text's real size, since srcLen is negative in some of the failing rows.
            EXPECT_EQ(buf.head(src.size()), src);
            continue;
        }
        const auto want = qorref::remove<T>(src, size_t(c.at), size_t(c.len));
        EXPECT_EQ(len, Qor32s(want.size()));
        EXPECT_EQ(buf.head(want.size()), want);
        // The units after the new end keep what they held.
        EXPECT_EQ(buf.head(src.size()), [&] {
            // Expected buffer after the move: the result, then the original units from that index
            // on. Removing 2 units at 1 from "abcdef" gives "adef" followed by the old "ef", so
            // "adefef".
            auto v = want;
            v.insert(v.end(), src.begin() + want.size(), src.end());
            return v;
        }());
        EXPECT_TRUE(buf.untouchedExceptHead(src.size()));
    }
}

TYPED_TEST(InsertRemoveTest, Remove_BadPointers_NullPtrFirst)
{
    using T = TypeParam;
    const auto s = u<T>("abc");
    // Serves as destination and also as the string for the in-place calls. Its canaries are then
    // the text itself, so untouched() proves that no refused call moved anything.
    Canvas<T> d(4);
    Qor32s len = 3;
    EXPECT_EQ(Api<T>::remove(nullptr, 3, d.data(), 0, 1), qorStsNullPtr);
    EXPECT_EQ(Api<T>::remove(s.data(), 3, nullptr, 0, 1), qorStsNullPtr);
    EXPECT_EQ(Api<T>::remove(nullptr, -1, d.data(), -1, -1), qorStsNullPtr);
    EXPECT_EQ(Api<T>::removeInPlace(nullptr, &len, 0, 1), qorStsNullPtr);
    EXPECT_EQ(Api<T>::removeInPlace(d.data(), nullptr, 0, 1), qorStsNullPtr);
    EXPECT_EQ(Api<T>::removeInPlace(d.data(), &len, 0, -1), qorStsLength);
    EXPECT_EQ(len, 3);
    EXPECT_TRUE(d.untouched());
}

// Every position and run in strings up to 40 units and a few long ones;
// sources and destinations against guard pages.
TYPED_TEST(InsertRemoveTest, Sweep_MatchesReferenceAgainstGuardPages)
{
    using T = TypeParam;
    std::mt19937 rng(21);
    // The longest source has 300 units and the longest insert 70, so the largest result is 370
    // units or 740 bytes, well inside the regions.
    qortest::GuardedRegion rs(4096), ri(1024), rd(8192);
    const size_t lens[] = {0, 1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 40, 64, 65, 200, 300};
    for (size_t n : lens) {
        const auto src = randomUnits<T>(rng, n);
        // The source ends at its region's end and the inserted text, below, starts at its region's
        // start, so an overread of the first or a read ahead of the second faults.
        T* ps = rs.endAtAs<T>(n);
        putUnits(ps, src);
        // Longer strings are sampled at every seventh position, which keeps 300 units to 43
        // positions.
        for (size_t at = 0; at <= n; at += (n > 40 ? 7 : 1)) {
            for (size_t k : {0u, 1u, 2u, 9u, 17u, 70u}) {
                const auto ins = randomUnits<T>(rng, k);
                T* pi = ri.startAtAs<T>();
                putUnits(pi, ins);
                auto want = qorref::insert<T>(src, ins, at);
                T* pd = rd.endAtAs<T>(want.size());
                ASSERT_EQ(Api<T>::insert(ps, Qor32s(n), pi, Qor32s(k), pd, Qor32s(at)), qorStsOk);
                ASSERT_EQ(getUnits<T>(pd, want.size()), want);

                // In place: the buffer ends at the guard page with exactly the room needed.
                T* pb = rd.endAtAs<T>(n + k);
                // The result has n + k units, so this is the same address as pd and still holds
                // the previous result. The source has to be written again before the in-place
                // call.
                putUnits(pb, src);
                Qor32s len = Qor32s(n);
                // The tail moves up by k units and can overlap itself. With n = 5, at = 1 and k =
                // 2, units 1 to 4 go to 3 to 6, so 3 and 4 are both read and written; copying from
                // the front would destroy them before they are read.
                ASSERT_EQ(Api<T>::insertInPlace(pi, Qor32s(k), pb, &len, Qor32s(at)), qorStsOk);
                ASSERT_EQ(len, Qor32s(want.size()));
                ASSERT_EQ(getUnits<T>(pb, want.size()), want);

                // A run past the end is an error, covered by the table, so only removals that fit
                // go on.
                if (at + k > n) continue;
                want = qorref::remove<T>(src, at, k);
                pd = rd.endAtAs<T>(want.size());
                ASSERT_EQ(Api<T>::remove(ps, Qor32s(n), pd, Qor32s(at), Qor32s(k)), qorStsOk);
                ASSERT_EQ(getUnits<T>(pd, want.size()), want);

                // Here the buffer has just the original n units. Removal moves the tail down, and
                // reading beyond the old end while doing so would hit the guard page.
                pb = rd.endAtAs<T>(n);
                putUnits(pb, src);
                len = Qor32s(n);
                ASSERT_EQ(Api<T>::removeInPlace(pb, &len, Qor32s(at), Qor32s(k)), qorStsOk);
                ASSERT_EQ(len, Qor32s(want.size()));
                ASSERT_EQ(getUnits<T>(pb, want.size()), want);
            }
        }
    }
}

// Long strings, where the tail moves in blocks of kilobytes (the sizes
// around which the block copy and move change their method): each
// insertion and removal out of place and in place, against guard pages.
TYPED_TEST(InsertRemoveTest, LongStrings_MatchesReferenceAgainstGuardPages)
{
    using T = TypeParam;
    std::mt19937 rng(34);
    qortest::GuardedRegion rs(40000), ri(12000), rd(60000);
    // These are sizes in bytes, turned into units below with the remainder dropped: 20001 gives
    // 20001 8-bit units or 10000 16-bit units.
    for (size_t n : {2047u, 4096u, 4196u, 8191u, 16384u, 20001u}) {
        const size_t units = n / sizeof(T);
        const auto src = randomUnits<T>(rng, units);
        T* ps = rs.endAtAs<T>(units);
        putUnits(ps, src);
        // The smallest string has 1023 units, so units - 33 cannot wrap. That position leaves a
        // tail of 33 units, while the last one leaves none.
        for (size_t at : {size_t(0), size_t(1), units / 2, units - 33, units}) {
            for (size_t k : {1u, 33u, 100u, 2048u, 5000u}) {
                // Also given in bytes. Adding 1 keeps the insert from being empty when 1 / 2
                // rounds down to 0; k = 5000 gives 5001 or 2501 units.
                const size_t kUnits = k / sizeof(T) + 1;
                const auto ins = randomUnits<T>(rng, kUnits);
                T* pi = ri.startAtAs<T>();
                putUnits(pi, ins);
                auto want = qorref::insert<T>(src, ins, at);
                T* pd = rd.endAtAs<T>(want.size());
                ASSERT_EQ(Api<T>::insert(ps, Qor32s(units), pi, Qor32s(kUnits), pd, Qor32s(at)), qorStsOk);
                ASSERT_EQ(getUnits<T>(pd, want.size()), want) << "n=" << n << " at=" << at << " k=" << k;

                // Same memory as the out-of-place result just compared, so the source is copied in
                // again before the call.
                T* pb = rd.endAtAs<T>(units + kUnits);
                putUnits(pb, src);
                Qor32s len = Qor32s(units);
                ASSERT_EQ(Api<T>::insertInPlace(pi, Qor32s(kUnits), pb, &len, Qor32s(at)), qorStsOk);
                ASSERT_EQ(getUnits<T>(pb, want.size()), want) << "n=" << n << " at=" << at << " k=" << k;

                // Some combinations never reach the removal: with 2047 8-bit units and k = 2048,
                // kUnits is 2049, longer than the whole string.
                if (at + kUnits > units) continue;
                want = qorref::remove<T>(src, at, kUnits);
                pd = rd.endAtAs<T>(want.size());
                ASSERT_EQ(Api<T>::remove(ps, Qor32s(units), pd, Qor32s(at), Qor32s(kUnits)), qorStsOk);
                ASSERT_EQ(getUnits<T>(pd, want.size()), want) << "n=" << n << " at=" << at << " k=" << k;

                pb = rd.endAtAs<T>(units);
                putUnits(pb, src);
                len = Qor32s(units);
                // The tail now moves down over the removed run, the opposite direction to the
                // insertion, so an overlapping copy must go from the front.
                ASSERT_EQ(Api<T>::removeInPlace(pb, &len, Qor32s(at), Qor32s(kUnits)), qorStsOk);
                ASSERT_EQ(getUnits<T>(pb, want.size()), want) << "n=" << n << " at=" << at << " k=" << k;
            }
        }
    }
}

// 16-bit strings at odd addresses, in both directions of the in-place moves.
TEST(InsertRemoveOddAddress, Unit16_OddBuffers_MatchesReference)
{
    std::mt19937 rng(8);
    // Byte layout with all three strings at odd offsets. The text at 1 may grow to 340 units and
    // end at 681, the insert at 2001 ends by 2081, and the result at 3003 ends by 3683, so none
    // runs into the next.
    std::vector<Qor8u> buf(8192);
    for (size_t n : {0u, 1u, 8u, 9u, 63u, 64u, 65u, 300u}) {
        const auto src = randomUnits<Qor16u>(rng, n);
        for (size_t at : {size_t(0), n / 3, n}) {
            for (size_t k : {0u, 1u, 8u, 40u}) {
                const auto ins = randomUnits<Qor16u>(rng, k);
                auto* ps = reinterpret_cast<Qor16u*>(buf.data() + 1);
                auto* pi = reinterpret_cast<Qor16u*>(buf.data() + 2001);
                auto* pd = reinterpret_cast<Qor16u*>(buf.data() + 3003);
                putUnits(ps, src);
                putUnits(pi, ins);
                // Must come before the in-place insertion, which overwrites the source at ps that
                // this call reads.
                ASSERT_EQ(qorsInsert_16u(ps, Qor32s(n), pi, Qor32s(k), pd, Qor32s(at)), qorStsOk);
                const auto want = qorref::insert<Qor16u>(src, ins, at);
                ASSERT_EQ(getUnits<Qor16u>(pd, want.size()), want);
                Qor32s len = Qor32s(n);
                ASSERT_EQ(qorsInsert_16u_I(pi, Qor32s(k), ps, &len, Qor32s(at)), qorStsOk);
                ASSERT_EQ(getUnits<Qor16u>(ps, want.size()), want);
                if (at + k > n) continue;
                // The insertion left the longer result in ps, so the source and its length are set
                // again for the removal.
                putUnits(ps, src);
                len = Qor32s(n);
                ASSERT_EQ(qorsRemove_16u_I(ps, &len, Qor32s(at), Qor32s(k)), qorStsOk);
                // Reads as many units as the call reported, so a wrong length fails this
                // comparison just as wrong content does.
                ASSERT_EQ(getUnits<Qor16u>(ps, size_t(len)), qorref::remove<Qor16u>(src, at, k));
            }
        }
    }
}

} // namespace
