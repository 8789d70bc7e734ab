/*
 * qorch.h - the public interface of the qorch string-processing library.
 *
 * Plain C, usable from C and C++. Every exported function returns a
 * QorStatus (0 for success, negative for an error, positive for one of the
 * two warnings of splitting) and writes its results through pointers that
 * the caller supplies. Nothing is written when an argument check fails.
 *
 * Strings are a pointer to the first code unit and a Qor32s length in code
 * units (bytes for _8u, 16-bit units for _16u). A length-based function
 * never reads or writes past that length; a zero unit inside a string is an
 * ordinary unit. Functions whose name carries _Z take zero-terminated
 * strings instead.
 *
 * Arguments are checked in one fixed order: pointers first (qorStsNullPtr),
 * then lengths (qorStsLength), then counts that must be positive
 * (qorStsSize), then value arguments from a fixed set.
 *
 * On 32-bit x86 Windows every function uses the stdcall convention and is
 * exported under its plain name; elsewhere the platform's C convention.
 */
#ifndef QORCH_H
#define QORCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Calling convention and export decoration ------------------------- */

#if defined(_WIN32) && !defined(_WIN64)
#  define QOR_STDCALL __stdcall
#else
#  define QOR_STDCALL
#endif

#if defined(QORCH_BUILDING)
#  if defined(_WIN32)
#    define QORCH_API /* exported through the module-definition file */
#  else
#    define QORCH_API __attribute__((visibility("default")))
#  endif
#elif defined(_WIN32) && !defined(QORCH_STATIC)
#  define QORCH_API __declspec(dllimport)
#else
#  define QORCH_API
#endif

/* ---- Basic types ------------------------------------------------------ */

typedef uint8_t  Qor8u;   /* one 8-bit code unit */
typedef uint16_t Qor16u;  /* one 16-bit code unit */
typedef uint32_t Qor32u;  /* hash results */
typedef int32_t  Qor32s;  /* lengths, counts, positions, comparison results */
typedef Qor32s   QorStatus;

/* ---- Status codes ----------------------------------------------------- */

enum {
    qorStsOk                  =    0, /* success */
    qorStsBadIndex            =   -2, /* no entry with the given identifier */
    qorStsBadId               =   -5, /* an identifier of 0 was given */
    qorStsSize                =   -6, /* a count or size that must be positive is not */
    qorStsBadArg              =   -7, /* an argument outside its allowed set */
    qorStsNullPtr             =   -8, /* a required pointer is null, or an allocation failed */
    qorStsFull                =   -9, /* no free slot left */
    qorStsLength              = -119, /* a length argument, or the match limit, is negative */
    qorStsRegExpBadEscape     = -183, /* malformed escape or Unicode property */
    qorStsRegExpBadClass      = -184, /* malformed bracket class */
    qorStsRegExpBadBackRef    = -185, /* reference to a group that does not exist */
    qorStsRegExpBadSyntax     = -186, /* structural error in a pattern */
    qorStsRegExpBadQuantifier = -187, /* malformed quantifier */
    qorStsRegExpMatchLimit    = -188, /* the match-limit counter ran out */
    qorStsRegExpBadObject     = -189, /* the object is not a compiled pattern */
    qorStsRegExpBadOptions    = -190, /* a bad letter in the options string */
    qorStsMoreTokens          =   26, /* warning: every slot was filled and source text remains */
    qorStsTruncated           =   27  /* warning: a token was cut to its slot's capacity */
};

/* ---- Version record --------------------------------------------------- */

typedef struct QorLibraryVersion {
    Qor32s      major;        /* 6 */
    Qor32s      minor;        /* 1 */
    Qor32s      build;        /* 137 */
    Qor32s      revision;     /* 742 */
    char        targetCode[4];/* "s8" and two zero bytes */
    const char* fileName;     /* "qorchs8-6.1.dll" */
    const char* versionText;  /* "6.1 build 137.20" */
    const char* buildDate;    /* "Jun 10 2009" */
} QorLibraryVersion;

/* The library's constant version record; the same address on every call. */
QORCH_API const QorLibraryVersion* QOR_STDCALL qorchGetLibVersion(void);

/* ---- Substring search (memmem) ---------------------------------------- */
/* Position of the first (Find) or last (FindRev) occurrence of the pattern,
 * or -1. An empty pattern is never found, not even in an empty source.
 * Occurrences may overlap. Null pointers give qorStsNullPtr, then negative
 * lengths qorStsLength; *pIndex is written only on success. */

/* memmem */
QORCH_API QorStatus QOR_STDCALL qorsFind_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen, Qor32s* pIndex);
/* memmem over 16-bit units */
QORCH_API QorStatus QOR_STDCALL qorsFind_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen, Qor32s* pIndex);
/* the last occurrence (no C library equivalent) */
QORCH_API QorStatus QOR_STDCALL qorsFindRev_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRev_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen, Qor32s* pIndex);
/* strstr / wcsstr with 16-bit units: both strings end at their first zero
 * unit; only src and pattern are checked here, pIndex by qorsFind_8u/16u. */
QORCH_API QorStatus QOR_STDCALL qorsFind_Z_8u(const Qor8u* src, const Qor8u* pattern, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFind_Z_16u(const Qor16u* src, const Qor16u* pattern, Qor32s* pIndex);

/* ---- Character search (memchr, memrchr, strpbrk) ---------------------- */
/* Position of the first (FindC, FindCAny) or last (FindRevC, FindRevCAny)
 * unit equal to valFind, or equal to any unit of pAnyOf[0 .. lenAnyOf), or -1.
 * An empty source or an empty set finds nothing. */

/* memchr; the 16-bit form as wmemchr on 16-bit units. */
QORCH_API QorStatus QOR_STDCALL qorsFindC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex);
/* memrchr. */
QORCH_API QorStatus QOR_STDCALL qorsFindRevC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRevC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex);
/* strchr over the units before the first zero unit (searching for 0 gives -1). */
QORCH_API QorStatus QOR_STDCALL qorsFindC_Z_8u(const Qor8u* src, Qor8u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindC_Z_16u(const Qor16u* src, Qor16u valFind, Qor32s* pIndex);
/* strpbrk with explicit lengths. */
QORCH_API QorStatus QOR_STDCALL qorsFindCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);
/* The last unit in the set (string_view::find_last_of). */
QORCH_API QorStatus QOR_STDCALL qorsFindRevCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRevCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);

/* ---- Comparison (memcmp, strncasecmp) --------------------------------- */
/* Both strings have len units. The ordering comparisons write the signed
 * difference of the first pair of units that differ (after folding), taken
 * as unsigned values, or 0; the result is not reduced to -1, 0 or 1. The
 * Latin forms fold 'A'..'Z' to 'a'..'z' only; qorsCompareIgnoreCase_16u folds
 * every unit through the lowercase mapping of qorsLowercase_16u. The Equal
 * forms write 1 when all len units are equal (or len is 0), else 0.
 * Checks: src1, src2, pResult null gives qorStsNullPtr; len < 0 gives
 * qorStsLength; nothing is written on failure. */

/* memcmp, with the byte difference as the result */
QORCH_API QorStatus QOR_STDCALL qorsCompare_8u(const Qor8u* src1, const Qor8u* src2, Qor32s len, Qor32s* pResult);
/* wmemcmp on 16-bit units, with the unit difference as the result */
QORCH_API QorStatus QOR_STDCALL qorsCompare_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult);
/* strncasecmp in the C locale, without stopping at a zero byte */
QORCH_API QorStatus QOR_STDCALL qorsCompareIgnoreCaseLatin_8u(const Qor8u* src1, const Qor8u* src2, Qor32s len, Qor32s* pResult);
QORCH_API QorStatus QOR_STDCALL qorsCompareIgnoreCaseLatin_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult);
/* wcsncasecmp-like, folding through the library's 16-bit lowercase table */
QORCH_API QorStatus QOR_STDCALL qorsCompareIgnoreCase_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult);
/* memcmp(...) == 0 */
QORCH_API QorStatus QOR_STDCALL qorsEqual_8u(const Qor8u* src1, const Qor8u* src2, Qor32s len, Qor32s* pResult);
QORCH_API QorStatus QOR_STDCALL qorsEqual_16u(const Qor16u* src1, const Qor16u* src2, Qor32s len, Qor32s* pResult);

/* ---- String hashes ---------------------------------------------------- */
/* 32-bit hashes over len units taken as unsigned values, arithmetic modulo
 * 2^32. Hash: h = (h << 1) ^ u from 0, so only the last 32 units count.
 * HashMSCS: h = h * 33 ^ u from 5381, stopping before the first zero unit.
 * HashSJ2: h = h * 31 + u from 0. "abc" gives 291, 193409669 and 96354.
 * Checks: src or pHash null gives qorStsNullPtr; len < 0 qorStsLength. */

QORCH_API QorStatus QOR_STDCALL qorsHash_8u32u(const Qor8u* src, Qor32s len, Qor32u* pHash);
QORCH_API QorStatus QOR_STDCALL qorsHash_16u32u(const Qor16u* src, Qor32s len, Qor32u* pHash);
QORCH_API QorStatus QOR_STDCALL qorsHashSJ2_8u32u(const Qor8u* src, Qor32s len, Qor32u* pHash);
QORCH_API QorStatus QOR_STDCALL qorsHashSJ2_16u32u(const Qor16u* src, Qor32s len, Qor32u* pHash);
QORCH_API QorStatus QOR_STDCALL qorsHashMSCS_8u32u(const Qor8u* src, Qor32s len, Qor32u* pHash);
QORCH_API QorStatus QOR_STDCALL qorsHashMSCS_16u32u(const Qor16u* src, Qor32s len, Qor32u* pHash);

/* ---- Editing: concatenation, insertion, removal ----------------------- */
/* The caller sizes every destination; out-of-place destinations must not
 * overlap a source. The list forms (_D2L) check entry i only when they reach
 * it: when it is bad, entries 0 to i-1 (and the delimiters between them) are
 * already written. The in-place forms (_I) update *srcDstLen on success. */

/* dst = src1 followed by src2 (memcpy twice). */
QORCH_API QorStatus QOR_STDCALL qorsConcat_8u(const Qor8u* src1, Qor32s len1, const Qor8u* src2, Qor32s len2, Qor8u* dst);
QORCH_API QorStatus QOR_STDCALL qorsConcat_16u(const Qor16u* src1, Qor32s len1, const Qor16u* src2, Qor32s len2, Qor16u* dst);
/* dst = the numSrc strings one after another; numSrc < 1 gives qorStsSize. */
QORCH_API QorStatus QOR_STDCALL qorsConcat_8u_D2L(const Qor8u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor8u* dst);
QORCH_API QorStatus QOR_STDCALL qorsConcat_16u_D2L(const Qor16u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor16u* dst);
/* As above with delim before every entry but the first (also before an
 * empty one): the sum of the lengths plus numSrc - 1 units. */
QORCH_API QorStatus QOR_STDCALL qorsConcatC_8u_D2L(const Qor8u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor8u delim, Qor8u* dst);
QORCH_API QorStatus QOR_STDCALL qorsConcatC_16u_D2L(const Qor16u* const srcList[], const Qor32s srcLenList[], Qor32s numSrc, Qor16u delim, Qor16u* dst);
/* dst = src with insert placed before unit startIndex (0 <= startIndex <= srcLen). */
QORCH_API QorStatus QOR_STDCALL qorsInsert_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* insert, Qor32s insertLen, Qor8u* dst, Qor32s startIndex);
QORCH_API QorStatus QOR_STDCALL qorsInsert_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* insert, Qor32s insertLen, Qor16u* dst, Qor32s startIndex);
/* In place; srcDst has room for *srcDstLen + insertLen units and insert
 * lies outside it. A result longer than INT32_MAX units gives qorStsLength. */
QORCH_API QorStatus QOR_STDCALL qorsInsert_8u_I(const Qor8u* insert, Qor32s insertLen, Qor8u* srcDst, Qor32s* srcDstLen, Qor32s startIndex);
QORCH_API QorStatus QOR_STDCALL qorsInsert_16u_I(const Qor16u* insert, Qor32s insertLen, Qor16u* srcDst, Qor32s* srcDstLen, Qor32s startIndex);
/* dst = src without the len units from startIndex (startIndex + len <= srcLen). */
QORCH_API QorStatus QOR_STDCALL qorsRemove_8u(const Qor8u* src, Qor32s srcLen, Qor8u* dst, Qor32s startIndex, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsRemove_16u(const Qor16u* src, Qor32s srcLen, Qor16u* dst, Qor32s startIndex, Qor32s len);
/* In place (memmove of the tail). */
QORCH_API QorStatus QOR_STDCALL qorsRemove_8u_I(Qor8u* srcDst, Qor32s* srcDstLen, Qor32s startIndex, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsRemove_16u_I(Qor16u* srcDst, Qor32s* srcDstLen, Qor32s startIndex, Qor32s len);

/* ---- Editing: character replacement and splitting --------------------- */

/* dst[i] = src[i] == oldVal ? newVal : src[i] (std::replace); dst may be src
 * itself, no other overlap. */
QORCH_API QorStatus QOR_STDCALL qorsReplaceC_8u(const Qor8u* src, Qor8u* dst, Qor32s len, Qor8u oldVal, Qor8u newVal);
QORCH_API QorStatus QOR_STDCALL qorsReplaceC_16u(const Qor16u* src, Qor16u* dst, Qor32s len, Qor16u oldVal, Qor16u newVal);
/* Splits src at every delim into the slots dstList[0..*numDst-1] (strsep).
 * On entry dstLenList[i] is slot i's capacity and *numDst the slot count;
 * on return dstLenList[i] is what slot i received and *numDst the number of
 * tokens. Tokens may be empty; a delimiter that ends the source ends the
 * split. Warnings: qorStsMoreTokens when every slot was used and source
 * units remain (it outranks) and qorStsTruncated when a token was cut to
 * its slot's capacity (its rest is passed over). A bad slot is reported
 * when reached, with the slots before it written and *numDst unchanged. */
QORCH_API QorStatus QOR_STDCALL qorsSplitC_8u_D2L(const Qor8u* src, Qor32s srcLen, Qor8u delim, Qor8u* dstList[], Qor32s dstLenList[], Qor32s* numDst);
QORCH_API QorStatus QOR_STDCALL qorsSplitC_16u_D2L(const Qor16u* src, Qor32s srcLen, Qor16u delim, Qor16u* dstList[], Qor32s dstLenList[], Qor32s* numDst);

/* ---- Editing: trimming ------------------------------------------------ */
/* The untrimmed run of src goes to the start of dst (room for srcLen units,
 * no overlap) and its length to *dstLen; when every unit is trimmed the
 * length is 0 and dst is not written. */

/* trimChar from both ends. */
QORCH_API QorStatus QOR_STDCALL qorsTrimC_8u(const Qor8u* src, Qor32s srcLen, Qor8u trimChar, Qor8u* dst, Qor32s* dstLen);
QORCH_API QorStatus QOR_STDCALL qorsTrimC_16u(const Qor16u* src, Qor32s srcLen, Qor16u trimChar, Qor16u* dst, Qor32s* dstLen);
/* In place: the run moves to the start of srcDst; units after it are kept. */
QORCH_API QorStatus QOR_STDCALL qorsTrimC_8u_I(Qor8u* srcDst, Qor32s* srcDstLen, Qor8u trimChar);
QORCH_API QorStatus QOR_STDCALL qorsTrimC_16u_I(Qor16u* srcDst, Qor32s* srcDstLen, Qor16u trimChar);
/* Any unit of trimSet from both ends, the start or the end (strspn over a
 * set); an empty set trims nothing. */
QORCH_API QorStatus QOR_STDCALL qorsTrimCAny_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* trimSet, Qor32s trimSetLen, Qor8u* dst, Qor32s* dstLen);
QORCH_API QorStatus QOR_STDCALL qorsTrimCAny_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* trimSet, Qor32s trimSetLen, Qor16u* dst, Qor32s* dstLen);
QORCH_API QorStatus QOR_STDCALL qorsTrimStartCAny_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* trimSet, Qor32s trimSetLen, Qor8u* dst, Qor32s* dstLen);
QORCH_API QorStatus QOR_STDCALL qorsTrimStartCAny_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* trimSet, Qor32s trimSetLen, Qor16u* dst, Qor32s* dstLen);
QORCH_API QorStatus QOR_STDCALL qorsTrimEndCAny_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* trimSet, Qor32s trimSetLen, Qor8u* dst, Qor32s* dstLen);
QORCH_API QorStatus QOR_STDCALL qorsTrimEndCAny_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* trimSet, Qor32s trimSetLen, Qor16u* dst, Qor32s* dstLen);

/* ---- Case mapping ----------------------------------------------------- */
/* One unit in, one unit out; the length never changes. The Latin forms map
 * only 'A'..'Z' (Lowercase) or 'a'..'z' (Uppercase) by 0x20 and copy every
 * other unit; the Unicode forms map every 16-bit unit through the library's
 * constant one-to-one case table (simple mappings of the Unicode 2.0
 * repertoire; no context-dependent or one-to-many mapping). The _I forms work
 * in place. Checks: src, then dst (or srcDst) null gives qorStsNullPtr;
 * len < 0 gives qorStsLength; len 0 writes nothing. */

/* tolower / toupper in the C locale, over a whole string */
QORCH_API QorStatus QOR_STDCALL qorsLowercaseLatin_8u(const Qor8u* src, Qor8u* dst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsLowercaseLatin_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsUppercaseLatin_8u(const Qor8u* src, Qor8u* dst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsUppercaseLatin_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsLowercaseLatin_8u_I(Qor8u* srcDst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsLowercaseLatin_16u_I(Qor16u* srcDst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsUppercaseLatin_8u_I(Qor8u* srcDst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsUppercaseLatin_16u_I(Qor16u* srcDst, Qor32s len);
/* towlower / towupper on each 16-bit unit */
QORCH_API QorStatus QOR_STDCALL qorsLowercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsUppercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsLowercase_16u_I(Qor16u* srcDst, Qor32s len);
QORCH_API QorStatus QOR_STDCALL qorsUppercase_16u_I(Qor16u* srcDst, Qor32s len);

/* ---- UTF-8 / UTF-16 conversion ---------------------------------------- */
/* Converts as much of the source as fits whole into the destination. On
 * entry *srcLen is the number of source units available and *dstLen the
 * destination capacity in its units; on return they hold the units consumed
 * and written. A full destination is not an error: call again with the rest.
 * bigEndian nonzero stores every UTF-16 unit with its bytes swapped.
 * Malformed input never fails: a UTF-8 byte that does not start a valid,
 * shortest-form sequence (stray continuation, 0xFE/0xFF, a sequence cut off
 * by the end of the source, an over-long form) becomes the unit of its own
 * value U+0080..U+00FF and only that byte is consumed; three-byte forms of
 * surrogates decode to that unit; an unpaired UTF-16 surrogate becomes the
 * three-byte form of its own value.
 * Values above U+10FFFF: a five- or six-byte form, or a four-byte form of a
 * value above 0x10FFFF, is carried over byte by byte as an invalid sequence
 * (each byte becomes U+0080..U+00FF), so no surrogate pair ever stands for
 * another character.
 * Input in pieces: a sequence cut off by the end of the source is converted
 * as invalid bytes, like any other; it is not held for a next call. A caller
 * that converts a stream piece by piece holds back the cut-off bytes at the
 * end of each piece itself and passes them in front of the next one
 * (qorch::Utf8ToUtf16Stream in qorch.hpp does this).
 * Negative counts: a negative *srcLen or *dstLen counts as 0; nothing is
 * read or written and both counts come back as 0.
 * Checks: src, srcLen, dst, dstLen null gives qorStsNullPtr, counts
 * unchanged; otherwise the status is always qorStsOk. */

/* u_strFromUTF8 / iconv UTF-8 to UTF-16 */
QORCH_API QorStatus QOR_STDCALL qorsConvertUTF_8u16u(const Qor8u* src, Qor32s* srcLen, Qor16u* dst, Qor32s* dstLen, Qor32s bigEndian);
/* u_strToUTF8 / iconv UTF-16 to UTF-8 */
QORCH_API QorStatus QOR_STDCALL qorsConvertUTF_16u8u(const Qor16u* src, Qor32s* srcLen, Qor8u* dst, Qor32s* dstLen, Qor32s bigEndian);

/* ---- Regular expressions: compiled patterns --------------------------- */

/* A compiled pattern: one block of qorsRegExpGetSize bytes. It holds
 * references into itself, so it must stay where it was compiled.
 * Threads: after compilation a search only reads the object (every word a
 * search writes lives in scratch on the calling thread's stack), so any
 * number of threads may search, replace with and multi-search one compiled
 * object at once. Compiling into it again, qorsRegExpSetFormat and
 * qorsRegExpSetMatchLimit write it: none of them may run while it is
 * searched. The layout past the 32-byte header is internal. */
typedef struct QorsRegExp QorsRegExp;

/* The first 32 bytes of every compiled pattern, which a caller may read
 * (copy them out of the object; write them only through the setters below).
 * groupCount is the number of records of one match: the whole match and
 * every capturing group, so it is 1 for a pattern without groups. matchLimit
 * and format are the values that qorsRegExpSetMatchLimit and
 * qorsRegExpSetFormat last set (10000 and 1 after compilation). The reserved
 * words belong to the library. */
typedef struct QorsRegExpHeader {
    Qor32u reserved0[3];
    Qor32s groupCount;
    Qor32u reserved4;
    Qor32s matchLimit;
    Qor32s format;
    Qor32u reserved7;
} QorsRegExpHeader;

/* The subject format of a search: 0 = one byte per character, 1 = UTF-8.
 * A pattern means the same under both formats in one respect: a
 * quantifier after a literal UTF-8 character written in the pattern
 * repeats that whole character (the pattern bytes C3 A9 7B 32 7D, an
 * e-acute and "{2}", match C3 A9 C3 A9), also under format 0. With
 * option i and format 1, literal non-ASCII characters (in runs and in classes) fold through the same one-to-one
 * case table as "\x{...}"; under format 0 only ASCII letters fold. Under
 * option i a class range holds a character when the character or one of
 * the same case lies in the range. */
typedef Qor32s QorsRegExpFormat;

/* The size in bytes of the object for pattern: 40052 + 20 * strlen(pattern).
 * qorStsLength when that does not fit a positive Qor32s. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpGetSize(const char* pattern, Qor32s* pSize);

/* Compiles the zero-terminated pattern with the option letters g, i, m, s, x
 * (options may be null) into the caller's block of qorsRegExpGetSize bytes.
 * On a pattern or option error *pErrOffset receives the byte offset of the
 * error in pattern (0 for a bad option letter). */
QORCH_API QorStatus QOR_STDCALL qorsRegExpInit(const char* pattern, const char* options,
                                               QorsRegExp* pRegExp, Qor32s* pErrOffset);

/* As qorsRegExpInit, in a block that the library allocates; *ppRegExp is
 * null after any failure. Release the object with qorsRegExpFree. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpInitAlloc(const char* pattern, const char* options,
                                                    QorsRegExp** ppRegExp, Qor32s* pErrOffset);

/* Releases an object from qorsRegExpInitAlloc; null releases nothing. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpFree(QorsRegExp* pRegExp);

/* Sets the subject format of later searches: 0 = bytes, 1 = UTF-8. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpSetFormat(QorsRegExpFormat format, QorsRegExp* pRegExp);

/* Sets the budget of the match-limit counter of later searches (0 or more):
 * the number of matcher steps one call of qorsRegExpFind_8u or
 * qorsRegExpReplace_8u may take, for all its matches together. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpSetMatchLimit(Qor32s matchLimit, QorsRegExp* pRegExp);

/* ---- Regular expressions: search -------------------------------------- */

/* One match or capture record. A group that did not take part in the match
 * has start null and length -1. */
typedef struct QorsRegExpMatch {
    const Qor8u* start;
    Qor32s       length;
} QorsRegExpMatch;

/* Searches pSrc[0..srcLen) with a compiled pattern (like regexec). On input
 * *pNumMatches is the capacity of pMatches in records (at least 1), on
 * output the number written. Without the option g: the first match, then
 * its captures in group order (as many as fit), or 0 records when there is
 * no match. With g: every match in turn, each giving its captures (or the
 * whole match when the pattern has no groups), while its records fit.
 * qorStsRegExpMatchLimit when the match limit runs out (without g nothing
 * is written; with g the records so far stay and *pNumMatches is not
 * written).
 * Scratch: a search keeps its state on the calling thread's stack, sized
 * from the pattern: 16 bytes per group serial and 8 bytes per capture slot
 * (at most about 24 KB); the object is only read.
 * Nesting bound: the matcher keeps its backtracking stack (one entry per
 * choice on the current path) in blocks of 2 KiB on the stack of the
 * calling thread, down to a reserve of one eighth of that stack (at least
 * 8 KiB, at most 64 KiB), the scratch included; a search that would go
 * deeper, or whose scratch does not fit above the reserve, ends as if the
 * match limit had run out (qorStsRegExpMatchLimit), so a search never
 * overflows the stack, whatever the match limit. One iteration of a group
 * takes about 63 bytes of stack ("(a|b)*", "(ab)+"), 47 without a capture
 * ("(?:a|b)*"), 19 for a once-only group: about 15,000 iterations fit a
 * 1 MiB stack and 130,000 an 8 MiB one, so a line of 100 KB matches
 * "^(a|b)*$"; a repeated single item ("[ab]*") takes no stack per copy.
 * A lookaround or once-only body runs on a block of its own while it is
 * tried, so searches need about 24 KiB of stack at the least.
 * Threads: a search keeps its working state on the calling thread and only
 * reads the compiled pattern, so any number of threads may search with one
 * object at once. qorsRegExpSetMatchLimit and qorsRegExpSetFormat write it:
 * they must not run while it is searched. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpFind_8u(const Qor8u* pSrc, Qor32s srcLen, QorsRegExp* pRegExp,
                                                 QorsRegExpMatch* pMatches, Qor32s* pNumMatches);

/* ---- Regular expressions: replacement --------------------------------- */

/* A parsed replacement template: caller memory of qorsRegExpReplaceGetSize
 * bytes. Its literal items refer into the template string, which must stay
 * unchanged while the object is used. */
typedef struct QorsRegExpReplace QorsRegExpReplace;

/* Size in bytes of the object for a template (null or empty: the smallest
 * object). 32-bit builds: 12 * (strlen + 1); 64-bit builds 8 bytes more. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpReplaceGetSize(const char* pTemplate, Qor32s* pSize);
/* Parses a template. What a template can say:
 *   "$&"  the whole match;
 *   "$n"  capture n, for one or more decimal digits with n at least 1: all
 *         the digits that follow are read ("$12" is capture 12, never
 *         capture 1 and a "2"); a capture that the pattern lacks, or that
 *         did not take part in the match, inserts nothing;
 *   "$$"  one "$";
 *   a backslash is dropped and the byte after it is then read as usual
 *         (so "\$1" is still capture 1, and "\\" is one backslash);
 *   every other byte stands for itself.
 * What it cannot say: a capture followed by a digit ("$1" then "0" reads as
 * "$10"), named groups, "${n}" braces, case changes, or the text before or
 * after the match. "$0", a lone "$" at the end, and "$" followed by any
 * byte other than "&", "$" or a digit give qorStsRegExpBadBackRef. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpReplaceInit(const char* pTemplate, QorsRegExpReplace* pReplace);
/* Replaces the first match (every match with the option g) of pRegExp in
 * pSrc[0 .. *pSrcLen) by the template into pDst (capacity *pDstLen), using
 * pMatches (capacity *pNumMatches; at least groupCount records to replace
 * every group of a match) for the search. One destination unit always stays
 * free; when the result does not fit it is cut at a match boundary. On
 * return *pSrcLen is the number of source units consumed and *pDstLen the
 * number of units written.
 * The records: with or without g, each match found gives groupCount records
 * in pMatches, the whole match first and then its captures in group order
 * (unlike qorsRegExpFind_8u with g, the whole match is always there), and
 * *pNumMatches is the number of records written; the search stops at the
 * first match whose records do not fit. A search status other than
 * qorStsOk (such as qorStsRegExpMatchLimit) is returned with nothing written
 * to pDst and *pNumMatches unchanged, but the records of the matches found
 * before the stop stay in pMatches. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpReplace_8u(const Qor8u* pSrc, Qor32s* pSrcLen, Qor8u* pDst, Qor32s* pDstLen,
    QorsRegExpMatch* pMatches, Qor32s* pNumMatches, QorsRegExp* pRegExp, QorsRegExpReplace* pReplace);

/* ---- Regular expressions: pattern sets -------------------------------- */

/* A set of compiled patterns under caller-chosen nonzero identifiers. */
typedef struct QorsRegExpMulti QorsRegExpMulti;

/* The result record of one slot of a pattern set. */
typedef struct QorsRegExpMultiResult {
    Qor32s           searched;   /* 0 before the slot's search, 1 after it */
    Qor32s           id;         /* the slot's identifier after the search */
    Qor32s           numMatches; /* in: capacity of matches; out: records written */
    QorStatus        status;     /* the status of the slot's search */
    QorsRegExpMatch* matches;    /* the caller's records for this slot */
} QorsRegExpMultiResult;

/* Size in bytes of a set of capacity slots: 12 + 8 * capacity on 32-bit
 * builds, 12 + 12 * capacity on 64-bit ones. A capacity of 0 or below, or
 * one whose size does not fit a positive Qor32s (above 268,435,454 on
 * 32-bit builds, 178,956,969 on 64-bit ones), gives qorStsSize. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiGetSize(Qor32s capacity, Qor32s* pSize);
/* Initialises a caller's block of qorsRegExpMultiGetSize bytes: every slot free. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiInit(QorsRegExpMulti* pRegExpMulti, Qor32s capacity);
/* Allocates and initialises a set; *ppRegExpMulti is null on failure. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiInitAlloc(QorsRegExpMulti** ppRegExpMulti, Qor32s capacity);
/* Releases a set from qorsRegExpMultiInitAlloc (the same function as
 * qorsRegExpFree); its patterns are not touched. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiFree(QorsRegExpMulti* pRegExpMulti);
/* Puts pRegExp with identifier id (not 0) into the lowest free slot;
 * qorStsFull when there is none. The pattern stays the caller's. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiAdd(const QorsRegExp* pRegExp, Qor32s id, QorsRegExpMulti* pRegExpMulti);
/* Frees the lowest slot holding id; qorStsBadIndex when none does. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiDelete(Qor32s id, QorsRegExpMulti* pRegExpMulti);
/* Gives the lowest slot holding id the pattern pRegExp; qorStsBadIndex when none does. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiModify(const QorsRegExp* pRegExp, Qor32s id, QorsRegExpMulti* pRegExpMulti);
/* Searches src with every pattern of the set (qorsRegExpFind_8u per used
 * slot, record i for slot i; free slots' records are not written), in
 * parallel when the set has more slots than the core library's thread
 * count (OpenMP's maximum thread count where it is built with OpenMP, else
 * the number of processors). srcLen of 0
 * or below gives qorStsSize; otherwise qorStsOk whatever the single searches
 * returned. One pattern may stand in several slots: searches only read it. */
QORCH_API QorStatus QOR_STDCALL qorsRegExpMultiFind_8u(const Qor8u* src, Qor32s srcLen, QorsRegExpMultiResult* results,
    const QorsRegExpMulti* pRegExpMulti);

#ifdef __cplusplus
}
#endif

#endif /* QORCH_H */
