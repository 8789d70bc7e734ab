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

namespace qortest {

// The widest vector of any build, in bytes.
constexpr size_t kWidestBlock = 32;
// Start offsets a sweep takes: 0 .. kAlignments - 1.
constexpr size_t kAlignments = kWidestBlock;

} // namespace qortest

#endif
