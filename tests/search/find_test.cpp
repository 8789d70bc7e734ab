/*
 * Tests src/search/find.cpp: qorsFind_8u, qorsFind_16u, qorsFind_Z_8u,
 * qorsFind_Z_16u and the forward kernels and scalar twins behind them.
 */
#include "qorch.h"
#include "reference/find_reference.h"
#include "search/find.h"
#include "search/find_harness.h"
#include "support/guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using qortest::NamedKernel;
using qortest::kUntouched;
using qortest::u16;
using qortest::u8;
using qortest::widen;

namespace {

// Wraps the exported function in the kernels' signature. A failing status turns into -2, so it
// cannot pass for the -1 that means "not found".
Qor32s exported8(const Qor8u* s, Qor32s n, const Qor8u* p, Qor32s m)
{
    Qor32s pos = kUntouched;
    if (qorsFind_8u(s, n, p, m, &pos) != qorStsOk) return -2;
    return pos;
}

Qor32s exported16(const Qor16u* s, Qor32s n, const Qor16u* p, Qor32s m)
{
    Qor32s pos = kUntouched;
    if (qorsFind_16u(s, n, p, m, &pos) != qorStsOk) return -2;
    return pos;
}

// Four entries here against three for 16-bit units, because bytes have separate vector kernels for
// short and long sources. The rule cases run through both, whatever their length.
std::vector<NamedKernel<Qor8u>> kernels8()
{
    return {{"ownFind_8u_scalar", ownFind_8u_scalar},
            {"ownFindShort_8u_sse2", ownFindShort_8u_sse2},
            {"ownFindLong_8u_sse2", ownFindLong_8u_sse2},
            {"qorsFind_8u", exported8}};
}

std::vector<NamedKernel<Qor16u>> kernels16()
{
    return {{"ownFind_16u_scalar", ownFind_16u_scalar},
            {"ownFind_16u_sse2", ownFind_16u_sse2},
            {"qorsFind_16u", exported16}};
}

TEST(FindChecks, Find8u_StatusesInCheckOrder_OutUntouchedOnError)
{
    const Qor8u src[4] = {1, 2, 3, 4};
    qortest::runCheckCases<Qor8u>(qorsFind_8u, src, 2);
}

TEST(FindChecks, Find16u_StatusesInCheckOrder_OutUntouchedOnError)
{
    const Qor16u src[4] = {1, 2, 3, 4};
    qortest::runCheckCases<Qor16u>(qorsFind_16u, src, 2);
}

TEST(FindChecks, FindZ_NullArguments_ReturnNullPtr)
{
    // One pos serves all the calls and is checked once at the end, so a write by any of the four
    // failing calls that receive its address would show there.
    Qor32s pos = kUntouched;
    EXPECT_EQ(qorsFind_Z_8u(nullptr, u8("a"), &pos), qorStsNullPtr);
    EXPECT_EQ(qorsFind_Z_8u(u8("a"), nullptr, &pos), qorStsNullPtr);
    EXPECT_EQ(qorsFind_Z_8u(u8("abc"), u8("b"), nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsFind_Z_8u(nullptr, nullptr, nullptr), qorStsNullPtr);
    const std::u16string s = u"abc", p = u"b";
    EXPECT_EQ(qorsFind_Z_16u(nullptr, u16(p), &pos), qorStsNullPtr);
    EXPECT_EQ(qorsFind_Z_16u(u16(s), nullptr, &pos), qorStsNullPtr);
    EXPECT_EQ(qorsFind_Z_16u(u16(s), u16(p), nullptr), qorStsNullPtr);
    EXPECT_EQ(pos, kUntouched);
}

// ---- the result rule on hand-picked cases ------------------------------------

struct RuleCase {
    const char* what;
    // std::string keeps a length of its own, so a case can contain zero bytes.
    std::string src, pattern;
    // Index of the first occurrence, or -1 when there is none or the pattern is empty.
    Qor32s first;
};

// For "prefix present, last unit absent", "abcab" matches at 0 and at 3 but is followed by 'c' and
// 'd', never by 'e', so a kernel that skipped the last unit would report a false hit. The
// zero-unit strings need the explicit lengths 8 and 3; "d\0e" then starts at 4.
const RuleCase kRuleCases[] = {
    {"empty pattern, empty source", "", "", -1},
    {"empty pattern", "abc", "", -1},
    {"empty source", "", "a", -1},
    {"pattern longer than source", "abc", "abcd", -1},
    {"pattern equals source", "abcdefgh", "abcdefgh", 0},
    {"overlapping occurrences", "aaaa", "aaa", 0},
    {"3-byte pattern ending at the last byte", "xxxxabc", "abc", 4},
    {"2-byte pattern ending at the last byte", "xxxxxab", "ab", 5},
    {"1-byte pattern at the last byte", "xxxxxxb", "b", 6},
    {"zero units are ordinary units", std::string("ab\0cd\0ef", 8), std::string("d\0e", 3), 4},
    {"prefix present, last unit absent", "abcabcabd", "abcabe", -1},
    {"first of several", "xyzabcxyzabc", "abc", 3},
    {"long pattern", "the quick brown fox jumps over the lazy dog, the quick brown fox", "the quick brown fox", 0},
};

TEST(FindRule, HandPickedCases_AllKernelsAndReferenceAgree)
{
    for (const RuleCase& c : kRuleCases) {
        const Qor8u* s = u8(c.src.data());
        const Qor8u* p = u8(c.pattern.data());
        const Qor32s n = static_cast<Qor32s>(c.src.size()), m = static_cast<Qor32s>(c.pattern.size());
        EXPECT_EQ(qorref::find8(s, n, p, m), c.first) << c.what << " (reference)";
        for (const NamedKernel<Qor8u>& k : kernels8()) EXPECT_EQ(k.fn(s, n, p, m), c.first) << c.what << " " << k.name;
        // These strings own the units that the kernels read through u16, so they must outlive the
        // loop below.
        const std::u16string ws = widen(c.src), wp = widen(c.pattern);
        for (const NamedKernel<Qor16u>& k : kernels16()) {
            EXPECT_EQ(k.fn(u16(ws), n, u16(wp), m), c.first) << c.what << " " << k.name;
        }
    }
}

// Not finding the pattern is a result, not an error: the status stays ok and -1 goes to pos. The
// same holds for an empty pattern in an empty source, as long as the pointers are not null.
TEST(FindRule, StatusIsOkWhenNotFound)
{
    Qor32s pos = kUntouched;
    EXPECT_EQ(qorsFind_8u(u8("abc"), 3, u8("x"), 1, &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    // Reset so that the -1 checked below must come from the second call and cannot be left over
    // from the first.
    pos = kUntouched;
    EXPECT_EQ(qorsFind_8u(u8("abc"), 0, u8("a"), 0, &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
}

TEST(FindRule, SixteenBitUnitsDifferingInHighByte_NotFound)
{
    // Looking at low bytes only, a kernel would match 0x0141 against 0x0041 and answer 0.
    const Qor16u src[] = {0x0141, 0x4142, 0x0241};
    const Qor16u pat[] = {0x0041};
    for (const NamedKernel<Qor16u>& k : kernels16()) EXPECT_EQ(k.fn(src, 3, pat, 1), -1) << k.name;
}

// ---- the short- and long-source kernels ---------------------------------------

TEST(FindKernelSwitch, SourcesOf143And144Bytes_SamePosition)
{
    for (Qor32s m : {1, 2, 3, 4, 5, 8, 9, 17, 64}) {
        // The last start, 143 - m, puts the match flush against the end of the shortest source;
        // for m = 64 that is 79 to 142.
        for (Qor32s at : {0, 1, 15, 16, 63, 64, 100, 143 - m}) {
            // Drops starts whose match would not fit in 143 bytes, such as 100 with m = 64, so the
            // same expected position holds for every n below.
            if (at + m > 143) continue;
            std::vector<Qor8u> src(300, 'a');
            // The pattern is one 'c' followed by 'b's, and the source is all 'a' around it, so it
            // occurs exactly once and first occurrence is not in question.
            std::vector<Qor8u> pat(m, 'b');
            pat[0] = 'c';
            std::copy(pat.begin(), pat.end(), src.begin() + at);
            for (Qor32s n : {143, 144, 145, 160, 300}) {
                // Bytes beyond the match differ between the lengths.
                std::vector<Qor8u> s = src;
                // The filler runs through 'd', 'e' and 'f' (index 143 gives 'f'), none of which is
                // in the pattern, so the longer sources gain no second match.
                for (Qor32s i = 143; i < n; ++i) s[i] = static_cast<Qor8u>('d' + i % 3);
                Qor32s pos = kUntouched;
                ASSERT_EQ(qorsFind_8u(s.data(), n, pat.data(), m, &pos), qorStsOk);
                EXPECT_EQ(pos, at) << "n=" << n << " m=" << m;
                // Both kernels are also called directly at each length, on both sides of the
                // switch. As long as they agree, moving the switch point cannot change a result.
                EXPECT_EQ(ownFindShort_8u_sse2(s.data(), n, pat.data(), m), at);
                EXPECT_EQ(ownFindLong_8u_sse2(s.data(), n, pat.data(), m), at);
            }
        }
    }
}

// The differential sweeps of both directions are in find_sweep_test.cpp.

// ---- zero-terminated forms --------------------------------------------------------

TEST(FindZ, PatternEndsAtItsFirstZeroUnit)
{
    Qor32s pos = kUntouched;
    // The pattern is "cd": the bytes after its zero are not part of it.
    EXPECT_EQ(qorsFind_Z_8u(u8("abcdxx"), u8("cd\0zz"), &pos), qorStsOk);
    EXPECT_EQ(pos, 2);
    // The source ends at its first zero: "cd" after it is not seen.
    EXPECT_EQ(qorsFind_Z_8u(u8("ab\0cd"), u8("cd"), &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    // An empty pattern is not found even in an empty source, the same rule as for the length-based
    // function.
    EXPECT_EQ(qorsFind_Z_8u(u8("abc"), u8(""), &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(qorsFind_Z_8u(u8(""), u8(""), &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    const std::u16string s = u"abcd\0cd", p = u"cd\0ab";
    pos = kUntouched;
    EXPECT_EQ(qorsFind_Z_16u(u16(s), u16(p), &pos), qorStsOk);
    EXPECT_EQ(pos, 2);
    // The explicit length 5 keeps the units behind the zero; built from the bare literal, the
    // string would hold just "ab".
    const std::u16string s2(u"ab\0cd", 5);
    EXPECT_EQ(qorsFind_Z_16u(u16(s2), u16(u"cd"), &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
}

// Both strings end with their terminator against the guard page, 16-bit ones
// also at odd addresses; the result is that of the length-based function.
TEST(FindZ, TerminatorsAgainstGuardPage_MatchLengthBasedSearch)
{
    // The regions are reused for every length. Each string is placed anew so that its last byte,
    // not its first, has the fixed position.
    qortest::GuardedRegion srcRegion(4096), patRegion(4096);
    for (Qor32s n = 0; n <= 150; ++n) {
        for (Qor32s m : {0, 1, 2, 3, 4, 7, 16, 33}) {
            // One element more than the string, zero-filled, so the last one is already the
            // terminator.
            std::vector<Qor8u> src(n + 1, 0), pat(m + 1, 0);
            // Gives the repeating units a, c, e, b, d, never zero, so the source cannot end before
            // n.
            for (Qor32s i = 0; i < n; ++i) src[i] = static_cast<Qor8u>('a' + (i * 7) % 5);
            // Copies the pattern from a third of the way into the source, so that it usually
            // occurs. Past the source's end it falls back to src[i]: with n = 6 and m = 7 the
            // first four units are src[2] to src[5], the next two src[4] and src[5].
            for (Qor32s i = 0; i < m && i < n; ++i) pat[i] = src[n / 3 + i < n ? n / 3 + i : i];
            // When the pattern is longer than the source, the rest must be nonzero. A zero left
            // here would end the pattern early for the zero-terminated call, while the reference
            // would still be given m units.
            for (Qor32s i = n; i < m; ++i) pat[i] = 'q';
            Qor8u* s = srcRegion.endAt(n + 1);
            Qor8u* p = patRegion.endAt(m + 1);
            std::memcpy(s, src.data(), n + 1);
            std::memcpy(p, pat.data(), m + 1);
            Qor32s pos = kUntouched;
            ASSERT_EQ(qorsFind_Z_8u(s, p, &pos), qorStsOk);
            EXPECT_EQ(pos, qorref::find8(s, n, p, m)) << "n=" << n << " m=" << m;

            for (size_t slack : {0, 1}) {
                // Overwrites the 8-bit strings in the same regions, so the 8-bit checks above have
                // to be finished by now.
                Qor8u* s16 = srcRegion.endAt(2 * (n + 1), slack);
                Qor8u* p16 = patRegion.endAt(2 * (m + 1), slack);
                for (Qor32s i = 0; i <= n; ++i) {
                    // Nonzero units get a high byte, 'a' becoming 0x0161, while zero stays zero.
                    // The terminator, copied too because i runs up to n, thus remains the only
                    // zero unit.
                    const Qor16u u = src[i] ? static_cast<Qor16u>(src[i] | 0x0100) : 0;
                    // Copied as bytes because with slack 1 the address is odd, where a store
                    // through a 16-bit pointer would be misaligned.
                    std::memcpy(s16 + 2 * i, &u, 2);
                }
                for (Qor32s i = 0; i <= m; ++i) {
                    // The pattern needs the same mapping as the source, or the two would no longer
                    // share any units.
                    const Qor16u u = pat[i] ? static_cast<Qor16u>(pat[i] | 0x0100) : 0;
                    std::memcpy(p16 + 2 * i, &u, 2);
                }
                const Qor16u* ws = reinterpret_cast<const Qor16u*>(s16);
                const Qor16u* wp = reinterpret_cast<const Qor16u*>(p16);
                pos = kUntouched;
                ASSERT_EQ(qorsFind_Z_16u(ws, wp, &pos), qorStsOk);
                EXPECT_EQ(pos, qorref::find16(ws, n, wp, m)) << "n=" << n << " m=" << m << " slack=" << slack;
            }
        }
    }
}

} // namespace
