// Compiled as a file of the search layer: the include below reaches up to
// text/ and must not compile (tests/core/CMakeLists.txt checks the error).
#include "core/simd.h"
#include "text/utf.h"

int qorchUpwardIncludeProbe() { return 0; }
