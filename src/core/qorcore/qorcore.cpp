/*
 * qorcore.cpp - the core library: qorMalloc, qorFree and ownGetNumThreads.
 * Built as its own shared library; qorch imports these three functions.
 */
#include "qorcore.h"

#include <cstdlib>
#include <thread>

#if defined(QORCORE_HAVE_OPENMP)
#include <omp.h>
#endif

extern "C" void* QOR_STDCALL qorMalloc(Qor32s len)
{
    if (len < 1) {
        return nullptr;
    }
    return std::malloc(static_cast<size_t>(len));
}

extern "C" void QOR_STDCALL qorFree(void* p)
{
    std::free(p);
}

extern "C" Qor32s QOR_STDCALL ownGetNumThreads(void)
{
#if defined(QORCORE_HAVE_OPENMP)
    int n = omp_get_max_threads();
#else
    int n = static_cast<int>(std::thread::hardware_concurrency());
#endif
    return n < 1 ? 1 : static_cast<Qor32s>(n);
}
