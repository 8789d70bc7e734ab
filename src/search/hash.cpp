/*
 * hash.cpp - the three 32-bit string hashes for 8-bit and 16-bit units:
 * qorsHash_8u32u, qorsHash_16u32u (h = (h << 1) ^ u from 0),
 * qorsHashMSCS_8u32u, qorsHashMSCS_16u32u (h = h * 33 ^ u from 5381,
 * ending before the first zero unit), qorsHashSJ2_8u32u, qorsHashSJ2_16u32u
 * (h = h * 31 + u from 0). Units are unsigned; arithmetic wraps modulo 2^32.
 * "abc" hashes to 291, 193409669 and 96354; the empty string to 0, 5381, 0.
 *
 * Hash is the XOR of unit i shifted left by n - 1 - i, so only the last 32
 * units count. The 8-bit kernel reads at most the last 32 bytes, as 8-byte
 * words folded in one pass of shifts and XORs (shorter strings in pieces of
 * 16, 8, 4, 2 and 1 bytes after the bits of the length); the 16-bit kernel
 * shifts each of the last 32 units into place, in four independent chains. SJ2 takes four units per step
 * (h * 31^4 + u0 * 31^3 + u1 * 31^2 + u2 * 31 + u3), which shortens the
 * dependency chain; MSCS, whose XOR does not distribute, is a plain loop.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "search/hash.h"

#include <cstdint>
#include <cstring>

namespace {

/* XOR over the k bytes of w (first byte in the low bits) of byte j shifted
 * left by k - 1 - j: the Hash of k consecutive bytes. */
inline Qor32u fold8Bytes(uint64_t w)
{
    // pairs: (b0 << 1) ^ b1 in each 16-bit lane
    uint64_t t = ((w & 0x00FF00FF00FF00FFull) << 1) ^ ((w >> 8) & 0x00FF00FF00FF00FFull);
    // quads: (pair0 << 2) ^ pair1 in each 32-bit lane
    t = ((t & 0x0000FFFF0000FFFFull) << 2) ^ ((t >> 16) & 0x0000FFFF0000FFFFull);
    // eight: (quad0 << 4) ^ quad1
    return static_cast<Qor32u>(((t & 0xFFFFFFFFull) << 4) ^ (t >> 32));
}

inline Qor32u fold4Bytes(Qor32u w)
{
    Qor32u t = ((w & 0x00FF00FFu) << 1) ^ ((w >> 8) & 0x00FF00FFu);
    return ((t & 0xFFFFu) << 2) ^ (t >> 16);
}

inline uint64_t load64(const Qor8u* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline Qor32u load32(const Qor8u* p) { Qor32u v; std::memcpy(&v, p, 4); return v; }
inline Qor32u load16(const Qor8u* p) { Qor16u v; std::memcpy(&v, p, 2); return v; }

template <typename T>
Qor32u hashScalar(const T* src, Qor32s len)
{
    Qor32u h = 0;
    for (Qor32s i = 0; i < len; ++i) h = (h << 1) ^ ownLoadUnit(src + i);
    return h;
}

template <typename T>
Qor32u sj2Scalar(const T* src, Qor32s len)
{
    Qor32u h = 0;
    for (Qor32s i = 0; i < len; ++i) h = (h << 5) - h + ownLoadUnit(src + i);
    return h;
}

template <typename T>
Qor32u mscsScalar(const T* src, Qor32s len)
{
    Qor32u h = 5381;
    for (Qor32s i = 0; i < len; ++i) {
        const Qor32u u = ownLoadUnit(src + i);
        if (u == 0) break;
        h = ((h << 5) + h) ^ u;
    }
    return h;
}

template <typename T>
Qor32u sj2Kernel(const T* src, Qor32s len)
{
    const Qor32u p1 = 31, p2 = 31 * 31, p3 = 31 * 31 * 31, p4 = 31u * 31 * 31 * 31;
    Qor32u h = 0;
    Qor32s i = 0;
    for (; i + 4 <= len; i += 4) {
        h = h * p4 + (ownLoadUnit(src + i) * p3 + ownLoadUnit(src + i + 1) * p2) +
            (ownLoadUnit(src + i + 2) * p1 + ownLoadUnit(src + i + 3));
    }
    for (; i < len; ++i) h = h * p1 + ownLoadUnit(src + i);
    return h;
}

} // namespace

Qor32u ownHash_8u32u(const Qor8u* src, Qor32s len)
{
    if (len >= 32) {
        const Qor8u* p = src + len - 32;
        return (fold8Bytes(load64(p)) << 24) ^ (fold8Bytes(load64(p + 8)) << 16) ^
               (fold8Bytes(load64(p + 16)) << 8) ^ fold8Bytes(load64(p + 24));
    }
    Qor32u h = 0;
    const Qor8u* p = src;
    if (len & 16) {
        h = (fold8Bytes(load64(p)) << 8) ^ fold8Bytes(load64(p + 8));
        p += 16;
    }
    if (len & 8) {
        h = (h << 8) ^ fold8Bytes(load64(p));
        p += 8;
    }
    if (len & 4) {
        h = (h << 4) ^ fold4Bytes(load32(p));
        p += 4;
    }
    if (len & 2) {
        const Qor32u w = load16(p);
        h = (h << 2) ^ ((w & 0xFFu) << 1) ^ (w >> 8);
        p += 2;
    }
    if (len & 1) h = (h << 1) ^ *p;
    return h;
}

Qor32u ownHash_16u32u(const Qor16u* src, Qor32s len)
{
    // Units more than 31 places before the end are shifted out entirely;
    // the others enter as unit << (places before the end), in four
    // independent chains instead of one.
    const Qor32s start = len > 32 ? len - 32 : 0;
    const Qor16u* p = src + start;
    const Qor32s m = len - start;
    Qor32u h0 = 0, h1 = 0, h2 = 0, h3 = 0;
    Qor32s i = 0;
    for (; i + 4 <= m; i += 4) {
        const Qor32s s = m - 1 - i;
        h0 ^= ownLoadUnit(p + i) << s;
        h1 ^= ownLoadUnit(p + i + 1) << (s - 1);
        h2 ^= ownLoadUnit(p + i + 2) << (s - 2);
        h3 ^= ownLoadUnit(p + i + 3) << (s - 3);
    }
    for (; i < m; ++i) h0 ^= ownLoadUnit(p + i) << (m - 1 - i);
    return (h0 ^ h1) ^ (h2 ^ h3);
}

Qor32u ownHashSJ2_8u32u(const Qor8u* src, Qor32s len) { return sj2Kernel(src, len); }
Qor32u ownHashSJ2_16u32u(const Qor16u* src, Qor32s len) { return sj2Kernel(src, len); }
Qor32u ownHashMSCS_8u32u(const Qor8u* src, Qor32s len) { return mscsScalar(src, len); }
Qor32u ownHashMSCS_16u32u(const Qor16u* src, Qor32s len) { return mscsScalar(src, len); }

Qor32u ownHash_8u32u_scalar(const Qor8u* src, Qor32s len) { return hashScalar(src, len); }
Qor32u ownHash_16u32u_scalar(const Qor16u* src, Qor32s len) { return hashScalar(src, len); }
Qor32u ownHashSJ2_8u32u_scalar(const Qor8u* src, Qor32s len) { return sj2Scalar(src, len); }
Qor32u ownHashSJ2_16u32u_scalar(const Qor16u* src, Qor32s len) { return sj2Scalar(src, len); }
Qor32u ownHashMSCS_8u32u_scalar(const Qor8u* src, Qor32s len) { return mscsScalar(src, len); }
Qor32u ownHashMSCS_16u32u_scalar(const Qor16u* src, Qor32s len) { return mscsScalar(src, len); }

namespace {

template <typename T, Qor32u (*Kernel)(const T*, Qor32s)>
QorStatus hashChecked(const T* src, Qor32s len, Qor32u* pHash)
{
    if (src == nullptr || pHash == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    *pHash = Kernel(src, len);
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsHash_8u32u(const Qor8u* src, Qor32s len, Qor32u* pHash)
{
    return hashChecked<Qor8u, ownHash_8u32u>(src, len, pHash);
}

QORCH_FUNC(QorStatus) qorsHash_16u32u(const Qor16u* src, Qor32s len, Qor32u* pHash)
{
    return hashChecked<Qor16u, ownHash_16u32u>(src, len, pHash);
}

QORCH_FUNC(QorStatus) qorsHashSJ2_8u32u(const Qor8u* src, Qor32s len, Qor32u* pHash)
{
    return hashChecked<Qor8u, ownHashSJ2_8u32u>(src, len, pHash);
}

QORCH_FUNC(QorStatus) qorsHashSJ2_16u32u(const Qor16u* src, Qor32s len, Qor32u* pHash)
{
    return hashChecked<Qor16u, ownHashSJ2_16u32u>(src, len, pHash);
}

QORCH_FUNC(QorStatus) qorsHashMSCS_8u32u(const Qor8u* src, Qor32s len, Qor32u* pHash)
{
    return hashChecked<Qor8u, ownHashMSCS_8u32u>(src, len, pHash);
}

QORCH_FUNC(QorStatus) qorsHashMSCS_16u32u(const Qor16u* src, Qor32s len, Qor32u* pHash)
{
    return hashChecked<Qor16u, ownHashMSCS_16u32u>(src, len, pHash);
}
