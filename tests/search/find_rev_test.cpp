/*
 * Tests src/search/find_rev.cpp: qorsFindRev_8u, qorsFindRev_16u and the
 * reverse kernels and scalar twins behind them.
 */
#include "qorch.h"
#include "reference/find_reference.h"
#include "search/find.h"
#include "search/find_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using qortest::NamedKernel;
using qortest::kUntouched;
using qortest::u16;
using qortest::u8;
using qortest::widen;

namespace {

// Gives the exported function the kernels' signature so it can sit in the same table. A failing
// status becomes -2, which is neither a position nor the -1 of "not found", and a call that
// reports success without writing pos hands back kUntouched.
Qor32s exported8(const Qor8u* s, Qor32s n, const Qor8u* p, Qor32s m)
{
    Qor32s pos = kUntouched;
    if (qorsFindRev_8u(s, n, p, m, &pos) != qorStsOk) return -2;
    return pos;
}

Qor32s exported16(const Qor16u* s, Qor32s n, const Qor16u* p, Qor32s m)
{
    Qor32s pos = kUntouched;
    if (qorsFindRev_16u(s, n, p, m, &pos) != qorStsOk) return -2;
    return pos;
}

// The scalar twin, the vector kernel and the exported function share one signature, so a test can
// loop over them and expect the same index from each. The name serves only to label a failure.
std::vector<NamedKernel<Qor8u>> kernels8()
{
    return {{"ownFindRev_8u_scalar", ownFindRev_8u_scalar},
            {"ownFindRev_8u_sse2", ownFindRev_8u_sse2},
            {"qorsFindRev_8u", exported8}};
}

std::vector<NamedKernel<Qor16u>> kernels16()
{
    return {{"ownFindRev_16u_scalar", ownFindRev_16u_scalar},
            {"ownFindRev_16u_sse2", ownFindRev_16u_sse2},
            {"qorsFindRev_16u", exported16}};
}

TEST(FindRevChecks, FindRev8u_StatusesInCheckOrder_OutUntouchedOnError)
{
    const Qor8u src[4] = {3, 2, 3, 4};
    qortest::runCheckCases<Qor8u>(qorsFindRev_8u, src, 1);
}

TEST(FindRevChecks, FindRev16u_StatusesInCheckOrder_OutUntouchedOnError)
{
    const Qor16u src[4] = {3, 2, 3, 4};
    qortest::runCheckCases<Qor16u>(qorsFindRev_16u, src, 1);
}

// One search with its expected answer: last is the index of the last occurrence, or -1. The
// strings are std::string because some cases hold zero bytes, which a plain C string would end at.
struct RuleCase {
    const char* what;
    std::string src, pattern;
    Qor32s last;
};

// Overlaps count as occurrences: "aaa" lies in "aaaa" at 0 and 1, so the answer is 1. The
// zero-unit case needs its explicit lengths 11 and 3, since a string built from the bare literal
// would stop at the first zero; "d\0e" then lies at 0 and 7.
const RuleCase kRuleCases[] = {
    {"empty pattern, empty source", "", "", -1},
    {"empty pattern", "abc", "", -1},
    {"empty source", "", "a", -1},
    {"pattern longer than source", "abc", "abcd", -1},
    {"pattern equals source", "abcdefgh", "abcdefgh", 0},
    {"overlapping occurrences", "aaaa", "aaa", 1},
    {"3-byte pattern ending at the last byte", "abcxxxxabc", "abc", 7},
    {"3-byte pattern at the first byte only", "abcxxxxxxx", "abc", 0},
    {"1-byte pattern at the first byte", "bxxxxxx", "b", 0},
    {"zero units are ordinary units", std::string("d\0eab\0cd\0ef", 11), std::string("d\0e", 3), 7},
    {"suffix present, first unit absent", "abdabcabc", "xbcabc", -1},
    {"last of several", "xyzabcxyzabcxyz", "abc", 9},
    {"long pattern", "the quick brown fox jumps over the lazy dog, the quick brown fox", "the quick brown fox", 45},
};

TEST(FindRevRule, HandPickedCases_AllKernelsAndReferenceAgree)
{
    for (const RuleCase& c : kRuleCases) {
        const Qor8u* s = u8(c.src.data());
        const Qor8u* p = u8(c.pattern.data());
        const Qor32s n = static_cast<Qor32s>(c.src.size()), m = static_cast<Qor32s>(c.pattern.size());
        EXPECT_EQ(qorref::findRev8(s, n, p, m), c.last) << c.what << " (reference)";
        for (const NamedKernel<Qor8u>& k : kernels8()) EXPECT_EQ(k.fn(s, n, p, m), c.last) << c.what << " " << k.name;
        // The 16-bit pass reuses n, m and the expected index, so widen has to yield one unit per
        // byte.
        const std::u16string ws = widen(c.src), wp = widen(c.pattern);
        for (const NamedKernel<Qor16u>& k : kernels16()) {
            EXPECT_EQ(k.fn(u16(ws), n, u16(wp), m), c.last) << c.what << " " << k.name;
        }
    }
}

TEST(FindRevRule, SixteenBitUnitsDifferingInHighByte_NotFound)
{
    // A kernel that compared low bytes only would take 0x0241 for 0x0041 and answer 2.
    const Qor16u src[] = {0x0141, 0x4142, 0x0241};
    const Qor16u pat[] = {0x0041};
    for (const NamedKernel<Qor16u>& k : kernels16()) EXPECT_EQ(k.fn(src, 3, pat, 1), -1) << k.name;
}

} // namespace
