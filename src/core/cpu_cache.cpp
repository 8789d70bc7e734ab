/*
 * cpu_cache.cpp - the processor cache-size query of the large-block copy and
 * zero kernels: ownCacheSize and its decoding step ownCacheSizeFromLeaf2.
 *
 * Only the leaf-2 descriptor bytes of the one vendor that defines them are
 * understood; any other processor has no size, and the kernels then keep to
 * cached stores. The answer of the first query is kept in one word, written
 * with the same value by whichever thread gets there.
 */
#include "core/blocks.h"

#include <atomic>
#include <cpuid.h>
#include <cstring>

namespace {

/* (descriptor byte, size code) in order of decreasing size, ended by a zero
 * byte. A size code k stands for (k >> 4) << ((k & 15) + 18) bytes. */
const Qor8u kCacheDescriptors[][2] = {
    {0xEC, 0x35},                                                   // 24 MiB
    {0xEB, 0x93},                                                   // 18 MiB
    {0x4D, 0x16},                                                   // 16 MiB
    {0xEA, 0x34}, {0x4C, 0x34},                                     // 12 MiB
    {0xE4, 0x15}, {0xDE, 0x15}, {0x4B, 0x15}, {0x47, 0x15},         //  8 MiB
    {0x4E, 0x33}, {0x4A, 0x33},                                     //  6 MiB
    {0xE3, 0x14}, {0xDD, 0x14}, {0xD8, 0x14}, {0x49, 0x14},
    {0x29, 0x14}, {0x46, 0x14},                                     //  4 MiB
    {0x48, 0x32},                                                   //  3 MiB
    {0xE2, 0x13}, {0xDC, 0x13}, {0xD7, 0x13}, {0xD2, 0x13},
    {0x25, 0x13}, {0x7D, 0x13}, {0x85, 0x13}, {0x45, 0x13},         //  2 MiB
    {0xD6, 0x12}, {0xD1, 0x12}, {0x23, 0x12}, {0x87, 0x12},
    {0x7C, 0x12}, {0x78, 0x12}, {0x84, 0x12}, {0x44, 0x12},         //  1 MiB
    {0xD0, 0x11}, {0x22, 0x11}, {0x7B, 0x11}, {0x80, 0x11},
    {0x86, 0x11}, {0x3E, 0x11}, {0x7F, 0x11}, {0x83, 0x11},
    {0x43, 0x11},                                                   // 512 KiB
    {0x00, 0x00},
};
static_assert(sizeof(kCacheDescriptors) / sizeof(kCacheDescriptors[0]) == 44,
              "43 descriptor pairs and the terminator");

size_t sizeFromCode(Qor8u code)
{
    return static_cast<size_t>(code >> 4) << ((code & 15) + 18);
}

} // namespace

size_t ownCacheSizeFromLeaf2(const Qor32u regs[4])
{
    // The low byte of eax is the number of leaf-2 reads needed; only one
    // read is understood.
    if ((regs[0] & 0xFF) != 1) return 0;
    Qor8u present[16];
    int count = 0;
    for (int r = 0; r < 4; ++r) {
        if (regs[r] & 0x80000000u) continue;  // register holds no descriptors
        for (int b = (r == 0) ? 1 : 0; b < 4; ++b) {
            present[count++] = static_cast<Qor8u>(regs[r] >> (8 * b));
        }
    }
    for (int i = 0; kCacheDescriptors[i][0] != 0; ++i) {
        for (int j = 0; j < count; ++j) {
            if (present[j] == kCacheDescriptors[i][0]) return sizeFromCode(kCacheDescriptors[i][1]);
        }
    }
    return 0;
}

size_t ownCacheSizeQuery()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid fails where the identification instruction is missing.
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return 0;
    const unsigned int maxLeaf = eax;
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    if (std::memcmp(vendor, "GenuineIntel", 12) != 0 || maxLeaf < 2) return 0;
    __cpuid(2, eax, ebx, ecx, edx);
    const Qor32u regs[4] = {eax, ebx, ecx, edx};
    return ownCacheSizeFromLeaf2(regs);
}

namespace {
constexpr size_t kNotAsked = ~static_cast<size_t>(0);
std::atomic<size_t> gCacheSize{kNotAsked};
} // namespace

size_t ownCacheSize()
{
    size_t size = gCacheSize.load(std::memory_order_relaxed);
    if (size == kNotAsked) {
        size = ownCacheSizeQuery();
        gCacheSize.store(size, std::memory_order_relaxed);
    }
    return size;
}
