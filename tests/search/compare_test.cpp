// Tests compare.cpp, compare_latin.cpp and equal.cpp: qorsCompare_8u/16u,
// qorsCompareIgnoreCaseLatin_8u/16u, qorsEqual_8u/16u and their kernels,
// against the unit-loop references of tests/reference.
#include "reference/compare_hash_reference.h"
#include "search/compare.h"
#include "text/case_unicode.h"
#include "support/guard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

using qortest::GuardedRegion;

#include "reference/case_reference.h"
#include "support/widths.h"

namespace {

// memcpy / memcmp that accept the null data() of an empty vector.
inline void copyBytes(void* d, const void* s, size_t n)
{
    if (n != 0) std::memcpy(d, s, n);
}
inline int compareBytes(const void* a, const void* b, size_t n) { return n == 0 ? 0 : std::memcmp(a, b, n); }

// Lowercase of a unit, and a unit of the other case, by the reference.
Qor32u foldFull(Qor32u u) { return qorref::lower16(static_cast<Qor16u>(u)); }
Qor32u caseFlipFull(Qor32u u) { return qorref::upper16(static_cast<Qor16u>(u)); }

template <typename T>
using CompareApi = QorStatus(QOR_STDCALL*)(const T*, const T*, Qor32s, Qor32s*);
template <typename T>
using IndexKernel = Qor32s (*)(const T*, const T*, Qor32s);
template <typename T>
using Reference = Qor32s (*)(const T*, const T*, Qor32s);

std::vector<Qor16u> u16(std::initializer_list<Qor16u> l) { return l; }
std::vector<Qor8u> u8(const char* s) { return std::vector<Qor8u>(s, s + std::strlen(s)); }

// ---- examples -------------------------------------------------------------

struct Example8 {
    const char* what;
    CompareApi<Qor8u> api;
    std::vector<Qor8u> a, b;
    Qor32s expected;
};

TEST(Compare, ExamplesOf8BitForms)
{
    const Example8 cases[] = {
        {"unsigned bytes 0x01 vs 0xFF", qorsCompare_8u, {0x01}, {0xFF}, -254},
        {"first difference wins, not reduced", qorsCompare_8u, u8("abcz"), u8("abaa"), 'c' - 'a'},
        {"equal strings", qorsCompare_8u, u8("hello"), u8("hello"), 0},
        {"case differs only", qorsCompareIgnoreCaseLatin_8u, u8("Hello, World"), u8("hELLO, wORLD"), 0},
        {"A vs a", qorsCompareIgnoreCaseLatin_8u, u8("A"), u8("a"), 0},
        {"A vs _ (folds to lowercase)", qorsCompareIgnoreCaseLatin_8u, u8("A"), u8("_"), 2},
        {"Z vs [", qorsCompareIgnoreCaseLatin_8u, u8("Z"), u8("["), 'z' - '['},
        {"no folding above 127", qorsCompareIgnoreCaseLatin_8u, {0xC0}, {0xE0}, -32},
        {"@ is not a letter", qorsCompareIgnoreCaseLatin_8u, u8("@"), u8("`"), '@' - '`'},
        {"equal", qorsEqual_8u, u8("same"), u8("same"), 1},
        {"unequal", qorsEqual_8u, u8("same"), u8("sane"), 0},
    };
    for (const Example8& c : cases) {
        Qor32s r = 12345;
        EXPECT_EQ(c.api(c.a.data(), c.b.data(), static_cast<Qor32s>(c.a.size()), &r), qorStsOk) << c.what;
        EXPECT_EQ(r, c.expected) << c.what;
    }
}

struct Example16 {
    const char* what;
    CompareApi<Qor16u> api;
    std::vector<Qor16u> a, b;
    Qor32s expected;
};

TEST(Compare, ExamplesOf16BitForms)
{
    const Example16 cases[] = {
        {"unsigned units 0x0001 vs 0xFFFF", qorsCompare_16u, u16({1}), u16({0xFFFF}), -65534},
        {"0xFFFF vs 0", qorsCompare_16u, u16({0xFFFF}), u16({0}), 65535},
        {"Cyrillic A, Latin only", qorsCompareIgnoreCaseLatin_16u, u16({0x0410}), u16({0x0430}), -32},
        {"A grave, Latin only", qorsCompareIgnoreCaseLatin_16u, u16({0x00C0}), u16({0x00E0}), -32},
        {"high byte set: 0x0141 is not a letter", qorsCompareIgnoreCaseLatin_16u, u16({0x0141}), u16({0x0161}), -32},
        {"A vs a", qorsCompareIgnoreCaseLatin_16u, u16({'A', 'b'}), u16({'a', 'B'}), 0},
        {"equal", qorsEqual_16u, u16({1, 2, 3}), u16({1, 2, 3}), 1},
        {"unequal in high byte", qorsEqual_16u, u16({0x0101}), u16({0x0001}), 0},
    };
    for (const Example16& c : cases) {
        Qor32s r = 12345;
        EXPECT_EQ(c.api(c.a.data(), c.b.data(), static_cast<Qor32s>(c.a.size()), &r), qorStsOk) << c.what;
        EXPECT_EQ(r, c.expected) << c.what;
    }
}

TEST(Compare, ZeroLengthComparesEqualWhateverTheData)
{
    const Qor8u a8[] = {1}, b8[] = {2};
    const Qor16u a16[] = {1}, b16[] = {2};
    Qor32s r = 7;
    for (CompareApi<Qor8u> f : {qorsCompare_8u, qorsCompareIgnoreCaseLatin_8u}) {
        r = 7;
        EXPECT_EQ(f(a8, b8, 0, &r), qorStsOk);
        EXPECT_EQ(r, 0);
    }
    for (CompareApi<Qor16u> f : {qorsCompare_16u, qorsCompareIgnoreCaseLatin_16u}) {
        r = 7;
        EXPECT_EQ(f(a16, b16, 0, &r), qorStsOk);
        EXPECT_EQ(r, 0);
    }
    r = 7;
    EXPECT_EQ(qorsEqual_8u(a8, b8, 0, &r), qorStsOk);
    EXPECT_EQ(r, 1);
    r = 7;
    EXPECT_EQ(qorsEqual_16u(a16, b16, 0, &r), qorStsOk);
    EXPECT_EQ(r, 1);
}

TEST(Compare, DifferencesAfterTheLengthAreIgnored)
{
    const Qor8u a[] = {'x', 'y', 'z', 1};
    const Qor8u b[] = {'x', 'y', 'z', 2};
    Qor32s r = 7;
    EXPECT_EQ(qorsCompare_8u(a, b, 3, &r), qorStsOk);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(qorsEqual_8u(a, b, 3, &r), qorStsOk);
    EXPECT_EQ(r, 1);
}

// ---- argument checks --------------------------------------------------------

template <typename T>
void checkArguments(CompareApi<T> f, const char* name)
{
    const T s[2] = {1, 2};
    Qor32s r = 777;
    EXPECT_EQ(f(nullptr, s, 1, &r), qorStsNullPtr) << name;
    EXPECT_EQ(f(s, nullptr, 1, &r), qorStsNullPtr) << name;
    EXPECT_EQ(f(s, s, 1, nullptr), qorStsNullPtr) << name;
    EXPECT_EQ(f(nullptr, s, -1, &r), qorStsNullPtr) << name << ": pointers are checked before the length";
    EXPECT_EQ(f(s, s, -1, nullptr), qorStsNullPtr) << name;
    EXPECT_EQ(f(nullptr, nullptr, 0, &r), qorStsNullPtr) << name;
    EXPECT_EQ(f(s, s, -1, &r), qorStsLength) << name;
    EXPECT_EQ(f(s, s, INT32_MIN, &r), qorStsLength) << name;
    EXPECT_EQ(r, 777) << name << ": a failing call writes nothing";
}

TEST(Compare, ArgumentChecksInOrder)
{
    checkArguments<Qor8u>(qorsCompare_8u, "qorsCompare_8u");
    checkArguments<Qor16u>(qorsCompare_16u, "qorsCompare_16u");
    checkArguments<Qor8u>(qorsCompareIgnoreCaseLatin_8u, "qorsCompareIgnoreCaseLatin_8u");
    checkArguments<Qor16u>(qorsCompareIgnoreCaseLatin_16u, "qorsCompareIgnoreCaseLatin_16u");
    checkArguments<Qor8u>(qorsEqual_8u, "qorsEqual_8u");
    checkArguments<Qor16u>(qorsEqual_16u, "qorsEqual_16u");
}

// ---- differential sweep -----------------------------------------------------

std::vector<Qor32s> sweepLengths()
{
    std::vector<Qor32s> l;
    for (Qor32s n = 0; n <= 300; ++n) l.push_back(n);
    for (Qor32s n : {511, 512, 513, 1000, 4095, 4096, 4097}) l.push_back(n);
    return l;
}

// Positions of the first difference for one length: every one for short
// strings, the block edges and a few inner ones for long strings; -1 = none.
std::vector<Qor32s> diffPositions(Qor32s len)
{
    std::vector<Qor32s> p{-1};
    if (len <= 300) {
        for (Qor32s i = 0; i < len; ++i) p.push_back(i);
        return p;
    }
    for (Qor32s i : {0, 1, 15, 16, 17, 31, 32, 63, 64, 65, len / 2, len - 65, len - 64, len - 17, len - 16, len - 15, len - 2, len - 1})
        p.push_back(i);
    return p;
}

template <typename T>
T randomUnit(std::mt19937& rng, bool latinAlphabet)
{
    if (latinAlphabet) {
        // letters of both cases, the punctuation around them, bytes above 127,
        // and for 16 bits units whose low byte looks like a letter
        static const Qor32u extra[] = {'@', '[', '\\', ']', '^', '_', '`', '{', 0x7F, 0x80, 0xC0, 0xE0, 0xFF, 0};
        const Qor32u r = rng() % 64;
        if (r < 26) return static_cast<T>('A' + r);
        if (r < 52) return static_cast<T>('a' + r - 26);
        if (r < 52 + 14) {
            Qor32u v = extra[r - 52];
            if (sizeof(T) == 2 && (rng() & 1)) v = 0x100 * (1 + rng() % 255) + ('A' + rng() % 26);
            return static_cast<T>(v);
        }
    }
    return static_cast<T>(rng());
}

Qor32u foldFull(Qor32u u);
Qor32u caseFlipFull(Qor32u u);

template <typename T>
Qor32u caseFold(T u)
{
    return (u >= 'A' && u <= 'Z') ? u + 32u : u;
}

template <typename T>
T caseFlip(T u, bool full);

template <typename T>
T caseFlip(T u, bool full)
{
    if (full) {
        const Qor32u other = foldFull(u) == u ? caseFlipFull(u) : foldFull(u);
        return foldFull(other) == foldFull(u) ? static_cast<T>(other) : u;
    }
    if (u >= 'A' && u <= 'Z') return static_cast<T>(u + 32);
    if (u >= 'a' && u <= 'z') return static_cast<T>(u - 32);
    return u;
}

// Runs the API, its vector kernel and its scalar twin over the sweep with
// both strings against guard pages (one ending at the upper guard, the other
// starting at an offset 0..15 from the lower one, then the other way round)
// and compares all three with the reference.
enum class Fold { None, Latin, Full };

Qor32u foldFull(Qor32u u);

template <typename T>
void sweep(const char* name, CompareApi<T> api, IndexKernel<T> vec, IndexKernel<T> scalar, Reference<T> ref,
           bool latin, bool isEqual, Fold fold = Fold::None)
{
    if (latin && fold == Fold::None) fold = Fold::Latin;
    auto folded = [fold](T u) -> Qor32u {
        return fold == Fold::Latin ? caseFold(u) : fold == Fold::Full ? foldFull(u) : u;
    };
    std::mt19937 rng(12345);
    GuardedRegion ra(4097 * sizeof(T) + 64), rb(4097 * sizeof(T) + 64);
    std::vector<T> a, b;
    int failures = 0;
    for (Qor32s len : sweepLengths()) {
        for (Qor32s pos : diffPositions(len)) {
            a.resize(len);
            b.resize(len);
            for (Qor32s i = 0; i < len; ++i) {
                a[i] = randomUnit<T>(rng, latin);
                b[i] = latin && (rng() & 1) ? caseFlip(a[i], fold == Fold::Full) : a[i];
            }
            if (pos >= 0) {
                do {
                    b[pos] = randomUnit<T>(rng, latin);
                } while (folded(a[pos]) == folded(b[pos]));
                for (Qor32s i = pos + 1; i < len; ++i) b[i] = randomUnit<T>(rng, latin);
            }
            const Qor32s want = ref(a.data(), b.data(), len);
            const int widest = static_cast<int>(qortest::kAlignments);
            const int offsets = len <= 300 ? widest : 4;
            for (int o = 0; o < offsets; ++o) {
                const int off = len <= 300 ? o : (o * 5) % widest;
                for (int mode = 0; mode < 2; ++mode) {
                    Qor8u* pa = mode == 0 ? ra.endAt(len * sizeof(T)) : ra.startAt() + off;
                    Qor8u* pb = mode == 0 ? rb.startAt() + off : rb.endAt(len * sizeof(T));
                    copyBytes(pa, a.data(), len * sizeof(T));
                    copyBytes(pb, b.data(), len * sizeof(T));
                    const T* x = reinterpret_cast<const T*>(pa);
                    const T* y = reinterpret_cast<const T*>(pb);
                    Qor32s got = 999999;
                    const QorStatus st = api(x, y, len, &got);
                    const Qor32s iv = vec(x, y, len), is = scalar(x, y, len);
                    const bool ok = st == qorStsOk && got == want &&
                                    (isEqual ? (iv == want && is == want) : (iv == is && iv == (pos < 0 ? len : pos)));
                    if (!ok && failures++ < 5) {
                        ADD_FAILURE() << name << ": len " << len << " first difference " << pos << " offset " << off
                                      << " mode " << mode << ": got " << got << " want " << want << ", kernel " << iv
                                      << " scalar " << is;
                    }
                }
            }
        }
    }
}

TEST(CompareSweep, Compare8uMatchesReference)
{
    sweep<Qor8u>("qorsCompare_8u", qorsCompare_8u, ownFirstDiff_8u, ownFirstDiff_8u_scalar, qorref::compare8, false, false);
}

TEST(CompareSweep, Compare16uMatchesReference)
{
    sweep<Qor16u>("qorsCompare_16u", qorsCompare_16u, ownFirstDiff_16u, ownFirstDiff_16u_scalar, qorref::compare16, false,
                  false);
}

TEST(CompareSweep, CompareIgnoreCaseLatin8uMatchesReference)
{
    sweep<Qor8u>("qorsCompareIgnoreCaseLatin_8u", qorsCompareIgnoreCaseLatin_8u, ownFirstDiffLatin_8u,
                 ownFirstDiffLatin_8u_scalar, qorref::compareLatin8, true, false);
}

TEST(CompareSweep, CompareIgnoreCaseLatin16uMatchesReference)
{
    sweep<Qor16u>("qorsCompareIgnoreCaseLatin_16u", qorsCompareIgnoreCaseLatin_16u, ownFirstDiffLatin_16u,
                  ownFirstDiffLatin_16u_scalar, qorref::compareLatin16, true, false);
}

TEST(CompareSweep, Equal8uMatchesReference)
{
    sweep<Qor8u>("qorsEqual_8u", qorsEqual_8u, ownEqual_8u, ownEqual_8u_scalar, qorref::equal8, false, true);
}

TEST(CompareSweep, Equal16uMatchesReference)
{
    sweep<Qor16u>("qorsEqual_16u", qorsEqual_16u, ownEqual_16u, ownEqual_16u_scalar, qorref::equal16, false, true);
}

// Exact comparison with both strings sharing one buffer at different
// offsets: the aligned-first-string path must not depend on the second.
TEST(CompareSweep, Compare8uEveryRelativeAlignment)
{
    std::mt19937 rng(7);
    const int widest = static_cast<int>(qortest::kAlignments);
    std::vector<Qor8u> buf(2 * 416 + 2 * 64);
    // A base on a boundary of the widest block, so that oa and ob are the
    // strings' offsets from such boundaries.
    Qor8u* const base = buf.data() + (widest - reinterpret_cast<uintptr_t>(buf.data()) % widest) % widest;
    for (int oa = 0; oa < widest; ++oa) {
        for (int ob = 0; ob < widest; ++ob) {
            for (Qor32s len : {16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 333}) {
                Qor8u* a = base + oa;
                Qor8u* b = base + 416 + ob;
                for (Qor32s i = 0; i < len; ++i) a[i] = b[i] = static_cast<Qor8u>(rng());
                const Qor32s pos = static_cast<Qor32s>(rng() % len);
                b[pos] = static_cast<Qor8u>(a[pos] ^ (1 + rng() % 255));
                Qor32s r = 0;
                ASSERT_EQ(qorsCompare_8u(a, b, len, &r), qorStsOk);
                ASSERT_EQ(r, a[pos] - b[pos]) << oa << " " << ob << " " << len;
                ASSERT_EQ(qorsEqual_8u(a, b, len, &r), qorStsOk);
                ASSERT_EQ(r, 0);
                ASSERT_EQ(ownFirstDiffLatin_8u(a, b, len), ownFirstDiffLatin_8u_scalar(a, b, len));
            }
        }
    }
}

// Every pair of byte values (and, for 16-bit units, of low bytes under a
// few high bytes) put into a string of equal letters of mixed case at a place
// in the main 64-byte loop, in the 16-byte steps after it and in the last
// block: the one-pass fold must agree with the plain one on pairs that
// differ in bit 5 only without being letters ('@' and '`', '[' and '{',
// 0xC1 and 0xE1), on letters of either case and on everything else.
TEST(CompareSweep, LatinEveryUnitPairAtEveryKindOfPlace)
{
    constexpr Qor32s len = 130;  // the 64-byte loop, then 16-byte steps, then the last block
    std::vector<Qor8u> a(len), b(len);
    std::vector<Qor16u> a16(len), b16(len);
    for (Qor32s i = 0; i < len; ++i) {
        a[i] = static_cast<Qor8u>('a' + i % 26);
        b[i] = static_cast<Qor8u>(i % 3 == 0 ? a[i] - 32 : a[i]);
        a16[i] = a[i];
        b16[i] = b[i];
    }
    for (Qor32s at : {5, 70, 100, 127}) {
        for (Qor32u x = 0; x < 256; ++x) {
            for (Qor32u y = 0; y < 256; ++y) {
                std::vector<Qor8u> p = a, q = b;
                p[at] = static_cast<Qor8u>(x);
                q[at] = static_cast<Qor8u>(y);
                ASSERT_EQ(ownFirstDiffLatin_8u(p.data(), q.data(), len), ownFirstDiffLatin_8u_scalar(p.data(), q.data(), len))
                    << std::hex << x << " " << y << std::dec << " at " << at;
            }
        }
        for (Qor32u high : {0x00u, 0x01u, 0x80u, 0xFFu}) {
            for (Qor32u x = 0; x < 256; ++x) {
                for (Qor32u y : {x ^ 0x20u, x, (x + 1) & 0xFFu}) {
                    std::vector<Qor16u> p = a16, q = b16;
                    p[at] = static_cast<Qor16u>(high << 8 | x);
                    q[at] = static_cast<Qor16u>(high << 8 | y);
                    ASSERT_EQ(ownFirstDiffLatin_16u(p.data(), q.data(), len),
                              ownFirstDiffLatin_16u_scalar(p.data(), q.data(), len))
                        << std::hex << high << " " << x << " " << y << std::dec << " at " << at;
                }
            }
        }
    }
}

// Long strings made of stretches equal as they stand and stretches that
// differ in case only, so that the comparison goes from plain compares to
// folded steps and back, over runs of several lengths, with the first real
// difference at the places where the paths meet: before, on and after a
// stretch's edges, the edges of 64-, 128- and 256-byte steps, and the end.
// Both strings lie against guard pages, one ending at the upper guard and the
// other starting at a few offsets from the lower one, then the other way round.
struct Stretches {
    const char* what;
    Qor32s len;
    // case flips in [from, to) every `every` units (1: all of them)
    std::vector<std::array<Qor32s, 3>> flips;
};

template <typename T>
void stretchSweep(const char* name, Qor32s (*kernel)(const T*, const T*, Qor32s),
                  Qor32s (*scalar)(const T*, const T*, Qor32s), CompareApi<T> api, Reference<T> ref)
{
    const Stretches layouts[] = {
        {"no case differences", 5000, {}},
        {"case differences throughout", 5000, {{0, 5000, 1}}},
        {"one stretch of case differences", 5000, {{100, 200, 1}}},
        {"a case difference every 3000 units", 20000, {{1500, 20000, 3000}}},
        {"a case difference every 700 units", 9000, {{0, 9000, 700}}},
        {"case differences from the middle on", 13000, {{6500, 13000, 1}}},
        {"case differences up to past the first run", 13000, {{0, 4200, 1}}},
        {"short, one case difference near the end", 700, {{650, 651, 1}}},
    };
    std::mt19937 rng(2024);
    GuardedRegion ra(20000 * sizeof(T) + 64), rb(20000 * sizeof(T) + 64);
    int failures = 0;
    for (const Stretches& layout : layouts) {
        const Qor32s len = layout.len;
        std::vector<T> a(len), plain(len);
        for (Qor32s i = 0; i < len; ++i) a[i] = randomUnit<T>(rng, true);
        plain = a;
        std::vector<Qor32s> edges{0, len};
        for (const auto& f : layout.flips) {
            for (Qor32s i = f[0]; i < f[1]; i += f[2]) {
                plain[i] = caseFlip(a[i], false);
                if (f[2] > 1) edges.push_back(i);
            }
            edges.push_back(f[0]);
            edges.push_back(f[1]);
        }
        for (Qor32s e : {64, 128, 256, 4096, 4096 + 8192}) edges.push_back(e);
        std::vector<Qor32s> places{-1};
        for (Qor32s e : edges) {
            for (Qor32s d : {-257, -129, -65, -17, -16, -1, 0, 1, 15, 16, 17, 63, 64, 127, 128, 255, 256}) {
                const Qor32s at = e + d;
                if (at >= 0 && at < len) places.push_back(at);
            }
        }
        for (Qor32s pos : places) {
            std::vector<T> b = plain;
            if (pos >= 0) {
                do {
                    b[pos] = randomUnit<T>(rng, true);
                } while (caseFold(a[pos]) == caseFold(b[pos]));
            }
            const Qor32s want = ref(a.data(), b.data(), len);
            for (size_t off : {size_t{0}, size_t{1}, size_t{7}, size_t{16}, qortest::kAlignments - 1}) {
                for (int mode = 0; mode < 2; ++mode) {
                    Qor8u* pa = mode == 0 ? ra.endAt(len * sizeof(T)) : ra.startAt() + off;
                    Qor8u* pb = mode == 0 ? rb.startAt() + off : rb.endAt(len * sizeof(T));
                    std::memcpy(pa, a.data(), len * sizeof(T));
                    std::memcpy(pb, b.data(), len * sizeof(T));
                    const T* x = reinterpret_cast<const T*>(pa);
                    const T* y = reinterpret_cast<const T*>(pb);
                    Qor32s got = 999999;
                    const QorStatus st = api(x, y, len, &got);
                    const Qor32s iv = kernel(x, y, len), is = scalar(x, y, len);
                    if ((st != qorStsOk || got != want || iv != is || iv != (pos < 0 ? len : pos)) && failures++ < 5) {
                        ADD_FAILURE() << name << ", " << layout.what << ": first difference " << pos << " offset " << off
                                      << " mode " << mode << ": got " << got << " want " << want << ", kernel " << iv
                                      << " scalar " << is;
                    }
                }
            }
        }
    }
}

TEST(CompareSweep, LatinStretchesEqualAsTheyStandAndInCase)
{
    stretchSweep<Qor8u>("qorsCompareIgnoreCaseLatin_8u", ownFirstDiffLatin_8u, ownFirstDiffLatin_8u_scalar,
                        qorsCompareIgnoreCaseLatin_8u, qorref::compareLatin8);
    stretchSweep<Qor16u>("qorsCompareIgnoreCaseLatin_16u", ownFirstDiffLatin_16u, ownFirstDiffLatin_16u_scalar,
                         qorsCompareIgnoreCaseLatin_16u, qorref::compareLatin16);
}

// One folded difference and nothing else, at every place of every length up
// to past two 256-byte steps, on a background equal as it stands and on one
// of mixed case: no step may take a string for equal because the bytes it
// reads last, or first, are.
TEST(CompareSweep, LatinOneDifferenceEveryLengthAndPlace)
{
    constexpr Qor32s kLongest = 600;
    GuardedRegion ra(kLongest * 2 + 64), rb(kLongest * 2 + 64);
    std::mt19937 rng(99);
    int failures = 0;
    for (bool mixed : {false, true}) {
        for (Qor32s len = 0; len <= kLongest; ++len) {
            std::vector<Qor8u> a(len), b(len);
            for (Qor32s i = 0; i < len; ++i) {
                a[i] = randomUnit<Qor8u>(rng, true);
                b[i] = mixed && (rng() & 1) ? caseFlip(a[i], false) : a[i];
            }
            for (Qor32s pos = -1; pos < len; ++pos) {
                std::vector<Qor8u> q = b;
                if (pos >= 0) {
                    do {
                        q[pos] = randomUnit<Qor8u>(rng, true);
                    } while (caseFold(a[pos]) == caseFold(q[pos]));
                }
                const int mode = (len + pos) & 1;
                const size_t off = static_cast<size_t>(len * 7 + pos) % qortest::kAlignments;
                Qor8u* pa = mode == 0 ? ra.endAt(len) : ra.startAt() + off;
                Qor8u* pb = mode == 0 ? rb.startAt() + off : rb.endAt(len);
                copyBytes(pa, a.data(), len);
                copyBytes(pb, q.data(), len);
                const Qor32s got = ownFirstDiffLatin_8u(pa, pb, len);
                if (got != (pos < 0 ? len : pos) && failures++ < 5) {
                    ADD_FAILURE() << "len " << len << " difference at " << pos << (mixed ? " mixed" : " plain")
                                  << " mode " << mode << " offset " << off << ": got " << got;
                }
            }
        }
    }
}

// Every pair of byte values at places in the plain compare's steps and in
// the folded steps of a string long enough for both: on a background equal
// as it stands (the plain steps find the pair), and on one of mixed case
// (the folded steps do).
TEST(CompareSweep, LatinEveryBytePairInPlainAndFoldedSteps)
{
    constexpr Qor32s len = 700;
    for (bool mixed : {false, true}) {
        std::vector<Qor8u> a(len), b(len);
        for (Qor32s i = 0; i < len; ++i) {
            a[i] = static_cast<Qor8u>('a' + i % 26);
            b[i] = static_cast<Qor8u>(mixed && i % 3 == 0 ? a[i] - 32 : a[i]);
        }
        for (Qor32s at : {20, 80, 143, 300, 420, 575, 640, 699}) {
            std::vector<Qor8u> p = a, q = b;
            for (Qor32u x = 0; x < 256; ++x) {
                for (Qor32u y = 0; y < 256; ++y) {
                    p[at] = static_cast<Qor8u>(x);
                    q[at] = static_cast<Qor8u>(y);
                    ASSERT_EQ(ownFirstDiffLatin_8u(p.data(), q.data(), len),
                              ownFirstDiffLatin_8u_scalar(p.data(), q.data(), len))
                        << std::hex << x << " " << y << std::dec << " at " << at << (mixed ? " mixed" : " plain");
                }
            }
        }
    }
}

} // namespace

// ---- full 16-bit folding ------------------------------------------------------

namespace {

TEST(CompareIgnoreCase, Examples)
{
    const Example16 cases[] = {
        {"Cyrillic capital and small A", qorsCompareIgnoreCase_16u, u16({0x0410}), u16({0x0430}), 0},
        {"A grave", qorsCompareIgnoreCase_16u, u16({0x00C0}), u16({0x00E0}), 0},
        {"capital I with dot lowercases to i", qorsCompareIgnoreCase_16u, u16({0x0130}), u16({0x0069}), 0},
        {"dotless i has no lowercase mapping", qorsCompareIgnoreCase_16u, u16({0x0131}), u16({0x0049}), 0x0131 - 0x0069},
        {"A vs _", qorsCompareIgnoreCase_16u, u16({'A'}), u16({'_'}), 2},
        {"difference of mapped units", qorsCompareIgnoreCase_16u, u16({'x', 0x0416}), u16({'X', 0x0430}), 0x0436 - 0x0430},
        {"0x0001 vs 0xFFFF", qorsCompareIgnoreCase_16u, u16({1}), u16({0xFFFF}), -65534},
    };
    for (const Example16& c : cases) {
        Qor32s r = 12345;
        EXPECT_EQ(c.api(c.a.data(), c.b.data(), static_cast<Qor32s>(c.a.size()), &r), qorStsOk) << c.what;
        EXPECT_EQ(r, c.expected) << c.what;
    }
    checkArguments<Qor16u>(qorsCompareIgnoreCase_16u, "qorsCompareIgnoreCase_16u");
    Qor32s r = 5;
    const Qor16u x[] = {1}, y[] = {2};
    EXPECT_EQ(qorsCompareIgnoreCase_16u(x, y, 0, &r), qorStsOk);
    EXPECT_EQ(r, 0);
}

// Every unit against its own lowercase and uppercase mapping, and the sweep
// of lengths, first differences and guard-page placements.
TEST(CompareIgnoreCase, EveryUnitAgainstItsMappings)
{
    int bad = 0;
    for (Qor32u u = 0; u < 65536; ++u) {
        const Qor16u a[2] = {static_cast<Qor16u>(u), 'q'};
        const Qor16u b[2] = {qorref::upper16(static_cast<Qor16u>(u)), 'Q'};
        const Qor16u c[2] = {qorref::lower16(static_cast<Qor16u>(u)), 'q'};
        Qor32s r1 = 1, r2 = 1;
        qorsCompareIgnoreCase_16u(a, b, 2, &r1);
        qorsCompareIgnoreCase_16u(a, c, 2, &r2);
        bad += r1 != qorref::compareFolded16(a, b, 2);
        bad += r2 != qorref::compareFolded16(a, c, 2);
    }
    EXPECT_EQ(bad, 0);
}

TEST(CompareSweep, CompareIgnoreCase16uMatchesReference)
{
    sweep<Qor16u>("qorsCompareIgnoreCase_16u", qorsCompareIgnoreCase_16u, ownFirstDiffFolded_16u, ownFirstDiffFolded_16u,
                  qorref::compareFolded16, true, false, Fold::Full);
}

} // namespace

// Two differences, the second in a later (possibly overlapping) block: the
// kernels read the blocks of short strings and the last blocks of long ones
// in an order where the first difference must still win, at every length
// to 300 and a few beyond the widest loop, against guard pages.
template <typename T>
void firstOfTwoDifferences(IndexKernel<T> vec, IndexKernel<T> eq)
{
    const int widest = static_cast<int>(qortest::kAlignments);
    GuardedRegion ra(700 * sizeof(T) + 64), rb(700 * sizeof(T) + 64);
    std::vector<Qor32s> lengths;
    for (Qor32s n = 2; n <= 300; ++n) lengths.push_back(n);
    for (Qor32s n : {383, 384, 385, 520, 700}) lengths.push_back(n);
    for (Qor32s len : lengths) {
        for (int off : {0, 1, 7, widest - 1}) {
            T* a = ra.startAtAs<T>(static_cast<size_t>(off));
            T* b = rb.endAtAs<T>(static_cast<size_t>(len));
            for (Qor32s i = 0; i < len; ++i) {
                const T u = static_cast<T>(0x41 + i % 29);
                std::memcpy(a + i, &u, sizeof u);
                std::memcpy(b + i, &u, sizeof u);
            }
            for (Qor32s p = 0; p < len - 1; ++p) {
                for (Qor32s q : {p + 1, p + 16 / static_cast<Qor32s>(sizeof(T)), p + 32 / static_cast<Qor32s>(sizeof(T)), len - 1}) {
                    if (q <= p || q >= len) continue;
                    const T up = static_cast<T>(0x7E), uq = static_cast<T>(0x20);
                    T savedP, savedQ;
                    std::memcpy(&savedP, b + p, sizeof(T));
                    std::memcpy(&savedQ, b + q, sizeof(T));
                    std::memcpy(b + p, &up, sizeof(T));
                    std::memcpy(b + q, &uq, sizeof(T));
                    ASSERT_EQ(vec(a, b, len), p) << "len " << len << " offset " << off << " differences at " << p << " and " << q;
                    ASSERT_EQ(eq(a, b, len), 0) << "len " << len << " offset " << off;
                    std::memcpy(b + p, &savedP, sizeof(T));
                    std::memcpy(b + q, &savedQ, sizeof(T));
                }
            }
        }
    }
}

TEST(CompareSweep, FirstOfTwoDifferencesWins)
{
    firstOfTwoDifferences<Qor8u>(ownFirstDiff_8u, ownEqual_8u);
    firstOfTwoDifferences<Qor16u>(ownFirstDiff_16u, ownEqual_16u);
}
