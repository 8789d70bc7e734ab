// Tests multi.cpp and multi_find.cpp: set sizes and capacity limits, slot
// lookup of Add/Delete/Modify, and the search of every slot, serial and
// parallel, compared record by record with a plain loop over
// qorsRegExpFind_8u at several thread counts.
#include "qorch.h"
#include "core/qorcore/qorcore.h"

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

constexpr bool k32Bit = sizeof(void*) == 4;
constexpr Qor32s kSlotBytes = k32Bit ? 8 : 12;
constexpr Qor32s kMaxCapacity = k32Bit ? 268435454 : 178956969;

struct Pattern {
    QorsRegExp* re = nullptr;
    explicit Pattern(const char* pattern, const char* options = "g")
    {
        Qor32s err = -1;
        EXPECT_EQ(qorsRegExpInitAlloc(pattern, options, &re, &err), qorStsOk) << pattern;
    }
    ~Pattern() { qorsRegExpFree(re); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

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
    EXPECT_EQ(size, 12 + kMaxCapacity * kSlotBytes);
    EXPECT_GT(size, 0);
}

TEST(RegExpMultiSize, ThirtyTwoBitBuildsKeepTheExactSize)
{
    if (!k32Bit) GTEST_SKIP() << "exact sizes are those of 32-bit builds";
    Qor32s size = -1;
    EXPECT_EQ(qorsRegExpMultiGetSize(3, &size), qorStsOk);
    EXPECT_EQ(size, 36);
    EXPECT_EQ(qorsRegExpMultiGetSize(268435454, &size), qorStsOk);
    EXPECT_EQ(size, 2147483644);
}

TEST(RegExpMultiSize, RefusesCapacitiesWithoutAPositiveSize)
{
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
        QorsRegExpMulti* p = reinterpret_cast<QorsRegExpMulti*>(block);
        EXPECT_EQ(qorsRegExpMultiInitAlloc(&p, capacity), qorStsSize);
        EXPECT_EQ(p, reinterpret_cast<QorsRegExpMulti*>(block)) << "nothing written on a refused capacity";
    }
    EXPECT_EQ(qorsRegExpMultiGetSize(0, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiInit(nullptr, 0), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpMultiInitAlloc(nullptr, 0), qorStsNullPtr);
}

TEST(RegExpMulti, InitInACallersBlockClearsEverySlotAndStaysInside)
{
    Qor32s size = 0;
    ASSERT_EQ(qorsRegExpMultiGetSize(5, &size), qorStsOk);
    std::vector<Qor8u> block(static_cast<size_t>(size) + 16, 0xA5);
    auto* set = reinterpret_cast<QorsRegExpMulti*>(block.data());
    ASSERT_EQ(qorsRegExpMultiInit(set, 5), qorStsOk);
    for (size_t i = static_cast<size_t>(size); i < block.size(); ++i) ASSERT_EQ(block[i], 0xA5);
    Pattern a("a");
    for (Qor32s i = 0; i < 5; ++i) EXPECT_EQ(qorsRegExpMultiAdd(a.re, i + 1, set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 9, set), qorStsFull);
}

TEST(RegExpMulti, AddDeleteModifyTakeTheLowestSlot)
{
    Set s(2);
    Pattern a("a"), b("b");
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 0, s.set), qorStsBadId) << "identifier 0 is refused even with room";
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 7, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiAdd(b.re, 7, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 3, s.set), qorStsFull);
    // The first Delete of 7 frees slot 0; the next Add refills it.
    EXPECT_EQ(qorsRegExpMultiDelete(7, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiAdd(a.re, 5, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiModify(b.re, 5, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiModify(b.re, 6, s.set), qorStsBadIndex);
    EXPECT_EQ(qorsRegExpMultiDelete(7, s.set), qorStsOk);
    EXPECT_EQ(qorsRegExpMultiDelete(7, s.set), qorStsBadIndex);
    EXPECT_EQ(qorsRegExpMultiDelete(0, s.set), qorStsBadId);

    // What the slots hold now: slot 0 = (b, 5), slot 1 free.
    const std::string text = "ab";
    QorsRegExpMatch m0[4], m1[4];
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
    for (const auto& rec : r) EXPECT_EQ(rec.searched, 0x5A5A5A5A);
}

// One slot's failure stays in its record and never stops the others.
TEST(RegExpMulti, AFailedSearchDoesNotStopTheOthers)
{
    const Qor32s capacity = ownGetNumThreads() + 3;  // takes the parallel path
    Set s(capacity);
    std::vector<std::unique_ptr<Pattern>> pats;
    for (Qor32s i = 0; i < capacity; ++i) {
        pats.push_back(std::make_unique<Pattern>(i == 1 ? "(a|b)*c" : "a", i == 1 ? "" : "g"));
        ASSERT_EQ(qorsRegExpMultiAdd(pats.back()->re, 100 + i, s.set), qorStsOk);
    }
    ASSERT_EQ(qorsRegExpSetMatchLimit(5, pats[1]->re), qorStsOk);
    const std::string text = std::string(62, 'a') + "xc";  // "c" present, no match
    std::vector<QorsRegExpMatch> m(static_cast<size_t>(capacity) * 64);
    std::vector<QorsRegExpMultiResult> r(static_cast<size_t>(capacity));
    for (Qor32s i = 0; i < capacity; ++i) r[static_cast<size_t>(i)] = {0, 0, 64, 0, &m[static_cast<size_t>(i) * 64]};
    ASSERT_EQ(qorsRegExpMultiFind_8u(reinterpret_cast<const Qor8u*>(text.data()), 64, r.data(), s.set), qorStsOk);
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

const SlotSpec kPatterns[] = {
    {"Tom", "g"}, {"(\\w+)er\\b", "g"}, {"[aeiou]{2}", "g"}, {"^\\w+", "gm"}, {"x*", "g"}, {"(a|b)*c", ""},
    {"Sawyer|Finn", "g"}, {"(?i)the", "g"}, {"\\d+", "g"}, {"z{3}", "g"},
};

std::string sampleText()
{
    std::string t;
    std::mt19937 rng(7);
    const char* words[] = {"Tom", "Sawyer", "the", "The", "river", "Huck", "Finn", "aunt", "Polly", "123",
                           "fence", "whitewash", "boy", "z", "cab", "abc", "aaaaaaaaaaaaaaaaaaaaaaxc", "\n"};
    for (int i = 0; i < 400; ++i) {
        t += words[rng() % (sizeof words / sizeof words[0])];
        t += ' ';
    }
    return t;
}

// Every capacity 1..40, with free slots in between and duplicate identifiers,
// at several thread counts: each record equals a plain serial search.
TEST(RegExpMultiFind, ParallelEqualsSerialRecordByRecord)
{
    const std::string text = sampleText();
    const Qor8u* src = reinterpret_cast<const Qor8u*>(text.data());
    const Qor32s len = static_cast<Qor32s>(text.size());
    std::mt19937 rng(11);
    const int threadCounts[] = {1, 2, 3, 8};
    for (Qor32s capacity = 1; capacity <= 40; ++capacity) {
        // Each used slot has its own pattern object.
        std::vector<std::unique_ptr<Pattern>> pats;
        Set s(capacity);
        for (Qor32s i = 0; i < capacity; ++i) {
            const SlotSpec& slot = kPatterns[rng() % (sizeof kPatterns / sizeof kPatterns[0])];
            pats.push_back(std::make_unique<Pattern>(slot.pattern, slot.options));
            ASSERT_EQ(qorsRegExpMultiAdd(pats.back()->re, static_cast<Qor32s>(1 + rng() % 4), s.set), qorStsOk);
        }
        // Free a few slots in between (the lowest slot of each chosen id).
        for (Qor32s id = 1; id <= 4; ++id) {
            if (rng() % 2) qorsRegExpMultiDelete(id, s.set);
        }

        // The serial reference: qorsRegExpFind_8u per slot, in slot order.
        const Qor32s cap = 64;
        std::vector<QorsRegExpMatch> refMatches(static_cast<size_t>(capacity * cap));
        std::vector<QorsRegExpMultiResult> ref(static_cast<size_t>(capacity));
        for (Qor32s i = 0; i < capacity; ++i) ref[static_cast<size_t>(i)] = {0, 0, cap, 0, &refMatches[static_cast<size_t>(i * cap)]};
        {
#if defined(_OPENMP)
            omp_set_num_threads(64);  // more threads than slots: the serial path
#endif
            ASSERT_EQ(qorsRegExpMultiFind_8u(src, len, ref.data(), s.set), qorStsOk);
        }
        for (int threads : threadCounts) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", threads " << threads);
#if defined(_OPENMP)
            omp_set_num_threads(threads);
#else
            if (threads > 1) continue;
#endif
            std::vector<QorsRegExpMatch> matches(static_cast<size_t>(capacity * cap));
            std::vector<QorsRegExpMultiResult> res(static_cast<size_t>(capacity));
            for (Qor32s i = 0; i < capacity; ++i) res[static_cast<size_t>(i)] = {-5, -5, cap, -5, &matches[static_cast<size_t>(i * cap)]};
            ASSERT_EQ(qorsRegExpMultiFind_8u(src, len, res.data(), s.set), qorStsOk);
            for (Qor32s i = 0; i < capacity; ++i) {
                const auto& a = ref[static_cast<size_t>(i)];
                const auto& b = res[static_cast<size_t>(i)];
                if (a.searched == 0) {  // free slot: untouched in both
                    EXPECT_EQ(b.searched, -5);
                    continue;
                }
                EXPECT_EQ(a.searched, b.searched);
                EXPECT_EQ(a.id, b.id);
                EXPECT_EQ(a.status, b.status);
                ASSERT_EQ(a.numMatches, b.numMatches) << "slot " << i;
                for (Qor32s k = 0; k < a.numMatches; ++k) {
                    EXPECT_EQ(a.matches[k].start, b.matches[k].start);
                    EXPECT_EQ(a.matches[k].length, b.matches[k].length);
                }
            }
        }
    }
#if defined(_OPENMP)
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
    ASSERT_EQ(qorsRegExpSetMatchLimit(0, c.re), qorStsOk);
    qorsRegExpMultiAdd(a.re, 1, s.set);
    qorsRegExpMultiAdd(b.re, 2, s.set);
    qorsRegExpMultiAdd(c.re, 3, s.set);
    std::vector<QorsRegExpMatch> m(3 * 100);
    QorsRegExpMultiResult r[3] = {{0, 0, 100, 0, &m[0]}, {0, 0, 100, 0, &m[100]}, {0, 0, 100, 0, &m[200]}};
#if defined(_OPENMP)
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
