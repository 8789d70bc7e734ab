// Tests src/regexp/object.cpp: the size query, both compile functions, the
// release function and the two setters, with their checks in order.
#include "qorch.h"
#include "regexp/program.h"
#include "support/guard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Compiles patterns through the public functions, then reads the outcome straight from the
// object's header and nodes. A Block asks qorsRegExpGetSize for the size, fills that many bytes
// with 0xA5 and lends them as the object, so bytes that a call left alone stay recognisable.
// qorsRegExpInit has to run on a Block before its nodes mean anything, while the setters also take
// a raw one. Out parameters start from marks such as 77 or a non-null pointer, which shows whether
// a call wrote them.
struct Block {
    explicit Block(const char* pattern)
    {
        Qor32s size = 0;
        EXPECT_EQ(qorsRegExpGetSize(pattern, &size), qorStsOk);
        bytes.assign(static_cast<size_t>(size), 0xA5);
    }
    // The pointer leads into the vector's storage, so it holds only while bytes is neither resized
    // nor destroyed. The vector owns that memory, and no test hands it to qorsRegExpFree.
    QorsRegExp* re() { return reinterpret_cast<QorsRegExp*>(bytes.data()); }
    const ReHeader* header() { return reHeader(re()); }
    std::vector<Qor8u> bytes;
};

TEST(RegExpObject, GetSize_IsFixedPartPlusTwentyBytesPerPatternByte)
{
    Qor32s size = 0;
    EXPECT_EQ(qorsRegExpGetSize("", &size), qorStsOk);
    // The empty pattern costs the fixed part alone; "abc" adds 3 * 20 = 60 bytes, which gives
    // 40112.
    EXPECT_EQ(size, 40052);
    EXPECT_EQ(qorsRegExpGetSize("abc", &size), qorStsOk);
    EXPECT_EQ(size, 40112);
}

TEST(RegExpObject, GetSize_NullPointers_ReturnNullPtrAndWriteNothing)
{
    Qor32s size = 77;
    EXPECT_EQ(qorsRegExpGetSize(nullptr, &size), qorStsNullPtr);
    EXPECT_EQ(size, 77);
    EXPECT_EQ(qorsRegExpGetSize("a", nullptr), qorStsNullPtr);
}

TEST(RegExpObject, SizesOf32BitBuildsAreExact)
{
    // These two sizes are checked on 64-bit builds as well, so neither struct may gain a member
    // whose width follows the pointer size. The match record is checked only where pointers have
    // 32 bits.
    EXPECT_EQ(sizeof(QorsRegExpNode), 20u);
    EXPECT_EQ(sizeof(ReHeader), 32u);
#if UINTPTR_MAX == 0xFFFFFFFFu
    EXPECT_EQ(sizeof(QorsRegExpMatch), 8u);
#endif
}

// The largest pattern whose object fits a Qor32s, and the next one up.
TEST(RegExpObject, PatternTooLongForTheObjectSize_IsRefusedWithLength)
{
    // The division rounds down: 2147443595 / 20 gives 107372179 pattern bytes. Their object takes
    // 2147483632 bytes, 15 below the Qor32s maximum, so one more byte of pattern (20 of object)
    // would overflow it.
    const size_t fits = (0x7FFFFFFFu - 40052u) / 20u;
    std::string pattern(fits + 1, 'a');
    Qor32s size = 77;
    EXPECT_EQ(qorsRegExpGetSize(pattern.c_str(), &size), qorStsLength);
    EXPECT_EQ(size, 77);

    // The array is far smaller than the fixed part of an object, so the length has to be refused
    // before the first write.
    Qor8u small[64];
    std::memset(small, 0xA5, sizeof small);
    Qor32s offset = 77;
    EXPECT_EQ(qorsRegExpInit(pattern.c_str(), nullptr, reinterpret_cast<QorsRegExp*>(small), &offset), qorStsLength);
    EXPECT_EQ(offset, 77);
    EXPECT_TRUE(qortest::allBytesAre(small, sizeof small, 0xA5)) << "nothing is written";

    // Starting from a non-null pointer proves that the refused call itself sets re to null.
    QorsRegExp* re = reinterpret_cast<QorsRegExp*>(small);
    EXPECT_EQ(qorsRegExpInitAlloc(pattern.c_str(), nullptr, &re, &offset), qorStsLength);
    EXPECT_EQ(re, nullptr);
    EXPECT_EQ(offset, 77);

    // One byte less is exactly the longest pattern that fits, which pins the limit from both
    // sides.
    pattern.pop_back();
    EXPECT_EQ(qorsRegExpGetSize(pattern.c_str(), &size), qorStsOk);
    EXPECT_EQ(size, static_cast<Qor32s>(40052 + 20 * fits));
}

TEST(RegExpObject, EmptyPattern_CompilesToAnEmptyProgram)
{
    Block b("");
    Qor32s offset = 77;
    ASSERT_EQ(qorsRegExpInit("", nullptr, b.re(), &offset), qorStsOk);
    // Success leaves the error offset as it was, so callers must look at the status and not at the
    // offset.
    EXPECT_EQ(offset, 77);
    EXPECT_EQ(b.header()->signature, qorRegExpSignature);
    // Comparing the bytes in memory also fixes their order, which the integer comparison above
    // cannot show.
    EXPECT_EQ(std::memcmp(b.bytes.data(), "rgEx", 4), 0);
    EXPECT_EQ(b.header()->nodeCount, 0);
    // The pattern has no parentheses and still counts one group: the whole match is included.
    EXPECT_EQ(b.header()->groupCount, 1);
    EXPECT_LT(b.header()->requiredLiteral, 0);
    EXPECT_EQ(b.header()->matchLimit, 10000);
    EXPECT_EQ(b.header()->format, 1);
    EXPECT_EQ(b.header()->optionBits, 0u);
}

TEST(RegExpObject, Init_NullPointers_ReturnNullPtrAndWriteNothing)
{
    Block b("a");
    Qor32s offset = 77;
    EXPECT_EQ(qorsRegExpInit(nullptr, nullptr, b.re(), &offset), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpInit("a", nullptr, nullptr, &offset), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpInit("a", nullptr, b.re(), nullptr), qorStsNullPtr);
    // The pattern is malformed too, yet the null offset pointer decides the status: pointers are
    // checked before any compiling starts.
    EXPECT_EQ(qorsRegExpInit("(", nullptr, b.re(), nullptr), qorStsNullPtr);
    EXPECT_EQ(offset, 77);
    EXPECT_TRUE(qortest::allBytesAre(b.bytes.data(), b.bytes.size(), 0xA5));
}

TEST(RegExpObject, NullAndEmptyOptions_GiveTheSameObject)
{
    const char* pattern = "a(b|c)*d";
    Block x(pattern), y(pattern);
    Qor32s offset = 0;
    ASSERT_EQ(qorsRegExpInit(pattern, nullptr, x.re(), &offset), qorStsOk);
    ASSERT_EQ(qorsRegExpInit(pattern, "", y.re(), &offset), qorStsOk);
    // Whole blocks are compared, including bytes that no compile wrote. This works because both
    // start with the same 0xA5 fill.
    EXPECT_EQ(x.bytes, y.bytes);
}

TEST(RegExpObject, Options_AreCaseSensitiveLettersGimsx)
{
    Block b("a");
    Qor32s offset = 77;
    ASSERT_EQ(qorsRegExpInit("a", "gx", b.re(), &offset), qorStsOk);
    EXPECT_EQ(b.header()->optionBits, static_cast<Qor32u>(reOpt_g | reOpt_x));
    // Repeated letters are accepted and set the same bit again; the five different letters
    // together give 31.
    ASSERT_EQ(qorsRegExpInit("a", "gimsxgg", b.re(), &offset), qorStsOk);
    EXPECT_EQ(b.header()->optionBits, 31u);
    const char* bad[] = {"gk", "G", "I", " ", "i-m"};
    for (const char* o : bad) {
        // The mark is renewed for each string, so the 0 below must come from this call. The offset
        // stays 0 even for "gk", whose bad letter is at index 1: it does not locate the letter.
        offset = 77;
        EXPECT_EQ(qorsRegExpInit("a", o, b.re(), &offset), qorStsRegExpBadOptions) << o;
        EXPECT_EQ(offset, 0) << o;
    }
}

// The options are checked before the pattern: a bad letter wins over a bad pattern.
TEST(RegExpObject, BadOptions_ComeBeforePatternErrors)
{
    // The size query does not parse: it accepts this unclosed group, and only the compile function
    // could report it.
    Block b("(");
    Qor32s offset = 77;
    EXPECT_EQ(qorsRegExpInit("(", "q", b.re(), &offset), qorStsRegExpBadOptions);
    EXPECT_EQ(offset, 0);
}

TEST(RegExpObject, InitAlloc_SucceedsAndFrees)
{
    QorsRegExp* re = nullptr;
    Qor32s offset = 77;
    ASSERT_EQ(qorsRegExpInitAlloc("ab+c", "i", &re, &offset), qorStsOk);
    ASSERT_NE(re, nullptr);
    EXPECT_EQ(offset, 77);
    EXPECT_EQ(reHeader(re)->signature, qorRegExpSignature);
    EXPECT_EQ(reHeader(re)->optionBits, static_cast<Qor32u>(reOpt_i));
    // An object from qorsRegExpInitAlloc belongs to the caller, who gives it back here; releasing
    // null is allowed and also returns qorStsOk.
    EXPECT_EQ(qorsRegExpFree(re), qorStsOk);
    EXPECT_EQ(qorsRegExpFree(nullptr), qorStsOk);
}

TEST(RegExpObject, InitAlloc_FailingPattern_ReturnsStatusOffsetAndNoObject)
{
    // The variable's own address serves as a non-null mark that is only compared, so the null
    // expected below must have been stored by the call.
    QorsRegExp* re = reinterpret_cast<QorsRegExp*>(&re);
    Qor32s offset = 77;
    EXPECT_EQ(qorsRegExpInitAlloc("a{2,1}", nullptr, &re, &offset), qorStsRegExpBadQuantifier);
    // The offset counts pattern bytes from 0: in "a{2,1}" it names the "2" just after the brace.
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(re, nullptr);
    re = reinterpret_cast<QorsRegExp*>(&re);
    EXPECT_EQ(qorsRegExpInitAlloc("a", "z", &re, &offset), qorStsRegExpBadOptions);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(re, nullptr);
}

TEST(RegExpObject, InitAlloc_NullErrOffset_AllocatesReleasesAndReturnsNullPtr)
{
    // With a null offset pointer the result pointer is still cleared, unlike the null pattern in
    // the next test, which leaves it untouched.
    QorsRegExp* re = reinterpret_cast<QorsRegExp*>(&re);
    EXPECT_EQ(qorsRegExpInitAlloc("abc", nullptr, &re, nullptr), qorStsNullPtr);
    EXPECT_EQ(re, nullptr);
}

TEST(RegExpObject, InitAlloc_NullPointers_WriteNothing)
{
    Qor32s offset = 77;
    EXPECT_EQ(qorsRegExpInitAlloc("a", nullptr, nullptr, &offset), qorStsNullPtr);
    QorsRegExp* re = reinterpret_cast<QorsRegExp*>(&offset);
    EXPECT_EQ(qorsRegExpInitAlloc(nullptr, nullptr, &re, &offset), qorStsNullPtr);
    EXPECT_EQ(re, reinterpret_cast<QorsRegExp*>(&offset));
    EXPECT_EQ(offset, 77);
}

TEST(RegExpObject, SetFormat_ChecksPointerThenValue)
{
    Block b("a");
    Qor32s offset = 0;
    ASSERT_EQ(qorsRegExpInit("a", nullptr, b.re(), &offset), qorStsOk);
    EXPECT_EQ(qorsRegExpSetFormat(0, nullptr), qorStsNullPtr);
    // Both arguments are bad here, and the pointer error wins.
    EXPECT_EQ(qorsRegExpSetFormat(2, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpSetFormat(2, b.re()), qorStsBadArg);
    EXPECT_EQ(qorsRegExpSetFormat(-1, b.re()), qorStsBadArg);
    // The refused values have left the default of 1 in place.
    EXPECT_EQ(b.header()->format, 1);
    EXPECT_EQ(qorsRegExpSetFormat(0, b.re()), qorStsOk);
    EXPECT_EQ(b.header()->format, 0);
    EXPECT_EQ(qorsRegExpSetFormat(1, b.re()), qorStsOk);
    EXPECT_EQ(b.header()->format, 1);
}

TEST(RegExpObject, SetMatchLimit_ChecksPointerThenSign)
{
    Block b("a");
    Qor32s offset = 0;
    ASSERT_EQ(qorsRegExpInit("a", nullptr, b.re(), &offset), qorStsOk);
    EXPECT_EQ(qorsRegExpSetMatchLimit(5, nullptr), qorStsNullPtr);
    EXPECT_EQ(qorsRegExpSetMatchLimit(-1, nullptr), qorStsNullPtr);
    // A negative limit is reported as a length error, not as the bad argument that the format
    // setter returns.
    EXPECT_EQ(qorsRegExpSetMatchLimit(-1, b.re()), qorStsLength);
    EXPECT_EQ(b.header()->matchLimit, 10000);
    // Zero is a valid limit and is stored as it is, not replaced by the default.
    EXPECT_EQ(qorsRegExpSetMatchLimit(0, b.re()), qorStsOk);
    EXPECT_EQ(b.header()->matchLimit, 0);
    EXPECT_EQ(qorsRegExpSetMatchLimit(0x7FFFFFFF, b.re()), qorStsOk);
    EXPECT_EQ(b.header()->matchLimit, 0x7FFFFFFF);
}

// The setters do not look at the content: they work on raw memory too.
TEST(RegExpObject, Setters_DoNotCheckTheSignature)
{
    // No compile runs on this block, so the signature bytes are still 0xA5 when the setters are
    // called.
    Block b("");
    EXPECT_EQ(qorsRegExpSetFormat(0, b.re()), qorStsOk);
    EXPECT_EQ(qorsRegExpSetMatchLimit(3, b.re()), qorStsOk);
    EXPECT_EQ(b.header()->format, 0);
    EXPECT_EQ(b.header()->matchLimit, 3);
}

TEST(RegExpObject, Recompilation_ResetsFormatAndMatchLimit)
{
    Block b("abc");
    Qor32s offset = 0;
    ASSERT_EQ(qorsRegExpInit("abc", nullptr, b.re(), &offset), qorStsOk);
    ASSERT_EQ(qorsRegExpSetFormat(0, b.re()), qorStsOk);
    ASSERT_EQ(qorsRegExpSetMatchLimit(5, b.re()), qorStsOk);
    // A block may be compiled again without a release; the new pattern is shorter, so the size
    // taken for "abc" is enough. Format and limit must be set after each compile, as this call
    // puts the defaults back.
    ASSERT_EQ(qorsRegExpInit("ab", nullptr, b.re(), &offset), qorStsOk);
    EXPECT_EQ(b.header()->format, 1);
    EXPECT_EQ(b.header()->matchLimit, 10000);
    EXPECT_EQ(b.header()->nodeCount, 1);
}

// Literal bytes of string nodes lie right after the last node, in node order.
TEST(RegExpObject, StringBytes_FollowTheLastNodeInsideTheObject)
{
    const char* pattern = "abc|de";
    Block b(pattern);
    Qor32s offset = 0;
    ASSERT_EQ(qorsRegExpInit(pattern, nullptr, b.re(), &offset), qorStsOk);
    const QorsRegExpNode* prog = reProgram(b.re());
    ASSERT_EQ(b.header()->nodeCount, 3);
    // Nodes 0 and 2 are the strings on either side of the bar. Their w4 is a stored reference that
    // reLoadRef turns into an address with the help of prog.
    const Qor8u* first = reLoadRef(prog, prog[0].w4);
    const Qor8u* second = reLoadRef(prog, prog[2].w4);
    EXPECT_EQ(first, reinterpret_cast<const Qor8u*>(prog + 3));
    EXPECT_EQ(std::memcmp(first, "abc", 3), 0);
    // The second literal starts right behind the third byte of the first, with no terminator or
    // padding between them.
    EXPECT_EQ(second, first + 3);
    EXPECT_EQ(std::memcmp(second, "de", 2), 0);
    // From prog on, three nodes of 20 bytes and five literal bytes take 65 bytes, and their end
    // must still lie inside the block.
    EXPECT_LE(second + 2, b.bytes.data() + b.bytes.size());
}

} // namespace
