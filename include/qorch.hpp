/*
 * qorch.hpp - a thin header-only C++20 layer over the qorch C interface.
 *
 * Strings go in as std::string_view / std::u16string_view; positions come
 * back as std::size_t with qorch::npos for "not found", as in the standard
 * library. Objects that outlive a call are move-only owners that release
 * through the library: Regex (a compiled pattern), Template (a parsed
 * replacement template) and PatternSet. No library failure is thrown:
 * failures are a qorch::Error value holding the status, its name and, for
 * patterns, the byte offset that the compiler reported. (Results are
 * standard strings and vectors, whose allocation may throw std::bad_alloc.)
 *
 * The C interface takes strings of at most 2^31 - 1 units. Comparisons,
 * hashes, case mapping, unit replacement and splitting work on longer
 * strings in pieces; the searches give npos for longer inputs, the other
 * editing and the conversion functions an empty result, and the regex
 * functions a qorStsLength error.
 */
#ifndef QORCH_HPP
#define QORCH_HPP

#include "qorch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qorch {

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

/* The name of a status code, such as "qorStsRegExpBadQuantifier". */
constexpr const char* status_name(QorStatus s) noexcept
{
    switch (s) {
    case qorStsOk: return "qorStsOk";
    case qorStsBadIndex: return "qorStsBadIndex";
    case qorStsBadId: return "qorStsBadId";
    case qorStsSize: return "qorStsSize";
    case qorStsBadArg: return "qorStsBadArg";
    case qorStsNullPtr: return "qorStsNullPtr";
    case qorStsFull: return "qorStsFull";
    case qorStsLength: return "qorStsLength";
    case qorStsRegExpBadEscape: return "qorStsRegExpBadEscape";
    case qorStsRegExpBadClass: return "qorStsRegExpBadClass";
    case qorStsRegExpBadBackRef: return "qorStsRegExpBadBackRef";
    case qorStsRegExpBadSyntax: return "qorStsRegExpBadSyntax";
    case qorStsRegExpBadQuantifier: return "qorStsRegExpBadQuantifier";
    case qorStsRegExpMatchLimit: return "qorStsRegExpMatchLimit";
    case qorStsRegExpBadObject: return "qorStsRegExpBadObject";
    case qorStsRegExpBadOptions: return "qorStsRegExpBadOptions";
    case qorStsMoreTokens: return "qorStsMoreTokens";
    case qorStsTruncated: return "qorStsTruncated";
    default: return "unknown status";
    }
}

/* A short description of a status code, such as "bad quantifier". */
constexpr const char* status_message(QorStatus s) noexcept
{
    switch (s) {
    case qorStsOk: return "success";
    case qorStsBadIndex: return "no entry with that identifier";
    case qorStsBadId: return "identifier 0";
    case qorStsSize: return "bad size";
    case qorStsBadArg: return "bad argument";
    case qorStsNullPtr: return "null pointer or out of memory";
    case qorStsFull: return "no free slot";
    case qorStsLength: return "bad length";
    case qorStsRegExpBadEscape: return "bad escape";
    case qorStsRegExpBadClass: return "bad class";
    case qorStsRegExpBadBackRef: return "bad back reference";
    case qorStsRegExpBadSyntax: return "bad syntax";
    case qorStsRegExpBadQuantifier: return "bad quantifier";
    case qorStsRegExpMatchLimit: return "match limit reached";
    case qorStsRegExpBadObject: return "not a compiled pattern";
    case qorStsRegExpBadOptions: return "bad option letter";
    case qorStsMoreTokens: return "more tokens than slots";
    case qorStsTruncated: return "token truncated";
    default: return "unknown status";
    }
}

/* A failure: the status, and the byte offset in the pattern (or template)
 * for compilation errors, else -1. True when it holds an error. */
struct Error {
    QorStatus status = qorStsOk;
    Qor32s offset = -1;
    constexpr explicit operator bool() const noexcept { return status < 0; }
    constexpr const char* name() const noexcept { return status_name(status); }
    constexpr const char* message() const noexcept { return status_message(status); }
};

namespace detail {

constexpr std::size_t kMaxLen = 0x7FFFFFFF;

inline bool fits(std::size_t n) noexcept { return n <= kMaxLen; }
inline Qor32s len32(std::size_t n) noexcept { return static_cast<Qor32s>(n); }
inline const Qor8u* u8(const char* p) noexcept { return reinterpret_cast<const Qor8u*>(p); }
inline Qor8u* u8(char* p) noexcept { return reinterpret_cast<Qor8u*>(p); }
inline const Qor16u* u16(const char16_t* p) noexcept { return reinterpret_cast<const Qor16u*>(p); }
inline Qor16u* u16(char16_t* p) noexcept { return reinterpret_cast<Qor16u*>(p); }

// A non-null pointer for possibly empty views (the C interface refuses null).
inline const Qor8u* ptr(std::string_view s) noexcept
{
    static const Qor8u empty = 0;
    return s.data() ? u8(s.data()) : &empty;
}
inline const Qor16u* ptr(std::u16string_view s) noexcept
{
    static const Qor16u empty = 0;
    return s.data() ? u16(s.data()) : &empty;
}
inline std::size_t pos(Qor32s p) noexcept { return p < 0 ? npos : static_cast<std::size_t>(p); }

// Calls fn(offset, length) for consecutive pieces of n units, each short
// enough for the C interface (one empty piece when n is 0).
template <typename Fn>
void pieces(std::size_t n, Fn fn)
{
    std::size_t at = 0;
    do {
        const std::size_t len = n - at < kMaxLen ? n - at : kMaxLen;
        fn(at, len32(len));
        at += len;
    } while (at < n);
}

} // namespace detail

/* ---- Search (memmem, memchr, memrchr, strpbrk) -------------------------- */

inline std::size_t find(std::string_view s, std::string_view needle) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(needle.size())) return npos;
    qorsFind_8u(detail::ptr(s), detail::len32(s.size()), detail::ptr(needle), detail::len32(needle.size()), &p);
    return detail::pos(p);
}
inline std::size_t rfind(std::string_view s, std::string_view needle) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(needle.size())) return npos;
    qorsFindRev_8u(detail::ptr(s), detail::len32(s.size()), detail::ptr(needle), detail::len32(needle.size()), &p);
    return detail::pos(p);
}
inline std::size_t find(std::u16string_view s, std::u16string_view needle) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(needle.size())) return npos;
    qorsFind_16u(detail::ptr(s), detail::len32(s.size()), detail::ptr(needle), detail::len32(needle.size()), &p);
    return detail::pos(p);
}
inline std::size_t rfind(std::u16string_view s, std::u16string_view needle) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(needle.size())) return npos;
    qorsFindRev_16u(detail::ptr(s), detail::len32(s.size()), detail::ptr(needle), detail::len32(needle.size()), &p);
    return detail::pos(p);
}
inline std::size_t find(std::string_view s, char c) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size())) return npos;
    qorsFindC_8u(detail::ptr(s), detail::len32(s.size()), static_cast<Qor8u>(c), &p);
    return detail::pos(p);
}
inline std::size_t rfind(std::string_view s, char c) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size())) return npos;
    qorsFindRevC_8u(detail::ptr(s), detail::len32(s.size()), static_cast<Qor8u>(c), &p);
    return detail::pos(p);
}
inline std::size_t find(std::u16string_view s, char16_t c) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size())) return npos;
    qorsFindC_16u(detail::ptr(s), detail::len32(s.size()), static_cast<Qor16u>(c), &p);
    return detail::pos(p);
}
inline std::size_t rfind(std::u16string_view s, char16_t c) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size())) return npos;
    qorsFindRevC_16u(detail::ptr(s), detail::len32(s.size()), static_cast<Qor16u>(c), &p);
    return detail::pos(p);
}
/* First / last position holding any unit of set (an empty set finds nothing). */
inline std::size_t find_first_of(std::string_view s, std::string_view set) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(set.size())) return npos;
    qorsFindCAny_8u(detail::ptr(s), detail::len32(s.size()), detail::ptr(set), detail::len32(set.size()), &p);
    return detail::pos(p);
}
inline std::size_t find_last_of(std::string_view s, std::string_view set) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(set.size())) return npos;
    qorsFindRevCAny_8u(detail::ptr(s), detail::len32(s.size()), detail::ptr(set), detail::len32(set.size()), &p);
    return detail::pos(p);
}
inline std::size_t find_first_of(std::u16string_view s, std::u16string_view set) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(set.size())) return npos;
    qorsFindCAny_16u(detail::ptr(s), detail::len32(s.size()), detail::ptr(set), detail::len32(set.size()), &p);
    return detail::pos(p);
}
inline std::size_t find_last_of(std::u16string_view s, std::u16string_view set) noexcept
{
    Qor32s p = -1;
    if (!detail::fits(s.size()) || !detail::fits(set.size())) return npos;
    qorsFindRevCAny_16u(detail::ptr(s), detail::len32(s.size()), detail::ptr(set), detail::len32(set.size()), &p);
    return detail::pos(p);
}

/* ---- Comparison (memcmp, strncasecmp) ---------------------------------- */
/* Three-way comparisons in the manner of std::string_view::compare: the
 * signed difference of the first differing units (ASCII letters folded to
 * lower case for the Latin form, the 16-bit case table for the Unicode
 * form); when one string is a prefix of the other, the shorter is less. */

namespace detail {
template <typename View, typename Fn>
int compare3(View a, View b, Fn fn) noexcept
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    Qor32s r = 0;
    for (std::size_t at = 0; at < n && r == 0;) {
        const std::size_t len = n - at < kMaxLen ? n - at : kMaxLen;
        fn(ptr(a) + at, ptr(b) + at, len32(len), &r);
        at += len;
    }
    if (r != 0) return r;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
} // namespace detail

inline int compare(std::string_view a, std::string_view b) noexcept { return detail::compare3(a, b, qorsCompare_8u); }
inline int compare(std::u16string_view a, std::u16string_view b) noexcept { return detail::compare3(a, b, qorsCompare_16u); }
inline int compare_ignore_case_latin(std::string_view a, std::string_view b) noexcept
{
    return detail::compare3(a, b, qorsCompareIgnoreCaseLatin_8u);
}
inline int compare_ignore_case_latin(std::u16string_view a, std::u16string_view b) noexcept
{
    return detail::compare3(a, b, qorsCompareIgnoreCaseLatin_16u);
}
inline int compare_ignore_case(std::u16string_view a, std::u16string_view b) noexcept
{
    return detail::compare3(a, b, qorsCompareIgnoreCase_16u);
}
inline bool equal(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    Qor32s r = 1;
    for (std::size_t at = 0; at < a.size() && r == 1;) {
        const std::size_t len = a.size() - at < detail::kMaxLen ? a.size() - at : detail::kMaxLen;
        qorsEqual_8u(detail::ptr(a) + at, detail::ptr(b) + at, detail::len32(len), &r);
        at += len;
    }
    return r == 1;
}
inline bool equal(std::u16string_view a, std::u16string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    Qor32s r = 1;
    for (std::size_t at = 0; at < a.size() && r == 1;) {
        const std::size_t len = a.size() - at < detail::kMaxLen ? a.size() - at : detail::kMaxLen;
        qorsEqual_16u(detail::ptr(a) + at, detail::ptr(b) + at, detail::len32(len), &r);
        at += len;
    }
    return r == 1;
}

/* ---- Hashes ------------------------------------------------------------- */
/* hash: h = (h << 1) ^ u from 0 (only the last 32 units count); hash_sj2:
 * h = h * 31 + u from 0; hash_mscs: h = h * 33 ^ u from 5381, up to the
 * first zero unit. */

namespace detail {
template <typename View, typename Fn>
Qor32u hash_shift(View s, Fn fn) noexcept
{
    // Units 32 or more places before the end are shifted out of the result.
    if (!fits(s.size())) s = s.substr(s.size() - 32);
    Qor32u h = 0;
    fn(ptr(s), len32(s.size()), &h);
    return h;
}
template <typename View, typename Fn>
Qor32u hash_sj2(View s, Fn fn) noexcept
{
    Qor32u h = 0;
    pieces(s.size(), [&](std::size_t at, Qor32s len) {
        Qor32u part = 0, scale = 1, base = 31;
        fn(ptr(s) + at, len, &part);
        for (Qor32u e = static_cast<Qor32u>(len); e != 0; e >>= 1, base *= base)
            if (e & 1) scale *= base;
        h = h * scale + part;
    });
    return h;
}
template <typename View, typename Fn>
Qor32u hash_mscs(View s, Fn fn) noexcept
{
    Qor32u h = 0;
    if (fits(s.size())) {
        fn(ptr(s), len32(s.size()), &h);
        return h;
    }
    // Longer than one call takes: the first piece through the library, then
    // the same steps here unless that piece already held the zero unit.
    const auto first = s.substr(0, kMaxLen);
    fn(ptr(first), len32(first.size()), &h);
    for (auto u : first)
        if (u == 0) return h;
    for (std::size_t i = kMaxLen; i < s.size() && s[i] != 0; ++i) h = h * 33 ^ static_cast<std::make_unsigned_t<typename View::value_type>>(s[i]);
    return h;
}
} // namespace detail

inline Qor32u hash(std::string_view s) noexcept { return detail::hash_shift(s, qorsHash_8u32u); }
inline Qor32u hash(std::u16string_view s) noexcept { return detail::hash_shift(s, qorsHash_16u32u); }
inline Qor32u hash_sj2(std::string_view s) noexcept { return detail::hash_sj2(s, qorsHashSJ2_8u32u); }
inline Qor32u hash_sj2(std::u16string_view s) noexcept { return detail::hash_sj2(s, qorsHashSJ2_16u32u); }
inline Qor32u hash_mscs(std::string_view s) noexcept { return detail::hash_mscs(s, qorsHashMSCS_8u32u); }
inline Qor32u hash_mscs(std::u16string_view s) noexcept { return detail::hash_mscs(s, qorsHashMSCS_16u32u); }

/* ---- Editing ------------------------------------------------------------ */

inline std::string concat(std::string_view a, std::string_view b)
{
    if (!detail::fits(a.size()) || !detail::fits(b.size())) return {};
    std::string out(a.size() + b.size(), '\0');
    if (!out.empty()) qorsConcat_8u(detail::ptr(a), detail::len32(a.size()), detail::ptr(b), detail::len32(b.size()), detail::u8(out.data()));
    return out;
}
/* The strings one after another, with delim between them when given. */
inline std::string join(std::span<const std::string_view> parts, std::optional<char> delim = std::nullopt)
{
    if (parts.empty() || !detail::fits(parts.size())) return {};
    std::size_t total = delim ? parts.size() - 1 : 0;
    std::vector<const Qor8u*> ptrs;
    std::vector<Qor32s> lens;
    for (std::string_view p : parts) {
        if (!detail::fits(p.size()) || p.size() > std::string().max_size() - total) return {};
        total += p.size();
        ptrs.push_back(detail::ptr(p));
        lens.push_back(detail::len32(p.size()));
    }
    std::string out(total, '\0');
    if (out.empty()) return out;
    if (delim)
        qorsConcatC_8u_D2L(ptrs.data(), lens.data(), detail::len32(parts.size()), static_cast<Qor8u>(*delim), detail::u8(out.data()));
    else
        qorsConcat_8u_D2L(ptrs.data(), lens.data(), detail::len32(parts.size()), detail::u8(out.data()));
    return out;
}
/* s with ins inserted before position at (clamped to the end). */
inline std::string insert(std::string_view s, std::size_t at, std::string_view ins)
{
    if (!detail::fits(s.size()) || !detail::fits(ins.size())) return {};
    if (at > s.size()) at = s.size();
    std::string out(s.size() + ins.size(), '\0');
    if (!out.empty())
        qorsInsert_8u(detail::ptr(s), detail::len32(s.size()), detail::ptr(ins), detail::len32(ins.size()), detail::u8(out.data()), detail::len32(at));
    return out;
}
/* s without the count units from position at (both clamped to s). */
inline std::string remove(std::string_view s, std::size_t at, std::size_t count)
{
    if (!detail::fits(s.size())) return {};
    if (at > s.size()) at = s.size();
    if (count > s.size() - at) count = s.size() - at;
    std::string out(s.size() - count, '\0');
    if (!s.empty())
        qorsRemove_8u(detail::ptr(s), detail::len32(s.size()), detail::u8(out.data()), detail::len32(at), detail::len32(count));
    return out;
}
/* Every unit `from` replaced by `to`. */
inline std::string replace(std::string_view s, char from, char to)
{
    std::string out(s);
    detail::pieces(out.size(), [&](std::size_t at, Qor32s len) {
        if (len > 0) qorsReplaceC_8u(detail::u8(out.data()) + at, detail::u8(out.data()) + at, len, static_cast<Qor8u>(from), static_cast<Qor8u>(to));
    });
    return out;
}
/* The tokens between the delimiters, as views into s (the library's token
 * rules: an empty s gives none; a delimiter at the end adds no empty token). */
inline std::vector<std::string_view> split(std::string_view s, char delim)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t end = at;  // the delimiter that ends this token, or the end
        for (;;) {
            const std::string_view piece = s.substr(end, detail::kMaxLen);
            const std::size_t p = find(piece, delim);
            end += p == npos ? piece.size() : p;
            if (p != npos || end == s.size()) break;
        }
        tokens.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return tokens;
}

namespace detail {
template <typename Fn>
std::string trim_with(std::string_view s, std::string_view set, Fn fn)
{
    if (!fits(s.size()) || !fits(set.size())) return {};
    std::string out(s.size(), '\0');
    Qor32s n = 0;
    fn(ptr(s), len32(s.size()), ptr(set), len32(set.size()), u8(out.data()), &n);
    out.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
    return out;
}
} // namespace detail

/* s without the units of set at both ends / at the start / at the end. */
inline std::string trim(std::string_view s, std::string_view set = " \t\r\n") { return detail::trim_with(s, set, qorsTrimCAny_8u); }
inline std::string trim_start(std::string_view s, std::string_view set = " \t\r\n") { return detail::trim_with(s, set, qorsTrimStartCAny_8u); }
inline std::string trim_end(std::string_view s, std::string_view set = " \t\r\n") { return detail::trim_with(s, set, qorsTrimEndCAny_8u); }

/* ---- Case mapping -------------------------------------------------------- */

inline std::string to_lower_latin(std::string_view s)
{
    std::string out(s);
    detail::pieces(out.size(), [&](std::size_t at, Qor32s len) {
        if (len > 0) qorsLowercaseLatin_8u_I(detail::u8(out.data()) + at, len);
    });
    return out;
}
inline std::string to_upper_latin(std::string_view s)
{
    std::string out(s);
    detail::pieces(out.size(), [&](std::size_t at, Qor32s len) {
        if (len > 0) qorsUppercaseLatin_8u_I(detail::u8(out.data()) + at, len);
    });
    return out;
}
/* Unit by unit through the library's 16-bit case table. */
inline std::u16string to_lower(std::u16string_view s)
{
    std::u16string out(s);
    detail::pieces(out.size(), [&](std::size_t at, Qor32s len) {
        if (len > 0) qorsLowercase_16u_I(detail::u16(out.data()) + at, len);
    });
    return out;
}
inline std::u16string to_upper(std::u16string_view s)
{
    std::u16string out(s);
    detail::pieces(out.size(), [&](std::size_t at, Qor32s len) {
        if (len > 0) qorsUppercase_16u_I(detail::u16(out.data()) + at, len);
    });
    return out;
}

/* ---- UTF-8 / UTF-16 ------------------------------------------------------ */
/* Malformed input never fails: it is carried over by the library's rules. */

/* Every byte gives at most one unit (a four-byte sequence two units). */
inline std::u16string utf8_to_utf16(std::string_view s, bool big_endian = false)
{
    if (!detail::fits(s.size())) return {};
    std::u16string out(s.size(), u'\0');
    std::size_t used = 0, written = 0;
    while (used < s.size()) {
        Qor32s srcLen = detail::len32(s.size() - used);
        Qor32s dstLen = detail::len32(out.size() - written);
        qorsConvertUTF_8u16u(detail::ptr(s) + used, &srcLen, detail::u16(out.data()) + written, &dstLen, big_endian ? 1 : 0);
        if (srcLen <= 0) break;  // cannot happen with this much room
        used += static_cast<std::size_t>(srcLen);
        written += static_cast<std::size_t>(dstLen);
    }
    out.resize(written);
    return out;
}
/* Every unit gives at most three bytes (a surrogate pair four). The result
 * may be longer than one call can write: the conversion resumes. */
inline std::string utf16_to_utf8(std::u16string_view s, bool big_endian = false)
{
    if (!detail::fits(s.size()) || s.size() > std::string().max_size() / 3) return {};
    std::string out(3 * s.size(), '\0');
    std::size_t used = 0, written = 0;
    while (used < s.size()) {
        const std::size_t room = out.size() - written;
        Qor32s srcLen = detail::len32(s.size() - used);
        Qor32s dstLen = detail::len32(room < detail::kMaxLen ? room : detail::kMaxLen);
        qorsConvertUTF_16u8u(detail::ptr(s) + used, &srcLen, detail::u8(out.data()) + written, &dstLen, big_endian ? 1 : 0);
        if (srcLen <= 0) break;  // cannot happen with this much room
        used += static_cast<std::size_t>(srcLen);
        written += static_cast<std::size_t>(dstLen);
    }
    out.resize(written);
    return out;
}

/* ---- Regular expressions ------------------------------------------------- */

/* One match: group 0 is the whole match, then the captures in number order.
 * A group that did not take part is an empty view with a null data(). */
class Match {
public:
    Match() = default;
    explicit Match(std::vector<std::string_view> groups) : groups_(std::move(groups)) {}
    std::size_t size() const noexcept { return groups_.size(); }
    std::string_view operator[](std::size_t i) const noexcept { return i < groups_.size() ? groups_[i] : std::string_view{}; }
    bool matched(std::size_t i) const noexcept { return i < groups_.size() && groups_[i].data() != nullptr; }
    /* Position of group i in subject, or npos. */
    std::size_t position(std::string_view subject, std::size_t i = 0) const noexcept
    {
        if (!matched(i)) return npos;
        if (subject.empty()) return 0;  // the only place in an empty subject
        return static_cast<std::size_t>(groups_[i].data() - subject.data());
    }
    auto begin() const noexcept { return groups_.begin(); }
    auto end() const noexcept { return groups_.end(); }

private:
    std::vector<std::string_view> groups_;
};

class Regex;
class Template;
namespace detail {
inline std::string_view view(const QorsRegExpMatch& m)
{
    if (m.length < 0) return {};
    return {reinterpret_cast<const char*>(m.start), static_cast<std::size_t>(m.length)};
}
// The first zero unit of a text that the C interface takes zero-terminated.
inline Qor32s zero_at(std::string_view s) noexcept
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\0') return i < kMaxLen ? static_cast<Qor32s>(i) : static_cast<Qor32s>(kMaxLen);
    return -1;
}
// The next record capacity after cap, or 0 when the C interface takes no more.
inline std::size_t more_records(std::size_t cap) noexcept
{
    if (cap >= kMaxLen) return 0;
    return cap > kMaxLen / 2 ? kMaxLen : 2 * cap;
}
// Every record of a global search of s (s not empty), groups per match with
// the whole match first, in a record array grown until every match fits.
// The replacement entry records them: an empty template and a one-unit
// destination leave only the records.
inline QorStatus all_records(QorsRegExp* re, std::size_t groups, std::string_view s, std::vector<QorsRegExpMatch>& rec)
{
    Qor32u words[8] = {};  // an empty template object: 12 bytes, 20 on 64-bit builds
    auto* t = reinterpret_cast<QorsRegExpReplace*>(words);
    qorsRegExpReplaceInit("", t);
    for (std::size_t cap = groups * 64;;) {
        rec.resize(cap);
        Qor32s srcLen = len32(s.size());
        Qor8u unit = 0;
        Qor32s dstLen = 1;
        Qor32s n = len32(cap);
        const QorStatus st = qorsRegExpReplace_8u(ptr(s), &srcLen, &unit, &dstLen, rec.data(), &n, re, t);
        if (st != qorStsOk) { rec.clear(); return st; }
        // The search ends at the first match whose records do not fit: with
        // room for one more match left over, none was left out.
        if (static_cast<std::size_t>(n) + groups <= cap) { rec.resize(static_cast<std::size_t>(n)); return qorStsOk; }
        cap = more_records(cap);
        if (cap == 0) { rec.clear(); return qorStsSize; }
    }
}
inline std::string replace_impl(const Regex& re, bool global, const Template& t, std::string_view s, Error* err);
} // namespace detail

/* A compiled pattern, owned: compiled with qorsRegExpInitAlloc, released
 * with qorsRegExpFree. Options are the letters of the C interface
 * ("i", "m", "s", "x"; "g" is implied by find_all and replace_all). A zero
 * byte in the pattern, which the C interface would take as its end, is
 * refused with qorStsBadArg at its offset. A search only reads the compiled
 * object (its working state lives on the calling thread's stack), so any
 * number of threads may search with one Regex at once through const
 * references; compiling or setting options must not overlap a search. */
class Regex {
public:
    Regex() = default;
    explicit Regex(std::string_view pattern, std::string_view options = {}) { compile(pattern, options); }
    Regex(Regex&& o) noexcept : re_(std::exchange(o.re_, nullptr)), global_(std::exchange(o.global_, nullptr)), error_(std::exchange(o.error_, Error{})) {}
    Regex& operator=(Regex&& o) noexcept
    {
        if (this != &o) {
            release();
            re_ = std::exchange(o.re_, nullptr);
            global_ = std::exchange(o.global_, nullptr);
            error_ = std::exchange(o.error_, Error{});
        }
        return *this;
    }
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    ~Regex() { release(); }

    explicit operator bool() const noexcept { return re_ != nullptr; }
    /* The compilation error, with the pattern offset. */
    const Error& error() const noexcept { return error_; }
    /* The first-match object (compiled without "g"). */
    QorsRegExp* native() const noexcept { return re_; }
    /* The object compiled with "g" as well. */
    QorsRegExp* native_global() const noexcept { return global_; }

    /* The match limit (default 10000 node executions) and the subject
     * format (true: UTF-8, the default; false: one byte per character). */
    Error set_match_limit(Qor32s limit) noexcept
    {
        QorStatus s = qorsRegExpSetMatchLimit(limit, re_);
        if (s == qorStsOk) s = qorsRegExpSetMatchLimit(limit, global_);
        return {s, -1};
    }
    Error set_utf8(bool utf8) noexcept
    {
        QorStatus s = qorsRegExpSetFormat(utf8 ? 1 : 0, re_);
        if (s == qorStsOk) s = qorsRegExpSetFormat(utf8 ? 1 : 0, global_);
        return {s, -1};
    }
    /* Number of groups, the whole match included (0 without a pattern). */
    Qor32s group_count() const noexcept
    {
        // The object's header is documented plain memory: groupCount is its fourth 32-bit word.
        Qor32s n = 0;
        if (re_) std::memcpy(&n, reinterpret_cast<const unsigned char*>(re_) + 3 * sizeof(Qor32s), sizeof n);
        return n;
    }

    /* The first match and its captures, or nothing. */
    std::optional<Match> search(std::string_view subject, Error* err = nullptr) const
    {
        if (err) *err = {};
        if (!re_) { if (err) *err = missing(); return std::nullopt; }
        if (!detail::fits(subject.size())) { if (err) *err = {qorStsLength, -1}; return std::nullopt; }
        std::vector<QorsRegExpMatch> rec(static_cast<std::size_t>(group_count()));
        Qor32s n = static_cast<Qor32s>(rec.size());
        const QorStatus s = qorsRegExpFind_8u(detail::ptr(subject), detail::len32(subject.size()), re_, rec.data(), &n);
        if (s != qorStsOk) { if (err) *err = {s, -1}; return std::nullopt; }
        if (n == 0) return std::nullopt;
        std::vector<std::string_view> groups;
        for (Qor32s i = 0; i < n; ++i) groups.push_back(detail::view(rec[static_cast<std::size_t>(i)]));
        return Match(std::move(groups));
    }
    bool matches(std::string_view subject) const { return search(subject).has_value(); }

    /* Every match, each with its whole match and captures, as a global
     * search finds them. */
    std::vector<Match> find_all(std::string_view subject, Error* err = nullptr) const
    {
        if (err) *err = {};
        std::vector<Match> out;
        if (!global_) { if (err) *err = missing(); return out; }
        if (!detail::fits(subject.size())) { if (err) *err = {qorStsLength, -1}; return out; }
        if (subject.empty()) {  // the replacement entry needs one unit; one match at most
            if (auto m = search(subject, err)) out.push_back(std::move(*m));
            return out;
        }
        const std::size_t groups = static_cast<std::size_t>(group_count());
        std::vector<QorsRegExpMatch> rec;
        const QorStatus s = detail::all_records(global_, groups, subject, rec);
        if (s != qorStsOk) { if (err) *err = {s, -1}; return out; }
        for (std::size_t m = 0; m + groups <= rec.size(); m += groups) {
            std::vector<std::string_view> g;
            for (std::size_t k = 0; k < groups; ++k) g.push_back(detail::view(rec[m + k]));
            out.push_back(Match(std::move(g)));
        }
        return out;
    }

private:
    // The error to report for a missing object: the compilation's, if any.
    Error missing() const noexcept { return error_ ? error_ : Error{qorStsNullPtr, -1}; }
    void compile(std::string_view pattern, std::string_view options)
    {
        const Qor32s zero = detail::zero_at(pattern);
        if (zero >= 0) { error_ = {qorStsBadArg, zero}; return; }
        if (detail::zero_at(options) >= 0) { error_ = {qorStsRegExpBadOptions, 0}; return; }
        const std::string p(pattern);
        std::string o;
        for (char c : options)
            if (c != 'g') o += c;
        Qor32s off = -1;
        QorStatus s = qorsRegExpInitAlloc(p.c_str(), o.c_str(), &re_, &off);
        if (s != qorStsOk) { error_ = {s, s == qorStsNullPtr ? -1 : off}; re_ = nullptr; return; }
        o += 'g';
        s = qorsRegExpInitAlloc(p.c_str(), o.c_str(), &global_, &off);
        if (s != qorStsOk) { error_ = {s, -1}; release(); }
    }
    void release() noexcept
    {
        qorsRegExpFree(re_);
        qorsRegExpFree(global_);
        re_ = global_ = nullptr;
    }
    QorsRegExp* re_ = nullptr;
    QorsRegExp* global_ = nullptr;
    Error error_{};
};

/* A parsed replacement template, owned. Its text and object live on the
 * heap and do not move when the Template moves (the object's literal items
 * point into the text). A zero byte in the text is refused with
 * qorStsBadArg at its offset. */
class Template {
public:
    Template() = default;
    explicit Template(std::string_view text)
    {
        const Qor32s zero = detail::zero_at(text);
        if (zero >= 0) { error_ = {qorStsBadArg, zero}; return; }
        text_ = std::make_unique<char[]>(text.size() + 1);
        for (std::size_t i = 0; i < text.size(); ++i) text_[i] = text[i];
        text_[text.size()] = '\0';
        Qor32s size = 0;
        QorStatus s = qorsRegExpReplaceGetSize(text_.get(), &size);
        if (s == qorStsOk) {
            obj_ = std::make_unique<Qor32u[]>(static_cast<std::size_t>(size) / 4 + 1);
            s = qorsRegExpReplaceInit(text_.get(), native());
        }
        if (s != qorStsOk) { error_ = {s, -1}; obj_.reset(); text_.reset(); }
    }
    Template(Template&& o) noexcept : text_(std::move(o.text_)), obj_(std::move(o.obj_)), error_(std::exchange(o.error_, Error{})) {}
    Template& operator=(Template&& o) noexcept
    {
        if (this != &o) {
            text_ = std::move(o.text_);
            obj_ = std::move(o.obj_);
            error_ = std::exchange(o.error_, Error{});
        }
        return *this;
    }
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    explicit operator bool() const noexcept { return obj_ != nullptr; }
    const Error& error() const noexcept { return error_; }
    QorsRegExpReplace* native() const noexcept { return reinterpret_cast<QorsRegExpReplace*>(obj_.get()); }

private:
    friend std::string detail::replace_impl(const Regex&, bool, const Template&, std::string_view, Error*);
    // The parsed text item by item, by the library's rules: "$&" refers to
    // group 0, "$n" to group n, a backslash is dropped, the rest is literal.
    template <typename Literal, typename Reference>
    void walk(Literal literal, Reference reference) const
    {
        for (const char* p = text_.get(); *p != '\0';) {
            if (*p == '$') {
                std::size_t n = 0;
                if (*++p == '&') ++p;
                else
                    for (; *p >= '0' && *p <= '9'; ++p) n = n > 100000000 ? 1000000000 : n * 10 + static_cast<std::size_t>(*p - '0');
                reference(n);
            } else if (*p == '\\') {
                ++p;
            } else {
                literal(*p++);
            }
        }
    }
    // The expansion for a match in an empty subject: the literals only.
    std::string literals() const
    {
        std::string out;
        walk([&](char c) { out += c; }, [](std::size_t) {});
        return out;
    }
    // The length of the expansion for one match with records m[0..count).
    std::size_t expansion_size(const QorsRegExpMatch* m, std::size_t count) const
    {
        std::size_t n = 0;
        walk([&](char) { ++n; }, [&](std::size_t g) { if (g < count && m[g].length > 0) n += static_cast<std::size_t>(m[g].length); });
        return n;
    }
    std::unique_ptr<char[]> text_;
    std::unique_ptr<Qor32u[]> obj_;
    Error error_{};
};

namespace detail {
inline std::string replace_impl(const Regex& regex, bool global, const Template& t, std::string_view s, Error* err)
{
    if (err) *err = {};
    QorsRegExp* const re = global ? regex.native_global() : regex.native();
    const Error missing = !re ? regex.error() : t.error();
    if (!re || !t) { if (err) *err = missing ? missing : Error{qorStsNullPtr, -1}; return std::string(s); }
    if (!fits(s.size())) { if (err) *err = {qorStsLength, -1}; return std::string(s); }
    const std::size_t groups = static_cast<std::size_t>(regex.group_count());
    if (s.empty()) {
        // The replacement entry needs one source unit. An empty subject has
        // one match at most, whose references all insert nothing.
        std::vector<QorsRegExpMatch> rec(groups);
        Qor32s n = len32(groups);
        const QorStatus st = qorsRegExpFind_8u(ptr(s), 0, re, rec.data(), &n);
        if (st != qorStsOk) { if (err) *err = {st, -1}; return {}; }
        return n > 0 ? t.literals() : std::string();
    }
    std::vector<QorsRegExpMatch> rec(groups * 64);
    std::string out(s.size() < kMaxLen / 2 ? 2 * s.size() + 16 : kMaxLen, '\0');
    for (;;) {
        Qor32s srcLen = len32(s.size());
        Qor32s dstLen = len32(out.size());
        Qor32s n = len32(rec.size());
        const QorStatus st = qorsRegExpReplace_8u(ptr(s), &srcLen, u8(out.data()), &dstLen, rec.data(), &n, re, t.native());
        if (st != qorStsOk) { if (err) *err = {st, -1}; return std::string(s); }
        if (static_cast<std::size_t>(n) + groups > rec.size()) {  // the records may have run out
            const std::size_t more = more_records(rec.size());
            if (more == 0) { if (err) *err = {qorStsSize, -1}; return std::string(s); }
            rec.resize(more);
            continue;
        }
        bool complete = static_cast<std::size_t>(srcLen) == s.size();
        // A cut before the pieces of an empty match at the very end also
        // reports the whole source consumed: complete only when those pieces
        // would have fitted even after being written.
        if (complete && n > 0) {
            const QorsRegExpMatch* last = &rec[static_cast<std::size_t>(n) - groups];
            if (last->start == ptr(s) + s.size())
                complete = out.size() - static_cast<std::size_t>(dstLen) > t.expansion_size(last, groups);
        }
        if (complete) { out.resize(static_cast<std::size_t>(dstLen)); return out; }
        if (out.size() >= kMaxLen) { if (err) *err = {qorStsLength, -1}; return std::string(s); }
        out.resize(out.size() > kMaxLen / 2 ? kMaxLen : 2 * out.size());  // cut short: more room
    }
}
} // namespace detail

/* s with the first match of re replaced by the template. */
inline std::string replace_first(const Regex& re, const Template& t, std::string_view s, Error* err = nullptr)
{
    return detail::replace_impl(re, false, t, s, err);
}
/* s with every match of re replaced by the template. */
inline std::string replace_all(const Regex& re, const Template& t, std::string_view s, Error* err = nullptr)
{
    return detail::replace_impl(re, true, t, s, err);
}

/* A pattern set, owned. The patterns stay the caller's: a Regex must
 * outlive the set that holds it, and one Regex may be in one set slot only
 * while the set is searched (searches run in parallel). Change the set
 * through add, remove and modify only: it keeps a copy of its slots. */
class PatternSet {
public:
    PatternSet() = default;
    explicit PatternSet(Qor32s capacity)
    {
        error_.status = capacity > 0 ? qorsRegExpMultiInitAlloc(&set_, capacity) : qorStsSize;
        if (error_) { set_ = nullptr; return; }
        slots_.resize(static_cast<std::size_t>(capacity));
    }
    PatternSet(PatternSet&& o) noexcept : set_(std::exchange(o.set_, nullptr)), slots_(std::move(o.slots_)), error_(std::exchange(o.error_, Error{}))
    {
        o.slots_.clear();
    }
    PatternSet& operator=(PatternSet&& o) noexcept
    {
        if (this != &o) {
            qorsRegExpMultiFree(set_);
            set_ = std::exchange(o.set_, nullptr);
            slots_ = std::move(o.slots_);
            o.slots_.clear();
            error_ = std::exchange(o.error_, Error{});
        }
        return *this;
    }
    PatternSet(const PatternSet&) = delete;
    PatternSet& operator=(const PatternSet&) = delete;
    ~PatternSet() { qorsRegExpMultiFree(set_); }

    explicit operator bool() const noexcept { return set_ != nullptr; }
    const Error& error() const noexcept { return error_; }
    QorsRegExpMulti* native() const noexcept { return set_; }

    /* Adds the pattern's global object under id (not 0) to the lowest free slot. */
    Error add(const Regex& re, Qor32s id) noexcept
    {
        const QorStatus s = qorsRegExpMultiAdd(re.native_global(), id, set_);
        if (s == qorStsOk)
            for (Slot& slot : slots_)
                if (!slot.re) { slot = {re.native_global(), id, re.group_count()}; break; }
        return {s, -1};
    }
    /* Frees the lowest slot holding id. */
    Error remove(Qor32s id) noexcept
    {
        const QorStatus s = qorsRegExpMultiDelete(id, set_);
        if (s == qorStsOk)
            for (Slot& slot : slots_)
                if (slot.re && slot.id == id) { slot = {}; break; }
        return {s, -1};
    }
    /* Gives the lowest slot holding id the pattern re. */
    Error modify(const Regex& re, Qor32s id) noexcept
    {
        const QorStatus s = qorsRegExpMultiModify(re.native_global(), id, set_);
        if (s == qorStsOk)
            for (Slot& slot : slots_)
                if (slot.re && slot.id == id) { slot.re = re.native_global(); slot.groups = re.group_count(); break; }
        return {s, -1};
    }

    /* One slot's outcome: its identifier, status and the records of its
     * global search (captures when the pattern has groups, else whole
     * matches). */
    struct Hit {
        Qor32s id;
        QorStatus status;
        std::vector<std::string_view> records;
    };
    Qor32s capacity() const noexcept { return static_cast<Qor32s>(slots_.size()); }

    /* Searches subject with every pattern, in slot order, starting with room
     * for recordsPerSlot records per slot; a slot whose records may have run
     * out is searched again with more room, so every match is reported. */
    std::vector<Hit> search(std::string_view subject, Qor32s recordsPerSlot = 1024, Error* err = nullptr) const
    {
        if (err) *err = {};
        std::vector<Hit> hits;
        if (!set_) { if (err) *err = error_ ? error_ : Error{qorStsNullPtr, -1}; return hits; }
        if (recordsPerSlot < 1) { if (err) *err = {qorStsSize, -1}; return hits; }
        if (!detail::fits(subject.size())) { if (err) *err = {qorStsLength, -1}; return hits; }
        const std::size_t capacity = slots_.size(), room = static_cast<std::size_t>(recordsPerSlot);
        if (room > static_cast<std::size_t>(-1) / sizeof(QorsRegExpMatch) / capacity) { if (err) *err = {qorStsSize, -1}; return hits; }
        std::vector<QorsRegExpMatch> store(capacity * room);
        std::vector<QorsRegExpMultiResult> res(capacity);
        for (std::size_t i = 0; i < capacity; ++i) res[i] = {0, 0, recordsPerSlot, 0, &store[i * room]};
        if (!subject.empty()) {
            const QorStatus s = qorsRegExpMultiFind_8u(detail::ptr(subject), detail::len32(subject.size()), res.data(), set_);
            if (s != qorStsOk) { if (err) *err = {s, -1}; return hits; }
        } else {
            // The set refuses an empty subject; its slots are searched one by one.
            for (std::size_t i = 0; i < capacity; ++i)
                if (slots_[i].re) {
                    res[i].status = qorsRegExpFind_8u(detail::ptr(subject), 0, slots_[i].re, res[i].matches, &res[i].numMatches);
                    res[i].id = slots_[i].id;
                    res[i].searched = 1;
                }
        }
        std::vector<QorsRegExpMatch> more;
        for (std::size_t i = 0; i < capacity; ++i) {
            QorsRegExpMultiResult r = res[i];
            if (!r.searched) continue;
            // A global search records the captures of each match, or its
            // whole match when there are none; with room for one more match
            // left over, none was left out.
            const std::size_t per = slots_[i].groups > 1 ? static_cast<std::size_t>(slots_[i].groups) - 1 : 1;
            for (std::size_t cap = room; r.status == qorStsOk && static_cast<std::size_t>(r.numMatches) + per > cap;) {
                cap = detail::more_records(cap);
                if (cap == 0) { r.status = qorStsSize; break; }
                more.resize(cap);
                r.matches = more.data();
                r.numMatches = detail::len32(cap);
                r.status = qorsRegExpFind_8u(detail::ptr(subject), detail::len32(subject.size()), slots_[i].re, r.matches, &r.numMatches);
            }
            Hit h{r.id, r.status, {}};
            if (r.status == qorStsOk)
                for (Qor32s k = 0; k < r.numMatches; ++k) h.records.push_back(detail::view(r.matches[k]));
            hits.push_back(std::move(h));
        }
        return hits;
    }

private:
    struct Slot {
        QorsRegExp* re = nullptr;  // the slot's global object; null for a free slot
        Qor32s id = 0;
        Qor32s groups = 0;
    };
    QorsRegExpMulti* set_ = nullptr;
    std::vector<Slot> slots_;
    Error error_{};
};

/* ---- Version -------------------------------------------------------------- */

inline const QorLibraryVersion& version() noexcept { return *qorchGetLibVersion(); }

} // namespace qorch

#endif /* QORCH_HPP */
