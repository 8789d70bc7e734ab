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
 * or -1. An empty pattern is never found, not even in an empty source. */

QORCH_API QorStatus QOR_STDCALL qorsFind_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFind_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRev_8u(const Qor8u* src, Qor32s srcLen, const Qor8u* pattern, Qor32s patternLen, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRev_16u(const Qor16u* src, Qor32s srcLen, const Qor16u* pattern, Qor32s patternLen, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFind_Z_8u(const Qor8u* src, const Qor8u* pattern, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFind_Z_16u(const Qor16u* src, const Qor16u* pattern, Qor32s* pIndex);

/* ---- Character search (memchr, memrchr, strpbrk) ---------------------- */

QORCH_API QorStatus QOR_STDCALL qorsFindC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRevC_8u(const Qor8u* src, Qor32s len, Qor8u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRevC_16u(const Qor16u* src, Qor32s len, Qor16u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindC_Z_8u(const Qor8u* src, Qor8u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindC_Z_16u(const Qor16u* src, Qor16u valFind, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRevCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);
QORCH_API QorStatus QOR_STDCALL qorsFindRevCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex);

/* ---- Comparison (memcmp, strncasecmp) --------------------------------- */
/* Declarations are added with the comparison functions. */

/* ---- String hashes ---------------------------------------------------- */
/* Declarations are added with the hash functions. */

/* ---- Editing: concatenation, insertion, removal ----------------------- */
/* Declarations are added with the editing functions. */

/* ---- Editing: character replacement and splitting --------------------- */
/* Declarations are added with the editing functions. */

/* ---- Editing: trimming ------------------------------------------------ */
/* Declarations are added with the editing functions. */

/* ---- Case mapping ----------------------------------------------------- */
/* Declarations are added with the case-mapping functions. */

/* ---- UTF-8 / UTF-16 conversion ---------------------------------------- */
/* Declarations are added with the conversion functions. */

/* ---- Regular expressions: compiled patterns --------------------------- */

/* A compiled pattern: one block of qorsRegExpGetSize bytes. It holds
 * references into itself, so it must stay where it was compiled. */
typedef struct QorsRegExp QorsRegExp;

/* The subject format of a search: 0 = one byte per character, 1 = UTF-8. */
typedef Qor32s QorsRegExpFormat;

/* Declarations are added with the regular-expression compiler. */

/* ---- Regular expressions: search -------------------------------------- */

/* One match or capture record. A group that did not take part in the match
 * has start null and length -1. */
typedef struct QorsRegExpMatch {
    const Qor8u* start;
    Qor32s       length;
} QorsRegExpMatch;

/* Declarations are added with the match driver. */

/* ---- Regular expressions: replacement --------------------------------- */

/* A parsed replacement template: caller memory of qorsRegExpReplaceGetSize
 * bytes. Its literal items refer into the template string, which must stay
 * unchanged while the object is used. */
typedef struct QorsRegExpReplace QorsRegExpReplace;

/* Declarations are added with replacement. */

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

/* Declarations are added with pattern sets. */

#ifdef __cplusplus
}
#endif

#endif /* QORCH_H */
