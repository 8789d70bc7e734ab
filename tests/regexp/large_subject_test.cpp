/*
 * large_subject_test.cpp - covers unbounded repetition in
 * src/regexp/matcher.cpp on a subject of 1 GiB: the maximum that stands
 * for "no limit" must not stop a repetition at 2^30 - 1 copies. Skipped
 * where less than 4 GB of memory is free or the subject cannot be had.
 */
#include "qorch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

/* Bytes of memory free for a new allocation, or 0 when unknown. */
unsigned long long freeMemory()
{
#if defined(_WIN32)
    MEMORYSTATUSEX ms;
    ms.dwLength = sizeof ms;
    if (GlobalMemoryStatusEx(&ms))
        return ms.ullAvailPhys;
    return 0;
#else
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit)
        if (key == "MemAvailable:")
            return kb * 1024;
    return 0;
#endif
}

struct Case {
    const char* pattern;
    Qor32s start;
    Qor32s length;
};

TEST(LargeSubject, UnboundedRepetitionOverOneGibibyte)
{
    constexpr size_t kSize = size_t{1} << 30;
    if (freeMemory() < 4ull * 1000 * 1000 * 1000)
        GTEST_SKIP() << "less than 4 GB of memory free";
    std::unique_ptr<Qor8u[]> subject(new (std::nothrow) Qor8u[kSize]);
    if (!subject)
        GTEST_SKIP() << "no room for a subject of 1 GiB in this process";
    std::memset(subject.get(), 'a', kSize);
    const Case cases[] = {
        {".*", 0, static_cast<Qor32s>(kSize)},
        {"a*$", 0, static_cast<Qor32s>(kSize)},
        {"a+", 0, static_cast<Qor32s>(kSize)},
        {"a{1,}b?$", 0, static_cast<Qor32s>(kSize)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        QorsRegExp* re = nullptr;
        Qor32s err = -1;
        ASSERT_EQ(qorsRegExpInitAlloc(c.pattern, "", &re, &err), qorStsOk);
        ASSERT_EQ(qorsRegExpSetMatchLimit(0x7FFFFFFF, re), qorStsOk);
        QorsRegExpMatch m[2];
        Qor32s count = 2;
        EXPECT_EQ(qorsRegExpFind_8u(subject.get(), static_cast<Qor32s>(kSize), re, m, &count), qorStsOk);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(m[0].start - subject.get(), c.start);
        EXPECT_EQ(m[0].length, c.length);
        qorsRegExpFree(re);
    }
}

} // namespace
