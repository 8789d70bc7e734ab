/*
 * find_harness.h - differential sweeps for the substring kernels of
 * src/search/find.cpp and find_rev.cpp: every kernel is run on the same
 * source and pattern, each placed against an inaccessible page (the source
 * ending at the upper guard or starting at the lower one, the pattern
 * likewise), and compared with the test-only reference.
 */
#ifndef QORCH_TEST_FIND_HARNESS_H
#define QORCH_TEST_FIND_HARNESS_H

#include "qorch.h"
#include "reference/find_reference.h"
#include "search/find.h"
#include "support/guard.h"
#include "support/widths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qortest {

template <typename T>
using FindKernel = Qor32s (*)(const T*, Qor32s, const T*, Qor32s);

template <typename T>
struct NamedKernel {
    const char* name;
    FindKernel<T> fn;
};

// Where a string goes in its guarded region: ending `offset` bytes below
// the upper guard, or starting `offset` bytes above the lower guard.
enum class Place { End, Start };

template <typename T>
class FindSweep {
public:
    FindSweep(std::vector<NamedKernel<T>> kernels, FindKernel<T> reference, size_t maxUnits = 70000)
        : kernels_(std::move(kernels)), reference_(reference),
          src_(maxUnits * sizeof(T) + 64), pat_(4096)
    {
    }

    // Runs every kernel with both strings at `place` shifted by `offset`
    // bytes; returns false (after reporting) on the first disagreement.
    bool check(const std::vector<T>& src, const std::vector<T>& pat, Place place, size_t offset)
    {
        const size_t sb = src.size() * sizeof(T), pb = pat.size() * sizeof(T);
        Qor8u* s = place == Place::End ? src_.endAt(sb, offset) : src_.startAt() + offset;
        Qor8u* p = place == Place::End ? pat_.endAt(pb, offset) : pat_.startAt() + offset;
        if (sb) std::memcpy(s, src.data(), sb);
        if (pb) std::memcpy(p, pat.data(), pb);
        const T* ts = reinterpret_cast<const T*>(s);
        const T* tp = reinterpret_cast<const T*>(p);
        const Qor32s n = static_cast<Qor32s>(src.size()), m = static_cast<Qor32s>(pat.size());
        const Qor32s want = reference_(ts, n, tp, m);
        for (const NamedKernel<T>& k : kernels_) {
            const Qor32s got = k.fn(ts, n, tp, m);
            if (got != want) {
                ADD_FAILURE() << k.name << ": n=" << n << " m=" << m << " place="
                              << (place == Place::End ? "end" : "start") << " offset=" << offset
                              << " got " << got << " want " << want << " src=" << show(src)
                              << " pattern=" << show(pat);
                return false;
            }
        }
        return true;
    }

    // Both placements, at offset 0 (both strings touch a guard page) and,
    // for 16-bit units, at offset 1 (odd addresses).
    bool checkBoth(const std::vector<T>& src, const std::vector<T>& pat)
    {
        for (size_t offset = 0; offset < sizeof(T); ++offset) {
            if (!check(src, pat, Place::End, offset) || !check(src, pat, Place::Start, offset)) return false;
        }
        return true;
    }

private:
    static std::string show(const std::vector<T>& v)
    {
        if (v.size() > 80) return "<" + std::to_string(v.size()) + " units>";
        std::string out;
        for (T u : v) out += std::to_string(static_cast<unsigned>(u)) + ",";
        return out;
    }

    std::vector<NamedKernel<T>> kernels_;
    FindKernel<T> reference_;
    GuardedRegion src_;
    GuardedRegion pat_;
};

// Units chosen so that byte-level mistakes show: for 16 bits the bytes of
// 0x0041, 0x4100 and 0x4141 recombine into one another at odd byte
// offsets; for 8 bits two letters, and zero bytes with 0xFF.
template <typename T>
std::vector<std::vector<T>> testAlphabets();

template <>
inline std::vector<std::vector<Qor8u>> testAlphabets<Qor8u>()
{
    return {{'a', 'b'}, {0x00, 0xFF}, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}};
}

template <>
inline std::vector<std::vector<Qor16u>> testAlphabets<Qor16u>()
{
    return {{0x0041, 0x4100, 0x4141}, {0x0000, 0x0100}, {0x0061, 0x0062, 0xFF61, 0x6200}};
}

template <typename T>
std::vector<T> randomUnits(std::mt19937& rng, const std::vector<T>& alphabet, size_t n)
{
    std::vector<T> v(n);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (T& u : v) u = alphabet[pick(rng)];
    return v;
}

// Pattern lengths around the probe offsets, the 4- and 8-unit word sizes
// and the 16-byte block.
inline const std::vector<Qor32s>& sweepPatternLengths()
{
    static const std::vector<Qor32s> lengths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17,
                                                 19, 24, 31, 32, 33, 40, 47, 48, 49, 63, 64, 65, 70};
    return lengths;
}

// Start positions for a pattern of m units in n: every one up to n = 100;
// beyond that the first and last 17 and 8 around the middle (which covers
// every position within a block of 16 units at each end).
inline std::vector<Qor32s> plantPositions(Qor32s n, Qor32s m)
{
    std::vector<Qor32s> out;
    const Qor32s last = n - m;
    for (Qor32s p = 0; p <= last; ++p) {
        const bool nearEnd = p < 17 || last - p < 17;
        const bool nearMid = p >= last / 2 - 4 && p < last / 2 + 4;
        if (n <= 100 || nearEnd || nearMid) out.push_back(p);
    }
    return out;
}

// The planted-pattern sweep: for every source length 0..maxLen, every
// pattern length of the list, and the start positions above, a random
// pattern is written into a random source at p (and, separately, written
// with its last unit changed, so that all but the last unit match at p).
// Sources over 64 units use the first alphabet only.
template <typename T>
void sweepPlanted(FindSweep<T>& sweep, Qor32s maxLen)
{
    std::mt19937 rng(1234);
    const std::vector<std::vector<T>> alphabets = testAlphabets<T>();
    for (size_t a = 0; a < alphabets.size(); ++a) {
        const std::vector<T>& alphabet = alphabets[a];
        for (Qor32s n = 0; n <= maxLen; ++n) {
            if (a > 0 && n > 64) break;
            for (Qor32s m : sweepPatternLengths()) {
                if (m > n) {
                    // Pattern longer than the source: never found.
                    if (m <= n + 2 && !sweep.checkBoth(randomUnits(rng, alphabet, n), randomUnits(rng, alphabet, m))) return;
                    continue;
                }
                const std::vector<T> background = randomUnits(rng, alphabet, n);
                for (Qor32s p : plantPositions(n, m)) {
                    std::vector<T> src = background;
                    const std::vector<T> pat = randomUnits(rng, alphabet, m);
                    std::copy(pat.begin(), pat.end(), src.begin() + p);
                    if (!sweep.checkBoth(src, pat)) return;
                    src[p + m - 1] = pat[m - 1] == alphabet[0] ? alphabet[1] : alphabet[0];
                    if (!sweep.checkBoth(src, pat)) return;
                }
            }
        }
    }
}

// Sources and patterns of one repeated unit (every candidate matches), the
// same with the last pattern unit changed (every candidate fails at the end),
// and with the second unit changed (every candidate passes the first, middle
// and last unit and fails only in the full comparison).
template <typename T>
void sweepRepeated(FindSweep<T>& sweep, Qor32s maxLen, Qor32s maxPattern)
{
    const std::vector<T> alphabet = testAlphabets<T>()[0];
    for (Qor32s n = 0; n <= maxLen; ++n) {
        const std::vector<T> src(n, alphabet[0]);
        for (Qor32s m = 0; m <= maxPattern; ++m) {
            std::vector<T> pat(m, alphabet[0]);
            if (!sweep.checkBoth(src, pat)) return;
            if (m == 0) continue;
            pat[m - 1] = alphabet[1];
            if (!sweep.checkBoth(src, pat)) return;
            if (m >= 3) {
                pat[m - 1] = alphabet[0];
                pat[1] = alphabet[1];
                if (!sweep.checkBoth(src, pat)) return;
            }
        }
    }
}

// Every start offset within the widest block of both strings, at the
// lengths where the block structure changes (of 16- and 32-byte blocks),
// with the match first, in the middle, last and nowhere.
template <typename T>
void sweepOffsets(FindSweep<T>& sweep)
{
    std::mt19937 rng(99);
    const std::vector<T> alphabet = testAlphabets<T>()[2];
    std::vector<Qor32s> lengths;
    for (Qor32s n = 0; n <= 80; ++n) lengths.push_back(n);
    for (Qor32s n : {95, 96, 97, 127, 128, 129, 143, 144, 145, 255, 256, 257, 300, 301}) lengths.push_back(n);
    for (Qor32s n : lengths) {
        for (Qor32s m : {1, 2, 3, 4, 5, 8, 9, 16, 17, 33, 64}) {
            if (m > n) continue;
            for (Qor32s p : {Qor32s(0), (n - m) / 2, n - m, Qor32s(-1)}) {
                std::vector<T> src = randomUnits(rng, alphabet, n);
                const std::vector<T> pat = randomUnits(rng, alphabet, m);
                if (p >= 0) std::copy(pat.begin(), pat.end(), src.begin() + p);
                for (size_t offset = 0; offset < kAlignments; ++offset) {
                    if (!sweep.check(src, pat, Place::End, offset) || !sweep.check(src, pat, Place::Start, offset)) return;
                }
            }
        }
    }
}

// Patterns longer than a block on sources long enough for probes chosen by
// commonness: common letters with two rare units d and d + gap apart (gap
// 8, 16 and 32, a block of either build for either width; d from 0 to 9,
// around the places a probe pair is chosen from), in a source strewn with
// copies that differ from the pattern in one unit (one of the rare ones,
// the first, the last or one between), and the pattern itself first,
// in the middle, last, cut off by the end or nowhere; every start offset.
template <typename T>
void sweepProbePairs(FindSweep<T>& sweep)
{
    std::mt19937 rng(41);
    const std::vector<T> letters = {T('e'), T('t'), T('a'), T(' ')};
    for (Qor32s gap : {8, 16, 32}) {
        for (Qor32s m : {gap + 1, gap + 2, gap + 9, 2 * gap, 2 * gap + 1, 70}) {
            for (Qor32s d = 0; d < 10 && d + gap < m; ++d) {
                std::vector<T> pat = randomUnits(rng, letters, m);
                pat[d] = T('Q');
                pat[d + gap] = T('Z');
                const Qor32s n = 256 + 7 * d + m;
                for (Qor32s p : {Qor32s(0), (n - m) / 2, n - m, n - m + 1, Qor32s(-1)}) {
                    std::vector<T> src = randomUnits(rng, letters, n);
                    const Qor32s spoiled[] = {d, d + gap, 0, m - 1, (d + gap + m) / 2};
                    int k = 0;
                    for (Qor32s at = 0; at + m <= n; at += m + 3 + k % 5, ++k) {
                        std::copy(pat.begin(), pat.end(), src.begin() + at);
                        src[at + spoiled[k % 5]] = T('x');
                    }
                    if (p >= 0 && p + m <= n) std::copy(pat.begin(), pat.end(), src.begin() + p);
                    if (p > n - m) std::copy(pat.begin(), pat.begin() + (n - p), src.begin() + p);
                    for (size_t offset = 0; offset < kAlignments; ++offset) {
                        if (!sweep.check(src, pat, Place::End, offset) || !sweep.check(src, pat, Place::Start, offset)) return;
                    }
                }
            }
        }
    }
}

// Sources long enough for probes chosen by commonness, over units of very
// different commonness in text (blank, 'e', capital, line break, zero, a
// UTF-8 lead byte), with the match near both ends, in the middle and nowhere.
template <typename T>
void sweepTextLike(FindSweep<T>& sweep)
{
    std::mt19937 rng(5);
    const std::vector<T> alphabet = {T(' '), T('e'), T('Q'), T('\n'), T(0), T(0xE2), T('t')};
    for (Qor32s n = 250; n <= 330; ++n) {
        for (Qor32s m : {3, 4, 5, 6, 7, 8, 9, 12, 16, 17, 31, 32, 33, 64, 70}) {
            for (Qor32s p : {Qor32s(0), Qor32s(1), Qor32s(17), (n - m) / 2, n - m - 17, n - m - 1, n - m, Qor32s(-1)}) {
                std::vector<T> src = randomUnits(rng, alphabet, n);
                const std::vector<T> pat = randomUnits(rng, alphabet, m);
                if (p >= 0) std::copy(pat.begin(), pat.end(), src.begin() + p);
                if (!sweep.checkBoth(src, pat)) return;
            }
        }
    }
}

// A few long sources, with the pattern planted near both ends, at block
// boundaries, in the middle, and nowhere.
template <typename T>
void sweepLong(FindSweep<T>& sweep)
{
    std::mt19937 rng(7);
    const std::vector<T> alphabet = testAlphabets<T>()[2];
    for (Qor32s n : {511, 512, 1000, 4095, 4096, 4097, 65537}) {
        for (Qor32s m : {1, 2, 3, 4, 7, 16, 31, 64, 70}) {
            for (Qor32s p : {Qor32s(0), Qor32s(1), Qor32s(15), Qor32s(16), Qor32s(63), Qor32s(64), n / 2,
                             n - m - 64, n - m - 1, n - m, Qor32s(-1)}) {
                std::vector<T> src = randomUnits(rng, alphabet, n);
                const std::vector<T> pat = randomUnits(rng, alphabet, m);
                if (p >= 0) std::copy(pat.begin(), pat.end(), src.begin() + p);
                if (!sweep.checkBoth(src, pat)) return;
            }
        }
    }
}

// Partial occurrences cut by either end of the source: the source ends
// with the first k units of the pattern and starts with its last k units
// (k = m - 1, m / 2 and 1), with the whole pattern nowhere, once at the very
// end or once at the very start; every source length to maxLen, both
// placements, at a start offset that runs through the widest block as the
// lengths change.
template <typename T>
void sweepCutAtEnds(FindSweep<T>& sweep, Qor32s maxLen)
{
    std::mt19937 rng(31);
    const std::vector<T> alphabet = testAlphabets<T>()[2];
    for (Qor32s n = 1; n <= maxLen; ++n) {
        for (Qor32s m : sweepPatternLengths()) {
            if (m > n + 1) break;
            const std::vector<T> pat = randomUnits(rng, alphabet, m);
            for (Qor32s k : {m - 1, m / 2, Qor32s(1)}) {
                if (k < 1 || 2 * k > n) continue;
                for (int whole : {0, 1, 2}) {
                    if (whole != 0 && m > n) continue;
                    std::vector<T> src = randomUnits(rng, alphabet, n);
                    std::copy(pat.begin(), pat.begin() + k, src.end() - k);
                    std::copy(pat.end() - k, pat.end(), src.begin());
                    if (whole == 1) std::copy(pat.begin(), pat.end(), src.end() - m);
                    if (whole == 2) std::copy(pat.begin(), pat.end(), src.begin());
                    const size_t offset = static_cast<size_t>(n + m + k) % kAlignments;
                    if (!sweep.check(src, pat, Place::End, offset) || !sweep.check(src, pat, Place::Start, offset)) return;
                }
            }
        }
    }
}

// Repetitive text, where nearly every stretch of the source could belong
// to an occurrence of a long pattern: the source repeats `period`; the
// pattern is `head`, then the period repeated, then `tail`, cut to m units
// with the tail kept at its end. Each case runs as it is, with the whole
// pattern written at the very end of the source, and with the pattern less
// its last unit at the very end (a near miss cut off by the end).
struct RepetitiveCase {
    const char* what;
    const char* period;
    const char* head;
    const char* tail;
};

inline const std::vector<RepetitiveCase>& repetitiveCases()
{
    static const std::vector<RepetitiveCase> cases = {
        {"one unit, pattern ends with another", "a", "", "b"},
        {"one unit, pattern starts with another", "a", "b", ""},
        {"one unit, another in the middle", "a", "aaaaaaab", ""},
        {"one unit, pattern made of it (found everywhere)", "a", "", ""},
        {"two units, pattern ends out of step", "ab", "", "b"},
        {"two units, pattern starts out of step", "ab", "b", ""},
        {"period of 3 with a doubled unit", "aab", "", "aa"},
        {"period of 7, pattern ends with a new unit", "abcdefg", "", "x"},
        {"period of 7, pattern in a shifted phase", "abcdefg", "defg", ""},
        {"period of 16, last unit changed", "0123456789abcdef", "", "!"},
        {"period of 33, first unit changed", "abcdefghijklmnopqrstuvwxyzABCDEFG", "!", ""},
        {"period of 61, every four-unit piece of the pattern in the text", "the cat sat on the mat and the rat sat on the hat by the vat.", "", "rat"},
    };
    return cases;
}

template <typename T>
std::vector<T> unitsOf(const std::string& s)
{
    std::vector<T> v;
    for (unsigned char c : s) v.push_back(static_cast<T>(c));
    return v;
}

template <typename T>
std::vector<T> repeated(const std::string& period, size_t n)
{
    std::string s;
    while (s.size() < n) s += period;
    s.resize(n);
    return unitsOf<T>(s);
}

// Every case of the table for patterns of 16 to 70 units, on every source
// length to maxLen and a few long ones, at a start offset that runs through
// the widest block as the lengths change.
template <typename T>
void sweepRepetitive(FindSweep<T>& sweep, Qor32s maxLen)
{
    std::vector<Qor32s> lengths;
    for (Qor32s n = 0; n <= maxLen; ++n) lengths.push_back(n);
    for (Qor32s n : {1024, 4096, 4099}) lengths.push_back(n);
    for (const RepetitiveCase& c : repetitiveCases()) {
        for (Qor32s m : {16, 17, 24, 31, 32, 33, 48, 63, 64, 65, 70}) {
            std::string text = c.head;
            while (text.size() < static_cast<size_t>(m)) text += c.period;
            text.resize(static_cast<size_t>(m) - std::strlen(c.tail));
            const std::vector<T> pat = unitsOf<T>(text + c.tail);
            for (Qor32s n : lengths) {
                if (n + 1 < m) continue;
                const size_t offset = static_cast<size_t>(n + m) % kAlignments;
                std::vector<T> src = repeated<T>(c.period, static_cast<size_t>(n));
                if (!sweep.check(src, pat, Place::End, offset) || !sweep.check(src, pat, Place::Start, offset)) return;
                if (m > n) continue;
                std::copy(pat.begin(), pat.end(), src.end() - m);
                if (!sweep.check(src, pat, Place::End, offset) || !sweep.check(src, pat, Place::Start, offset)) return;
                src = repeated<T>(c.period, static_cast<size_t>(n));
                std::copy(pat.begin(), pat.end() - 1, src.end() - (m - 1));
                if (!sweep.check(src, pat, Place::End, offset) || !sweep.check(src, pat, Place::Start, offset)) return;
            }
        }
    }
}

// ---- helpers and the argument-check table shared by both directions -------

inline const Qor8u* u8(const char* s) { return reinterpret_cast<const Qor8u*>(s); }

inline std::u16string widen(const std::string& s)
{
    std::u16string w;
    for (unsigned char c : s) w.push_back(c);
    return w;
}

inline const Qor16u* u16(const std::u16string& s) { return reinterpret_cast<const Qor16u*>(s.data()); }

constexpr Qor32s kUntouched = 12345;

struct CheckCase {
    const char* what;
    bool nullSrc, nullPattern, nullOut;
    Qor32s srcLen, patternLen;
    QorStatus want;
};

// Every status in check order; the last row is a valid call, whose pattern
// length each direction chooses.
inline std::vector<CheckCase> checkCases(Qor32s validPatternLen)
{
    return {
        {"null source", true, false, false, 4, 2, qorStsNullPtr},
        {"null pattern", false, true, false, 4, 2, qorStsNullPtr},
        {"null out-pointer", false, false, true, 4, 2, qorStsNullPtr},
        {"null source, zero lengths", true, false, false, 0, 0, qorStsNullPtr},
        {"null source, negative length", true, false, false, -1, 2, qorStsNullPtr},
        {"null pattern, negative lengths", false, true, false, -1, -1, qorStsNullPtr},
        {"null out-pointer, negative length", false, false, true, 4, -3, qorStsNullPtr},
        {"negative source length", false, false, false, -1, 2, qorStsLength},
        {"negative pattern length", false, false, false, 4, -1, qorStsLength},
        {"most negative lengths", false, false, false, INT32_MIN, INT32_MIN, qorStsLength},
        {"valid", false, false, false, 4, validPatternLen, qorStsOk},
    };
}

// Runs the table on a four-unit source and the pattern {3, 4}; the valid
// call must find the pattern at position 2, every failing one must leave
// the out-pointer untouched.
template <typename T, typename Fn>
void runCheckCases(Fn fn, const T (&src)[4], Qor32s validPatternLen)
{
    const T pat[2] = {3, 4};
    for (const CheckCase& c : checkCases(validPatternLen)) {
        Qor32s pos = kUntouched;
        const QorStatus st = fn(c.nullSrc ? nullptr : src, c.srcLen, c.nullPattern ? nullptr : pat, c.patternLen,
                                c.nullOut ? nullptr : &pos);
        EXPECT_EQ(st, c.want) << c.what;
        EXPECT_EQ(pos, c.want == qorStsOk ? 2 : kUntouched) << c.what;
    }
}

} // namespace qortest

#endif
