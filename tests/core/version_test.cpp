// Tests version.cpp and alloc.cpp: the version record and the allocation
// services over the core library; and the core library's thread count.
#include "core/internal.h"
#include "core/qorcore/qorcore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#if defined(QORCH_TEST_OPENMP)
#include <omp.h>
#endif

TEST(Version, RecordHasTheLibraryNumbersAndTexts)
{
    const QorLibraryVersion* v = qorchGetLibVersion();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v, qorchGetLibVersion());
    EXPECT_EQ(v->major, 6);
    EXPECT_EQ(v->minor, 1);
    EXPECT_EQ(v->build, 137);
    EXPECT_EQ(v->revision, 742);
    EXPECT_EQ(std::memcmp(v->targetCode, "s8\0\0", 4), 0);
    EXPECT_STREQ(v->fileName, "qorchs8-6.1.dll");
    EXPECT_STREQ(v->versionText, "6.1 build 137.20");
    EXPECT_STREQ(v->buildDate, "Jun 10 2009");
}

TEST(Alloc, NonPositiveSizesGiveNull)
{
    EXPECT_EQ(ownMalloc_8u(0), nullptr);
    EXPECT_EQ(ownMalloc_8u(-1), nullptr);
    EXPECT_EQ(ownMalloc_8u(INT32_MIN), nullptr);
}

// Live blocks are apart and keep what was written to them.
TEST(Alloc, BlocksAreDisjointAndKeepTheirContents)
{
    const Qor32s sizes[] = {1, 7, 1000, 65536};
    std::vector<Qor8u*> blocks;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        Qor8u* p = ownMalloc_8u(sizes[i]);
        ASSERT_NE(p, nullptr) << sizes[i];
        std::memset(p, static_cast<int>(0x11 * (i + 1)), static_cast<size_t>(sizes[i]));
        blocks.push_back(p);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (Qor32s k = 0; k < sizes[i]; ++k) ASSERT_EQ(blocks[i][k], static_cast<Qor8u>(0x11 * (i + 1))) << i << " " << k;
        for (size_t j = 0; j < blocks.size(); ++j) {
            if (i != j) {
                EXPECT_TRUE(blocks[i] + sizes[i] <= blocks[j] || blocks[j] + sizes[j] <= blocks[i]) << i << " " << j;
            }
        }
    }
    for (Qor8u* p : blocks) ownFree(p);
    ownFree(nullptr);  // releases nothing
}

// The thread count is OpenMP's where the core library is built with it (and
// follows OMP_NUM_THREADS; the test run "core_thread_count" sets it to the
// QORCH_EXPECT_THREADS it expects), else the number of processors.
TEST(Core, ThreadCountFollowsTheRuntime)
{
#if defined(QORCH_TEST_OPENMP)
    EXPECT_EQ(ownGetNumThreads(), omp_get_max_threads());
#else
    const unsigned hw = std::thread::hardware_concurrency();
    EXPECT_EQ(ownGetNumThreads(), hw < 1 ? 1 : static_cast<Qor32s>(hw));
#endif
    if (const char* want = std::getenv("QORCH_EXPECT_THREADS")) {
        EXPECT_EQ(ownGetNumThreads(), std::atoi(want));
    }
}
