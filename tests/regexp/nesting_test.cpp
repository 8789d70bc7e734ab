/*
 * nesting_test.cpp - covers the nesting bound of src/regexp/matcher.cpp:
 * a search never overflows the stack of the thread it runs on; reaching the
 * bound ends it with qorStsRegExpMatchLimit, whatever the match limit. And
 * the cost of a nesting level: 10,000 iterations of a group fit in each
 * MiB of stack, so that a line of 100 KB matches "^(ab)+$".
 */
#include "match_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

#if defined(_WIN32)
/* A thread start routine is stdcall on 32-bit Windows, which a lambda
 * does not convert to. */
DWORD WINAPI runFunction(LPVOID p)
{
    (*static_cast<const std::function<void()>*>(p))();
    return 0;
}
#endif

/* Runs fn on a new thread whose stack holds stackBytes. */
void onThreadWithStack(size_t stackBytes, const std::function<void()>& fn)
{
#if defined(_WIN32)
    HANDLE h = CreateThread(nullptr, stackBytes, runFunction,
                            const_cast<std::function<void()>*>(&fn), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(h, nullptr);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
#else
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr,
                             [](void* p) -> void* {
                                 (*static_cast<const std::function<void()>*>(p))();
                                 return nullptr;
                             },
                             const_cast<std::function<void()>*>(&fn)),
              0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
#endif
}

std::string abSubject(size_t bytes, char last)
{
    std::string s;
    s.reserve(bytes + 1);
    while (s.size() < bytes)
        s += "ab";
    s += last;
    return s;
}

struct NestCase {
    const char* pattern;
    size_t subjectBytes;
};

QorStatus searchOnce(const char* pattern, const std::string& subject, bool plain, std::string* text = nullptr)
{
    auto cp = qortest::compilePattern(pattern, "");
    EXPECT_EQ(cp->status, qorStsOk);
    qorsRegExpSetMatchLimit(0x7FFFFFFF, cp->re);
    const auto r = qortest::runFind(cp->re, subject, 4, plain);
    if (text)
        *text = r.text();
    return r.status;
}

TEST(Nesting, LongSubjectOnTheMainThread_EndsWithMatchLimit)
{
    const std::string subject = abSubject(4u << 20, 'c');
    for (bool plain : {true, false})
        EXPECT_EQ(searchOnce("(a|b)*c", subject, plain), qorStsRegExpMatchLimit);
}

TEST(Nesting, LongSubjectOnSmallStacks_EndsWithMatchLimit)
{
    const std::string subject = abSubject(4u << 20, 'c');
    for (size_t stack : {size_t{64} << 10, size_t{256} << 10, size_t{1} << 20}) {
        QorStatus st = qorStsOk;
        onThreadWithStack(stack, [&] { st = searchOnce("(a|b)*c", subject, false); });
        EXPECT_EQ(st, qorStsRegExpMatchLimit) << stack;
    }
}

TEST(Nesting, OtherDeepShapes_EndWithMatchLimitOnASmallStack)
{
    /* One nesting level per consumed item, per iteration, per once-only
     * iteration and per lazy step. */
    const char* patterns[] = {"(?:ab)*c", "(a|b)*?c", "(?>ab)*c", "(?:a(?=b)b)*c", "(?:(a)|b)+c", "a(?:b|a)*c"};
    const std::string subject = abSubject(1u << 20, 'c');
    for (const char* p : patterns) {
        QorStatus st = qorStsOk;
        onThreadWithStack(size_t{256} << 10, [&] { st = searchOnce(p, subject, false); });
        EXPECT_EQ(st, qorStsRegExpMatchLimit) << p;
    }
}

/* Iterations of the group patterns, one per "ab" pair or per character. */
struct GoalCase {
    const char* pattern;
    size_t subjectBytes;
    const char* expect;
};

TEST(Nesting, TenThousandIterationsFitAThreadOfOneMiB)
{
    const GoalCase cases[] = {
        {"^(a|b)*$", 10000, "ok 2 0+10000 9999+1"},
        {"^(a|b)*?$", 10000, "ok 2 0+10000 9999+1"},
        {"^(?:a|b)+$", 10000, "ok 1 0+10000"},
        {"^(ab)+$", 20000, "ok 2 0+20000 19998+2"},
        {"^(?:ab)+?$", 20000, "ok 1 0+20000"},
        {"^(?>a|b)*$", 10000, "ok 1 0+10000"},
        /* (Two levels per "a": the outer iteration and the inner group.) */
        {"^(?:(a)|b)*$", 6000, "ok 2 0+6000 5998+1"},
    };
    for (const GoalCase& gc : cases) {
        std::string subject = abSubject(gc.subjectBytes, 'x');
        subject.resize(gc.subjectBytes);
        for (bool plain : {true, false}) {
            std::string text;
            onThreadWithStack(size_t{1} << 20, [&] {
                auto cp = qortest::compilePattern(gc.pattern, "");
                ASSERT_EQ(cp->status, qorStsOk);
                qorsRegExpSetMatchLimit(0x7FFFFFFF, cp->re);
                text = qortest::runFind(cp->re, subject, 2, plain).text();
            });
            EXPECT_EQ(text, gc.expect) << gc.pattern << (plain ? " plain" : " shortcuts");
        }
    }
}

TEST(Nesting, LineOfOneHundredKilobytesMatchesOnAThreadOfEightMiB)
{
    const std::string subject = [] {
        std::string s = abSubject(100000, 'x');
        s.resize(100000);
        return s;
    }();
    const GoalCase cases[] = {
        {"^(ab)+$", 100000, "ok 2 0+100000 99998+2"},
        {"^(a|b)*$", 100000, "ok 2 0+100000 99999+1"},
    };
    for (const GoalCase& gc : cases) {
        std::string text;
        onThreadWithStack(size_t{8} << 20, [&] {
            auto cp = qortest::compilePattern(gc.pattern, "");
            ASSERT_EQ(cp->status, qorStsOk);
            qorsRegExpSetMatchLimit(0x7FFFFFFF, cp->re);
            text = qortest::runFind(cp->re, subject, 2, false).text();
        });
        EXPECT_EQ(text, gc.expect) << gc.pattern;
    }
}

TEST(Nesting, ScratchOfAThousandGroupsOnASmallStack_EndsWithMatchLimitOrMatches)
{
    /* 999 groups need 999 group records and 1000 slots of scratch: on a
     * stack too small for them the search ends with the limit status. */
    std::string pattern;
    for (int i = 0; i < 999; ++i)
        pattern += "(a)?";
    pattern += "b";
    for (size_t stack : {size_t{32} << 10, size_t{64} << 10, size_t{1} << 20}) {
        QorStatus st = qorStsOk;
        Qor32s count = -1;
        onThreadWithStack(stack, [&] {
            auto cp = qortest::compilePattern(pattern, "");
            ASSERT_EQ(cp->status, qorStsOk);
            const auto r = qortest::runFind(cp->re, "aab", 1, false);
            st = r.status;
            count = r.count;
        });
        EXPECT_TRUE(st == qorStsRegExpMatchLimit || (st == qorStsOk && count == 1)) << stack << " " << st;
        if (stack >= (size_t{1} << 20)) {
            EXPECT_EQ(st, qorStsOk);
        }
    }
}

TEST(Nesting, ShortSubjectOnASmallStack_StillMatches)
{
    /* (A hundred iterations fit even the large frames of sanitizer builds.) */
    const std::string subject = abSubject(100, 'c');
    std::string text;
    onThreadWithStack(size_t{1} << 20, [&] { searchOnce("(a|b)*c", subject, false, &text); });
    EXPECT_EQ(text, "ok 2 0+101 99+1");
}

} // namespace
