/*
 * alloc.cpp - ownMalloc_8u and ownFree: every block the library allocates
 * for a caller comes from the core library through these two.
 */
#include "internal.h"
#include "core/qorcore/qorcore.h"

Qor8u* ownMalloc_8u(Qor32s len)
{
    if (len < 1) {
        return nullptr;
    }
    return static_cast<Qor8u*>(qorMalloc(len));
}

void ownFree(void* p)
{
    qorFree(p);
}
