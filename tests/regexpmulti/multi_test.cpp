// Tests multi.cpp and multi_find.cpp: set sizes and capacity limits, slot
// lookup of Add/Delete/Modify, the division of the used slots into runs and
// the choice of the serial path, and the search of every slot, serial and
// parallel, compared record by record with a plain loop over
// qorsRegExpFind_8u at several thread counts.
#include "qorch.h"
#include "core/qorcore/qorcore.h"
#include "regexpmulti/multi_layout.h"

#include <gtest/gtest.h>

#if defined(_OPENMP)
#include <omp.h>
#endif

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Picks the expected sizes below by pointer width, since a slot holds a pattern pointer and a
// 32-bit identifier.
constexpr bool k32Bit = sizeof(void*) == 4;
// Pointer plus identifier without padding: 4 + 4 bytes in a 32-bit build, 8 + 4 in a 64-bit one.
constexpr Qor32s kSlotBytes = k32Bit ? 8 : 12;
// The largest capacity whose byte size still fits a signed 32-bit integer. With 12-byte slots, 12
// + 178956969 * 12 = 2147483640, and one slot more would pass 2147483647. With 8-byte slots the
// limit comes out as 2147483644.
constexpr Qor32s kMaxCapacity = k32Bit ? 268435454 : 178956969;

// Owns one compiled pattern for the length of a scope. A slot refers to this very object, so a
// Pattern has to stay alive for as long as a set that holds it is searched.
struct Pattern {
    QorsRegExp* re = nullptr;
    // The default option "g" makes a search report successive matches; tests that want a single
    // match pass an empty string. The check is an EXPECT because GoogleTest's ASSERT macros return
    // from the function and cannot be used in a constructor.
    explicit Pattern(const char* pattern, const char* options = "g")
    {
        Qor32s err = -1;
        EXPECT_EQ(qorsRegExpInitAlloc(pattern, options, &re, &err), qorStsOk) << pattern;
    }
    ~Pattern() { qorsRegExpFree(re); }
    // A copy would hold the same pointer and free it a second time in its destructor.
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

// Owns a set from qorsRegExpMultiInitAlloc and frees it at scope end. The patterns in its slots
// are owned by the Pattern objects of the test. Copying is off for the same reason as in Pattern.
struct Set {
    QorsRegExpMulti* set = nullptr;
    explicit Set(Qor32s capacity) { EXPECT_EQ(qorsRegExpMultiInitAlloc(&set, capacity), qorStsOk); }
    ~Set() { qorsRegExpMultiFree(set); }
    Set(const Set&) = delete;
    Set& operator=(const Set&) = delete;
};

TEST(RegExpMultiSize, IsTwelveBytesAndOneEntryPairPerSlot)
{
    Qor32s size = -1;
    EXPECT_EQ(qorsRegExpMultiGetSize(3, &size), qorStsOk);
    EXPECT_EQ(size, 12 + 3 * kSlotBytes);
    EXPECT_EQ(qorsRegExpMultiGetSize(1, &size), qorStsOk);
    EXPECT_EQ(size, 12 + kSlotBytes);
    EXPECT_EQ(qorsRegExpMultiGetSize(kMaxCapacity, &size), qorStsOk);
    // The sum is done in 32 bits and just fits, because kMaxCapacity was chosen as the last
    // capacity for which it does.
    EXPECT_EQ(size, 12 + kMaxCapacity * kSlotBytes);
    EXPECT_GT(size, 0);
}

// Repeats the size check with literal numbers, so that an error in the constants above cannot hide
// one in the library: 12 + 3 * 8 = 36, and 12 + 268435454 * 8 = 2147483644.
TEST(RegExpMultiSize, ThirtyTwoBitBuildsKeepTheExactSize)
{
    if (!k32Bit) GTEST_SKIP() << "exact sizes are those of 32-bit builds";
    Qor32s size = -1;
    EXPECT_EQ(qorsRegExpMultiGetSize(3, &size), qorStsOk);
    EXPECT_EQ(size, 36);
    EXPECT_EQ(qorsRegExpMultiGetSize(268435454, &size), qorStsOk);
    EXPECT_EQ(size, 2147483644);
}

// A refused capacity must leave the outputs untouched. Size, block and pointer therefore start
// with known values that are compared after each call.
TEST(RegExpMultiSize, RefusesCapacitiesWithoutAPositiveSize)
{
    // Zero, negatives, and the first capacity past the limit: kMaxCapacity + 1 needs 2147483652
    // bytes with either slot size, which no longer fits a signed 32-bit size.
    const Qor32s bad[] = {0, -1, -8, INT32_MIN, kMaxCapacity + 1, INT32_MAX};
    for (Qor32s capacity : bad) {
        SCOPED_TRACE(capacity);
        Qor32s size = 77;
        EXPECT_EQ(qorsRegExpMultiGetSize(capacity, &size), qorStsSize);
        EXPECT_EQ(size, 77);
        Qor8u block[64];
        std::memset(block, 0xA5, sizeof block);
        EXPECT_EQ(qorsRegExpMultiInit(reinterpret_cast<QorsRegExpMulti*>(block), capacity), qorStsSize);
        for (Qor8u b : block) ASSERT_EQ(b, 0xA5);
        // The pointer starts out non-null, so a call that cleared it on failure would be noticed
        // as well.
        QorsRegExpMulti* p = reinterpret_cast<QorsRegExpMulti*>(block);
        EXPECT_EQ(qorsRegExpMultiInitAlloc(&p, capacity), qorStsSize);
        EXPECT_EQ(p, reinterpret_cast<QorsRegExpMulti*>(block)) << "nothing written on a refused capacity";
    }
    // Capacity 0 is bad too, so these three calls also show that the null check comes before the
    // capacity check.
    EXPECT_EQ(qorsRegExpMultiGetSize(0, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiInit(nullptr, 0), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiInitAlloc(nullptr, 0), qorStsNullPtr);
}

TEST(RegExpMulti, InitInACallersBlockClearsEverySlotAndStaysInside)
{
    Qor32s size = 0;
    ASSERT_EQ(qorsRegExpMultiGetSize(5, &size), qorStsOk);
    // Sixteen bytes beyond the reported size act as a fence. The 0xA5 fill also makes the slots
    // look occupied until Init clears them.
    std::vector<Qor8u> block(static_cast<size_t>(size) + 16, 0xA5);
    auto* set = reinterpret_cast<QorsRegExpMulti*>(block.data());
    ASSERT_EQ(qorsRegExpMultiInit(set, 5), qorStsOk);
    for (size_t i = static_cast<size_t>(size); i < block.size(); ++i) ASSERT_EQ(block[i], 0xA5);
    Pattern a("a");
    // Five successful Adds prove that Init freed the five slots despite the fill, and the sixth
    // finds no room. One pattern may sit in several slots.
    for (Qor32s i = 0; i < 5; ++i) EXPECT_EQ(qorsRegExpMultiAdd(a.re, i + 1, set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 9, set), qorStsFull);
}

TEST(RegExpMulti, AddDeleteModifyTakeTheLowestSlot)
{
    Set s(2);
    Pattern a("a"), b("b");
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 0, s.set), qorStsBadId) << "identifier 0 is refused even with room";
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 7, s.set), qorStsOk);
    // Identifiers need not be unique: slot 0 is now (a, 7) and slot 1 is (b, 7). Delete and Modify
    // act on the lowest slot that carries the identifier.
    EXPECT_EQ(qorsRegExpMultiAdd(b.re, 7, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 3, s.set), qorStsFull);
    // The first Delete of 7 frees slot 0; the next Add refills it.
    EXPECT_EQ(qorsRegExpMultiDelete(7, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 5, s.set), qorStsOk);
    // Modify swaps the pattern and keeps the identifier, so slot 0 goes from (a, 5) to (b, 5).
    EXPECT_EQ(qorsRegExpMultiModify(b.re, 5, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiModify(b.re, 6, s.set), qorStsBadIndex);
    // Slot 0 carries 5 by now, so this Delete reaches the second 7 in slot 1. The next one finds
    // no 7 left and reports qorStsBadIndex, while the reserved identifier 0 gives qorStsBadId.
    EXPECT_EQ(qorsRegExpMultiDelete(7, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiDelete(7, s.set), qorStsBadIndex);
    EXPECT_EQ(qorsRegExpMultiDelete(0, s.set), qorStsBadId);

    // What the slots hold now: slot 0 = (b, 5), slot 1 free.
    const std::string text = "ab";
    QorsRegExpMatch m0[4], m1[4];
    // The third field, numMatches, is the room in the match array on input and the number of
    // matches found on output. The nines are markers that show whether a record was written.
    QorsRegExpMultiResult r[2] = {{9, 9, 4, 9, m0}, {9, 9, 4, 9, m1}};
    ASSERT_EQ(qorsRegExpMultiFind_8u(reinterpret_cast<const Qor8u*>(text.data()), 2, r, s.set), qorStsOk);
    EXPECT_EQ(r[0].searched, 1);
    EXPECT_EQ(r[0].id, 5);
    EXPECT_EQ(r[0].status, qorStsOk);
    ASSERT_EQ(r[0].numMatches, 1);
    EXPECT_EQ(m0[0].start, reinterpret_cast<const Qor8u*>(text.data()) + 1) << "slot 0 searches with b";
    EXPECT_EQ(r[1].searched, 9) << "a free slot's record is not written";
    EXPECT_EQ(r[1].id, 9);
    EXPECT_EQ(r[1].numMatches, 4);
}

// Most calls here break more than one rule at once, and the status tells which check runs first:
// null pointers come before identifier 0 and before a bad length.
TEST(RegExpMulti, ChecksInOrder)
{
    Set s(2);
    Pattern a("a");
    const Qor8u text[] = {'a'};
    QorsRegExpMultiResult r[2] = {};
    EXPECT_EQ(qorsRegExpMultiAdd(nullptr, 0, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 0, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiModify(nullptr, 0, s.set), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiModify(a.re, 0, nullptr), qorStsNullPtr);
    // The set is empty, so identifier 0 could also count as not found; qorStsBadId shows that it
    // is rejected before the lookup.
    EXPECT_EQ(qorsRegExpMultiModify(a.re, 0, s.set), qorStsBadId);
    EXPECT_EQ(qorsRegExpMultiDelete(0, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiFind_8u(nullptr, -1, nullptr, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiFind_8u(text, 1, r, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiFind_8u(text, 1, nullptr, s.set), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiFind_8u(text, 0, r, s.set), qorStsSize);
    EXPECT_EQ(qorsRegExpMultiFind_8u(text, -1, r, s.set), qorStsSize);
    // A set whose slots are all free: success, and no record is written.
    std::memset(r, 0x5A, sizeof r);
    EXPECT_EQ(qorsRegExpMultiFind_8u(text, 1, r, s.set), qorStsOk);
    // 0x5A5A5A5A is the fill byte repeated over the four bytes of the field, so the record is as
    // memset left it.
    for (const auto& rec : r) EXPECT_EQ(rec.searched, 0x5A5A5A5A);
}

// One slot's failure stays in its record and never stops the others.
TEST(RegExpMulti, AFailedSearchDoesNotStopTheOthers)
{
    // The parallel path needs more slots than threads, hence a capacity derived from the thread
    // count. Three extra slots also keep slot 1 in range on a single thread.
    const Qor32s capacity = ownGetNumThreads() + 3;  // takes the parallel path
    Set s(capacity);
    std::vector<std::unique_ptr<Pattern>> pats;
    for (Qor32s i = 0; i < capacity; ++i) {
        pats.push_back(std::make_unique<Pattern>(i == 1 ? "(a|b)*c" : "a", i == 1 ? "" : "g"));
        ASSERT_EQ(qorsRegExpMultiAdd(pats.back()->re, 100 + i, s.set), qorStsOk);
    }
    // Five steps are far too few for the 62 leading a's, which the x separates from the c, so slot
    // 1 runs into its limit while its neighbours search normally.
    ASSERT_EQ(qorsRegExpSetMatchLimit(5, pats[1]->re), qorStsOk);
    // "c" present, no match; long enough for the parallel path.
    const std::string text = std::string(62, 'a') + "xc" + std::string(static_cast<size_t>(remulti::kParallelMinWork), 'y');
    const Qor32s len = static_cast<Qor32s>(text.size());
    // Confirms that the parallel path is really the one under test. The length alone exceeds
    // kParallelMinWork, so only a single-threaded run stays serial.
    EXPECT_EQ(remulti::searchesInParallel(capacity, capacity, ownGetNumThreads(), len), ownGetNumThreads() > 1);
    std::vector<QorsRegExpMatch> m(static_cast<size_t>(capacity) * 64);
    std::vector<QorsRegExpMultiResult> r(static_cast<size_t>(capacity));
    // Each record gets its own stretch of 64 matches, so searches on different threads do not
    // write to the same memory. The 62 matches of "a" fit into it.
    for (Qor32s i = 0; i < capacity; ++i) r[static_cast<size_t>(i)] = {0, 0, 64, 0, &m[static_cast<size_t>(i) * 64]};
    ASSERT_EQ(qorsRegExpMultiFind_8u(reinterpret_cast<const Qor8u*>(text.data()), len, r.data(), s.set), qorStsOk);
    for (Qor32s i = 0; i < capacity; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[static_cast<size_t>(i)].searched, 1);
        EXPECT_EQ(r[static_cast<size_t>(i)].id, 100 + i);
        if (i == 1) {
            EXPECT_EQ(r[static_cast<size_t>(i)].status, qorStsRegExpMatchLimit);
        } else {
            EXPECT_EQ(r[static_cast<size_t>(i)].status, qorStsOk);
            EXPECT_EQ(r[static_cast<size_t>(i)].numMatches, 62);
        }
    }
}

struct SlotSpec {
    const char* pattern;
    const char* options;
};

// A mix of cheap and costly searches, with one pattern that can match the empty string and one
// that backtracks. Some may end in an error status; the tests compare that status with a single
// search instead of expecting success.
const SlotSpec kPatterns[] = {
    {"Tom", "g"}, {"(\\w+)er\\b", "g"}, {"[aeiou]{2}", "g"}, {"^\\w+", "gm"}, {"x*", "g"}, {"(a|b)*c", ""},
    {"Sawyer|Finn", "g"}, {"(?i)the", "g"}, {"\\d+", "g"}, {"z{3}", "g"},
};

// The generator has a fixed seed and is reduced by a plain modulo, so the text is the same on each
// run and platform.
std::string sampleText(int words = 400)
{
    std::string t;
    std::mt19937 rng(7);
    const char* vocabulary[] = {"Tom", "Sawyer", "the", "The", "river", "Huck", "Finn", "aunt", "Polly", "123",
                                "fence", "whitewash", "boy", "z", "cab", "abc", "aaaaaaaaaaaaaaaaaaaaaaxc", "\n"};
    for (int i = 0; i < words; ++i) {
        t += vocabulary[rng() % (sizeof vocabulary / sizeof vocabulary[0])];
        t += ' ';
    }
    return t;
}

// The runs of the division: contiguous, in order, covering every used slot
// once, lengths differing by at most one.
TEST(RegExpMultiDivision, RunsAreBalancedAndContiguous)
{
    struct Case {
        Qor32s used, threads;
        std::vector<Qor32s> lengths;
    };
    // The expected lengths follow from run t starting at used * t / threads, rounded down. For 10
    // slots over 4 threads the starts are 0, 2, 5, 7 and the end is 10, which gives 2, 3, 2, 3.
    const Case cases[] = {
        {100, 15, {6, 7, 7, 6, 7, 7, 6, 7, 7, 6, 7, 7, 6, 7, 7}},
        {10, 4, {2, 3, 2, 3}},
        {16, 4, {4, 4, 4, 4}},
        {7, 7, {1, 1, 1, 1, 1, 1, 1}},
        {5, 1, {5}},
        {3, 2, {1, 2}},
        {17, 16, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.used << " slots over " << c.threads << " threads");
        // With the first start at 0 and the last end at the number of used slots, runs of the
        // listed lengths leave no gap and do not overlap, because each run ends where the next one
        // starts.
        ASSERT_EQ(remulti::runStart(c.used, c.threads, 0), 0);
        ASSERT_EQ(remulti::runStart(c.used, c.threads, c.threads), c.used);
        for (Qor32s t = 0; t < c.threads; ++t) {
            EXPECT_EQ(remulti::runStart(c.used, c.threads, t + 1) - remulti::runStart(c.used, c.threads, t),
                      c.lengths[static_cast<size_t>(t)])
                << "thread " << t;
        }
    }
    // Large counts do not overflow the product.
    const Qor32s big = 178956969;
    for (Qor32s t = 0; t < 64; ++t) {
        const Qor32s len = remulti::runStart(big, 64, t + 1) - remulti::runStart(big, 64, t);
        EXPECT_TRUE(len == big / 64 || len == big / 64 + 1) << t;
    }
}

// Ranks count used slots only: free slots in between are skipped.
TEST(RegExpMultiDivision, RanksSkipFreeSlots)
{
    Set s(8);
    Pattern a("a");
    for (Qor32s i = 0; i < 8; ++i) ASSERT_EQ(qorsRegExpMultiAdd(a.re, i + 1, s.set), qorStsOk);
    // Identifier k sits in slot k - 1, so this frees slots 0, 3, 4 and 7: both ends and a gap in
    // the middle.
    for (Qor32s id : {1, 4, 5, 8}) ASSERT_EQ(qorsRegExpMultiDelete(id, s.set), qorStsOk);
    // Used slots now: 1, 2, 5, 6.
    EXPECT_EQ(remulti::usedSlots(s.set), 4);
    // The last entry belongs to rank 4, one past the last used slot. It maps to the capacity, 8,
    // which can serve as the exclusive end of the last run; an empty set likewise gives its
    // capacity for rank 0.
    const Qor32s expected[] = {1, 2, 5, 6, 8};
    for (Qor32s rank = 0; rank <= 4; ++rank) EXPECT_EQ(remulti::slotOfRank(s.set, rank), expected[rank]) << rank;
    Set empty(3);
    EXPECT_EQ(remulti::usedSlots(empty.set), 0);
    EXPECT_EQ(remulti::slotOfRank(empty.set, 0), 3);
}

TEST(RegExpMultiDivision, SmallSearchesStayOnTheCallingThread)
{
    struct Case {
        // Capacity and used slots are separate inputs. The case of 17 slots with 16 used on 16
        // threads is parallel, so it is the capacity that has to exceed the thread count.
        Qor32s capacity, used, threads, srcLen;
        bool parallel;
    };
    const Qor32s line = 60;
    // The two cases built from kParallelMinWork sit on either side of the threshold. One hundred
    // slots times the rounded-down quotient never exceeds it, and one unit more of length always
    // does. The last case needs 3 * 2147483647, which only a 64-bit product can hold.
    const Case cases[] = {
        {100, 100, 15, line, false},               // one call per line
        {100, 100, 15, 1 << 20, true},             // a whole book
        {16, 16, 16, 1 << 20, false},              // no more slots than threads
        {17, 16, 16, 1 << 20, true},
        {100, 1, 15, 1 << 20, false},              // one used slot
        {100, 0, 15, 1 << 20, false},
        {100, 100, 1, 1 << 20, false},             // one thread
        {100, 100, 4, static_cast<Qor32s>(remulti::kParallelMinWork / 100), false},
        {100, 100, 4, static_cast<Qor32s>(remulti::kParallelMinWork / 100) + 1, true},
        {3, 3, 2, INT32_MAX, true},                // the product does not overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", used " << c.used << ", threads "
                                        << c.threads << ", length " << c.srcLen);
        EXPECT_EQ(remulti::searchesInParallel(c.capacity, c.used, c.threads, c.srcLen), c.parallel);
    }
}

// Every capacity 1..40 and 100, with free slots in between and duplicate
// identifiers, on a subject large enough for the parallel path and on short
// ones that stay serial, at several thread counts: each record equals a plain
// qorsRegExpFind_8u of its slot's pattern, and a free slot's record is left
// alone.
TEST(RegExpMultiFind, EveryThreadCountEqualsSingleSearchesRecordByRecord)
{
    struct Subject {
        const char* name;
        std::string text;
    };
    const std::string big = sampleText(3000);
    const Subject subjects[] = {
        {"whole text", big},
        {"one line", big.substr(0, 60)},
        {"one unit", "a"},
    };
    std::vector<Qor32s> capacities;
    for (Qor32s c = 1; c <= 40; ++c) capacities.push_back(c);
    capacities.push_back(100);
    const int threadCounts[] = {1, 2, 3, 8, 15};
    std::mt19937 rng(11);
    // Counts the searches expected to run in parallel, so that the test cannot pass by having
    // compared the serial path alone.
    int parallelCases = 0;
    bool threadsSettable = false;
    for (Qor32s capacity : capacities) {
        // Each used slot has its own pattern object.
        std::vector<std::unique_ptr<Pattern>> pats;
        Set s(capacity);
        for (Qor32s i = 0; i < capacity; ++i) {
            const SlotSpec& slot = kPatterns[rng() % (sizeof kPatterns / sizeof kPatterns[0])];
            pats.push_back(std::make_unique<Pattern>(slot.pattern, slot.options));
            // Only identifiers 1 to 4 are used, so duplicates are certain from capacity 5 on. The
            // set starts empty and Add takes the lowest free slot, so pats[i] lands in slot i.
            ASSERT_EQ(qorsRegExpMultiAdd(pats.back()->re, static_cast<Qor32s>(1 + rng() % 4), s.set), qorStsOk);
        }
        // Free a few slots in between (the lowest slot of each chosen id).
        for (Qor32s id = 1; id <= 4; ++id) {
            // The status is ignored on purpose: the identifier may not have been drawn for this
            // capacity, and then nothing is freed.
            if (rng() % 2) qorsRegExpMultiDelete(id, s.set);
        }
        const Qor32s used = remulti::usedSlots(s.set);
        for (const Subject& subject : subjects) {
            const Qor8u* src = reinterpret_cast<const Qor8u*>(subject.text.data());
            const Qor32s len = static_cast<Qor32s>(subject.text.size());
            // The reference: qorsRegExpFind_8u per used slot.
            const Qor32s cap = 64;
            std::vector<QorsRegExpMatch> refMatches(static_cast<size_t>(capacity * cap));
            std::vector<QorsRegExpMultiResult> ref(static_cast<size_t>(capacity));
            for (Qor32s i = 0; i < capacity; ++i) {
                QorsRegExpMultiResult& r = ref[static_cast<size_t>(i)];
                // The -5 marks stay in the reference record of a free slot. The search result
                // starts with the same marks, so a stray write to a free slot shows up as a
                // difference.
                r = {-5, -5, cap, -5, &refMatches[static_cast<size_t>(i * cap)]};
                QorsRegExp* re = pats[static_cast<size_t>(i)]->re;
                // Because pats[i] was added to slot i, a different pointer there means that the
                // slot was freed.
                if (remulti::pattern(s.set, i) != re) continue;  // a free slot
                r.status = qorsRegExpFind_8u(src, len, re, r.matches, &r.numMatches);
                r.id = remulti::id(s.set, i);
                r.searched = 1;
            }
            for (int threads : threadCounts) {
                SCOPED_TRACE(testing::Message() << subject.name << ", capacity " << capacity << ", threads "
                                                << threads);
#if defined(_OPENMP)
                omp_set_num_threads(threads);
#else
                // Without OpenMP the thread count cannot be changed, so one round is enough.
                if (threads > 1) continue;
#endif
                // A runtime of the library's own (the Windows DLL links its
                // own copy) may not see the thread count set here.
                if (threads > 1 && ownGetNumThreads() == threads) threadsSettable = true;
                if (remulti::searchesInParallel(capacity, used, ownGetNumThreads(), len)) ++parallelCases;
                std::vector<QorsRegExpMatch> matches(static_cast<size_t>(capacity * cap));
                std::vector<QorsRegExpMultiResult> res(static_cast<size_t>(capacity));
                for (Qor32s i = 0; i < capacity; ++i)
                    res[static_cast<size_t>(i)] = {-5, -5, cap, -5, &matches[static_cast<size_t>(i * cap)]};
                ASSERT_EQ(qorsRegExpMultiFind_8u(src, len, res.data(), s.set), qorStsOk);
                for (Qor32s i = 0; i < capacity; ++i) {
                    const auto& a = ref[static_cast<size_t>(i)];
                    const auto& b = res[static_cast<size_t>(i)];
                    EXPECT_EQ(a.searched, b.searched) << "slot " << i;
                    EXPECT_EQ(a.id, b.id) << "slot " << i;
                    EXPECT_EQ(a.status, b.status) << "slot " << i;
                    // Stops the test on a mismatch, since the loop below uses this count to index
                    // both match arrays.
                    ASSERT_EQ(a.numMatches, b.numMatches) << "slot " << i;
                    // A free slot still has the input room of 64 in numMatches, which is not a
                    // number of matches.
                    if (a.searched != 1) continue;
                    for (Qor32s k = 0; k < a.numMatches; ++k) {
                        EXPECT_EQ(a.matches[k].start, b.matches[k].start) << "slot " << i << " record " << k;
                        EXPECT_EQ(a.matches[k].length, b.matches[k].length) << "slot " << i << " record " << k;
                    }
                }
            }
        }
    }
#if defined(_OPENMP)
    // Parallel searches are demanded only if ownGetNumThreads reported a count set here; otherwise
    // the library may be running on one thread throughout.
    if (threadsSettable) {
        EXPECT_GT(parallelCases, 0) << "the whole text must take the parallel path at some thread counts";
    }
    omp_set_num_threads(ownGetNumThreads());
#endif
}

// The serial path equals calling qorsRegExpFind_8u for each used slot.
TEST(RegExpMultiFind, SerialPathEqualsSingleSearches)
{
    const std::string text = sampleText();
    const Qor8u* src = reinterpret_cast<const Qor8u*>(text.data());
    const Qor32s len = static_cast<Qor32s>(text.size());
    Set s(3);
    Pattern a("Tom"), b("(\\w+)er\\b"), c("(a|b)*c", "");
    // A limit of 0 makes the search in slot 2 fail, so the comparison also covers an error status.
    ASSERT_EQ(qorsRegExpSetMatchLimit(0, c.re), qorStsOk);
    qorsRegExpMultiAdd(a.re, 1, s.set);
    qorsRegExpMultiAdd(b.re, 2, s.set);
    qorsRegExpMultiAdd(c.re, 3, s.set);
    std::vector<QorsRegExpMatch> m(3 * 100);
    QorsRegExpMultiResult r[3] = {{0, 0, 100, 0, &m[0]}, {0, 0, 100, 0, &m[100]}, {0, 0, 100, 0, &m[200]}};
#if defined(_OPENMP)
    // Three slots are not more than eight threads, which keeps the search serial even though
    // several threads are available.
    omp_set_num_threads(8);
#endif
    ASSERT_EQ(qorsRegExpMultiFind_8u(src, len, r, s.set), qorStsOk);
    QorsRegExp* pats[3] = {a.re, b.re, c.re};
    for (int i = 0; i < 3; ++i) {
        std::vector<QorsRegExpMatch> single(100);
        Qor32s n = 100;
        const QorStatus st = qorsRegExpFind_8u(src, len, pats[i], single.data(), &n);
        EXPECT_EQ(r[i].status, st);
        EXPECT_EQ(r[i].id, i + 1);
        EXPECT_EQ(r[i].searched, 1);
        // After a failed search only status, identifier and the searched flag are compared, not
        // the matches.
        if (st == qorStsOk) {
            ASSERT_EQ(r[i].numMatches, n);
            for (Qor32s k = 0; k < n; ++k) EXPECT_EQ(r[i].matches[k].start, single[static_cast<size_t>(k)].start);
        }
    }
    EXPECT_EQ(r[2].status, qorStsRegExpMatchLimit) << "a failed search is kept in its record";
#if defined(_OPENMP)
    omp_set_num_threads(ownGetNumThreads());
#endif
}

} // namespace
