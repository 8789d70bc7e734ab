/*
 * parser.h - the pattern parser's internal pieces: the pre-scan
 * (prescan.cpp), the main pass (parser.cpp) and bracket classes
 * (parser_class.cpp). The parser reads syntax, keeps the limits and the
 * error offsets, and calls the emitter (emitter.h); it never writes a node.
 *
 * Reading never passes the pattern's terminating zero: every look-ahead
 * stops at the first zero byte it meets.
 */
#ifndef QORCH_REGEXP_PARSER_H
#define QORCH_REGEXP_PARSER_H

#include "regexp/emitter.h"

constexpr Qor32s reMaxDepth = 999;

struct ReParser {
    const char* pat;        /* the pattern */
    Qor32s len;             /* its length */
    Qor32s pos;             /* the cursor */
    Qor32s groupCount;      /* from the pre-scan */
    Qor32s serial;          /* the serial the next group takes */
    Qor32s capture;         /* the capture number the next capturing group takes */
    Qor32s errOffset;       /* the offset of the error, when one is returned */
    ReEmitter em;
    Qor32u flagStack[reMaxDepth + 1];
};

/* Counts the capturing groups (plus one) and checks the parentheses. */
QorStatus reParsePrescan(const char* pat, Qor32s len, Qor32u flags, Qor32s* pGroupCount, Qor32s* pErrOffset);
/* Skips the bracket class that starts at pat[p] ("["), ending as the main
 * pass ends it; *pEnd is the offset after it. */
QorStatus reSkipClass(const char* pat, Qor32s len, Qor32s p, Qor32s* pEnd, Qor32s* pErrOffset);
/* The main pass over the whole pattern. */
QorStatus reParseMain(ReParser* ps);
/* The bracket class at the cursor ("["); leaves the cursor after its "]". */
QorStatus reParseClass(ReParser* ps);
/* Length of a valid POSIX class "[:name:]" (or "[.", "[=", with "^") at
 * pat[p]; 0 when there is none. *pIndex and *pNegated describe it. */
Qor32s rePosixAt(const char* pat, Qor32s p, int* pIndex, bool* pNegated);

/* An escape that stands for one character value. */
struct ReEscapeValue {
    Qor32s value;     /* the unit value, or the code point of "\x{...}" */
    bool codePoint;   /* "\x{...}" */
    Qor32s end;       /* the offset after the escape (for a missing "}":
                         where it was expected) */
    Qor32s lastAt;    /* the offset of its last character: the letter, the
                         control character's letter, the last digit, the "}" */
};
enum ReEscapeRead {
    reEscapeOther,     /* not one of the value escapes */
    reEscapeValueRead, /* *out holds the value */
    reEscapeNoBrace,   /* "\x{" without "}" after at most 8 digits */
    reEscapeCutOff,    /* "\c" at the end of the pattern */
};
/* Reads the escape at pat[at] (the backslash) when it is one that both the
 * main pass and the class parser read alike: "\a", "\e", "\f", "\n",
 * "\r", "\t", "\v", "\c" X, "\x" and up to two hex digits, "\x{...}",
 * and "\0" with up to two more octal digits. */
ReEscapeRead reReadEscapeValue(const char* pat, Qor32s at, ReEscapeValue* out);
/* Up to maxDigits octal digits from pat[p]: their value; *pEnd after them. */
Qor32s reReadOctal(const char* pat, Qor32s p, Qor32s maxDigits, Qor32s* pEnd);

inline bool reIsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool reIsOctal(char c) { return c >= '0' && c <= '7'; }
inline int reHexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
/* The value of "\c" followed by x. */
inline Qor32s reControlValue(Qor8u x)
{
    Qor32s v = (x < 32 || x > 63) ? x - 64 : x + 64;
    if (x >= 96 && x <= 122)
        v -= 32;
    return v;
}

#endif /* QORCH_REGEXP_PARSER_H */
