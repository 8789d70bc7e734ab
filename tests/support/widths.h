/*
 * widths.h - the vector widths the differential sweeps must cover. The
 * library is built for 16-byte vectors (the default) or 32-byte ones (the
 * AVX2 build); a sweep places its buffers at every start offset within the
 * widest block, so that every way a block can meet an odd address or the
 * end of a buffer is taken in either build.
 */
#ifndef QORCH_TEST_WIDTHS_H
#define QORCH_TEST_WIDTHS_H

#include <cstddef>
#include <type_traits>

namespace qortest {

// The widest vector of any build, in bytes.
constexpr size_t kWidestBlock = 32;
// Start offsets a sweep takes: 0 .. kAlignments - 1.
constexpr size_t kAlignments = kWidestBlock;

// Calls f(std::integral_constant<int, W>{}) for each vector width W the
// build has: 16, and 32 in the AVX2 build.
template <class F>
void forEachBuildWidth(F&& f)
{
    f(std::integral_constant<int, 16>{});
#if defined(QORCH_ISA_AVX2)
    f(std::integral_constant<int, 32>{});
#endif
}

} // namespace qortest

#endif
