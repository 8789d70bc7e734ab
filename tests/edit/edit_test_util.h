/*
 * edit_test_util.h - what the editing tests share: the entry points of both
 * unit widths under one name, strings written as text, and destinations
 * with canaries on both sides.
 */
#ifndef QORCH_EDIT_TEST_UTIL_H
#define QORCH_EDIT_TEST_UTIL_H

#include "qorch.h"
#include "edit/edit_kernels.h"
#include "reference/edit_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace edittest {

using qorref::Units;

// Text to units. 16-bit units carry a high byte, so that a kernel that
// looks at only one byte of a unit shows up.
template <typename T>
T unitOf(char c)
{
    if constexpr (sizeof(T) == 1) return static_cast<T>(c);
    else return static_cast<T>(0x4E00 + static_cast<unsigned char>(c));
}

template <typename T>
Units<T> u(const std::string& s)
{
    Units<T> out;
    out.reserve(s.size() + 1);  // data() is never null, also for ""
    for (char c : s) out.push_back(unitOf<T>(c));
    return out;
}

// Units stored at or read from any address (16-bit strings at odd
// addresses are part of the contract).
template <typename T>
void putUnits(void* p, const Units<T>& v)
{
    if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(T));
}
template <typename T>
Units<T> getUnits(const void* p, size_t n)
{
    Units<T> v(n);
    if (n) std::memcpy(v.data(), p, n * sizeof(T));
    return v;
}

// Random units: from the whole range, or from a small alphabet of units
// (so that runs and repeats occur).
template <typename T, typename Rng>
Units<T> randomUnits(Rng& rng, size_t n, const Units<T>& alphabet = {})
{
    Units<T> v;
    v.reserve(n + 1);  // data() is never null, also for n = 0
    v.resize(n);
    for (auto& x : v) {
        x = alphabet.empty() ? static_cast<T>(rng()) : alphabet[rng() % alphabet.size()];
    }
    return v;
}

// A destination of `capacity` units with `pad` canary units before and
// after it. Every unit starts as the canary value.
template <typename T>
class Canvas {
public:
    static constexpr T kCanary = static_cast<T>(sizeof(T) == 1 ? 0xEE : 0xEEEE);

    explicit Canvas(size_t capacity, size_t pad = 16) : cap_(capacity), pad_(pad), buf_(capacity + 2 * pad, kCanary) {}
    T* data() { return buf_.data() + pad_; }
    size_t capacity() const { return cap_; }
    // The first n units of the destination.
    Units<T> head(size_t n) const { return Units<T>(buf_.begin() + pad_, buf_.begin() + pad_ + n); }
    // True when every unit except the first n of the destination still holds the canary.
    bool untouchedExceptHead(size_t n) const
    {
        for (size_t i = 0; i < buf_.size(); ++i) {
            if (i >= pad_ && i < pad_ + n) continue;
            if (buf_[i] != kCanary) return false;
        }
        return true;
    }
    bool untouched() const { return untouchedExceptHead(0); }

private:
    size_t cap_;
    size_t pad_;
    Units<T> buf_;
};

using Widths = ::testing::Types<Qor8u, Qor16u>;

// The entry points of one width.
template <typename T>
struct Api;

template <>
struct Api<Qor8u> {
    static constexpr auto concat = qorsConcat_8u;
    static constexpr auto concatList = qorsConcat_8u_D2L;
    static constexpr auto concatDelimList = qorsConcatC_8u_D2L;
    static constexpr auto insert = qorsInsert_8u;
    static constexpr auto insertInPlace = qorsInsert_8u_I;
    static constexpr auto remove = qorsRemove_8u;
    static constexpr auto removeInPlace = qorsRemove_8u_I;
    static constexpr auto replaceC = qorsReplaceC_8u;
    static constexpr auto replaceKernel = ownReplaceC_8u_sse2;
    static constexpr auto replaceScalar = ownReplaceC_8u_scalar;
    static constexpr auto split = qorsSplitC_8u_D2L;
    static constexpr auto trimC = qorsTrimC_8u;
    static constexpr auto trimCInPlace = qorsTrimC_8u_I;
    static constexpr auto trimCAny = qorsTrimCAny_8u;
    static constexpr auto trimStartCAny = qorsTrimStartCAny_8u;
    static constexpr auto trimEndCAny = qorsTrimEndCAny_8u;
    static constexpr auto skipC = ownSkipC_8u_sse2;
    static constexpr auto skipCScalar = ownSkipC_8u_scalar;
    static constexpr auto skipRevC = ownSkipRevC_8u_sse2;
    static constexpr auto skipRevCScalar = ownSkipRevC_8u_scalar;
    static constexpr auto spanCAny = ownTrimCAny_8u_sse2;
    static constexpr auto spanCAnyScalar = ownTrimCAny_8u_scalar;
};

template <>
struct Api<Qor16u> {
    static constexpr auto concat = qorsConcat_16u;
    static constexpr auto concatList = qorsConcat_16u_D2L;
    static constexpr auto concatDelimList = qorsConcatC_16u_D2L;
    static constexpr auto insert = qorsInsert_16u;
    static constexpr auto insertInPlace = qorsInsert_16u_I;
    static constexpr auto remove = qorsRemove_16u;
    static constexpr auto removeInPlace = qorsRemove_16u_I;
    static constexpr auto replaceC = qorsReplaceC_16u;
    static constexpr auto replaceKernel = ownReplaceC_16u_sse2;
    static constexpr auto replaceScalar = ownReplaceC_16u_scalar;
    static constexpr auto split = qorsSplitC_16u_D2L;
    static constexpr auto trimC = qorsTrimC_16u;
    static constexpr auto trimCInPlace = qorsTrimC_16u_I;
    static constexpr auto trimCAny = qorsTrimCAny_16u;
    static constexpr auto trimStartCAny = qorsTrimStartCAny_16u;
    static constexpr auto trimEndCAny = qorsTrimEndCAny_16u;
    static constexpr auto skipC = ownSkipC_16u_sse2;
    static constexpr auto skipCScalar = ownSkipC_16u_scalar;
    static constexpr auto skipRevC = ownSkipRevC_16u_sse2;
    static constexpr auto skipRevCScalar = ownSkipRevC_16u_scalar;
    static constexpr auto spanCAny = ownTrimCAny_16u_sse2;
    static constexpr auto spanCAnyScalar = ownTrimCAny_16u_scalar;
};

} // namespace edittest

#endif
