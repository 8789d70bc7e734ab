/*
 * fuzz/find.cpp - substring search, vector kernels against their scalar
 * twins: qorsFind_8u, qorsFindRev_8u, qorsFind_16u, qorsFindRev_16u,
 * qorsFind_Z_8u and qorsFind_Z_16u (and the short- and long-source 8-bit
 * kernels on their own).
 *
 * Input: byte 0 chooses the 16-bit placement (bit 0: odd address), byte 1
 * and 2 give the pattern length (taken modulo the rest), the rest is the
 * pattern followed by the source. Each string is copied into a heap block
 * of exactly its size, so that AddressSanitizer reports any read outside.
 * Inputs over 16 KiB are rejected.
 */
#include "qorch.h"
#include "search/find.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

// An exact-size copy; `shift` extra leading bytes move the data to an odd
// address without leaving room after it.
struct Block {
    explicit Block(const uint8_t* data, size_t bytes, size_t shift = 0)
        : mem(new Qor8u[bytes + shift + (bytes + shift == 0 ? 1 : 0)])
    {
        if (bytes) std::memcpy(mem.get() + shift, data, bytes);
        at = mem.get() + shift;
    }
    std::unique_ptr<Qor8u[]> mem;
    Qor8u* at;
};

void run8(const uint8_t* pat, size_t m, const uint8_t* src, size_t n)
{
    Block s(src, n), p(pat, m);
    const Qor32s sn = static_cast<Qor32s>(n), pm = static_cast<Qor32s>(m);
    const Qor32s first = ownFind_8u_scalar(s.at, sn, p.at, pm);
    const Qor32s last = ownFindRev_8u_scalar(s.at, sn, p.at, pm);
    Qor32s pos = -7;
    check(qorsFind_8u(s.at, sn, p.at, pm, &pos) == qorStsOk && pos == first);
    check(ownFindShort_8u_sse2(s.at, sn, p.at, pm) == first);
    check(ownFindLong_8u_sse2(s.at, sn, p.at, pm) == first);
    check(qorsFindRev_8u(s.at, sn, p.at, pm, &pos) == qorStsOk && pos == last);
    check(first <= last && (first < 0) == (last < 0));

    // Zero-terminated: the strings end at their first zero byte.
    const size_t zn = strnlen(reinterpret_cast<const char*>(src), n), zm = strnlen(reinterpret_cast<const char*>(pat), m);
    std::unique_ptr<Qor8u[]> zs(new Qor8u[zn + 1]), zp(new Qor8u[zm + 1]);
    std::memcpy(zs.get(), src, zn);
    std::memcpy(zp.get(), pat, zm);
    zs[zn] = 0;
    zp[zm] = 0;
    check(qorsFind_Z_8u(zs.get(), zp.get(), &pos) == qorStsOk);
    check(pos == ownFind_8u_scalar(zs.get(), static_cast<Qor32s>(zn), zp.get(), static_cast<Qor32s>(zm)));
}

void run16(const uint8_t* pat, size_t m, const uint8_t* src, size_t n, size_t shift)
{
    Block s(src, n * 2, shift), p(pat, m * 2, shift);
    const Qor16u* ws = reinterpret_cast<const Qor16u*>(s.at);
    const Qor16u* wp = reinterpret_cast<const Qor16u*>(p.at);
    const Qor32s sn = static_cast<Qor32s>(n), pm = static_cast<Qor32s>(m);
    const Qor32s first = ownFind_16u_scalar(ws, sn, wp, pm);
    const Qor32s last = ownFindRev_16u_scalar(ws, sn, wp, pm);
    Qor32s pos = -7;
    check(qorsFind_16u(ws, sn, wp, pm, &pos) == qorStsOk && pos == first);
    check(qorsFindRev_16u(ws, sn, wp, pm, &pos) == qorStsOk && pos == last);
    check(first <= last && (first < 0) == (last < 0));

    // Zero-terminated 16-bit copies, at the same placement.
    auto zlen = [](const uint8_t* d, size_t units) {
        size_t i = 0;
        while (i < units && (d[2 * i] | d[2 * i + 1]) != 0) ++i;
        return i;
    };
    const size_t zn = zlen(src, n), zm = zlen(pat, m);
    std::unique_ptr<Qor8u[]> zs(new Qor8u[2 * zn + 2 + shift]), zp(new Qor8u[2 * zm + 2 + shift]);
    std::memcpy(zs.get() + shift, src, 2 * zn);
    std::memcpy(zp.get() + shift, pat, 2 * zm);
    std::memset(zs.get() + shift + 2 * zn, 0, 2);
    std::memset(zp.get() + shift + 2 * zm, 0, 2);
    const Qor16u* zws = reinterpret_cast<const Qor16u*>(zs.get() + shift);
    const Qor16u* zwp = reinterpret_cast<const Qor16u*>(zp.get() + shift);
    check(qorsFind_Z_16u(zws, zwp, &pos) == qorStsOk);
    check(pos == ownFind_16u_scalar(zws, static_cast<Qor32s>(zn), zwp, static_cast<Qor32s>(zm)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 16 * 1024) return 0;
    const size_t shift = data[0] & 1;
    const size_t rest = size - 3;
    const size_t m = rest == 0 ? 0 : (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8) % (rest + 1);
    const uint8_t* pat = data + 3;
    const uint8_t* src = pat + m;
    const size_t n = rest - m;
    run8(pat, m, src, n);
    run16(pat, m / 2, src, n / 2, shift);
    return 0;
}
