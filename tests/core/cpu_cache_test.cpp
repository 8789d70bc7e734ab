// Tests cpu_cache.cpp: decoding the leaf-2 cache descriptors, and the query
// on processors whose vendor has no such descriptors.
#include "core/blocks.h"

#include <gtest/gtest.h>

#include <cpuid.h>
#include <cstring>

namespace {

struct Descriptor {
    Qor8u byte;
    size_t size;
};

constexpr size_t KiB = 1024, MiB = 1024 * 1024;

// Every descriptor byte that names a cache size, with that size.
const Descriptor kDescriptors[] = {
    {0xEC, 24 * MiB}, {0xEB, 18 * MiB}, {0x4D, 16 * MiB}, {0xEA, 12 * MiB}, {0x4C, 12 * MiB},
    {0xE4, 8 * MiB}, {0xDE, 8 * MiB}, {0x4B, 8 * MiB}, {0x47, 8 * MiB}, {0x4E, 6 * MiB},
    {0x4A, 6 * MiB}, {0xE3, 4 * MiB}, {0xDD, 4 * MiB}, {0xD8, 4 * MiB}, {0x49, 4 * MiB},
    {0x29, 4 * MiB}, {0x46, 4 * MiB}, {0x48, 3 * MiB}, {0xE2, 2 * MiB}, {0xDC, 2 * MiB},
    {0xD7, 2 * MiB}, {0xD2, 2 * MiB}, {0x25, 2 * MiB}, {0x7D, 2 * MiB}, {0x85, 2 * MiB},
    {0x45, 2 * MiB}, {0xD6, 1 * MiB}, {0xD1, 1 * MiB}, {0x23, 1 * MiB}, {0x87, 1 * MiB},
    {0x7C, 1 * MiB}, {0x78, 1 * MiB}, {0x84, 1 * MiB}, {0x44, 1 * MiB}, {0xD0, 512 * KiB},
    {0x22, 512 * KiB}, {0x7B, 512 * KiB}, {0x80, 512 * KiB}, {0x86, 512 * KiB}, {0x3E, 512 * KiB},
    {0x7F, 512 * KiB}, {0x83, 512 * KiB}, {0x43, 512 * KiB},
};
static_assert(sizeof(kDescriptors) / sizeof(kDescriptors[0]) == 43);

// Leaf-2 registers with one descriptor byte at byte position `at` (1..15:
// eax byte 1 to edx byte 3), the count byte 1 in eax.
void withDescriptorAt(Qor32u regs[4], Qor8u byte, int at)
{
    regs[0] = 1;
    regs[1] = regs[2] = regs[3] = 0;
    regs[at / 4] |= static_cast<Qor32u>(byte) << (8 * (at % 4));
}

} // namespace

TEST(CacheDescriptors, EveryKnownByteAtEveryPosition_GivesItsSize)
{
    for (const Descriptor& d : kDescriptors) {
        for (int at = 1; at < 16; ++at) {
            Qor32u regs[4];
            withDescriptorAt(regs, d.byte, at);
            // A byte of 80 or more in a register's top byte sets its bit 31,
            // which marks the whole register as holding no descriptors.
            const bool marksRegisterInvalid = at % 4 == 3 && (d.byte & 0x80) != 0;
            EXPECT_EQ(ownCacheSizeFromLeaf2(regs), marksRegisterInvalid ? 0 : d.size)
                << std::hex << int(d.byte) << " at " << at;
        }
    }
}

TEST(CacheDescriptors, SeveralBytes_TheLargestSizeWins)
{
    // 512 KiB (43), 2 MiB (45), 8 MiB (47), and descriptors of no size (30, 2C).
    const Qor32u regs[4] = {0x43300001u, 0x002C4700u, 0x00000045u, 0x00000000u};
    EXPECT_EQ(ownCacheSizeFromLeaf2(regs), 8 * MiB);
}

TEST(CacheDescriptors, RegisterWithBit31_IsIgnored)
{
    Qor32u regs[4] = {0x00000001u, 0x800000ECu, 0x00000043u, 0u};
    EXPECT_EQ(ownCacheSizeFromLeaf2(regs), 512 * KiB);
    regs[2] |= 0x80000000u;
    EXPECT_EQ(ownCacheSizeFromLeaf2(regs), 0u);
    // eax with bit 31 set: its descriptor bytes are ignored, its count still counts.
    const Qor32u eaxIgnored[4] = {0x80EC0001u, 0u, 0u, 0x00000044u};
    EXPECT_EQ(ownCacheSizeFromLeaf2(eaxIgnored), 1 * MiB);
}

TEST(CacheDescriptors, CountByteOtherThanOne_GivesNoSize)
{
    for (Qor32u count : {0u, 2u, 0xFFu}) {
        const Qor32u regs[4] = {0x00EC0000u | count, 0x0000004Du, 0u, 0u};
        EXPECT_EQ(ownCacheSizeFromLeaf2(regs), 0u) << count;
    }
}

TEST(CacheDescriptors, NoKnownByte_GivesNoSize)
{
    const Qor32u none[4] = {0x00000001u, 0u, 0u, 0u};
    EXPECT_EQ(ownCacheSizeFromLeaf2(none), 0u);
    const Qor32u unknown[4] = {0x30F0FF01u, 0x2C0B5B03u, 0x01020304u, 0xB0B1B2B3u};
    EXPECT_EQ(ownCacheSizeFromLeaf2(unknown), 0u);
}

TEST(CacheSizeQuery, OtherVendors_HaveNoSize)
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    ASSERT_TRUE(__get_cpuid(0, &eax, &ebx, &ecx, &edx));
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    if (std::memcmp(vendor, "GenuineIntel", 12) == 0) {
        GTEST_SKIP() << "this processor's vendor defines leaf-2 descriptors";
    }
    EXPECT_EQ(ownCacheSizeQuery(), 0u);
    EXPECT_EQ(ownCacheSize(), 0u);
}

TEST(CacheSizeQuery, KeptAnswer_IsTheQueryAnswer)
{
    const size_t asked = ownCacheSizeQuery();
    EXPECT_EQ(ownCacheSize(), asked);
    EXPECT_EQ(ownCacheSize(), asked);  // the kept answer, on a later call
}
