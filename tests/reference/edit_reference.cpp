/* edit_reference.cpp - the editing references of edit_reference.h. */
#include "reference/edit_reference.h"

#include <algorithm>

namespace qorref {

// Builds the expected results of the editing operations by copying units from vector to vector in
// plain steps. Sources are taken by const reference and left as they are. Only split reports bad
// arguments; insert and remove index straight into the source, so the caller must pass positions
// inside it. split cuts the list that tokens returns, so both agree on what a token is, and the
// vector form of trim forwards to the pointer form. Because the templates are defined outside the
// header, other translation units can link only against the Qor8u and Qor16u instantiations at the
// end.
template <typename T>
Units<T> concat(const std::vector<Units<T>>& list)
{
    Units<T> out;
    for (const auto& s : list) out.insert(out.end(), s.begin(), s.end());
    return out;
}

template <typename T>
Units<T> concatDelim(const std::vector<Units<T>>& list, T delim)
{
    Units<T> out;
    // Empty entries keep their delimiter: "a", "", "b" joined with ',' gives "a,,b".
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out.push_back(delim);
        out.insert(out.end(), list[i].begin(), list[i].end());
    }
    return out;
}

// at may run from 0 to src.size(), where the size itself appends.
template <typename T>
Units<T> insert(const Units<T>& src, const Units<T>& ins, size_t at)
{
    Units<T> out(src.begin(), src.begin() + at);
    out.insert(out.end(), ins.begin(), ins.end());
    out.insert(out.end(), src.begin() + at, src.end());
    return out;
}

// at + len must not exceed src.size(). With five units, at 1 and len 2, units 0, 3 and 4 remain.
template <typename T>
Units<T> remove(const Units<T>& src, size_t at, size_t len)
{
    Units<T> out(src.begin(), src.begin() + at);
    out.insert(out.end(), src.begin() + at + len, src.end());
    return out;
}

template <typename T>
Units<T> replaceC(const Units<T>& src, T oldVal, T newVal)
{
    Units<T> out = src;
    for (auto& u : out) {
        if (u == oldVal) u = newVal;
    }
    return out;
}

template <typename T>
std::vector<Units<T>> tokens(const Units<T>& src, T delim)
{
    std::vector<Units<T>> out;
    // Must come before the src.back() test below, which is undefined on an empty vector.
    if (src.empty()) return out;
    Units<T> cur;
    // Neighbouring delimiters give empty tokens: "a,,b," yields "a", "", "b", and "," alone yields
    // one empty token.
    for (T u : src) {
        if (u == delim) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(u);
        }
    }
    // A delimiter as the last unit ends the source: no empty token after it.
    if (src.back() != delim) out.push_back(cur);
    return out;
}

template <typename T>
SplitResult<T> split(const Units<T>& src, T delim, const std::vector<Qor32s>& capacities, Qor32s nullSlot)
{
    SplitResult<T> r;
    const auto all = tokens(src, delim);
    const size_t used = std::min(all.size(), capacities.size());
    bool truncated = false;
    // Only slots that would receive a token are checked, so a bad slot beyond the last token
    // causes no error. On an error numTokens stays 0.
    for (size_t i = 0; i < used; ++i) {
        if (static_cast<Qor32s>(i) == nullSlot || capacities[i] < 0) {
            // A slot that is both null and of negative capacity reports the null pointer.
            r.status = static_cast<Qor32s>(i) == nullSlot ? qorStsNullPtr : qorStsLength;
            r.failedSlot = static_cast<Qor32s>(i);
            return r;
        }
        const size_t cap = static_cast<size_t>(capacities[i]);
        Units<T> piece = all[i];
        if (piece.size() > cap) {
            piece.resize(cap);
            truncated = true;
        }
        r.slots.push_back(piece);
    }
    r.numTokens = static_cast<Qor32s>(used);
    // Surplus tokens outrank truncation: "ab,c,d" into capacities 1 and 5 stores "a" and "c" and
    // reports qorStsMoreTokens.
    if (all.size() > capacities.size()) r.status = qorStsMoreTokens;
    else if (truncated) r.status = qorStsTruncated;
    return r;
}

template <typename T>
Span trim(const T* src, size_t n, const T* set, size_t setLen, TrimEnds ends)
{
    auto member = [&](T u) { return std::find(set, set + setLen, u) != set + setLen; };
    size_t b = 0, e = n;
    if (ends != TrimEnds::End) {
        while (b < e && member(src[b])) ++b;
    }
    if (ends != TrimEnds::Start) {
        while (e > b && member(src[e - 1])) --e;
    }
    // A fully trimmed source reports start 0, not the index where the scan stopped.
    return Span{e == b ? 0 : b, e - b};
}

template <typename T>
Span trim(const Units<T>& src, const Units<T>& set, TrimEnds ends)
{
    return trim(src.data(), src.size(), set.data(), set.size(), ends);
}

// Both unit widths.
template Units<Qor8u> concat<Qor8u>(const std::vector<Units<Qor8u>>&);
template Units<Qor8u> concatDelim<Qor8u>(const std::vector<Units<Qor8u>>&, Qor8u);
template Units<Qor8u> insert<Qor8u>(const Units<Qor8u>&, const Units<Qor8u>&, size_t);
template Units<Qor8u> remove<Qor8u>(const Units<Qor8u>&, size_t, size_t);
template Units<Qor8u> replaceC<Qor8u>(const Units<Qor8u>&, Qor8u, Qor8u);
template std::vector<Units<Qor8u>> tokens<Qor8u>(const Units<Qor8u>&, Qor8u);
template SplitResult<Qor8u> split<Qor8u>(const Units<Qor8u>&, Qor8u, const std::vector<Qor32s>&, Qor32s);
template Span trim<Qor8u>(const Qor8u*, size_t, const Qor8u*, size_t, TrimEnds);
template Span trim<Qor8u>(const Units<Qor8u>&, const Units<Qor8u>&, TrimEnds);

template Units<Qor16u> concat<Qor16u>(const std::vector<Units<Qor16u>>&);
template Units<Qor16u> concatDelim<Qor16u>(const std::vector<Units<Qor16u>>&, Qor16u);
template Units<Qor16u> insert<Qor16u>(const Units<Qor16u>&, const Units<Qor16u>&, size_t);
template Units<Qor16u> remove<Qor16u>(const Units<Qor16u>&, size_t, size_t);
template Units<Qor16u> replaceC<Qor16u>(const Units<Qor16u>&, Qor16u, Qor16u);
template std::vector<Units<Qor16u>> tokens<Qor16u>(const Units<Qor16u>&, Qor16u);
template SplitResult<Qor16u> split<Qor16u>(const Units<Qor16u>&, Qor16u, const std::vector<Qor32s>&, Qor32s);
template Span trim<Qor16u>(const Qor16u*, size_t, const Qor16u*, size_t, TrimEnds);
template Span trim<Qor16u>(const Units<Qor16u>&, const Units<Qor16u>&, TrimEnds);

} // namespace qorref
