/*
 * find_c_support.h - what the character-search tests share: the lengths and
 * offsets of the sweeps, source placement against a guard page, and units
 * that differ from a sought unit by one bit or one byte.
 */
#ifndef QORCH_TEST_FIND_C_SUPPORT_H
#define QORCH_TEST_FIND_C_SUPPORT_H

#include "qorch.h"
#include "support/guard.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace findctest {

using qortest::GuardedRegion;

// Every length 0..300, then lengths around block, step and page sizes
// (whole steps of 256 and 512 bytes among them).
inline std::vector<size_t> sweepLengths()
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {511u, 512u, 513u, 1000u, 1024u, 1536u, 2048u, 4095u, 4096u, 4097u, 5000u, 65537u}) lengths.push_back(n);
    return lengths;
}

// Positions to plant a hit at: all of them for short sources, the edges of
// 16- and 32-byte blocks at both ends and the middle for long ones.
inline std::vector<size_t> hitPositions(size_t n, bool every)
{
    std::vector<size_t> at;
    if (n == 0) return at;
    if (every && n <= 300) {
        for (size_t i = 0; i < n; ++i) at.push_back(i);
        return at;
    }
    for (size_t i : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{15}, size_t{16}, size_t{17}, size_t{31},
                     size_t{32}, size_t{33}, size_t{63}, size_t{64}, size_t{65}, size_t{127}, size_t{128}, n / 2,
                     n - 33, n - 32, n - 31, n - 17, n - 16, n - 15, n - 9, n - 8, n - 2, n - 1}) {
        if (i < n) at.push_back(i);
    }
    return at;
}

enum class Side { AfterLowerGuard, BeforeUpperGuard };
constexpr Side kSides[] = {Side::AfterLowerGuard, Side::BeforeUpperGuard};

// n units `offsetBytes` away from a guard page (odd offsets give 16-bit
// units at odd addresses).
template <typename T>
T* placeUnits(const GuardedRegion& r, Side side, size_t n, size_t offsetBytes)
{
    return side == Side::AfterLowerGuard ? r.startAtAs<T>(offsetBytes) : r.endAtAs<T>(n, offsetBytes);
}

// Unit access without alignment assumptions: 16-bit sources sit at odd
// addresses too.
template <typename T>
T getUnit(const T* p, size_t i)
{
    T u;
    std::memcpy(&u, reinterpret_cast<const unsigned char*>(p) + i * sizeof(T), sizeof(T));
    return u;
}
template <typename T>
void setUnit(T* p, size_t i, T u)
{
    std::memcpy(reinterpret_cast<unsigned char*>(p) + i * sizeof(T), &u, sizeof(T));
}

// Units that differ from u by one bit or one byte, never u itself.
inline std::vector<Qor8u> nearMisses(Qor8u u)
{
    return {static_cast<Qor8u>(u ^ 0x01), static_cast<Qor8u>(u ^ 0x80), static_cast<Qor8u>(u ^ 0x10),
            static_cast<Qor8u>(u ^ 0x08), static_cast<Qor8u>(u ^ 0x40)};
}
inline std::vector<Qor16u> nearMisses(Qor16u u)
{
    std::vector<Qor16u> v = {static_cast<Qor16u>(u ^ 0x0001), static_cast<Qor16u>(u ^ 0x0100),
                             static_cast<Qor16u>(u ^ 0x8000), static_cast<Qor16u>(u ^ 0x0080)};
    const Qor16u swapped = static_cast<Qor16u>((u >> 8) | (u << 8));
    if (swapped != u) v.push_back(swapped);
    return v;
}

} // namespace findctest

#endif
