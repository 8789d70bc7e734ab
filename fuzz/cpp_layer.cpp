// Fuzz target for the C++ layer (include/qorch.hpp): the input's first line
// is a pattern, its second a replacement template, the rest a subject. The
// subject lies against a guard page. find_all must give the C interface's own
// global records, replace_all and replace_first the expansion of those
// matches by the template's rules, and a pattern set the same records as
// find_all, whatever record room it starts with.
#include "qorch.hpp"
#include "support/guard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Splits the input at its first two newlines and drops it if either is missing. A pattern or
// template that does not compile ends the run once its error has been checked. Otherwise the
// matches of find_all serve as the reference: flattened to one view per record, they are compared
// with the C call and the pattern set, and expand turns them into the text replace_all must
// return. Any mismatch aborts, which the fuzzer sees as a crash.
void check(bool ok)
{
    if (!ok) std::abort();
}

// s with the given matches replaced by the template, built by hand.
std::string expand(std::string_view s, const std::vector<qorch::Match>& matches, std::string_view tmpl)
{
    std::string out;
    std::size_t at = 0;
    for (const qorch::Match& m : matches) {
        const std::size_t p = m.position(s);
        out.append(s.substr(at, p - at));
        for (std::size_t i = 0; i < tmpl.size();) {
            if (tmpl[i] == '$' && i + 1 < tmpl.size() && tmpl[i + 1] == '$') {
                out += '$';
                i += 2;
            } else if (tmpl[i] == '$') {
                ++i;
                std::size_t n = 0;
                // "$&" leaves n at 0, the whole match, just as "$0" does.
                if (tmpl[i] == '&') {
                    ++i;
                } else {
                    // Reads all digits, so "$12" is group 12. Past 100000000 the number is pinned
                    // at 1000000000, so a long run of digits cannot overflow.
                    for (; i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9'; ++i) n = n > 100000000 ? 1000000000 : n * 10 + static_cast<std::size_t>(tmpl[i] - '0');
                }
                out.append(m[n]);
            } else if (tmpl[i] == '\\') {
                ++i;
            } else {
                out += tmpl[i++];
            }
        }
        // An empty match leaves at on its own position, so no subject text is lost.
        at = p + m[0].size();
    }
    out.append(s.substr(at));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t nl1 = in.find('\n');
    if (nl1 == std::string_view::npos) return 0;
    const std::size_t nl2 = in.find('\n', nl1 + 1);
    if (nl2 == std::string_view::npos) return 0;
    const std::string_view pattern = in.substr(0, nl1), tmpl = in.substr(nl1 + 1, nl2 - nl1 - 1);
    const std::string_view rest = in.substr(nl2 + 1);

    qorch::Regex re(pattern);
    if (!re) {
        check(re.error() && re.error().offset >= -1 && re.error().offset <= static_cast<Qor32s>(pattern.size()));
        return 0;
    }
    const qorch::Template t(tmpl);
    if (!t) {
        check(t.error().status == qorStsRegExpBadBackRef || t.error().status == qorStsBadArg);
        return 0;
    }
    // Bounds the work of a heavily backtracking pattern; the calls below may therefore stop with
    // qorStsRegExpMatchLimit.
    re.set_match_limit(20000);

    qortest::GuardedRegion region(rest.size() + 1);
    char* const at = reinterpret_cast<char*>(region.endAt(rest.size()));
    if (!rest.empty()) std::memcpy(at, rest.data(), rest.size());
    // An empty subject is passed as a null view, which also tries that case.
    const std::string_view s(rest.empty() ? nullptr : at, rest.size());

    qorch::Error err;
    const std::vector<qorch::Match> all = re.find_all(s, &err);
    if (err) {
        // A stop keeps the matches found before it, in order, inside s.
        check(err.status == qorStsRegExpMatchLimit);
        std::size_t end = 0;
        for (const qorch::Match& m : all) {
            // Matches may touch but not overlap, so an empty one may start where the last ended.
            check(m.matched(0) && m.position(s) >= end && m.position(s) + m[0].size() <= s.size());
            end = m.position(s) + m[0].size();
        }
        return 0;
    }
    const std::size_t groups = static_cast<std::size_t>(re.group_count());
    std::vector<std::string_view> flat;
    for (const qorch::Match& m : all) {
        check(m.size() == groups && m.matched(0) && m.position(s) <= s.size() && m.position(s) + m[0].size() <= s.size());
        // Without capturing groups the record is the whole match; with them, only the captures
        // count. Three groups and four matches give eight records.
        if (groups == 1) flat.push_back(m[0]);
        else
            for (std::size_t k = 1; k < groups; ++k) flat.push_back(m[k]);
    }
    if (!s.empty()) {
        // Room for one match more than expected, so a surplus match would show in n.
        std::vector<QorsRegExpMatch> rec(flat.size() + groups);
        Qor32s n = static_cast<Qor32s>(rec.size());
        check(qorsRegExpFind_8u(reinterpret_cast<const Qor8u*>(s.data()), static_cast<Qor32s>(s.size()), re.native_global(), rec.data(), &n) == qorStsOk);
        check(static_cast<std::size_t>(n) == flat.size());
        for (std::size_t i = 0; i < flat.size(); ++i) {
            // A negative length marks a capture that took no part; its view must be null and
            // empty.
            check(rec[i].length < 0 ? flat[i].data() == nullptr : flat[i].data() == reinterpret_cast<const char*>(rec[i].start));
            check(flat[i].size() == static_cast<std::size_t>(rec[i].length < 0 ? 0 : rec[i].length));
        }
    }

    const std::string replaced = qorch::replace_all(re, t, s, &err);
    if (!err) check(replaced == expand(s, all, tmpl));
    else check(err.status == qorStsRegExpMatchLimit);
    std::vector<qorch::Match> first;
    // With no match, first stays empty and expand returns the subject unchanged.
    if (auto m = re.search(s, &err)) first.push_back(std::move(*m));
    if (!err) {
        const std::string once = qorch::replace_first(re, t, s, &err);
        check(!err && once == expand(s, first, tmpl));
    }

    qorch::PatternSet set(1);
    check(!set.add(re, 3));
    // One record is often too little room and five may be; the full list must come back either
    // way, with views at the same addresses, not merely equal text.
    for (Qor32s room : {1, 5}) {
        const auto hits = set.search(s, room, &err);
        check(!err && hits.size() == 1 && hits[0].id == 3 && hits[0].status == qorStsOk);
        check(hits[0].records.size() == flat.size());
        for (std::size_t i = 0; i < flat.size(); ++i)
            check(hits[0].records[i].data() == flat[i].data() && hits[0].records[i].size() == flat[i].size());
    }
    return 0;
}
