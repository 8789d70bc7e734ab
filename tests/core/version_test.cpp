// Tests version.cpp and alloc.cpp: the version record and the allocation
// services over the core library.
#include "core/internal.h"
#include "core/qorcore/qorcore.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(Alloc, BlocksAreWritableAndReleased)
{
    Qor8u* p = ownMalloc_8u(1000);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5A, 1000);
    ownFree(p);
    ownFree(nullptr);
}

TEST(Core, ThreadCountIsAtLeastOne)
{
    EXPECT_GE(ownGetNumThreads(), 1);
}
