/*
 * qorcore.h - the core library that qorch imports: memory blocks and the
 * thread count of a parallel region. Internal to the project: users of
 * qorch never call it directly.
 */
#ifndef QORCORE_H
#define QORCORE_H

#include "qorch.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QORCORE_BUILDING)
#  if defined(_WIN32)
#    define QORCORE_API /* exported through the module-definition file */
#  else
#    define QORCORE_API __attribute__((visibility("default")))
#  endif
#elif defined(_WIN32)
#  define QORCORE_API __declspec(dllimport)
#else
#  define QORCORE_API
#endif

/* A block of at least len bytes (len >= 1), or null on failure. */
QORCORE_API void* QOR_STDCALL qorMalloc(Qor32s len);
/* Releases a block from qorMalloc; null releases nothing. */
QORCORE_API void QOR_STDCALL qorFree(void* p);
/* The number of threads (at least 1) that one parallel region may use: the
 * count OpenMP would use by default. */
QORCORE_API Qor32s QOR_STDCALL ownGetNumThreads(void);

#ifdef __cplusplus
}
#endif

#endif /* QORCORE_H */
