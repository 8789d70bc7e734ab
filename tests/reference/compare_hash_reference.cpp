/* compare_hash_reference.cpp - see compare_hash_reference.h. */
#include "reference/compare_hash_reference.h"

namespace qorref {

namespace {

// Provides plain scalar models of comparison and hashing for 8-bit and 16-bit units. The exported
// functions are thin wrappers over one template per algorithm; comparisons differ only in the fold
// applied to each unit, and equality is a comparison that yields 0. A length of zero compares
// equal and leaves a hash at its start value.
Qor32s latin(Qor32s u) { return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u; }

template <typename T, typename F>
Qor32s compareBy(const T* a, const T* b, Qor32s len, F fold)
{
    for (Qor32s i = 0; i < len; ++i) {
        const Qor32s x = fold(static_cast<Qor32s>(a[i]));
        const Qor32s y = fold(static_cast<Qor32s>(b[i]));
        if (x != y) return x - y;
    }
    return 0;
}

template <typename T>
Qor32u hashXor(const T* s, Qor32s len)
{
    Qor32u h = 0;
    for (Qor32s i = 0; i < len; ++i) {
        const Qor32s shift = len - 1 - i;
        // Shifting a 32-bit value by 32 or more is undefined, so only the last 32 units count. For
        // "ab" the result is (0x61 << 1) ^ 0x62 = 0xA0.
        if (shift < 32) h ^= static_cast<Qor32u>(s[i]) << shift;
    }
    return h;
}

template <typename T>
Qor32u mscs(const T* s, Qor32s len)
{
    Qor32u h = 5381;
    for (Qor32s i = 0; i < len; ++i) {
        // A zero unit ends the string early, even within len. For "a" the hash is (5381 * 33) ^ 97
        // = 177604.
        if (s[i] == 0) break;
        h = (h * 33u) ^ s[i];
    }
    return h;
}

template <typename T>
Qor32u sj2(const T* s, Qor32s len)
{
    Qor32u h = 0;
    // Zero units are hashed like any other, and overflow wraps modulo 2^32. "ab" gives 97 * 31 +
    // 98 = 3105.
    for (Qor32s i = 0; i < len; ++i) h = h * 31u + s[i];
    return h;
}

} // namespace

Qor32s compare8(const Qor8u* a, const Qor8u* b, Qor32s len) { return compareBy(a, b, len, [](Qor32s u) { return u; }); }
Qor32s compare16(const Qor16u* a, const Qor16u* b, Qor32s len) { return compareBy(a, b, len, [](Qor32s u) { return u; }); }
Qor32s compareLatin8(const Qor8u* a, const Qor8u* b, Qor32s len) { return compareBy(a, b, len, latin); }
Qor32s compareLatin16(const Qor16u* a, const Qor16u* b, Qor32s len) { return compareBy(a, b, len, latin); }
Qor32s equal8(const Qor8u* a, const Qor8u* b, Qor32s len) { return compare8(a, b, len) == 0 ? 1 : 0; }
Qor32s equal16(const Qor16u* a, const Qor16u* b, Qor32s len) { return compare16(a, b, len) == 0 ? 1 : 0; }

Qor32u hash8(const Qor8u* s, Qor32s len) { return hashXor(s, len); }
Qor32u hash16(const Qor16u* s, Qor32s len) { return hashXor(s, len); }
Qor32u hashMSCS8(const Qor8u* s, Qor32s len) { return mscs(s, len); }
Qor32u hashMSCS16(const Qor16u* s, Qor32s len) { return mscs(s, len); }
Qor32u hashSJ2_8(const Qor8u* s, Qor32s len) { return sj2(s, len); }
Qor32u hashSJ2_16(const Qor16u* s, Qor32s len) { return sj2(s, len); }

} // namespace qorref
