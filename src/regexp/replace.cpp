/*
 * replace.cpp - regular-expression replacement: qorsRegExpReplaceGetSize,
 * qorsRegExpReplaceInit (template parsing) and qorsRegExpReplace_8u (the
 * search, then the output assembled from gaps, template items and the rest).
 *
 * A template object is a sequence of 32-bit words: word 0 unused, word 1 the
 * item count, word 2 the reference of the first item (0 for a null
 * template), then three words per item:
 *   literal:          0x10000001, length in bytes, reference of its text
 *   group reference:  0x10000002, capture number (0 = whole match), unused
 * Literal texts stay inside the caller's template string. On 32-bit builds
 * references are addresses and the object is 12 * (T + 1) bytes for a
 * template of T bytes. Wider builds keep the same words with references as
 * offsets, and store the template's address in 8 more bytes after word 2, so
 * the object is 12 * (T + 1) + 8 bytes and its items start at byte 20.
 *
 * Template syntax: "$&" the whole match, "$n" capture n (all the digits
 * that follow, n at least 1), "$$" one "$"; a backslash is dropped and the
 * byte after it read as usual; every other byte is literal.
 *
 * Output rule: every copy leaves at least one destination unit free; when
 * something does not fit, the result is cut at a match boundary (or before a
 * gap or the rest) and the two lengths report how far it got: *pSrcLen the
 * source units consumed, *pDstLen the units written.
 */
#include "core/internal.h"
#include "regexp/driver.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr Qor32u kItemLiteral = reOpString;
constexpr Qor32u kItemGroup = reOpBackRef;

#if UINTPTR_MAX == 0xFFFFFFFFu
constexpr size_t kItemsOffset = 12;
#else
constexpr size_t kItemsOffset = 20;
#endif

struct Item {
    Qor32u kind;
    Qor32s value;   // literal length, or capture number
    Qor32u text;    // literal text reference
};
static_assert(sizeof(Item) == 12);

Qor32u* words(QorsRegExpReplace* p) { return reinterpret_cast<Qor32u*>(p); }
Item* items(QorsRegExpReplace* p) { return reinterpret_cast<Item*>(reinterpret_cast<Qor8u*>(p) + kItemsOffset); }

// The template's address, against which literal references are resolved.
void storeBase(QorsRegExpReplace* p, const char* base)
{
#if UINTPTR_MAX == 0xFFFFFFFFu
    (void)p;
    (void)base;
#else
    std::memcpy(reinterpret_cast<Qor8u*>(p) + 12, &base, sizeof base);
#endif
}

const Qor8u* loadBase(const QorsRegExpReplace* p)
{
#if UINTPTR_MAX == 0xFFFFFFFFu
    (void)p;
    return nullptr;
#else
    const Qor8u* base;
    std::memcpy(&base, reinterpret_cast<const Qor8u*>(p) + 12, sizeof base);
    return base;
#endif
}

// Largest template whose object size fits a positive Qor32s.
constexpr size_t kMaxTemplate = (0x7FFFFFFFu - kItemsOffset) / 12;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

QORCH_FUNC(QorStatus) qorsRegExpReplaceGetSize(const char* pTemplate, Qor32s* pSize)
{
    if (pSize == nullptr) return qorStsNullPtr;
    const size_t len = pTemplate == nullptr ? 0 : std::strlen(pTemplate);
    if (len > kMaxTemplate) return qorStsLength;
    *pSize = static_cast<Qor32s>(kItemsOffset + 12 * len);
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpReplaceInit(const char* pTemplate, QorsRegExpReplace* pReplace)
{
    if (pReplace == nullptr) return qorStsNullPtr;
    Qor32u* w = words(pReplace);
    if (pTemplate == nullptr) {
        w[1] = 0;
        w[2] = 0;
        storeBase(pReplace, nullptr);
        return qorStsOk;
    }
    if (std::strlen(pTemplate) > kMaxTemplate) return qorStsLength;

    storeBase(pReplace, pTemplate);
    Item* out = items(pReplace);
    Qor32s count = 0;
    const char* run = pTemplate;
    auto flush = [&](const char* end) {
        if (end > run) {
            out[count].kind = kItemLiteral;
            out[count].value = static_cast<Qor32s>(end - run);
            out[count].text = reStoreRef(pTemplate, run);
            ++count;
        }
    };
    const char* p = pTemplate;
    while (*p != '\0') {
        if (*p == '$') {
            flush(p);
            Qor32s n;
            if (p[1] == '$') {
                // "$$": the next run starts at the second "$", which is
                // literal.
                run = p + 1;
                p += 2;
                continue;
            }
            if (p[1] == '&') {
                n = 0;
                p += 2;
            } else if (isDigit(p[1])) {
                // Multi-digit numbers; a number too large for any group is
                // kept at a value no pattern reaches, so it inserts nothing.
                Qor32s value = 0;
                ++p;
                while (isDigit(*p)) {
                    value = value > 100000000 ? 1000000000 : value * 10 + (*p - '0');
                    ++p;
                }
                if (value == 0) return qorStsRegExpBadBackRef;
                n = value;
            } else {
                return qorStsRegExpBadBackRef;
            }
            out[count].kind = kItemGroup;
            out[count].value = n;
            out[count].text = 0;
            ++count;
            run = p;
        } else if (*p == '\\') {
            // The backslash is dropped; the next run starts at the character
            // after it, which is then read like any other.
            flush(p);
            ++p;
            run = p;
        } else {
            ++p;
        }
    }
    flush(p);
    w[1] = static_cast<Qor32u>(count);
    w[2] = reStoreRef(pReplace, items(pReplace));
    return qorStsOk;
}

QORCH_FUNC(QorStatus) qorsRegExpReplace_8u(const Qor8u* pSrc, Qor32s* pSrcLen, Qor8u* pDst, Qor32s* pDstLen,
                                            QorsRegExpMatch* pMatches, Qor32s* pNumMatches, QorsRegExp* pRegExp,
                                            QorsRegExpReplace* pReplace)
{
    if (pSrc == nullptr || pSrcLen == nullptr || pDst == nullptr || pDstLen == nullptr || pMatches == nullptr ||
        pNumMatches == nullptr || pRegExp == nullptr || pReplace == nullptr)
        return qorStsNullPtr;
    const Qor32s srcLen = *pSrcLen;
    const Qor32s cap = *pDstLen;
    if (srcLen < 1 || cap < 1) return qorStsSize;

    // The object's options are read only once its signature is known good;
    // otherwise the search reports the object itself.
    const ReHeader* header = reHeader(pRegExp);
    const bool global = header->signature == qorRegExpSignature && (header->optionBits & reOpt_g) != 0;
    const QorStatus status = ownRegExpFind_8u(pSrc, srcLen, pRegExp, pMatches, pNumMatches, global ? 1 : 0);
    if (status != qorStsOk) return status;

    const Qor32s numRecords = *pNumMatches;
    const Qor32s groupCount = header->groupCount;
    if (numRecords < 1) {
        const Qor32s n = srcLen < cap ? srcLen : cap;
        ownCopy_8u(pSrc, pDst, n);
        *pSrcLen = n;
        *pDstLen = n;
        return qorStsOk;
    }

    const Qor32s itemCount = static_cast<Qor32s>(words(pReplace)[1]);
    const Item* item = items(pReplace);
    const Qor8u* base = loadBase(pReplace);
    const Qor8u* cur = pSrc;
    const Qor8u* const srcEnd = pSrc + srcLen;
    Qor32s written = 0;
    Qor32s consumed = 0;

    for (Qor32s m = 0; m < numRecords; m += groupCount) {
        const QorsRegExpMatch& whole = pMatches[m];
        const Qor8u* start = whole.start;
        const Qor32s gap = static_cast<Qor32s>(start - cur);
        if (gap >= cap - written) {
            *pSrcLen = static_cast<Qor32s>(cur - pSrc);
            *pDstLen = written;
            return qorStsOk;
        }
        ownCopy_8u(cur, pDst + written, gap);
        written += gap;

        Qor32s pieces = 0;  // units of this match's items, counted only when all fit
        for (Qor32s k = 0; k < itemCount; ++k) {
            const Qor8u* text = nullptr;
            Qor32s len = 0;
            if (item[k].kind == kItemLiteral) {
                text = reLoadRef(base, item[k].text);
                len = item[k].value;
            } else {
                const Qor32s n = item[k].value;
                if (n < groupCount && m + n < numRecords && pMatches[m + n].length >= 0) {
                    text = pMatches[m + n].start;
                    len = pMatches[m + n].length;
                }
            }
            if (cap - written - pieces <= len) {
                *pSrcLen = static_cast<Qor32s>(start - pSrc);
                *pDstLen = written;
                return qorStsOk;
            }
            if (len > 0) ownCopy_8u(text, pDst + written + pieces, len);
            pieces += len;
        }
        written += pieces;
        cur = start + whole.length;
        consumed = static_cast<Qor32s>(cur - pSrc);
    }

    const Qor32s rest = static_cast<Qor32s>(srcEnd - cur);
    if (rest < cap - written) {
        ownCopy_8u(cur, pDst + written, rest);
        written += rest;
        consumed = srcLen;
    }
    *pSrcLen = consumed;
    *pDstLen = written;
    return qorStsOk;
}
