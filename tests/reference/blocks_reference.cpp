/* blocks_reference.cpp - see blocks_reference.h. */
#include "reference/blocks_reference.h"

namespace qorref {

// Applies a block move or zero fill to a byte window one byte at a time; the move saves its source
// first, so overlap cannot corrupt it.
void moveInWindow(std::vector<Qor8u>& window, size_t srcAt, size_t dstAt, size_t n)
{
    const std::vector<Qor8u> former(window.begin() + srcAt, window.begin() + srcAt + n);
    for (size_t i = 0; i < n; ++i) window[dstAt + i] = former[i];
}

void zeroInWindow(std::vector<Qor8u>& window, size_t at, size_t n)
{
    for (size_t i = 0; i < n; ++i) window[at + i] = 0;
}

} // namespace qorref
