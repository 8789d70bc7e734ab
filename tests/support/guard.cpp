/* guard.cpp - GuardedRegion over mmap/mprotect or VirtualAlloc/VirtualProtect. */
#include "support/guard.h"

#include <cstdlib>
#include <cstring>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qortest {

size_t pageSize()
{
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

GuardedRegion::GuardedRegion(size_t usableBytes)
{
    const size_t page = pageSize();
    // Rounds up to whole pages, since protection applies per page: with 4096-byte pages, 5000
    // bytes become 8192, and the mapping below takes 16384.
    size_ = (usableBytes + page - 1) / page * page;
    // A request for 0 bytes still gets one writable page.
    if (size_ == 0) size_ = page;
    mappingSize_ = size_ + 2 * page;
#if defined(_WIN32)
    void* m = VirtualAlloc(nullptr, mappingSize_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (m == nullptr) { std::fprintf(stderr, "VirtualAlloc failed\n"); std::abort(); }
    DWORD old;
    if (!VirtualProtect(static_cast<Qor8u*>(m) + page, size_, PAGE_READWRITE, &old)) std::abort();
#else
    // Everything starts inaccessible and only the middle is opened below, so touching the byte
    // before base_ or the one at base_ + size_ faults.
    void* m = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) { std::perror("mmap"); std::abort(); }
    if (mprotect(static_cast<Qor8u*>(m) + page, size_, PROT_READ | PROT_WRITE) != 0) std::abort();
#endif
    mapping_ = static_cast<Qor8u*>(m);
    base_ = mapping_ + page;
    // Fresh pages read as zero; this must follow the base_ assignment, which fill() writes
    // through.
    fill(0xA5);
}

GuardedRegion::~GuardedRegion()
{
#if defined(_WIN32)
    // MEM_RELEASE requires size 0 and the address VirtualAlloc returned, hence mapping_ and not
    // base_.
    VirtualFree(mapping_, 0, MEM_RELEASE);
#else
    munmap(mapping_, mappingSize_);
#endif
}

void GuardedRegion::fill(Qor8u value) const
{
    std::memset(base_, value, size_);
}

// With n == 0 the answer is true and p is not read.
bool allBytesAre(const void* p, size_t n, Qor8u value)
{
    const Qor8u* b = static_cast<const Qor8u*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] != value) return false;
    }
    return true;
}

} // namespace qortest
