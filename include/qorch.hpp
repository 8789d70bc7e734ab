/*
 * qorch.hpp - a thin header-only C++20 layer over the qorch C interface.
 *
 * Strings go in as std::string_view / std::u16string_view; positions come
 * back as std::size_t with qorch::npos for "not found", as in the standard
 * library. Objects that outlive a call are move-only owners that release
 * through the library: Regex (a compiled pattern), Template (a parsed
 * replacement template) and PatternSet. Nothing here throws: failures are a
 * qorch::Error value holding the status, its name and, for patterns, the
 * byte offset that the compiler reported.
 *
 * Every function takes strings of at most 2^31 - 1 units, the limit of the
 * C interface; longer inputs give npos, an empty result or a qorStsLength
 * error, as each function says.
 */
#ifndef QORCH_HPP
#define QORCH_HPP

#include "qorch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
    if (n > 0 && fits(n)) fn(ptr(a), ptr(b), len32(n), &r);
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
    Qor32s r = 0;
    if (a.size() != b.size() || !detail::fits(a.size())) return false;
    qorsEqual_8u(detail::ptr(a), detail::ptr(b), detail::len32(a.size()), &r);
    return r == 1;
}
inline bool equal(std::u16string_view a, std::u16string_view b) noexcept
{
    Qor32s r = 0;
    if (a.size() != b.size() || !detail::fits(a.size())) return false;
    qorsEqual_16u(detail::ptr(a), detail::ptr(b), detail::len32(a.size()), &r);
    return r == 1;
}

/* ---- Hashes ------------------------------------------------------------- */

inline Qor32u hash(std::string_view s) noexcept { Qor32u h = 0; qorsHash_8u32u(detail::ptr(s), detail::len32(s.size()), &h); return h; }
inline Qor32u hash(std::u16string_view s) noexcept { Qor32u h = 0; qorsHash_16u32u(detail::ptr(s), detail::len32(s.size()), &h); return h; }
inline Qor32u hash_sj2(std::string_view s) noexcept { Qor32u h = 0; qorsHashSJ2_8u32u(detail::ptr(s), detail::len32(s.size()), &h); return h; }
inline Qor32u hash_sj2(std::u16string_view s) noexcept { Qor32u h = 0; qorsHashSJ2_16u32u(detail::ptr(s), detail::len32(s.size()), &h); return h; }
inline Qor32u hash_mscs(std::string_view s) noexcept { Qor32u h = 0; qorsHashMSCS_8u32u(detail::ptr(s), detail::len32(s.size()), &h); return h; }
inline Qor32u hash_mscs(std::u16string_view s) noexcept { Qor32u h = 0; qorsHashMSCS_16u32u(detail::ptr(s), detail::len32(s.size()), &h); return h; }

/* ---- Editing ------------------------------------------------------------ */

inline std::string concat(std::string_view a, std::string_view b)
{
    std::string out(a.size() + b.size(), '\0');
    if (!out.empty()) qorsConcat_8u(detail::ptr(a), detail::len32(a.size()), detail::ptr(b), detail::len32(b.size()), detail::u8(out.data()));
    return out;
}
/* The strings one after another, with delim between them when given. */
inline std::string join(std::span<const std::string_view> parts, std::optional<char> delim = std::nullopt)
{
    if (parts.empty()) return {};
    std::size_t total = delim ? parts.size() - 1 : 0;
    std::vector<const Qor8u*> ptrs;
    std::vector<Qor32s> lens;
    for (std::string_view p : parts) {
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
    if (at > s.size()) at = s.size();
    std::string out(s.size() + ins.size(), '\0');
    if (!out.empty())
        qorsInsert_8u(detail::ptr(s), detail::len32(s.size()), detail::ptr(ins), detail::len32(ins.size()), detail::u8(out.data()), detail::len32(at));
    return out;
}
/* s without the count units from position at (both clamped to s). */
inline std::string remove(std::string_view s, std::size_t at, std::size_t count)
{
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
    if (!out.empty())
        qorsReplaceC_8u(detail::u8(out.data()), detail::u8(out.data()), detail::len32(out.size()), static_cast<Qor8u>(from), static_cast<Qor8u>(to));
    return out;
}
/* The tokens between the delimiters, as views into s (the library's token
 * rules: an empty s gives none; a delimiter at the end adds no empty token). */
inline std::vector<std::string_view> split(std::string_view s, char delim)
{
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t p = find(s.substr(at), delim);
        const std::size_t len = p == npos ? s.size() - at : p;
        tokens.push_back(s.substr(at, len));
        at += len + 1;
    }
    return tokens;
}

namespace detail {
template <typename Fn>
std::string trim_with(std::string_view s, std::string_view set, Fn fn)
{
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
    if (!out.empty()) qorsLowercaseLatin_8u_I(detail::u8(out.data()), detail::len32(out.size()));
    return out;
}
inline std::string to_upper_latin(std::string_view s)
{
    std::string out(s);
    if (!out.empty()) qorsUppercaseLatin_8u_I(detail::u8(out.data()), detail::len32(out.size()));
    return out;
}
/* Unit by unit through the library's 16-bit case table. */
inline std::u16string to_lower(std::u16string_view s)
{
    std::u16string out(s);
    if (!out.empty()) qorsLowercase_16u_I(detail::u16(out.data()), detail::len32(out.size()));
    return out;
}
inline std::u16string to_upper(std::u16string_view s)
{
    std::u16string out(s);
    if (!out.empty()) qorsUppercase_16u_I(detail::u16(out.data()), detail::len32(out.size()));
    return out;
}

/* ---- UTF-8 / UTF-16 ------------------------------------------------------ */
/* Malformed input never fails: it is carried over by the library's rules. */

inline std::u16string utf8_to_utf16(std::string_view s, bool big_endian = false)
{
    std::u16string out(s.size(), u'\0');  // never more units than bytes
    Qor32s srcLen = detail::len32(s.size());
    Qor32s dstLen = detail::len32(out.size());
    if (srcLen > 0) qorsConvertUTF_8u16u(detail::ptr(s), &srcLen, detail::u16(out.data()), &dstLen, big_endian ? 1 : 0);
    else dstLen = 0;
    out.resize(static_cast<std::size_t>(dstLen));
    return out;
}
inline std::string utf16_to_utf8(std::u16string_view s, bool big_endian = false)
{
    std::string out(3 * s.size(), '\0');  // at most three bytes per unit
    Qor32s srcLen = detail::len32(s.size());
    Qor32s dstLen = detail::len32(out.size());
    if (srcLen > 0) qorsConvertUTF_16u8u(detail::ptr(s), &srcLen, detail::u8(out.data()), &dstLen, big_endian ? 1 : 0);
    else dstLen = 0;
    out.resize(static_cast<std::size_t>(dstLen));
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
        return matched(i) ? static_cast<std::size_t>(groups_[i].data() - subject.data()) : npos;
    }
    auto begin() const noexcept { return groups_.begin(); }
    auto end() const noexcept { return groups_.end(); }

private:
    std::vector<std::string_view> groups_;
};

class Regex;
namespace detail {
inline std::string_view view(const QorsRegExpMatch& m)
{
    if (m.length < 0) return {};
    return {reinterpret_cast<const char*>(m.start), static_cast<std::size_t>(m.length)};
}
} // namespace detail

/* A compiled pattern, owned: compiled with qorsRegExpInitAlloc, released
 * with qorsRegExpFree. Options are the letters of the C interface
 * ("i", "m", "s", "x"; "g" is implied by find_all and replace_all). */
class Regex {
public:
    Regex() = default;
    explicit Regex(std::string_view pattern, std::string_view options = {}) { compile(pattern, options); }
    Regex(Regex&& o) noexcept : re_(std::exchange(o.re_, nullptr)), global_(std::exchange(o.global_, nullptr)), error_(o.error_), limit_(o.limit_), format_(o.format_) {}
    Regex& operator=(Regex&& o) noexcept
    {
        if (this != &o) {
            release();
            re_ = std::exchange(o.re_, nullptr);
            global_ = std::exchange(o.global_, nullptr);
            error_ = o.error_;
            limit_ = o.limit_;
            format_ = o.format_;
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
        limit_ = limit;
        QorStatus s = qorsRegExpSetMatchLimit(limit, re_);
        if (s == qorStsOk) s = qorsRegExpSetMatchLimit(limit, global_);
        return {s, -1};
    }
    Error set_utf8(bool utf8) noexcept
    {
        format_ = utf8 ? 1 : 0;
        QorStatus s = qorsRegExpSetFormat(format_, re_);
        if (s == qorStsOk) s = qorsRegExpSetFormat(format_, global_);
        return {s, -1};
    }
    /* Number of groups, the whole match included. */
    Qor32s group_count() const noexcept
    {
        // The object's header is documented plain memory: groupCount is its fourth word.
        return re_ ? reinterpret_cast<const Qor32s*>(static_cast<const void*>(re_))[3] : 0;
    }

    /* The first match and its captures, or nothing. */
    std::optional<Match> search(std::string_view subject, Error* err = nullptr) const
    {
        if (err) *err = {};
        if (!re_) { if (err) *err = error_; return std::nullopt; }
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
        if (!global_) { if (err) *err = error_; return out; }
        if (subject.empty()) {
            if (auto m = search(subject, err)) out.push_back(std::move(*m));
            return out;
        }
        if (!detail::fits(subject.size())) { if (err) *err = {qorStsLength, -1}; return out; }
        // The replacement entry records every group of each match; an empty
        // template and a one-unit destination leave only the records.
        const Qor32s groups = group_count();
        std::vector<QorsRegExpMatch> rec(static_cast<std::size_t>(groups) * 64);
        Qor32u tmpl[8] = {};
        auto* t = reinterpret_cast<QorsRegExpReplace*>(tmpl);
        qorsRegExpReplaceInit("", t);
        for (;;) {
            Qor32s srcLen = detail::len32(subject.size());
            char unit;
            Qor32s dstLen = 1;
            Qor32s n = static_cast<Qor32s>(rec.size() < 0x7FFFFFFF ? rec.size() : 0x7FFFFFFF);
            const QorStatus s = qorsRegExpReplace_8u(detail::ptr(subject), &srcLen, detail::u8(&unit), &dstLen, rec.data(), &n, global_, t);
            if (s != qorStsOk) { if (err) *err = {s, -1}; return out; }
            if (static_cast<std::size_t>(n) + static_cast<std::size_t>(groups) <= rec.size()) {
                for (Qor32s m = 0; m + groups <= n; m += groups) {
                    std::vector<std::string_view> g;
                    for (Qor32s k = 0; k < groups; ++k) g.push_back(detail::view(rec[static_cast<std::size_t>(m + k)]));
                    out.push_back(Match(std::move(g)));
                }
                return out;
            }
            rec.resize(rec.size() * 2);  // the records may have run out: search again with more room
        }
    }

private:
    void compile(std::string_view pattern, std::string_view options)
    {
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
    Qor32s limit_ = 10000;
    QorsRegExpFormat format_ = 1;
};

/* A parsed replacement template, owned. Its text and object live on the
 * heap and do not move when the Template moves (the object's literal items
 * point into the text). */
class Template {
public:
    Template() = default;
    explicit Template(std::string_view text)
    {
        text_ = std::make_unique<char[]>(text.size() + 1);
        for (std::size_t i = 0; i < text.size(); ++i) text_[i] = text[i];
        text_[text.size()] = '\0';
        Qor32s size = 0;
        QorStatus s = qorsRegExpReplaceGetSize(text_.get(), &size);
        if (s == qorStsOk) {
            obj_ = std::make_unique<Qor32u[]>(static_cast<std::size_t>(size) / 4 + 1);
            s = qorsRegExpReplaceInit(text_.get(), native());
        }
        if (s != qorStsOk) { error_ = {s, -1}; obj_.reset(); }
    }
    explicit operator bool() const noexcept { return obj_ != nullptr; }
    const Error& error() const noexcept { return error_; }
    QorsRegExpReplace* native() const noexcept { return reinterpret_cast<QorsRegExpReplace*>(obj_.get()); }

private:
    std::unique_ptr<char[]> text_;
    std::unique_ptr<Qor32u[]> obj_;
    Error error_{};
};

namespace detail {
inline std::string replace_impl(QorsRegExp* re, Qor32s groups, const Template& t, std::string_view s, Error* err)
{
    if (err) *err = {};
    if (s.empty()) return {};
    if (!re || !t) { if (err) *err = {qorStsNullPtr, -1}; return std::string(s); }
    if (!fits(s.size())) { if (err) *err = {qorStsLength, -1}; return std::string(s); }
    std::vector<QorsRegExpMatch> rec(static_cast<std::size_t>(groups) * 64);
    std::string out(s.size() * 2 + 16, '\0');
    for (;;) {
        Qor32s srcLen = len32(s.size());
        Qor32s dstLen = out.size() < kMaxLen ? len32(out.size()) : len32(kMaxLen);
        Qor32s n = rec.size() < kMaxLen ? len32(rec.size()) : len32(kMaxLen);
        const QorStatus st = qorsRegExpReplace_8u(ptr(s), &srcLen, u8(out.data()), &dstLen, rec.data(), &n, re, t.native());
        if (st != qorStsOk) { if (err) *err = {st, -1}; return std::string(s); }
        const bool recordsMayHaveRunOut = static_cast<std::size_t>(n) + static_cast<std::size_t>(groups) > rec.size();
        if (recordsMayHaveRunOut) { rec.resize(rec.size() * 2); continue; }
        if (static_cast<std::size_t>(srcLen) == s.size()) { out.resize(static_cast<std::size_t>(dstLen)); return out; }
        out.resize(out.size() * 2);  // cut short: more room
    }
}
} // namespace detail

/* s with the first match of re replaced by the template. */
inline std::string replace_first(const Regex& re, const Template& t, std::string_view s, Error* err = nullptr)
{
    return detail::replace_impl(re.native(), re.group_count(), t, s, err);
}
/* s with every match of re replaced by the template. */
inline std::string replace_all(const Regex& re, const Template& t, std::string_view s, Error* err = nullptr)
{
    return detail::replace_impl(re.native_global(), re.group_count(), t, s, err);
}

/* A pattern set, owned. The patterns stay the caller's: a Regex must
 * outlive the set that holds it, and one Regex may be in one set slot only
 * while the set is searched (searches run in parallel). */
class PatternSet {
public:
    PatternSet() = default;
    explicit PatternSet(Qor32s capacity) : capacity_(capacity)
    {
        error_.status = qorsRegExpMultiInitAlloc(&set_, capacity);
        if (error_) { set_ = nullptr; capacity_ = 0; }
    }
    PatternSet(PatternSet&& o) noexcept : set_(std::exchange(o.set_, nullptr)), capacity_(std::exchange(o.capacity_, 0)), error_(o.error_) {}
    PatternSet& operator=(PatternSet&& o) noexcept
    {
        if (this != &o) {
            qorsRegExpMultiFree(set_);
            set_ = std::exchange(o.set_, nullptr);
            capacity_ = std::exchange(o.capacity_, 0);
            error_ = o.error_;
        }
        return *this;
    }
    PatternSet(const PatternSet&) = delete;
    PatternSet& operator=(const PatternSet&) = delete;
    ~PatternSet() { qorsRegExpMultiFree(set_); }

    explicit operator bool() const noexcept { return set_ != nullptr; }
    const Error& error() const noexcept { return error_; }
    QorsRegExpMulti* native() const noexcept { return set_; }

    /* Adds the pattern's global object under id (not 0). */
    Error add(const Regex& re, Qor32s id) noexcept { return {qorsRegExpMultiAdd(re.native_global(), id, set_), -1}; }
    Error remove(Qor32s id) noexcept { return {qorsRegExpMultiDelete(id, set_), -1}; }
    Error modify(const Regex& re, Qor32s id) noexcept { return {qorsRegExpMultiModify(re.native_global(), id, set_), -1}; }

    /* One slot's outcome: its identifier, status and the records of its
     * global search (captures when the pattern has groups, else whole
     * matches). */
    struct Hit {
        Qor32s id;
        QorStatus status;
        std::vector<std::string_view> records;
    };
    Qor32s capacity() const noexcept { return capacity_; }

    /* Searches subject with every pattern, with room for recordsPerSlot
     * records per slot. */
    std::vector<Hit> search(std::string_view subject, Qor32s recordsPerSlot = 1024, Error* err = nullptr) const
    {
        if (err) *err = {};
        std::vector<Hit> hits;
        const Qor32s capacity = capacity_;
        if (!set_ || recordsPerSlot < 1) { if (err) *err = {qorStsSize, -1}; return hits; }
        std::vector<QorsRegExpMatch> store(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(recordsPerSlot));
        std::vector<QorsRegExpMultiResult> res(static_cast<std::size_t>(capacity));
        for (Qor32s i = 0; i < capacity; ++i)
            res[static_cast<std::size_t>(i)] = {0, 0, recordsPerSlot, 0, &store[static_cast<std::size_t>(i) * static_cast<std::size_t>(recordsPerSlot)]};
        const QorStatus s = qorsRegExpMultiFind_8u(detail::ptr(subject), detail::len32(subject.size()), res.data(), set_);
        if (s != qorStsOk) { if (err) *err = {s, -1}; return hits; }
        for (const auto& r : res) {
            if (!r.searched) continue;
            Hit h{r.id, r.status, {}};
            if (r.status == qorStsOk)
                for (Qor32s k = 0; k < r.numMatches; ++k) h.records.push_back(detail::view(r.matches[k]));
            hits.push_back(std::move(h));
        }
        return hits;
    }

private:
    QorsRegExpMulti* set_ = nullptr;
    Qor32s capacity_ = 0;
    Error error_{};
};

/* ---- Version -------------------------------------------------------------- */

inline const QorLibraryVersion& version() noexcept { return *qorchGetLibVersion(); }

} // namespace qorch

#endif /* QORCH_HPP */
