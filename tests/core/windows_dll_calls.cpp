// Tests the exports of qorchs8-6.1.dll against the same functions linked in
// statically: every exported function of a known signature is called both
// ways through stdcall pointers on the same inputs (including argument
// errors) and must give the same status and outputs. An export bound to the
// wrong code, or a convention that differs between the header and the DLL,
// shows up here. The functions probed are those of the export list
// (windows_dll_probes.h, written at configure time), so new ones are covered
// as they are listed. Also: a compiled pattern and a pattern set used
// entirely through the DLL, and unloading the DLL after a parallel search.
#include "qorch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts between function-pointer types by way of void (*)(void), which keeps the compiler from
// warning about incompatible types. It also silences any complaint about a wrong signature, so To
// must match the real function in calling convention and arguments. A null pointer stays null and
// can still be tested after the cast.
template <typename To, typename From>
To fnCast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
}

// The altered search path makes Windows look in the DLL's own directory for the libraries it
// imports, which works only if QORCH_DLL_PATH is a full path. Each successful load adds a
// reference that the caller must give back with FreeLibrary; failure returns null.
HMODULE loadQorch()
{
    return LoadLibraryExA(QORCH_DLL_PATH, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Loads the DLL once for the whole suite and shares the handle between its tests. A failed load is
// not reported in SetUpTestSuite; the assertion in SetUp then fails each test before its body can
// use the null handle.
class DllCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dll_ = loadQorch(); }
    static void TearDownTestSuite()
    {
        if (dll_ != nullptr) FreeLibrary(dll_);
        dll_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(dll_, nullptr) << "LoadLibrary(" << QORCH_DLL_PATH << "): " << GetLastError(); }

    // Gives null when the DLL has no export of that name, so callers assert on the result before
    // calling it. Nothing checks Fn against the export: a wrong type would only show up in the
    // call itself.
    template <typename Fn>
    static Fn get(const char* name)
    {
        return fnCast<Fn>(GetProcAddress(dll_, name));
    }

    static HMODULE dll_;
};
HMODULE DllCalls::dll_ = nullptr;

// ---- inputs -------------------------------------------------------------

// Bytes with a zero unit, letters of both cases, Latin-1 letters and 0xFF.
const Qor8u kText8[] = {'a', 'B', 'c', 0, 'a', 'b', 0xC0, 0xE0, 'C', 'x', 0xFF, 'b', 'c', 'Z', '9', 0xDF};
// The byte size is also the unit count here, 16, because a unit is one byte. The 16-bit text below
// needs the division to get its 18 units.
const Qor32s kLen8 = sizeof kText8;
// Units with letters of several scripts, a surrogate, a zero and 0xFFFF.
const Qor16u kText16[] = {'a', 'B', 0x00C0, 0x00E0, 0, 0x0130, 0x03A3, 0x03C3, 0xFF21, 0xFF41,
                          0xD800, 0xDC00, 'b', 'c', 0x0410, 0x0430, 0xFFFF, 0x1E9E};
const Qor32s kLen16 = sizeof kText16 / sizeof kText16[0];

// Makes a zero-terminated copy for the functions that take no length. Zeros inside the text are
// dropped, since the one at index 3 of kText8 would otherwise end the string after three units.
// kText8 becomes 15 units and a terminator, kText16 17 and a terminator.
template <typename T>
std::vector<T> zt(const T* s, Qor32s n)
{
    std::vector<T> v;
    for (Qor32s i = 0; i < n; ++i) {
        if (s[i] != 0) v.push_back(s[i]);
    }
    v.push_back(0);
    return v;
}

// ---- probes by signature ------------------------------------------------

using FindC8 = QorStatus(__stdcall*)(const Qor8u*, Qor32s, Qor8u, Qor32s*);
using FindC16 = QorStatus(__stdcall*)(const Qor16u*, Qor32s, Qor16u, Qor32s*);
using FindCZ8 = QorStatus(__stdcall*)(const Qor8u*, Qor8u, Qor32s*);
using FindCZ16 = QorStatus(__stdcall*)(const Qor16u*, Qor16u, Qor32s*);
using Search8 = QorStatus(__stdcall*)(const Qor8u*, Qor32s, const Qor8u*, Qor32s, Qor32s*);
using Search16 = QorStatus(__stdcall*)(const Qor16u*, Qor32s, const Qor16u*, Qor32s, Qor32s*);
using SearchZ8 = QorStatus(__stdcall*)(const Qor8u*, const Qor8u*, Qor32s*);
using SearchZ16 = QorStatus(__stdcall*)(const Qor16u*, const Qor16u*, Qor32s*);
using Cmp8 = QorStatus(__stdcall*)(const Qor8u*, const Qor8u*, Qor32s, Qor32s*);
using Cmp16 = QorStatus(__stdcall*)(const Qor16u*, const Qor16u*, Qor32s, Qor32s*);
using Hash8 = QorStatus(__stdcall*)(const Qor8u*, Qor32s, Qor32u*);
using Hash16 = QorStatus(__stdcall*)(const Qor16u*, Qor32s, Qor32u*);
using Case8 = QorStatus(__stdcall*)(const Qor8u*, Qor8u*, Qor32s);
using Case16 = QorStatus(__stdcall*)(const Qor16u*, Qor16u*, Qor32s);
using CaseI8 = QorStatus(__stdcall*)(Qor8u*, Qor32s);
using CaseI16 = QorStatus(__stdcall*)(Qor16u*, Qor32s);
using SizeStr = QorStatus(__stdcall*)(const char*, Qor32s*);
using SizeInt = QorStatus(__stdcall*)(Qor32s, Qor32s*);

// Calls the DLL first and the linked function second, each once, and compares the statuses. It
// expects a variable called name where it is used. The last argument is pasted into the message
// stream, so it may be a chain such as "len " << len. A mismatch is recorded without leaving the
// probe, so the remaining inputs still run.
#define SAME_STATUS(expr_dll, expr_static, what)                                                  \
    do {                                                                                          \
        const QorStatus sd = (expr_dll);                                                          \
        const QorStatus ss = (expr_static);                                                       \
        EXPECT_EQ(sd, ss) << name << " " << what;                                                 \
    } while (0)

// Runs 5 lengths times 256 values through both functions. The lengths include the empty text, 3,
// which stops just before the zero unit, and 7, which takes in that zero and the first byte above
// 0x7F.
[[maybe_unused]] void probeFindC8(const char* name, FindC8 dll, FindC8 direct)
{
    for (Qor32s len : {0, 1, 3, 7, kLen8}) {
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the
        // loop.
        for (int v = 0; v < 256; ++v) {
            // Both outputs start at the same odd value, so if one side writes its index and the
            // other leaves it alone, the comparison below fails unless -7 itself was written.
            Qor32s a = -7, b = -7;
            SAME_STATUS(dll(kText8, len, static_cast<Qor8u>(v), &a), direct(kText8, len, static_cast<Qor8u>(v), &b),
                        "len " << len << " value " << v);
            EXPECT_EQ(a, b) << name << " len " << len << " value " << v;
        }
    }
    Qor32s a = -7;
    // The error cases compare statuses alone, so one output variable can serve both calls.
    SAME_STATUS(dll(nullptr, 4, 'a', &a), direct(nullptr, 4, 'a', &a), "null source");
    SAME_STATUS(dll(kText8, 4, 'a', nullptr), direct(kText8, 4, 'a', nullptr), "null index");
    SAME_STATUS(dll(kText8, -1, 'a', &a), direct(kText8, -1, 'a', &a), "negative length");
}

[[maybe_unused]] void probeFindC16(const char* name, FindC16 dll, FindC16 direct)
{
    for (Qor32s len : {0, 1, 5, kLen16}) {
        for (Qor32s i = 0; i < kLen16; ++i) {
            // Each unit is tried as it is, with a bit of its high byte flipped, and with the high
            // byte cleared: 0xFF21 gives 0xFF21, 0xFE21 and 0x21. A search that looked at only
            // half of the unit would give itself away. The casts are needed because ^ and &
            // produce int, and the list must have one element type.
            for (Qor16u v : {kText16[i], static_cast<Qor16u>(kText16[i] ^ 0x100), static_cast<Qor16u>(kText16[i] & 0xFF)}) {
                Qor32s a = -7, b = -7;
                SAME_STATUS(dll(kText16, len, v, &a), direct(kText16, len, v, &b), "len " << len << " value " << v);
                EXPECT_EQ(a, b) << name << " len " << len << " value " << v;
            }
        }
    }
    Qor32s a = -7;
    SAME_STATUS(dll(nullptr, 4, 'a', &a), direct(nullptr, 4, 'a', &a), "null source");
    SAME_STATUS(dll(kText16, -1, 'a', &a), direct(kText16, -1, 'a', &a), "negative length");
}

[[maybe_unused]] void probeFindCZ8(const char* name, FindCZ8 dll, FindCZ8 direct)
{
    // With no length to pass, the terminator is the only bound on the search, so the vector has to
    // outlive the calls. The value loop starts at 0 and therefore also checks that both sides
    // treat a search for the terminator alike.
    const std::vector<Qor8u> s = zt(kText8, kLen8);
    for (int v = 0; v < 256; ++v) {
        Qor32s a = -7, b = -7;
        SAME_STATUS(dll(s.data(), static_cast<Qor8u>(v), &a), direct(s.data(), static_cast<Qor8u>(v), &b), "value " << v);
        EXPECT_EQ(a, b) << name << " value " << v;
    }
    Qor32s a = -7;
    SAME_STATUS(dll(nullptr, 'a', &a), direct(nullptr, 'a', &a), "null source");
}

[[maybe_unused]] void probeFindCZ16(const char* name, FindCZ16 dll, FindCZ16 direct)
{
    const std::vector<Qor16u> s = zt(kText16, kLen16);
    // The values come from the original array, not from the copy, so 0 is among them although the
    // copy has it only as its terminator.
    for (Qor32s i = 0; i < kLen16; ++i) {
        Qor32s a = -7, b = -7;
        SAME_STATUS(dll(s.data(), kText16[i], &a), direct(s.data(), kText16[i], &b), "value " << kText16[i]);
        EXPECT_EQ(a, b) << name << " value " << kText16[i];
    }
    Qor32s a = -7;
    SAME_STATUS(dll(nullptr, 'a', &a), direct(nullptr, 'a', &a), "null source");
}

// Patterns: every piece of the text up to 4 units long, from every start.
template <typename T, typename Fn>
[[maybe_unused]] void probeSearch(const char* name, Fn dll, Fn direct, const T* text, Qor32s len)
{
    // Near the end of the text the pattern length is cut to what is left: with 16 units, start 12
    // still allows 4 but start 15 only 0 and 1. That makes 74 patterns for kText8, each tried on
    // three source lengths.
    for (Qor32s start = 0; start < len; ++start) {
        for (Qor32s plen = 0; plen <= 4 && start + plen <= len; ++plen) {
            // The three lengths give an empty source, one exactly as long as the pattern, and the
            // whole text, where the pattern is bound to occur. Searching plen units for a longer
            // start offset covers patterns that may lie outside the source.
            for (Qor32s slen : {0, plen, len}) {
                Qor32s a = -7, b = -7;
                SAME_STATUS(dll(text, slen, text + start, plen, &a), direct(text, slen, text + start, plen, &b),
                            "pattern at " << start << " length " << plen << " in " << slen);
                EXPECT_EQ(a, b) << name << " pattern at " << start << " length " << plen << " in " << slen;
            }
        }
    }
    Qor32s a = -7;
    // The source is null and the length negative at once, so the two sides must also agree on
    // which error is reported first.
    SAME_STATUS(dll(nullptr, -1, text, 1, &a), direct(nullptr, -1, text, 1, &a), "null source");
    SAME_STATUS(dll(text, len, nullptr, 1, &a), direct(text, len, nullptr, 1, &a), "null pattern");
    SAME_STATUS(dll(text, len, text, -1, &a), direct(text, len, text, -1, &a), "negative pattern length");
    SAME_STATUS(dll(text, -1, text, 1, &a), direct(text, -1, text, 1, &a), "negative length");
}

// QORCH_PROBE builds the name of the probe from the name of the pointer type, so the alias Search8
// needs a function called exactly probeSearch8. These thin wrappers supply that name and choose
// the text for the shared template. They may go unused, depending on which functions are listed.
[[maybe_unused]] void probeSearch8(const char* name, Search8 dll, Search8 direct) { probeSearch<Qor8u>(name, dll, direct, kText8, kLen8); }
[[maybe_unused]] void probeSearch16(const char* name, Search16 dll, Search16 direct) { probeSearch<Qor16u>(name, dll, direct, kText16, kLen16); }

template <typename T, typename Fn>
[[maybe_unused]] void probeSearchZ(const char* name, Fn dll, Fn direct, const T* text, Qor32s len)
{
    const std::vector<T> s = zt(text, len);
    // Counts the units without the terminator. The loop below runs up to and including n, where
    // only the empty pattern fits.
    const Qor32s n = static_cast<Qor32s>(s.size()) - 1;
    for (Qor32s start = 0; start <= n; ++start) {
        for (Qor32s plen = 0; plen <= 3 && start + plen <= n; ++plen) {
            // A piece of the text has no terminator of its own, so it is copied out and given one.
            // Passing s.data() + start instead would make the pattern run to the end of the text.
            std::vector<T> p(s.begin() + start, s.begin() + start + plen);
            p.push_back(0);
            Qor32s a = -7, b = -7;
            SAME_STATUS(dll(s.data(), p.data(), &a), direct(s.data(), p.data(), &b), "pattern at " << start << " length " << plen);
            EXPECT_EQ(a, b) << name << " pattern at " << start << " length " << plen;
        }
    }
    Qor32s a = -7;
    SAME_STATUS(dll(nullptr, s.data(), &a), direct(nullptr, s.data(), &a), "null source");
    SAME_STATUS(dll(s.data(), nullptr, &a), direct(s.data(), nullptr, &a), "null pattern");
}

[[maybe_unused]] void probeSearchZ8(const char* name, SearchZ8 dll, SearchZ8 direct) { probeSearchZ<Qor8u>(name, dll, direct, kText8, kLen8); }
[[maybe_unused]] void probeSearchZ16(const char* name, SearchZ16 dll, SearchZ16 direct) { probeSearchZ<Qor16u>(name, dll, direct, kText16, kLen16); }

// Every pair of pieces of the text, of every length up to 5.
template <typename T, typename Fn>
[[maybe_unused]] void probeCompare(const char* name, Fn dll, Fn direct, const T* text, Qor32s len)
{
    // The pairs include a piece against itself, empty pieces and overlapping ones. Offsets 0 and 4
    // with length 2 compare "aB" with "ab", which tells an exact comparison from one that ignores
    // case. The results must be equal as numbers, not just in sign.
    for (Qor32s i = 0; i < len; ++i) {
        for (Qor32s j = 0; j < len; ++j) {
            for (Qor32s n = 0; n <= 5 && i + n <= len && j + n <= len; ++n) {
                Qor32s a = -7, b = -7;
                SAME_STATUS(dll(text + i, text + j, n, &a), direct(text + i, text + j, n, &b), i << " " << j << " " << n);
                EXPECT_EQ(a, b) << name << " " << i << " " << j << " " << n;
            }
        }
    }
    Qor32s a = -7;
    SAME_STATUS(dll(nullptr, text, 1, &a), direct(nullptr, text, 1, &a), "null first");
    SAME_STATUS(dll(text, nullptr, 1, &a), direct(text, nullptr, 1, &a), "null second");
    SAME_STATUS(dll(text, text, -1, &a), direct(text, text, -1, &a), "negative length");
}

[[maybe_unused]] void probeCmp8(const char* name, Cmp8 dll, Cmp8 direct) { probeCompare<Qor8u>(name, dll, direct, kText8, kLen8); }
[[maybe_unused]] void probeCmp16(const char* name, Cmp16 dll, Cmp16 direct) { probeCompare<Qor16u>(name, dll, direct, kText16, kLen16); }

template <typename T, typename Fn>
[[maybe_unused]] void probeHash(const char* name, Fn dll, Fn direct, const T* text, Qor32s len)
{
    // Covers every contiguous piece of the text, the empty one at each start included: 152 pieces
    // for the 16 units of kText8. The output is unsigned, so the starting value is 7 rather than
    // the -7 used elsewhere.
    for (Qor32s i = 0; i < len; ++i) {
        for (Qor32s n = 0; i + n <= len; ++n) {
            Qor32u a = 7, b = 7;
            SAME_STATUS(dll(text + i, n, &a), direct(text + i, n, &b), i << " " << n);
            EXPECT_EQ(a, b) << name << " " << i << " " << n;
        }
    }
    Qor32u a = 7;
    SAME_STATUS(dll(nullptr, 1, &a), direct(nullptr, 1, &a), "null source");
    SAME_STATUS(dll(text, 1, nullptr), direct(text, 1, nullptr), "null hash");
    SAME_STATUS(dll(text, -1, &a), direct(text, -1, &a), "negative length");
}

[[maybe_unused]] void probeHash8(const char* name, Hash8 dll, Hash8 direct) { probeHash<Qor8u>(name, dll, direct, kText8, kLen8); }
[[maybe_unused]] void probeHash16(const char* name, Hash16 dll, Hash16 direct) { probeHash<Qor16u>(name, dll, direct, kText16, kLen16); }

template <typename T, typename Fn>
[[maybe_unused]] void probeCase(const char* name, Fn dll, Fn direct, const T* text, Qor32s len)
{
    for (Qor32s n = 0; n <= len; ++n) {
        // The destinations are one unit longer than the text and filled with a known value, and
        // they are compared whole. With n = 3 on kText8, 14 of the 17 units should keep 0x5A on
        // both sides, so a write past n by just one side is seen. Even the full length leaves one
        // unit to watch.
        std::vector<T> a(len + 1, 0x5A), b(len + 1, 0x5A);
        SAME_STATUS(dll(text, a.data(), n), direct(text, b.data(), n), "length " << n);
        EXPECT_EQ(a, b) << name << " length " << n;
    }
    std::vector<T> a(len, 0x5A);
    SAME_STATUS(dll(nullptr, a.data(), 1), direct(nullptr, a.data(), 1), "null source");
    SAME_STATUS(dll(text, nullptr, 1), direct(text, nullptr, 1), "null destination");
    SAME_STATUS(dll(text, a.data(), -1), direct(text, a.data(), -1), "negative length");
}

[[maybe_unused]] void probeCase8(const char* name, Case8 dll, Case8 direct) { probeCase<Qor8u>(name, dll, direct, kText8, kLen8); }
[[maybe_unused]] void probeCase16(const char* name, Case16 dll, Case16 direct) { probeCase<Qor16u>(name, dll, direct, kText16, kLen16); }

template <typename T, typename Fn>
[[maybe_unused]] void probeCaseI(const char* name, Fn dll, Fn direct, const T* text, Qor32s len)
{
    for (Qor32s n = 0; n <= len; ++n) {
        // The functions change the string in place, so each side gets its own fresh copy for every
        // length. Reusing one would feed already converted text to the next call. The whole
        // vectors are compared, including the units beyond n.
        std::vector<T> a(text, text + len), b(text, text + len);
        SAME_STATUS(dll(a.data(), n), direct(b.data(), n), "length " << n);
        EXPECT_EQ(a, b) << name << " length " << n;
    }
    std::vector<T> a(text, text + len);
    SAME_STATUS(dll(nullptr, 1), direct(nullptr, 1), "null string");
    SAME_STATUS(dll(a.data(), -1), direct(a.data(), -1), "negative length");
}

[[maybe_unused]] void probeCaseI8(const char* name, CaseI8 dll, CaseI8 direct) { probeCaseI<Qor8u>(name, dll, direct, kText8, kLen8); }
[[maybe_unused]] void probeCaseI16(const char* name, CaseI16 dll, CaseI16 direct) { probeCaseI<Qor16u>(name, dll, direct, kText16, kLen16); }

[[maybe_unused]] void probeSizeStr(const char* name, SizeStr dll, SizeStr direct)
{
    // The texts mix plain characters, groups, dollar references and a lone backslash, so the sides
    // are compared on malformed-looking input as well as ordinary text.
    for (const char* s : {"", "a", "ab$1", "(a)(b)|c*", "\\", "$&x$12"}) {
        Qor32s a = -7, b = -7;
        SAME_STATUS(dll(s, &a), direct(s, &b), "\"" << s << "\"");
        EXPECT_EQ(a, b) << name << " \"" << s << "\"";
    }
    // Here each side has its own output, because the value left behind after a null text is
    // compared too, not only the status.
    Qor32s a = -7, b = -7;
    SAME_STATUS(dll(nullptr, &a), direct(nullptr, &b), "null text");
    EXPECT_EQ(a, b) << name << " null text";
    SAME_STATUS(dll("a", nullptr), direct("a", nullptr), "null size");
}

[[maybe_unused]] void probeSizeInt(const char* name, SizeInt dll, SizeInt direct)
{
    // Small counts are joined by zero, negatives, both ends of the 32-bit range and neighbouring
    // large values, so the two sides must agree on where a size stops being computable as well as
    // on the size.
    for (Qor32s n : {1, 3, 100, 0, -1, INT32_MIN, 178956969, 178956970, 268435454, 268435455, INT32_MAX}) {
        Qor32s a = -7, b = -7;
        SAME_STATUS(dll(n, &a), direct(n, &b), n);
        EXPECT_EQ(a, b) << name << " " << n;
    }
    SAME_STATUS(dll(3, nullptr), direct(3, nullptr), "null size");
}

// The included list is a series of QORCH_PROBE lines, each of which becomes a block of this test.
// An entry with FindC8 and qorsFindC_8u looks up that name in the DLL as a FindC8 and hands it to
// probeFindC8 together with &qorsFindC_8u. The compiler checks the linked function against the
// type; the DLL's pointer is only cast. A missing export ends the test, so later entries are not
// probed.
TEST_F(DllCalls, ListedFunctionsGiveWhatTheLinkedOnesGive)
{
    int probed = 0;
#define QORCH_PROBE(kind, fn)                                              \
    {                                                                      \
        const char* name = #fn;                                            \
        SCOPED_TRACE(name);                                                \
        const kind viaDll = get<kind>(name);                               \
        ASSERT_NE(viaDll, nullptr) << name;                                \
        probe##kind(name, viaDll, &fn);                                    \
        ++probed;                                                          \
    }
#include "windows_dll_probes.h"
#undef QORCH_PROBE
    RecordProperty("functions_probed", probed);
    // Without a lower limit, an empty list would let the test pass with nothing compared.
    EXPECT_GE(probed, 4);
}

// ---- objects used through the DLL ---------------------------------------

using InitAllocFn = QorStatus(__stdcall*)(const char*, const char*, QorsRegExp**, Qor32s*);
using FreeFn = QorStatus(__stdcall*)(QorsRegExp*);
using FindFn = QorStatus(__stdcall*)(const Qor8u*, Qor32s, QorsRegExp*, QorsRegExpMatch*, Qor32s*);
using MultiInitAllocFn = QorStatus(__stdcall*)(QorsRegExpMulti**, Qor32s);
using MultiFreeFn = QorStatus(__stdcall*)(QorsRegExpMulti*);
using MultiAddFn = QorStatus(__stdcall*)(const QorsRegExp*, Qor32s, QorsRegExpMulti*);
using MultiFindFn = QorStatus(__stdcall*)(const Qor8u*, Qor32s, QorsRegExpMultiResult*, const QorsRegExpMulti*);

// Compiles the same pattern on both sides, compares the searches, then swaps the objects between
// the sides, and last compares how a pattern that fails to compile is reported.
TEST_F(DllCalls, CompiledPatternThroughTheDll)
{
    auto initAlloc = get<InitAllocFn>("qorsRegExpInitAlloc");
    auto find = get<FindFn>("qorsRegExpFind_8u");
    auto release = get<FreeFn>("qorsRegExpFree");
    ASSERT_NE(initAlloc, nullptr);
    ASSERT_NE(find, nullptr);
    ASSERT_NE(release, nullptr);

    const char* pattern = "([a-z]+)=([0-9]+)";
    const std::string subject = "x=1, width=640; height=480";
    const Qor8u* s = reinterpret_cast<const Qor8u*>(subject.data());
    const Qor32s n = static_cast<Qor32s>(subject.size());

    QorsRegExp* viaDll = nullptr;
    QorsRegExp* direct = nullptr;
    Qor32s errDll = -7, errDirect = -7;
    ASSERT_EQ(initAlloc(pattern, "g", &viaDll, &errDll), qorStsOk);
    ASSERT_EQ(qorsRegExpInitAlloc(pattern, "g", &direct, &errDirect), qorStsOk);
    ASSERT_NE(viaDll, nullptr);

    QorsRegExpMatch a[8] = {}, b[8] = {};
    // The count goes in as the capacity of the array and comes back as the number of entries
    // filled, so it has to be set to 8 again before each search.
    Qor32s na = 8, nb = 8;
    const QorStatus sa = find(s, n, viaDll, a, &na);
    const QorStatus sb = qorsRegExpFind_8u(s, n, direct, b, &nb);
    EXPECT_EQ(sa, sb);
    ASSERT_EQ(sa, qorStsOk);
    EXPECT_EQ(na, nb);
    // With "g" and two groups, the entries are the groups of each match in turn, without the whole
    // match: x, 1, width, 640, height, 480. Three matches times two groups gives 6, which fits the
    // 8 entries.
    ASSERT_EQ(na, 6);
    for (Qor32s i = 0; i < na; ++i) {
        // The starts can be compared directly because both searches ran over the same buffer. They
        // are positions inside subject, so it must stay alive and unchanged while the entries are
        // read.
        EXPECT_EQ(a[i].start, b[i].start) << i;
        EXPECT_EQ(a[i].length, b[i].length) << i;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a[2].start), a[2].length), "width");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a[5].start), a[5].length), "480");

    // An object compiled by the DLL searches with the linked code and back:
    // one layout on both sides.
    na = nb = 8;
    EXPECT_EQ(qorsRegExpFind_8u(s, n, viaDll, a, &na), qorStsOk);
    EXPECT_EQ(find(s, n, direct, b, &nb), qorStsOk);
    EXPECT_EQ(na, 6);
    EXPECT_EQ(nb, 6);

    // A bad pattern reports the same error and offset both ways.
    QorsRegExp* bad = reinterpret_cast<QorsRegExp*>(&a[0]);
    errDll = errDirect = -7;
    const QorStatus ea = initAlloc("ab(c", nullptr, &bad, &errDll);
    QorsRegExp* bad2 = reinterpret_cast<QorsRegExp*>(&b[0]);
    const QorStatus eb = qorsRegExpInitAlloc("ab(c", nullptr, &bad2, &errDirect);
    EXPECT_EQ(ea, eb);
    EXPECT_LT(ea, 0);
    EXPECT_EQ(errDll, errDirect);
    // The pointer was set to a non-null value before the call, so null here shows that the failed
    // call cleared it and did not merely leave it alone.
    EXPECT_EQ(bad, nullptr);

    // Each object is released by the side that allocated it, even though either side can search
    // with it, because the DLL and the test program may not share a heap.
    EXPECT_EQ(release(viaDll), qorStsOk);
    EXPECT_EQ(release(nullptr), qorsRegExpFree(nullptr));
    EXPECT_EQ(qorsRegExpFree(direct), qorStsOk);
}

// A set with more slots than threads is searched in a parallel region of
// the DLL's own OpenMP runtime.
void searchSetThroughTheDll(HMODULE dll, int* failures)
{
    auto initAlloc = fnCast<InitAllocFn>(GetProcAddress(dll, "qorsRegExpInitAlloc"));
    auto release = fnCast<FreeFn>(GetProcAddress(dll, "qorsRegExpFree"));
    auto multiAlloc = fnCast<MultiInitAllocFn>(GetProcAddress(dll, "qorsRegExpMultiInitAlloc"));
    auto multiFree = fnCast<MultiFreeFn>(GetProcAddress(dll, "qorsRegExpMultiFree"));
    auto multiAdd = fnCast<MultiAddFn>(GetProcAddress(dll, "qorsRegExpMultiAdd"));
    auto multiFind = fnCast<MultiFindFn>(GetProcAddress(dll, "qorsRegExpMultiFind_8u"));
    // Failures are counted instead of asserted because this function also runs in the child
    // process of the unload test, which turns the count into an exit code. The early returns below
    // test the running total, so the caller must start it at zero.
    auto check = [&](bool ok) { if (!ok) ++*failures; };
    check(initAlloc && release && multiAlloc && multiFree && multiAdd && multiFind);
    // Stops before any of the pointers is called, as one of them may be null.
    if (*failures) return;

    const int slots = 64;
    std::vector<QorsRegExp*> patterns(slots, nullptr);
    QorsRegExpMulti* set = nullptr;
    check(multiAlloc(&set, slots) == qorStsOk && set != nullptr);
    if (*failures) return;
    for (int i = 0; i < slots; ++i) {
        // The space at the end keeps one number from matching the start of another: without it,
        // "n1" would be found in "n10 " and slot 1 would report a match it should not have.
        const std::string p = "n" + std::to_string(i) + " ";
        Qor32s err = 0;
        check(initAlloc(p.c_str(), nullptr, &patterns[i], &err) == qorStsOk);
        // Ids start at 1, so slot i carries i + 1 and a result whose id was never filled in stays
        // distinguishable from slot 0.
        check(multiAdd(patterns[i], i + 1, set) == qorStsOk);
    }
    std::string subject;
    // Only the even numbers go into the text, so half of the slots must match exactly once and the
    // other half not at all.
    for (int i = 0; i < slots; i += 2) subject += "n" + std::to_string(i) + " ";
    // Long enough for the parallel region: smaller searches stay on the
    // calling thread.
    subject += std::string(16384, 'x');
    std::vector<QorsRegExpMatch> records(slots);
    std::vector<QorsRegExpMultiResult> results(slots);
    // Every result points at its own single match record, so slots searched at the same time do
    // not write to the same place. The pointers go into records, which must not be resized from
    // here on.
    for (int i = 0; i < slots; ++i) results[i] = {0, 0, 1, -7, &records[i]};
    // The names take 123 bytes and the padding 16384, so 16507 are searched. The padding has no n
    // in it and cannot add a match.
    check(multiFind(reinterpret_cast<const Qor8u*>(subject.data()), static_cast<Qor32s>(subject.size()),
                    results.data(), set) == qorStsOk);
    for (int i = 0; i < slots; ++i) {
        // Results must sit in slot order whichever thread produced them. Slot 10 must have id 11
        // and one match, slot 11 id 12 and none; finding nothing still counts as qorStsOk.
        check(results[i].searched == 1 && results[i].id == i + 1 && results[i].status == qorStsOk);
        check(results[i].numMatches == (i % 2 == 0 ? 1 : 0));
    }
    // The set is freed before the patterns that were added to it, so it never exists with patterns
    // already released.
    check(multiFree(set) == qorStsOk);
    for (QorsRegExp* p : patterns) check(release(p) == qorStsOk);
}

TEST_F(DllCalls, PatternSetThroughTheDll)
{
    int failures = 0;
    searchSetThroughTheDll(dll_, &failures);
    // The number tells how many checks failed, not which ones.
    EXPECT_EQ(failures, 0);
}

// Does nothing itself: starting and ending a thread makes Windows notify the loaded DLLs, and that
// is what the unload test wants to exercise.
DWORD WINAPI idleThread(LPVOID) { return 0; }

// After a parallel search the worker threads of the DLL's OpenMP runtime
// wait inside it, so from then on it stays loaded: FreeLibrary succeeds, and
// the process runs on, starts threads and exits normally.
TEST(DllUnloadDeathTest, UnloadAfterAParallelSearch)
{
    // The threadsafe style runs the test program again for the child, which starts clean without
    // threads or a DLL left from earlier tests. The test stands outside DllCalls because that
    // fixture would hold a reference of its own, and the module would then stay loaded whatever
    // the runtime did.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code names the step that failed: 2 loading, 3 the search, 4 FreeLibrary, 6 the
    // module no longer being loaded, 5 starting a thread. GetModuleHandleA adds no reference, so
    // asking does not itself keep the DLL in place. The short sleep leaves time for a crash in a
    // leftover thread to end the process with a code other than 0.
    EXPECT_EXIT(
        {
            HMODULE dll = loadQorch();
            if (dll == nullptr) std::exit(2);
            int failures = 0;
            searchSetThroughTheDll(dll, &failures);
            if (failures != 0) std::exit(3);
            if (!FreeLibrary(dll)) std::exit(4);
            if (GetModuleHandleA("qorchs8-6.1.dll") != dll) std::exit(6);
            HANDLE t = CreateThread(nullptr, 0, idleThread, nullptr, 0, nullptr);
            if (t == nullptr) std::exit(5);
            WaitForSingleObject(t, INFINITE);
            CloseHandle(t);
            Sleep(300);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
