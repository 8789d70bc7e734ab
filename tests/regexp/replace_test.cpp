// Tests replace.cpp: template parsing, object sizes, and qorsRegExpReplace_8u
// (gaps, items, the rest, the cut when the destination is full, statuses).
#include "qorch.h"
#include "reference/replace_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the replace calls of qorch.h through small owning wrappers and compares status, output
// text and both lengths with values written by hand or computed by a reference. Pattern and
// Template build the compiled pattern and the parsed template, and replace() joins them for one
// call and packs the results in an Outcome. The source and destination lengths are in-out: they go
// in as source size and capacity and come back as units consumed and units written. A template has
// to be sized, then initialized, before a replace can use it, and its text has to stay alive as
// long as the object.
constexpr bool k32Bit = sizeof(void*) == 4;
// 64-bit builds keep the template's address in 8 more bytes.
constexpr Qor32s kReplaceExtra = k32Bit ? 0 : 8;

// Owns one compiled pattern for the length of a scope. The constructor uses EXPECT because gtest's
// fatal assertions return from the function and cannot be used in a constructor, so a test goes on
// after a failed compilation.
struct Pattern {
    QorsRegExp* re = nullptr;
    explicit Pattern(const char* pattern, const char* options = "")
    {
        Qor32s err = -1;
        EXPECT_EQ(qorsRegExpInitAlloc(pattern, options, &re, &err), qorStsOk) << pattern;
    }
    ~Pattern() { qorsRegExpFree(re); }
    // A copy would hold the same pointer, and the two destructors would free it twice.
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

// Holds a parsed template together with the text it was parsed from. The object is initialized
// from the member text, not from the argument t, since it may keep that address; text must not be
// changed or destroyed while obj() is in use.
struct Template {
    std::string text;
    // Words rather than bytes, so the object starts at least 4-byte aligned.
    std::vector<Qor32u> storage;
    QorsRegExpReplace* obj() { return reinterpret_cast<QorsRegExpReplace*>(storage.data()); }
    explicit Template(const char* t) : text(t)
    {
        Qor32s size = 0;
        EXPECT_EQ(qorsRegExpReplaceGetSize(text.c_str(), &size), qorStsOk);
        // Rounds up to whole words: a size of 68 bytes gives 68 / 4 + 1 = 18 words, or 72 bytes.
        storage.assign(static_cast<size_t>(size) / 4 + 1, 0);
        EXPECT_EQ(qorsRegExpReplaceInit(text.c_str(), obj()), qorStsOk) << t;
    }
};

struct Outcome {
    QorStatus status;
    std::string out;
    // Units of the source consumed, less than its size when the destination filled up first.
    Qor32s srcLen;
    Qor32s dstLen;
};

// Runs one replace from plain strings. dstCap is the capacity the library is told, while the
// buffer is really 16 bytes longer, so that a write past the capacity lands in '#' bytes and is
// noticed. out stays empty unless the status is qorStsOk.
Outcome replace(const char* pattern, const char* options, const char* tmpl, const std::string& src, Qor32s dstCap,
                Qor32s records = 64)
{
    Pattern p(pattern, options);
    Template t(tmpl);
    // At least one element, so that data() is not null even for a record count of 0 and the count
    // itself is what gets tested.
    std::vector<QorsRegExpMatch> matches(static_cast<size_t>(records > 0 ? records : 1));
    std::string dst(static_cast<size_t>(dstCap) + 16, '#');
    Outcome o{};
    o.srcLen = static_cast<Qor32s>(src.size());
    o.dstLen = dstCap;
    Qor32s num = records;
    o.status = qorsRegExpReplace_8u(reinterpret_cast<const Qor8u*>(src.data()), &o.srcLen,
                                    reinterpret_cast<Qor8u*>(dst.data()), &o.dstLen, matches.data(), &num, p.re,
                                    t.obj());
    // Nothing past the capacity is ever written.
    EXPECT_EQ(dst.substr(static_cast<size_t>(dstCap)), std::string(16, '#'));
    if (o.status == qorStsOk) o.out = dst.substr(0, static_cast<size_t>(o.dstLen));
    return o;
}

TEST(RegExpReplaceSize, GivesTwelveBytesPerTemplateByteAndOne)
{
    Qor32s size = -1;
    EXPECT_EQ(qorsRegExpReplaceGetSize("ab$1", &size), qorStsOk);
    // "ab$1" has 4 bytes, so 12 * (4 + 1) = 60, plus the address on 64-bit builds. A null template
    // counts as an empty one: 12 * (0 + 1) = 12.
    EXPECT_EQ(size, 60 + kReplaceExtra);
    EXPECT_EQ(qorsRegExpReplaceGetSize(nullptr, &size), qorStsOk);
    EXPECT_EQ(size, 12 + kReplaceExtra);
    EXPECT_EQ(qorsRegExpReplaceGetSize("", &size), qorStsOk);
    EXPECT_EQ(size, 12 + kReplaceExtra);
    EXPECT_EQ(qorsRegExpReplaceGetSize("ab", nullptr), qorStsNullPtr);
}

TEST(RegExpReplaceSize, ThirtyTwoBitBuildsKeepTheExactSize)
{
    // The numbers below are written without kReplaceExtra, so a wrong value in that constant
    // cannot hide a changed 32-bit size.
    if (!k32Bit) GTEST_SKIP() << "exact sizes are those of 32-bit builds";
    Qor32s size = -1;
    EXPECT_EQ(qorsRegExpReplaceGetSize("ab$1", &size), qorStsOk);
    EXPECT_EQ(size, 60);
    EXPECT_EQ(qorsRegExpReplaceGetSize(nullptr, &size), qorStsOk);
    EXPECT_EQ(size, 12);
}

TEST(RegExpReplaceInit, RefusesMalformedReferences)
{
    // Dollars pair up from the left: "$$$" is one literal dollar and then a lone "$", and "a$$$x"
    // ends in the bad "$x". "$&$-" shows that a good reference does not excuse a bad one after it.
    const char* bad[] = {"$0", "$x", "$", "ab$", "a$00b", "$&$-", "$$$", "a$$$x"};
    for (const char* t : bad) {
        std::vector<Qor32u> storage(64, 0);
        EXPECT_EQ(qorsRegExpReplaceInit(t, reinterpret_cast<QorsRegExpReplace*>(storage.data())),
                  qorStsRegExpBadBackRef)
            << t;
    }
    EXPECT_EQ(qorsRegExpReplaceInit("a", nullptr), qorStsNullPtr);
    // Filled with ones, so the zeros checked below must have been written by the call and cannot
    // be left over from the allocation.
    std::vector<Qor32u> storage(64, 0xFFFFFFFFu);
    EXPECT_EQ(qorsRegExpReplaceInit(nullptr, reinterpret_cast<QorsRegExpReplace*>(storage.data())), qorStsOk);
    EXPECT_EQ(storage[1], 0u);  // no items
    EXPECT_EQ(storage[2], 0u);  // no first item
}

TEST(RegExpReplaceInit, ParsesNeverWritesPastItsSize)
{
    // Templates of every shape fill at most qorsRegExpReplaceGetSize bytes.
    const char* templates[] = {"a", "$1", "$&$&$&", "\\\\\\", "x\\$1y", "$1$2$3", "a$12b$&c\\d", "$$", "$$$$$$", "a$$b$$"};
    for (const char* t : templates) {
        Qor32s size = 0;
        ASSERT_EQ(qorsRegExpReplaceGetSize(t, &size), qorStsOk);
        // The 32 bytes of 0xA5 after the reported size are a guard zone; a changed byte there
        // means that parsing outgrew the size it had announced.
        std::vector<Qor8u> block(static_cast<size_t>(size) + 32, 0xA5);
        EXPECT_EQ(qorsRegExpReplaceInit(t, reinterpret_cast<QorsRegExpReplace*>(block.data())), qorStsOk) << t;
        for (size_t i = static_cast<size_t>(size); i < block.size(); ++i) ASSERT_EQ(block[i], 0xA5) << t;
    }
}

struct Case {
    const char* name;
    const char* pattern;
    const char* options;
    const char* tmpl;
    const char* src;
    // Capacity passed in. Once there is a match, a piece is written only if the output stays
    // shorter than this.
    Qor32s dstCap;
    // Number of match records offered, which limits both how many matches are replaced and which
    // groups a reference can see.
    Qor32s records;
    const char* out;
    Qor32s srcLen;  // consumed
};

TEST(RegExpReplace, Cases)
{
    // The cut works on whole pieces: the gap before a match, all items of that match together,
    // then the rest. In "items do not fit", "a[" would go into 3 units, but "a[b]" does not, so
    // only the gap "a" is kept and 1 unit is consumed. With capacity 5 the result "a[b]c" has
    // exactly 5 units, so the rest "c" is left out. Without a match the source is simply copied
    // and may fill the destination, as "he" does with capacity 2.
    const Case cases[] = {
        {"whole match in brackets", "b", "", "[$&]", "abc", 100, 64, "a[b]c", 3},
        {"dropped backslash", "b", "", "a\\b", "abc", 100, 64, "aabc", 3},
        {"backslash does not protect a reference", "(b)", "", "\\$1", "abc", 100, 64, "abc", 3},
        {"global, three units", "o", "g", "0", "foo", 10, 4, "f00", 3},
        {"first match only without g", "o", "", "0", "foo", 10, 4, "f0o", 3},
        {"captures swapped", "(\\w+)=(\\w+)", "g", "$2=$1", "a=1, bb=22", 100, 64, "1=a, 22=bb", 10},
        {"multi-digit reference", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "", "<$12>", "xabcdefghijklx", 100, 64,
         "x<l>x", 14},
        {"reference beyond the groups inserts nothing", "(a)", "g", "[$2]", "aa", 100, 64, "[][]", 2},
        {"unset group inserts nothing", "(a)|(b)", "g", "<$2>", "ab", 100, 64, "<><b>", 2},
        {"reference to an unwritten record", "(a)(b)", "", "<$1$2>", "ab", 100, 2, "<a>", 2},
        {"empty template deletes", "b+", "g", "", "abbcb", 100, 64, "ac", 5},
        {"empty matches insert between units", "x*", "g", "-", "ab", 100, 64, "-a-b-", 2},
        {"no match copies the source", "z", "g", "$&", "hello", 100, 64, "hello", 5},
        {"no match, small destination", "z", "", "$&", "hello", 2, 64, "he", 2},
        {"exact capacity cuts before the rest", "b", "", "[$&]", "abc", 5, 64, "a[b]", 2},
        {"exact capacity of a global replace", "o", "g", "0", "foo", 3, 4, "f0", 2},
        {"gap does not fit", "c", "", "X", "abc", 2, 64, "", 0},
        {"items do not fit", "b", "", "[$&]", "abc", 3, 64, "a", 1},
        {"records for one match only", "o", "g", "0", "fooo", 10, 1, "f0oo", 4},
        {"$$ is one dollar", "b", "", "$$", "abc", 100, 64, "a$c", 3},
        {"$$ before a reference and a digit", "(b)", "g", "$$$1$$1", "abcb", 100, 64, "a$b$1c$b$1", 4},
        {"$$& is a dollar and an ampersand", "b", "", "[$$&]", "abc", 100, 64, "a[$&]c", 3},
        {"$$$$ is two", "b", "", "$$$$", "b", 100, 64, "$$", 1},
        {"backslash before $$", "b", "", "\\$$", "b", 100, 64, "$", 1},
        {"$$ counts toward the capacity", "b", "", "$$$$", "abc", 3, 64, "a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = replace(c.pattern, c.options, c.tmpl, c.src, c.dstCap, c.records);
        EXPECT_EQ(o.status, qorStsOk);
        EXPECT_EQ(o.out, c.out);
        // The returned length counts no terminating zero.
        EXPECT_EQ(o.dstLen, static_cast<Qor32s>(std::strlen(c.out)));
        EXPECT_EQ(o.srcLen, c.srcLen);
    }
}

TEST(RegExpReplace, ChecksInOrderAndWritesNothingOnError)
{
    Pattern p("b", "g");
    Template t("[$&]");
    const Qor8u src[] = {'a', 'b', 'c'};
    Qor8u dst[8];
    QorsRegExpMatch m[4];
    // Each call below has a single bad argument, so the status can only come from that one. The
    // lengths are put back to good values before the next argument is spoiled.
    auto call = [&](const Qor8u* s, Qor32s* sl, Qor8u* d, Qor32s* dl, QorsRegExpMatch* mm, Qor32s* n, QorsRegExp* re,
                    QorsRegExpReplace* r) { return qorsRegExpReplace_8u(s, sl, d, dl, mm, n, re, r); };
    Qor32s sl = 3, dl = 8, n = 4;
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(call(nullptr, &sl, dst, &dl, m, &n, p.re, t.obj()), qorStsNullPtr);
    EXPECT_EQ(call(src, nullptr, dst, &dl, m, &n, p.re, t.obj()), qorStsNullPtr);
    EXPECT_EQ(call(src, &sl, nullptr, &dl, m, &n, p.re, t.obj()), qorStsNullPtr);
    EXPECT_EQ(call(src, &sl, dst, nullptr, m, &n, p.re, t.obj()), qorStsNullPtr);
    EXPECT_EQ(call(src, &sl, dst, &dl, nullptr, &n, p.re, t.obj()), qorStsNullPtr);
    EXPECT_EQ(call(src, &sl, dst, &dl, m, nullptr, p.re, t.obj()), qorStsNullPtr);
    EXPECT_EQ(call(src, &sl, dst, &dl, m, &n, nullptr, t.obj()), qorStsNullPtr);
    EXPECT_EQ(call(src, &sl, dst, &dl, m, &n, p.re, nullptr), qorStsNullPtr);
    sl = 0;
    EXPECT_EQ(call(src, &sl, dst, &dl, m, &n, p.re, t.obj()), qorStsSize);
    sl = 3;
    dl = 0;
    EXPECT_EQ(call(src, &sl, dst, &dl, m, &n, p.re, t.obj()), qorStsSize);
    dl = 8;
    n = 0;
    EXPECT_EQ(call(src, &sl, dst, &dl, m, &n, p.re, t.obj()), qorStsSize);
    n = 4;
    // Zeros in place of a compiled pattern: the object is refused before anything is written to
    // dst or the lengths.
    std::vector<Qor8u> raw(50000, 0);
    EXPECT_EQ(call(src, &sl, dst, &dl, m, &n, reinterpret_cast<QorsRegExp*>(raw.data()), t.obj()),
              qorStsRegExpBadObject);
    for (Qor8u b : dst) EXPECT_EQ(b, '#');
    EXPECT_EQ(sl, 3);
    EXPECT_EQ(dl, 8);
}

TEST(RegExpReplace, MatchLimitIsReturnedWithNothingWritten)
{
    Pattern p("(a|b)*c", "g");
    ASSERT_EQ(qorsRegExpSetMatchLimit(10, p.re), qorStsOk);
    Template t("x");
    // The "x" keeps the run of 200 "a" from reaching the "c", so the walk from the first start
    // goes through the run and spends the limit of 10. The capacity of 300 is more than the result
    // could need, which leaves the limit as the only reason for an empty destination.
    const std::string src = std::string(200, 'a') + "xc";  // the required "c" is present
    std::string dst(300, '#');
    std::vector<QorsRegExpMatch> m(16);
    Qor32s sl = static_cast<Qor32s>(src.size()), dl = 300, n = 16;
    EXPECT_EQ(qorsRegExpReplace_8u(reinterpret_cast<const Qor8u*>(src.data()), &sl,
                                   reinterpret_cast<Qor8u*>(dst.data()), &dl, m.data(), &n, p.re, t.obj()),
              qorStsRegExpMatchLimit);
    EXPECT_EQ(dst, std::string(300, '#'));
}

// Every destination capacity from 1 to the full result length + 1: the output
// is always the plain rule's cut, a prefix of the full result, and the lengths
// agree with it.
TEST(RegExpReplace, EveryCapacityCutsWhereThePlainRuleDoes)
{
    struct Source {
        const char* pattern;
        const char* options;
        const char* tmpl;
        const char* src;
    };
    const Source sources[] = {
        {"o", "g", "0", "foo boo zoo"},
        {"(\\w+)@(\\w+)", "g", "<$2 at $1>", "mail ann@home, bob@work and eve@x."},
        {"b*", "g", "[$&]", "abbcbd"},
        {"Huck[a-z]*", "g", "[$&]", "Huck and Huckleberry met Tom; Huck!"},
        {"(x)?y", "", "$1-$&-\\$1", "aaya"},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.src);
        const std::string src = s.src;
        // Far more room than these results need, so this is the uncut text that the shorter
        // outputs are compared with.
        Outcome full = replace(s.pattern, s.options, s.tmpl, src, 4096);
        ASSERT_EQ(full.status, qorStsOk);
        const Qor32s total = static_cast<Qor32s>(full.out.size());
        // Runs to total + 1 because one unit stays free: "f00 b00 z00" has 11 units and first
        // appears whole at capacity 12.
        for (Qor32s cap = 1; cap <= total + 1; ++cap) {
            SCOPED_TRACE(cap);
            Outcome o = replace(s.pattern, s.options, s.tmpl, src, cap);
            ASSERT_EQ(o.status, qorStsOk);
            // The plain rule, written independently of the library.
            Pattern p(s.pattern, s.options);
            // Takes the template as text, not the parsed object, so an error in the library's
            // template parsing is not shared. The compiled pattern is shared.
            const qorref::ReplaceResult expect = qorref::replaceCut(p.re, s.tmpl, src, cap);
            EXPECT_EQ(o.out, expect.out);
            EXPECT_EQ(o.srcLen, expect.consumed);
            EXPECT_LT(o.dstLen, cap) << "one destination unit always stays free";
            EXPECT_EQ(full.out.compare(0, o.out.size(), o.out), 0) << "not a prefix of the full result";
        }
    }
}

} // namespace
