/*
 * version.cpp - qorchGetLibVersion and the library's constant version record.
 */
#include "internal.h"

namespace {

const QorLibraryVersion kVersion = {
    6, 1, 137, 742,
    {'s', '8', '\0', '\0'},
    "qorchs8-6.1.dll",
    "6.1 build 137.20",
    "Jun 10 2009",
};

} // namespace

QORCH_FUNC(const QorLibraryVersion*) qorchGetLibVersion(void)
{
    return &kVersion;
}
