// Tests that a compiled pattern is only read by a search (driver.cpp,
// matcher.cpp, replace.cpp, multi_find.cpp): several threads search,
// replace with and multi-search one object at the same time, and every
// record equals the one of a single-threaded run. Part of the
// ThreadSanitizer run, which reports any write to the shared object.
#include "qorch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks concurrent use of one compiled pattern by comparing results with those of a plain call on
// the test's own thread. Rows of pattern, options and format are compiled into owning objects, and
// small helpers run one search or replacement each and reduce its result to a value that compares
// with ==. Match and output buffers are local to a helper call, so worker threads share just the
// pattern, the subject, the expected values and atomics. Setup must finish before workers start,
// and they are joined before the mismatch count is read or the pattern is freed.
struct Shared {
    const char* pattern;
    const char* options;
    Qor32s format;
};

// Patterns that use every kind of group record and capture slot: repeated
// capturing and non-capturing groups, option groups, conditionals,
// lookarounds, once-only groups and back references.
const Shared kPatterns[] = {
    {"(a|b)*c", "g", 1},
    {"(\\w+)@(\\w+)\\.(com|org)", "g", 1},
    {"(?:(a)|b)+", "g", 1},
    {"(a)?(?(1)b|c)", "g", 1},
    {"(?>(x+))y", "g", 1},
    {"((a)|b)+c", "", 1},
    {"(?i:(t)(w))ain", "g", 1},
    {"(.)\\1", "g", 1},
    {"(?<=(é))(\\w)", "g", 1},
    {"(?=(\\w+))\\w", "g", 1},
    {"([^ ]+) +\\1", "g", 0},
    {"^(\\w+)(?:,(\\w+))*$", "gm", 1},
    {"(ab|a)(c|bcd)(d*)", "g", 1},
};

std::string sharedSubject()
{
    std::string s;
    for (int i = 0; i < 40; ++i) {
        s += "ababc aac bbbc xxxy xy Twain TWAIN mail@host.com x@y.org ";
        s += "éa éb dd the the ab ab abcd abcdd\n";
        s += "one,two,three\nx\n";
        s += std::to_string(i);
        s += '\n';
    }
    return s;
}

// Result of one search in a form independent of buffer addresses. Status and count take part in
// the comparison too, so two runs that both fail are equal only if they fail alike.
struct Outcome {
    QorStatus status = qorStsOk;
    Qor32s count = -1;
    std::vector<long> records;  // offset, length pairs
    bool operator==(const Outcome& o) const
    {
        return status == o.status && count == o.count && records == o.records;
    }
};

Outcome findOnce(QorsRegExp* re, const std::string& subject)
{
    std::vector<QorsRegExpMatch> m(96);
    Outcome out;
    // The count goes in as the capacity of m and comes back as the number of records to read.
    out.count = static_cast<Qor32s>(m.size());
    const Qor8u* src = reinterpret_cast<const Qor8u*>(subject.data());
    out.status = qorsRegExpFind_8u(src, static_cast<Qor32s>(subject.size()), re, m.data(), &out.count);
    const Qor32s n = out.status == qorStsOk ? out.count : 0;
    for (Qor32s i = 0; i < n; ++i) {
        // Pointers become offsets from the subject: the match "aac" in "ababc aac" gives the pair
        // 6, 3. A null start is stored as -1 instead of being subtracted from.
        out.records.push_back(m[i].start ? static_cast<long>(m[i].start - src) : -1);
        out.records.push_back(m[i].length);
    }
    return out;
}

std::string replaceOnce(QorsRegExp* re, const std::string& subject, const char* tmpl)
{
    Qor32s size = 0;
    EXPECT_EQ(qorsRegExpReplaceGetSize(tmpl, &size), qorStsOk);
    // The replacement template is built in this local buffer on each call, so rep has to outlive r
    // and threads never share it.
    std::vector<Qor8u> rep(static_cast<size_t>(size));
    auto* r = reinterpret_cast<QorsRegExpReplace*>(rep.data());
    EXPECT_EQ(qorsRegExpReplaceInit(tmpl, r), qorStsOk);
    // Output can be longer than input: mail@host has 9 bytes, <host at mail> has 14.
    std::vector<Qor8u> dst(subject.size() * 3 + 16);
    std::vector<QorsRegExpMatch> m(4096);
    Qor32s srcLen = static_cast<Qor32s>(subject.size());
    Qor32s dstLen = static_cast<Qor32s>(dst.size());
    Qor32s num = static_cast<Qor32s>(m.size());
    const QorStatus st = qorsRegExpReplace_8u(reinterpret_cast<const Qor8u*>(subject.data()), &srcLen, dst.data(),
                                              &dstLen, m.data(), &num, re, r);
    // A failure becomes text, so a failing worker shows up as a mismatch. On success the returned
    // srcLen is put in front and is compared along with the output.
    if (st != qorStsOk) return "status " + std::to_string(st);
    return std::to_string(srcLen) + ":" + std::string(reinterpret_cast<char*>(dst.data()), static_cast<size_t>(dstLen));
}

// Owns one compiled pattern. Copying is deleted because two owners would free the same object
// twice.
struct Compiled {
    QorsRegExp* re = nullptr;
    explicit Compiled(const Shared& p)
    {
        Qor32s err = -1;
        // ASSERT macros cannot be used in a constructor, so a failure is only recorded here and re
        // may stay null, which is why the setters below are guarded.
        EXPECT_EQ(qorsRegExpInitAlloc(p.pattern, p.options, &re, &err), qorStsOk) << p.pattern;
        if (re) qorsRegExpSetFormat(p.format, re);
        if (re) qorsRegExpSetMatchLimit(10000000, re);
    }
    ~Compiled() { qorsRegExpFree(re); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
};

constexpr int kThreads = 6;
constexpr int kRounds = 6;

TEST(SharedPattern, ThreadsSearchingOneObjectGetTheSingleThreadedRecords)
{
    const std::string subject = sharedSubject();
    // Held by pointer because Compiled can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<Compiled>> pats;
    std::vector<Outcome> expected;
    for (const Shared& p : kPatterns) {
        pats.push_back(std::make_unique<Compiled>(p));
        ASSERT_NE(pats.back()->re, nullptr);
        expected.push_back(findOnce(pats.back()->re, subject));
        EXPECT_EQ(expected.back().status, qorStsOk) << p.pattern;
    }
    // The header and program are the same bytes before and after.
    std::vector<std::vector<Qor8u>> bytes;
    // The snapshot is taken after the baseline searches, so the memcmp at the end covers the
    // threaded phase alone.
    for (size_t k = 0; k < pats.size(); ++k) {
        Qor32s size = 0;
        qorsRegExpGetSize(kPatterns[k].pattern, &size);
        const Qor8u* b = reinterpret_cast<const Qor8u*>(pats[k]->re);
        bytes.emplace_back(b, b + size);
    }

    std::atomic<int> mismatches{0};
    // Holds early threads back until all have been created, so that their searches overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads start; the rest is
        // captured by reference and outlives them through the join.
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                // Every thread walks the patterns in another order.
                for (size_t j = 0; j < pats.size(); ++j) {
                    // With 13 patterns, a prime count, the steps 1 to 6 each visit every pattern
                    // once per round: thread 1 in round 0 takes 0, 2, ... 12, 1, 3 and so on. A
                    // count sharing a factor with a step would leave patterns out.
                    const size_t k = (j * (t + 1) + round) % pats.size();
                    if (!(findOnce(pats[k]->re, subject) == expected[k])) ++mismatches;
                }
            }
        });
    }
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (size_t k = 0; k < pats.size(); ++k) {
        const Qor8u* b = reinterpret_cast<const Qor8u*>(pats[k]->re);
        EXPECT_TRUE(std::memcmp(b, bytes[k].data(), bytes[k].size()) == 0) << "object written: " << kPatterns[k].pattern;
    }
}

TEST(SharedPattern, ThreadsReplacingWithOneObjectGetTheSingleThreadedOutput)
{
    const std::string subject = sharedSubject();
    const Shared p{"(\\w+)@(\\w+)|(a|b)+c", "g", 1};
    Compiled c(p);
    ASSERT_NE(c.re, nullptr);
    const std::string expected = replaceOnce(c.re, subject, "<$2 at $1$3>");
    // Proves the baseline holds a real replacement; otherwise workers could agree on the same
    // "status" text.
    ASSERT_NE(expected.find("<host at mail>"), std::string::npos) << expected;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
                if (replaceOnce(c.re, subject, "<$2 at $1$3>") != expected) ++mismatches;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(SharedPattern, OneObjectInManySlotsOfASetSearchedInParallel)
{
    const std::string subject = sharedSubject();
    std::vector<std::unique_ptr<Compiled>> pats;
    for (const Shared& p : kPatterns) pats.push_back(std::make_unique<Compiled>(p));
    // More slots than any thread count, each pattern in several of them.
    constexpr Qor32s kSlots = 64;
    QorsRegExpMulti* set = nullptr;
    ASSERT_EQ(qorsRegExpMultiInitAlloc(&set, kSlots), qorStsOk);
    // Slots 0, 13, 26, 39 and 52 share pattern 0, for example.
    for (Qor32s i = 0; i < kSlots; ++i)
        ASSERT_EQ(qorsRegExpMultiAdd(pats[static_cast<size_t>(i) % pats.size()]->re, i + 1, set), qorStsOk);
    // Each slot has its own record buffer, with the same capacity of 96 as in findOnce, so that
    // the counts are comparable.
    std::vector<std::vector<QorsRegExpMatch>> recs(kSlots, std::vector<QorsRegExpMatch>(96));
    std::vector<QorsRegExpMultiResult> results(kSlots);
    for (Qor32s i = 0; i < kSlots; ++i) {
        results[i].matches = recs[i].data();
        results[i].numMatches = 96;
        // Cleared so that the later check for 1 shows the call set it.
        results[i].searched = 0;
    }
    const Qor8u* src = reinterpret_cast<const Qor8u*>(subject.data());
    ASSERT_EQ(qorsRegExpMultiFind_8u(src, static_cast<Qor32s>(subject.size()), results.data(), set), qorStsOk);
    for (Qor32s i = 0; i < kSlots; ++i) {
        SCOPED_TRACE(i);
        const Outcome want = findOnce(pats[static_cast<size_t>(i) % pats.size()]->re, subject);
        ASSERT_EQ(results[i].searched, 1);
        ASSERT_EQ(results[i].status, want.status);
        ASSERT_EQ(results[i].numMatches, want.count);
        for (Qor32s r = 0; r < want.count; ++r) {
            const QorsRegExpMatch& m = recs[i][r];
            // Record r sits at 2r (offset) and 2r + 1 (length) in the flattened list.
            EXPECT_EQ(m.start ? static_cast<long>(m.start - src) : -1, want.records[2 * r]);
            EXPECT_EQ(m.length, want.records[2 * r + 1]);
        }
    }
    // The set goes first, while the patterns added to it are still alive; pats frees those at
    // scope exit.
    qorsRegExpMultiFree(set);
}

} // namespace
