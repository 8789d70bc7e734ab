/* replace_reference.cpp - see replace_reference.h. */
#include "reference/replace_reference.h"

#include "regexp/driver.h"

#include <algorithm>
#include <vector>

namespace qorref {

namespace {

// Computes the expected output of a replacement limited to cap characters, and how much of the
// source it covers. parseTemplate first turns the template into Pieces, each a literal text or a
// group number, and replaceCut then walks the match records, adding the gap before each match and
// the match's expansion. A gap, expansion part or tail that would reach cap ends the work with
// what was kept so far.
struct Piece {
    bool group;
    std::string text;
    Qor32s number;
};

std::vector<Piece> parseTemplate(const std::string& t)
{
    std::vector<Piece> pieces;
    std::string run;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '$') {
            if (!run.empty()) pieces.push_back({false, run, 0});
            run.clear();
            // At the end of the template t[i + 1] reads the terminating null of the string, which
            // is allowed and falls through to the number branch.
            if (t[i + 1] == '$') {  // "$$": a run that starts with a "$"
                run = "$";
                ++i;
            } else if (t[i + 1] == '&') {
                pieces.push_back({true, "", 0});
                ++i;
            } else {
                // All following digits belong to the number, so "$12" is group 12. With no digit
                // it stays 0, the whole match.
                Qor32s n = 0;
                while (i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9') n = n * 10 + (t[++i] - '0');
                pieces.push_back({true, "", n});
            }
        } else if (t[i] == '\\') {
            // The backslash is dropped but still splits the run. That matters because replaceCut
            // tests each piece against the remaining room separately.
            if (!run.empty()) pieces.push_back({false, run, 0});
            run.clear();
        } else {
            run += t[i];
        }
    }
    if (!run.empty()) pieces.push_back({false, run, 0});
    return pieces;
}

} // namespace

ReplaceResult replaceCut(QorsRegExp* re, const std::string& tmpl, const std::string& src, Qor32s cap)
{
    const Qor8u* s = reinterpret_cast<const Qor8u*>(src.data());
    const Qor32s groups = reHeader(re)->groupCount;
    const bool global = (reHeader(re)->optionBits & reOpt_g) != 0;
    std::vector<QorsRegExpMatch> m(4096);
    Qor32s n = static_cast<Qor32s>(m.size());
    // n carries the array size in and the record count out. Each match takes groups records, the
    // whole match first.
    ownRegExpFind_8u(s, static_cast<Qor32s>(src.size()), re, m.data(), &n, global ? 1 : 0);
    ReplaceResult r{"", 0};
    if (n == 0) {
        // Without a match the source may fill cap exactly, unlike the pieces below, which must
        // stay shorter than the room left.
        const size_t k = std::min<size_t>(src.size(), static_cast<size_t>(cap));
        r.out = src.substr(0, k);
        r.consumed = static_cast<Qor32s>(k);
        return r;
    }
    const std::vector<Piece> pieces = parseTemplate(tmpl);
    size_t cur = 0;
    for (Qor32s i = 0; i < n; i += groups) {
        const size_t start = static_cast<size_t>(m[i].start - s);
        const std::string gap = src.substr(cur, start - cur);
        if (r.out.size() + gap.size() >= static_cast<size_t>(cap)) return r;
        r.out += gap;
        r.consumed = static_cast<Qor32s>(start);
        std::string expansion;
        for (const Piece& p : pieces) {
            std::string text = p.text;
            // A group that does not exist or has a negative length expands to the piece's empty
            // text.
            if (p.group && p.number < groups && i + p.number < n && m[i + p.number].length >= 0)
                text.assign(reinterpret_cast<const char*>(m[i + p.number].start),
                            static_cast<size_t>(m[i + p.number].length));
            // Returning here drops the partial expansion, and consumed stays at the start of this
            // match.
            if (r.out.size() + expansion.size() + text.size() >= static_cast<size_t>(cap)) return r;
            expansion += text;
        }
        r.out += expansion;
        cur = start + static_cast<size_t>(m[i].length);
        r.consumed = static_cast<Qor32s>(cur);
    }
    if (r.out.size() + (src.size() - cur) < static_cast<size_t>(cap)) {
        r.out += src.substr(cur);
        r.consumed = static_cast<Qor32s>(src.size());
    }
    return r;
}

} // namespace qorref
