/*
 * blocks_reference.h - test-only models of the block copy, move and zero
 * kernels: the expected bytes of a memory window after the operation,
 * computed on a copy of the window through a separate temporary.
 */
#ifndef QORCH_TEST_BLOCKS_REFERENCE_H
#define QORCH_TEST_BLOCKS_REFERENCE_H

#include "qorch.h"

#include <cstddef>
#include <vector>

namespace qorref {

// window[dstAt .. dstAt+n) takes the former bytes window[srcAt .. srcAt+n);
// the two ranges may overlap.
void moveInWindow(std::vector<Qor8u>& window, size_t srcAt, size_t dstAt, size_t n);
// window[at .. at+n) becomes zero.
void zeroInWindow(std::vector<Qor8u>& window, size_t at, size_t n);

} // namespace qorref

#endif
